#pragma once

#include "Table.h"

#include <QList>
#include <QString>

namespace inventario {

/// "Copiar itens de outro movimento...": the movements whose items can be
/// copied into the open one (those with an inventory file of the tool's own
/// in its Dados folder), and the reading of one of them. What is read goes
/// into the open store through the spreadsheet import's plan
/// (ItemSheetImport::planCopy, then apply): every row checked, one save.
///
/// The other movement's file is only read. When another program holds that
/// movement open, its file is read all the same: every save of the store
/// replaces the file whole, so it always holds the store as it was after
/// its last post, and Read::notice says so. Otherwise its lock is held for
/// the moment of reading, so that no copy of the tool saves it meanwhile.
class MovementCopy
{
public:
    /// A movement to copy from.
    struct Source
    {
        QString ie;
        QString perFiscal; ///< MMYYYY
        /// The taxpayer's name in DUV's movement list; empty when the
        /// movement is not (or no longer) in it.
        QString name;
        QString fileName; ///< its inventory file
        /// Same registration as the open movement.
        bool sameTaxpayer = false;
        /// "MM/YYYY".
        QString shownPeriod() const;
        /// "name - IE - MM/YYYY" ("(fora da lista do DUV)" for no name).
        QString shown() const;
    };

    /// The movements whose inventory file (<IE>_<YYYYMM>_Inventario.cds) is in
    /// programFolder/Dados, but the open one: those of the open movement's
    /// registration first, the most recent period first; then every other,
    /// by name (as DUV's list gives it, `movementList` with its fields
    /// RazSoc, IE, PerFiscal; may be empty), registration and period, the
    /// most recent first. A name that would not name the file back (a
    /// registration with a path in it) is left out.
    static QList<Source> sources(const QString &programFolder, const Table &movementList,
                                 const QString &openIe, const QString &openPeriod);

    /// The items of one movement, as read.
    struct Read
    {
        Table items;
        /// What the user should know before copying (the movement open in
        /// another program, its first import not completed); empty if none.
        QString notice;
    };

    /// Reads the inventory file of movement ie / perFiscal of programFolder.
    /// Throws DuvError with a message for the user when it is missing or
    /// cannot be read (a damaged file, one that is no inventory of the
    /// tool's): nothing is then copied.
    static Read read(const QString &programFolder, const QString &ie, const QString &perFiscal);
};

} // namespace inventario
