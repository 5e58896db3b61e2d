/*
 * Checks the records of a file against one another and reports broken links, repeats, wrong sums
 * and wrong order as findings. add takes the records in file order, with lines counted from 1
 * because 0 stands for no line; it judges at once what needs only earlier records and stores short
 * keys for the rest. finish sorts and matches those keys in the resolve methods, then merges the
 * findings into the caller's list. Findings go through keep, which counts them and holds the
 * earliest up to a limit. finish adds its totals to the result and frees the keys, so call it
 * once.
 */
#include "RecordLinks.h"

#include "ValidationRules.h"
#include "Windows1252.h"

#include <algorithm>
#include <cstring>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace viewer {

namespace {

// The values index the table below, so both must keep the same order: a rule added in one place
// only would shift the severity and id of those after it. A new rule also needs its own case in
// materialize, where the default leaves the columns and the message unset.
enum Rule : quint16
{
    Link51,
    Link53,
    Link54,
    Link60,
    Link71,
    LinkProduct,
    Unused75,
    Sum54,
    Value74,
    Twice50,
    Twice54,
    Twice74,
    Twice75,
    OrderTypes,
    Order75
};

constexpr RecordLinks::LinkRule Rules[] = {
    {u"VINCULO-51-50", Severity::Erro,
     u"Todo registro 51 tem o seu registro 50: mesmo CNPJ, série, número e CFOP. O validador "
     u"recusa o arquivo com um registro 51 sem documento.",
     u"Manual de Orientação do Convênio ICMS 57/95, registro tipo 51 (campos 02 a 08 iguais "
     u"aos do registro 50)"},
    {u"VINCULO-53-50", Severity::Erro,
     u"Todo registro 53 tem o seu registro 50: mesmo CNPJ, modelo, série, número e CFOP. O "
     u"validador recusa o arquivo com um registro 53 sem documento.",
     u"Manual de Orientação do Convênio ICMS 57/95, registro tipo 53"},
    {u"VINCULO-54-50", Severity::Erro,
     u"Todo registro 54 (item de nota fiscal) tem o seu registro 50: mesmo CNPJ, modelo, série, "
     u"número e CFOP, a série comparada como está escrita. O validador recusa o arquivo com um "
     u"item sem documento (\"registro 54 sem registro 50 correspondente\").",
     u"Manual de Orientação do Convênio ICMS 57/95, registro tipo 54, campos 02 a 06"},
    {u"VINCULO-60-60M", Severity::Erro,
     u"Os registros 60A e 60D seguem o registro 60M do mesmo dia e do mesmo equipamento: o "
     u"mestre abre o grupo do dia, os analíticos o detalham.",
     u"Manual de Orientação do Convênio ICMS 57/95, registro tipo 60 (mestre seguido dos "
     u"analíticos)"},
    {u"VINCULO-71-70", Severity::Erro,
     u"Todo registro 71 (carga transportada) tem o seu conhecimento no registro 70: mesmo CNPJ, "
     u"modelo, série, subsérie e número.",
     u"Manual de Orientação do Convênio ICMS 57/95, registro tipo 71"},
    {u"VINCULO-PRODUTO-75", Severity::Erro,
     u"Todo código de produto ou serviço dos registros 54, 60D, 74 e 77 tem um registro 75. O "
     u"validador recusa o arquivo com um código sem registro 75.",
     u"Manual de Orientação do Convênio ICMS 57/95, registro tipo 75 (um registro para cada "
     u"código informado nos registros 54, 60D, 60I, 60R, 74, 76 e 77; neste leiaute, 54, 60D, 74 "
     u"e 77 têm código)"},
    {u"VINCULO-75-SEM-USO", Severity::Aviso,
     u"Todo registro 75 é usado por um registro 54, 60D, 74 ou 77. Um código a mais não impede a "
     u"leitura do arquivo; aviso.",
     u"Manual de Orientação do Convênio ICMS 57/95, registro tipo 75"},
    {u"SOMA-54-BASE-50", Severity::Aviso,
     u"A base de cálculo do ICMS do registro 50 (por CFOP e alíquota) é a soma das bases dos seus "
     u"itens (registros 54 do mesmo documento, CFOP e alíquota). Só a base é comparada: o valor "
     u"total do registro 50 inclui IPI, frete e despesas que os itens levam em parte. O "
     u"arredondamento "
     u"por item faz a prática divergir em centavos; aviso.",
     u"Manual de Orientação do Convênio ICMS 57/95, registros tipo 50 (campo 12) e 54 (campo 13)"},
    {u"VALOR-74", Severity::Aviso,
     u"O valor do registro 74 é a quantidade vezes o valor unitário, com duas casas, cortado (não "
     u"arredondado), como a ferramenta de inventário o escreve; aceito todo valor que venha de um "
     u"valor unitário com mais casas cortado às duas escritas. Outros programas arredondam; aviso.",
     u"Leiaute do registro 74 (campo 05: valor unitário multiplicado pela quantidade; campo 12: "
     u"valor unitário)"},
    {u"DUPLICADO-50", Severity::Erro,
     u"Um documento tem um só registro 50 por CFOP e alíquota. O validador recusa o registro "
     u"repetido.",
     u"Manual de Orientação do Convênio ICMS 57/95, registro tipo 50 (um registro por CFOP e "
     u"alíquota)"},
    {u"DUPLICADO-54-ITEM", Severity::Erro,
     u"Um documento tem um só registro 54 por número de item. O validador recusa o item repetido.",
     u"Manual de Orientação do Convênio ICMS 57/95, registro tipo 54, campo 08"},
    {u"DUPLICADO-74", Severity::Erro,
     u"Um produto tem um só registro 74 por código de posse e possuidor. O validador recusa o item "
     u"repetido.",
     u"Manual de Orientação do Convênio ICMS 57/95, registro tipo 74"},
    {u"DUPLICADO-75", Severity::Erro,
     u"Um código tem um só registro 75 em cada período de validade: dois registros 75 do mesmo "
     u"código com períodos que se sobrepõem são recusados.",
     u"Manual de Orientação do Convênio ICMS 57/95, registro tipo 75 (campos 02 a 04)"},
    {u"ORDEM-TIPOS", Severity::Erro,
     u"Os registros vêm em ordem crescente de tipo (50, 51, 53, 54, ..., 77, 88). O validador "
     u"recusa o arquivo fora de ordem.",
     u"Manual de Orientação do Convênio ICMS 57/95, estrutura do arquivo (classificação por tipo "
     u"de registro)"},
    {u"ORDEM-75-CODIGO", Severity::Aviso,
     u"Os registros 75 vêm em ordem de código. O manual classifica o arquivo por tipo; dentro de "
     u"um tipo não encontramos recusa pela ordem, que os programas seguem de maneiras diferentes; "
     u"aviso.",
     u"Manual de Orientação do Convênio ICMS 57/95, registro tipo 75"},
};

Severity severityOf(int rule)
{
    return Rules[rule].severity;
}

/// The id of a rule as the rule table holds it: one string shared by every
/// finding of the rule.
const QString &ruleId(int rule)
{
    // Built on the first call, in table order, and unchanged afterwards, so the returned
    // references stay valid and findings can share the string data.
    static const std::vector<QString> ids = [] {
        std::vector<QString> out;
        for (const RecordLinks::LinkRule &r : Rules)
            out.push_back(ValidationRules::rule(QStringView(r.id)).id);
        return out;
    }();
    return ids[std::size_t(rule)];
}

// A 64-bit hash of fixed-width fields: FNV-1a and a final mix. Two keys
// that differ collide once in 2^64.
struct Hash
{
    quint64 h = 0xcbf29ce484222325ULL;
    Hash &operator<<(QByteArrayView bytes)
    {
        for (char c : bytes) {
            h ^= static_cast<unsigned char>(c);
            h *= 0x100000001b3ULL;
        }
        // Without a mark between fields, "12" followed by "3" would hash like "1" followed by
        // "23". It matters most for product codes, which are hashed after trimming and so differ
        // in length.
        h ^= 0xff; // the end of a field
        h *= 0x100000001b3ULL;
        return *this;
    }
    quint64 value() const
    {
        quint64 z = h;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
};

/// Columns from 1, as the layout gives them.
QByteArrayView field(QByteArrayView s, int first, int width)
{
    // The caller must have checked that the record reaches column first + width - 1, as nothing is
    // checked here. For example, columns 3 to 16 are field(s, 3, 14), which starts at byte 2.
    return s.sliced(first - 1, width);
}

QByteArrayView trimmed(QByteArrayView code)
{
    // Only blanks at the end go; leading ones stay part of the code. This lets the 11 columns of a
    // record 77 match the 14 columns of a record 75: both are cut to the same text before hashing.
    while (!code.isEmpty() && code.back() == ' ')
        code.chop(1);
    return code;
}

bool digits(QByteArrayView s)
{
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    // An empty field is no number, so number gives -1 for it and not 0.
    return !s.isEmpty();
}

/// The value of a field of at most 18 digits; -1 when it is no number.
qint64 number(QByteArrayView s)
{
    // Eighteen digits stay below the limit of qint64, about 9.2 x 10^18, so the loop below cannot
    // overflow. Callers use the -1 to tell an unreadable field from a real zero.
    if (!digits(s) || s.size() > 18)
        return -1;
    qint64 v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return v;
}

QString shown(QByteArrayView s)
{
    return Windows1252::decode(s);
}

/// Cents, written in digits, as the user reads money: "1234,56".
QString moneyText(const QString &cents)
{
    // Padding to three digits leaves at least one before the comma: "5" becomes "005" and then
    // "0,05". It works on text so that the 128-bit results of Wide can be shown too.
    const QString digits = cents.rightJustified(3, u'0');
    return digits.left(digits.size() - 2) + u',' + digits.right(2);
}

QString money(qint64 cents)
{
    return moneyText(QString::number(cents));
}

QString typeName(int type)
{
    return QString::number(type);
}

/// An unsigned 128-bit number, enough for a quantity of 13 digits times a
/// unit value of 14: exact integers on the digits, never a double.
struct Wide
{
    quint64 hi = 0;
    quint64 lo = 0;

