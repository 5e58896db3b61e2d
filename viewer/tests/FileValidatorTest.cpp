/*
 * Runs the whole-file check on small generated files and compares its findings, as short texts of
 * line, columns, severity and field, with expected lists. Lines come from the layout table itself
 * through recordAt(), and with() then writes values into them. cleanLines() gives a nine-line file
 * without findings; most cases spoil one line of it with replaced(), or put a record between
 * headers and totals with fileWith(). Record 90 holds counts of the other lines, so adding,
 * removing or retyping a line also brings findings about the totals unless they are updated. Later
 * tests cover reading in pieces, limits and cancelling.
 */
#include "FileValidator.h"

#include "DuvError.h"
#include "RecordLinks.h"
#include "ValidationRules.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <map>

using namespace Qt::Literals::StringLiterals;
using namespace viewer;

namespace {

/// A line of the layout whose "Tipo" row is `firstRow`: zeros in numeric
/// fields, letters in the others, the keys of records 60 and 88 in place.
QByteArray recordAt(int firstRow)
{
    const LayoutTable &table = LayoutTable::builtIn();
    QByteArray line;
    for (int f = firstRow; f <= table.groupLastRow(firstRow); ++f) {
        const LayoutRow &row = table.row(f);
        // Pads with blanks up to the field's first column, which matters where a layout leaves a
        // gap, as record 90 does in columns 41-125. Without it the next field would slide to the
        // left.
        line.resize(row.ini - 1, ' ');
        line += QByteArray(row.tamanho, row.formato == u"N"_s ? '0' : 'A');
    }
    const QByteArray tipo = table.row(firstRow).conteudo.toLatin1();
    // The loop has filled the key columns with zeros or letters like any others, so the type, and
    // below it the subtype and detail, are written over them last.
    line.replace(0, 2, tipo);
    if (tipo == "60")
        line.replace(2, 1, table.row(firstRow + 1).conteudo.toLatin1());
    // In an 88 the third row is the subtype and the fourth the detail. They fill columns 12-15;
    // the detail is kept as a number in the table, so 0 has to become "00" to take up its two
    // columns.
    if (tipo == "88")
        line.replace(
            11, 4,
            table.row(firstRow + 2).conteudo.toLatin1() +
                QByteArray::number(*table.conteudoNumber(firstRow + 3)).rightJustified(2, '0'));
    return line;
}

/// A line that follows the layout of type `tipo` (with `sub` and `detail`
/// for records 60 and 88).
QByteArray record(const QByteArray &tipo, const QByteArray &sub = {}, int detail = -1)
{
    const LayoutTable &table = LayoutTable::builtIn();
    for (int r = 0; r < table.rowCount(); ++r) {
        // The Tipo row of a group is the one that begins in column 1. Where groups share the same
        // keys, the first in the table is returned.
        if (table.row(r).ini != 1 || table.row(r).conteudo.toLatin1() != tipo)
            continue;
        if (tipo == "60" && table.row(r + 1).conteudo.toLatin1() != sub)
            continue;
        // conteudoNumber() gives an optional, and an empty one is unequal to any number, so a
        // group without a numeric detail is passed over.
        if (tipo == "88" &&
            (table.row(r + 2).conteudo.toLatin1() != sub || table.conteudoNumber(r + 3) != detail))
            continue;
        return recordAt(r);
    }
    // A wrong key is a mistake in the test itself; qFatal() ends the program, which is why no
    // return follows.
    qFatal("no layout %s %s %d", tipo.constData(), sub.constData(), detail);
}

QByteArray with(QByteArray line, int column, const QByteArray &text)
{
    // Columns count from 1, byte offsets from 0. As many bytes are replaced as `text` has, so the
    // length stays the same within the line, and one long text can fill several neighbouring
    // fields: 16 digits at column 108 set both dates of record 10. An empty text changes nothing.
    // The line is taken by value, so calls can be nested.
    line.replace(column - 1, text.size(), text);
    return line;
}

/// The informant of the small clean file: a CNPJ and a registration of São
/// Paulo with the right check digits.
constexpr char Cnpj[] = "28436852000145";
// The two blanks fill the field up to its 14 columns; a shorter text would leave letters from
// recordAt() behind it.
constexpr char Ie[] = "110042490114  ";

/// Record 10 of the small clean file: December 2005, São Paulo, the current
/// agreement, all operations, a normal file.
QByteArray cleanHeader()
{
    QByteArray r10 = record("10");
    r10 = with(r10, 3, Cnpj);
    r10 = with(r10, 17, Ie);
    r10 = with(r10, 96, "SP");
    // Columns 108-115 and 116-123, the first and last day of the period that dates in the other
    // records are compared with.
    r10 = with(r10, 108, "2005120120051231");
    // Three codes of one column each: agreement in 124, nature of the operations in 125, purpose
    // of the file in 126.
    return with(r10, 124, "331");
}

/// A record 50 of a partner in the informant's UF, issued and received in
/// the period.
QByteArray cleanRecord50()
{
    QByteArray r50 = record("50");
    r50 = with(r50, 3, "11222333000181");
    r50 = with(r50, 17, "110042490114  ");
    r50 = with(r50, 31, "20051215");
    // UF in columns 39-40 and model in 41-42. Below, the CFOP takes 52-55 and the issuer 56; the
    // CFOP must begin with 1 or 5 here, because the partner is in the informant's own UF.
    r50 = with(r50, 39, "SP01");
    r50 = with(r50, 52, "1102T");
    r50 = with(r50, 126, "N");
    return with(r50, 127, "20051216");
}

/// A small clean file: the header records, one line of several layouts
/// (dates, keys and codes filled in), and record 90 with its totals.
QList<QByteArray> cleanLines()
{
    QByteArray r90 = record("90");
    r90 = with(r90, 3, Cnpj);
    r90 = with(r90, 17, Ie);
    // Pairs of a two-digit type and an eight-digit count, from column 31: one each of 50, 60, 74
    // and 75, two of 88, then 99 with the total of 9 lines. Records 10, 11 and 90 have no pair but
    // are part of the 9: 6 + 3. The count of type 74, for example, stands in columns 53-60, which
    // the expected findings name.
    r90 = with(r90, 31, "500000000160000000017400000001750000000188000000029900000009");
    r90 = with(r90, 126, "1");
    QByteArray r74 = with(record("74"), 3, "20051231");
    // Goods the informant holds as its own: the possessor's CNPJ may then stay in zeros and its
    // registration and UF, columns 66-81, blank. With a 2 in this column they are asked for.
    r74 = with(r74, 51, "1");
    r74 = with(r74, 66, QByteArray(16, ' '));
    r74 = with(r74, 127, "1");
    // The order fixes the line numbers used throughout: 1 is record 10, 2 is 11, 3 is 50, 4 is
    // 60M, 5 is 74, 6 is 75, 7 and 8 are the 88s and 9 is 90. The goods codes of the 74 and the 75
    // are both left as filler letters, so they match each other.
    return {
        cleanHeader(),
        record("11"),
        cleanRecord50(),
        with(with(record("60", "M"), 4, "20051210"), 35, "2D"),
        r74,
        with(with(record("75"), 3, "2005120120051231"), 141, "200512"),
        record("88", "10", 20),
        with(record("88", "89", 0), 16, "122005"),
        r90,
    };
}

QByteArray joined(const QList<QByteArray> &lines)
{
    // The last line gets its CR LF too, so chopped(2) on a joined file gives one without a final
    // line end.
    QByteArray out;
    for (const QByteArray &line : lines)
        out += line + "\r\n";
    return out;
}

QByteArray cleanFile()
{
    return joined(cleanLines());
}

/// A file with line `n` (from 1) replaced.
QByteArray replaced(qsizetype n, const QByteArray &line)
{
    QList<QByteArray> lines = cleanLines();
    lines[n - 1] = line;
    return joined(lines);
}

QByteArray cleanLine(qsizetype n)
{
    return cleanLines()[n - 1];
}

// Declared ahead because ruleFindings() uses it before its definition.
QString where(const Finding &f);

/// The clean record of a partner of type `tipo`: a CNPJ and a registration
/// of São Paulo, the informant's UF, dated in the period, with codes the
/// tables hold.
QByteArray cleanRecord(const QByteArray &tipo)
{
    // The partner's registration ends in two blanks to fill its 14 columns. Each branch writes
    // neighbouring fields in one text where it can, such as "SP01" for UF and model.
    constexpr char PartnerCnpj[] = "11222333000181";
    constexpr char PartnerIe[] = "123456785004  ";
    if (tipo == "50")
        return cleanRecord50();
    if (tipo == "51")
        return with(
            with(with(with(with(with(record("51"), 3, PartnerCnpj), 17, PartnerIe), 31, "20051215"),
                      39, "SP"),
                 50, "1102"),
            126, "N");
    if (tipo == "53")
        return with(
            with(with(with(with(with(record("53"), 3, PartnerCnpj), 17, PartnerIe), 31, "20051215"),
                      39, "SP01"),
                 52, "1403T"),
            96, "N");
    // In a 54 the partner's registration, the date and the UF come after column 126: 127-140,
    // 141-148 and 149-150. The text at 28 is the CFOP 1102 followed by the CST 000.
    if (tipo == "54")
        return with(with(with(with(with(record("54"), 3, PartnerCnpj), 17, "01"), 28, "1102000"),
                         127, PartnerIe),
                    141, "20051215SP");
    // Two UFs side by side, columns 39-40 and 41-42. The second is the one the tax goes to, and
    // the registration is checked by the rules of that UF.
    if (tipo == "55")
        return with(
            with(with(with(with(record("55"), 3, PartnerCnpj), 17, PartnerIe), 31, "20051215"), 39,
                 "SPSP"),
            83, "20051215");
    if (tipo == "61")
        return with(with(with(record("61"), 31, "20051215"), 39, "02"), 139, "5102");
    // The last text covers CIF/FOB in column 125, the situation in 126 and a date from 127.
    if (tipo == "70")
        return with(
            with(with(with(with(with(record("70"), 3, PartnerCnpj), 17, PartnerIe), 31, "20051215"),
                      39, "SP08"),
                 52, "1353"),
            125, "1N20051215");
    // A 71 names two parties. The second, from column 52, is the informant itself: UF, CNPJ in
    // 54-67, registration in 68-81, then the date and the model of the invoice.
    if (tipo == "71")
        return with(
            with(with(with(with(record("71"), 3, PartnerCnpj), 17, PartnerIe), 31, "20051215"), 39,
                 "SP08"),
            52, "SP" + QByteArray(Cnpj) + QByteArray(Ie) + "2005121001");
    if (tipo == "76")
        return with(
            with(with(with(with(with(record("76"), 3, PartnerCnpj), 17, PartnerIe), 31, "21"), 47,
                      "1303"),
                 52, "20051215SP"),
            126, "N");
    // replace() counts from 0, so 140 is column 141: the date goes to 141-148 and the UF to
    // 149-150.
    if (tipo == "77")
        return with(with(with(record("77"), 3, PartnerCnpj), 17, "21"), 33, "1303")
            .replace(140, 10, "20051215SP");
    qFatal("no clean record %s", tipo.constData());
}

/// A file of records 10 and 11, `middle`, and the record 90 that totals
/// them.
QByteArray fileWith(const QList<QByteArray> &middle)
{
    // A std::map keeps the types in ascending order, so the pairs come out sorted whatever the
    // order of `middle`. The lines themselves are not sorted: the caller gives them in the order
    // the file must have.
    std::map<QByteArray, int> counts;
    for (const QByteArray &line : middle)
        ++counts[line.left(2)];
    QByteArray pairs;
    for (const auto &[type, count] : counts)
        pairs += type + QByteArray::number(count).rightJustified(8, '0');
    // The 3 stands for records 10, 11 and 90. With `middle` empty the one pair is "9900000003". A
    // pair takes 10 columns from column 31 on, so nine of them, the grand total included, fit
    // before column 126.
    pairs += "99" + QByteArray::number(middle.size() + 3).rightJustified(8, '0');
    QByteArray r90 = record("90");
    r90 = with(r90, 3, Cnpj);
    r90 = with(r90, 17, Ie);
    r90 = with(r90, 31, pairs);
    r90 = with(r90, 126, "1");
    QList<QByteArray> lines{cleanHeader(), record("11")};
    lines += middle;
    lines << r90;
    return joined(lines);
}

/// "line:first-last: severity: field: RULE", and "@other" for a finding
/// about two records; the rules between records (RecordLinks, with tests of
/// their own) are left out: a single record 54 has no record 50 here.
QStringList ruleFindings(const ValidationResult &result)
{
    // The links are told apart by the rule's id, looked up in the list RecordLinks itself gives,
    // so a new rule between records is left out here without a change.
    QStringList out;
    const auto links = RecordLinks::rules();
    for (const Finding &f : result.findings)
        if (std::none_of(links.begin(), links.end(),
                         [&](const RecordLinks::LinkRule &l) { return f.rule == l.id; }))
            out << where(f) + u": "_s + f.rule +
                       (f.otherLine ? u"@%1"_s.arg(f.otherLine) : QString());
    return out;
}

/// The CNPJ of number `n` (its first twelve digits) with its check digits.
QByteArray validCnpj(qint64 n)
{
    QByteArray digits = QByteArray::number(n).rightJustified(12, '0');
    // The first pass works out the 13th digit over 12 digits, the second the 14th over 13, the
    // first check digit among them. For n = 1: 1 x 2 = 2, rest 2, digit 9; then 9 x 2 + 1 x 3 =
    // 21, rest 10, digit 1. The result is 00000000000191.
    for (int k = 0; k < 2; ++k) {
        // Weights 2 to 9 from the right, again and again.
        int sum = 0;
        int weight = 2;
        for (qsizetype i = digits.size() - 1; i >= 0; --i) {
            sum += (digits[i] - '0') * weight;
            weight = weight == 9 ? 2 : weight + 1;
        }
        const int rest = sum % 11;
        digits += char('0' + (rest < 2 ? 0 : 11 - rest));
    }
    return digits;
}

/// `count` copies of `line`, each a record of its own: a record 74 held by
/// another possessor (columns 52-65), a record 75 of another validity (so
/// that none repeats another); any other line as it is.
QList<QByteArray> distinct(qsizetype count, const QByteArray &line)
{
    QList<QByteArray> out;
    for (qsizetype i = 0; i < count; ++i) {
        // Starts at 1: number 0 would give fourteen zeros, which the copied line already holds
        // when it is the clean 74.
        if (line.startsWith("74"))
            out << with(line, 52, validCnpj(i + 1));
        else if (line.startsWith("75")) {
            // First and last day of the validity are the same day from January 2006 on, so none of
            // these records covers the December 2005 of the clean header, and each brings an
            // aviso.
            const QByteArray day = QDate(2006, 1, 1).addDays(i).toString(u"yyyyMMdd"_s).toLatin1();
            out << with(line, 3, day + day);
        } else
            out << line;
    }
    return out;
}

QString where(const Finding &f)
{
    // Severity and field go in with one arg() call, so a % in the one cannot be taken as a place
    // for the other.
    return u"%1:%2-%3: %4: %5"_s.arg(f.line).arg(f.first).arg(f.last).arg(
        FileValidator::severityName(f.severity), f.field);
}

QStringList wheres(const ValidationResult &result)
{
    QStringList out;
    for (const Finding &f : result.findings)
        out << where(f);
    return out;
}

/// The form of a date or period field, told from the layout's names and
/// descriptions (independently of the validator's own table): "AAAAMMDD",
/// "MMAAAA", "AAAAMM", or empty.
QString dateForm(const LayoutRow &row)
{
    if (row.formato != u"N"_s)
        return {};
    // An eight-column date is known by its name, as some descriptions do not give the form. The
    // six-column periods are known by the form their description states.
    if (row.tamanho == 8 && row.campo.startsWith(u"Data"_s))
        return u"AAAAMMDD"_s;
    if (row.tamanho == 6 && row.conteudo.contains(u"formato MMAAAA"_s))
        return u"MMAAAA"_s;
    if (row.tamanho == 6 && row.conteudo.contains(u"formato AAAAMM"_s))
        return u"AAAAMM"_s;
    return {};
}

/// The line of a layout with a real date in every date and period field.
QByteArray datedRecordAt(int firstRow)
{
    const LayoutTable &table = LayoutTable::builtIn();
    QByteArray line = recordAt(firstRow);
    for (int f = firstRow; f <= table.groupLastRow(firstRow); ++f) {
        const QString form = dateForm(table.row(f));
        // Fields that are no date give an empty text, which with() writes as no change. The dates
        // lie in one month, December 2005, in the three forms.
        const QByteArray value = form == u"AAAAMMDD"_s ? "20051231"
                                 : form == u"MMAAAA"_s ? "122005"
                                 : form == u"AAAAMM"_s ? "200512"
                                                       : "";
        line = with(line, table.row(f).ini, value);
    }
    return line;
}

/// The findings about a line's fields: what a file of that line alone
/// gives, less what is said of the file's order and record 90.
QStringList fieldFindings(const QByteArray &line)
{
    // A lone line has no record 10 or 90, so the result also holds findings about the file; the
    // filter on field and rule below drops them.
    const ValidationResult result = FileValidator().validate(line + "\r\n");
    QStringList out;
    // The rules of the record's keys and codes read the zeros and letters
    // as what they are; only the form of the fields counts here.
    const QStringList formRules{u"DATA"_s, u"NUMERICO"_s, u"NUMERICO-BRANCO"_s};
    // Three rules about form are kept: a wrong date, a non-digit in a numeric field and blanks in
    // one. The field "Tipo" is left out because findings about the order of records are placed
    // there.
    for (const Finding &f : result.findings) {
        if (f.field != u"Tipo"_s && formRules.contains(f.rule))
            out << where(f) + u": "_s + f.message;
    }
    return out;
}

} // namespace

