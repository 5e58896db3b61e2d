/*
 * Checks a fixed-column fiscal text file against a record layout and code tables, and collects
 * findings with their line, columns, field and severity. The FileValidator constructor turns
 * layout and tables into index lookups once. validate and validateFile push bytes through a Run,
 * which holds back the last byte and passes the rest to a FileValidation, where feed cuts lines
 * and checkLine runs the checks on them. Record 10's period, UF and keys, the type counts and
 * record 90's totals are remembered between lines, so bytes must arrive in file order. finish
 * comes last, once: it compares the totals and moves the result out.
 */
#include "FileValidator.h"

#include "DuvError.h"
#include "FiscalCodes.h"
#include "TaxIds.h"
#include "ValidationRules.h"
#include "FileMessages.h"
#include "FileReading.h"
#include "RecordLinks.h"
#include "Windows1252.h"

#include <QDate>
#include <QFile>

#include <algorithm>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace viewer {

namespace {

/// Fields that must hold a value: the taxpayer's keys in the file's first
/// and last records, its name and place, and the contact of record 11. The
/// fiscal authority refuses a file with any of them blank.
struct RequiredField
{
    // Compared with the number of the layout group, so for types 60 and 88 an entry would cover
    // all subtypes.
    int type;
    // Must equal the layout's field name to the letter, accents included. A name the layout does
    // not hold sets no flag, and the field is then not required.
    QStringView campo;
};
// The constructor turns each match into the Required flag of a field. checkFields tests that flag
// before the numeric tests, so a required numeric field left blank is reported as OBRIGATORIO and
// not as NUMERICO-BRANCO.
constexpr RequiredField RequiredFields[] = {{10, u"CNPJ/MF"},
                                            {10, u"Inscrição Estadual"},
                                            {10, u"Nome do contribuinte"},
                                            {10, u"Município"},
                                            {10, u"Unidade da Federação"},
                                            {11, u"Logradouro"},
                                            {11, u"Número"},
                                            {11, u"Bairro"},
                                            {11, u"CEP"},
                                            {11, u"Nome do Contato"},
                                            {11, u"Telefone"},
                                            {90, u"CNPJ/MF"},
                                            {90, u"Inscrição Estadual"}};

/// The fields a record's own rules read, by record (as the status bar names
/// it) and first column; a spot whose column or width the layout does not
/// hold is left out.
struct RuleSpot
{
    // Compared with the record key the constructor builds, which carries the subtype for types 60
    // and 88: "60M", "88-10-40".
    QStringView record;
    // The role the field plays for the rules. Records that place the same thing in different
    // columns share a slot, so one check serves them: the UF stands in column 39 of record 50 and
    // in column 149 of record 54.
    FileValidator::Slot slot;
    // First column counted from 1 as in the layout; the Spot made from it counts from 0, so 3
    // becomes 2.
    int ini;
    int width;
};
using Slot = FileValidator::Slot;
// An entry takes effect when record, first column and width all agree with a layout row. {54, Cst,
// 32, 3} thus reads bytes 31 to 33 of a record 54. Slots are reused across records: PeriodStart is
// the file's period in record 10 but a product's validity in record 75, and checkRules sends the
// two to different methods.
constexpr RuleSpot RuleSpots[] = {
    {u"10", Slot::Cnpj, 3, 14},       {u"10", Slot::Ie, 17, 14},
    {u"10", Slot::Uf, 96, 2},         {u"10", Slot::PeriodStart, 108, 8},
    {u"10", Slot::PeriodEnd, 116, 8}, {u"10", Slot::Agreement, 124, 1},
    {u"10", Slot::Nature, 125, 1},    {u"10", Slot::Purpose, 126, 1},
    {u"50", Slot::Cnpj, 3, 14},       {u"50", Slot::Ie, 17, 14},
    {u"50", Slot::Uf, 39, 2},         {u"50", Slot::Model, 41, 2},
    {u"50", Slot::Cfop, 52, 4},       {u"50", Slot::Emitente, 56, 1},
    {u"50", Slot::Situation, 126, 1}, {u"51", Slot::Cnpj, 3, 14},
    {u"51", Slot::Ie, 17, 14},        {u"51", Slot::Uf, 39, 2},
    {u"51", Slot::Cfop, 50, 4},       {u"51", Slot::Situation, 126, 1},
    {u"53", Slot::Cnpj, 3, 14},       {u"53", Slot::Ie, 17, 14},
    {u"53", Slot::Uf, 39, 2},         {u"53", Slot::Model, 41, 2},
    {u"53", Slot::Cfop, 52, 4},       {u"53", Slot::Emitente, 56, 1},
    {u"53", Slot::Situation, 96, 1},  {u"54", Slot::Cnpj, 3, 14},
    {u"54", Slot::Model, 17, 2},      {u"54", Slot::Cfop, 28, 4},
    {u"54", Slot::Cst, 32, 3},        {u"54", Slot::Ie, 127, 14},
    {u"54", Slot::Uf, 149, 2},        {u"55", Slot::Cnpj, 3, 14},
    {u"55", Slot::Ie, 17, 14},        {u"55", Slot::Uf, 39, 2},
    {u"55", Slot::IeUf, 41, 2},       {u"60M", Slot::Model, 35, 2},
    {u"61", Slot::Model, 39, 2},      {u"61", Slot::Cfop, 139, 4},
    {u"70", Slot::Cnpj, 3, 14},       {u"70", Slot::Ie, 17, 14},
    {u"70", Slot::Uf, 39, 2},         {u"70", Slot::Model, 41, 2},
    {u"70", Slot::Cfop, 52, 4},       {u"70", Slot::Freight, 125, 1},
    {u"70", Slot::Situation, 126, 1}, {u"71", Slot::Cnpj, 3, 14},
    {u"71", Slot::Ie, 17, 14},        {u"71", Slot::Uf, 39, 2},
    {u"71", Slot::Model, 41, 2},      {u"71", Slot::Uf2, 52, 2},
    {u"71", Slot::Cnpj2, 54, 14},     {u"71", Slot::Ie2, 68, 14},
    {u"74", Slot::Posse, 51, 1},      {u"74", Slot::Cnpj, 52, 14},
    {u"74", Slot::Ie, 66, 14},        {u"74", Slot::Uf, 80, 2},
    {u"74", Slot::ItemType, 127, 1},  {u"75", Slot::PeriodStart, 3, 8},
    {u"75", Slot::PeriodEnd, 11, 8},  {u"76", Slot::Cnpj, 3, 14},
    {u"76", Slot::Ie, 17, 14},        {u"76", Slot::Model, 31, 2},
    {u"76", Slot::Cfop, 47, 4},       {u"76", Slot::Uf, 60, 2},
    {u"76", Slot::Situation, 126, 1}, {u"77", Slot::Model, 17, 2},
    {u"77", Slot::Cfop, 33, 4},       {u"77", Slot::Uf, 149, 2},
    {u"90", Slot::Cnpj, 3, 14},       {u"90", Slot::Ie, 17, 14},
};

/// The fields that hold a date or a period, by record and first column. The
/// form is a fact of the layout: several descriptions do not name it (record
/// 10's and record 75's dates), so it is never read from their wording.
///
/// A date must be a real calendar date. Zeros say "no date" only where the
/// layout carries the date for some documents alone or leaves the period
/// open: the consumption period of an electricity bill (record 50), the
/// period of a continuous service (record 76), the end of an accountant's
/// participation (88-10-40) and the date of the document a note refers to
/// (88-89-00, a note need not refer to one). Every other date is what its
/// record is about (the file's period, a document's issue, the inventory),
/// so zeros there are refused as any other date that does not exist.
/// Periods left as zeros are not given, as before.
enum class DateForm
{
    // The form fixes the width the constructor insists on: 8 columns for this one, 6 for the two
    // others. It also fixes where checkFields looks for the month.
    AAAAMMDD,
    MMAAAA,
    AAAAMM
};
///
/// The date a record is about (a document's issue or receipt, a day of an
/// equipment, a GNRE's payment) falls inside the file's period, record 10's;
/// the inventory's date is not after its end.
enum DateRule
{
    // The default for entries that give no rule: such a date must exist in the calendar but is not
    // compared with the file's period.
    NoRule,
    InPeriod,
    NotAfterEnd
};
struct DateField
{
    QStringView record; // as the status bar names it: "10", "60M", "88-10-40"
    // First column, from 1. Together with record it is the key to the layout row; the width is
    // checked separately against the form.
    int ini;
    DateForm form;
    bool zerosMeanNone = false;
    DateRule rule = NoRule;
};
// These two names only make the table readable in place of a bare true or false. Inside
// FileValidator's own methods the name ZerosMeanNone means the class's flag bit instead, because
// class scope is searched before the namespace.
constexpr bool ZerosMeanNone = true;
constexpr bool Given = false;
// Read an entry such as {50, 31, AAAAMMDD, Given, InPeriod} as: the date in column 31 of record 50
// may not be zeros and must fall inside record 10's period. An entry whose column or width the
// layout does not share is ignored by the constructor.
constexpr DateField DateFields[] = {
    {u"10", 108, DateForm::AAAAMMDD},
    {u"10", 116, DateForm::AAAAMMDD},
    {u"50", 31, DateForm::AAAAMMDD, Given, InPeriod},
    {u"50", 127, DateForm::AAAAMMDD},
    {u"50", 161, DateForm::AAAAMMDD, ZerosMeanNone},
    {u"50", 169, DateForm::AAAAMMDD, ZerosMeanNone},
    {u"51", 31, DateForm::AAAAMMDD, Given, InPeriod},
    {u"53", 31, DateForm::AAAAMMDD, Given, InPeriod},
    {u"54", 141, DateForm::AAAAMMDD, Given, InPeriod},
    {u"55", 31, DateForm::AAAAMMDD, Given, InPeriod},
    {u"55", 83, DateForm::AAAAMMDD},
    {u"55", 91, DateForm::MMAAAA, ZerosMeanNone},
    {u"60M", 4, DateForm::AAAAMMDD, Given, InPeriod},
    {u"60A", 4, DateForm::AAAAMMDD, Given, InPeriod},
    {u"60D", 4, DateForm::AAAAMMDD, Given, InPeriod},
    {u"61", 31, DateForm::AAAAMMDD, Given, InPeriod},
    {u"70", 31, DateForm::AAAAMMDD, Given, InPeriod},
    {u"70", 127, DateForm::AAAAMMDD},
    {u"71", 31, DateForm::AAAAMMDD, Given, InPeriod},
    {u"71", 82, DateForm::AAAAMMDD},
    {u"74", 3, DateForm::AAAAMMDD, Given, NotAfterEnd},
    {u"75", 3, DateForm::AAAAMMDD},
    {u"75", 11, DateForm::AAAAMMDD},
    {u"75", 141, DateForm::AAAAMM, ZerosMeanNone},
    {u"76", 52, DateForm::AAAAMMDD, Given, InPeriod},
    {u"76", 141, DateForm::AAAAMMDD, ZerosMeanNone},
    {u"76", 149, DateForm::AAAAMMDD, ZerosMeanNone},
    {u"76", 157, DateForm::MMAAAA, ZerosMeanNone},
    {u"77", 141, DateForm::AAAAMMDD, Given, InPeriod},
    {u"88-10-00", 16, DateForm::MMAAAA, ZerosMeanNone},
    {u"88-10-40", 81, DateForm::AAAAMMDD},
    {u"88-10-40", 89, DateForm::AAAAMMDD, ZerosMeanNone},
    {u"88-15-00", 16, DateForm::AAAAMMDD},
    {u"88-60-00", 17, DateForm::AAAAMMDD},
    {u"88-60-10", 17, DateForm::AAAAMMDD},
    {u"88-61-00", 16, DateForm::AAAAMMDD},
    {u"88-77-00", 34, DateForm::MMAAAA, ZerosMeanNone},
    {u"88-78-00", 35, DateForm::MMAAAA, ZerosMeanNone},
    {u"88-78-00", 41, DateForm::AAAAMMDD},
    {u"88-89-00", 16, DateForm::MMAAAA, ZerosMeanNone},
    {u"88-89-00", 57, DateForm::AAAAMMDD, ZerosMeanNone},
};

/// Record types record 90 does not total: the header, the address and
/// itself.
constexpr int UntotalledTypes[] = {10, 11, 90};
// Not a record type of the file: checkTotals compares its count with the number of non-empty lines
// instead of with a type's own count.
constexpr int GrandTotalType = 99;
/// Record 90 holds its pairs of type and count every 10 columns.
constexpr int TotalPairStride = 10;

/// A rule id as the code names it: rule<u"CNPJ-DV">() is the table's row,
/// looked up once.
template <std::size_t N> struct RuleId
{
    // Includes the literal's closing zero, which view() leaves off. The member has to be public
    // for the struct to serve as a template argument.
    char16_t text[N];
    // Not explicit, so that a plain literal can stand between the angle brackets of rule<>. N is
    // deduced from the literal's length.
    constexpr RuleId(const char16_t (&id)[N]) { std::copy_n(id, N, text); }
    QStringView view() const { return QStringView(text, qsizetype(N - 1)); }
};

// Each id makes its own instance of this function and so its own static, filled on the first call.
// Later calls cost no search, which matters because the checks name their rule even when the
// finding will be counted but not listed.
template <RuleId Id> const ValidationRule &rule()
{
    static const ValidationRule &r = ValidationRules::rule(Id.view());
    return r;
}

// Names for findings that belong to no layout field: the line end, the line as a whole, and the
// type columns of lines whose group may be unknown.
const QString LineEndField = u"Fim de linha"_s;
const QString LineField = u"Linha"_s;
const QString TipoField = u"Tipo"_s;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Eight bytes at a time: a file of a million lines is read in well under a
// second.
constexpr quint64 Ones = 0x0101010101010101ULL;
// The top bit of each of the eight bytes, where the tests below leave their answer.
constexpr quint64 Highs = 0x8080808080808080ULL;

// Copying with memcpy lets a word be read from an address of any alignment. The order of the bytes
// in the word does not matter to the callers, which ask the same question of all eight.
quint64 load8(const char *p)
{
    quint64 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Whether some byte of v is below n (n at most 128).
constexpr bool hasByteBelow(quint64 v, quint64 n)
{
    // Subtracting n sets the top bit of a byte smaller than n: 0x0A - 0x20 gives 0xEA. The ~v term
    // drops bytes that had the bit already, such as an accented letter 0xE7. A borrow can mark a
    // neighbour too, but it starts only at a byte that really is below n, so the yes or no for the
    // whole word is right.
    return ((v - Ones * n) & ~v & Highs) != 0;
}

constexpr bool hasControl(quint64 v)
{
    // The exclusive-or turns a byte 0x7F into 0, the one value below 1, so the second test finds
    // DEL. Must accept the same bytes as isControl, since feed skips by this test and looks closer
    // by the other.
    return hasByteBelow(v, 0x20) || hasByteBelow(v ^ (Ones * 0x7f), 1);
}

constexpr bool eightDigits(quint64 v)
{
    // A digit is 0x30 to 0x39: the upper half must be 3, and the lower half plus 6 must not reach
    // the upper half. For '9' the sum is 0x0F and passes, for ':' it is 0x10 and fails. The sum
    // stays below 0x20, so nothing carries into the next byte.
    return (v & (Ones * 0xf0)) == Ones * 0x30 &&
           (((v & (Ones * 0x0f)) + Ones * 0x06) & (Ones * 0xf0)) == 0;
}

// Takes whole words first and the rest byte by byte, without reading past n: 14 characters are one
// word and six single bytes. An empty range counts as all digits.
bool allDigits(const char *s, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        if (!eightDigits(load8(s + i)))
            return false;
    }
    for (; i < n; ++i) {
        if (!isDigit(s[i]))
            return false;
    }
    return true;
}

bool allChar(const char *s, qsizetype n, char c)
{
    qsizetype i = 0;
    // Eight copies of the character, to compare a word at once. The cast keeps a byte above 0x7F
    // from being widened as a negative number.
    const quint64 eight = Ones * static_cast<unsigned char>(c);
    for (; i + 8 <= n; i += 8) {
        if (load8(s + i) != eight)
            return false;
    }
    for (; i < n; ++i) {
        if (s[i] != c)
            return false;
    }
    return true;
}

// The caller must have checked that the text is all digits, and n must be small enough for an int;
// nine digits fit whatever they are. Leading zeros are harmless: "0050" gives 50.
int digitsValue(const char *s, qsizetype n)
{
    int v = 0;
    for (qsizetype i = 0; i < n; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

// Plain A to Z, without accented letters, because ufIndex can only place those 26. The two
// versions serve the code tables' characters and the bytes of a line.
bool isUpper(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

bool isUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

// Gives a pair of capitals its own number from 0 to 675: "SP" is 18 * 26 + 15 = 483. Both letters
// must have passed isUpper, otherwise the result may lie outside the table it indexes.
int ufIndex(char a, char b)
{
    return (a - 'A') * 26 + (b - 'A');
}

// The index of "EX", the code for a partner abroad: 4 * 26 + 23 = 127. checkPartner and checkCfop
// treat it apart from the states.
constexpr int ExIndex = ('E' - 'A') * 26 + ('X' - 'A');

/// Up to 16 ASCII bytes of a line as UTF-16, without allocating.
struct Ascii16
{
    // The text lives inside the object, so a view taken from it is good only while the object
    // lives. The longest text passed here is a 14-character tax number.
    char16_t text[16];
    qsizetype size = 0;
    Ascii16(const char *s, qsizetype n)
    {
        // Longer text is cut at 16 rather than written past the array.
        size = qMin<qsizetype>(n, 16);
        for (qsizetype i = 0; i < size; ++i)
            text[i] = char16_t(static_cast<unsigned char>(s[i]));
    }
    QStringView view() const { return QStringView(text, size); }
};

/// A date written AAAAMMDD, as one number (20051231), or 0 when it is no
/// real day.
int dateNumber(const char *s)
{
    // The digits are checked first because digitsValue relies on it. "20050229" gives 0, as 2005
    // has no 29 February. Packing year, month and day in that order makes the numbers sort like
    // the dates, so the period rules can compare them with < and >.
    if (!allDigits(s, 8))
        return 0;
    const int y = digitsValue(s, 4);
    const int m = digitsValue(s + 4, 2);
    const int d = digitsValue(s + 6, 2);
    if (y == 0 || !QDate::isValid(y, m, d))
        return 0;
    return y * 10000 + m * 100 + d;
}

/// "31/12/2005" for 20051231.
QString dateText(int date)
{
    // Takes the packed number apart again: for 20051231 the remainder by 100 is the day, 200512
    // modulo 100 the month, and the quotient by 10000 the year. Each part is padded with zeros, so
    // the first of January reads 01/01.
    return u"%1/%2/%3"_s.arg(date % 100, 2, 10, QChar(u'0'))
        .arg(date / 100 % 100, 2, 10, QChar(u'0'))
        .arg(date / 10000, 4, 10, QChar(u'0'));
}

bool isControl(unsigned char c)
{
    // A tab counts as a control character here, and so do CR and LF, which feed sorts out itself
    // before it records a control.
    return c < 0x20 || c == 0x7f;
}

// For messages only. The checks compare the raw bytes, where one byte is one column.
QString shown(const char *s, qsizetype n)
{
    return Windows1252::decode(QByteArrayView(s, n));
}

/// "1 linha", "2 linhas": a count and its word, singular or plural.
QString counted(qint64 n, const QString &singular, const QString &plural)
{
    return u"%1 %2"_s.arg(n).arg(n == 1 ? singular : plural);
}

QString lines(qint64 n)
{
    return counted(n, u"linha"_s, u"linhas"_s);
}

QString twoDigits(int type)
{
    // Type 5 becomes "05", as it stands in the file.
    return u"%1"_s.arg(type, 2, 10, QChar(u'0'));
}

} // namespace

// Two stages: the code tables become arrays indexed by the code itself, then one pass over the
// layout rows builds a Group per record with its fields, flags and rule spots. After this the
// per-line checks need no search by name.
FileValidator::FileValidator(const LayoutTable &table) : m_table(table)
{
    using FiscalCodes::CodeTable;
    for (const FiscalCodes::Code &c : FiscalCodes::codes(CodeTable::Uf)) {
        // ufIndex may only be given two capital letters, so a code of another shape is passed
        // over.
        if (c.code.size() == 2 && isUpper(c.code[0]) && isUpper(c.code[1]))
            m_codes.uf[std::size_t(ufIndex(c.code[0].toLatin1(), c.code[1].toLatin1()))] = true;
    }
    // One flag for each number of four digits, indexed by the CFOP itself: "1102" sets entry 1102.
    // The size test below keeps a shorter code from taking the place of a four-digit one.
    m_codes.cfop.assign(10000, false);
    for (const FiscalCodes::Code &c : FiscalCodes::codes(CodeTable::Cfop)) {
        bool ok = false;
        const int n = c.code.toInt(&ok);
        if (ok && c.code.size() == 4 && n >= 0 && n < 10000)
            m_codes.cfop[std::size_t(n)] = true;
    }
    // Asks the code table once for each text from "000" to "999", so that checkRules can look a
    // CST up by its number.
    for (int n = 0; n < 1000; ++n)
        m_codes.cst[std::size_t(n)] =
            FiscalCodes::contains(CodeTable::Cst, u"%1"_s.arg(n, 3, 10, QChar(u'0')));
    // The slots whose content is a single character and the table that lists what it may be.
    // checkCode holds the matching choice of rule and table for its messages, so a slot added here
    // needs a case there as well.
    constexpr std::pair<Slot, CodeTable> OneCharTables[] = {
        {Situation, CodeTable::Situation}, {Agreement, CodeTable::Agreement},
        {Nature, CodeTable::Nature},       {Purpose, CodeTable::Purpose},
        {Posse, CodeTable::Possession},    {ItemType, CodeTable::ItemType},
        {Freight, CodeTable::Freight}};
    for (const auto &[slot, codeTable] : OneCharTables) {
        for (const FiscalCodes::Code &c : FiscalCodes::codes(codeTable)) {
            // The character is used as an array index; checkCode applies the same limit of 128
            // before it looks up.
            if (c.code.size() == 1 && c.code[0].unicode() < 128)
                m_codes.oneChar[slot][c.code[0].unicode()] = true;
        }
    }
    // The issuer of records 50 and 53: the layout's own two letters.
    m_codes.oneChar[Emitente]['P'] = true;
    m_codes.oneChar[Emitente]['T'] = true;
    for (int type = 0; type < 100; ++type) {
        for (const QString &model : FiscalCodes::modelsFor(type)) {
            // Two characters are packed into one number, the first in the upper byte: "01" is
            // 0x3031. checkModel packs the line's two bytes the same way, and both must stay
            // alike.
            if (model.size() == 2 && model[0].unicode() < 128 && model[1].unicode() < 128)
                m_codes.models[std::size_t(type)].push_back(
                    quint16(model[0].unicode() << 8 | model[1].unicode()));
        }
    }

    // -1 stands for "no such record" in the three maps from a line's type and subtype to its
    // group. The map for type 88 is indexed by subtype * 100 + detail, so subtype 10 with detail
    // 40 is entry 1040.
    m_byType.fill(-1);
    m_by60.fill(-1);
    m_by88.assign(100 * 100, -1);
    for (int r = 0; r < table.rowCount(); ++r) {
        const LayoutRow &row = table.row(r);
        // A row that starts in column 1 opens a record; the rows after it are taken up by the
        // inner loop and passed over here.
        if (row.ini != 1)
            continue;
        const QString &tipo = row.conteudo;
        // The first row's content is the record type itself. Anything but two digits cannot index
        // the tables of 100 entries.
        if (tipo.size() != 2 || !tipo[0].isDigit() || !tipo[1].isDigit())
            continue;
        Group group;
        group.type = tipo.toInt();
        group.firstRow = r;
        group.lastColumn = table.groupLastColumn(r);
        QString record = tipo;
        // Builds the key that DateFields and RuleSpots use. For type 60 the subtype is the content
        // of the next row, which makes "60M".
        if (group.type == 60 && r + 1 < table.rowCount()) {
            record += table.row(r + 1).conteudo;
            const QString &sub = table.row(r + 1).conteudo;
            // Kept for checkModel, which names the record with it in its message; 0 means there is
            // nothing to append.
            group.sub = sub.size() == 1 ? char(sub[0].toLatin1()) : 0;
        }
        // Subtype and detail stand in the third and fourth rows of a record 88. The detail is
        // padded to two digits, so a content of "0" ends the key in "-00" as the tables write it.
        if (group.type == 88 && r + 3 < table.rowCount())
            record += u'-' + table.row(r + 2).conteudo + u'-' +
                      table.row(r + 3).conteudo.rightJustified(2, u'0');
        for (int f = r; f <= table.groupLastRow(r); ++f) {
            const LayoutRow &field = table.row(f);
            // Position from 0, width, no flags yet, and the layout row, from which campo() later
            // gets the field's name.
            FieldCheck check{field.ini - 1, field.tamanho, 0, f};
            if (field.formato == u"N")
                check.kinds |= Numeric;
            for (const DateField &date : DateFields) {
                if (date.record != record || date.ini != field.ini)
                    continue;
                // An entry of the wrong width is dropped, because checkFields reads exactly 8 or 6
                // characters by the flag set here.
                const int width = date.form == DateForm::AAAAMMDD ? 8 : 6;
                if (field.tamanho != width)
                    continue;
                check.kinds |= date.form == DateForm::AAAAMMDD ? Date
                               : date.form == DateForm::MMAAAA ? MonthYear
                                                               : YearMonth;
                if (date.zerosMeanNone)
                    check.kinds |= ZerosMeanNone;
                // The rule is spelled with DateRule:: because plain InPeriod is the flag bit of
                // the class in this scope. The two are different values of different types.
                if (date.rule == DateRule::InPeriod)
                    check.kinds |= InPeriod;
                if (date.rule == DateRule::NotAfterEnd)
                    check.kinds |= NotAfterEnd;
            }
            for (const RuleSpot &spot : RuleSpots) {
                // Moves the column to count from 0. A slot without a match keeps its default, and
                // checkRules takes a spot with a negative position as not there.
                if (spot.record == record && spot.ini == field.ini && spot.width == field.tamanho)
                    group.spots[spot.slot] = {field.ini - 1, field.tamanho, f};
            }
            for (const RequiredField &required : RequiredFields) {
                if (required.type == group.type && field.campo == required.campo)
                    check.kinds |= Required;
            }
            // The fourth and fifth fields of record 90 are the first pair of type and count.
            // readTotals takes their columns and widths from here and steps on to the later pairs,
            // which have no rows of their own.
            if (group.type == 90 && field.ordem == 4)
                m_totalTypeRow = f;
            if (group.type == 90 && field.ordem == 5)
                m_totalCountRow = f;
            // The last field of record 90 gives the number of type 90 lines; its first column is
            // also where the pairs must stop.
            if (group.type == 90 && f == table.groupLastRow(r))
                m_count90Row = f;
            group.fields.push_back(check);
        }
        // The place the group will take at the push_back below. Groups are referred to by index,
        // which stays good while the vector grows.
        const int index = int(m_groups.size());
        m_knownType[std::size_t(group.type)] = true;
        // The first group of a key is the one the locator finds (record 88
        // subtype 80 detail 0 stands twice).
        if (group.type == 60 && r + 1 < table.rowCount() && table.campoIs(r + 1, u"Subtipo")) {
            const QString &sub = table.row(r + 1).conteudo;
            // The subtype byte of a line indexes this table directly, so the content must be one
            // character below 256.
            if (sub.size() == 1 && sub[0].unicode() < 256 && m_by60[sub[0].unicode()] < 0)
                m_by60[sub[0].unicode()] = index;
        } else if (group.type == 88 && r + 3 < table.rowCount()) {
            // Row r + 2 gives the subtype and row r + 3 the detail, the same two that went into
            // the record key. A detail outside 0 to 99 would fall on another subtype's entries and
            // is refused.
            const QString &sub = table.row(r + 2).conteudo;
            const auto detail = table.conteudoNumber(r + 3);
            bool ok = false;
            const int subtype = sub.toInt(&ok);
            if (ok && sub.size() == 2 && detail && *detail >= 0 && *detail < 100 &&
                m_by88[std::size_t(subtype * 100 + *detail)] < 0)
                m_by88[std::size_t(subtype * 100 + *detail)] = index;
        } else if (m_byType[std::size_t(group.type)] < 0) {
            m_byType[std::size_t(group.type)] = index;
        }
        m_groups.push_back(std::move(group));
    }
}

QString FileValidator::severityName(Severity severity)
{
    return severity == Severity::Erro ? u"erro"_s : u"aviso"_s;
}

QString FileValidator::unlistedText(const ValidationResult &result)
{
    // The findings beyond the limits, as text for the end of a list: "3 erros e 5 avisos" when
    // both kinds were cut. When only warnings were cut it adds that the errors are complete. The
    // text is empty when nothing was left out.
    const qint64 errors = result.unlistedErrors();
    const qint64 warnings = result.unlistedWarnings();
    const QString erros = counted(errors, u"erro"_s, u"erros"_s);
    const QString avisos = counted(warnings, u"aviso"_s, u"avisos"_s);
    if (errors > 0 && warnings > 0)
        return u"%1 e %2"_s.arg(erros, avisos);
    if (errors > 0)
        return erros;
    if (warnings > 0)
        return avisos + u"; todos os erros estão na lista"_s;
    return {};
}

/// One walk over one file, fed in pieces.
class FileValidation
{
public:
    // Negative limits become 0, since add() later converts their sum to an unsigned size. m_links
    // is built from m_limits, which works because m_limits is declared before it.
    FileValidation(const FileValidator &validator, ValidationLimits limits)
        : m_validator(validator), m_limits{qMax<qint64>(0, limits.errors),
                                           qMax<qint64>(0, limits.warnings)},
          m_links(m_limits)
    {}

    /// Walks the lines of the next piece; false when `events` stopped the
    /// check (at the start of a line).
    bool feed(const char *data, qint64 size, FileValidator::Events *events);
    ValidationResult finish(bool stopped);

private:
    using Group = FileValidator::Group;
    using FieldCheck = FileValidator::FieldCheck;

    /// What is known of a line's text: its length, its first control byte
    /// (other than the line end) and how many there are.
    struct LineScan
    {
        // The true length across pieces. It can be larger than what m_head keeps, so code that
        // reads the text must not go by it beyond HeadSize.
        qint64 length = 0;
        qint64 firstControl = -1; // from 0
        unsigned char controlByte = 0;
        qint64 controls = 0;
    };

    /// A pair of record 90: the type totalled and its count (-1 when the
    /// count is no number).
    struct Total
    {
        // The line and column are kept because the comparison waits until the end of the file and
        // must still point at the pair.
        qint64 line;
        int column; // of the type, from 1
        int type;
        qint64 count;
    };

    // Every finding of the walk itself goes through here. The message comes as a callable that
    // runs only when the finding is listed, so a file with a million faults costs a count for each
    // and not a text. otherLine names a second line the finding refers to, 0 for none.
    template <typename Message>
    void add(qint64 line, qint64 first, qint64 last, const QString &field,
             const ValidationRule &rule, Message &&message, qint64 otherLine = 0)
    {
        const bool erro = rule.severity == Severity::Erro;
        // Counted even when the list is full, so the totals stay true while the listing stops at
        // the limit.
        ++(erro ? m_result.errors : m_result.warnings);
        qint64 &listed = erro ? m_result.listedErrors : m_result.listedWarnings;
        const qint64 limit = erro ? m_limits.errors : m_limits.warnings;
        if (listed < limit) {
            ++listed;
            std::vector<Finding> &all = m_result.findings;
            // With limits of 100 and 50 the capacity goes 64, 128, 150 and not 256.
            if (all.size() == all.capacity()) {
                // Grow by doubling, but never past what the limits list.
                const std::size_t most = std::size_t(m_limits.errors + m_limits.warnings);
                all.reserve(
                    qMax(all.size() + 1, qMin(qMax<std::size_t>(64, 2 * all.size()), most)));
            }
            all.push_back({line, first, last, field, message(), rule.severity, rule.id, otherLine});
            qint64 &lastLine = erro ? m_lastErrorLine : m_lastWarningLine;
            // The larger of the two, because findings do not come strictly in line order:
            // checkTotals points back at record 90 after the last line was read.
            lastLine = qMax(lastLine, line);
            // A full list takes no finding of a later line: the links
            // between records need not keep theirs.
            if (listed == limit)
                m_links.listFull(rule.severity, lastLine);
        }
    }

    void lineEndFinding(qint64 line, qint64 length, bool cr);
    void checkLine(qint64 line, const char *s, const LineScan &scan);
    const Group *groupOf(qint64 line, const char *s, qint64 length);
    void checkOrder(qint64 line, int type);
    void checkFields(qint64 line, const char *s, qint64 length, bool controls, const Group &group);
    void readTotals(qint64 line, const char *s, qint64 length);
    void checkTotals(qint64 lastLine);

    // The rules of a record's own fields: check digits, code tables, the
    // period, record 90 against record 10.
    using Spot = FileValidator::Spot;
    using Slot = FileValidator::Slot;
    void checkRules(qint64 line, const char *s, qint64 length, const Group &group);
    void checkHeader(const char *s, const std::array<bool, Slot::SlotCount> &given,
                     const Group &group);
    void checkPartner(qint64 line, const char *s, const Group &group, Slot cnpj, Slot ie, Slot uf,
                      bool holderMayBeBlank);
    void checkCfop(qint64 line, const char *s, const Group &group, Slot uf);
    void checkCode(qint64 line, const char *s, const Group &group, Slot slot);
    void checkModel(qint64 line, const char *s, const Group &group);
    void checkValidity(qint64 line, const char *s, const Group &group);
    void checkTrailer(qint64 line, const char *s, const Group &group);
    void checkDateRule(qint64 line, const char *text, const FieldCheck &f);
    /// The UF at `s`: its index, or -1 when it is none of the table.
    int ufAt(const char *s) const
    {
        // The caller must see to it that two bytes can be read. The letters are tested before the
        // index is built, so that it stays inside the table.
        if (!isUpper(s[0]) || !isUpper(s[1]))
            return -1;
        const int i = ufIndex(s[0], s[1]);
        return m_validator.m_codes.uf[std::size_t(i)] ? i : -1;
    }
    TaxIds::IeResult stateRegistration(const char *uf, const char *ie);
    bool cnpjOrCpf(const char *s, bool cpfAllowed);
    QString fieldAt(const Group *group, qint64 column) const;
    const QString &campo(int row) const { return m_validator.m_table.row(row).campo; }

    /// Bytes kept of a line that runs across pieces: more than any record's
    /// last column, which is as far as the checks of a line read.
    static constexpr qint64 HeadSize = 4096;

    // Held by reference: the validator must outlive the walk, which reads its groups, code lookups
    // and layout table for each line.
    const FileValidator &m_validator;
    const ValidationLimits m_limits;
    ValidationResult m_result;
    // Indexed by a line's first two digits. Types the layout does not know are counted too, so
    // that a total given for one in record 90 can still be compared.
    std::array<qint64, 100> m_typeCount{};
    std::vector<Total> m_totals;
    int m_firstType = -1;
    // Lines are counted from 1, so 0 means that no record 90 has come yet.
    qint64 m_first90Line = 0;
    qint64 m_records = 0;                          // lines that are not empty
    std::vector<std::pair<qint64, int>> m_count90; // line, the count it gives
    RecordLinks m_links;                           // the rules between records
    qint64 m_lastErrorLine = 0;                    // the last line of a listed erro
    qint64 m_lastWarningLine = 0;

    // What record 10 says, for the rules of the records after it.
    qint64 m_line10 = 0;
    int m_periodStart = 0; // AAAAMMDD as a number; 0 when not known
    int m_periodEnd = 0;
    // Stays -1 when record 10 gives no known UF or gives "EX". checkCfop then leaves out the
    // comparison of UFs.
    int m_uf10 = -1;
    // The two letters themselves, which checkPartner needs for the registration of record 90, a
    // record without a UF field.
    std::array<char, 2> m_uf10Text{};
    std::array<char, 14> m_cnpj10{};
    std::array<char, 14> m_ie10{};
    // The first record 90's leading fields and the last record 90's line.
    std::array<char, 30> m_head90{};
    qint64 m_last90Line = 0;
    // The last check of a CNPJ and of a registration: the items of a
    // document repeat their partner.
    std::array<char, 14> m_lastCnpj{};
    // Goes with the number in m_lastCnpj. The initial zero bytes there match no real number,
    // because cnpjOrCpf is called for digits only, so the first call computes.
    bool m_lastCnpjValid = false;
    bool m_lastCnpjCpf = false;
    std::array<char, 16> m_lastIe{};
    // The answer for m_lastIe. Its key begins with a UF of two letters, so the initial zero bytes
    // cannot match and this starting value is not handed out.
    TaxIds::IeResult m_lastIeResult = TaxIds::IeResult::UnknownUf;

    qint64 m_line = 0;   // lines begun
    // Added to the position inside the current piece, this gives the place in the file that
    // progress() reports.
    qint64 m_offset = 0; // bytes of the pieces before this one
    // The line under way at the end of the last piece.
    bool m_open = false;
    // Carried from piece to piece while a line is open, and reset when a new line begins.
    LineScan m_scan;
    QByteArray m_head;
    // The last piece ended on the CR that ended line m_line, of that length.
    bool m_pendingCr = false;
    qint64 m_pendingLength = 0;
};

ValidationResult FileValidator::validate(QByteArrayView bytes, ValidationLimits limits,
                                         Events *events) const
{
    // The bytes take the same way as a file's blocks, so the closing byte 26 and an empty input
    // are treated alike. feed's answer can be dropped: finish knows whether the run was stopped.
    Run run(*this, limits, events);
    run.feed(bytes);
    return run.finish();
}

ValidationResult FileValidator::validateFile(const QString &fileName, ValidationLimits limits,
                                             Events *events) const
{
    FileReading::checkRegularFile(fileName);
    QFile file;
    FileReading::open(file, fileName);
    Run run(*this, limits, events);
    // Left uninitialized because file.read fills it; only the first `read` bytes of it are passed
    // on.
    QByteArray block(BlockSize, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        // A failed read throws and gives no result, so a half-read file is not taken for one that
        // lacks its record 90.
        if (read < 0)
            throw FileError(FileMessages::cannotRead(fileName, FileMessages::reason(file)));
        // Ends at the end of the file or when the events asked to stop; finish then tells the two
        // apart.
        if (read == 0 || !run.feed(QByteArrayView(block.constData(), read)))
            break;
    }
    return run.finish();
}

// The events object is not owned and may be null. It must stay alive as long as the run is fed.
FileValidator::Run::Run(const FileValidator &validator, ValidationLimits limits, Events *events)
    : m_validation(std::make_unique<FileValidation>(validator, limits)), m_events(events)
{}

// Defined here because deleting a FileValidation needs its full definition, which exists only in
// this source file.
FileValidator::Run::~Run() = default;

bool FileValidator::Run::feed(QByteArrayView bytes)
{
    // After a stop nothing more is taken in, and the answer stays false. An empty piece must leave
    // here, since back() below needs a byte.
    if (m_stopped || bytes.isEmpty())
        return !m_stopped;
    // The last byte is held back until more follows: a byte 26 closing the
    // file is the old end-of-file mark, no part of a line.
    if (m_holding && !m_validation->feed(&m_held, 1, m_events)) {
        m_stopped = true;
        return false;
    }
    // Counts the held byte as well; finish uses the number to recognise an input of nothing or of
    // a single byte.
    m_fed += bytes.size();
    m_held = bytes.back();
    m_holding = true;
    // All but the new last byte. For a piece of one byte this passes a size of 0, which the walk
    // accepts without effect.
    if (!m_validation->feed(bytes.data(), bytes.size() - 1, m_events)) {
        m_stopped = true;
        m_holding = false;
    }
    return !m_stopped;
}

ValidationResult FileValidator::Run::finish()
{
    // No byte follows, so the held one belongs to the text unless it is the closing mark 26.
    if (!m_stopped && m_holding && m_held != 26 && !m_validation->feed(&m_held, 1, m_events))
        m_stopped = true;
    m_holding = false;
    // Nothing at all, or the mark alone. The result is made by hand with this one finding,
    // whatever the limits, and the walk's own finish is skipped so that the missing record 90 is
    // not reported on top.
    if (!m_stopped && (m_fed == 0 || (m_fed == 1 && m_held == 26))) {
        ValidationResult empty;
        empty.errors = 1;
        empty.listedErrors = 1;
        const ValidationRule &r = rule<u"ARQUIVO-VAZIO">();
        empty.findings.push_back({1, 1, 1, LineField, r.message, r.severity, r.id, 0});
        return empty;
    }
    return m_validation->finish(m_stopped);
}

bool FileValidation::feed(const char *data, qint64 size, FileValidator::Events *events)
{
    qint64 pos = 0;
    // The last piece ended in CR. If this one begins with LF, the pair is a proper line end cut in
    // two and the LF is skipped; otherwise the CR stood alone and is reported for the line before.
    if (m_pendingCr && size > 0) {
        m_pendingCr = false;
        if (data[0] == '\n')
            pos = 1;
        else
            lineEndFinding(m_line, m_pendingLength, true);
    }
    while (pos < size) {
        if (!m_open) {
            // Asked only between lines and only once per interval, so that a stop leaves no line
            // half checked. The test for m_line > 0 keeps it from firing before the first line.
            if (events && m_line > 0 && m_line % FileValidator::ProgressInterval == 0) {
                events->progress(m_offset + pos);
                if (!events->keepGoing()) {
                    m_offset += pos;
                    return false;
                }
            }
            ++m_line;
            m_scan = {};
        }
        const qint64 start = pos;
        qint64 end = pos;
        while (end < size) {
            // Skips eight ordinary bytes at a time. When a word holds a control, or fewer than
            // eight bytes are left, the code below moves one byte and tries again.
            if (end + 8 <= size && !hasControl(load8(data + end))) {
                end += 8;
                continue;
            }
            const auto c = static_cast<unsigned char>(data[end]);
            if (!isControl(c)) {
                ++end;
                continue;
            }
            // Only CR and LF end a line. Other controls are noted and passed over, so the columns
            // after them keep their numbers.
            if (c == '\r' || c == '\n')
                break;
            if (m_scan.firstControl < 0) {
                // m_scan.length holds what earlier pieces brought: with 100 bytes before this
                // piece and the control 5 bytes into it, the position is 105.
                m_scan.firstControl = m_scan.length + (end - start);
                m_scan.controlByte = c;
            }
            ++m_scan.controls;
            ++end;
        }
        m_scan.length += end - start;
        if (end == size) {
            // The line goes on in the next piece: keep its beginning.
            if (!m_open)
                m_head.clear();
            m_open = true;
            // Stops adding at HeadSize, so a huge file without line ends does not fill the memory;
            // m_scan.length goes on counting.
            if (m_head.size() < HeadSize)
                m_head.append(data + start, qMin(end - start, HeadSize - m_head.size()));
            pos = size;
            break;
        }
        // The line began in an earlier piece, so its text is the kept beginning plus this last
        // part.
        if (m_open) {
            if (m_head.size() < HeadSize)
                m_head.append(data + start, qMin(end - start, HeadSize - m_head.size()));
            m_open = false;
            checkLine(m_line, m_head.constData(), m_scan);
        } else {
            // The common case: the line lies whole in this piece and is read in place, without a
            // copy.
            checkLine(m_line, data + start, m_scan);
        }

        // The line end: CR LF, a lone CR or a lone LF.
        if (data[end] == '\n') {
            lineEndFinding(m_line, m_scan.length, false);
            pos = end + 1;
        } else if (end + 1 == size) {
            // Whether an LF follows is not known yet. The length is saved as well, because the
            // finding may have to be made at the next call.
            m_pendingCr = true;
            m_pendingLength = m_scan.length;
            pos = size;
        } else if (data[end + 1] == '\n') {
            // CR LF is the form asked for and brings no finding.
            pos = end + 2;
        } else {
            lineEndFinding(m_line, m_scan.length, true);
            pos = end + 1;
        }
    }
    m_offset += size;
    return true;
}

ValidationResult FileValidation::finish(bool stopped)
{
    if (!stopped) {
        // The file ends on a CR whose LF did not come. This excludes the open-line case, since
        // that line was already checked when its CR was met.
        if (m_pendingCr) {
            lineEndFinding(m_line, m_pendingLength, true);
        } else if (m_open) {
            checkLine(m_line, m_head.constData(), m_scan);
            add(m_line, m_scan.length + 1, m_scan.length + 1, LineEndField, rule<u"FIM-DE-LINHA">(),
                [] { return u"Última linha sem CR LF no fim."_s; });
        }
    }
    m_result.lines = m_line;
    m_result.cancelled = stopped;
    if (!stopped) {
        // Only for a file read to its end. After a stop the counts cover a part of the lines, and
        // the comparison would report faults that are not there.
        checkTotals(m_line);
        m_links.finish(m_result);
    }
    // Totals and links add findings for earlier lines after the walk, so the list has to be put in
    // order at the end.
    RecordLinks::sortByLine(m_result.findings);
    // A member is not moved on return by itself, hence the explicit move. The walk has no result
    // left afterwards and must not be finished twice.
    return std::move(m_result);
}

void FileValidation::lineEndFinding(qint64 line, qint64 length, bool cr)
{
    // Points at the column just after the text: for a line of 126 characters, column 127.
    add(line, length + 1, length + 1, LineEndField, rule<u"FIM-DE-LINHA">(), [cr] {
        return cr ? u"Fim de linha só com CR (falta o LF)."_s
                  : u"Fim de linha só com LF (falta o CR)."_s;
    });
}

// Runs one line through the checks, from coarse to fine. The order and control checks also run for
// a line whose record is unknown; what follows needs the group. s need not end in a zero and holds
// at most HeadSize characters of a line that ran across pieces.
void FileValidation::checkLine(qint64 line, const char *s, const LineScan &scan)
{
    const qint64 length = scan.length;
    const qint64 controls = scan.controls;
    // An empty line is said once; it is no record, for the order and the
    // totals.
    if (length == 0) {
        add(line, 1, 2, TipoField, rule<u"LINHA-VAZIA">(), [] { return u"Linha vazia."_s; });
        return;
    }
    // Counts non-empty lines of whatever type, valid or not. This is the number the grand total of
    // record 90 must give.
    ++m_records;
    const bool typed = length >= 2 && isDigit(s[0]) && isDigit(s[1]);
    const int type = typed ? digitsValue(s, 2) : -1;
    if (typed)
        ++m_typeCount[std::size_t(type)];
    const Group *group = groupOf(line, s, length);
    checkOrder(line, type);

    if (controls > 0) {
        const unsigned char byte = scan.controlByte;
        const qint64 column = scan.firstControl + 1;
        // A byte 26 closing the file was left out of the walk.
        const bool endMark = byte == 26;
        // One finding per line, placed at the first control character; the others are only counted
        // in the text. Without a group, fieldAt names the line as a whole.
        add(line, column, column, fieldAt(group, column), rule<u"CONTROLE">(), [&] {
            QString text =
                endMark
                    ? u"Caractere de fim de arquivo (código 26) antes do fim do "
                      u"arquivo, na coluna %1: o DUV para de ler aí."_s.arg(column)
                    : u"Caractere de controle (código %1) na coluna %2."_s.arg(byte).arg(column);
            if (controls > 1)
                text += u" Há mais %1 na linha."_s.arg(controls - 1);
            return text;
        });
    }
    if (!group)
        return;

    if (length < group->lastColumn) {
        // Marks the columns that are not there, from the first missing one to the record's last.
        add(line, length + 1, group->lastColumn, fieldAt(group, length + 1), rule<u"TAMANHO">(),
            [&] {
                QStringList missing;
                // A field that the line's end cuts through counts as missing, like those that lie
                // wholly beyond it.
                for (const FieldCheck &f : group->fields) {
                    if (f.first + f.width > length)
                        missing << campo(f.row);
                }
                // Names four fields at most and counts the rest: with seven missing the list ends
                // in "e mais 3".
                constexpr int Shown = 4;
                QString list = missing.mid(0, Shown).join(u", "_s);
                if (missing.size() > Shown)
                    list += u" e mais %1"_s.arg(missing.size() - Shown);
                return u"Linha curta: %1, o registro tem %2. Falta%3: %4."_s
                    .arg(counted(length, u"coluna"_s, u"colunas"_s))
                    .arg(group->lastColumn)
                    .arg(missing.size() > 1 ? u"m"_s : QString(), list);
            });
    } else if (length > group->lastColumn) {
        // Marks the surplus: for a record of 126 columns, a line of 130 gives columns 127 to 130.
        // The fields inside the record are still checked below.
        add(line, group->lastColumn + 1, length, LineField, rule<u"TAMANHO">(), [&] {
            const qint64 extra = length - group->lastColumn;
            return u"Linha longa: %1 além da última do registro (%2)."_s
                .arg(counted(extra, u"coluna"_s, u"colunas"_s))
                .arg(group->lastColumn);
        });
    }
    checkFields(line, s, length, controls > 0, *group);
    // The rules compare whole fields and would report odd codes that the control character
    // explains, so they are left out for such a line. checkFields still runs, since it can pass
    // over single fields.
    if (controls == 0)
        checkRules(line, s, length, *group);
    m_links.add(line, group->type, QByteArrayView(s, length));
    if (group->type == 90)
        readTotals(line, s, length);
}

// Finds the record layout of a line, by type alone or, for 60 and 88, by type and subtype. When
// there is none it adds the finding itself and returns null, so the caller need not report
// anything.
const FileValidation::Group *FileValidation::groupOf(qint64 line, const char *s, qint64 length)
{
    if (length < 2 || !isDigit(s[0]) || !isDigit(s[1])) {
        add(line, 1, qMin<qint64>(2, length), TipoField, rule<u"TIPO">(), [&] {
            return u"Tipo de registro inválido: \"%1\"."_s.arg(shown(s, qMin<qint64>(2, length)));
        });
        return nullptr;
    }
    const int type = digitsValue(s, 2);
    if (type == 60) {
        // Column 3 is the subtype. The byte is taken as unsigned because it indexes a table and
        // may be above 0x7F.
        const auto sub = length > 2 ? static_cast<unsigned char>(s[2]) : 0;
        const int g = length > 2 ? m_validator.m_by60[sub] : -1;
        if (g < 0)
            add(line, 3, 3, u"Subtipo"_s, rule<u"TIPO">(), [&] {
                return u"Subtipo do registro 60 desconhecido: \"%1\" (M, A ou D)."_s.arg(
                    shown(s + 2, qMin<qint64>(1, length - 2)));
            });
        return g < 0 ? nullptr : &m_validator.m_groups[std::size_t(g)];
    }
    if (type == 88) {
        // Columns 12 and 13 are the subtype, 14 and 15 the detail. A line too short for them, or
        // without digits there, cannot be looked up.
        const bool keys = length >= 15 && allDigits(s + 11, 4);
        const int g =
            keys ? m_validator
                       .m_by88[std::size_t(digitsValue(s + 11, 2) * 100 + digitsValue(s + 13, 2))]
                 : -1;
        if (g < 0) {
            // Cut to what the line has: with 12 characters the subtype shows one of them and the
            // detail none. The position is held at the line's end too, so no byte beyond it is
            // read.
            const QString sub =
                shown(s + qMin<qint64>(11, length), qBound(qint64(0), length - 11, qint64(2)));
            const QString detail =
                shown(s + qMin<qint64>(13, length), qBound(qint64(0), length - 13, qint64(2)));
            add(line, 12, 15, u"Subtipo"_s, rule<u"TIPO">(), [&] {
                return u"Registro 88 de subtipo \"%1\" e detalhe \"%2\" não existe no leiaute."_s
                    .arg(sub, detail);
            });
        }
        return g < 0 ? nullptr : &m_validator.m_groups[std::size_t(g)];
    }
    const int g = m_validator.m_byType[std::size_t(type)];
    if (g < 0) {
        add(line, 1, 2, TipoField, rule<u"ORDEM-10">(),
            [&] { return u"Tipo de registro desconhecido: \"%1\"."_s.arg(shown(s, 2)); });
        return nullptr;
    }
    return &m_validator.m_groups[std::size_t(g)];
}

void FileValidation::checkOrder(qint64 line, int type)
{
    // Goes by the line's number in the file and not by the number of records. A line without a
    // numeric type comes with type -1, which counts as a wrong first line as well.
    if (line == 1 && type != 10)
        add(line, 1, 2, TipoField, rule<u"ORDEM-10">(),
            [] { return u"O arquivo deve começar pelo registro 10."_s; });
    else if (line != 1 && type == 10)
        add(line, 1, 2, TipoField, rule<u"ORDEM-10">(),
            [] { return u"Registro 10 fora da primeira linha: só pode haver um, no início."_s; });
    if (line == 1)
        m_firstType = type;
    // A file that begins with its record 11 lacks the 10, which line 1
    // already says; its second line is then no fault of its own.
    if (line == 2 && type != 11 && m_firstType != 11)
        add(line, 1, 2, TipoField, rule<u"ORDEM-11">(),
            [] { return u"A segunda linha deve ser o registro 11."_s; });
    else if (type == 11 && (line > 2 || (line == 2 && m_firstType == 11)))
        add(line, 1, 2, TipoField, rule<u"ORDEM-11">(),
            [] { return u"Registro 11 fora da segunda linha: só pode haver um, após o 10."_s; });
    // Several records 90 in a row are accepted. Once the first has come, each non-empty line of
    // another type is reported.
    if (type == 90) {
        if (m_first90Line == 0)
            m_first90Line = line;
    } else if (m_first90Line != 0) {
        add(line, 1, 2, TipoField, rule<u"ORDEM-90">(), [&] {
            return u"Linha depois do registro 90 (linha %1): o registro 90 fecha o arquivo."_s.arg(
                m_first90Line);
        });
    }
}

// Checks the fields one by one, each by the flags set in the constructor. The first test that
// fails ends a field's turn, so that a blank date, for example, is not also reported as an invalid
// one.
void FileValidation::checkFields(qint64 line, const char *s, qint64 length, bool controls,
                                 const Group &group)
{
    using FV = FileValidator;
    for (const FieldCheck &f : group.fields) {
        // The line ends before this field does; TAMANHO has already said which fields are missing.
        if (f.first + f.width > length)
            break;
        if (!f.kinds)
            continue;
        const char *text = s + f.first;
        bool control = false;
        // Looks at the single bytes only when the line is known to hold a control, so ordinary
        // lines do not pay for it.
        for (int i = 0; controls && i < f.width && !control; ++i)
            control = isControl(static_cast<unsigned char>(text[i]));
        if (control)
            continue; // said once for the line
        // Required and date fields are kept out of this shortcut because digits alone do not
        // settle them: a date still has to exist.
        if ((f.kinds & FV::Numeric) && !(f.kinds & FV::Required) && allDigits(text, f.width) &&
            !(f.kinds & (FV::Date | FV::MonthYear | FV::YearMonth)))
            continue; // the common case, in one pass
        const qint64 first = f.first + 1;
        const qint64 last = f.first + f.width;
        if ((f.kinds & FV::Required) && allChar(text, f.width, ' ')) {
            add(line, first, last, campo(f.row), rule<u"OBRIGATORIO">(),
                [] { return u"Campo obrigatório em branco."_s; });
            continue;
        }
        // True for a full date that may not be left out. Periods of month and year do not count,
        // so a blank one in a numeric field is reported as NUMERICO-BRANCO.
        const bool dateWanted = (f.kinds & FV::Date) && !(f.kinds & FV::ZerosMeanNone);
        // A numeric field without content is written as zeros: the fiscal
        // authority refuses blanks there, although the fiscal programs read
        // them as zero; a date the record cannot go without is missing.
        if ((f.kinds & FV::Numeric) && allChar(text, f.width, ' ')) {
            add(line, first, last, campo(f.row),
                dateWanted ? rule<u"DATA">() : rule<u"NUMERICO-BRANCO">(), [&] {
                    return dateWanted ? u"Data em branco (formato AAAAMMDD)."_s
                                      : rule<u"NUMERICO-BRANCO">().message;
                });
            continue;
        }
        if ((f.kinds & FV::Numeric) && !allDigits(text, f.width)) {
            add(line, first, last, campo(f.row), rule<u"NUMERICO">(), [&] {
                return u"Campo numérico com \"%1\": só algarismos são aceitos."_s.arg(
                    shown(text, f.width));
            });
            continue;
        }
        // What remains concerns dates, and digitsValue may only be given digits.
        if (!(f.kinds & (FV::Date | FV::MonthYear | FV::YearMonth)) || !allDigits(text, f.width))
            continue;
        if ((f.kinds & FV::ZerosMeanNone) && allChar(text, f.width, '0'))
            continue; // no date given
        if ((f.kinds & FV::Date) && f.width == 8) {
            // "20051301" fails on the month. A date that exists goes on to the comparison with the
            // file's period, if its entry asks for one.
            if (!QDate::isValid(digitsValue(text, 4), digitsValue(text + 4, 2),
                                digitsValue(text + 6, 2)) ||
                digitsValue(text, 4) == 0)
                add(line, first, last, campo(f.row), rule<u"DATA">(), [&] {
                    return u"Data inválida: \"%1\" (formato AAAAMMDD)."_s.arg(shown(text, 8));
                });
            else if (f.kinds & (FV::InPeriod | FV::NotAfterEnd))
                checkDateRule(line, text, f);
        } else if ((f.kinds & FV::MonthYear) && f.width == 6) {
            // The month comes first in this form: "132005" is refused for month 13, "120000" for
            // year 0.
            const int month = digitsValue(text, 2);
            if (month < 1 || month > 12 || digitsValue(text + 2, 4) == 0)
                add(line, first, last, campo(f.row), rule<u"DATA">(), [&] {
                    return u"Mês/ano inválido: \"%1\" (formato MMAAAA)."_s.arg(shown(text, 6));
                });
        } else if ((f.kinds & FV::YearMonth) && f.width == 6) {
            // Here the month stands last: "200513" is refused.
            const int month = digitsValue(text + 4, 2);
            if (month < 1 || month > 12 || digitsValue(text, 4) == 0)
                add(line, first, last, campo(f.row), rule<u"DATA">(), [&] {
                    return u"Ano/mês inválido: \"%1\" (formato AAAAMM)."_s.arg(shown(text, 6));
                });
        }
    }
}

// Collects the pairs of one record 90 for checkTotals, which can compare them only after the last
// line. Also checks the digits of the pairs after the first, since the layout has no rows for
// those.
void FileValidation::readTotals(qint64 line, const char *s, qint64 length)
{
    if (m_validator.m_totalTypeRow < 0 || m_validator.m_totalCountRow < 0)
        return;
    const LayoutRow &typeRow = m_validator.m_table.row(m_validator.m_totalTypeRow);
    const LayoutRow &countRow = m_validator.m_table.row(m_validator.m_totalCountRow);
    // The pairs may use the columns up to the field that counts the records 90; without such a
    // field, up to the line's end.
    const int limit = m_validator.m_count90Row >= 0
                          ? m_validator.m_table.row(m_validator.m_count90Row).ini - 1
                          : int(length);
    for (int k = 0;; ++k) {
        // Pair k lies k * 10 columns after the first: a first type in column 31 would put the
        // second in 41.
        const int typeAt = typeRow.ini - 1 + k * TotalPairStride;
        const int countAt = countRow.ini - 1 + k * TotalPairStride;
        // A pair that does not fit whole is not read, which also protects a short line.
        if (countAt + countRow.tamanho > qMin<qint64>(limit, length))
            break;
        const char *type = s + typeAt;
        const char *count = s + countAt;
        // A blank type marks the end of the pairs in use.
        if (allChar(type, typeRow.tamanho, ' '))
            break;
        const bool typeOk = allDigits(type, typeRow.tamanho);
        const bool countOk = allDigits(count, countRow.tamanho);
        // The first pair is a field of the layout, checked with the others.
        if (k > 0 && !typeOk)
            add(line, typeAt + 1, typeAt + typeRow.tamanho, typeRow.campo, rule<u"NUMERICO">(),
                [&] {
                    return u"Campo numérico com \"%1\": só algarismos são aceitos."_s.arg(
                        shown(type, typeRow.tamanho));
                });
        if (k > 0 && !countOk)
            add(line, countAt + 1, countAt + countRow.tamanho, countRow.campo, rule<u"NUMERICO">(),
                [&] {
                    return u"Campo numérico com \"%1\": só algarismos são aceitos."_s.arg(
                        shown(count, countRow.tamanho));
                });
        // A count that is no number is kept as -1: the type still counts as listed, so it is not
        // also reported as missing. checkTotals indexes by the type, which its two digits keep
        // below 100.
        if (typeOk)
            m_totals.push_back({line, typeAt + 1, digitsValue(type, typeRow.tamanho),
                                countOk ? qint64(digitsValue(count, countRow.tamanho)) : -1});
    }
    if (m_validator.m_count90Row >= 0) {
        const LayoutRow &row = m_validator.m_table.row(m_validator.m_count90Row);
        // Every record 90 gives this count, so one is kept per line for the comparison at the end.
        if (row.fim <= length && allDigits(s + row.ini - 1, row.tamanho))
            m_count90.emplace_back(line, digitsValue(s + row.ini - 1, row.tamanho));
    }
}

// Compares what the records 90 say with what was counted: first each pair given, then the types
// present but not given, then the count of the records 90 themselves.
void FileValidation::checkTotals(qint64 lastLine)
{
    if (m_first90Line == 0) {
        // Without a record 90 this is the one finding about totals. It is placed on the last line,
        // where the record should have followed.
        add(lastLine, 1, 2, TipoField, rule<u"FALTA-90">(),
            [] { return u"Falta o registro 90 (totais) no fim do arquivo."_s; });
        return;
    }
    const LayoutRow *typeRow = m_validator.m_totalTypeRow >= 0
                                   ? &m_validator.m_table.row(m_validator.m_totalTypeRow)
                                   : nullptr;
    const LayoutRow *countRow = m_validator.m_totalCountRow >= 0
                                    ? &m_validator.m_table.row(m_validator.m_totalCountRow)
                                    : nullptr;
    if (!typeRow || !countRow)
        return;
    // The distance from a pair's type to its count. It is the same in all pairs, so the count's
    // column follows from the type's.
    const int countOffset = countRow->ini - typeRow->ini;
    std::array<bool, 100> listed{};
    bool grandTotal = false;
    for (const Total &t : m_totals) {
        const qint64 countFirst = t.column + countOffset;
        const qint64 countLast = countFirst + countRow->tamanho - 1;
        // The first mention of a type is the one compared. A repetition is reported as such,
        // across several records 90 as well as within one, and its count is not looked at.
        if (listed[std::size_t(t.type)]) {
            add(t.line, t.column, t.column + typeRow->tamanho - 1, typeRow->campo,
                rule<u"TOTAL-90">(), [&] {
                    return u"O tipo %1 aparece mais de uma vez no registro 90."_s.arg(
                        twoDigits(t.type));
                });
            continue;
        }
        listed[std::size_t(t.type)] = true;
        if (t.count < 0)
            continue; // said as a numeric field
        if (t.type == GrandTotalType) {
            grandTotal = true;
            // The grand total belongs on the last record 90. m_last90Line is set in checkRules and
            // is 0 when that saw no record 90; then there is nothing to compare with.
            if (t.line != m_last90Line && m_last90Line != 0)
                add(
                    t.line, t.column, t.column + typeRow->tamanho - 1, typeRow->campo,
                    rule<u"90-TOTAL-GERAL">(),
                    [&] { return rule<u"90-TOTAL-GERAL">().message.arg(m_last90Line); },
                    m_last90Line);
            if (t.count != m_records)
                add(t.line, countFirst, countLast, countRow->campo, rule<u"TOTAL-90">(), [&] {
                    return u"O total geral (tipo 99) é %1, mas o arquivo tem %2."_s.arg(t.count)
                        .arg(lines(m_records));
                });
            continue;
        }
        // A count of zero for a type that is absent agrees and is accepted.
        const qint64 actual = m_typeCount[std::size_t(t.type)];
        if (t.count != actual)
            add(t.line, countFirst, countLast, countRow->campo, rule<u"TOTAL-90">(), [&] {
                if (actual == 0)
                    return u"O registro 90 totaliza %1 do tipo %2, que não está no arquivo."_s.arg(
                        lines(t.count), twoDigits(t.type));
                return u"O registro 90 totaliza %1 do tipo %2, mas o arquivo tem %3."_s
                    .arg(lines(t.count), twoDigits(t.type))
                    .arg(actual);
            });
    }
    const qint64 firstTypeColumn = typeRow->ini;
    const qint64 lastTypeColumn = typeRow->fim;
    // There is no pair to point at, so this and the missing types are placed on the type field of
    // the first record 90.
    if (!grandTotal)
        add(m_first90Line, firstTypeColumn, lastTypeColumn, typeRow->campo, rule<u"TOTAL-90">(),
            [] { return u"Falta o total geral (tipo 99) no registro 90."_s; });
    for (int type = 0; type < 100; ++type) {
        // A type is reported when it occurs, is known to the layout, was not listed and is one
        // that record 90 has to total.
        if (m_typeCount[std::size_t(type)] == 0 || listed[std::size_t(type)] ||
            !m_validator.m_knownType[std::size_t(type)] ||
            std::find(std::begin(UntotalledTypes), std::end(UntotalledTypes), type) !=
                std::end(UntotalledTypes))
            continue;
        add(m_first90Line, firstTypeColumn, lastTypeColumn, typeRow->campo, rule<u"TOTAL-90">(),
            [&] {
                return u"O tipo %1 (%2) não está totalizado no registro 90."_s.arg(
                    twoDigits(type), lines(m_typeCount[std::size_t(type)]));
            });
    }
    const qint64 lines90 = m_typeCount[90];
    if (m_validator.m_count90Row >= 0) {
        const LayoutRow &row = m_validator.m_table.row(m_validator.m_count90Row);
        // Compares the count on each record 90, so a wrong number is marked on the line that
        // carries it.
        for (const auto &lineAndCount : m_count90) {
            const int count = lineAndCount.second;
            if (count != lines90)
                add(lineAndCount.first, row.ini, row.fim, row.campo, rule<u"LINHAS-90">(), [&] {
                    return u"O registro 90 diz %1 do tipo 90, mas o arquivo tem %2."_s
                        .arg(lines(count))
                        .arg(lines90);
                });
        }
    }
}

// column counts from 1 and f.first from 0, hence > on one side and <= on the other: a field with
// first 2 and width 14 holds columns 3 to 16. A column outside the layout, or no group, gives the
// name of the whole line.
QString FileValidation::fieldAt(const Group *group, qint64 column) const
{
    if (group) {
        for (const FieldCheck &f : group->fields) {
            if (column > f.first && column <= f.first + f.width)
                return campo(f.row);
        }
    }
    return LineField;
}

// Chooses the checks by which slots the record has, with records 74, 75 and 90 handled apart.
// Called only for lines without control characters and with a known group.
void FileValidation::checkRules(qint64 line, const char *s, qint64 length, const Group &group)
{
    // True when the record has the slot and the line is long enough to hold it whole. The checks
    // below read from s without asking again.
    const auto fits = [&](Slot slot) {
        const Spot &spot = group.spots[slot];
        return spot.first >= 0 && spot.first + spot.width <= length;
    };
    // A short line's missing fields were said; the rules read the fields it
    // has.
    std::array<bool, Slot::SlotCount> given{};
    for (int slot = 0; slot < Slot::SlotCount; ++slot)
        given[std::size_t(slot)] = fits(Slot(slot));
    const auto has = [&](Slot slot) { return given[slot]; };

    if (group.type == 10 && m_line10 == 0) {
        // Set before checkHeader, which takes its line number from here. A second record 10 does
        // not come in, so the first one's data stand.
        m_line10 = line;
        checkHeader(s, given, group);
    }
    if (group.type == 90) {
        m_last90Line = line;
        if (has(Slot::Cnpj) && has(Slot::Ie))
            checkTrailer(line, s, group);
        return;
    }
    if (group.type == 74) {
        if (has(Slot::Posse))
            checkCode(line, s, group, Slot::Posse);
        if (has(Slot::ItemType))
            checkCode(line, s, group, Slot::ItemType);
        // Goods of the taxpayer in its own hands have no other holder.
        const bool own = has(Slot::Posse) && s[group.spots[Slot::Posse].first] == '1';
        // own becomes holderMayBeBlank: with possession "1" a CNPJ of zeros, a blank registration
        // and a blank UF are accepted.
        if (has(Slot::Cnpj) && has(Slot::Ie) && has(Slot::Uf))
            checkPartner(line, s, group, Slot::Cnpj, Slot::Ie, Slot::Uf, own);
        return;
    }
    if (group.type == 75) {
        // These slots hold a product's validity here and not the file's period.
        if (has(Slot::PeriodStart) && has(Slot::PeriodEnd))
            checkValidity(line, s, group);
        return;
    }
    if (group.type == 10) {
        // The informant's keys were checked with its period.
    } else if (has(Slot::Cnpj) && has(Slot::Ie)) {
        // Record 55's registration is the one in the UF the tax goes to.
        const Slot ieUf = has(Slot::IeUf) ? Slot::IeUf : Slot::Uf;
        if (has(ieUf))
            checkPartner(line, s, group, Slot::Cnpj, Slot::Ie, ieUf, false);
        // checkPartner looked at the UF in IeUf only, so the record's other UF is tested here.
        if (ieUf == Slot::IeUf && has(Slot::Uf) && ufAt(s + group.spots[Slot::Uf].first) < 0)
            add(line, group.spots[Slot::Uf].first + 1, group.spots[Slot::Uf].first + 2,
                campo(group.spots[Slot::Uf].row), rule<u"UF">(), [&] {
                    return rule<u"UF">().message.arg(shown(s + group.spots[Slot::Uf].first, 2));
                });
    } else if (has(Slot::Uf) && ufAt(s + group.spots[Slot::Uf].first) < 0) {
        // For records with a UF but without a partner's keys, such as 77, and for lines too short
        // to reach those keys.
        add(line, group.spots[Slot::Uf].first + 1, group.spots[Slot::Uf].first + 2,
            campo(group.spots[Slot::Uf].row), rule<u"UF">(),
            [&] { return rule<u"UF">().message.arg(shown(s + group.spots[Slot::Uf].first, 2)); });
    }
    // The second party of record 71, whose fields have slots of their own.
    if (has(Slot::Cnpj2) && has(Slot::Ie2) && has(Slot::Uf2))
        checkPartner(line, s, group, Slot::Cnpj2, Slot::Ie2, Slot::Uf2, false);
    // SlotCount stands for "no UF", as in record 61; the CFOP is then only looked up in its table.
    if (has(Slot::Cfop))
        checkCfop(line, s, group, has(Slot::Uf) ? Slot::Uf : Slot::SlotCount);
    if (has(Slot::Model))
        checkModel(line, s, group);
    for (const Slot slot : {Slot::Situation, Slot::Emitente, Slot::Agreement, Slot::Nature,
                            Slot::Purpose, Slot::Freight}) {
        if (has(slot))
            checkCode(line, s, group, slot);
    }
    // The digits are tested first because the number indexes the table of 1000 entries.
    if (has(Slot::Cst)) {
        const Spot &spot = group.spots[Slot::Cst];
        const char *cst = s + spot.first;
        if (!allDigits(cst, spot.width) ||
            !m_validator.m_codes.cst[std::size_t(digitsValue(cst, spot.width))])
            add(line, spot.first + 1, spot.first + spot.width, campo(spot.row), rule<u"CST">(),
                [&] { return rule<u"CST">().message.arg(shown(cst, spot.width)); });
    }
}

// Checks record 10 and keeps its CNPJ, registration, UF and period for the lines after it. The
// keys are kept even when they are wrong, since record 90 has to repeat what record 10 says.
void FileValidation::checkHeader(const char *s, const std::array<bool, Slot::SlotCount> &given,
                                 const Group &group)
{
    const qint64 line = m_line10;
    const Spot &cnpj = group.spots[Slot::Cnpj];
    const Spot &ie = group.spots[Slot::Ie];
    const Spot &uf = group.spots[Slot::Uf];
    if (given[Slot::Cnpj] && cnpj.width == 14)
        std::memcpy(m_cnpj10.data(), s + cnpj.first, m_cnpj10.size());
    if (given[Slot::Ie] && ie.width == 14)
        std::memcpy(m_ie10.data(), s + ie.first, m_ie10.size());
    if (given[Slot::Cnpj] && given[Slot::Ie] && given[Slot::Uf])
        checkPartner(line, s, group, Slot::Cnpj, Slot::Ie, Slot::Uf, false);
    if (given[Slot::Uf]) {
        const int index = ufAt(s + uf.first);
        // "EX" is no UF of an informant and is not kept; m_uf10 then stays -1 and the rules that
        // need it are left out.
        if (index >= 0 && index != ExIndex) {
            m_uf10 = index;
            std::memcpy(m_uf10Text.data(), s + uf.first, 2);
        }
    }
    const Spot &startSpot = group.spots[Slot::PeriodStart];
    const Spot &endSpot = group.spots[Slot::PeriodEnd];
    if (!given[Slot::PeriodStart] || !given[Slot::PeriodEnd])
        return;
    const int start = dateNumber(s + startSpot.first);
    const int end = dateNumber(s + endSpot.first);
    if (start == 0 || end == 0)
        return; // said as a date
    // A period that ends before it begins is not kept. m_periodStart then stays 0, which switches
    // off the comparisons in checkDateRule and checkValidity, so one bad header does not bring a
    // finding on each dated line.
    if (start <= end) {
        m_periodStart = start;
        m_periodEnd = end;
    }
    const QDate first(start / 10000, start / 100 % 100, 1);
    // The last day of the starting month, packed like the dates: from 20050201 come 200502 * 100 +
    // 28 = 20050228.
    const int lastDay = (start / 100) * 100 + first.daysInMonth();
    // The period must be one whole calendar month.
    if (start % 100 == 1 && end == lastDay)
        return;
    // Marks the start when it is not a first day, else the end. 15 to 31 January marks the start;
    // 1 January to 31 March marks the end.
    const Spot &wrong = start % 100 != 1 ? startSpot : endSpot;
    add(line, wrong.first + 1, wrong.first + wrong.width, campo(wrong.row), rule<u"PERIODO-10">(),
        [&] { return rule<u"PERIODO-10">().message.arg(dateText(start), dateText(end)); });
}

// Answers a repeated number from memory. Both results are stored and cpfAllowed is applied
// afterwards, so one stored answer serves the taxpayer, who needs a CNPJ, and a partner, who may
// have a CPF. s must hold 14 characters.
bool FileValidation::cnpjOrCpf(const char *s, bool cpfAllowed)
{
    if (std::memcmp(s, m_lastCnpj.data(), m_lastCnpj.size()) != 0) {
        std::memcpy(m_lastCnpj.data(), s, m_lastCnpj.size());
        const Ascii16 text(s, 14);
        m_lastCnpjValid = TaxIds::isValidCnpj(text.view());
        m_lastCnpjCpf = !m_lastCnpjValid && TaxIds::isValidCpfIn14(text.view());
    }
    return m_lastCnpjValid || (cpfAllowed && m_lastCnpjCpf);
}

// The key holds the UF as well as the 14 characters, because the same registration can be right in
// one state and wrong in another. Like cnpjOrCpf it remembers one answer.
TaxIds::IeResult FileValidation::stateRegistration(const char *uf, const char *ie)
{
    std::array<char, 16> key;
    std::memcpy(key.data(), uf, 2);
    std::memcpy(key.data() + 2, ie, 14);
    if (key != m_lastIe) {
        m_lastIe = key;
        const Ascii16 ufText(uf, 2);
        const Ascii16 ieText(ie, 14);
        m_lastIeResult = TaxIds::checkStateRegistration(ufText.view(), ieText.view());
    }
    return m_lastIeResult;
}

// Checks UF, CNPJ or CPF, and registration of one party, in that order, since the UF decides how
// the other two are judged. Slots come as parameters because record 71 has two parties. A ufSlot
// of SlotCount means that the record has no UF field.
void FileValidation::checkPartner(qint64 line, const char *s, const Group &group, Slot cnpjSlot,
                                  Slot ieSlot, Slot ufSlot, bool holderMayBeBlank)
{
    // The taxpayer itself (records 10 and 90): a CNPJ, a registration and a
    // UF of its own; a partner may be a person (a CPF), abroad ("EX") or
    // without a registration ("ISENTO").
    const bool informant = group.type == 10 || group.type == 90;
    const Spot &cnpj = group.spots[cnpjSlot];
    const Spot &ie = group.spots[ieSlot];
    const char *ufText = nullptr;
    int uf = -1;
    if (ufSlot < Slot::SlotCount && group.spots[ufSlot].first >= 0) {
        const Spot &ufSpot = group.spots[ufSlot];
        ufText = s + ufSpot.first;
        // -1 for a UF outside the table. The registration is then not checked at the end, as no
        // state's rule can be chosen.
        uf = ufAt(ufText);
        const bool blank = ufText[0] == ' ' && ufText[1] == ' ';
        // The informant's UF left blank is said as a required field.
        if (!((holderMayBeBlank || informant) && blank) &&
            (uf < 0 || (informant && uf == ExIndex))) {
            add(line, ufSpot.first + 1, ufSpot.first + 2, campo(ufSpot.row), rule<u"UF">(), [&] {
                if (uf == ExIndex)
                    return u"\"EX\" não vale para o informante: o registro %1 leva a UF do "
                           u"estabelecimento."_s.arg(group.type);
                return rule<u"UF">().message.arg(shown(ufText, 2));
            });
        }
    } else if (group.type == 90 && m_uf10 >= 0) {
        // Record 90 has no UF, so its registration is judged by the one of record 10, if that was
        // good.
        ufText = m_uf10Text.data();
        uf = m_uf10;
    }
    // A partner abroad may have a CNPJ of zeros and a blank registration.
    const bool foreign = !informant && uf == ExIndex;

    const char *number = s + cnpj.first;
    // A number with other characters has been reported as a numeric field; the check digits are
    // not tried on it.
    if (allDigits(number, cnpj.width) && cnpj.width == 14) {
        if (allChar(number, cnpj.width, '0')) {
            if (!foreign && !holderMayBeBlank)
                add(line, cnpj.first + 1, cnpj.first + cnpj.width, campo(cnpj.row),
                    rule<u"CNPJ-ZEROS">(), [&] {
                        return rule<u"CNPJ-ZEROS">().message.arg(
                            group.type == 74 ? u" ou mercadoria do informante em seu poder "
                                               u"(posse 1)"_s
                                             : QString());
                    });
        } else if (!cnpjOrCpf(number, !informant)) {
            add(line, cnpj.first + 1, cnpj.first + cnpj.width, campo(cnpj.row), rule<u"CNPJ-DV">(),
                [&] {
                    return rule<u"CNPJ-DV">().message.arg(informant ? u"CNPJ"_s : u"CNPJ/CPF"_s,
                                                          shown(number, cnpj.width));
                });
        }
    }

    if (ie.width != 14)
        return;
    const char *registration = s + ie.first;
    if (allChar(registration, ie.width, ' ')) {
        if (!informant && !foreign && !holderMayBeBlank)
            add(line, ie.first + 1, ie.first + ie.width, campo(ie.row), rule<u"IE-VAZIA">(),
                [] { return rule<u"IE-VAZIA">().message; });
        return; // the informant's is said as a required field
    }
    if (uf < 0 || uf == ExIndex)
        return; // no UF whose rule applies
    const TaxIds::IeResult result = stateRegistration(ufText, registration);
    using TaxIds::IeResult;
    // Quiet on a good or empty registration, and also when the check knows no rule for the UF.
    if (result == IeResult::Valid || result == IeResult::Empty || result == IeResult::UnknownUf)
        return;
    if (result == IeResult::Isento) {
        // "ISENTO" is an answer a partner may give but not the taxpayer who files.
        if (informant)
            add(line, ie.first + 1, ie.first + ie.width, campo(ie.row), rule<u"IE-ISENTO">(),
                [&] { return rule<u"IE-ISENTO">().message.arg(group.type); });
        return;
    }
    add(line, ie.first + 1, ie.first + ie.width, campo(ie.row), rule<u"IE-DV">(), [&] {
        // Made inside the callable, so that the text lives as long as the views of it that are
        // used in the message.
        const Ascii16 ufName(ufText, 2);
        return rule<u"IE-DV">().message.arg(shown(registration, ie.width).trimmed(),
                                            ufName.view().toString(),
                                            TaxIds::ieResultText(result, ufName.view()));
    });
}

// First whether the CFOP exists, then whether its first digit suits the place of the partner. The
// second part needs a good UF on this line and one from record 10.
void FileValidation::checkCfop(qint64 line, const char *s, const Group &group, Slot ufSlot)
{
    const Spot &spot = group.spots[Slot::Cfop];
    const char *cfop = s + spot.first;
    if (spot.width != 4 || !allDigits(cfop, 4))
        return; // said as a numeric field
    if (!m_validator.m_codes.cfop[std::size_t(digitsValue(cfop, 4))]) {
        add(line, spot.first + 1, spot.first + 4, campo(spot.row), rule<u"CFOP">(),
            [&] { return rule<u"CFOP">().message.arg(shown(cfop, 4)); });
        return;
    }
    if (ufSlot >= Slot::SlotCount || m_uf10 < 0)
        return;
    const char *ufText = s + group.spots[ufSlot].first;
    const int uf = ufAt(ufText);
    if (uf < 0)
        return; // said as a UF
    // Where the partner is: the first digit, entries 1, 2, 3 and exits 5, 6, 7.
    const int where = uf == ExIndex ? 3 : uf == m_uf10 ? 1 : 2;
    const int digit = cfop[0] - '0';
    // Adding 4 turns an entry digit into its exit digit, so for a partner in another state 2 and 6
    // pass, and a CFOP beginning with 5 is reported.
    if (digit == where || digit == where + 4)
        return;
    add(
        line, spot.first + 1, spot.first + 4, campo(spot.row), rule<u"CFOP-UF">(),
        [&] {
            const QString place = where == 3   ? u"exterior"_s
                                  : where == 1 ? u"mesma UF do informante"_s
                                               : u"outra UF que a do informante"_s;
            return rule<u"CFOP-UF">().message.arg(shown(cfop, 4), shown(ufText, 2), place,
                                                  u"%1xxx ou %2xxx"_s.arg(where).arg(where + 4));
        },
        m_line10);
}

// A type for which no models are listed is not checked.
void FileValidation::checkModel(qint64 line, const char *s, const Group &group)
{
    const Spot &spot = group.spots[Slot::Model];
    const std::vector<quint16> &models = m_validator.m_codes.models[std::size_t(group.type)];
    if (spot.width != 2 || models.empty())
        return;
    const char *model = s + spot.first;
    // Must pack the bytes as the constructor packed the table's, first character on top.
    const auto key =
        quint16(static_cast<unsigned char>(model[0]) << 8 | static_cast<unsigned char>(model[1]));
    if (std::find(models.begin(), models.end(), key) != models.end())
        return;
    add(line, spot.first + 1, spot.first + 2, campo(spot.row), rule<u"MODELO">(), [&] {
        QStringList accepted;
        for (const QString &m : FiscalCodes::modelsFor(group.type))
            accepted << m;
        QString record = twoDigits(group.type);
        if (group.sub)
            record += QLatin1Char(group.sub);
        return rule<u"MODELO">().message.arg(shown(model, 2), record, accepted.join(u", "_s));
    });
}

// One check for all the one-character codes; the slot selects the array of accepted characters,
// and the switch below the rule and the table for the message.
void FileValidation::checkCode(qint64 line, const char *s, const Group &group, Slot slot)
{
    const Spot &spot = group.spots[slot];
    if (spot.first < 0 || spot.width != 1)
        return;
    const auto c = static_cast<unsigned char>(s[spot.first]);
    const bool numeric = slot == Slot::ItemType || slot == Slot::Freight;
    if (numeric && !isDigit(char(c)))
        return; // said as a numeric field
    // The test for c < 128 comes first because the array has no place for higher bytes; such a
    // byte is refused.
    if (c < 128 && m_validator.m_codes.oneChar[slot][c])
        return;
    using FiscalCodes::CodeTable;
    // Worked out only once the code has been refused. The default is for Emitente: its table entry
    // is just a filler, because the message returns before the table is used.
    const auto [ruleOf, table] = [&]() -> std::pair<const ValidationRule *, CodeTable> {
        switch (slot) {
        case Slot::Situation:
            return {&rule<u"SITUACAO">(), CodeTable::Situation};
        case Slot::Agreement:
            return {&rule<u"CONVENIO">(), CodeTable::Agreement};
        case Slot::Nature:
            return {&rule<u"NATUREZA">(), CodeTable::Nature};
        case Slot::Purpose:
            return {&rule<u"FINALIDADE">(), CodeTable::Purpose};
        case Slot::Posse:
            return {&rule<u"POSSE">(), CodeTable::Possession};
        case Slot::ItemType:
            return {&rule<u"TIPO-ITEM">(), CodeTable::ItemType};
        case Slot::Freight:
            return {&rule<u"CIF-FOB">(), CodeTable::Freight};
        default:
            return {&rule<u"EMITENTE">(), CodeTable::Uf};
        }
    }();
    // The two names are captured as copies with their own initialisers, since they come from a
    // structured binding.
    add(line, spot.first + 1, spot.first + 1, campo(spot.row), *ruleOf,
        [&, ruleOf = ruleOf, table = table] {
            if (slot == Slot::Emitente)
                return ruleOf->message.arg(shown(s + spot.first, 1));
            QStringList accepted;
            for (const FiscalCodes::Code &code : FiscalCodes::codes(table))
                accepted << code.code;
            return ruleOf->message.arg(shown(s + spot.first, 1), accepted.join(u", "_s));
        });
}

// Called by checkFields for dates that exist. Does nothing while no period is known, as on a file
// without a usable record 10.
void FileValidation::checkDateRule(qint64 line, const char *text, const FieldCheck &f)
{
    if (m_periodStart == 0)
        return;
    const int date = dateNumber(text);
    if (date == 0)
        return;
    // Both ends belong to the period: for 20050101 to 20050131, the 31st passes and 20050201 is
    // reported. The finding also refers to record 10's line.
    if ((f.kinds & FileValidator::InPeriod) && (date < m_periodStart || date > m_periodEnd))
        add(
            line, f.first + 1, f.first + f.width, campo(f.row), rule<u"PERIODO">(),
            [&] {
                return rule<u"PERIODO">().message.arg(dateText(date), dateText(m_periodStart),
                                                      dateText(m_periodEnd));
            },
            m_line10);
    // Only the end counts for an inventory: with the same period, one of 20041231 passes.
    if ((f.kinds & FileValidator::NotAfterEnd) && date > m_periodEnd)
        add(
            line, f.first + 1, f.first + f.width, campo(f.row), rule<u"INVENTARIO-DATA">(),
            [&] {
                return rule<u"INVENTARIO-DATA">().message.arg(dateText(date),
                                                              dateText(m_periodEnd));
            },
            m_line10);
}

// The validity of a product must cover the whole period of the file and may reach beyond it on
// both sides.
void FileValidation::checkValidity(qint64 line, const char *s, const Group &group)
{
    const Spot &fromSpot = group.spots[Slot::PeriodStart];
    const Spot &toSpot = group.spots[Slot::PeriodEnd];
    if (m_periodStart == 0 || fromSpot.first < 0 || toSpot.first < 0)
        return;
    const int from = dateNumber(s + fromSpot.first);
    const int to = dateNumber(s + toSpot.first);
    if (from == 0 || to == 0 || (from <= m_periodStart && to >= m_periodEnd))
        return;
    // For a file of January 2005, a validity from 20050110 marks the first date and one that ends
    // on 20050120 the second. When both are wrong the first is marked.
    const Spot &wrong = from > m_periodStart ? fromSpot : toSpot;
    add(
        line, wrong.first + 1, wrong.first + wrong.width, campo(wrong.row), rule<u"PERIODO-75">(),
        [&] {
            return rule<u"PERIODO-75">().message.arg(
                dateText(from), dateText(to), dateText(m_periodStart), dateText(m_periodEnd));
        },
        m_line10);
}

// Compares a record 90 with the first one and, while they agree, with record 10. checkRules calls
// it only when CNPJ and registration fit, which reach to column 30, so the 30 bytes compared here
// are present.
void FileValidation::checkTrailer(qint64 line, const char *s, const Group &group)
{
    const Spot &cnpj = group.spots[Slot::Cnpj];
    const Spot &ie = group.spots[Slot::Ie];
    if (cnpj.first < 0 || ie.first < 0)
        return;
    checkPartner(line, s, group, Slot::Cnpj, Slot::Ie, Slot::SlotCount, false);
    const int headSize = int(m_head90.size());
    // The first record 90 becomes the pattern for the later ones and goes straight on to the
    // comparison with record 10.
    if (line == m_first90Line) {
        std::memcpy(m_head90.data(), s, m_head90.size());
    } else if (std::memcmp(m_head90.data(), s, m_head90.size()) != 0) {
        int column = 0;
        // Finds the first byte that differs; the loop below widens the mark to the whole field
        // around it.
        while (column < headSize && m_head90[std::size_t(column)] == s[column])
            ++column;
        const QString &field = fieldAt(&group, column + 1);
        int first = column, last = column;
        for (const FieldCheck &f : group.fields) {
            if (column >= f.first && column < f.first + f.width) {
                first = f.first;
                last = f.first + f.width - 1;
            }
        }
        add(
            line, first + 1, last + 1, field, rule<u"90-CAMPOS">(),
            [&] { return rule<u"90-CAMPOS">().message.arg(m_first90Line).arg(field); },
            m_first90Line);
        return; // the first record 90 says what differs from record 10
    }
    if (m_line10 == 0)
        return;
    // A key left blank on either record is said as a required field.
    const char *number = s + cnpj.first;
    // Also applied to record 10's saved copy. Without it, a key missing on one side would be
    // reported a second time as a difference.
    const auto blank = [](const char *text) { return allChar(text, 14, ' '); };
    if (!blank(number) && !blank(m_cnpj10.data()) &&
        std::memcmp(number, m_cnpj10.data(), m_cnpj10.size()) != 0)
        add(
            line, cnpj.first + 1, cnpj.first + cnpj.width, campo(cnpj.row), rule<u"90-CNPJ">(),
            [&] {
                return rule<u"90-CNPJ">()
                    .message.arg(shown(number, 14), shown(m_cnpj10.data(), 14))
                    .arg(m_line10);
            },
            m_line10);
    // Compared without the blanks around them, so a registration set to the other side of its
    // field still counts as the same. The views point into the line and into m_ie10 and copy
    // nothing.
    const QByteArrayView mine = QByteArrayView(s + ie.first, 14).trimmed();
    const QByteArrayView theirs = QByteArrayView(m_ie10.data(), 14).trimmed();
    if (!mine.isEmpty() && !theirs.isEmpty() && mine != theirs)
        add(
            line, ie.first + 1, ie.first + ie.width, campo(ie.row), rule<u"90-IE">(),
            [&] {
                return rule<u"90-IE">()
                    .message
                    .arg(shown(mine.data(), mine.size()), shown(theirs.data(), theirs.size()))
                    .arg(m_line10);
            },
            m_line10);
}

} // namespace viewer
