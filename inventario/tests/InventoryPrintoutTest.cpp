/*
 * Holds the printed inventory page to its exact bytes. An OpenStore gives a test its store and
 * program folder; items added there reach the page through the store's table, which html() turns
 * into bytes and write() puts into a file. The two steps beneath the page, a value turned into
 * text and a text escaped for HTML, are checked separately from tables of cases. The remaining
 * tests look at what a failed or stopped printout leaves behind, and at the page as Chromium
 * parses it.
 */
#include "InventoryFixture.h"
#include "InventoryPrintout.h"

#include "Windows1252.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;
using namespace inventario;

namespace {

/// The lines every printout begins with, written from the page's layout.
QByteArray head()
{
    // The text is compared byte by byte, so accents are written as Windows-1252 escapes and line
    // ends as CR LF. A hex escape takes in every hex digit after it: the "d" of "Código" is itself
    // written \x64, because "\xF3d" would be read as one longer escape.
    return "<html><head>\r\n"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\r\n"
           "<title>Ferramentas DUV - Invent\xE1rio - vers\xE3o 1.2 </title>\r\n"
           "</head>\r\n"
           "<body bgcolor=\"#FFFFFF\"><strong>Ferramentas DUV - Invent\xE1rio - vers\xE3o "
           "1.03</strong><br><br>\r\n"
           "<table border =1>\r\n"
           "\r\n"
           "<td>C\xF3\x64igo do produto</td>\r\n"
           "<td>Descri\xE7\xE3o</td>\r\n"
           "<td>Tipo de item</td>\r\n"
           "<td>Unidade</td>\r\n"
           "<td>Quantidade</td>\r\n"
           "<td>Valor unit\xE1rio</td>\r\n";
}

const QByteArray Tail = "</body></html>\r\n";

} // namespace

class InventoryPrintoutTest : public QObject
{
    Q_OBJECT

private slots:
    void emptyStore();
    void itemsInActiveOrderEscaped();
    // Qt Test runs the slot ending in _data first and then the test once for each row it made. The
    // two are tied by name alone, so they must be renamed together.
    void valueText_data();
    void valueText();
    void escapedText_data();
    void escapedText();
    void unwritableFileKeepsOldOne();
    void cancelledPrintoutWritesNothing();
    void chromiumShowsCellsAsText();
};

void InventoryPrintoutTest::emptyStore()
{
    OpenStore store;
    QCOMPARE(InventoryPrintout::html(store.dm.sqlcds7475()), head() + Tail);
}

void InventoryPrintoutTest::itemsInActiveOrderEscaped()
{
    OpenStore store;
    // The description holds a quote, a tag, an accent and text that already looks escaped. The
    // "&amp;" must come out as "&amp;amp;", or the browser would show a plain "&" that nobody
    // typed.
    QVERIFY(store.add({u"20"_s, u"PREGO 2\" <b>&amp; AÇO"_s, u"KG"_s, 12.5, 3.1, u"2"_s}));
    // Typed second but with the lower code, so the expected page has it first. Its empty type is
    // printed as a bare "." without the space that precedes the other values.
    QVERIFY(store.add({u"10"_s, u"CAIXA"_s, u"UN"_s, 1000.0, 0.285, QString()}, false));

    const QByteArray expected = head() +
                                "<tr>\r\n"
                                "<td> 10</td><td> CAIXA</td><td>.</td><td> UN</td>"
                                "<td> 1000</td><td> 0,285</td>\r\n"
                                "</tr>\r\n"
                                "<tr>\r\n"
                                "<td> 20</td><td> PREGO 2&quot; &lt;b&gt;&amp;amp; A\xC7O</td>"
                                "<td> 2</td><td> KG</td><td> 12,5</td><td> 3,1</td>\r\n"
                                "</tr>\r\n" +
                                Tail;
    QCOMPARE(InventoryPrintout::html(store.dm.sqlcds7475()), expected);

    // Rows in the store's order (by code), not in the order typed; the file
    // holds the same bytes.
    const QString file = store.program.file(u"htmlfile.html"_s);
    InventoryPrintout::write(file, store.dm.sqlcds7475());
    QCOMPARE(readBytes(file), expected);
}