// Each slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once per row. A slot without one runs once.
class FileValidatorTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanFileGivesNothing();
    void rules_data();
    void rules();
    void everyFindingNamesARuleOfTheTable();
    void findings_data();
    void findings();
    void everyDateFieldIsCheckedAsADate_data();
    void everyDateFieldIsCheckedAsADate();
    void zerosWhereADateMayBeMissing();
    void anySplitGivesTheSameFindings_data();
    void anySplitGivesTheSameFindings();
    void readsAFileAsItGoes();
    void limitKeepsCounting();
    void avisosNeverCrowdOutErros();
    void progressCancels();
};

void FileValidatorTest::cleanFileGivesNothing()
{
    const ValidationResult result = FileValidator().validate(cleanFile());
    QCOMPARE(wheres(result), QStringList());
    QCOMPARE(result.errors, 0);
    QCOMPARE(result.warnings, 0);
    // The nine lines are counted without an empty tenth, though the file ends with a line end.
    QCOMPARE(result.lines, 9);
    QVERIFY(!result.truncated());
    // The old end-of-file mark after the last line is no fault either.
    QCOMPARE(FileValidator().validate(cleanFile() + '\x1a').errors, 0);
}

// The name of a row matters: up to the first comma it is the id of the rule expected, which
// rules() looks up, and a name that starts with "clean" expects no finding.
void FileValidatorTest::rules_data()
{
    QTest::addColumn<QByteArray>("file");
    // "line:first-last: severity: field: RULE@other line"
    QTest::addColumn<QStringList>("expected");

    // As many types as one record 90 totals.
    for (const QList<QByteArray> &types : {QList<QByteArray>{"50", "51", "53", "54", "55"},
                                           QList<QByteArray>{"61", "70", "71", "76", "77"}}) {
        QList<QByteArray> all;
        for (const QByteArray &type : types)
            all << cleanRecord(type);
        QTest::addRow("clean: records %s to %s", types.front().constData(),
                      types.back().constData())
            << fileWith(all) << QStringList();
    }
    // Line 3 is the record under test.
    const auto one = [](const QByteArray &type, int column, const QByteArray &text) {
        // Puts one changed record between 10, 11 and a matching 90, so a finding that appears
        // comes from the change alone.
        return fileWith({with(cleanRecord(type), column, text)});
    };
    // A CPF has 11 digits, so three zeros fill the field up to 14. A wrong check digit of a CPF is
    // found by the same rule as that of a CNPJ, as a row below shows.
    QTest::newRow("clean: a CPF where a person is the partner")
        << one("50", 3, "00012345678909") << QStringList();
    QTest::newRow("clean: a partner without registration")
        << one("50", 17, "ISENTO        ") << QStringList();
    // The 28 bytes cover CNPJ and registration at once: zeros in the first 14, blanks in the
    // others. Abroad both are accepted, but the CFOP has to begin with 3, as 3102 does.
    QTest::newRow("clean: a partner abroad, CNPJ in zeros")
        << fileWith({with(with(with(cleanRecord("50"), 3,
                                    QByteArray(28, ' ').replace(0, 14, "00000000000000")),
                               39, "EX"),
                          52, "3102")})
        << QStringList();
    // Registration, UF and CFOP change together since each is checked against another: MG with the
    // old registration and CFOP 1102 gives two findings, as in a row further down.
    QTest::newRow("clean: the partner in another UF")
        << fileWith(
               {with(with(with(cleanRecord("50"), 17, "0623079040081 "), 39, "MG"), 52, "2102")})
        << QStringList();

    QTest::newRow("CNPJ-DV") << one("50", 3, "11222333000182")
                             << QStringList{u"3:3-16: erro: CNPJ: CNPJ-DV"_s};
    QTest::newRow("CNPJ-DV, a CPF off by one")
        << one("76", 3, "00012345678908") << QStringList{u"3:3-16: erro: CNPJ/CPF-MF: CNPJ-DV"_s};
    QTest::newRow("CNPJ-DV, second partner of 71")
        << one("71", 54, "11222333000180")
        << QStringList{u"3:54-67: erro: CNPJ do remetente/destinatário da nota fiscal: CNPJ-DV"_s};
    QTest::newRow("CNPJ-DV, record 10 (and record 90 is another)")
        << replaced(1, with(cleanLine(1), 3, "28436852000146"))
        << QStringList{u"1:3-16: erro: CNPJ/MF: CNPJ-DV"_s, u"9:3-16: erro: CNPJ/MF: 90-CNPJ@1"_s};
    QTest::newRow("CNPJ-ZEROS") << one("54", 3, "00000000000000")
                                << QStringList{u"3:3-16: erro: CNPJ: CNPJ-ZEROS"_s};
    // Possession 2 makes the possessor's data required, and the clean line has none. The findings
    // come in the order the check makes them, UF first, not by column, and the comparison keeps to
    // that order.
    QTest::newRow("CNPJ-ZEROS, record 74 held by another")
        << replaced(5, with(cleanLine(5), 51, "2"))
        << QStringList{u"5:80-81: erro: UF do Possuidor/ Proprietário: UF"_s,
                       u"5:52-65: erro: CNPJ/MF do Possuidor/Proprietário: CNPJ-ZEROS"_s,
                       u"5:66-79: erro: Inscrição Estadual do Possuidor/Proprietário: IE-VAZIA"_s};
    QTest::newRow("IE-DV") << one("50", 17, "123456785005  ")
                           << QStringList{u"3:17-30: erro: Inscrição Estadual: IE-DV"_s};
    QTest::newRow("IE-DV, the registration of another UF")
        << one("50", 39, "MG")
        << QStringList{u"3:17-30: erro: Inscrição Estadual: IE-DV"_s,
                       u"3:52-55: erro: CFOP: CFOP-UF@1"_s};
    QTest::newRow("IE-DV, record 55 in the UF the tax goes to")
        << one("55", 41, "MG") << QStringList{u"3:17-30: erro: Inscrição Estadual: IE-DV"_s};
    QTest::newRow("IE-DV, record 10") << fileWith({})
                                             .replace(16, 14, "110042490115  ")
                                             .replace(128 + 127 + 2 + 16, 14, "110042490115  ")
                                      << QStringList{u"1:17-30: erro: Inscrição Estadual: IE-DV"_s,
                                                     u"3:17-30: erro: Inscrição Estadual: IE-DV"_s};
    QTest::newRow("IE-VAZIA") << one("70", 17, QByteArray(14, ' '))
                              << QStringList{u"3:17-30: erro: Inscrição Estadual: IE-VAZIA"_s};
    // "ISENTO" is accepted for a partner, as in a clean row above, but not for the informant.
    QTest::newRow("IE-ISENTO") << fileWith({})
                                      .replace(16, 14, "ISENTO        ")
                                      .replace(128 + 127 + 2 + 16, 14, "ISENTO        ")
                               << QStringList{u"1:17-30: erro: Inscrição Estadual: IE-ISENTO"_s,
                                              u"3:17-30: erro: Inscrição Estadual: IE-ISENTO"_s};
    QTest::newRow("UF") << one("51", 39, "XX")
                        << QStringList{u"3:39-40: erro: Unidade da Federação: UF"_s};
    // Codes are compared as written: a UF in small letters is not in the table.
    QTest::newRow("UF, record 77 without a partner's keys")
        << one("77", 149, "sp") << QStringList{u"3:149-150: erro: Unidade da Federação: UF"_s};
    // EX stands for abroad and is accepted for a partner, so what a UF field takes depends on
    // whose it is.
    QTest::newRow("UF, EX for the informant")
        << replaced(1, with(cleanLine(1), 96, "EX"))
        << QStringList{u"1:96-97: erro: Unidade da Federação: UF"_s};
    QTest::newRow("CFOP") << one("61", 139, "5000")
                          << QStringList{u"3:139-142: erro: CFOP: CFOP"_s};
    QTest::newRow("CFOP-UF, another UF with a CFOP of the same")
        << fileWith({with(with(cleanRecord("50"), 17, "0623079040081 "), 39, "MG")})
        << QStringList{u"3:52-55: erro: CFOP: CFOP-UF@1"_s};
    // The CFOP must fit the three cases: same UF, another UF, abroad. Here 2102 is right for
    // another UF but the partner is abroad. Offset 148 is column 149, where the 54 has its UF.
    QTest::newRow("CFOP-UF, abroad with a CFOP of another UF")
        << fileWith({with(with(with(cleanRecord("54"), 3, "00000000000000"), 127, "ISENTO        "),
                          28, "2102")
                         .replace(148, 2, "EX")})
        << QStringList{u"3:28-31: erro: CFOP: CFOP-UF@1"_s};
    // 02 is a model that record 61 takes, so the code is in the table; it is refused because the
    // models accepted depend on the record. The next row does the same with 01 in a 60M.
    QTest::newRow("MODELO") << one("50", 41, "02")
                            << QStringList{u"3:41-42: erro: Modelo: MODELO"_s};
    QTest::newRow("MODELO, record 60M")
        << replaced(4, with(cleanLine(4), 35, "01"))
        << QStringList{u"4:35-36: erro: Modelo do documento fiscal: MODELO"_s};
    QTest::newRow("SITUACAO") << one("53", 96, "C")
                              << QStringList{u"3:96-96: erro: Situação: SITUACAO"_s};
    QTest::newRow("EMITENTE") << one("50", 56, "X")
                              << QStringList{u"3:56-56: erro: Emitente: EMITENTE"_s};
    QTest::newRow("CST") << one("54", 32, "099") << QStringList{u"3:32-34: erro: CST: CST"_s};
    QTest::newRow("CONVENIO")
        << replaced(1, with(cleanLine(1), 124, "9"))
        << QStringList{u"1:124-124: erro: Código da identificação do Convênio: CONVENIO"_s};
    QTest::newRow("NATUREZA")
        << replaced(1, with(cleanLine(1), 125, "0"))
        << QStringList{
               u"1:125-125: erro: Código da identificação da natureza das operações informadas: NATUREZA"_s};
    QTest::newRow("FINALIDADE")
        << replaced(1, with(cleanLine(1), 126, "4"))
        << QStringList{u"1:126-126: erro: Código da finalidade do arquivo digital: FINALIDADE"_s};
    // One text over columns 51-81: possession 2, then CNPJ, registration and UF of the possessor.
    // The row after it differs in the first digit alone.
    QTest::newRow("clean: record 74 held by another")
        << replaced(5, with(cleanLine(5), 51, "211222333000181123456785004  SP")) << QStringList();
    QTest::newRow("POSSE")
        << replaced(5, with(cleanLine(5), 51, "411222333000181123456785004  SP"))
        << QStringList{u"5:51-51: erro: Código de Posse dos Itens Inventariados: POSSE"_s};
    QTest::newRow("TIPO-ITEM")
        << replaced(5, with(cleanLine(5), 127, "7"))
        << QStringList{
               u"5:127-127: erro: Código de Identificação dos Tipos de Itens Inventariados: TIPO-ITEM"_s};
    QTest::newRow("NUMERICO-BRANCO, an item without a type")
        << replaced(5, with(cleanLine(5), 127, " "))
        << QStringList{
               u"5:127-127: erro: Código de Identificação dos Tipos de Itens Inventariados: NUMERICO-BRANCO"_s};
    QTest::newRow("CIF-FOB") << one("70", 125, "3")
                             << QStringList{u"3:125-125: erro: CIF/FOB: CIF-FOB"_s};
    QTest::newRow("PERIODO-10, from the 1st of December to the 30th of November")
        << replaced(1, with(cleanLine(1), 108, "2005120120061130"))
        << QStringList{u"1:116-123: erro: Data Final: PERIODO-10"_s,
                       u"6:11-18: aviso: Data Final: PERIODO-75@1"_s};
    // The records dated 10 to 16 December are still within the period, and the 75 covers it from
    // the 1st, so no other finding follows.
    QTest::newRow("PERIODO-10, not from the 1st")
        << replaced(1, with(cleanLine(1), 108, "20051202"))
        << QStringList{u"1:108-115: erro: Data Inicial: PERIODO-10"_s};
    // One day before the period; the row after it takes the day after. Both ends of the period
    // belong to it, so these are the nearest dates outside.
    QTest::newRow("PERIODO") << one("55", 31, "20051130")
                             << QStringList{u"3:31-38: erro: Data da GNRE: PERIODO@1"_s};
    QTest::newRow("PERIODO, record 54's own date")
        << one("54", 141, "20060101")
        << QStringList{u"3:141-148: erro: Data de emissão ou recebimento: PERIODO@1"_s};
    QTest::newRow("PERIODO, record 60M")
        << replaced(4, with(cleanLine(4), 4, "20060101"))
        << QStringList{u"4:4-11: erro: Data de emissão: PERIODO@1"_s};
    QTest::newRow("PERIODO-75") << replaced(6, with(cleanLine(6), 3, "20051202"))
                                << QStringList{u"6:3-10: aviso: Data Inicial: PERIODO-75@1"_s};
    // An inventory may be older than the period, as the next row shows with a date a year back,
    // but not later than its end.
    QTest::newRow("INVENTARIO-DATA")
        << replaced(5, with(cleanLine(5), 3, "20060101"))
        << QStringList{u"5:3-10: erro: Data do Inventário: INVENTARIO-DATA@1"_s};
    QTest::newRow("clean: an inventory before the period")
        << replaced(5, with(cleanLine(5), 3, "20041231")) << QStringList();
    QTest::newRow("90-CNPJ") << replaced(9, with(cleanLine(9), 3, "11222333000181"))
                             << QStringList{u"9:3-16: erro: CNPJ/MF: 90-CNPJ@1"_s};
    QTest::newRow("90-IE") << replaced(9, with(cleanLine(9), 17, "123456785004  "))
                           << QStringList{u"9:17-30: erro: Inscrição Estadual: 90-IE@1"_s};
    QTest::newRow("OBRIGATORIO, record 10's name")
        << replaced(1, with(cleanLine(1), 31, QByteArray(35, ' ')))
        << QStringList{u"1:31-65: erro: Nome do contribuinte: OBRIGATORIO"_s};
    // A blank required field is reported as such and not also as an unknown UF, nor does it set
    // off a check of the registration against it.
    QTest::newRow("OBRIGATORIO, record 10's UF, said once")
        << replaced(1, with(cleanLine(1), 96, "  "))
        << QStringList{u"1:96-97: erro: Unidade da Federação: OBRIGATORIO"_s};
    QTest::newRow("OBRIGATORIO, record 11's telephone")
        << replaced(2, with(cleanLine(2), 115, QByteArray(12, ' ')))
        << QStringList{u"2:115-126: erro: Telefone: OBRIGATORIO"_s};

    // Two record 90 lines: the grand total on the last one alone, the same
    // leading fields on both.
    QList<QByteArray> lines = cleanLines();
    // Blanks in columns 71-125 take the pairs of 88 and 99 away, leaving 50, 60, 74 and 75. Column
    // 126 must say 2 on both lines, the number of record 90 lines.
    const QByteArray first90 = with(with(cleanLine(9), 71, QByteArray(55, ' ')), 126, "2");
    // The second line carries the 88s and the grand total: 8 lines before the totals and 2 of
    // totals make 10.
    const QByteArray last90 = with(
        with(with(cleanLine(9), 31, "88000000029900000010"), 51, QByteArray(75, ' ')), 126, "2");
    QList<QByteArray> two = lines.mid(0, 8) << first90 << last90;
    QTest::newRow("clean: two record 90 lines") << joined(two) << QStringList();
    // Moves the 99 pair from the last line to the first and blanks it where it was. The sum itself
    // is right, so the place alone is at fault.
    two = lines.mid(0, 8) << with(first90, 71, "9900000010") << with(last90, 41, "          ");
    QTest::newRow("90-TOTAL-GERAL")
        << joined(two) << QStringList{u"9:71-72: erro: Tipo a Ser Totalizado: 90-TOTAL-GERAL@10"_s};
    // The last line is compared with the record 90 before it, which the @9 names, and the
    // difference is not reported a second time against record 10.
    two = lines.mid(0, 8) << first90 << with(last90, 3, "11222333000181");
    QTest::newRow("90-CAMPOS") << joined(two)
                               << QStringList{u"10:3-16: erro: CNPJ/MF: 90-CAMPOS@9"_s};
}

