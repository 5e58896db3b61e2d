#pragma once

#include "Table.h"

#include <QList>
#include <QString>

class Prompts;

/// The inventory tool's data module: the item store `sqlcds7475` of the open
/// movement (one row per product, what records 74 and 75 of the fiscal text
/// file need), its checks on post and its file.
///
/// Every post and every delete writes the whole store to the movement's
/// inventory file, PastaPrograma/Dados/<IE>_<YYYY><MM>_Inventario.cds, a
/// table file of the tool's own; DUV's folder is never written. Messages go
/// through the Prompts given; other failures are thrown for the caller's
/// error report.
class TDM
{
public:
    /// Names of the store's fields, in file order.
    struct Campos
    {
        static constexpr char16_t CodProd[] = u"CodProd";
        static constexpr char16_t Desc[] = u"Desc";
        static constexpr char16_t Und[] = u"Und";
        static constexpr char16_t Quant[] = u"Quant";
        static constexpr char16_t VlrUnit[] = u"VlrUnit";
        static constexpr char16_t CodPosse[] = u"CodPosse";
        static constexpr char16_t CNPJposse[] = u"CNPJposse";
        static constexpr char16_t IEposse[] = u"IEposse";
        static constexpr char16_t UFposse[] = u"UFposse";
        static constexpr char16_t CodTipoItem[] = u"CodTipoItem";
        static constexpr char16_t PerdAnt[] = u"PerdAnt";
        static constexpr char16_t CodAnt[] = u"CodAnt";
        static constexpr char16_t AliqICMS[] = u"AliqICMS";
    };
    /// The store's unique primary index on CodProd.
    static constexpr char16_t IndiceCodProd[] = u"sqlCds7475Index1";
    /// The application's order by description (not unique).
    static constexpr char16_t IndiceDesc[] = u"sqlCds7475IndexDesc";

    enum class Ordem
    {
        CodProd,
        Desc
    };

    /// The 13 fields of the store, in order.
    static QList<FieldDef> camposItens();
    /// Display format of a numeric field ("#######0.000", ...); empty for text.
    static QString formatoExibicao(const QString &campo);

    /// The inventory file of a movement. Throws DuvError when the
    /// registration or the period would lead the name out of its folder.
    static QString arquivoInventario(const QString &pastaPrograma, const QString &ie,
                                     const QString &perFiscal);

    TDM(Prompts &prompts, const QString &pastaPrograma);

    /// Opens the store on a movement's inventory file, creating the file
    /// empty (and setting ArquivoNovo) when it does not exist yet. When the
    /// new file cannot be written, shows "Erro ao gravar " + its path; a file
    /// that then cannot be loaded throws (FileError, TableFileError naming
    /// it) and leaves the store closed.
    void abrir(const QString &ie, const QString &perFiscal);
    bool isOpen() const { return sqlcds7475.isActive(); }
    /// The open movement's inventory file; empty while none is open.
    const QString &arquivo() const { return m_arquivo; }

    /// Posts the row in edit. While ValidarItens is on, the six checks run
    /// first: if any fails, one box lists the failures and false is
    /// returned with the row still in edit. A duplicate code throws
    /// KeyViolationError (row still in edit). The store is then saved: a
    /// failed save throws FileError, the row staying posted in memory.
    bool post();
    /// Posts without saving: the import saves once at its end.
    bool postSemGravar();
    /// Deletes the current row and saves (FileError as post()).
    void excluir();
    /// Writes the whole store to the open movement's file, safely.
    void gravar();
    /// Removes every row, without saving.
    void esvaziar();

    void setOrdem(Ordem ordem);
    Ordem ordem() const { return m_ordem; }
    /// Moves to the first row, in the active order, whose field begins with
    /// the text (case kept). False, staying put, when there is none.
    bool localizar(const QString &campo, const QString &texto);

    /// Closes the store without saving (every change was saved when made).
    void fechar();

    /// The numbers (1-6) of the checks that the row in edit fails, in order.
    QList<int> checagensQueFalham();
    /// "Campos com valores inválidos:" and one line per failed check.
    static QString mensagemChecagens(const QList<int> &falhas);

    Table sqlcds7475;
    /// The checks on post: on from the start, off during an import.
    bool ValidarItens = true;
    /// Set when opening had to create the inventory file.
    bool ArquivoNovo = false;
    const QString PastaPrograma;

private:
    void definirIndices();

    Prompts &m_prompts;
    QString m_arquivo;
    Ordem m_ordem = Ordem::CodProd;
};
