#include "DemoInstallation.h"

#include "CaseInsensitiveName.h"
#include "DemoData.h"
#include "DuvError.h"
#include "DuvFolder.h"
#include "DuvNames.h"
#include "SafeFileWriter.h"
#include "Table.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <random>

using namespace Qt::Literals::StringLiterals;
using namespace DemoData;

namespace DemoInstallation {

namespace {

// ---- Deterministic choices ---------------------------------------------

/// Draws for the installation's shape (taxpayers, periods, counts), in a
/// fixed sequence: std::mt19937's output is the same on every platform.
class Random
{
public:
    explicit Random(std::uint32_t seed) : m_engine(seed) {}
    /// 0 .. n-1.
    int below(int n) { return n <= 1 ? 0 : int(m_engine() % std::uint32_t(n)); }
    /// low .. high.
    int between(int low, int high) { return low + below(high - low + 1); }
    QString digits(int count)
    {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QChar(u'0' + below(10));
        return text;
    }

private:
    std::mt19937 m_engine;
};

/// Row-level choices (products, inventory) come from a hash of their key, so
/// that a movement's rows do not depend on how many rows come before them.
quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

quint64 hashOf(quint64 a, quint64 b, quint64 c = 0)
{
    return mix(mix(mix(a) ^ b) ^ c);
}

/// FNV-1a over the UTF-16 units: the same on every platform and Qt version.
quint64 hashOf(const QString &text)
{
    quint64 hash = 0xCBF29CE484222325ull;
    for (const QChar ch : text) {
        hash ^= ch.unicode();
        hash *= 0x100000001B3ull;
    }
    return hash;
}

double round2(double value)
{
    return std::round(value * 100.0) / 100.0;
}

double round3(double value)
{
    return std::round(value * 1000.0) / 1000.0;
}

/// Check digit modulo 11 over `digits` with weights 2, 3, ... from the right,
/// restarting after `maxWeight`.
int mod11(const QString &digits, int maxWeight)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += digits.at(i).digitValue() * weight;
        weight = weight == maxWeight ? 2 : weight + 1;
    }
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

QString withCnpjDigits(QString base12)
{
    base12 += QChar(u'0' + mod11(base12, 9));
    base12 += QChar(u'0' + mod11(base12, 9));
    return base12;
}

QString withCpfDigits(QString base9)
{
    base9 += QChar(u'0' + mod11(base9, 11));
    base9 += QChar(u'0' + mod11(base9, 11));
    return base9;
}

QString periodText(const QDate &month)
{
    return u"%1%2"_s.arg(month.month(), 2, 10, QChar(u'0')).arg(month.year(), 4, 10, QChar(u'0'));
}

QDate lastDay(const QDate &month)
{
    return QDate(month.year(), month.month(), month.daysInMonth());
}

QString mailUser(const QString &name)
{
    QString user;
    for (const QChar ch : name.normalized(QString::NormalizationForm_D)) {
        if (ch.isLetter() && ch.unicode() < 0x80)
            user += ch.toLower();
        else if (ch == u' ' && !user.isEmpty() && !user.endsWith(u'.'))
            user += u'.';
        if (user.count(u'.') == 2)
            break;
    }
    if (user.endsWith(u'.'))
        user.chop(1);
    return user;
}

// ---- The plan ----------------------------------------------------------

struct Taxpayer
{
    QString registration;
    bool listed = true;
    int serial = 0; ///< for the products' keys
    int catalog = 0;
    QString cnpj, name, town, uf, fax, street, complement, district, cep, contact, phone, mail;
    int number = 0;
    int postBox = 0;
    QString responsible, responsibleCpf, responsiblePhone, responsibleMail;
    QString accountant, accountantCpf, crc, accountantPhone1, accountantPhone2, accountantFax;
    QString accountantMail;
    int accountantPostBox = 0;
    QString itemsIn;
};

struct PlannedMovement
{
    int taxpayer = 0;
    QDate month;
    int products = 0;
    AwkwardCases awkward;
    bool latest = false;        ///< the taxpayer's last period
    double previousBalance = 0; ///< Saldo_Credor_PF_Anterior
    double debits = 0;
    double credits = 0;
    Movement summary;
};

struct Plan
{
    std::uint32_t seed = 0;
    int inventoryPercent = 0;
    QList<Taxpayer> taxpayers;
    QList<PlannedMovement> movements; ///< in folder-name order
};

struct ProductRow
{
    QString code, description, unit, ncm, previousCode, previousEnd;
    double price = 0;
    bool weighed = false;
    bool substitution = false;
};

void checkOptions(const Options &o)
{
    const auto refuse = [](const QString &what) {
        throw DuvError(u"Opções inválidas para a instalação de demonstração: %1."_s.arg(what));
    };
    if (o.taxpayers < 0 || o.taxpayers > 100000)
        refuse(u"o número de contribuintes deve estar entre 0 e 100000"_s);
    if (o.minPeriods < 1 || o.maxPeriods < o.minPeriods || o.maxPeriods > 120)
        refuse(u"os períodos por contribuinte devem estar entre 1 e 120, o mínimo até o máximo"_s);
    if (o.minProducts < 0 || o.maxProducts < o.minProducts || o.maxProducts > 1000000)
        refuse(u"os produtos por movimento devem estar entre 0 e 1000000, o mínimo até o máximo"_s);
    if (o.inventoryPercent < 0 || o.inventoryPercent > 100)
        refuse(u"a parcela de produtos inventariados deve estar entre 0 e 100"_s);
}

/// A taxpayer of `business`; `cnpjRoot` picks the root of its CNPJ (the
/// branches of one business share it), `branch` its branch number.
Taxpayer makeTaxpayer(Random &random, const Business &business, int serial, quint64 cnpjRoot,
                      int branch, QSet<QString> &registrations)
{
    Taxpayer t;
    t.serial = serial;
    t.catalog = business.catalog;
    do {
        const QString base = u"18"_s + random.digits(11);
        t.registration = base + QChar(u'0' + mod11(base, 9));
    } while (registrations.contains(t.registration));
    registrations.insert(t.registration);

    const Town &town = Towns[random.below(TownCount)];
    Random rootRandom(std::uint32_t(hashOf(0xC9F1, cnpjRoot)));
    t.cnpj = withCnpjDigits(rootRandom.digits(8) + u"%1"_s.arg(branch, 4, 10, QChar(u'0')));
    t.name = text(business.name);
    t.town = text(town.name);
    t.uf = u"GO"_s;
    const QString area = QString::number(town.areaCode);
    t.phone = area + u'3' + random.digits(7);
    t.fax = area + u'3' + random.digits(7);
    t.street = text(Streets[random.below(StreetCount)]);
    t.number = random.between(1, 4999);
    t.complement = text(Complements[random.below(ComplementCount)]);
    t.district = text(Districts[random.below(DistrictCount)]);
    t.cep = QString::number(town.cepBase + random.below(100)) + random.digits(3);
    t.contact = text(People[random.below(PeopleCount)]);
    const QString domain = text(business.mail);
    t.mail = u"contato@"_s + domain;
    t.postBox = random.below(3) == 0 ? random.between(10, 999) : 0;
    t.responsible = text(People[random.below(PeopleCount)]);
    t.responsibleCpf = withCpfDigits(random.digits(9));
    t.responsiblePhone = area + u'9' + random.digits(7);
    t.responsibleMail = mailUser(t.responsible) + u'@' + domain;
    t.accountant = text(People[random.below(PeopleCount)]);
    t.accountantCpf = withCpfDigits(random.digits(9));
    t.crc = u"GO-0"_s + random.digits(5);
    t.accountantPhone1 = area + u'3' + random.digits(7);
    t.accountantPhone2 = random.below(2) == 0 ? area + u'9' + random.digits(7) : QString();
    t.accountantFax = t.accountantPhone1;
    t.accountantMail = mailUser(t.accountant) + u"@contabilidade.com.br"_s;
    t.accountantPostBox = random.below(4) == 0 ? random.between(10, 999) : 0;
    t.itemsIn = random.below(2) == 0 ? u"S"_s : u"N"_s;
    return t;
}

/// Adds a taxpayer's periods: consecutive months, with the balances carried
/// from one period's assessment to the next.
void addPeriods(Plan &plan, Random &random, int taxpayer, int periods, int minProducts,
                int maxProducts)
{
    QDate month = QDate(2004, 10, 1).addMonths(random.below(15));
    double balance = random.below(3) == 0 ? 0.0 : round2(random.between(0, 2500000) / 100.0);
    for (int p = 0; p < periods; ++p, month = month.addMonths(1)) {
        PlannedMovement m;
        m.taxpayer = taxpayer;
        m.month = month;
        m.products = random.between(minProducts, maxProducts);
        m.latest = p == periods - 1;
        m.previousBalance = balance;
        m.debits = round2(random.between(100000, 6000000) / 100.0);
        m.credits = round2(random.between(100000, 6000000) / 100.0);
        balance = std::max(0.0, round2(balance + m.credits - m.debits));
        plan.movements.append(m);
    }
}

bool hasInventoryRow(const Plan &plan, const PlannedMovement &m, int product)
{
    if (plan.inventoryPercent >= 100)
        return true;
    const quint64 key = hashOf(plan.seed, hashOf(m.summary.folderName), quint64(product));
    return int(key % 100) < plan.inventoryPercent;
}

Plan makePlan(const Options &options)
{
    checkOptions(options);
    Plan plan;
    plan.seed = options.seed;
    plan.inventoryPercent = options.inventoryPercent;
    Random random(options.seed);
    QSet<QString> registrations;

    for (int i = 0; i < options.taxpayers; ++i) {
        plan.taxpayers.append(makeTaxpayer(random, Businesses[i % BusinessCount], i,
                                           hashOf(options.seed, quint64(i % BusinessCount)),
                                           i / BusinessCount + 1, registrations));
        addPeriods(plan, random, i, random.between(options.minPeriods, options.maxPeriods),
                   options.minProducts, options.maxProducts);
    }

    if (options.awkwardCases) {
        // Drawn after the ordinary ones, which stay as they are without them.
        const qsizetype first = plan.movements.size();
        int serial = options.taxpayers;

        Taxpayer blanks = makeTaxpayer(random, AwkwardBusinesses[0], serial,
                                       hashOf(options.seed, 1000), 1, registrations);
        blanks.registration = blanks.registration.left(9).leftJustified(14, u' ');
        plan.taxpayers.append(blanks);
        addPeriods(plan, random, serial++, 2, 12, 20);
        plan.movements[first].awkward = Awkward::TrailingBlanks;
        plan.movements[first + 1].awkward =
            AwkwardCases(Awkward::TrailingBlanks) | Awkward::CapitalizedIdentificacao;

        Taxpayer unlisted = makeTaxpayer(random, AwkwardBusinesses[1], serial,
                                         hashOf(options.seed, 1001), 1, registrations);
        unlisted.listed = false;
        plan.taxpayers.append(unlisted);
        addPeriods(plan, random, serial++, 1, 12, 20);
        plan.movements[first + 2].awkward = Awkward::NoTaxpayerRow;

        plan.taxpayers.append(makeTaxpayer(random, AwkwardBusinesses[2], serial,
                                           hashOf(options.seed, 1002), 1, registrations));
        addPeriods(plan, random, serial++, 1, 12, 20);
        plan.movements[first + 3].awkward =
            AwkwardCases(Awkward::PrefixProductCodes) | Awkward::OrphanInventoryRow;
    }

    for (PlannedMovement &m : plan.movements) {
        const Taxpayer &t = plan.taxpayers.at(m.taxpayer);
        Movement &s = m.summary;
        s.registration = t.registration;
        s.period = periodText(m.month);
        s.folderName = DuvFolder::movementStem(s.registration, s.period);
        s.identificationFile = m.awkward.testFlag(Awkward::CapitalizedIdentificacao)
                                   ? u"Identificacao.cds"_s
                                   : DuvNames::Identificacao;
        s.taxpayerName = t.name;
        s.awkward = m.awkward;
        s.products = m.products;
        s.inventoryRows = 0;
        for (int i = 0; i < m.products; ++i)
            s.inventoryRows += hasInventoryRow(plan, m, i) ? 1 : 0;
        if (m.awkward.testFlag(Awkward::PrefixProductCodes)) {
            s.products += 2;
            s.inventoryRows += 2;
        }
        if (m.awkward.testFlag(Awkward::OrphanInventoryRow))
            s.inventoryRows += 1;
    }

    // Movimento.cds lists the movements as the sorted folders give them.
    std::stable_sort(plan.movements.begin(), plan.movements.end(),
                     [](const PlannedMovement &a, const PlannedMovement &b) {
                         const int order = a.summary.folderName.compare(b.summary.folderName,
                                                                        Qt::CaseInsensitive);
                         return order != 0 ? order < 0
                                           : a.summary.folderName < b.summary.folderName;
                     });
    return plan;
}

/// Product `index` of a taxpayer: the same code and description in every
/// period of that taxpayer.
ProductRow product(const Plan &plan, const Taxpayer &t, int index)
{
    const Catalog &catalog = Catalogs[t.catalog];
    const quint64 key = hashOf(plan.seed, quint64(t.serial), quint64(index));
    // Every item of the catalog once before any comes again.
    const int item = index < catalog.productCount ? index : int(key % catalog.productCount);
    const Product &p = catalog.products[item];
    ProductRow row;
    row.code = QString::number(10001 + index);
    row.description =
        (text(p.description) + u' ' + text(catalog.variants[(key >> 16) % catalog.variantCount]))
            .left(53);
    row.unit = text(p.unit);
    row.ncm = text(p.ncm);
    row.price = round2(p.price * (85 + int((key >> 32) % 31)) / 100.0);
    row.weighed = p.weighed;
    row.substitution = p.substitution;
    if ((key >> 40) % 20 == 0) {
        row.previousCode = u"A"_s + QString::number(index + 1).rightJustified(5, u'0');
        // Given up before the first period of any taxpayer.
        row.previousEnd = QDate(2004, 1 + int((key >> 48) % 9), 1).toString(u"yyyyMM"_s);
    }
    return row;
}

// ---- Tables ------------------------------------------------------------

void addRow(Table &table, const QVariantList &values)
{
    table.append();
    for (int i = 0; i < values.size(); ++i) {
        if (!values.at(i).isNull())
            table.setValue(i, values.at(i));
    }
    table.post();
}

/// An empty text as null, as DUV's string fields hold it.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant intOrNull(int value)
{
    return value == 0 ? QVariant() : QVariant(value);
}

QList<FieldDef> taxpayerFields()
{
    return {
        FieldDef::string(u"Insc_Estadual"_s, 14),
        FieldDef::string(u"CNPJ_MF"_s, 14),
        FieldDef::string(u"Nome_Contribuinte"_s, 35),
        FieldDef::string(u"Municipio"_s, 30),
        FieldDef::string(u"UF"_s, 2),
        FieldDef::string(u"Fax"_s, 12),
        FieldDef::integer(u"CaixaPostal"_s),
        FieldDef::string(u"Logradouro"_s, 34),
        FieldDef::integer(u"Numero"_s),
        FieldDef::string(u"Complemento"_s, 22),
        FieldDef::string(u"Bairro"_s, 15),
        FieldDef::string(u"CEP"_s, 8),
        FieldDef::string(u"Nome_Contato"_s, 28),
        FieldDef::string(u"Telefone"_s, 12),
        FieldDef::string(u"Email"_s, 100),
        FieldDef::string(u"Nome_Responsavel"_s, 40),
        FieldDef::string(u"CPF_Responsavel"_s, 11),
        FieldDef::string(u"Telefone_Responsavel"_s, 12),
        FieldDef::string(u"Email_Responsavel"_s, 50),
        FieldDef::string(u"Nome_Contador"_s, 50),
        FieldDef::string(u"CPF_Contador"_s, 11),
        FieldDef::string(u"CRC_Contador"_s, 10),
        FieldDef::string(u"Telefone01_Contador"_s, 12),
        FieldDef::string(u"Telefone02_Contador"_s, 12),
        FieldDef::string(u"Fax_Contador"_s, 12),
        FieldDef::integer(u"CaixaPostal_Contador"_s),
        FieldDef::string(u"Email_Contador"_s, 50),
        FieldDef::integer(u"CFOP_Prep_ECF"_s),
        FieldDef::integer(u"CFOP_Prep_Bilhete_NFVC"_s),
        FieldDef::integer(u"CFOP_Prep_Bilhete_NFP"_s),
        FieldDef::integer(u"CFOP_Prep_Bilhete_BPR"_s),
        FieldDef::integer(u"CFOP_Prep_Bilhete_BPA"_s),
        FieldDef::integer(u"CFOP_Prep_Bilhete_BPNB"_s),
        FieldDef::integer(u"CFOP_Prep_Bilhete_BPF"_s),
        FieldDef::string(u"Digita_Item_Entrada"_s, 1),
        FieldDef::string(u"Digita_Item_Saida"_s, 1),
        FieldDef::string(u"Varneto"_s, 1),
    };
}

Table taxpayerTable()
{
    Table table(taxpayerFields());
    table.addIndex(IndexDef(DuvNames::TaxpayerIndex, QStringList{u"Insc_Estadual"_s},
                            IndexDef::Unique | IndexDef::CaseInsensitive));
    return table;
}

Table movementTable()
{
    return Table({
        FieldDef::string(u"INSCRICAOESTADUAL"_s, 14),
        FieldDef::date(u"DATA_INICIAL"_s),
        FieldDef::date(u"DATA_FINAL"_s),
        FieldDef::integer(u"SEQUENCIAL"_s),
        FieldDef::string(u"Periodo_Fiscal"_s, 6),
        FieldDef::string(u"NATUREZAOPERACAO"_s, 1),
        FieldDef::string(u"ARQUIVOMAG"_s, 1),
        FieldDef::string(u"STATUS"_s, 1),
        FieldDef::string(u"DOCUMENTOSUBSTITUTO"_s, 1),
        FieldDef::string(u"COMMOVIMENTO"_s, 1),
        FieldDef::string(u"ALTERACADASTRO"_s, 1),
        FieldDef::string(u"Codigo_Convenio"_s, 1),
        FieldDef::string(u"Codigo_IdentificacaoPortaria"_s, 1),
        FieldDef::string(u"CNPJ_MF"_s, 14),
        FieldDef::currency(u"Saldo_Credor_Anterior"_s),
        FieldDef::string(u"Periodo_Fiscal_Anterior"_s, 6),
    });
}

Table versionTable(const Options &options)
{
    Table table({FieldDef::string(u"Versao"_s, 5), FieldDef::string(u"Release"_s, 5),
                 FieldDef::date(u"Data_Atualizacao"_s)});
    addRow(table, {textOrNull(options.versao), textOrNull(options.release), QDate(2005, 3, 14)});
    return table;
}

Table settingsTable(const Plan &plan)
{
    Table table({FieldDef::integer(u"Codigo"_s), FieldDef::string(u"Descricao"_s, 60),
                 FieldDef::string(u"Valor"_s, 100)});
    addRow(table, {1, u"Pasta das cópias de segurança"_s,
                   u"C:\\Arquivos de programas\\Korvani\\DUV\\Backup"_s});
    addRow(table, {2, u"Confirmar a exclusão de documentos"_s, u"S"_s});
    addRow(table, {3, u"Unidade da Federação"_s, u"GO"_s});
    addRow(table, {4, u"Último contribuinte aberto"_s,
                   textOrNull(plan.taxpayers.isEmpty() ? QString()
                                                       : plan.taxpayers.first().registration)});
    return table;
}

Table cfopTable()
{
    Table table({FieldDef::string(u"CFOP"_s, 4), FieldDef::string(u"Descricao"_s, 200),
                 FieldDef::string(u"Tipo"_s, 1)});
    for (int i = 0; i < CfopCount; ++i) {
        const QString code = text(Cfops[i].code);
        addRow(table, {code, text(Cfops[i].text), code.at(0) < u'5' ? u"E"_s : u"S"_s});
    }
    table.addIndex(IndexDef(u"DEFAULT_ORDER"_s, QStringList{u"CFOP"_s}, IndexDef::Primary));
    return table;
}

Table genericTable()
{
    Table table({FieldDef::string(u"Tabela"_s, 20), FieldDef::string(u"Codigo"_s, 5),
                 FieldDef::string(u"Descricao"_s, 100)});
    for (int i = 0; i < GenericRowCount; ++i) {
        addRow(table,
               {text(GenericRows[i].table), text(GenericRows[i].code), text(GenericRows[i].text)});
    }
    return table;
}

Table townTable()
{
    Table table({FieldDef::integer(u"Codigo"_s), FieldDef::string(u"Nome"_s, 30),
                 FieldDef::string(u"UF"_s, 2)});
    for (int i = 0; i < TownCount; ++i)
        addRow(table, {Towns[i].ibgeCode, text(Towns[i].name), u"GO"_s});
    return table;
}

Table maskTable()
{
    Table table({FieldDef::string(u"Campo"_s, 30), FieldDef::string(u"Mascara"_s, 30)});
    for (int i = 0; i < MaskCount; ++i)
        addRow(table, {text(Masks[i].code), text(Masks[i].text)});
    return table;
}

// The responsible person's and the accountant's data, which the taxpayer
// list and the identification table both hold, in the same order.
QVariantList contactValues(const Taxpayer &t)
{
    return {t.mail,
            t.responsible,
            t.responsibleCpf,
            t.responsiblePhone,
            t.responsibleMail,
            t.accountant,
            t.accountantCpf,
            t.crc,
            t.accountantPhone1,
            textOrNull(t.accountantPhone2),
            t.accountantFax,
            intOrNull(t.accountantPostBox),
            t.accountantMail};
}

QVariantList taxpayerRow(const Taxpayer &t)
{
    return QVariantList{
               t.registration,
               t.cnpj,
               t.name,
               t.town,
               t.uf,
               t.fax,
               intOrNull(t.postBox),
               t.street,
               t.number,
               textOrNull(t.complement),
               t.district,
               t.cep,
               t.contact,
               t.phone,
           } +
           contactValues(t) +
           QVariantList{5102,       5102,       5102,      QVariant(), QVariant(),
                        QVariant(), QVariant(), t.itemsIn, u"N"_s,     u"N"_s};
}

QString previousPeriod(const QDate &month)
{
    return periodText(month.addMonths(-1));
}

// Fixed codes of a movement's fiscal file: Convênio 57/95 as amended, all of
// the taxpayer's operations, a normal file, the state layout's first version.
constexpr char16_t Convenio[] = u"3";
constexpr char16_t Natureza[] = u"3";
constexpr char16_t Finalidade[] = u"1";
constexpr char16_t Portaria[] = u"1";

Table identificationTable(const Taxpayer &t, const PlannedMovement &m)
{
    // Positions 0-5 and 13-23 are where the inventory tool reads them.
    Table table({
        FieldDef::string(u"Insc_Estadual"_s, 14),               // 0
        FieldDef::string(u"CNPJ_MF"_s, 14),                     // 1
        FieldDef::string(u"Nome_Contribuinte"_s, 35),           // 2
        FieldDef::string(u"Municipio"_s, 30),                   // 3
        FieldDef::string(u"UF"_s, 2),                           // 4
        FieldDef::string(u"Fax"_s, 12),                         // 5
        FieldDef::date(u"Data_Inicial"_s),                      // 6
        FieldDef::date(u"Data_Final"_s),                        // 7
        FieldDef::string(u"Periodo_Fiscal"_s, 6),               // 8
        FieldDef::string(u"Documento_Substituto"_s, 1),         // 9
        FieldDef::string(u"Com_Movimento"_s, 1),                // 10
        FieldDef::string(u"Altera_Cadastro"_s, 1),              // 11
        FieldDef::integer(u"Caixa_Postal"_s),                   // 12
        FieldDef::string(u"Codigo_Convenio"_s, 1),              // 13
        FieldDef::string(u"Codigo_NaturezaOperacao"_s, 1),      // 14
        FieldDef::string(u"Codigo_FinalidadeArquivo"_s, 1),     // 15
        FieldDef::string(u"Codigo_IdentificacaoPortaria"_s, 1), // 16
        FieldDef::string(u"Logradouro"_s, 34),                  // 17
        FieldDef::integer(u"Numero"_s),                         // 18
        FieldDef::string(u"Complemento"_s, 22),                 // 19
        FieldDef::string(u"Bairro"_s, 15),                      // 20
        FieldDef::string(u"CEP"_s, 8),                          // 21
        FieldDef::string(u"Nome_Contato"_s, 28),                // 22
        FieldDef::string(u"Telefone"_s, 12),                    // 23
        FieldDef::string(u"E_mail"_s, 100),
        FieldDef::string(u"Nome_Resp"_s, 40),
        FieldDef::string(u"CPF_Resp"_s, 11),
        FieldDef::string(u"Telefone_Resp"_s, 12),
        FieldDef::string(u"E_mail_Resp"_s, 50),
        FieldDef::string(u"Nome_Cont"_s, 50),
        FieldDef::string(u"CPF_Cont"_s, 11),
        FieldDef::string(u"CRC_Contador"_s, 10),
        FieldDef::string(u"Telefone1"_s, 12),
        FieldDef::string(u"Telefone2"_s, 12),
        FieldDef::string(u"Fax_Cont"_s, 12),
        FieldDef::integer(u"Caixa_Postal_Cont"_s),
        FieldDef::string(u"E_mail_Cont"_s, 50),
    });
    addRow(table, QVariantList{t.registration,
                               t.cnpj,
                               t.name,
                               t.town,
                               t.uf,
                               t.fax,
                               m.month,
                               lastDay(m.month),
                               periodText(m.month),
                               u"N"_s,
                               u"S"_s,
                               u"N"_s,
                               intOrNull(t.postBox),
                               text(Convenio),
                               text(Natureza),
                               text(Finalidade),
                               text(Portaria),
                               t.street,
                               t.number,
                               textOrNull(t.complement),
                               t.district,
                               t.cep,
                               t.contact,
                               t.phone} +
                      contactValues(t));
    return table;
}

QVariantList productRow(const ProductRow &p, const PlannedMovement &m)
{
    return {m.month,
            lastDay(m.month),
            p.code,
            p.ncm,
            p.description,
            p.unit,
            p.substitution ? u"060"_s : u"000"_s,
            0.0,
            p.substitution ? 0.0 : 17.0,
            0.0,
            0.0,
            textOrNull(p.previousCode),
            textOrNull(p.previousEnd)};
}

Table productTable()
{
    // Positions 2, 4, 5, 11 and 12 are where the inventory tool reads them:
    // the fields of the fiscal file's record 75, in its order.
    return Table({
        FieldDef::date(u"Data_Inicial"_s),                // 0
        FieldDef::date(u"Data_Final"_s),                  // 1
        FieldDef::string(u"Codigo_Produto"_s, 14),        // 2
        FieldDef::string(u"Codigo_NBM"_s, 8),             // 3
        FieldDef::string(u"Descricao"_s, 53),             // 4
        FieldDef::string(u"Unidade"_s, 6),                // 5
        FieldDef::string(u"Situacao_Tributaria"_s, 3),    // 6
        FieldDef::float64(u"Aliquota_IPI"_s),             // 7
        FieldDef::float64(u"Aliquota_ICMS"_s),            // 8
        FieldDef::float64(u"Reducao_Base_Calculo"_s),     // 9
        FieldDef::currency(u"Base_Calculo_ICMS_ST"_s),    // 10
        FieldDef::string(u"Codigo_Anterior"_s, 14),       // 11
        FieldDef::string(u"Termo_Final_Utilizacao"_s, 6), // 12
    });
}

Table inventoryTable()
{
    // Positions 1, 2 and 4-9 are where the inventory tool reads them: the
    // fields of the fiscal file's record 74, in its order.
    return Table({
        FieldDef::date(u"Data_Inventario"_s),       // 0
        FieldDef::string(u"Codigo_Produto"_s, 14),  // 1
        FieldDef::float64(u"Quantidade"_s),         // 2
        FieldDef::currency(u"Valor_Total"_s),       // 3
        FieldDef::string(u"Codigo_Posse"_s, 1),     // 4
        FieldDef::string(u"CNPJ_Possuidor"_s, 14),  // 5
        FieldDef::string(u"IE_Possuidor"_s, 14),    // 6
        FieldDef::string(u"UF_Possuidor"_s, 2),     // 7
        FieldDef::string(u"Codigo_Tipo_Item"_s, 1), // 8
        FieldDef::currency(u"Valor_Unitario"_s),    // 9
    });
}

QVariantList inventoryRow(const QDate &date, const QString &code, double quantity, double unitValue,
                          quint64 key)
{
    // A few items are kept in a third party's warehouse.
    const bool warehouse = key % 25 == 0;
    return {date,
            code,
            quantity,
            round2(quantity * unitValue),
            warehouse ? u"2"_s : u"1"_s,
            warehouse ? QVariant(u"02716384000172"_s) : QVariant(),
            warehouse ? QVariant(u"180473920"_s) : QVariant(),
            warehouse ? QVariant(u"GO"_s) : QVariant(),
            u"1"_s,
            unitValue};
}

Table assessmentTable(const PlannedMovement &m)
{
    Table table({
        FieldDef::string(u"Periodo_Fiscal"_s, 6),
        FieldDef::currency(u"Saldo_Credor_PF_Anterior"_s),
        FieldDef::currency(u"Total_Debitos"_s),
        FieldDef::currency(u"Total_Creditos"_s),
        FieldDef::currency(u"Saldo_Devedor"_s),
        FieldDef::currency(u"Saldo_Credor_Transportar"_s),
    });
    const double balance = round2(m.previousBalance + m.credits - m.debits);
    addRow(table, {periodText(m.month), m.previousBalance, m.debits, m.credits,
                   balance < 0 ? -balance : 0.0, balance > 0 ? balance : 0.0});
    return table;
}

void save(const Table &table, const QString &folder, const QString &name)
{
    table.saveToFile(QDir(folder).filePath(name));
}

void writeMovement(const Plan &plan, const PlannedMovement &m, const QString &dataFolder)
{
    const Taxpayer &t = plan.taxpayers.at(m.taxpayer);
    const QString folder = QDir(dataFolder).filePath(m.summary.folderName);
    if (!QDir().mkpath(folder))
        throw FileError(
            u"Não foi possível criar a pasta \"%1\"."_s.arg(QDir::toNativeSeparators(folder)));

    save(identificationTable(t, m), folder, m.summary.identificationFile);

    Table products = productTable();
    Table inventory = inventoryTable();
    const QDate inventoryDate(m.month.year() - 1, 12, 31);
    const quint64 movementKey = hashOf(plan.seed, hashOf(m.summary.folderName));
    if (m.awkward.testFlag(Awkward::PrefixProductCodes)) {
        // The longer code first: a match by prefix would take it for "123".
        ProductRow longer = product(plan, t, 0);
        longer.code = u"1234"_s;
        ProductRow shorter = product(plan, t, 1);
        shorter.code = u"123"_s;
        addRow(products, productRow(longer, m));
        addRow(products, productRow(shorter, m));
        addRow(inventory, inventoryRow(inventoryDate, shorter.code, 7, shorter.price, 1));
        addRow(inventory, inventoryRow(inventoryDate, longer.code, 40, longer.price, 1));
    }
    for (int i = 0; i < m.products; ++i) {
        const ProductRow p = product(plan, t, i);
        addRow(products, productRow(p, m));
        if (!hasInventoryRow(plan, m, i))
            continue;
        const quint64 key = hashOf(movementKey, quint64(i));
        const double quantity =
            p.weighed ? round3(0.5 + double(key % 250000) / 1000.0) : double(1 + key % 240);
        // Valued at cost, below the selling price.
        const double cost = round2(p.price * (60 + int((key >> 20) % 21)) / 100.0);
        addRow(inventory, inventoryRow(inventoryDate, p.code, quantity, cost, key >> 32));
    }
    if (m.awkward.testFlag(Awkward::OrphanInventoryRow))
        addRow(inventory, inventoryRow(inventoryDate, OrphanInventoryCode, 3, 9.90, 1));
    save(products, folder, DuvNames::Produto);
    save(inventory, folder, DuvNames::Inventario);
    save(assessmentTable(m), folder, DuvNames::ApuracaoCreditoImposto);
}

void writeDataFolder(const Plan &plan, const Options &options, const QString &dataFolder)
{
    const QString cleanFolder = QDir(dataFolder).filePath(DuvNames::CleanCopyFolder);
    if (!QDir().mkpath(cleanFolder)) {
        throw FileError(
            u"Não foi possível criar a pasta \"%1\"."_s.arg(QDir::toNativeSeparators(cleanFolder)));
    }

    // The reference tables, live and clean, are the same.
    const std::pair<QString, Table> reference[] = {
        {DuvNames::VersaoDados, versionTable(options)},
        {DuvNames::Configuracao, settingsTable(plan)},
        {DuvNames::Cfop, cfopTable()},
        {DuvNames::Generico, genericTable()},
        {DuvNames::Municipio, townTable()},
        {DuvNames::Mascara, maskTable()},
    };
    for (const auto &[name, table] : reference) {
        save(table, dataFolder, name);
        save(table, cleanFolder, name);
    }
    save(taxpayerTable(), cleanFolder, DuvNames::Contribuintes);
    save(movementTable(), cleanFolder, DuvNames::Movimento);

    Table taxpayers = taxpayerTable();
    for (const Taxpayer &t : plan.taxpayers) {
        if (t.listed)
            addRow(taxpayers, taxpayerRow(t));
    }
    save(taxpayers, dataFolder, DuvNames::Contribuintes);

    Table movements = movementTable();
    int sequence = 0;
    for (const PlannedMovement &m : plan.movements) {
        const Taxpayer &t = plan.taxpayers.at(m.taxpayer);
        addRow(movements, {t.registration, m.month, lastDay(m.month), ++sequence, m.summary.period,
                           text(Natureza), text(Finalidade), m.latest ? u"A"_s : u"F"_s, u"N"_s,
                           u"S"_s, u"N"_s, text(Convenio), text(Portaria), t.cnpj,
                           m.previousBalance, previousPeriod(m.month)});
    }
    save(movements, dataFolder, DuvNames::Movimento);

    for (const PlannedMovement &m : plan.movements)
        writeMovement(plan, m, dataFolder);
}

/// A new folder with a name of its own beside the data folder's place,
/// removed with its content unless renamed into place. Made with the
/// system's default permissions (a QTemporaryDir would keep its private
/// ones after the rename).
class BuildingFolder
{
public:
    explicit BuildingFolder(const QString &parent)
    {
        const QDir dir(parent);
        for (int attempt = 0; attempt < 100 && m_path.isEmpty(); ++attempt) {
            const QString name = u".Dados-%1-%2"_s.arg(QCoreApplication::applicationPid())
                                     .arg(QRandomGenerator::global()->bounded(1000000));
            if (dir.mkdir(name))
                m_path = dir.filePath(name);
        }
        if (m_path.isEmpty()) {
            throw FileError(u"Não foi possível criar uma pasta temporária em \"%1\"."_s.arg(
                QDir::toNativeSeparators(parent)));
        }
    }
    ~BuildingFolder()
    {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
    }
    BuildingFolder(const BuildingFolder &) = delete;
    BuildingFolder &operator=(const BuildingFolder &) = delete;