    static Wide product(quint64 a, quint64 b)
    {
        // Long multiplication on 32-bit halves. The middle column adds three values below 2^32, so
        // it cannot overflow, and its upper half is the carry into hi. A plain 64-bit product
        // would not do: 13 digits times 14 digits can reach about 10^27, while 64 bits end near
        // 1.8 x 10^19.
        const quint64 a0 = a & 0xffffffffULL, a1 = a >> 32;
        const quint64 b0 = b & 0xffffffffULL, b1 = b >> 32;
        const quint64 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
        const quint64 middle = (p00 >> 32) + (p01 & 0xffffffffULL) + (p10 & 0xffffffffULL);
        Wide w;
        w.lo = (middle << 32) | (p00 & 0xffffffffULL);
        w.hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
        return w;
    }
    Wide plus(quint64 v) const
    {
        Wide w{hi, lo + v};
        // Unsigned addition wraps round, so a sum smaller than one of its terms means a carry.
        if (w.lo < lo)
            ++w.hi;
        return w;
    }
    friend bool operator<(const Wide &a, const Wide &b)
    {
        return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo;
    }
    /// Divides by a small divisor; the remainder is dropped.
    Wide dividedBy(quint32 d, quint32 *remainder = nullptr) const
    {
        // Long division with 32-bit digits, highest first. The remainder r is always below d, so r
        // shifted by 32 bits plus the next digit fits in 64 bits and each quotient digit fits in
        // 32. The divisor must not be zero.
        const quint32 parts[4] = {quint32(hi >> 32), quint32(hi), quint32(lo >> 32), quint32(lo)};
        quint32 out[4];
        quint64 r = 0;
        for (int i = 0; i < 4; ++i) {
            const quint64 cur = (r << 32) | parts[i];
            out[i] = quint32(cur / d);
            r = cur % d;
        }
        if (remainder)
            *remainder = quint32(r);
        return {(quint64(out[0]) << 32) | out[1], (quint64(out[2]) << 32) | out[3]};
    }
    QString decimal() const
    {
        QString out;
        Wide w = *this;
        // The digits come out lowest first, hence the prepend. The loop runs at least once, so
        // that zero gives "0" and not an empty text.
        do {
            quint32 digit = 0;
            w = w.dividedBy(10, &digit);
            out.prepend(QChar(u'0' + digit));
        } while (w.hi || w.lo);
        return out;
    }
};

// The columns of a document's keys in each record.
struct DocumentColumns
{
    // Each value is the first column of its field. The widths are the same in all these records:
    // 14, 2, 3, 6 and 4 columns. addDocument reads the keys with them and materialize marks the
    // same columns in a finding.
    int cnpj, model, series, number, cfop; // model 0: the record has none
};
DocumentColumns columnsOf(int type)
{
    if (type == 51)
        return {3, 0, 41, 44, 50};
    if (type == 54)
        return {3, 17, 19, 22, 28};
    return {3, 41, 43, 46, 52}; // 50 and 53
}

struct CodeColumns
{
    int first, width;
    const char16_t *field;
};
/// Where a record gives the product or service code it uses.
CodeColumns codeColumnsOf(int type)
{
    // These columns must agree with the ones that add, add60, add74 and addDocument pass to
    // addUse, since a finding keeps only the record type and gets its columns back from here. The
    // default serves record 77.
    switch (type) {
    case 54:
        return {38, 14, u"Código do Produto ou Serviço"};
    case 60:
        return {32, 14, u"Código da mercadoria/produto ou Serviço"};
    case 74:
        return {11, 14, u"Código da Mercadoria"};
    default:
        return {41, 11, u"Código do Serviço"};
    }
}

/// Findings kept for later, in the order of their lines and, on one line,
/// in the order they were found.
constexpr auto inLineOrder = [](const auto &a, const auto &b) {
    // The order number settles ties on one line, so the result doesn't depend on how the heap or
    // the sort moves equal lines.
    return std::tie(a.line, a.order) < std::tie(b.line, b.order);
};

} // namespace

std::span<const RecordLinks::LinkRule> RecordLinks::rules()
{
    return Rules;
}

// A negative limit becomes zero. With a zero limit, findings of that severity are still counted
// but none is kept.
RecordLinks::RecordLinks(ValidationLimits limits)
    : m_limits{qMax<qint64>(0, limits.errors), qMax<qint64>(0, limits.warnings)}
{}

RecordLinks::~RecordLinks() = default;

void RecordLinks::add(qint64 line, int type, QByteArrayView s)
{
    // Types 10, 11 and 90 stay out of the order check altogether: they are never reported by it
    // and don't raise the highest type seen.
    if (type != 10 && type != 11 && type != 90)
        checkOrder(line, type);
    switch (type) {
    case 50:
    case 51:
    case 53:
    case 54:
        addDocument(line, type, s);
        break;
    case 60:
        add60(line, s);
        break;
    case 70:
    case 71:
        // Column 51 is the last one read here (46 + 6 - 1). A shorter record is left out of the
        // link checks, though its type has already gone through the order check.
        if (s.size() >= 51) {
            const QByteArrayView cnpj = field(s, 3, 14), number = field(s, 46, 6);
            Transport t;
            t.key = (Hash() << cnpj << field(s, 41, 5) << number).value();
            // The second key leaves out columns 41 to 45. When the full key finds no partner, it
            // still finds a record 70 with the same CNPJ and number, which the message can point
            // to.
            t.near = (Hash() << cnpj << number).value();
            t.line = quint32(line);
            (type == 70 ? m_transports : m_carried).push_back(t);
        }
        break;
    case 74:
        add74(line, s);
        break;
    case 75:
        add75(line, s);
        break;
    case 77:
        if (s.size() >= 51)
            addUse(line, 77, field(s, 41, 11));
        break;
    default:
        break;
    }
}

void RecordLinks::checkOrder(qint64 line, int type)
{
    // The comparison is with the highest type so far, not with the record just before. In 50, 54,
    // 51, 53 both the 51 and the 53 are reported, each pointing at the line of the 54. An equal
    // type changes nothing, so the line kept is the first one of that highest type.
    if (type < m_maxType) {
        keep({quint32(line), m_maxTypeLine, OrderTypes, quint16(type), m_maxType});
    } else if (type > m_maxType) {
        m_maxType = type;
        m_maxTypeLine = quint32(line);
    }
}

void RecordLinks::addDocument(qint64 line, int type, QByteArrayView s)
{
    const DocumentColumns c = columnsOf(type);
    // The last column read from each type: the rate ends at 126 in a record 54 (123 + 4 - 1) and
    // at 125 in a record 50, while 51 and 53 are read up to the end of the CFOP. Shorter records
    // must be left out before any field is cut from them.
    const int needed = type == 54 ? 126 : type == 50 ? 125 : c.cfop + 3;
    if (s.size() < needed)
        return;
    Document d;
    d.type = quint8(type);
    d.line = quint32(line);
    // Only CNPJ and number go into the hash. Model, series and CFOP are kept as bytes, so that
    // resolveDocuments can find a record 50 that nearly matches and materialize can show which key
    // differs.
    d.near = (Hash() << field(s, c.cnpj, 14) << field(s, c.number, 6)).value();
    if (c.model)
        std::memcpy(d.model, s.data() + c.model - 1, 2);
    std::memcpy(d.series, s.data() + c.series - 1, 3);
    std::memcpy(d.cfop, s.data() + c.cfop - 1, 4);
    if (type == 50 || type == 54) {
        const qint64 rate = number(type == 50 ? field(s, 122, 4) : field(s, 123, 4));
        // Four digits fit in quint16 but the -1 for an unreadable rate doesn't, so it goes into a
        // flag and the rate is stored as 0. The flag keeps such a record apart from one with a
        // true rate of 0. The base needs no flag, as its field is wide enough to hold the -1.
        d.rateOk = rate >= 0;
        d.rate = quint16(qMax<qint64>(rate, 0));
        d.base = number(type == 50 ? field(s, 70, 13) : field(s, 87, 12));
    }
    if (type == 54) {
        const qint64 item = number(field(s, 35, 3));
        d.item = quint16(item < 0 ? 0xffff : item);
        addUse(line, 54, field(s, 38, 14));
    }
    (type == 50 ? m_notes : m_parts).push_back(d);
}

void RecordLinks::add60(qint64 line, QByteArrayView s)
{
    if (s.size() < 31)
        return;
    const char sub = s[2];
    // The day and the equipment columns together name the group that a 60M opens. A later 60M
    // replaces the key, so the 60A and 60D records are compared only with the last 60M before
    // them.
    const quint64 key = (Hash() << field(s, 4, 8) << field(s, 12, 20)).value();
    if (sub == 'M') {
        m_last60M = key;
        m_last60MLine = quint32(line);
        return;
    }
    if (sub != 'A' && sub != 'D')
        return;
    if (m_last60MLine == 0 || key != m_last60M)
        keep({quint32(line), m_last60MLine, Link60, quint16(sub)});
    if (sub == 'D' && s.size() >= 45)
        addUse(line, 60, field(s, 32, 14));
}

void RecordLinks::add74(qint64 line, QByteArrayView s)
{
    if (s.size() < 65)
        return;
    const QByteArrayView code = field(s, 11, 14);
    addUse(line, 74, code);
    // The repeat key is the code plus columns 51 and 52 to 65, so the same product under another
    // possession code or holder is no repeat.
    m_inventory.push_back({(Hash() << trimmed(code) << field(s, 51, 1) << field(s, 52, 14)).value(),
                           quint32(line), 74});
    if (s.size() < 141)
        return;
    const qint64 q = number(field(s, 25, 13));  // thousandths
    const qint64 v = number(field(s, 38, 13));  // cents
    const qint64 u = number(field(s, 128, 14)); // cents
    if (q < 0 || v < 0 || u < 0)
        return;
    // The inventory tool cuts q x u at two decimals; a unit value it held
    // with more decimals is written cut to two, so the value may come from
    // any unit value from u to just below u + 1 cent:
    // 1000 v <= q u' < 1000 (v + 1) for some u' in [u, u + 1).
    const Wide low = Wide::product(quint64(q), quint64(u));
    const Wide high = low.plus(quint64(q)); // q (u + 1)
    const Wide thousandV = Wide::product(quint64(v), 1000);
    // With q = 1500 (1.500 units) and u = 333 cents, low is 499500 and high is 501000. A value of
    // 499 passes (499500 < 500000 and 499000 < 501000), and so does 500; 501 fails because 501000
    // is not below 501000. A zero quantity is tested apart, since low and high are then both 0 and
    // the second test could never hold.
    const bool consistent = q == 0 ? v == 0 : low < thousandV.plus(1000) && thousandV < high;
    if (consistent)
        return;
    keep({quint32(line), 0, Value74, 0, v, q, u});
}

void RecordLinks::add75(qint64 line, QByteArrayView s)
{
    if (s.size() < 32)
        return;
    const QByteArrayView code = trimmed(field(s, 19, 14));
    Product p;
    p.code = (Hash() << code).value();
    p.line = quint32(line);
    const qint64 start = number(field(s, 3, 8)), end = number(field(s, 11, 8));
    // The dates are taken as a pair or not at all. If one is unreadable or zero, resolveProducts
    // treats the record as one without a period.
    if (start > 0 && end > 0) {
        p.start = quint32(start);
        p.end = quint32(end);
    }
    m_products.push_back(p);
    // Here the comparison is with the record 75 just before, not with the highest code so far: in
    // A, D, B, C only B is reported, because C follows B correctly. Codes are compared byte by
    // byte, and equal codes are in order. The line test skips the first record 75, which has
    // nothing before it.
    if (m_last75Line != 0 && code < QByteArrayView(m_last75Code))
        keep({quint32(line), m_last75Line, Order75});
    m_last75Code = code.toByteArray();
    m_last75Line = quint32(line);
}

void RecordLinks::addUse(qint64 line, int type, QByteArrayView code)
{
    // Each use is stored, even of a code already seen, so that a code without a record 75 gives a
    // finding on each line that uses it.
    m_uses.push_back({(Hash() << trimmed(code)).value(), quint32(line), quint8(type)});
}

void RecordLinks::resolveDocuments()
{
    using Doc = Document;
    // The rate is left out on purpose: the repeat check adds it, and the sum check must see the
    // items of a document at other rates too.
    const auto sameNote = [](const Doc &a, const Doc &b) {
        return a.near == b.near && std::memcmp(a.model, b.model, 2) == 0 &&
               std::memcmp(a.series, b.series, 3) == 0 && std::memcmp(a.cfop, b.cfop, 4) == 0;
    };
    // The hash comes first because the walks below move along it in both lists. The line comes
    // last so that the first record of a run of equals is the earliest in the file, the one that
    // repeats point at.
    const auto noteLess = [](const Doc &a, const Doc &b) {
        if (a.near != b.near)
            return a.near < b.near;
        if (const int m = std::memcmp(a.model, b.model, 2))
            return m < 0;
        if (const int m = std::memcmp(a.series, b.series, 3))
            return m < 0;
        if (const int m = std::memcmp(a.cfop, b.cfop, 4))
            return m < 0;
        if (a.rateOk != b.rateOk)
            return a.rateOk < b.rateOk;
        if (a.rate != b.rate)
            return a.rate < b.rate;
        return a.line < b.line;
    };

    // An item number twice in one document.
    std::sort(m_parts.begin(), m_parts.end(), [](const Doc &a, const Doc &b) {
        // This order is for the repeat check only, and puts the records 54 of a document side by
        // side by item number. The CFOP has no part in it: item 001 under two CFOPs of one
        // document is still a repeat. The list is sorted again below, so findings made here hold
        // line numbers and not positions.
        if (a.type != b.type)
            return a.type < b.type;
        if (a.near != b.near)
            return a.near < b.near;
        if (const int m = std::memcmp(a.model, b.model, 2))
            return m < 0;
        if (const int m = std::memcmp(a.series, b.series, 3))
            return m < 0;
        return std::tie(a.item, a.line) < std::tie(b.item, b.line);
    });
    // `first` is where the run of equal items that `i` belongs to begins:
    // each repeat points at it, in one walk however long the run.
    for (std::size_t i = 1, first = 0; i < m_parts.size(); ++i) {
        const Doc &a = m_parts[i - 1], &b = m_parts[i];
        if (b.type == 54 && a.type == 54 && a.near == b.near && a.item == b.item &&
            std::memcmp(a.model, b.model, 2) == 0 && std::memcmp(a.series, b.series, 3) == 0)
            keep(Pending{b.line, m_parts[first].line, Twice54, b.item, 0, 0});
        else
            first = i;
    }

    std::sort(m_notes.begin(), m_notes.end(), noteLess);
    std::sort(m_parts.begin(), m_parts.end(), noteLess);

    // A record 50 twice: the same document, CFOP and rate.
    for (std::size_t i = 1, first = 0; i < m_notes.size(); ++i) {
        const Doc &a = m_notes[i - 1], &b = m_notes[i];
        if (sameNote(a, b) && a.rateOk == b.rateOk && a.rate == b.rate)
            keep(Pending{b.line, m_notes[first].line, Twice50, 0, 0, 0});
        else
            first = i;
    }

    // Every 51, 53 and 54 has its record 50.
    // Both lists are sorted by partner and number first: one walk along
    // both finds each one's matches.
    auto walk = m_notes.begin();
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        const Doc &p = m_parts[i];
        // The walk stops at the first record 50 with this hash and does not pass it, since the
        // next record in m_parts may have the same hash. The search itself goes on with a copy of
        // the iterator.
        while (walk != m_notes.end() && walk->near < p.near)
            ++walk;
        auto it = walk;
        const auto begin = it;
        bool found = false;
        for (; it != m_notes.end() && it->near == p.near; ++it) {
            // A record 51 has no model column, so its model is never compared.
            if ((p.type == 51 || std::memcmp(it->model, p.model, 2) == 0) &&
                std::memcmp(it->series, p.series, 3) == 0 &&
                std::memcmp(it->cfop, p.cfop, 4) == 0) {
                found = true;
                break;
            }
        }
        if (found)
            continue;
        const Rule rule = p.type == 51 ? Link51 : p.type == 53 ? Link53 : Link54;
        if (begin == m_notes.end() || begin->near != p.near) {
            // The finding holds the position in m_parts, and -1 for no record 50 with this CNPJ
            // and number. Neither m_parts nor m_notes may be sorted again or cleared before
            // materialize has read these positions.
            keep(Pending{p.line, 0, rule, 0, qint64(i), -1, 0});
            continue;
        }
        // The closest record 50 of the same partner and number: the first
        // that differs in the fewest keys, by line.
        auto best = begin;
        // At most three keys can differ, so 4 makes the first candidate win at once. A record 50
        // that differs only in CFOP (score 1) is preferred to one that differs in series and CFOP
        // (score 2), and the earlier line wins between equal scores.
        int bestScore = 4;
        for (auto n = begin; n != m_notes.end() && n->near == p.near; ++n) {
            const int score = (p.type != 51 && std::memcmp(n->model, p.model, 2) != 0) +
                              (std::memcmp(n->series, p.series, 3) != 0) +
                              (std::memcmp(n->cfop, p.cfop, 4) != 0);
            if (score < bestScore || (score == bestScore && n->line < best->line)) {
                best = n;
                bestScore = score;
            }
        }
        keep(Pending{p.line, best->line, rule, 0, qint64(i), qint64(best - m_notes.begin())});
    }

