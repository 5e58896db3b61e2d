#include "DuvtoolRun.h"

#include "LayoutTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

/// duvtool layout, locate and validar as a user runs them.
class ViewerCommandsTest : public DuvtoolTestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void layoutPrintsTheWholeTable();
    void locatePrintsStatusAndSelection_data();
    void locatePrintsStatusAndSelection();
    void locateRefusesBadArguments_data();
    void locateRefusesBadArguments();
    void validarPrintsEveryFinding();
    void validarListsEveryErroAfterManyAvisos();
    void validarWritesLongReportsWholeAndInOrder();
    void locateCountsLinesAsValidar_data();
    void locateCountsLinesAsValidar();

private:
    QTemporaryDir m_dir;
    QString m_file;
};

void ViewerCommandsTest::initTestCase()
{
    m_file = m_dir.filePath(u"fiscal.txt"_s);
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray line10 = "10";
    while (line10.size() < 127)
        line10 += char('0' + line10.size() % 10);
    // Type 10, 60 M, 88 subtype 10 detail 20 (ended by a lone LF), an empty
    // line, then "1" alone.
    file.write(line10 + "\r\n60M20040101\r\n880000000011020Fulano\n\r\n1");
}

void ViewerCommandsTest::layoutPrintsTheWholeTable()
{
    const Result r = run({u"layout"_s});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    const QStringList lines = r.out.split(u'\n');
    QCOMPARE(lines.size(), 750); // 749 lines, each ended by a line feed
    QCOMPARE(lines.last(), QString());
    QCOMPARE(lines[0], u"ordem\tcampo\tconteudo\ttamanho\tini\tfim\tformato"_s);
    QCOMPARE(lines[1], u"1\tTipo\t10\t2\t1\t2\tN"_s);
    QVERIFY(lines[91].startsWith(u"7\tCST\t"_s) && lines[91].endsWith(u"\t3\t32\t34\t\\N"_s));
    QCOMPARE(lines[748], u"6\tNúmero de Registros Tipo 90\t\t1\t126\t126\tN"_s);
    QCOMPARE(LayoutTable::fromTsv(r.out.toUtf8(), u"saída"_s).toTsv(),
             LayoutTable::builtIn().toTsv());

    QCOMPARE(run({u"layout"_s, u"x"_s}).code, 2);
}

void ViewerCommandsTest::locatePrintsStatusAndSelection_data()
{
    QTest::addColumn<QStringList>("args"); // after the file name
    QTest::addColumn<QString>("out");
    const LayoutTable &table = LayoutTable::builtIn();
    QTest::newRow("worked example")
        << QStringList{u"1"_s, u"5"_s}
        << u"Linha: 1\nColuna: 3-16 (14)\nRegistro Tipo: 10\n"
           u"Campo: CNPJ/MF (CNPJ/MF do estabelecimento informante)\n3 14\n"_s;
    QTest::newRow("Right goes to the next field")
        << QStringList{u"1"_s, u"16"_s, u"39"_s}
        << u"Linha: 1\nColuna: 17-30 (14)\nRegistro Tipo: 10\n"
           u"Campo: Inscrição Estadual (Inscrição estadual do estabelecimento informante)\n17 14\n"_s;
    QTest::newRow("Home selects nothing")
        << QStringList{u"1"_s, u"40"_s, u"36"_s}
        << u"Linha: 1\nColuna: 1-2 (2)\nRegistro Tipo: 10\nCampo: Tipo (10)\n"_s;
    QTest::newRow("60M")
        << QStringList{u"2"_s, u"0"_s}
        << u"Linha: 2\nColuna: 3-3 (1)\nRegistro Tipo: 60M\nCampo: Subtipo (M)\n3 1\n"_s;
    QTest::newRow("88-10-20, cut at the line's end")
        << QStringList{u"3"_s, u"21"_s}
        << u"Linha: 3\nColuna: 16-55 (40)\nRegistro Tipo: 88-10-20\nCampo: Nome ("_s +
               table.row(328).conteudo + u")\n16 6\n"_s;
    QTest::newRow("empty line: nothing") << QStringList{u"4"_s, u"0"_s} << QString();
    QTest::newRow("1 alone reads as 10")
        << QStringList{u"5"_s, u"1"_s}
        << u"Linha: 5\nColuna: 1-2 (2)\nRegistro Tipo: 1\nCampo: Tipo (10)\n1 1\n"_s;
}

void ViewerCommandsTest::locatePrintsStatusAndSelection()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    const Result r = run(QStringList{u"locate"_s, m_file} + args);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, out);
}

