// DUVViewer's speed and memory on a large fiscal file. Not a test: prints
// figures. Makes a file of mixed record types, then measures in separate
// processes (so that each process's memory is its own):
//   - the viewer's window opening the file until it is usable, and the
//     process's memory then;
//   - the same file in a QPlainTextEdit, the standard widget, for reference;
//   - the whole-file check as `duvtool validar` runs it, reading the file a
//     block at a time, and the process's peak memory then;
//   - the whole command `duvtool validar FILE`, started as a user starts it:
//     its wall-clock time (the best and the median of 5 runs) and its peak
//     memory;
// and in this process the field locator's time per run and the whole-file
// check of text in memory (Arquivo > Validar).
//
//   viewer_bench [LINES] [FOLDER] [--no-reference] [--validator]
//   viewer_bench --write FILE [LINES]
//   viewer_bench --operations [MB] [FOLDER]
//   (default 1000000 lines; --validator measures the check alone; --write
//   only makes the file, to time `duvtool validar` on it from a shell;
//   --operations times, in the window, each operation a user starts on a
//   clean inventory file of MB megabytes (default 100) whose record 90 is
//   wrong: open, Arquivo > Validar to its list, find, "Corrigir totais",
//   save; the ones that run on the GUI thread are those to keep near a
//   second)

#include "FieldLocator.h"
#include "FindingsModel.h"
#include "FileValidator.h"
#include "LayoutTable.h"
#include "PeakMemory.h"
#include "ScriptedPrompts.h"
#include "TextEditor.h"
#include "ValidationPanel.h"
#include "ViewerWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace viewer;
using namespace viewer::ui;