void FileValidatorTest::rules()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    // A message whose placeholders do not match what the check fills in.
    QTest::failOnWarning(QRegularExpression(u"QString::arg"_s));
    const ValidationResult result = FileValidator().validate(file);
    QCOMPARE(ruleFindings(result), expected);
    // The rule the row is named for is the one found, with the table's
    // severity.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    if (!name.startsWith(u"clean"_s)) {
        // section() gives the part before the first comma, or the whole name when there is none.
        const QString id = name.section(u',', 0, 0);
        const ValidationRule *rule = ValidationRules::find(id);
        QVERIFY2(rule, qPrintable(id));
        const auto named = std::find_if(result.findings.begin(), result.findings.end(),
                                        [&](const Finding &f) { return f.rule == id; });
        QVERIFY(named != result.findings.end());
        QCOMPARE(named->severity, rule->severity);
        // A % left in the text would be a placeholder that received no value.
        QVERIFY(!named->message.isEmpty() && !named->message.contains(u'%'));
    }
}

void FileValidatorTest::everyFindingNamesARuleOfTheTable()
{
    // Whatever the check finds names a rule of the table, with its severity.
    QList<QByteArray> files{cleanFile().replace(127 + 2 + 126, 1, ""),
                            cleanFile().chopped(2),
                            replaced(3, cleanLine(3).left(250)),
                            replaced(2, cleanLine(2) + "XYZ"),
                            replaced(3, with(cleanLine(3), 1, "99")),
                            replaced(4, with(cleanLine(4), 3, "X")),
                            replaced(2, with(cleanLine(2), 10, "\x1a")),
                            "\r\n",
                            QByteArray()};
    QList<QByteArray> lines = cleanLines();
    lines.swapItemsAt(0, 1);
    files << joined(lines) << joined(cleanLines().mid(0, 8));
    int found = 0;
    for (const QByteArray &file : files) {
        for (const Finding &f : FileValidator().validate(file).findings) {
            const ValidationRule *rule = ValidationRules::find(f.rule);
            QVERIFY2(rule, qPrintable(f.message));
            QCOMPARE(f.severity, rule->severity);
            ++found;
        }
    }
    // Keeps the loop from passing without having looked at anything: there must be at least as
    // many findings as files.
    QVERIFY(found >= files.size());
}