    // The base of a record 50 is the sum of its items' bases.
    auto items = m_parts.begin();
    for (const Doc &n : m_notes) {
        while (items != m_parts.end() && items->near < n.near)
            ++items;
        // A base or rate that couldn't be read gives nothing to compare with. The test comes after
        // the walk has moved on, which is harmless because the next record 50 has the same hash or
        // a higher one.
        if (n.base < 0 || !n.rateOk)
            continue;
        auto it = items;
        qint64 sum = 0;
        quint32 firstItem = 0;
        bool anyItem = false;
        bool known = true;
        for (; it != m_parts.end() && it->near == n.near; ++it) {
            if (it->type != 54 || !sameNote(*it, n))
                continue;
            // Set before the rate is tested: a record 50 with no items at all is not compared,
            // while one whose items all have another rate is compared with a sum of 0.
            anyItem = true;
            if (!it->rateOk || it->rate != n.rate)
                continue;
            // One unreadable base makes the whole sum unknown. Leaving just that item out would
            // report a difference that may not exist.
            if (it->base < 0) {
                known = false;
                break;
            }
            sum += it->base;
            if (firstItem == 0 || it->line < firstItem)
                firstItem = it->line;
        }
        if (anyItem && known && sum != n.base)
            keep(Pending{n.line, firstItem, Sum54, 0, n.base, sum});
    }
}

