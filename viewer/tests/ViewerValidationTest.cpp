#include "ViewerWindow.h"

#include "FindingsModel.h"
#include "FindDialog.h"
#include "LayoutTable.h"
#include "ScriptedPrompts.h"
#include "StatusPanels.h"
#include "TextEditor.h"
#include "ValidationPanel.h"

#include "WindowTestMain.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace viewer;
using namespace viewer::ui;

namespace {

/// A line of the layout of type `tipo`: zeros in numeric fields, letters in
/// the others.
QByteArray record(const QByteArray &tipo)
{
    const LayoutTable &table = LayoutTable::builtIn();
    const int first = table.locate(u"Tipo", QString::fromLatin1(tipo));
    QByteArray line;
    for (int r = first; r <= table.groupLastRow(first); ++r) {
        line.resize(table.row(r).ini - 1, ' ');
        line += QByteArray(table.row(r).tamanho, table.row(r).formato == u"N"_s ? '0' : 'A');
    }
    return line.replace(0, 2, tipo);
}

QByteArray with(QByteArray line, int column, const QByteArray &text)
{
    return line.replace(column - 1, text.size(), text);
}

/// Records 10, 11, two 50 and 90: clean.
QList<QByteArray> cleanLines()
{
    // A taxpayer of São Paulo and a partner there, with keys whose check
    // digits are right and the codes of the tables.
    constexpr char Keys[] = "28436852000145110042490114  ";
    const QByteArray r10 = with(
        with(with(with(record("10"), 3, Keys), 96, "SP"), 108, "2005120120051231"), 124, "331");
    QByteArray r50 = with(with(record("50"), 3, "11222333000181123456785004  "), 31, "20051215");
    r50 = with(with(with(with(r50, 39, "SP01"), 52, "1102T"), 126, "N"), 127, "20051216");
    // Two documents: the same one twice would be a record 50 repeated.
    return {r10, record("11"), r50, with(r50, 46, "000002"),
            with(with(with(record("90"), 3, Keys), 31, "50000000029900000005"), 126, "1")};
}

QByteArray joined(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &line : lines)
        out += line + "\r\n";
    return out;
}

/// Line 2 three columns too long, a letter in the "Número" of line 3 (columns
/// 46-51), and record 90 counting three records 50.
/// Record 10, then `count` records 50 with a letter in their "Número": a
/// text whose check takes a while and finds something on every line.
QByteArray manyFindings(int count)
{
    QByteArray big = record("10") + "\r\n";
    const QByteArray line = with(record("50"), 46, "X") + "\r\n";
    big.reserve(big.size() + line.size() * count);
    for (int i = 0; i < count; ++i)
        big += line;
    return big;
}

QByteArray damagedFile()
{
    QList<QByteArray> lines = cleanLines();
    lines[1] += "XYZ";
    lines[2] = with(lines[2], 46, "12A456");
    lines[4] = with(lines[4], 33, "00000003");
    return joined(lines);
}

} // namespace

/// Arquivo > Validar in DUVViewer's window: the findings list, its link to
/// the editor, copy and CSV; and the small fixes found while trying it.
class ViewerValidationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listsTheFindingsAndShowsThemInTheEditor();
    void walkingTheListLeavesTheTextAlone();
    void findingAboutTwoRecordsLeadsToTheOther();
    void f8StepsThroughTheFindings();
    void findingSelectsItsOwnColumns_data();
    void findingSelectsItsOwnColumns();
    void cleanFileSaysSo();
    void avisosPastTheLimitLeaveEveryErroListed();
    void checksUnsavedEdits();
    void anotherFileClearsTheList_data();
    void anotherFileClearsTheList();
    void copiesAndSavesCsv();
    void secondRunCancelsTheFirst();
    void cancelLeavesTheListAsItWas();
    void anotherFileDropsTheRunUnderWay();
    void closingTheWindowMidCheck_data();
    void closingTheWindowMidCheck();
    void fieldTextIsWholeAtTheFirstSize();
    void longFieldTextsEndInAnEllipsis();
    void replaceDialogMnemonicsAreDistinct();

private:
    QString writeFile(const QString &name, const QByteArray &data);
    void validate();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<TForm1> m_window;
};

void ViewerValidationTest::initTestCase()
{
    QCoreApplication::setApplicationName(viewer::ui::ProgramTitle);
}

void ViewerValidationTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_window = std::make_unique<TForm1>(*m_prompts);
    m_window->resize(1000, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void ViewerValidationTest::cleanup()
{
    if (m_window)
        m_window->RichEdit1->setModified(false);
    m_window.reset();
    m_prompts.reset();
    m_dir.reset();
}

QString ViewerValidationTest::writeFile(const QString &name, const QByteArray &data)
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
    return path;
}

void ViewerValidationTest::validate()
{
    m_window->RichEdit1->setFocus();
    QTest::keyClick(m_window->RichEdit1, Qt::Key_F9);
    QTRY_VERIFY(!m_window->ValidationDock->isRunning());
}

void ViewerValidationTest::listsTheFindingsAndShowsThemInTheEditor()
{
    TForm1 &w = *m_window;
    QVERIFY(!w.ValidationDock->isVisible());
    QVERIFY(w.openFile(writeFile(u"danificado.txt"_s, damagedFile())));
    validate();
    ValidationPanel &dock = *w.ValidationDock;
    QVERIFY(dock.isVisible());
    QCOMPARE(w.dockWidgetArea(&dock), Qt::BottomDockWidgetArea);
    QCOMPARE(dock.windowTitle(), u"Validação: 3 erros, 0 avisos"_s);
    FindingsModel &model = *dock.model();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 3);
    auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < FindingsModel::ColumnCount; ++c)
            cells << model.index(r, c).data().toString();
        return cells.join(u" | "_s);
    };
    QCOMPARE(row(0), u"2 | 127-129 | erro | Linha | Linha longa: 3 colunas além da última do "
                     u"registro (126)."_s);
    QCOMPARE(row(1), u"3 | 46-51 | erro | Número | Campo numérico com \"12A456\": só algarismos "
                     u"são aceitos."_s);
    QVERIFY(
        row(2).startsWith(u"5 | 33-40 | erro | Total de Registros | O registro 90 totaliza 3 "_s));

    // Enter on a finding: its field selected and named; the focus stays in
    // the list, which the release then goes to as well.
    QTableView *list = dock.FindingsList;
    list->setFocus();
    list->setCurrentIndex(model.index(1, 0));
    QTest::keyPress(list, Qt::Key_Return);
    QVERIFY(list->hasFocus());
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(w.RichEdit1->selectionStart(), (TextPosition{2, 45}));
    QCOMPARE(w.RichEdit1->selectedText(), u"12A456"_s);
    QCOMPARE(w.StatusBar1->text(0), u"Linha: 3"_s);
    QCOMPARE(w.StatusBar1->text(1), u"Coluna: 46-51 (6)"_s);
    QVERIFY(w.StatusBar2->text(0).startsWith(u"Campo: Número ("_s));

    // A double click on the last one: record 90's count.
    list->scrollTo(model.index(2, 0));
    const QRect cell = list->visualRect(model.index(2, 2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(w.RichEdit1->selectionStart(), (TextPosition{4, 32}));
    QCOMPARE(w.RichEdit1->selectedText(), u"00000003"_s);
    QCOMPARE(w.StatusBar1->text(1), u"Coluna: 33-40 (8)"_s);
    QCOMPARE(w.StatusBar1->text(2), u"Registro Tipo: 90"_s);
}

void ViewerValidationTest::findingAboutTwoRecordsLeadsToTheOther()
{
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(writeFile(u"limpo.txt"_s, joined(cleanLines()))));
    w.ValidationDock->show();
    ValidationResult result;
    result.lines = 5;
    result.errors = result.listedErrors = 2;
    result.findings = {
        {2, 3, 5, u"Logradouro"_s, u"Só desta linha."_s, Severity::Erro, {}, 0},
        {4, 46, 51, u"Número"_s, u"O mesmo documento que a linha 3."_s, Severity::Erro, {}, 3},
    };
    w.ValidationDock->model()->setResult(result);
    QTableView *list = w.ValidationDock->FindingsList;
    QAction *other = w.ValidationDock->OtherLineAction;
    QCOMPARE(other->text(), u"Ir para a &outra linha"_s);
    QVERIFY(list->actions().contains(other));
    list->setFocus();

    // A finding of one line: no other to go to; Ctrl+Enter is Enter, the
    // finding itself.
    list->setCurrentIndex(list->model()->index(0, 0));
    QVERIFY(!other->isEnabled());
    QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(w.RichEdit1->selectionStart(), (TextPosition{1, 2}));

    // Chosen, the finding's own columns; Ctrl+Enter, the other record.
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(w.RichEdit1->selectionStart(), (TextPosition{3, 45}));
    QVERIFY(other->isEnabled());
    QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(w.RichEdit1->caret(), (TextPosition{2, 0}));
    QCOMPARE(w.RichEdit1->selectedText(), QString::fromLatin1(cleanLines()[2]));
    QCOMPARE(w.StatusBar1->text(0), u"Linha: 3"_s);
    QCOMPARE(w.StatusBar1->text(2), u"Registro Tipo: 50"_s);
    QVERIFY(list->hasFocus());

    // Another text: the list is empty and the action off.
    QVERIFY(w.openFile(writeFile(u"outro.txt"_s, joined(cleanLines()))));
    QVERIFY(!other->isEnabled());
}