void ViewerCommandsTest::locateRefusesBadArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString file = m_dir.filePath(u"fiscal.txt"_s);
    QTest::newRow("too few") << QStringList{file, u"1"_s} << 2 << u"Informe o arquivo"_s;
    QTest::newRow("line not a number")
        << QStringList{file, u"um"_s, u"0"_s} << 2 << u"A linha deve ser um número inteiro"_s;
    QTest::newRow("key out of range")
        << QStringList{file, u"1"_s, u"0"_s, u"70000"_s} << 2 << u"A tecla deve ser"_s;
    QTest::newRow("line past the end")
        << QStringList{file, u"9"_s, u"0"_s} << 1 << u"não tem a linha 9 (tem 5 linhas)"_s;
    QTest::newRow("line 0") << QStringList{file, u"0"_s, u"0"_s} << 1 << u"não tem a linha 0"_s;
    QTest::newRow("column past the line")
        << QStringList{file, u"2"_s, u"12"_s} << 1 << u"A coluna 12 está fora da linha 2"_s;
    QTest::newRow("missing file") << QStringList{m_dir.filePath(u"nada.txt"_s), u"1"_s, u"0"_s} << 1
                                  << u"nada.txt"_s;
}

void ViewerCommandsTest::locateRefusesBadArguments()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    const Result r = run(QStringList{u"locate"_s} + args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(r.out, QString());
}

// A record of type `tipo` whose every field has its layout width: zeros in
// the numeric ones, "A" in the others.
static QByteArray record(const QString &tipo)
{
    const LayoutTable &table = LayoutTable::builtIn();
    const int first = table.locate(u"Tipo", tipo);
    QByteArray line;
    for (int r = first; r <= table.groupLastRow(first); ++r) {
        line.resize(table.row(r).ini - 1, ' ');
        line += QByteArray(table.row(r).tamanho, table.row(r).formato == u"N"_s ? '0' : 'A');
    }
    return line.replace(0, 2, tipo.toLatin1());
}

/// Record 10 or 90 of a taxpayer of São Paulo whose keys have the right
/// check digits; record 10 with its codes (agreement, nature, purpose).
static QByteArray informant(const QString &tipo)
{
    QByteArray line = record(tipo).replace(2, 28, "28436852000145110042490114  ");
    if (tipo == u"10"_s)
        line.replace(95, 2, "SP").replace(123, 3, "331");
    return line;
}

void ViewerCommandsTest::validarPrintsEveryFinding()
{
    // Record 10 whose "Data Final" (columns 116-123) is no calendar date;
    // records 11 and 90 in order.
    const QByteArray r10 = informant(u"10"_s).replace(107, 16, "2005020120050231");
    const QByteArray r90 = informant(u"90"_s).replace(30, 10, "9900000003").replace(125, 1, "1");
    const QString path = m_dir.filePath(u"validar.txt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(r10 + "\r\n" + record(u"11"_s) + "\r\n" + r90 + "\r\n");
    file.close();

    const Result r = run({u"validar"_s, path});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.out, u"1:116-123: erro: Data Final: Data inválida: \"20050231\" (formato "
                    u"AAAAMMDD).\n1 erro, 0 avisos em 3 linhas\n"_s);
    QCOMPARE(r.code, 1);

    const Result json = run({u"validar"_s, path, u"--json"_s});
    QCOMPARE(json.code, 1);
    QVERIFY2(json.out.contains(u"\"field\": \"Data Final\""_s), qPrintable(json.out));
    QCOMPARE(json.err, u"1 erro, 0 avisos em 3 linhas\n"_s);

    const Result missing = run({u"validar"_s, m_dir.filePath(u"nada.txt"_s)});
    QCOMPARE(missing.code, 2);
    QVERIFY2(missing.err.contains(u"nada.txt"_s), qPrintable(missing.err));
}

