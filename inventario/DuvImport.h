#pragma once

#include "Table.h"

#include <QString>

class Prompts;
class TDM;

/// The inventory tool's link to DUV's data folder: the movement list built
/// from DUV's taxpayer and period lists, the opening of a movement (its
/// inventory file and three of DUV's tables for that period) and the import
/// of DUV's products and inventory into the item store. DUV's files are only
/// ever read. Messages go through the Prompts given; other failures are
/// thrown for the caller's error report.
class DuvImport
{
public:
    /// Fields of the movement list.
    static constexpr char16_t RazSoc[] = u"RazSoc";
    static constexpr char16_t IE[] = u"IE";
    static constexpr char16_t PerFiscal[] = u"PerFiscal";

    DuvImport(Prompts &prompts, TDM &dm);

    /// Rebuilds the movement list from DUV's folder `folder` (its
    /// Dados/Contribuintes.cds and Dados/Movimento.cds). Throws when they
    /// cannot be read; the list then holds the rows read so far.
    void readDuvFolder(const QString &folder);
    /// At window show: reads the default DUV folder (`folder`, or DUV's own
    /// installation folder when empty); on failure shows "O DUV não está
    /// instalado na pasta padrão." and returns false.
    bool readDefaultFolder(const QString &folder = {});
    /// After the folder dialog: reads the chosen folder; on failure shows "Você
    /// tentou abrir uma pasta onde não está o DUV. Tente Outra vez" and
    /// returns false.
    bool readChosenFolder(const QString &folder);

    /// Moves the list to the first taxpayer whose name begins with the text
    /// (case kept). Blank text does nothing; no match shows "Nome
    /// Empresarial não encontrado." and returns false.
    bool findCompanyName(const QString &text);

    /// Opens the movement of the list's current row: the item store on its
    /// inventory file, then DUV's produto.cds, inventario.cds and
    /// identificacao.cds of the movement folder; then, when the inventory
    /// file was new, the import without asking; when an earlier first import
    /// did not complete, says so and imports again (asking first only when
    /// the store holds rows). Returns false when the list is empty or the
    /// inventory file could not be created (the message was shown). Throws when a table cannot be
    /// read (the opening stops there) or when the registration or period would lead a path out of
    /// its folder.
    bool openMovement();

    /// Replaces the item store's rows with DUV's products and their
    /// inventory values. Unless the inventory file was new, asks first;
    /// "No" changes nothing and returns false. A failed post is shown, stops
    /// the import and returns false; the rows posted before it stay, in the
    /// store and in its file.
    bool importProducts();

    /// "Razão Social: " + the taxpayer's name + " - " + the registration.
    const QString &companyLabel() const { return m_companyLabel; }

    QString PastaDUV;
    QString PastaMovimento;
    /// False until the first movement is opened: the window keeps to the
    /// movement list meanwhile.
    bool PodeTrocarAba = false;

    Table sqlContribCad;
    Table cdsContribuintes;
    Table cdsMovimento;
    Table cds75Digitados; ///< DUV's produto.cds of the open movement
    Table cds74Digitados; ///< DUV's inventario.cds of the open movement
    Table cdsEmpresa;     ///< DUV's identificacao.cds of the open movement
    /// The open movement's identity.
    QString openIe;
    QString openPerFiscal;

private:
    void createMovementList();

    Prompts &m_prompts;
    TDM &m_dm;
    QString m_companyLabel;
};