void ViewerValidationTest::walkingTheListLeavesTheTextAlone()
{
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(writeFile(u"danificado.txt"_s, damagedFile())));
    validate();
    const QString text = w.RichEdit1->toPlainText();
    const FindingsModel &model = *w.ValidationDock->model();
    QTableView *list = w.ValidationDock->FindingsList;
    // One click on the second finding: its columns selected in the editor.
    const QRect cell = list->visualRect(model.index(1, FindingsModel::Mensagem));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(w.RichEdit1->selectionStart(), (TextPosition{2, 45}));
    QCOMPARE(w.RichEdit1->selectedText(), u"12A456"_s);
    QCOMPARE(w.StatusBar1->text(0), u"Linha: 3"_s);
    QVERIFY(list->hasFocus());
    // Up, Enter, Down, Down, Enter: the list walked, the text unchanged.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(list->hasFocus());
    QCOMPARE(w.RichEdit1->selectionStart(), (TextPosition{1, 126}));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(list->hasFocus());
    QCOMPARE(w.RichEdit1->selectionStart(), (TextPosition{4, 32}));
    QCOMPARE(w.RichEdit1->toPlainText(), text);
    QVERIFY(!w.RichEdit1->isModified());
}

void ViewerValidationTest::f8StepsThroughTheFindings()
{
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(writeFile(u"danificado.txt"_s, damagedFile())));
    // Before any check there is nothing to step to.
    w.RichEdit1->setFocus();
    QTest::keyClick(w.RichEdit1, Qt::Key_F8);
    QVERIFY(!w.RichEdit1->hasSelection());
    validate();
    const FindingsModel &model = *w.ValidationDock->model();
    QTableView *list = w.ValidationDock->FindingsList;
    w.RichEdit1->setFocus();
    const QList<TextPosition> starts{{1, 126}, {2, 45}, {4, 32}};
    // F8 from the editor: the first, then each next one, round to the first.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(w.RichEdit1, Qt::Key_F8);
        QCOMPARE(w.RichEdit1->selectionStart(), starts[i % 3]);
        QCOMPARE(list->currentIndex().row(), i % 3);
        QVERIFY(w.RichEdit1->hasFocus());
    }
    // Shift+F8 back: round to the last.
    QTest::keyClick(w.RichEdit1, Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(w.RichEdit1->selectionStart(), starts[2]);
    QCOMPARE(list->currentIndex().row(), 2);
    QTest::keyClick(w.RichEdit1, Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(w.RichEdit1->selectionStart(), starts[1]);
    QCOMPARE(w.StatusBar1->text(0), u"Linha: 3"_s);
    QVERIFY(model.finding(list->currentIndex().row()));
}

void ViewerValidationTest::findingSelectsItsOwnColumns_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");   // from 0
    QTest::addColumn<int>("column"); // of the selection's start, from 0
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("campo");
    QList<QByteArray> lines = cleanLines();
    // Record 90's second pair (columns 41-50): no field of the layout there,
    // the locator's scan would run on to column 126.
    lines[4] = with(lines[4], 43, "00000009");
    QTest::newRow("record 90 past column 40")
        << joined(lines) << 4 << 42 << u"00000009"_s << u"Coluna: 43-50 (8)"_s
        << u"Campo: Total de Registros"_s;
    // One column of a wider field: that column, the field named.
    lines = cleanLines();
    lines[2] = with(lines[2], 44, "\t");
    QTest::newRow("control byte inside a field")
        << joined(lines) << 2 << 43 << u"\t"_s << u"Coluna: 43-45 (3)"_s << u"Campo: Série ("_s;
}