void RecordLinks::resolveProducts()
{
    std::sort(m_uses.begin(), m_uses.end(), [](const Keyed &a, const Keyed &b) {
        return std::tie(a.key, a.line) < std::tie(b.key, b.line);
    });
    std::sort(m_products.begin(), m_products.end(), [](const Product &a, const Product &b) {
        return std::tie(a.code, a.start, a.line) < std::tie(b.code, b.start, b.line);
    });
    // Both sorted by code: one walk along both.
    auto product = m_products.begin();
    for (const Keyed &use : m_uses) {
        while (product != m_products.end() && product->code < use.key)
            ++product;
        if (product == m_products.end() || product->code != use.key)
            keep(Pending{use.line, 0, LinkProduct, use.type, 0, 0});
    }
    quint32 maxEnd = 0;
    quint32 maxEndLine = 0;
    auto use = m_uses.begin();
    for (std::size_t i = 0; i < m_products.size(); ++i) {
        const Product &p = m_products[i];
        // The walk stays on the first use of a code, so two records 75 with the same code are both
        // seen as used.
        while (use != m_uses.end() && use->key < p.code)
            ++use;
        if (use == m_uses.end() || use->key != p.code)
            keep(Pending{p.line, 0, Unused75, 0, 0, 0});
        const bool sameCode = i > 0 && m_products[i - 1].code == p.code;
        if (!sameCode) {
            maxEnd = p.end;
            maxEndLine = p.line;
            continue;
        }
        // Sorted by start: the period overlaps one before it if it starts
        // on or before the latest end so far. Without dates, the same code
        // twice overlaps.
        const bool dated = p.start != 0 && maxEnd != 0;
        // The sort is by start date, so the line order may be the reverse. The finding goes to the
        // later line of the file and names the earlier one.
        if (!dated || p.start <= maxEnd)
            keep(Pending{qMax(p.line, maxEndLine), qMin(p.line, maxEndLine), Twice75, 0, 0, 0});
        // The latest end is carried along, not the end of the record before. With periods 1-10,
        // 3-5 and 8-12, the third starts after the second has ended but still overlaps the first,
        // as 8 <= 10. An end of 0 is taken over as well, so that two undated records in a row
        // count as overlapping.
        if (p.end == 0 || p.end > maxEnd) {
            maxEnd = p.end;
            maxEndLine = p.line;
        }
    }
}