namespace {

QTextStream out(stdout);

/// What this process holds now, in bytes (Linux: VmRSS, Windows: the
/// working set); -1 where it cannot be read.
qint64 residentBytes()
{
    const qint64 bytes = PeakMemory::current();
    return bytes > 0 ? bytes : -1;
}

/// The largest this process has been so far, in bytes; -1 where unknown.
qint64 peakBytes()
{
    const qint64 bytes = PeakMemory::peak();
    return bytes > 0 ? bytes : -1;
}

QString megabytes(qint64 bytes)
{
    return bytes < 0 ? u"n/a"_s : QString::number(double(bytes) / 1e6, 'f', 1) + u" MB"_s;
}

/// One record layout of the table, to make lines of.
struct Layout
{
    int firstRow;
    int lastRow;
    QByteArray tipo;
    QByteArray subtipo;
    int detalhe = -1;
};

std::vector<Layout> layoutsOf(const LayoutTable &table)
{
    std::vector<Layout> layouts;
    for (int r = 0; r < table.rowCount(); ++r) {
        if (table.row(r).ini != 1)
            continue;
        Layout l{r, table.groupLastRow(r), table.row(r).conteudo.toLatin1(), {}, -1};
        if (l.tipo == "60")
            l.subtipo = table.row(r + 1).conteudo.toLatin1();
        if (l.tipo == "88") {
            l.subtipo = table.row(r + 2).conteudo.toLatin1();
            l.detalhe = table.row(r + 3).conteudo.toInt();
        }
        layouts.push_back(l);
    }
    return layouts;
}

/// A line that follows a layout: digits in numeric fields, letters in the
/// others, the keys where they belong.
QByteArray makeLine(const LayoutTable &table, const Layout &layout, qint64 number,
                    QRandomGenerator &random)
{
    QByteArray line;
    for (int r = layout.firstRow; r <= layout.lastRow; ++r) {
        const LayoutRow &row = table.row(r);
        line.resize(row.ini - 1, ' ');
        const bool numeric = row.formato == u"N"_s;
        for (int i = 0; i < row.tamanho; ++i)
            line += numeric ? char('0' + random.bounded(10)) : char('A' + random.bounded(26));
    }
    line.replace(0, 2, layout.tipo);
    if (layout.tipo == "60")
        line[2] = layout.subtipo[0];
    if (layout.tipo == "88") {
        line.replace(2, 9, QByteArray::number(number % 1000000000).rightJustified(9, '0'));
        line.replace(11, 2, layout.subtipo);
        line.replace(13, 2, QByteArray::number(layout.detalhe).rightJustified(2, '0'));
    }
    return line;
}

/// Picks layouts as a large taxpayer's file has them: mostly documents (50,
/// 54) and inventory (74, 75), a share of type-88 records of every kind.
const Layout &pick(const std::vector<Layout> &layouts, QRandomGenerator &random)
{
    auto byType = [&](const char *tipo) -> const Layout & {
        std::vector<const Layout *> matches;
        for (const Layout &l : layouts) {
            if (l.tipo == tipo)
                matches.push_back(&l);
        }
        return *matches[random.bounded(int(matches.size()))];
    };
    const int dice = random.bounded(100);
    if (dice < 30)
        return byType("50");
    if (dice < 55)
        return byType("54");
    if (dice < 65)
        return byType("74");
    if (dice < 70)
        return byType("75");
    if (dice < 85)
        return byType("88");
    return layouts[random.bounded(int(layouts.size()))];
}

qint64 makeFile(const QString &path, qint64 lines)
{
    const LayoutTable &table = LayoutTable::builtIn();
    const auto layouts = layoutsOf(table);
    QRandomGenerator random(415);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
    QByteArray block;
    block += makeLine(table, layouts.front(), 0, random) + "\r\n";
    for (qint64 i = 1; i < lines; ++i) {
        block += makeLine(table, pick(layouts, random), i, random) + "\r\n";
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    return file.size();
}

/// A clean inventory file of `lines` lines, as the inventory tool writes
/// one: records 10 and 11 of a taxpayer with valid keys, one record 74 and
/// one record 75 per item (codes in order, value = quantity x unit value),
/// record 90 with the counts. The whole-file check finds nothing in it.
QByteArray cleanInventory(qint64 lines)
{
    const QByteArray head10 = "102843685200014518042166854104SUPERMERCADO CENTRAL LTDA          "
                              "Petrolina                     PE873442239820051201200512313311";
    const QByteArray head11 = "11Avenida Boa Viagem                02123                      "
                              "Casa Forte     56377386Antonia Ribeiro Lobo        008735192840";
    const QByteArray tail74 = "00000001300000000000131170100000000000000                         "
                              "                                    10000000000100900000";
    const QByteArray tail75 = "        Arroz agulhinha tipo 1 Nordestino                    PCT   "
                              "000000000000000000000000000              000000";
    const qint64 items = qMax<qint64>(0, (lines - 3) / 2);
    QByteArray out;
    out.reserve((128 * 2 + 2) * (items + 2));
    out += head10 + "\r\n" + head11 + "\r\n";
    const auto code = [](qint64 i) { return QByteArray::number(100000000 + i).leftJustified(14); };
    for (qint64 i = 0; i < items; ++i)
        out += "7420051231" + code(i) + tail74 + "\r\n";
    for (qint64 i = 0; i < items; ++i)
        out += "752005120120051231" + code(i) + tail75 + "\r\n";
    const auto count = [](qint64 n) { return QByteArray::number(n).rightJustified(8, '0'); };
    QByteArray line90 = "90" + head10.mid(2, 28) + "74" + count(items) + "75" + count(items) +
                        "99" + count(2 * items + 3);
    out += line90.leftJustified(125) + "1\r\n";
    return out;
}

void line(const QString &what, const QString &figure)
{
    out << Qt::left << qSetFieldWidth(52) << what << qSetFieldWidth(0) << figure << Qt::endl;
}

QString ms(qint64 nanoseconds)
{
    return QString::number(double(nanoseconds) / 1e6, 'f', 0) + u" ms"_s;
}

/// In a child process: the viewer's window opens the file.
int measureWindow(const QString &path)
{
    const qint64 size = QFileInfo(path).size();
    ScriptedPrompts prompts;
    TForm1 window(prompts);
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    const qint64 before = residentBytes();

    QElapsedTimer clock;
    clock.start();
    window.openFile(path);
    window.RichEdit1->viewport()->repaint();
    QApplication::processEvents();
    const qint64 openNs = clock.nsecsElapsed();
    const qint64 after = residentBytes();
    line(u"Viewer: open until usable"_s, ms(openNs));
    line(u"Viewer: process memory after open"_s,
         megabytes(after) +
             u" (%1 x the file; %2 before opening)"_s.arg(
                 QString::number(double(after) / double(size), 'f', 2), megabytes(before)));

    TextEditor *editor = window.RichEdit1;
    clock.restart();
    editor->setCaret(editor->document().end());
    editor->ensureCaretVisible();
    editor->viewport()->repaint();
    line(u"Viewer: jump to the last line and draw"_s, ms(clock.nsecsElapsed()));

    clock.restart();
    window.runLocator(VirtualKey::End);
    editor->viewport()->repaint();
    line(u"Viewer: one caret event (locator, status, grid)"_s,
         QString::number(double(clock.nsecsElapsed()) / 1e3, 'f', 0) + u" us"_s);

    clock.restart();
    const auto found = editor->document().find(u"texto que não está"_s, TextPosition{});
    line(u"Viewer: search the whole text, not found"_s,
         ms(clock.nsecsElapsed()) + (found ? u" (found?)"_s : QString()));

    clock.restart();
    editor->setCaret({500000, 3});
    editor->insertText(u"X");
    line(u"Viewer: type one character mid-file"_s,
         QString::number(double(clock.nsecsElapsed()) / 1e3, 'f', 0) + u" us"_s);
    clock.restart();
    editor->insertText(u"\n");
    line(u"Viewer: split a line mid-file"_s,
         QString::number(double(clock.nsecsElapsed()) / 1e3, 'f', 0) + u" us"_s);

    clock.restart();
    window.saveFileAs(path + u".saved"_s);
    line(u"Viewer: save (Windows-1252, CR LF, safe)"_s, ms(clock.nsecsElapsed()));
    QFile::remove(path + u".saved"_s);
    return 0;
}

/// In a child process: the window's operations on `path`, each from its
/// start to its outcome, as a user runs them one after the other.
int measureOperations(const QString &path)
{
    ScriptedPrompts prompts;
    TForm1 window(prompts);
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    out << "File: " << megabytes(QFileInfo(path).size()) << Qt::endl;

    QElapsedTimer clock;
    clock.start();
    window.openFile(path);
    window.RichEdit1->viewport()->repaint();
    QApplication::processEvents();
    line(u"Operations: open until usable (GUI thread)"_s, ms(clock.nsecsElapsed()));

    // Arquivo > Validar: the text's bytes are taken on the GUI thread, the
    // check runs on the worker, its list is shown on the GUI thread.
    ValidationPanel &dock = *window.ValidationDock;
    QEventLoop wait;
    QObject::connect(&dock, &ValidationPanel::finished, &wait, &QEventLoop::quit);
    clock.restart();
    const QByteArray bytes = window.RichEdit1->document().bytesForCheck();
    line(u"Operations: Validar, copy of the text (GUI thread)"_s, ms(clock.nsecsElapsed()));
    clock.restart();
    window.validar();
    const qint64 startNs = clock.nsecsElapsed();
    wait.exec();
    line(u"Operations: Validar to its list (worker)"_s,
         ms(clock.nsecsElapsed()) +
             u" (%1 on the GUI thread to start it; %2 findings)"_s.arg(ms(startNs))
                 .arg(dock.model()->result().errors + dock.model()->result().warnings));

    clock.restart();
    const auto found = window.RichEdit1->document().find(u"texto que não está"_s, TextPosition{});
    line(u"Operations: find, not found: all (GUI thread)"_s,
         ms(clock.nsecsElapsed()) + (found ? u" (found?)"_s : QString()));

    const qsizetype before = prompts.asked.size();
    clock.restart();
    window.fixRecord90Totals();
    line(u"Operations: Corrigir totais (GUI thread)"_s,
         ms(clock.nsecsElapsed()) + (prompts.asked.size() != before
                                         ? u" (it asked: %1)"_s.arg(prompts.asked.last().text)
                                         : u" (record 90 rewritten)"_s));

    // Edited, the text is written out anew for the check.
    clock.restart();
    window.validar();
    const qint64 editedNs = clock.nsecsElapsed();
    wait.exec();
    line(u"Operations: Validar an edited text (worker)"_s,
         ms(clock.nsecsElapsed()) + u" (%1 on the GUI thread to start it)"_s.arg(ms(editedNs)));

    clock.restart();
    window.saveFileAs(path + u".saved"_s);
    line(u"Operations: save (GUI thread)"_s, ms(clock.nsecsElapsed()));
    QFile::remove(path + u".saved"_s);
    return 0;
}

/// In a child process: the check as duvtool validar runs it, the file read
/// a block at a time.
int measureValidateFile(const QString &path)
{
    const qint64 before = residentBytes();
    QElapsedTimer clock;
    clock.start();
    const ValidationResult result = FileValidator().validateFile(path);
    const qint64 ns = clock.nsecsElapsed();
    const qint64 peak = peakBytes();
    line(u"duvtool validar: check read from the file"_s,
         ms(ns) + u" (%1 erros, %2 avisos)"_s.arg(result.errors).arg(result.warnings));
    line(u"duvtool validar: peak process memory"_s,
         megabytes(peak) + u" (%1 before the check)"_s.arg(megabytes(before)));
    return 0;
}

/// In a child process (whose only children are the commands it starts):
/// `duvtool validar FILE`, the whole command as a user starts it, from the
/// start of the process to its end.
int measureDuvtoolCommand(const QString &path)
{
    const QString duvtool = qEnvironmentVariable("DUVTOOL", QStringLiteral(DUVTOOL_PATH));
    constexpr int Runs = 5;
    std::vector<qint64> times;
    qint64 peak = -1;
    int code = -1;
    for (int run = 0; run < Runs; ++run) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        process.start(duvtool, {u"validar"_s, path});
        PeakMemory::ChildWatch watch(process);
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
            line(u"duvtool validar"_s, u"could not run %1"_s.arg(duvtool));
            return 1;
        }
        times.push_back(clock.nsecsElapsed());
        peak = std::max(peak, watch.peak());
        code = process.exitCode();
    }
    std::sort(times.begin(), times.end());
    // Named by the file, so that the runs on the two files stay apart.
    const QString command = u"duvtool validar "_s + QFileInfo(path).fileName();
    line(command + u": the whole command"_s,
         u"best %1, median %2 of %3 runs (exit code %4)"_s.arg(ms(times.front()))
             .arg(ms(times[times.size() / 2]))
             .arg(Runs)
             .arg(code));
    line(command + u": peak memory"_s, megabytes(peak));
    return 0;
}