void InventoryPrintoutTest::valueText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // A null value gives empty text, unlike a zero, which is printed as "0".
    QTest::newRow("null") << QVariant() << QString();
    QTest::newRow("zero") << QVariant(0.0) << u"0"_s;
    QTest::newRow("half") << QVariant(12.5) << u"12,5"_s;
    QTest::newRow("integral") << QVariant(1500.0) << u"1500"_s;
    QTest::newRow("negative") << QVariant(-0.75) << u"-0,75"_s;
    // Decimals a double holds a little below themselves are printed as typed.
    QTest::newRow("0,59") << QVariant(0.59) << u"0,59"_s;
    QTest::newRow("94,817") << QVariant(94.817) << u"94,817"_s;
    // Twelve integral digits and three decimals make 15 significant digits, just what the printout
    // keeps, so nothing is rounded.
    QTest::newRow("largest quantity the store holds")
        << QVariant(999999999999.999) << u"999999999999,999"_s;
    // The sum is held as 0.30000000000000004; at 15 significant digits the trailing 4 falls away
    // and the zeros before it are dropped.
    QTest::newRow("binary noise rounded to 15 digits") << QVariant(0.1 + 0.2) << u"0,3"_s;
    QTest::newRow("15 integral digits") << QVariant(123456789012345.0) << u"123456789012345"_s;
    // Plain notation ends at 15 integral digits; from 1E15 the exponent form is expected, with a
    // capital E and no plus sign.
    QTest::newRow("16 integral digits") << QVariant(1e15) << u"1E15"_s;
    QTest::newRow("small") << QVariant(0.00001) << u"0,00001"_s;
    // The small end has its own switch: 0.00001 above stays plain, while 0.0000015 goes to the
    // exponent form.
    QTest::newRow("smaller") << QVariant(0.0000015) << u"1,5E-6"_s;
    // A text passes through with its spaces and its "&" unchanged. Escaping is a separate step, so
    // doing it here as well would escape the value twice.
    QTest::newRow("text as stored") << QVariant(u" a&b "_s) << u" a&b "_s;
    // More than 15 digits to read back: rounded to 15, and carried.
    QTest::newRow("17 digits rounded") << QVariant(1234567.8901234567) << u"1234567,89012346"_s;
    QTest::newRow("rounded up to a power of ten") << QVariant(9.9999999999999995) << u"10"_s;
    // Rounding comes before the choice of notation. At 15 digits this value becomes
    // 1000000000000000, which has 16 integral digits, hence "1E15" and not a plain number.
    QTest::newRow("16 digits below 1E15") << QVariant(999999999999999.9) << u"1E15"_s;
    // Zeros before the first significant digit do not count towards the 15: the digits kept are
    // 123456789012346, the last one rounded up from 5.
    QTest::newRow("small, 17 digits")
        << QVariant(0.00012345678901234567) << u"0,000123456789012346"_s;
    QTest::newRow("subnormal") << QVariant(7.3781856196233903e-310) << u"7,37818561962339E-310"_s;
    QTest::newRow("large, short") << QVariant(2.5e20) << u"2,5E20"_s;
    QTest::newRow("negative, 17 digits") << QVariant(-0.1 - 0.2) << u"-0,3"_s;
}

void InventoryPrintoutTest::valueText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(InventoryPrintout::valueText(value), text);
}

void InventoryPrintoutTest::escapedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    QTest::newRow("plain") << u"PREGO 2 POL"_s << u"PREGO 2 POL"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("markup") << u"<a href='x'>\"&\"</a>"_s
                            << u"&lt;a href=&#39;x&#39;&gt;&quot;&amp;&quot;&lt;/a&gt;"_s;
    // These characters exist in Windows-1252, so they stay as they are; only those outside it need
    // a numeric reference.
    QTest::newRow("code page kept") << u"AÇO € ½"_s << u"AÇO € ½"_s;
    QTest::newRow("outside the code page") << u"Ω at end Ω"_s << u"&#937; at end &#937;"_s;
    // The two UTF-16 halves must give one reference to the code point, U+1F600 being 128512, and
    // not one for each half.
    QTest::newRow("pair") << u"a\U0001F600b"_s << u"a&#128512;b"_s;
    // A half without its partner has no code point to join into, so its own number is written:
    // 0xD800 is 55296.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + u"x"_s << u"&#55296;x"_s;
    QTest::newRow("control kept") << u"a\tb"_s << u"a\tb"_s;
}

void InventoryPrintoutTest::escapedText()
{
    QFETCH(QString, text);
    QFETCH(QString, html);
    QCOMPARE(InventoryPrintout::escaped(text), html);
    // Starts from text that already holds markup: appendEscaped() must add to the end and leave
    // the "<td>" before it unescaped.
    QString out = u"<td>"_s;
    InventoryPrintout::appendEscaped(out, text);
    QCOMPARE(out, u"<td>"_s + html);
}

void InventoryPrintoutTest::unwritableFileKeepsOldOne()
{
    OpenStore store;
    QVERIFY(store.add({u"1"_s, u"A"_s, u"UN"_s, 1.0, 1.0, u"1"_s}));
    // The folder "nada" is not created, so the file has nowhere to go. The error must reach the
    // caller as a FileError, with no file left at that path.
    const QString missingFolder = store.program.file(u"nada/htmlfile.html"_s);
    QVERIFY_THROWS_EXCEPTION(FileError,
                             InventoryPrintout::write(missingFolder, store.dm.sqlcds7475()));
    QVERIFY(!QFileInfo::exists(missingFolder));
}