void RecordLinks::resolveKeys()
{
    std::sort(m_inventory.begin(), m_inventory.end(), [](const Keyed &a, const Keyed &b) {
        return std::tie(a.key, a.line) < std::tie(b.key, b.line);
    });
    for (std::size_t i = 1, first = 0; i < m_inventory.size(); ++i) {
        if (m_inventory[i].key != m_inventory[i - 1].key) {
            first = i;
            continue;
        }
        keep(Pending{m_inventory[i].line, m_inventory[first].line, Twice74, 0, 0, 0});
    }

    // Two orders are needed at once: by the full key for the exact match, and by the shorter key
    // for the hint. The copy must be made before the reference below sorts the member itself.
    std::vector<Transport> byKey = m_transports;
    std::sort(byKey.begin(), byKey.end(),
              [](const Transport &a, const Transport &b) { return a.key < b.key; });
    std::vector<Transport> &byNear = m_transports;
    std::sort(byNear.begin(), byNear.end(), [](const Transport &a, const Transport &b) {
        return std::tie(a.near, a.line) < std::tie(b.near, b.line);
    });
    for (const Transport &c : m_carried) {
        const auto it = std::lower_bound(byKey.begin(), byKey.end(), c.key,
                                         [](const Transport &t, quint64 k) { return t.key < k; });
        if (it != byKey.end() && it->key == c.key)
            continue;
        const auto near =
            std::lower_bound(byNear.begin(), byNear.end(), c.near,
                             [](const Transport &t, quint64 k) { return t.near < k; });
        // Because the list is sorted by line within a key, this is the earliest record 70 with the
        // same CNPJ and number. Zero selects the message that names no other line.
        const quint32 other = near != byNear.end() && near->near == c.near ? near->line : 0;
        keep(Pending{c.line, other, Link71, 0, 0, 0});
    }
}

