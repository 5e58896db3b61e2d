#pragma once

#include "DuvError.h"
#include "ScriptedPrompts.h"
#include "TDM.h"
#include "Table.h"
#include "WorkEvents.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <memory>

namespace inventario {

/// A long job's events: the progress recorded, and "stop" once it was asked
/// whether to go on `stopAfter` times (never when negative).
struct StoppingWork : WorkEvents
{
    explicit StoppingWork(int stopAfter = -1) : stopAfter(stopAfter) {}

    void progress(qint64 done, qint64 total) override { shown.append({done, total}); }
    bool keepGoing() override { return stopAfter < 0 || asked++ < stopAfter; }

    /// Whether the progress told only went forward, each within its total.
    bool forward() const
    {
        qint64 before = -1;
        for (const auto &[done, total] : shown) {
            if (done < before || done > total)
                return false;
            before = done;
        }
        return true;
    }

    int stopAfter;
    int asked = 0;
    QList<std::pair<qint64, qint64>> shown;
};

/// The grid's columns of every item of a store, in its active order, as
/// "code|description|type|unit|quantity|unit value".
inline QStringList itemRows(const Table &store)
{
    QStringList rows;
    for (int i = 0; i < store.rowCount(); ++i) {
        QStringList row;
        for (const char16_t *field :
             {TDM::Fields::CodProd, TDM::Fields::Desc, TDM::Fields::CodTipoItem, TDM::Fields::Und,
              TDM::Fields::Quant, TDM::Fields::VlrUnit})
            row << store.textAt(i, store.fieldIndex(field));
        rows << row.join(u'|');
    }
    return rows;
}

/// A program folder of the inventory tool (with its "Dados" and "TXT"
/// folders) in a temporary folder.
struct ProgramFolder
{
    ProgramFolder()
    {
        QDir(dir.path()).mkdir(QStringLiteral("Dados"));
        QDir(dir.path()).mkdir(QStringLiteral("TXT"));
    }
    QString path() const { return dir.path(); }
    QString file(const QString &relative) const { return dir.filePath(relative); }

    QTemporaryDir dir;
};

/// The values of one item as a user types them.
struct Item
{
    QString code, desc, unit;
    QVariant quant, value;
    QString type;
};

/// An item store open on a movement of its own program folder.
struct OpenStore
{
    explicit OpenStore(const QString &ie = QStringLiteral("18001"),
                       const QString &period = QStringLiteral("012006"))
    {
        opened = dm.open(ie, period);
    }

    /// Sets the fields of the row in edit.
    void fill(const Item &item)
    {
        dm.setText(TDM::Fields::CodProd, item.code);
        dm.setText(TDM::Fields::Desc, item.desc);
        dm.setText(TDM::Fields::Und, item.unit);
        dm.setValue(TDM::Fields::Quant, item.quant);
        dm.setValue(TDM::Fields::VlrUnit, item.value);
        dm.setText(TDM::Fields::CodTipoItem, item.type);
    }

    /// Appends the item and posts it (with the checks, or without them as
    /// the import stores rows); returns what the post returned.
    bool add(const Item &item, bool checked = true)
    {
        dm.append();
        fill(item);
        dm.setValidarItens(checked);
        const bool posted = dm.post();
        dm.setValidarItens(true);
        return posted;
    }

    ProgramFolder program;
    ScriptedPrompts prompts;
    ShownStoreEvents storeEvents{prompts};
    TDM dm{storeEvents, program.path()};
    TDM::Opened opened = TDM::Opened::Existing; // what the opening found
};

inline QByteArray readBytes(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

/// A fingerprint of every file under a folder: path -> SHA-1 of its bytes.
inline QMap<QString, QByteArray> fingerprint(const QString &folder)
{
    QMap<QString, QByteArray> prints;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        prints.insert(path, QCryptographicHash::hash(readBytes(path), QCryptographicHash::Sha1));
    }
    return prints;
}

/// The values of one field over a table's rows, in its active order.
inline QStringList column(const Table &table, const QString &field)
{
    QStringList values;
    const int index = table.fieldIndex(field);
    for (int i = 0; i < table.rowCount(); ++i)
        values << table.textAt(i, index);
    return values;
}

} // namespace inventario
