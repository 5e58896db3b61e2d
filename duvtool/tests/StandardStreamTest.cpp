#include "StandardStream.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

/// The bytes the C library writes for `text` to a stream opened with `mode`:
/// on Windows a text-mode stream ends every LF with a CR before it.
QByteArray cLibraryBytes(QByteArray text, const char *mode)
{
#ifdef Q_OS_WIN
    if (QByteArray(mode).indexOf('b') < 0)
        text.replace("\n", "\r\n");
#else
    Q_UNUSED(mode);
#endif
    return text;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

FILE *openFile(const QString &path, const char *mode)
{
#ifdef Q_OS_WIN
    return _wfopen(reinterpret_cast<const wchar_t *>(path.utf16()),
                   reinterpret_cast<const wchar_t *>(QString::fromLatin1(mode).utf16()));
#else
    return std::fopen(QFile::encodeName(path).constData(), mode);
#endif
}

} // namespace

/// duvtool's standard output and error as the system receives them.
class StandardStreamTest : public QObject
{
    Q_OBJECT

private slots:
    void bytesAsTheCLibraryWritesThem_data();
    void bytesAsTheCLibraryWritesThem();
    void manyLinesInFewWrites();

private:
    QTemporaryDir m_dir;
};

void StandardStreamTest::bytesAsTheCLibraryWritesThem_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("text");
    for (const char *mode : {"w", "wb"}) {
        const QByteArray m(mode);
        QTest::addRow("%s: lines", mode) << m << u"1:1-2: erro: Tipo\n2 erros\n"_s;
        QTest::addRow("%s: accents", mode) << m << u"Data inválida: \"20050231\" (ação)\n"_s;
        QTest::addRow("%s: CR LF and a lone CR", mode) << m << u"a\r\nb\rc\n\n"_s;
        QTest::addRow("%s: no line end", mode) << m << u"x.txt: 42%\b\b"_s;
    }
}

void StandardStreamTest::bytesAsTheCLibraryWritesThem()
{
    QFETCH(QByteArray, mode);
    QFETCH(QString, text);
    const QString path = m_dir.filePath(u"out.txt"_s);
    FILE *file = openFile(path, mode.constData());
    QVERIFY(file);
    // What the C library holds in its buffer goes first; what it writes
    // after the stream's flush, after.
    std::fputs("antes\n", file);
    {
        StandardStream device(file);
        QTextStream stream(&device);
        stream.setEncoding(QStringConverter::Utf8);
        stream << text;
        stream.flush();
        QCOMPARE(stream.status(), QTextStream::Ok);
    }
    std::fputs("depois\n", file);
    std::fclose(file);
    QCOMPARE(fileBytes(path), cLibraryBytes("antes\n" + text.toUtf8() + "depois\n", mode));
}

void StandardStreamTest::manyLinesInFewWrites()
{
    // A report of many findings, printed a line at a time as duvtool prints
    // them: the stream's blocks, not its lines, reach the system.
    const QString path = m_dir.filePath(u"report.txt"_s);
    FILE *file = openFile(path, "w");
    QVERIFY(file);
    QByteArray expected;
    qint64 writes = 0;
    {
        StandardStream device(file);
        QTextStream stream(&device);
        stream.setEncoding(QStringConverter::Utf8);
        for (int i = 1; i <= 20000; ++i) {
            const QString line =
                u"%1:116-123: erro: Data Final: Data inválida: \"20050231\" (formato AAAAMMDD)."_s
                    .arg(i);
            stream << line << '\n';
            expected += line.toUtf8() + '\n';
        }
        stream.flush();
        writes = device.systemWrites();
    }
    std::fclose(file);
    QCOMPARE(fileBytes(path), cLibraryBytes(expected, "w"));
    QVERIFY2(writes >= 1 && writes <= expected.size() / 8192 + 1,
             qPrintable(u"%1 writes for %2 bytes"_s.arg(writes).arg(expected.size())));
}

QTEST_APPLESS_MAIN(StandardStreamTest)
#include "StandardStreamTest.moc"