// Turns a kept record into a finding with its columns and text. This happens only for findings
// that will be listed, so the others cost no strings. The meaning of a, b and c depends on the
// rule: positions in m_parts and m_notes for the document links, amounts for Sum54 and Value74,
// the highest type for OrderTypes. aux holds a type, an item number or the letter of a record 60.
Finding RecordLinks::materialize(const Pending &p) const
{
    Finding f;
    f.line = p.line;
    f.otherLine = p.other;
    f.severity = severityOf(p.rule);
    f.rule = ruleId(p.rule);
    switch (p.rule) {
    case Link51:
    case Link53:
    case Link54: {
        const Document &d = m_parts[std::size_t(p.a)];
        const DocumentColumns c = columnsOf(d.type);
        const QString head = u"Registro %1 sem registro 50 correspondente"_s.arg(d.type);
        f.first = c.cnpj;
        f.last = c.cfop + 3;
        f.field = u"Número"_s;
        if (p.b < 0) {
            f.message = head + (d.type == 51 ? u" (mesmo CNPJ, série, número e CFOP)."_s
                                             : u" (mesmo CNPJ, modelo, série, número e CFOP)."_s);
            break;
        }
        const Document &n = m_notes[std::size_t(p.b)];
        QString what;
        QString theirs;
        QString ours;
        // Only the first difference is shown, in the order model, series, CFOP, even when more
        // keys differ. The last branch needs no test: resolveDocuments found no exact match, so if
        // model and series agree the CFOP must differ.
        if (d.type != 51 && std::memcmp(n.model, d.model, 2) != 0) {
            what = u"o modelo é"_s;
            theirs = shown(QByteArrayView(n.model, 2));
            ours = shown(QByteArrayView(d.model, 2));
            f.first = c.model;
            f.last = c.model + 1;
            f.field = u"Modelo"_s;
        } else if (std::memcmp(n.series, d.series, 3) != 0) {
            what = u"a série é"_s;
            theirs = shown(QByteArrayView(n.series, 3)).trimmed();
            ours = shown(QByteArrayView(d.series, 3)).trimmed();
            f.first = c.series;
            f.last = c.series + 2;
            f.field = u"Série"_s;
        } else {
            what = u"o CFOP é"_s;
            theirs = shown(QByteArrayView(n.cfop, 4));
            ours = shown(QByteArrayView(d.cfop, 4));
            f.first = c.cfop;
            f.last = c.cfop + 3;
            f.field = u"CFOP"_s;
        }
        f.message = u"%1: a linha %2 é do mesmo documento, mas %3 \"%4\", aqui \"%5\"."_s.arg(
            head, QString::number(p.other), what, theirs, ours);
        break;
    }
    case Link71:
        f.first = 3;
        f.last = 51;
        f.field = u"Número"_s;
        f.message = p.other
                        ? u"Registro 71 sem registro 70 correspondente: a linha %1 tem o mesmo "
                          u"CNPJ e número, mas outro modelo, série ou subsérie."_s.arg(p.other)
                        : u"Registro 71 sem registro 70 correspondente (mesmo CNPJ, modelo, série, "
                          u"subsérie e número)."_s;
        break;
    case LinkProduct: {
        const CodeColumns c = codeColumnsOf(p.aux);
        f.first = c.first;
        f.last = c.first + c.width - 1;
        f.field = QString::fromUtf16(c.field);
        f.message = u"Código de produto ou serviço sem registro 75 que o descreva."_s;
        break;
    }
    case Unused75:
        f.first = 19;
        f.last = 32;
        f.field = u"Código de Mercadoria/Serviço"_s;
        f.message = u"Registro 75 de um código que nenhum registro 54, 60D, 74 ou 77 usa."_s;
        break;
    case Sum54:
        f.first = 70;
        f.last = 82;
        f.field = u"Base de Cálculo do ICMS - CFOP/Alíquota"_s;
        f.message =
            u"Base de cálculo do ICMS %1, mas a soma das bases dos itens (registros 54 do "
            u"mesmo documento, CFOP e alíquota, o primeiro na linha %2) é %3."_s.arg(money(p.a))
                .arg(p.other)
                .arg(money(p.b));
        break;
    case OrderTypes:
        f.first = 1;
        f.last = 2;
        f.field = u"Tipo"_s;
        f.message = u"Registro %1 fora de ordem: a linha %2 já é do tipo %3, e os registros vêm em "
                    u"ordem crescente de tipo."_s.arg(typeName(p.aux))
                        .arg(p.other)
                        .arg(typeName(int(p.a)));
        break;
    case Link60: {
        const QString name = u"60%1"_s.arg(QChar(char16_t(p.aux)));
        f.first = 4;
        f.last = 31;
        f.field = u"Data de emissão"_s;
        f.message =
            p.other == 0
                ? u"Registro %1 sem registro 60M antes dele: o mestre do dia e do "
                  u"equipamento abre o grupo."_s.arg(name)
                : u"Registro %1 sem registro 60M do mesmo dia e equipamento: o 60M da "
                  u"linha %2, o último antes dele, é de outro dia ou equipamento."_s.arg(name)
                      .arg(p.other);
        break;
    }
    case Value74: {
        // The product is in thousandths of a cent, so dividing by 1000 and dropping the rest gives
        // the cut value: 1500 x 333 = 499500 gives 499, shown as "4,99". It is worked out again
        // here because the finding holds only the value and the two factors.
        const Wide low = Wide::product(quint64(p.b), quint64(p.c));
        f.first = 38;
        f.last = 50;
        f.field = u"Valor da Mercadoria"_s;
        f.message = u"Valor da mercadoria %1, mas quantidade × valor unitário dá %2 (cortado em "
                    u"duas casas)."_s.arg(money(p.a), moneyText(low.dividedBy(1000).decimal()));
        break;
    }
    case Order75:
        f.first = 19;
        f.last = 32;
        f.field = u"Código de Mercadoria/Serviço"_s;
        f.message = u"Registro 75 fora da ordem dos códigos: o código desta linha vem antes do "
                    u"código da linha %1, que o precede."_s.arg(p.other);
        break;
    case Twice50:
        f.first = 3;
        f.last = 55;
        f.field = u"Número"_s;
        f.message = u"Registro 50 repetido: a linha %1 é do mesmo documento, com o mesmo CFOP e "
                    u"a mesma alíquota."_s.arg(p.other);
        break;
    case Twice54:
        f.first = 35;
        f.last = 37;
        f.field = u"Número do Item"_s;
        f.message = u"Item %1 repetido: a linha %2 é o mesmo item do mesmo documento."_s
                        .arg(p.aux, 3, 10, QChar(u'0'))
                        .arg(p.other);
        break;
    case Twice74:
        f.first = 11;
        f.last = 24;
        f.field = u"Código da Mercadoria"_s;
        f.message = u"Registro 74 repetido: a linha %1 é do mesmo produto, com a mesma posse e o "
                    u"mesmo possuidor."_s.arg(p.other);
        break;
    case Twice75:
        f.first = 3;
        f.last = 32;
        f.field = u"Código de Mercadoria/Serviço"_s;
        f.message = u"Registro 75 repetido: a linha %1 é do mesmo código, com período de validade "
                    u"que se sobrepõe a este."_s.arg(p.other);
        break;
    default:
        break;
    }
    return f;
}

