#include "DemoPlan.h"

#include "CheckDigits.h"
#include "DemoData.h"
#include "DuvError.h"
#include "DuvFolder.h"
#include "DuvNames.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <random>

using namespace Qt::Literals::StringLiterals;
using namespace DemoData;
using DemoInstallation::Awkward;

namespace DemoPlan {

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

double round3(double value)
{
    return std::round(value * 1000.0) / 1000.0;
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

void checkOptions(const Options &o)
{
    const auto refuse = [](const QString &what) {
        throw DuvError(u"Opções inválidas para a instalação de demonstração: %1."_s.arg(what));
    };
    if (o.taxpayers < 0 || o.taxpayers > 100000)
        refuse(u"o número de contribuintes deve estar entre 0 e 100000"_s);
    if (o.movements < 0 || o.movements > 1000000)
        refuse(u"o número de movimentos deve estar entre 0 e 1000000"_s);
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
        // Pernambuco's registration of 14 digits: "18", the state's code,
        // then 11 digits and the check digit. Movement folders begin with
        // it, and so with "18".
        const QString base = u"18"_s + random.digits(11);
        t.registration = CheckDigits::stateRegistration(base);
    } while (registrations.contains(t.registration));
    registrations.insert(t.registration);

    const Town &town = Towns[random.below(TownCount)];
    Random rootRandom(std::uint32_t(hashOf(0xC9F1, cnpjRoot)));
    t.cnpj = CheckDigits::cnpj(rootRandom.digits(8) + u"%1"_s.arg(branch, 4, 10, QChar(u'0')));
    t.name = text(business.name);
    t.town = text(town.name);
    t.uf = DemoData::State;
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
    t.responsibleCpf = CheckDigits::cpf(random.digits(9));
    t.responsiblePhone = area + u'9' + random.digits(7);
    t.responsibleMail = mailUser(t.responsible) + u'@' + domain;
    t.accountant = text(People[random.below(PeopleCount)]);
    t.accountantCpf = CheckDigits::cpf(random.digits(9));
    t.crc = DemoData::State + u"-0"_s + random.digits(5);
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

} // namespace

QString periodText(const QDate &month)
{
    return u"%1%2"_s.arg(month.month(), 2, 10, QChar(u'0')).arg(month.year(), 4, 10, QChar(u'0'));
}

QDate lastDay(const QDate &month)
{
    return QDate(month.year(), month.month(), month.daysInMonth());
}

double round2(double value)
{
    return std::round(value * 100.0) / 100.0;
}

bool hasInventoryRow(const Plan &plan, const PlannedMovement &m, int index)
{
    if (plan.inventoryPercent >= 100)
        return true;
    const quint64 key = hashOf(plan.seed, hashOf(m.summary.folderName), quint64(index));
    return int(key % 100) < plan.inventoryPercent;
}

Plan make(const Options &options)
{
    checkOptions(options);
    Plan plan;
    plan.seed = options.seed;
    plan.inventoryPercent = options.inventoryPercent;
    Random random(options.seed);
    QSet<QString> registrations;

    const bool byMovements = options.movements > 0;
    for (int i = 0; byMovements ? plan.movements.size() < options.movements : i < options.taxpayers;
         ++i) {
        plan.taxpayers.append(makeTaxpayer(random, Businesses[i % BusinessCount], i,
                                           hashOf(options.seed, quint64(i % BusinessCount)),
                                           i / BusinessCount + 1, registrations));
        int periods = random.between(options.minPeriods, options.maxPeriods);
        if (byMovements)
            periods = std::min(periods, options.movements - int(plan.movements.size()));
        addPeriods(plan, random, i, periods, options.minProducts, options.maxProducts);
    }

    if (options.awkwardCases) {
        // Drawn after the ordinary ones, which stay as they are without them.
        const qsizetype first = plan.movements.size();
        // Numbered after the ordinary taxpayers, however many were drawn.
        int serial = int(plan.taxpayers.size());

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

StockCount stock(const Plan &plan, const PlannedMovement &m, int index, const ProductRow &p)
{
    const quint64 movementKey = hashOf(plan.seed, hashOf(m.summary.folderName));
    const quint64 key = hashOf(movementKey, quint64(index));
    StockCount count;
    count.quantity =
        p.weighed ? round3(0.5 + double(key % 250000) / 1000.0) : double(1 + key % 240);
    count.unitCost = round2(p.price * (60 + int((key >> 20) % 21)) / 100.0);
    count.warehouse = (key >> 32) % 25 == 0;
    return count;
}

DemoInstallation::Summary summaryOf(const Plan &plan)
{
    DemoInstallation::Summary summary;
    for (const Taxpayer &t : plan.taxpayers)
        summary.taxpayerRows += t.listed ? 1 : 0;
    for (const PlannedMovement &m : plan.movements)
        summary.movements.append(m.summary);
    return summary;
}

} // namespace DemoPlan