void ViewerValidationTest::findingSelectsItsOwnColumns()
{
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, selected);
    QFETCH(QString, coluna);
    QFETCH(QString, campo);
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(writeFile(u"achado.txt"_s, file)));
    validate();
    const FindingsModel &model = *w.ValidationDock->model();
    QCOMPARE(model.rowCount(), 1);
    QTableView *list = w.ValidationDock->FindingsList;
    list->setFocus();
    list->setCurrentIndex(model.index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(w.RichEdit1->selectionStart(), (TextPosition{line, column}));
    QCOMPARE(w.RichEdit1->selectedText(), selected);
    QCOMPARE(w.StatusBar1->text(0), u"Linha: %1"_s.arg(line + 1));
    QCOMPARE(w.StatusBar1->text(1), coluna);
    QVERIFY2(w.StatusBar2->text(0).startsWith(campo), qPrintable(w.StatusBar2->text(0)));
}

void ViewerValidationTest::cleanFileSaysSo()
{
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(writeFile(u"limpo.txt"_s, joined(cleanLines()))));
    w.Validar1->trigger();
    QTRY_VERIFY(!w.ValidationDock->isRunning());
    const FindingsModel &model = *w.ValidationDock->model();
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 0).data().toString(), u"Nenhum problema encontrado (5 linhas)"_s);
    QCOMPARE(w.ValidationDock->FindingsList->columnSpan(0, 0), FindingsModel::ColumnCount);
    QCOMPARE(w.ValidationDock->windowTitle(), u"Validação: 0 erros, 0 avisos"_s);
    // Enter on the note does nothing.
    w.ValidationDock->FindingsList->setCurrentIndex(model.index(0, 0));
    QTest::keyClick(w.ValidationDock->FindingsList, Qt::Key_Return);
    QVERIFY(!w.RichEdit1->hasSelection());
    QVERIFY(m_prompts->asked.isEmpty());
}

void ViewerValidationTest::avisosPastTheLimitLeaveEveryErroListed()
{
    // More avisos than the list keeps (records 75 of codes no record uses),
    // then record 90 on the last line: the type 75 it does not total and its
    // count of all lines, wrong.
    constexpr int Avisos = 5000 + 10;
    QList<QByteArray> lines = cleanLines();
    // Each a code of its own, in order, valid for the period, and used by
    // no record: a code more than the file needs.
    QList<QByteArray> unused;
    for (int i = 0; i < Avisos; ++i)
        unused << with(with(record("75"), 3, "2005120120051231"), 19,
                       "P" + QByteArray::number(i + 1).rightJustified(13, '0'));
    lines = lines.mid(0, 4) + unused + lines.mid(4);
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(writeFile(u"avisos.txt"_s, joined(lines))));
    validate();
    const FindingsModel &model = *w.ValidationDock->model();
    QCOMPARE(w.ValidationDock->windowTitle(),
             u"Validação: 2 erros, %1 avisos (fora da lista: 10 avisos)"_s.arg(Avisos));
    QCOMPARE(model.rowCount(), 5000 + 2 + 1);
    for (const int erro : {5000, 5001}) {
        QCOMPARE(model.index(erro, FindingsModel::Linha).data().toString(),
                 QString::number(lines.size()));
        QCOMPARE(model.index(erro, FindingsModel::Gravidade).data().toString(), u"erro"_s);
    }
    QCOMPARE(model.note(), u"Lista limitada: fora dela, apenas contados, 10 avisos; todos os "
                           u"erros estão na lista (2 erros, %1 avisos no total)."_s.arg(Avisos));
    QCOMPARE(model.noteRow(), 5002);
}

void ViewerValidationTest::anotherFileClearsTheList_data()
{
    QTest::addColumn<bool>("drop"); // dropped, or opened with Ctrl+A
    QTest::newRow("opened") << false;
    QTest::newRow("dropped") << true;
}