void RecordLinks::keep(const Pending &p)
{
    const bool erro = severityOf(p.rule) == Severity::Erro;
    // Counted before any limit is looked at, so the totals include the findings that are not
    // listed.
    ++(erro ? m_errors : m_warnings);
    std::vector<Pending> &heap = erro ? m_keptErrors : m_keptWarnings;
    const qint64 limit = erro ? m_limits.errors : m_limits.warnings;
    if (limit <= 0 || p.line >= (erro ? m_errorCutoff : m_warningCutoff))
        return;
    // The `limit` first lines: a heap whose top is the last line kept.
    const auto later = inLineOrder;
    if (qint64(heap.size()) < limit) {
        // Growth is steered by hand so that no more room is asked for than the limit allows. With
        // a limit of 100 the list asks for 64 places and then for 100, not 128.
        if (heap.size() == heap.capacity())
            heap.reserve(
                std::size_t(qMin<qint64>(qMax<qint64>(64, 2 * qint64(heap.size())), limit)));
        heap.push_back(p);
        heap.back().order = m_order++;
        std::push_heap(heap.begin(), heap.end(), later);
        return;
    }
    // With the heap full, a finding comes in only if its line is before the last one kept, which
    // it replaces. On an equal line the one found earlier stays.
    if (!(p.line < heap.front().line))
        return;
    std::pop_heap(heap.begin(), heap.end(), later);
    heap.back() = p;
    heap.back().order = m_order++;
    std::push_heap(heap.begin(), heap.end(), later);
}

