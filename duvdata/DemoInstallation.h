#pragma once

#include <QFlags>
#include <QList>
#include <QString>

#include <cstdint>

/// A realistic DUV installation written from scratch, for trying the tools
/// and for their tests and benchmarks: the data folder with the taxpayer
/// list (Contribuintes.cds, unique case-insensitive index on
/// Insc_Estadual), the period list (Movimento.cds), the data version
/// (VersaoDados.cds) and the five reference tables; the clean copies in
/// "cdsLimpos"; and one movement folder per taxpayer and period holding
/// identificacao.cds, produto.cds, inventario.cds and
/// ApuracaoCreditoImposto.cds. The data are plausible Portuguese texts with
/// accents (Windows-1252 in the files) and valid numbers wherever the tools
/// read numbers. The same options always give the same installation.
namespace DemoInstallation {

/// The awkward cases that real installations hold and the tools must bear.
enum class Awkward
{
    /// The registration is stored with trailing blanks (and so is the
    /// folder's name).
    TrailingBlanks = 0x01,
    /// Movimento.cds has the movement but Contribuintes.cds has no row for
    /// its registration.
    NoTaxpayerRow = 0x02,
    /// inventario.cds holds a row whose product code is in no product row
    /// (OrphanInventoryCode).
    OrphanInventoryRow = 0x04,
    /// produto.cds holds the codes "123" and "1234", each with its own
    /// inventory row.
    PrefixProductCodes = 0x08,
    /// The identification table is spelled "Identificacao.cds".
    CapitalizedIdentificacao = 0x10,
};
Q_DECLARE_FLAGS(AwkwardCases, Awkward)

/// The product code of the inventory row that matches no product.
inline const QString OrphanInventoryCode = QStringLiteral("99999");

struct Options
{
    /// Seed of the pseudo-random choices.
    std::uint32_t seed = 2005;
    /// Taxpayers with a row in Contribuintes.cds and their own movements.
    int taxpayers = 5;
    /// When above 0, taxpayers are added (and `taxpayers` ignored) until the
    /// ordinary movements number exactly this many, the last taxpayer's
    /// periods cut short: an installation with many movement folders.
    int movements = 0;
    /// Periods (movements) per taxpayer, chosen between these, consecutive
    /// months.
    int minPeriods = 1;
    int maxPeriods = 3;
    /// Products per movement, chosen between these.
    int minProducts = 12;
    int maxProducts = 60;
    /// Share of the products, in percent, that have an inventory row
    /// (100: every product, in the products' order). Every product by
    /// default: a product without one comes into the inventory tool without
    /// quantity and item type, and a text file with an item without type is
    /// refused by the state's check.
    int inventoryPercent = 100;
    /// The data version in VersaoDados.cds (live and clean copy): the repair
    /// tool reads Versao followed by Release as a number.
    QString versao = QStringLiteral("1");
    QString release = QStringLiteral("5");
    /// Adds two taxpayers and one extra movement that carry every awkward
    /// case (see Awkward); the ordinary movements stay ordinary.
    bool awkwardCases = false;
};

/// One movement written: a row of Movimento.cds and its folder.
struct Movement
{
    QString registration;       ///< as stored (Insc_Estadual / INSCRICAOESTADUAL)
    QString period;             ///< MMYYYY
    QString folderName;         ///< registration + "_" + YYYY + MM
    QString identificationFile; ///< the identification table's name in the folder
    QString taxpayerName;       ///< Nome_Contribuinte
    int products = 0;           ///< rows of produto.cds
    int inventoryRows = 0;      ///< rows of inventario.cds
    AwkwardCases awkward;
};

/// What was written.
struct Summary
{
    int taxpayerRows = 0;      ///< rows of Contribuintes.cds
    QList<Movement> movements; ///< in the order of Movimento.cds's rows
};

/// The movements that the options give, without writing anything: what
/// write() would report.
Summary plan(const Options &options = {});

/// Writes the installation into duvFolder (created when missing), which then
/// holds "duv.exe" (an empty stand-in for DUV's program, written only when
/// there is none, by which the repair tool locates DUV) and "Dados". The data
/// folder is built beside it under a temporary name and renamed into place
/// at the end, so it is there whole or not at all. Throws DuvError when
/// duvFolder already holds an entry named "Dados" (in any case), FileError
/// when a folder or file cannot be written, TableError for options out of
/// range.
Summary write(const QString &duvFolder, const Options &options = {});

} // namespace DemoInstallation

Q_DECLARE_OPERATORS_FOR_FLAGS(DemoInstallation::AwkwardCases)