void ViewerValidationTest::anotherFileClearsTheList()
{
    QFETCH(bool, drop);
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(writeFile(u"danificado.txt"_s, damagedFile())));
    validate();
    const FindingsModel &model = *w.ValidationDock->model();
    QCOMPARE(model.rowCount(), 3);
    const QString other = writeFile(u"limpo.txt"_s, joined(cleanLines()));
    if (drop) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(other)});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&w, &enter);
        QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &dropped);
    } else {
        m_prompts->answer(other);
        QTest::keyClick(w.RichEdit1, Qt::Key_A, Qt::ControlModifier);
    }
    QCOMPARE(w.currentFileName(), other);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.hasResult());
    QCOMPARE(w.ValidationDock->windowTitle(), u"Validação"_s);
}

void ViewerValidationTest::checksUnsavedEdits()
{
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(writeFile(u"limpo.txt"_s, joined(cleanLines()))));
    // A letter typed into the CNPJ of line 4 (columns 3-16), not saved.
    w.RichEdit1->setCaret({3, 5});
    w.RichEdit1->setOverwriteMode(true);
    QTest::keyClicks(w.RichEdit1, u"X"_s);
    QVERIFY(w.RichEdit1->isModified());
    validate();
    const FindingsModel &model = *w.ValidationDock->model();
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, FindingsModel::Linha).data().toString(), u"4"_s);
    QCOMPARE(model.index(0, FindingsModel::Colunas).data().toString(), u"3-16"_s);
    QCOMPARE(model.index(0, FindingsModel::Campo).data().toString(), u"CNPJ"_s);
}

void ViewerValidationTest::copiesAndSavesCsv()
{
    TForm1 &w = *m_window;
    QVERIFY(w.openFile(writeFile(u"danificado.txt"_s, damagedFile())));
    validate();
    ValidationPanel &dock = *w.ValidationDock;
    QTableView *list = dock.FindingsList;
    list->setFocus();
    list->selectRow(1);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             u"Linha\tColunas\tGravidade\tCampo\tMensagem\n3\t46-51\terro\tNúmero\tCampo numérico "
             u"com \"12A456\": só algarismos são aceitos."_s);

    const QString csv = m_dir->filePath(u"achados.csv"_s);
    m_prompts->answer(csv);
    dock.SaveButton->click();
    QCOMPARE(m_prompts->asked.last().kind, ScriptedPrompts::Kind::SaveFile);
    QCOMPARE(m_prompts->asked.last().initial, m_dir->filePath(u"danificado_validacao.csv"_s));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBFLinha;Colunas;Gravidade;Campo;Mensagem\r\n"));
    QVERIFY(bytes.contains(u"3;46-51;erro;Número;\"Campo numérico com \"\"12A456\"\": só "
                           u"algarismos são aceitos.\"\r\n"_s.toUtf8()));
    QCOMPARE(bytes.count("\r\n"), 4);

    // A folder that does not exist: reported, nothing written.
    QVERIFY(!dock.saveCsv(m_dir->filePath(u"nao/existe.csv"_s)));
    QCOMPARE(m_prompts->asked.last().icon, Prompts::Icon::Error);
}

void ViewerValidationTest::secondRunCancelsTheFirst()
{
    ValidationPanel &dock = *m_window->ValidationDock;
    QSignalSpy finished(&dock, &ValidationPanel::finished);
    QByteArray big = record("10") + "\r\n";
    const QByteArray line = with(record("50"), 46, "X") + "\r\n";
    big.reserve(big.size() + line.size() * 200000);
    for (int i = 0; i < 200000; ++i)
        big += line;
    dock.start(big);
    QVERIFY(dock.isRunning());
    dock.start(joined(cleanLines()));
    QTRY_VERIFY(!dock.isRunning());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(dock.model()->result().lines, 5);
    QCOMPARE(dock.model()->rowCount(), 1);
    // The first run's thread ends soon after; nothing arrives from it.
    QTRY_VERIFY(!dock.hasThreads());
    QCOMPARE(finished.size(), 1);
    QVERIFY(!dock.ValidationProgress->isVisible());
}