void FileValidatorTest::findings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected"); // "line:first-last: severity: field"
    QTest::addColumn<QString>("message");      // part of the first finding's message

    QByteArray clean = cleanFile();
    QTest::newRow("lone LF") << QByteArray(clean).replace(127 + 2 + 126, 1, "")
                             << QStringList{u"2:127-127: erro: Fim de linha"_s} << u"só com LF"_s;
    QTest::newRow("lone CR") << QByteArray(clean).replace(127 + 1, 1, "")
                             << QStringList{u"1:128-128: erro: Fim de linha"_s} << u"só com CR"_s;
    QTest::newRow("no line end at the end")
        << clean.chopped(2) << QStringList{u"9:127-127: erro: Fim de linha"_s} << u"Última linha"_s;
    // Two tabs, but one finding per line: it is placed at the first, column 45, and the message
    // counts the rest.
    QTest::newRow("control byte in a field")
        << replaced(3, with(cleanLine(3), 45, "\t\t")) << QStringList{u"3:45-45: erro: Série"_s}
        << u"Caractere de controle (código 9) na coluna 45. Há mais 1 na linha."_s;
    // The end-of-file mark is a fault inside the text; cleanFileGivesNothing() shows it accepted
    // after the last line.
    QTest::newRow("byte 26 before the end")
        << replaced(2, with(cleanLine(2), 10, "\x1a"))
        << QStringList{u"2:10-10: erro: Logradouro"_s} << u"fim de arquivo (código 26)"_s;
    // Line 3 was the one record 50 that record 90 totals.
    QTest::newRow("unknown type") << replaced(3, with(cleanLine(3), 1, "99"))
                                  << QStringList{u"3:1-2: erro: Tipo"_s,
                                                 u"9:33-40: erro: Total de Registros"_s}
                                  << u"desconhecido: \"99\""_s;
    QTest::newRow("type no number")
        << replaced(7, with(cleanLine(7), 1, "A8"))
        << QStringList{u"7:1-2: erro: Tipo"_s, u"9:73-80: erro: Total de Registros"_s}
        << u"inválido: \"A8\""_s;
    // The line still counts as a 60, so record 90 raises no finding, unlike the two cases before,
    // where the type itself is lost. The unknown detail of the 88 below behaves the same.
    QTest::newRow("record 60 subtype")
        << replaced(4, with(cleanLine(4), 3, "X")) << QStringList{u"4:3-3: erro: Subtipo"_s}
        << u"\"X\" (M, A ou D)"_s;
    QTest::newRow("record 88 detail")
        << replaced(7, with(cleanLine(7), 14, "21")) << QStringList{u"7:12-15: erro: Subtipo"_s}
        << u"subtipo \"10\" e detalhe \"21\""_s;
    // The range starts at the first missing column and runs to the record's end, 251 to 269. The
    // finding takes the name of the first field concerned, the message lists them all.
    QTest::newRow("line too short")
        << replaced(3, cleanLine(3).left(250))
        << QStringList{u"3:251-269: erro: Isenta ou não - tributada - Total"_s}
        << u"250 colunas, o registro tem 269. Faltam: Isenta ou não - tributada - Total, "
           u"Outras - Total, Observação."_s;
    QTest::newRow("line too long")
        << replaced(2, cleanLine(2) + "XYZ") << QStringList{u"2:127-129: erro: Linha"_s}
        << u"3 colunas além da última do registro (126)"_s;
    QTest::newRow("letter in a numeric field")
        << replaced(5, with(cleanLine(5), 25, "00000000001X0"))
        << QStringList{u"5:25-37: erro: Quantidade"_s} << u"\"00000000001X0\""_s;
    // A field left wholly blank gets a message of its own; blanks mixed with digits, in the next
    // row, are quoted as a value that is no number.
    QTest::newRow("blanks in a numeric field")
        << replaced(6, with(cleanLine(6), 100, "   "))
        << QStringList{u"6:100-102: erro: Situação Tributária"_s}
        << u"Campo numérico em branco: escreva zeros."_s;
    QTest::newRow("blanks and digits in a numeric field")
        << replaced(6, with(cleanLine(6), 100, " 1 "))
        << QStringList{u"6:100-102: erro: Situação Tributária"_s} << u"\" 1 \""_s;
    // 2005 is no leap year, so the form is right but the day does not exist.
    QTest::newRow("no such day") << replaced(3, with(cleanLine(3), 31, "20050229"))
                                 << QStringList{u"3:31-38: erro: Data de emissão ou recebimento"_s}
                                 << u"Data inválida: \"20050229\" (formato AAAAMMDD)"_s;
    // Dates whose description does not name their form.
    QTest::newRow("record 10, Data Final")
        << replaced(1, with(cleanLine(1), 116, "20050231"))
        << QStringList{u"1:116-123: erro: Data Final"_s} << u"Data inválida: \"20050231\""_s;
    QTest::newRow("record 75, Data Inicial")
        << replaced(6, with(cleanLine(6), 3, "20051301"))
        << QStringList{u"6:3-10: erro: Data Inicial"_s} << u"Data inválida: \"20051301\""_s;
    // Zeros: no date, where the record cannot go without one.
    QTest::newRow("inventory date zeros")
        << replaced(5, with(cleanLine(5), 3, "00000000"))
        << QStringList{u"5:3-10: erro: Data do Inventário"_s} << u"Data inválida: \"00000000\""_s;
    QTest::newRow("record 10, Data Inicial zeros")
        << replaced(1, with(cleanLine(1), 108, "00000000"))
        << QStringList{u"1:108-115: erro: Data Inicial"_s} << u"\"00000000\""_s;
    QTest::newRow("inventory date blank")
        << replaced(5, with(cleanLine(5), 3, "        "))
        << QStringList{u"5:3-10: erro: Data do Inventário"_s} << u"Data em branco"_s;
    // Zeros are accepted in this field, so the blanks count as an unfilled number and not as a
    // missing date, unlike the inventory date in the row before.
    QTest::newRow("consumption period blank: zeros say no date")
        << replaced(3, with(cleanLine(3), 161, "        "))
        << QStringList{u"3:161-168: erro: Data inicial do consumo"_s}
        << u"Campo numérico em branco"_s;
    QTest::newRow("no such month, MMAAAA")
        << replaced(8, with(cleanLine(8), 16, "132005"))
        << QStringList{u"8:16-21: erro: Período Fiscal"_s} << u"formato MMAAAA"_s;
    QTest::newRow("no such month, AAAAMM")
        << replaced(6, with(cleanLine(6), 141, "200500"))
        << QStringList{u"6:141-146: erro: Termo Final de Utilização"_s} << u"formato AAAAMM"_s;
    QTest::newRow("CNPJ left blank")
        << replaced(1, with(cleanLine(1), 3, QByteArray(14, ' ')))
        << QStringList{u"1:3-16: erro: CNPJ/MF"_s} << u"obrigatório em branco"_s;
    QTest::newRow("state registration left blank")
        << replaced(9, with(cleanLine(9), 17, QByteArray(14, ' ')))
        << QStringList{u"9:17-30: erro: Inscrição Estadual"_s} << u"obrigatório em branco"_s;
    QList<QByteArray> lines = cleanLines();
    lines.swapItemsAt(0, 1);
    // The 11 is there: only the 10 is out of place.
    QTest::newRow("11 before 10") << joined(lines)
                                  << QStringList{u"1:1-2: erro: Tipo"_s, u"2:1-2: erro: Tipo"_s}
                                  << u"começar pelo registro 10"_s;
    lines = cleanLines();
    lines.removeFirst();
    QTest::newRow("no record 10, the 11 first")
        << joined(lines)
        << QStringList{u"1:1-2: erro: Tipo"_s, u"8:83-90: erro: Total de Registros"_s}
        << u"começar pelo registro 10"_s;
    lines = cleanLines();
    lines[1] = cleanLine(1);
    lines[0] = cleanLine(2);
    lines.insert(2, cleanLine(2));
    QTest::newRow("11, 10, 11") << joined(lines)
                                << QStringList{u"1:1-2: erro: Tipo"_s, u"2:1-2: erro: Tipo"_s,
                                               u"3:1-2: erro: Tipo"_s,
                                               u"10:83-90: erro: Total de Registros"_s}
                                << u"começar pelo registro 10"_s;
    lines = cleanLines();
    lines.move(4, 8);
    // Also out of the order of types: a 60 after the 88s.
    QTest::newRow("line after record 90")
        << joined(lines) << QStringList{u"9:1-2: erro: Tipo"_s, u"9:1-2: erro: Tipo"_s}
        << u"depois do registro 90 (linha 8)"_s;
    QTest::newRow("count of a type") << replaced(9, with(cleanLine(9), 53, "00000002"))
                                     << QStringList{u"9:53-60: erro: Total de Registros"_s}
                                     << u"totaliza 2 linhas do tipo 74, mas o arquivo tem 1."_s;
    QTest::newRow("grand total") << replaced(9, with(cleanLine(9), 83, "00000010"))
                                 << QStringList{u"9:83-90: erro: Total de Registros"_s}
                                 << u"total geral (tipo 99) é 10, mas o arquivo tem 9 linhas."_s;
    // Drops the pair of type 50 and moves the others ten columns to the left; the ten blanks at
    // the end wipe out what stood in 81-90. With no count to point at, the finding is placed at
    // the first type, columns 31-32.
    QTest::newRow("type in the file, not in record 90")
        << replaced(9, with(cleanLine(9), 31,
                            "60000000017400000001750000000188000000029900000009          "))
        << QStringList{u"9:31-32: erro: Tipo a Ser Totalizado"_s}
        << u"O tipo 50 (1 linha) não está totalizado"_s;
    // Adds a pair after the 99, in columns 91-100. The grand total is untouched, so the count of
    // the absent type is the one finding; the next row checks the singular wording.
    QTest::newRow("type in record 90, not in the file")
        << replaced(9, with(cleanLine(9), 91, "5100000003"))
        << QStringList{u"9:93-100: erro: Total de Registros"_s}
        << u"totaliza 3 linhas do tipo 51, que não está no arquivo."_s;
    QTest::newRow("one line of a type not in the file")
        << replaced(9, with(cleanLine(9), 91, "5100000001"))
        << QStringList{u"9:93-100: erro: Total de Registros"_s}
        << u"totaliza 1 linha do tipo 51, que não está no arquivo."_s;
    QTest::newRow("number of record-90 lines")
        << replaced(9, with(cleanLine(9), 126, "2"))
        << QStringList{u"9:126-126: erro: Número de Registros Tipo 90"_s}
        << u"diz 2 linhas do tipo 90, mas o arquivo tem 1."_s;
    lines = cleanLines();
    // With no line to point at, the finding is placed on the last line of the file, 8.
    lines.removeLast();
    QTest::newRow("no record 90") << joined(lines) << QStringList{u"8:1-2: erro: Tipo"_s}
                                  << u"Falta o registro 90"_s;
    lines = cleanLines();
    lines.insert(3, {});
    QTest::newRow("empty line") << joined(lines) << QStringList{u"4:1-2: erro: Tipo"_s}
                                << u"Linha vazia."_s;
    // The rules between records, through the whole check: the 74's code
    // has no record 75, and the 75 is of a code nothing uses.
    QTest::newRow("VINCULO-PRODUTO-75")
        << replaced(6, with(cleanLine(6), 19, "B"))
        << QStringList{u"5:11-24: erro: Código da Mercadoria"_s,
                       u"6:19-32: aviso: Código de Mercadoria/Serviço"_s}
        << u"sem registro 75"_s;
    QTest::newRow("empty file") << QByteArray() << QStringList{u"1:1-1: erro: Linha"_s}
                                << u"Arquivo vazio."_s;
}