    const QString &path() const { return m_path; }

    void renameTo(const QString &target)
    {
        if (!QDir().rename(m_path, target)) {
            throw FileError(
                u"Não foi possível criar a pasta \"%1\"."_s.arg(QDir::toNativeSeparators(target)));
        }
        m_path.clear();
    }

private:
    QString m_path;
};

Summary summaryOf(const Plan &plan)
{
    Summary summary;
    for (const Taxpayer &t : plan.taxpayers)
        summary.taxpayerRows += t.listed ? 1 : 0;
    for (const PlannedMovement &m : plan.movements)
        summary.movements.append(m.summary);
    return summary;
}

} // namespace

Summary plan(const Options &options)
{
    return summaryOf(makePlan(options));
}

Summary write(const QString &duvFolder, const Options &options)
{
    const Plan plan = makePlan(options);
    const QString shownFolder = QDir::toNativeSeparators(duvFolder);
    const QString existing = CaseInsensitiveName::path(duvFolder, DuvNames::DataFolder);
    if (QFileInfo::exists(existing)) {
        throw DuvError(u"A pasta \"%1\" já contém \"%2\": a instalação de demonstração só é "
                       u"gravada numa pasta sem dados do DUV, para não misturar os dois."_s.arg(
                           shownFolder, QFileInfo(existing).fileName()));
    }
    if (!QDir().mkpath(duvFolder))
        throw FileError(u"Não foi possível criar a pasta \"%1\"."_s.arg(shownFolder));

    // Built under a temporary name beside its place, then renamed into it.
    BuildingFolder building(duvFolder);
    writeDataFolder(plan, options, building.path());
    building.renameTo(QDir(duvFolder).filePath(DuvNames::DataFolder));

    const QString program = CaseInsensitiveName::path(duvFolder, DuvNames::Program);
    if (!QFileInfo::exists(program))
        SafeFileWriter::writeWholeFile(program, QByteArrayView());
    return summaryOf(plan);
}

} // namespace DemoInstallation