// Told not to go on, the printout stops among its rows and writes nothing:
// the page printed before stays, and no temporary file is left.
void InventoryPrintoutTest::cancelledPrintoutWritesNothing()
{
    OpenStore store;
    for (int i = 0; i < 20; ++i)
        QVERIFY(store.add({QString::number(100 + i), u"A"_s, u"UN"_s, 1.0, 1.0, u"1"_s}));
    const QString file = store.program.file(u"htmlfile.html"_s);
    InventoryPrintout::write(file, store.dm.sqlcds7475());
    const auto before = fingerprint(store.program.path());
    // Agrees to go on ten times and refuses at the eleventh question, which the count below
    // confirms. With twenty items the refusal falls in the middle of the rows.
    StoppingWork work(10);
    QVERIFY_THROWS_EXCEPTION(WorkCancelled,
                             InventoryPrintout::write(file, store.dm.sqlcds7475(), &work));
    QCOMPARE(work.asked, 11);
    QCOMPARE(fingerprint(store.program.path()), before);

    // Without a limit the same printout runs to its end, and its last progress report must be 20
    // of 20.
    StoppingWork whole;
    InventoryPrintout::write(file, store.dm.sqlcds7475(), &whole);
    QVERIFY(whole.forward());
    QCOMPARE(whole.shown.last(), std::make_pair(qint64(20), qint64(20)));
}

// The page as a real browser reads it: every cell's text is the value, the
// description's markup shown as text, the accents decoded.
void InventoryPrintoutTest::chromiumShowsCellsAsText()
{
#ifdef Q_OS_WIN
    QSKIP("no browser for Windows on the build machine: the Linux build reads the printout with "
          "Chromium; on Windows the same file opens in the default browser");
#endif
    QString browser;
    // The first of these names found on the search path is used; with none of them the test is
    // skipped instead of failing.
    for (const QString &name : {u"chromium"_s, u"chromium-browser"_s, u"google-chrome"_s}) {
        browser = QStandardPaths::findExecutable(name);
        if (!browser.isEmpty())
            break;
    }
    if (browser.isEmpty())
        QSKIP("Chromium não está instalado (./test.sh instala o pacote chromium).");

    OpenStore store;
    QVERIFY(store.add({u"P1"_s, u"<b>&amp; ÁGUA \"MINERAL\" <script>x()</script>"_s, u"LT"_s, 2.5,
                       1.99, u"1"_s}));
    QVERIFY(store.add({u"P2"_s, u"PÃO"_s, u"UN"_s, 10.0, 0.5, QString()}, false));
    const QString file = store.program.file(u"htmlfile.html"_s);
    InventoryPrintout::write(file, store.dm.sqlcds7475());

    // A profile of its own keeps the run apart from the user's browser. It is declared before the
    // process, so the process is destroyed first and the folder is removed after it.
    QTemporaryDir profile;
    QProcess chromium;
    chromium.start(browser, {u"--headless"_s, u"--no-sandbox"_s, u"--disable-gpu"_s,
                             u"--user-data-dir="_s + profile.path(), u"--dump-dom"_s,
                             QUrl::fromLocalFile(file).toString()});
    QVERIFY2(chromium.waitForFinished(120000), "Chromium não terminou em 2 minutos.");
    // The page is stored in Windows-1252, but the dumped document is read as UTF-8, so the accents
    // below also show that the browser honoured the page's charset.
    const QString dom = QString::fromUtf8(chromium.readAllStandardOutput());
    QVERIFY2(!dom.isEmpty(), chromium.readAllStandardError().constData());

    // No element came from the values: the only elements are the page's own.
    QVERIFY(!dom.contains(u"<script"_s));
    // Markup typed into a description comes out of the dump as "&lt;b&gt;", so a literal "<b>"
    // here would be a real element.
    QVERIFY(!dom.contains(u"<b>"_s));

    QStringList cells;
    // The lazy match stops at the nearest "</td>"; a greedy one would take the whole table as a
    // single cell.
    static const QRegularExpression cell(u"<td>(.*?)</td>"_s,
                                         QRegularExpression::DotMatchesEverythingOption);
    for (auto it = cell.globalMatch(dom); it.hasNext();) {
        QString text = it.next().captured(1);
        text.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s);
        // The ampersand goes last. A cell showing "&lt;" is dumped as "&amp;lt;"; undoing "&amp;"
        // first would leave "&lt;", which the other replacements would then turn into "<".
        text.replace(u"&amp;"_s, u"&"_s);
        cells << text.trimmed();
    }
    const QStringList expected{u"Código do produto"_s,
                               u"Descrição"_s,
                               u"Tipo de item"_s,
                               u"Unidade"_s,
                               u"Quantidade"_s,
                               u"Valor unitário"_s,
                               u"P1"_s,
                               u"<b>&amp; ÁGUA \"MINERAL\" <script>x()</script>"_s,
                               u"1"_s,
                               u"LT"_s,
                               u"2,5"_s,
                               u"1,99"_s,
                               u"P2"_s,
                               u"PÃO"_s,
                               u"."_s,
                               u"UN"_s,
                               u"10"_s,
                               u"0,5"_s};
    QCOMPARE(cells, expected);
}

QTEST_GUILESS_MAIN(InventoryPrintoutTest)
#include "InventoryPrintoutTest.moc"