void FileValidatorTest::findings()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    const ValidationResult result = FileValidator().validate(file);
    QCOMPARE(wheres(result), expected);
    // front() needs a finding: every row here expects at least one, and the comparison before has
    // already ended the test if the list differs.
    QVERIFY2(result.findings.front().message.contains(message),
             qPrintable(result.findings.front().message));
    qint64 errors = 0;
    for (const Finding &f : result.findings) {
        errors += f.severity == Severity::Erro;
        // Each names its rule, whose severity it has.
        const ValidationRule *rule = ValidationRules::find(f.rule);
        QVERIFY2(rule, qPrintable(f.message));
        QCOMPARE(f.severity, rule->severity);
    }
    QCOMPARE(result.errors, errors);
    // The rows do not say how many avisos they expect; what is left of the expected list after the
    // erros must be the avisos.
    QCOMPARE(result.warnings, qint64(expected.size()) - errors);
}

void FileValidatorTest::everyDateFieldIsCheckedAsADate_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QByteArray>("wrong");
    const LayoutTable &table = LayoutTable::builtIn();
    int dates = 0;
    for (int r = 0; r < table.rowCount(); ++r) {
        if (table.row(r).ini != 1)
            continue;
        // A line whose dates are right in all fields, so that the one wrong value put in later is
        // the sole cause of a finding.
        const QByteArray line = datedRecordAt(r);
        for (int f = r; f <= table.groupLastRow(r); ++f) {
            const LayoutRow &row = table.row(f);
            const QString form = dateForm(row);
            if (form.isEmpty())
                continue;
            QList<QByteArray> wrongs;
            if (form == u"AAAAMMDD"_s) {
                // A day the month does not have, month 13, month and day zero, and year zero. Each
                // has eight digits, so a check for digits alone would let them through.
                wrongs = {"20050231", "20051301", "20050000", "00001231"};
                ++dates;
            } else {
                wrongs = {form == u"MMAAAA"_s ? "132005" : "200513"};
            }
            for (const QByteArray &wrong : wrongs)
                QTest::addRow("%s %s %d-%d %s", line.left(15).constData(), qPrintable(row.campo),
                              int(row.ini), int(row.fim), wrong.constData())
                    << line << int(row.ini) << int(row.fim) << row.campo << wrong;
        }
    }
    // Every 8-column date of the layout, records 10 and 75 among them.
    QCOMPARE(dates, 34);
}