// From this call on, findings of this severity on lastLine or after it are counted but not kept.
// That changes no result if the list to be merged already has its full number of findings up to
// lastLine, because finish prefers the listed ones on equal lines. A lastLine of 0 or less keeps
// nothing more.
void RecordLinks::listFull(Severity severity, qint64 lastLine)
{
    (severity == Severity::Erro ? m_errorCutoff : m_warningCutoff) =
        quint64(qMax<qint64>(0, lastLine));
}

void RecordLinks::sortByLine(std::vector<Finding> &findings)
{
    const auto byLine = [](const Finding &a, const Finding &b) { return a.line < b.line; };
    if (std::is_sorted(findings.begin(), findings.end(), byLine))
        return;
    // Sort positions, then move the findings along the cycles of the
    // permutation: no second list of findings.
    std::vector<quint32> order(findings.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = quint32(i);
    // The position breaks ties, so findings on the same line keep the order in which they were
    // listed.
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        return findings[a].line != findings[b].line ? findings[a].line < findings[b].line : a < b;
    });
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == i)
            continue;
        // Position i takes the finding now at order[i], and so on round
        // the cycle.
        Finding held = std::move(findings[i]);
        std::size_t at = i;
        for (;;) {
            const std::size_t from = order[at];
            order[at] = quint32(at);
            if (from == i) {
                findings[at] = std::move(held);
                break;
            }
            findings[at] = std::move(findings[from]);
            at = from;
        }
    }
}

ValidationResult RecordLinks::finish()
{
    ValidationResult result;
    finish(result);
    return result;
}

// The result may already hold findings and counts from elsewhere: totals are added to it, and its
// list is cut where needed to keep each severity within its limit.
void RecordLinks::finish(ValidationResult &result)
{
    resolveDocuments();
    resolveProducts();
    resolveKeys();
    result.errors += m_errors;
    result.warnings += m_warnings;

    std::vector<Finding> &all = result.findings;
    for (const bool erro : {true, false}) {
        std::vector<Pending> &mine = erro ? m_keptErrors : m_keptWarnings;
        std::sort(mine.begin(), mine.end(), inLineOrder);
        const Severity severity = erro ? Severity::Erro : Severity::Aviso;
        const qint64 limit = erro ? m_limits.errors : m_limits.warnings;
        // The lines of the findings listed so far, in order: the first
        // `limit` of both lists stay, the rest are only counted.
        std::vector<qint64> theirs;
        for (const Finding &f : all) {
            if (f.severity == severity)
                theirs.push_back(f.line);
        }
        std::sort(theirs.begin(), theirs.end());
        std::size_t i = 0, j = 0;
        for (qint64 kept = 0; kept < limit && (i < theirs.size() || j < mine.size()); ++kept) {
            if (j == mine.size() || (i < theirs.size() && theirs[i] <= mine[j].line))
                ++i;
            else
                ++j;
        }
        // Theirs beyond the first i (by line) go before mine come in.
        const qint64 lastTheirs = i > 0 ? theirs[i - 1] : -1;
        // The listed findings need not be in line order, so the cut is made by line. In the
        // example above the last line is 8 and two findings on it stay, so 3 and both 8s are kept
        // and 20 goes. If none is to stay, the -1 lies below any real line and all of this
        // severity are removed.
        qint64 sameLineKept = 0;
        for (std::size_t k = 0; k < i; ++k)
            sameLineKept += theirs[k] == lastTheirs;
        std::erase_if(all, [&](const Finding &f) {
            if (f.severity != severity)
                return false;
            if (f.line < lastTheirs)
                return false;
            if (f.line == lastTheirs && sameLineKept > 0) {
                --sameLineKept;
                return false;
            }
            return true;
        });
        // The list was sorted by line above, so the first j entries are the earliest.
        mine.resize(j);
        all.reserve(all.size() + mine.size());
        for (const Pending &p : mine)
            all.push_back(materialize(p));
        mine = {};
        (erro ? result.listedErrors : result.listedWarnings) = qint64(i + j);
    }
    // The keys are of no more use.
    m_notes = {};
    m_parts = {};
    m_uses = {};
    m_products = {};
    m_inventory = {};
    m_transports = {};
    m_carried = {};
    // The findings made here were added at the end, errors first and then warnings, so the whole
    // list must be put back in line order.
    sortByLine(all);
}

} // namespace viewer