void ViewerCommandsTest::validarListsEveryErroAfterManyAvisos()
{
    // More avisos than the list keeps (records 75 of codes, in order, that no
    // record uses), then record 90 on the last line with two erros: the grand
    // total is wrong and type 75 is not totalled.
    constexpr int Avisos = 5000 + 10;
    const QByteArray r75 = record(u"75"_s).replace(2, 16, "2005120120051231");
    const QByteArray r90 = informant(u"90"_s).replace(30, 10, "9900000003").replace(125, 1, "1");
    QByteArray bytes =
        informant(u"10"_s).replace(107, 16, "2005120120051231") + "\r\n" + record(u"11"_s) + "\r\n";
    for (int i = 0; i < Avisos; ++i)
        bytes += QByteArray(r75).replace(18, 14,
                                         "P" + QByteArray::number(i + 1).rightJustified(13, '0')) +
                 "\r\n";
    bytes += r90 + "\r\n";
    const QString path = m_dir.filePath(u"muitos-avisos.txt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    const Result r = run({u"validar"_s, path});
    QCOMPARE(r.code, 1);
    const int last = Avisos + 3;
    QVERIFY2(r.out.contains(u"\n%1:31-32: erro: Tipo a Ser Totalizado: O tipo 75 (%2 linhas) não "
                            u"está totalizado no registro 90.\n"_s.arg(last)
                                .arg(Avisos)),
             qPrintable(r.out.right(600)));
    QVERIFY2(r.out.contains(u"\n%1:33-40: erro: Total de Registros: O total geral (tipo 99) é 3, "
                            u"mas o arquivo tem %1 linhas.\n"_s.arg(last)),
             qPrintable(r.out.right(600)));
    QCOMPARE(r.out.count(u": aviso: Código de Mercadoria/Serviço: "_s), 5000);
    QVERIFY2(
        r.out.endsWith(u"\n(lista limitada: fora dela, apenas contados, 10 avisos; todos os "
                       u"erros estão na lista)\n2 erros, %1 avisos em %2 linhas\n"_s.arg(Avisos)
                           .arg(last)),
        qPrintable(r.out.right(600)));
}

void ViewerCommandsTest::validarWritesLongReportsWholeAndInOrder()
{
    // Thousands of findings, with accents: 3,000 records 10, each with an
    // impossible "Data Final" and each after the first out of place (the
    // second also where record 11 belongs), and no record 90 at the end:
    // 6,001 erros.
    constexpr int Lines = 3000;
    constexpr int Erros = 6001;
    const QByteArray r10 = informant(u"10"_s).replace(107, 16, "2005020120050231");
    QByteArray bytes;
    for (int i = 0; i < Lines; ++i)
        bytes += r10 + "\r\n";
    const QString path = m_dir.filePath(u"longo.txt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
#ifdef Q_OS_WIN
    const QByteArray lineEnd = "\r\n"; // standard output and error in text mode
#else
    const QByteArray lineEnd = "\n";
#endif
    const auto raw = [&](const QStringList &args) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        if (!startProcess(process, QStringLiteral(DUVTOOL_PATH), args) ||
            !process.waitForFinished(120000))
            return QByteArray("(did not run)");
        return process.readAll();
    };
    const QByteArray summary = "6001 erros, 0 avisos em 3000 linhas" + lineEnd;

    const QByteArray text = raw({u"validar"_s, path});
    const QByteArray dataFinal =
        ": erro: Data Final: Data inv\xc3\xa1lida: \"20050231\" (formato AAAAMMDD)." + lineEnd;
    QVERIFY2(text.startsWith("1:116-123" + dataFinal), text.left(300).constData());
    QCOMPARE(text.count(dataFinal), Lines);
    QCOMPARE(text.count(lineEnd), Erros + 1);
    QCOMPARE(text.count('\n'), Erros + 1); // no line end but the system's
    QVERIFY2(text.endsWith(lineEnd + "3000:116-123" + dataFinal +
                           "3000:1-2: erro: Tipo: Falta o registro 90 (totais) no fim do arquivo." +
                           lineEnd + summary),
             text.right(300).constData());

    // JSON on standard output, then the summary on standard error: the
    // whole array comes first.
    const QByteArray json = raw({u"validar"_s, path, u"--json"_s});
    QVERIFY2(json.endsWith("]" + lineEnd + summary), json.right(300).constData());
    QCOMPARE(json.count("\"field\": \"Data Final\""), Lines);
    QCOMPARE(json.count(summary), 1);
}

// locate and validar count the lines of a file alike: a line end closing
// the file starts no line of its own, nor does a byte 26 after it.
void ViewerCommandsTest::locateCountsLinesAsValidar_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("last"); // the last line's first two characters
    QTest::newRow("ends in CR LF") << QByteArray("10\r\n90\r\n") << 2 << u"90"_s;
    QTest::newRow("no line end at the end") << QByteArray("10\r\n90") << 2 << u"90"_s;
    QTest::newRow("ends in a lone LF") << QByteArray("10\n90\n") << 2 << u"90"_s;
    QTest::newRow("ends in a lone CR") << QByteArray("10\r90\r") << 2 << u"90"_s;
    QTest::newRow("an empty line at the end") << QByteArray("10\r\n90\r\n\r\n") << 3 << QString();
    QTest::newRow("end-of-file mark") << QByteArray("10\r\n90\r\n\x1a") << 2 << u"90"_s;
    QTest::newRow("end-of-file mark on the line") << QByteArray("10\r\n90\x1a") << 2 << u"90"_s;
}

void ViewerCommandsTest::locateCountsLinesAsValidar()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, lines);
    QFETCH(QString, last);
    const QString name = m_dir.filePath(u"linhas.txt"_s);
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();

    const Result checked = run({u"validar"_s, name});
    QVERIFY2(checked.out.endsWith(u" em %1 linhas\n"_s.arg(lines)), qPrintable(checked.out));
    const Result past = run({u"locate"_s, name, QString::number(lines + 1), u"0"_s});
    QCOMPARE(past.code, 1);
    QVERIFY2(past.err.contains(u"não tem a linha %1 (tem %2 linhas)"_s.arg(lines + 1).arg(lines)),
             qPrintable(past.err));
    // The last line is there, whole and without the mark.
    const Result home = run({u"locate"_s, name, QString::number(lines), u"0"_s, u"36"_s});
    QCOMPARE(home.code, 0);
    if (last.isEmpty())
        QCOMPARE(home.out, QString());
    else
        QVERIFY2(home.out.contains(u"Registro Tipo: %1\n"_s.arg(last)), qPrintable(home.out));
    const Result end = run({u"locate"_s, name, QString::number(lines), u"3"_s});
    QCOMPARE(end.code, 1);
    QVERIFY2(end.err.contains(u"que tem %1 caracteres"_s.arg(last.size())), qPrintable(end.err));
}

#include "ViewerCommandsTest.moc"

QTEST_GUILESS_MAIN(ViewerCommandsTest)