void ViewerValidationTest::cancelLeavesTheListAsItWas()
{
    TForm1 &w = *m_window;
    ValidationPanel &dock = *w.ValidationDock;
    QVERIFY(w.openFile(writeFile(u"danificado.txt"_s, damagedFile())));
    validate();
    const QString before = dock.model()->toTabSeparated({});
    const QString title = dock.windowTitle();
    QCOMPARE(dock.model()->rowCount(), 3);
    QSignalSpy finished(&dock, &ValidationPanel::finished);
    QSignalSpy cancelled(&dock, &ValidationPanel::cancelled);

    // Run to its end, a large text's progress reaches the bar on the way.
    dock.start(manyFindings(4 * int(FileValidator::ProgressInterval)));
    QTRY_VERIFY(!dock.isRunning());
    QCOMPARE(finished.size(), 1);
    QVERIFY(dock.ValidationProgress->value() > 0);
    QVERIFY(!dock.ValidationProgress->isVisible());
    QVERIFY(dock.model()->toTabSeparated({}) != before);

    // Back to the damaged file's findings, then a large run cancelled.
    validate();
    QCOMPARE(dock.model()->toTabSeparated({}), before);
    dock.start(manyFindings(200000));
    QVERIFY(dock.isRunning());
    QCOMPARE(dock.windowTitle(), u"Validação: verificando ..."_s);
    QVERIFY(dock.CancelButton->isEnabled());
    dock.CancelButton->click();
    QVERIFY(!dock.CancelButton->isEnabled()); // asked once
    QTRY_VERIFY(!dock.isRunning());
    QCOMPARE(cancelled.size(), 1);
    QCOMPARE(finished.size(), 2);
    QCOMPARE(dock.model()->toTabSeparated({}), before);
    QCOMPARE(dock.windowTitle(), title);
    QVERIFY(!dock.ValidationProgress->isVisible());

    // The next run goes on as usual.
    validate();
    QCOMPARE(finished.size(), 3);
    QCOMPARE(dock.model()->toTabSeparated({}), before);
}

void ViewerValidationTest::anotherFileDropsTheRunUnderWay()
{
    TForm1 &w = *m_window;
    ValidationPanel &dock = *w.ValidationDock;
    QSignalSpy finished(&dock, &ValidationPanel::finished);
    QSignalSpy cancelled(&dock, &ValidationPanel::cancelled);
    QVERIFY(w.openFile(writeFile(u"grande.txt"_s, manyFindings(200000))));
    w.RichEdit1->setFocus();
    QTest::keyClick(w.RichEdit1, Qt::Key_F9);
    QVERIFY(dock.isRunning());
    QVERIFY(w.openFile(writeFile(u"limpo.txt"_s, joined(cleanLines()))));
    QVERIFY(!dock.isRunning());
    QVERIFY(!dock.hasThreads());
    // Whatever the dropped run had queued is not shown.
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 0);
    QCOMPARE(cancelled.size(), 0);
    QVERIFY(!dock.model()->hasResult());
    QCOMPARE(dock.windowTitle(), u"Validação"_s);
    validate();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(dock.model()->result().lines, 5);
}

void ViewerValidationTest::closingTheWindowMidCheck_data()
{
    QTest::addColumn<bool>("close"); // closed by the user first, or only destroyed
    QTest::newRow("closed") << true;
    QTest::newRow("destroyed") << false;
}

void ViewerValidationTest::closingTheWindowMidCheck()
{
    QFETCH(bool, close);
    TForm1 &w = *m_window;
    ValidationPanel &dock = *w.ValidationDock;
    QVERIFY(w.openFile(writeFile(u"grande.txt"_s, manyFindings(200000))));
    w.RichEdit1->setFocus();
    QTest::keyClick(w.RichEdit1, Qt::Key_F9);
    QVERIFY(dock.isRunning());
    if (close) {
        QVERIFY(w.close());
        QVERIFY(!dock.isRunning());
        QVERIFY(!dock.model()->hasResult());
    }
    m_window.reset();
    QCoreApplication::processEvents();
    QVERIFY(m_prompts->asked.isEmpty());
}

namespace {

/// The places where a panel's shown text breaks a line: after a word, never
/// inside one.
/// A line of record 88-35-00, whose field at columns 101-113 has the
/// layout's longest name and description.
QByteArray longestFieldLine()
{
    QByteArray line = "88000000001"
                      "3500";
    return line + QByteArray(152 - line.size(), '0');
}

bool breaksBetweenWords(const QString &shown, const QString &whole)
{
    qsizetype at = 0;
    for (const QString &line : shown.split(u'\n')) {
        at += line.size();
        if (at < whole.size() && at > 0 && whole[at - 1].isLetterOrNumber() &&
            whole[at].isLetterOrNumber())
            return false;
    }
    return true;
}

} // namespace