void FileValidatorTest::everyDateFieldIsCheckedAsADate()
{
    QFETCH(QByteArray, line);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, campo);
    QFETCH(QByteArray, wrong);
    // The line with right dates must give nothing first; otherwise the single finding below could
    // have been there before the change.
    QCOMPARE(fieldFindings(line), QStringList());
    const QStringList found = fieldFindings(with(line, first, wrong));
    QCOMPARE(found.size(), 1);
    QVERIFY2(found[0].startsWith(u"1:%1-%2: erro: %3: "_s.arg(first).arg(last).arg(campo)),
             qPrintable(found[0]));
    // The wrong value must be quoted in the message, which tells a date finding apart from one
    // about another field at the same columns.
    QVERIFY2(found[0].contains(QString::fromLatin1(wrong)), qPrintable(found[0]));
}

void FileValidatorTest::zerosWhereADateMayBeMissing()
{
    const LayoutTable &table = LayoutTable::builtIn();
    // The dates a record carries for some documents only, or an open
    // period: zeros say there is none. Every other date is required.
    const QStringList mayBeZeros = {
        u"50 Data inicial do consumo"_s,
        u"50 Data final do consumo"_s,
        u"76 Data Inicial da Prestação do Serviço"_s,
        u"76 Data Final da Prestação do Serviço"_s,
        u"88-10-40 Data Final"_s,
        u"88-89-00 Data do Documento Fiscal Referenciado"_s,
    };
    QStringList accepted;
    for (int r = 0; r < table.rowCount(); ++r) {
        if (table.row(r).ini != 1)
            continue;
        const QByteArray line = datedRecordAt(r);
        // Builds the record's name from the line itself: "50", "60M", or "88-10-40" from columns
        // 12-13 and 14-15.
        QString record = QString::fromLatin1(line.left(2));
        if (record == u"60"_s)
            record += QChar::fromLatin1(line[2]);
        if (record == u"88"_s)
            record += u"-%1-%2"_s.arg(QString::fromLatin1(line.mid(11, 2)),
                                      QString::fromLatin1(line.mid(13, 2)));
        for (int f = r; f <= table.groupLastRow(r); ++f) {
            const LayoutRow &row = table.row(f);
            if (dateForm(row) != u"AAAAMMDD"_s)
                continue;
            // One field at a time is set to zeros while the line's other dates stay right, so the
            // answer is about this field alone.
            const QStringList found = fieldFindings(with(line, row.ini, "00000000"));
            if (found.isEmpty())
                accepted << record + u' ' + row.campo;
            else
                QVERIFY2(found.size() == 1 && found[0].contains(u"Data inválida"_s),
                         qPrintable(found.join(u'\n')));
        }
    }
    QCOMPARE(accepted, mayBeZeros);
    // Periods left as zeros are not given.
    QCOMPARE(fieldFindings(with(cleanLine(8), 16, "000000")), QStringList());
}

