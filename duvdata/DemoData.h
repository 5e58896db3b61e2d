#pragma once

#include <QString>

/// The fixed material of the demo installation: names, places, products and
/// reference rows, plausible for a retailer of Pernambuco (the state of the
/// registrations that begin with "18"). Internal to
/// DemoInstallation.
namespace DemoData {

struct Business
{
    const char16_t *name; ///< Nome_Contribuinte, at most 35 characters
    const char16_t *mail; ///< the mail domain
    int catalog;          ///< index into Catalogs
};

struct Town
{
    const char16_t *name;
    int ibgeCode;
    int cepBase;  ///< first five digits of its CEPs
    int areaCode; ///< DDD
};

struct Product
{
    const char16_t *description;
    const char16_t *unit;
    const char16_t *ncm; ///< Codigo_NBM
    double price;        ///< a typical unit value
    bool weighed;        ///< sold by weight: fractional quantities
    bool substitution;   ///< ICMS by tax substitution (situação 060)
};

struct Catalog
{
    const Product *products;
    int productCount;
    const char16_t *const *variants; ///< brands or finishes appended to descriptions
    int variantCount;
};

struct NamedCode
{
    const char16_t *code;
    const char16_t *text;
};

/// The state of every taxpayer, town and warehouse of the demo.
inline const QString State = QStringLiteral("PE");
/// The state registration of the third party's warehouse that holds some
/// goods (9 digits, Pernambuco's current form, check digits right).
inline const QString WarehouseRegistration = QStringLiteral("047392053");

extern const Business Businesses[];
extern const int BusinessCount;
/// The businesses of the awkward cases' taxpayers (trailing blanks, no
/// taxpayer row, prefix and orphan codes), in that order.
extern const Business AwkwardBusinesses[3];
extern const Town Towns[];
extern const int TownCount;
extern const Catalog Catalogs[];
extern const int CatalogCount;
extern const char16_t *const People[];
extern const int PeopleCount;
extern const char16_t *const Streets[];
extern const int StreetCount;
extern const char16_t *const Districts[];
extern const int DistrictCount;
extern const char16_t *const Complements[];
extern const int ComplementCount;

/// The fiscal operation codes (CFOP) of the demo installation's table, in
/// code order; their descriptions are those of the layout's CFOP table
/// (FiscalCodes), which the repair tool's own CFOP table holds whole.
extern const char16_t *const DemoCfops[];
extern const int DemoCfopCount;
/// Rows of Generico.cds: table name, code, text.
struct GenericRow
{
    const char16_t *table;
    const char16_t *code;
    const char16_t *text;
};
extern const GenericRow GenericRows[];
extern const int GenericRowCount;
extern const NamedCode Masks[];
extern const int MaskCount;

inline QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

} // namespace DemoData