/// In a child process: the standard plain-text widget, for reference.
int measurePlainTextEdit(const QString &path)
{
    const qint64 size = QFileInfo(path).size();
    QPlainTextEdit edit;
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.resize(1000, 700);
    edit.show();
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        edit.setPlainText(QString::fromLatin1(file.readAll()));
    }
    edit.viewport()->repaint();
    QApplication::processEvents();
    const qint64 openNs = clock.nsecsElapsed();
    const qint64 after = residentBytes();
    line(u"QPlainTextEdit: open until usable"_s, ms(openNs));
    line(u"QPlainTextEdit: process memory after open"_s,
         megabytes(after) +
             u" (%1 x the file)"_s.arg(QString::number(double(after) / double(size), 'f', 2)));
    return 0;
}

void measureLocator(qint64 lines)
{
    const LayoutTable &table = LayoutTable::builtIn();
    const auto layouts = layoutsOf(table);
    QRandomGenerator random(88);
    struct Sample
    {
        QString text;
        bool deep88;
    };
    std::vector<Sample> samples;
    const int sampleLines = int(qMin<qint64>(lines, 20000));
    for (int i = 0; i < sampleLines; ++i) {
        const Layout &layout = pick(layouts, random);
        samples.push_back({QString::fromLatin1(makeLine(table, layout, i, random)),
                           layout.tipo == "88" && layout.firstRow > 540});
    }
    const quint16 keys[] = {VirtualKey::End, VirtualKey::Right, VirtualKey::Left, VirtualKey::Down,
                            VirtualKey::Home};
    std::vector<double> all;
    std::vector<double> deep;
    int found = 0;
    for (int run = 0; run < 200000; ++run) {
        const Sample &sample = samples[std::size_t(random.bounded(int(samples.size())))];
        const qsizetype x = random.bounded(int(sample.text.size()) + 1);
        const quint16 key = keys[random.bounded(5)];
        const auto start = std::chrono::steady_clock::now();
        const FieldLocation location = FieldLocator::locateField(table, sample.text, run, x, key);
        const auto end = std::chrono::steady_clock::now();
        found += location.found;
        const double us = std::chrono::duration<double, std::micro>(end - start).count();
        all.push_back(us);
        if (sample.deep88)
            deep.push_back(us);
    }
    auto percentile = [](std::vector<double> v, double p) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[std::size_t(p * double(v.size() - 1))];
    };
    auto us = [](double v) { return QString::number(v, 'f', 2) + u" us"_s; };
    line(u"Locator: median over %1 runs"_s.arg(all.size()), us(percentile(all, 0.5)));
    line(u"Locator: 99th percentile"_s, us(percentile(all, 0.99)));
    line(u"Locator: median, type-88 lines from row 541 on"_s, us(percentile(deep, 0.5)));
    line(u"Locator: runs that found a field"_s, QString::number(found));
}