void ViewerValidationTest::fieldTextIsWholeAtTheFirstSize()
{
    // The longest name and description of the layout (record 88-35-00,
    // columns 101-113), in a window of the size it opens with.
    TForm1 w(*m_prompts);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.size(), QSize(748, 583));
    QVERIFY(w.openFile(writeFile(u"longo.txt"_s, longestFieldLine() + "\r\n")));
    w.RichEdit1->setCaret({0, 105});
    w.runLocator(35);
    const QString whole = w.StatusBar2->text(0);
    QVERIFY(whole.startsWith(u"Campo: Saldo Devedor Relativo à Faixa Incentivada"_s));
    QVERIFY(whole.endsWith(u"(com 2 decimais))"_s));
    QLabel *panel = w.StatusBar2->panel(0);
    QTRY_COMPARE(QString(panel->text()).remove(u'\n'), whole);
    QVERIFY2(panel->text().contains(u'\n'), qPrintable(panel->text()));
    QVERIFY2(breaksBetweenWords(panel->text(), whole), qPrintable(panel->text()));
    for (const QString &shownLine : panel->text().split(u'\n'))
        QVERIFY(panel->fontMetrics().horizontalAdvance(shownLine.trimmed()) <=
                panel->contentsRect().width());
    // The bar is as tall as the lines; the editor keeps the rest.
    QVERIFY(panel->height() >= 2 * panel->fontMetrics().height());
    QTRY_VERIFY(w.statusBar()->height() >= w.StatusBar1->height() + panel->height());

    // A short text again: one line.
    w.RichEdit1->setCaret({0, 1});
    w.runLocator(35);
    QCOMPARE(panel->text(), u"Campo: Tipo (88)"_s);
    QTRY_VERIFY(panel->height() < 2 * panel->fontMetrics().height());
}

void ViewerValidationTest::longFieldTextsEndInAnEllipsis()
{
    TForm1 &w = *m_window;
    w.resize(300, 500); // as narrow as the window goes
    QVERIFY(w.openFile(writeFile(u"longo.txt"_s, longestFieldLine() + "\r\n")));
    w.RichEdit1->setCaret({0, 105});
    w.runLocator(35);
    const QString whole = w.StatusBar2->text(0);
    QVERIFY(whole.startsWith(u"Campo: Saldo Devedor Relativo à Faixa Incentivada"_s));
    QLabel *panel = w.StatusBar2->panel(0);
    QTRY_VERIFY(panel->text().endsWith(u"…"_s));
    // At most three lines, the last cut after a whole word.
    const QString shown = QString(panel->text()).remove(u'\n').chopped(1);
    QVERIFY2(whole.startsWith(shown), qPrintable(panel->text()));
    QVERIFY2(!whole[shown.size() - 1].isLetterOrNumber() || !whole[shown.size()].isLetterOrNumber(),
             qPrintable(panel->text()));
    QVERIFY(breaksBetweenWords(panel->text(), whole));
    QCOMPARE(panel->text().count(u'\n'), 2);
    QCOMPARE(panel->toolTip(), whole);
    for (const QString &shownLine : panel->text().split(u'\n'))
        QVERIFY(panel->fontMetrics().horizontalAdvance(shownLine.trimmed()) <=
                panel->contentsRect().width());
    // Wide enough again: the whole text.
    w.resize(1400, 500);
    QTRY_COMPARE(QString(panel->text()).remove(u'\n'), whole);
}

void ViewerValidationTest::replaceDialogMnemonicsAreDistinct()
{
    QStringList keys;
    auto mnemonic = [](const QString &text) {
        const qsizetype at = text.indexOf(u'&');
        return at >= 0 && at + 1 < text.size() ? text.mid(at + 1, 1).toLower() : QString();
    };
    for (const QLabel *label : m_window->ReplaceDialog1->findChildren<QLabel *>())
        keys << mnemonic(label->text());
    for (const QAbstractButton *button :
         m_window->ReplaceDialog1->findChildren<QAbstractButton *>())
        keys << mnemonic(button->text());
    keys.removeAll(QString());
    QCOMPARE(keys.size(), 5);
    keys.removeDuplicates();
    QCOMPARE(keys.size(), 5);
}

DUV_WINDOW_TEST_MAIN(ViewerValidationTest)
#include "ViewerValidationTest.moc"