void FileValidatorTest::anySplitGivesTheSameFindings_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray clean = cleanFile();
    QTest::newRow("clean") << clean;
    QTest::newRow("every kind of line end")
        << QByteArray(clean).replace(127 + 2 + 126, 1, "").replace(127 + 1, 1, "") + "\r";
    QTest::newRow("no line end at the end, then the end-of-file mark") << clean.chopped(2) + '\x1a';
    QTest::newRow("end-of-file mark after the last line") << clean + '\x1a';
    QTest::newRow("end-of-file mark mid-file")
        << replaced(2, with(cleanLine(2), 10, "\x1a")) + '\x1a';
    // Longer than what is kept of a line running across pieces, its first
    // control byte far out.
    QTest::newRow("long line") << replaced(3,
                                           cleanLine(3) + QByteArray(9000, 'x') + '\t' + "y\x01");
    QTest::newRow("empty lines and a short one")
        << replaced(4, {}) + "\r\n\r\n" + cleanLine(5).left(20) + "\r\n";
    QTest::newRow("end-of-file mark alone") << QByteArray("\x1a");
    QTest::newRow("two end-of-file marks") << QByteArray("\x1a\x1a");
    QTest::newRow("CR alone") << QByteArray("\r");
}

void FileValidatorTest::anySplitGivesTheSameFindings()
{
    QFETCH(QByteArray, file);
    // Takes in messages and totals as well, so a split that changed a quoted value or a count
    // would show, not just one that moved a finding.
    auto described = [](const ValidationResult &result) {
        QStringList out;
        for (const Finding &f : result.findings)
            out << where(f) + u": "_s + f.message;
        out << u"%1 erros, %2 avisos, %3 linhas"_s.arg(result.errors)
                   .arg(result.warnings)
                   .arg(result.lines);
        return out;
    };
    const FileValidator validator;
    const QStringList whole = described(validator.validate(file));
    for (const qsizetype piece : {1, 2, 3, 5, 8, 127, 128, 129, 4097}) {
        // A Run holds the state of one pass over a file, so each size of piece gets a new one; the
        // validator itself is const and shared.
        FileValidator::Run run(validator);
        for (qsizetype at = 0; at < file.size(); at += piece)
            QVERIFY(run.feed(QByteArrayView(file).sliced(at, qMin(piece, file.size() - at))));
        QVERIFY(run.feed({})); // an empty read changes nothing
        QCOMPARE(described(run.finish()), whole);
    }
}