/// The whole-file check on the benchmark's file (random values: many
/// findings, most past the list's limit) and on a clean inventory file.
void measureValidator(const QString &path, qint64 lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    const QByteArray bytes = file.readAll();
    const FileValidator validator;
    const qint64 before = residentBytes();
    QElapsedTimer clock;
    clock.start();
    const ValidationResult mixed = validator.validate(bytes);
    const qint64 mixedNs = clock.nsecsElapsed();
    const qint64 after = residentBytes();
    line(u"Validator: %1 lines of random values"_s.arg(lines),
         ms(mixedNs) + u" (%1 erros, %2 avisos, %3 listed)"_s.arg(mixed.errors)
                           .arg(mixed.warnings)
                           .arg(mixed.findings.size()));
    line(u"Validator: memory grown while checking"_s, megabytes(after - before));

    // Clean lines: an inventory file as the inventory tool writes it.
    const QByteArray clean = cleanInventory(lines);
    clock.restart();
    const ValidationResult result = validator.validate(clean);
    line(u"Validator: %1 clean lines (%2 MB)"_s.arg(clean.count('\n')).arg(clean.size() / 1000000),
         ms(clock.nsecsElapsed()) + u" (%1 findings)"_s.arg(result.errors + result.warnings));

    // One record 50 repeated on every line: each repeat names the first, in
    // one walk however long the run of repeats.
    const LayoutTable &table = LayoutTable::builtIn();
    const auto layouts = layoutsOf(table);
    const auto r50 = std::find_if(layouts.begin(), layouts.end(),
                                  [](const Layout &l) { return l.tipo == "50"; });
    QRandomGenerator random(50);
    const QByteArray repeated = makeLine(table, *r50, 0, random) + "\r\n";
    QByteArray same = makeLine(table, layouts.front(), 0, random) + "\r\n";
    same.reserve(same.size() + repeated.size() * (lines / 4));
    for (qint64 i = 0; i < lines / 4; ++i)
        same += repeated;
    clock.restart();
    const ValidationResult repeats = validator.validate(same);
    line(u"Validator: one record 50, %1 times"_s.arg(lines / 4),
         ms(clock.nsecsElapsed()) + u" (%1 findings)"_s.arg(repeats.errors + repeats.warnings));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(viewer::ui::ProgramTitle);
    QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"--open"_s)
        return measureWindow(args[2]);
    if (args.size() == 3 && args[1] == u"--qplaintextedit"_s)
        return measurePlainTextEdit(args[2]);
    if (args.size() == 3 && args[1] == u"--validate-file"_s)
        return measureValidateFile(args[2]);
    if (args.size() == 3 && args[1] == u"--duvtool-command"_s)
        return measureDuvtoolCommand(args[2]);
    if ((args.size() == 3 || args.size() == 4) && args[1] == u"--write"_s) {
        const qint64 count = args.size() == 4 ? args[3].toLongLong() : 1000000;
        const qint64 size = makeFile(args[2], count);
        out << "File: " << count << " lines of mixed record types, " << megabytes(size) << Qt::endl;
        return 0;
    }

    if (args.size() == 3 && args[1] == u"--operations-child"_s)
        return measureOperations(args[2]);
    if (args.size() >= 2 && args[1] == u"--operations"_s) {
        const qint64 megabytesWanted = args.size() > 2 ? args[2].toLongLong() : 100;
        QTemporaryDir temp(args.size() > 3 ? args[3] + u"/viewer-bench-XXXXXX"_s : QString());
        const QString path = temp.filePath(u"inventario.txt"_s);
        // 148 bytes a line; record 90 counts one record 74 too many.
        QByteArray text = cleanInventory(megabytesWanted * 1000000 / 148);
        const qsizetype at90 = text.lastIndexOf("\r\n90", text.size() - 3) + 2;
        text[at90 + 39] = text[at90 + 39] == '9' ? '8' : char(text[at90 + 39] + 1);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(path));
        file.close();
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QCoreApplication::applicationFilePath(), {u"--operations-child"_s, path});
        process.waitForFinished(-1);
        line(u"Goals"_s, u"what runs on the GUI thread about a second or less; the rest on a "
                         u"worker with its progress and Cancelar"_s);
        return process.exitCode();
    }

    const bool reference = !args.removeAll(u"--no-reference"_s);
    const bool validatorOnly = args.removeAll(u"--validator"_s) > 0;
    const qint64 lines = args.size() > 1 ? args[1].toLongLong() : 1000000;
    QTemporaryDir temp(args.size() > 2 ? args[2] + u"/viewer-bench-XXXXXX"_s : QString());
    const QString path = temp.filePath(u"fiscal.txt"_s);
    const qint64 size = makeFile(path, lines);
    out << "File: " << lines << " lines of mixed record types, " << megabytes(size) << Qt::endl;

    auto child = [&](const QString &mode) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QCoreApplication::applicationFilePath(), {mode, path});
        process.waitForFinished(-1);
    };
    if (!validatorOnly) {
        child(u"--open"_s);
        if (reference)
            child(u"--qplaintextedit"_s);
        measureLocator(lines);
    }
    child(u"--validate-file"_s);
    child(u"--duvtool-command"_s);
    {
        // The same command on a clean file of as many lines.
        const QString cleanPath = temp.filePath(u"inventario.txt"_s);
        QFile cleanFile(cleanPath);
        if (!cleanFile.open(QIODevice::WriteOnly) || cleanFile.write(cleanInventory(lines)) < 0)
            qFatal("cannot write %s", qPrintable(cleanPath));
        cleanFile.close();
        out << "Clean inventory file: records 10, 11, 74, 75 and 90" << Qt::endl;
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QCoreApplication::applicationFilePath(), {u"--duvtool-command"_s, cleanPath});
        process.waitForFinished(-1);
    }
    measureValidator(path, lines);
    line(u"Goals"_s, u"open < 2 s, memory < %1, locator median < 5 us, validator < 1 s"_s.arg(
                         megabytes(4 * size)));
    line(u"Goals, duvtool validar"_s,
         u"the whole command < 0.5 s, peak memory < 64 MB whatever the file's size"_s);
    return 0;
}