void FileValidatorTest::readsAFileAsItGoes()
{
    // Larger than one block, with a fault near the first block's end.
    QList<QByteArray> lines = cleanLines();
    const qsizetype perLine = cleanLine(5).size() + 2;
    // Ten lines more than fit in one block, whatever its size, so the file needs a second read.
    // The CR LF is part of the line's length here.
    const qsizetype count = FileValidator::BlockSize / perLine + 10;
    QList<QByteArray> more = distinct(count, cleanLine(5));
    // A day 32 in the copy at index BlockSize / perLine - 5. Five lines stand before the copies,
    // so its line number is 5 + index + 1, as expected below.
    more[FileValidator::BlockSize / perLine - 5] =
        with(more[FileValidator::BlockSize / perLine - 5], 3, "20051232");
    lines = lines.mid(0, 5) + more + lines.mid(5);
    // Record 90 must follow the copies or it would add findings: the 74s are now count + 1 and the
    // lines count + 9.
    lines.last() = with(lines.last(), 53, QByteArray::number(count + 1).rightJustified(8, '0'));
    lines.last() = with(lines.last(), 83, QByteArray::number(count + 9).rightJustified(8, '0'));
    const QByteArray bytes = joined(lines);
    QVERIFY(bytes.size() > FileValidator::BlockSize);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"grande.txt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing writes out what is still buffered; validateFile() opens the file by its path.
    file.close();

    const FileValidator validator;
    const ValidationResult read = validator.validateFile(path);
    QCOMPARE(wheres(read), QStringList{u"%1:3-10: erro: Data do Inventário"_s.arg(
                               5 + FileValidator::BlockSize / perLine - 5 + 1)});
    QCOMPARE(wheres(read), wheres(validator.validate(bytes)));
    QCOMPARE(read.lines, lines.size());

    // A file that does not exist and a folder both end in a FileError, not in an empty result.
    QVERIFY_THROWS_EXCEPTION(FileError, validator.validateFile(dir.filePath(u"nada.txt"_s)));
    QVERIFY_THROWS_EXCEPTION(FileError, validator.validateFile(dir.path()));
}

void FileValidatorTest::limitKeepsCounting()
{
    // An erro on every line: the list stops at the limit, the counts go on.
    QList<QByteArray> lines = cleanLines();
    // The X in column 25 spoils the quantity of each copy. Record 90 is left as it was, which adds
    // two erros at the very end. The lines are 1000 + 9.
    lines = lines.mid(0, 5) + distinct(1000, with(cleanLine(5), 25, "X")) + lines.mid(5);
    const QByteArray file = joined(lines);
    const ValidationResult result = FileValidator().validate(file, {100, 100});
    QCOMPARE(result.findings.size(), std::size_t(100));
    QVERIFY(result.truncated());
    QCOMPARE(result.errors, 1000 + 2); // and the counts of 74 and 99 in record 90
    QCOMPARE(result.listedErrors, 100);
    QCOMPARE(result.unlistedErrors(), 902);
    QCOMPARE(result.unlistedWarnings(), 0);
    QCOMPARE(result.lines, 1009);
    QCOMPARE(result.findings.back().line, 105);
}

void FileValidatorTest::avisosNeverCrowdOutErros()
{
    // Thousands of avisos first (records 75 whose validity, a day of 2006
    // each, does not cover the period), the erros last: record 90's counts,
    // on the file's last line.
    const ValidationLimits limits;
    // 1000 more than the default limit for avisos, so the number left out is known whatever that
    // limit is.
    const int avisos = int(limits.warnings) + 1000;
    QList<QByteArray> lines = cleanLines();
    lines = lines.mid(0, 5) + distinct(avisos, cleanLine(6)) + lines.mid(5);
    const ValidationResult result = FileValidator().validate(joined(lines));
    const qint64 last = lines.size();
    QCOMPARE(result.warnings, avisos);
    QCOMPARE(result.listedWarnings, limits.warnings);
    QCOMPARE(result.unlistedWarnings(), 1000);
    QCOMPARE(result.errors, 2); // the count of type 75 and the grand total
    QCOMPARE(result.listedErrors, 2);
    QCOMPARE(result.unlistedErrors(), 0);
    QVERIFY(result.truncated());
    // The list holds the avisos up to their limit and still has room for both erros, though these
    // were found long after it was reached.
    QCOMPARE(qint64(result.findings.size()), limits.warnings + 2);
    QStringList tail;
    // Findings are listed in the order of the file, so the two about record 90 are the last two.
    for (auto f = result.findings.end() - 2; f != result.findings.end(); ++f)
        tail << where(*f);
    QCOMPARE(tail, (QStringList{u"%1:63-70: erro: Total de Registros"_s.arg(last),
                                u"%1:83-90: erro: Total de Registros"_s.arg(last)}));

    // Each severity has its own limit.
    const ValidationResult few = FileValidator().validate(joined(lines), {1, 3});
    QCOMPARE(wheres(few),
             (QStringList{u"6:3-10: aviso: Data Inicial"_s, u"7:3-10: aviso: Data Inicial"_s,
                          u"8:3-10: aviso: Data Inicial"_s,
                          u"%1:63-70: erro: Total de Registros"_s.arg(last)}));
    QCOMPARE(few.unlistedErrors(), 1);
    QCOMPARE(few.unlistedWarnings(), avisos - 3);
}

namespace {

/// A check's events, noted: each progress told and each poll, answered
/// "go on" until `stopAtPoll` (from 1; 0 never stops).
struct NotedEvents : FileValidator::Events
{
    explicit NotedEvents(int stopAtPoll = 0) : stopAtPoll(stopAtPoll) {}
    void progress(qint64 bytesDone) override { told.append(bytesDone); }
    bool keepGoing() override
    {
        // The counter goes up first, so the first poll is number 1 and a stopAtPoll of 0 is never
        // met.
        ++polls;
        // Each poll comes just after the progress it goes with.
        toldBeforePoll = toldBeforePoll && told.size() == polls;
        return polls != stopAtPoll;
    }

    int stopAtPoll;
    QList<qint64> told;
    int polls = 0;
    bool toldBeforePoll = true;
};

} // namespace

void FileValidatorTest::progressCancels()
{
    QList<QByteArray> lines = cleanLines();
    // Three intervals of copies besides the nine other lines give three polls, the last a few
    // lines before the end of the file.
    const QList<QByteArray> more = distinct(3 * FileValidator::ProgressInterval, cleanLine(5));
    lines = lines.mid(0, 5) + more + lines.mid(5);
    const QByteArray file = joined(lines);
    NotedEvents goOn;
    const ValidationResult done = FileValidator().validate(file, {10, 10}, &goOn);
    QCOMPARE(goOn.polls, 3);
    QVERIFY(goOn.toldBeforePoll);
    // The bytes of the lines before each poll: growing, never the whole file.
    QCOMPARE(goOn.told.first(), joined(lines.mid(0, FileValidator::ProgressInterval)).size());
    QVERIFY(std::is_sorted(goOn.told.begin(), goOn.told.end()));
    QVERIFY(goOn.told.last() > 0 && goOn.told.last() < file.size());
    QVERIFY(!done.cancelled);
    // Record 90 was not adapted to the copies. These two erros appear only when a check runs to
    // its end, which is what the stopped run below is compared with.
    QCOMPARE(done.errors, 2); // the counts of 74 and 99

    // Stopped at the second poll: the lines before it were checked, no more,
    // and no finding about the file as a whole (record 90's counts).
    NotedEvents stop(2);
    const ValidationResult stopped = FileValidator().validate(file, {10, 10}, &stop);
    QVERIFY(stopped.cancelled);
    QCOMPARE(stop.polls, 2);
    // The second poll comes after two intervals of lines, and the refusal takes effect at once:
    // not one further line is counted.
    QCOMPARE(stopped.lines, 2 * FileValidator::ProgressInterval);
    QCOMPARE(stopped.errors, 0);

    // Read from a file, the check stops reading there too.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"parado.txt"_s);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    NotedEvents first(1);
    // The same stop through validateFile(): the refusal at the first poll must end the reading
    // too, leaving one interval of lines and no second poll.
    const ValidationResult read = FileValidator().validateFile(path, {10, 10}, &first);
    QVERIFY(read.cancelled);
    QCOMPARE(first.polls, 1);
    QCOMPARE(read.lines, FileValidator::ProgressInterval);
}

// The check works on bytes and files without widgets, so no display is needed. The .moc file
// follows the class it belongs to.
QTEST_GUILESS_MAIN(FileValidatorTest)
#include "FileValidatorTest.moc"
