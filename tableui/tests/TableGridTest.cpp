#include "Table.h"
#include "TableCursor.h"
#include "TableGrid.h"
#include "TableModel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

/// The grid as a user works it: typing in cells, leaving a changed row,
/// Escape, the pick list, title clicks and the column widths.
class TableGridTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each test function, and around each data row of a
    // data-driven one, so no test sees another's changes.
    void init();
    void cleanup();

    void columnsGetTheirWidthsAndCursorFollows();
    void leavingAChangedRowPostsIt();
    void refusedPostKeepsTheUserOnTheRow();
    void escapeCancelsTheRow();
    void pickListEditsThroughADropDown();
    void titleClickIsTold();
    void refusedMoveKeepsTheSelection_data();
    void refusedMoveKeepsTheSelection();
    void typedKeyChoosesFromThePickList();
    void pickListShowsItsEntriesWhole();
    void openEditorNeverOutlivesItsRow_data();
    void openEditorNeverOutlivesItsRow();
    void dataGridKeysAddAndDeleteRows();
    void refusedNumberStaysInItsEditor();

private:
    /// Types text into the current cell and confirms it with Enter.
    void typeInCurrentCell(const QString &text);
    /// Opens the current cell's editor and types text, leaving it open.
    void typeInOpenEditor(const QString &text);
    /// The descriptions of the rows, as the model shows them.
    QStringList shownDescriptions() const;

    std::unique_ptr<Table> m_table;
    TableCursor *m_cursor = nullptr; // the model's edit session
    std::unique_ptr<TableModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    std::unique_ptr<TableGrid> m_grid;
    int m_refusals = 0; // posts refused by the checks
};

void TableGridTest::init()
{
    m_table = std::make_unique<Table>();
    m_table->addIndex(IndexDef(u"PorCodigo"_s, {u"CodProd"_s}, IndexDef::Primary));
    m_table->createDataSet({FieldDef::string(u"CodProd"_s, 14), FieldDef::string(u"Desc"_s, 53),
                            FieldDef::string(u"CodTipoItem"_s, 1), FieldDef::float64(u"Quant"_s)});
    m_table->setActiveIndex(u"PorCodigo"_s);
    for (const QString &code : {u"P1"_s, u"P2"_s, u"P3"_s})
        m_table->insertRow({code, u"Item "_s + code});

    m_model = std::make_unique<TableModel>(*m_table);
    m_cursor = &m_model->cursor();
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    TableColumn code{u"CodProd"_s, u"Código do produto"_s};
    code.width = 122;
    TableColumn type{u"CodTipoItem"_s, u"Tipo de item"_s};
    type.width = 173;
    type.pickList = {{u"1"_s, u"1 - Mercadorias"_s}, {u"2"_s, u"2 - Matérias-primas"_s}};
    TableColumn quantity{u"Quant"_s, u"Quantidade"_s};
    quantity.displayFormat = u"#######0.000"_s;
    m_model->setColumns({code, TableColumn{u"Desc"_s, u"Descrição"_s}, type, quantity});
    m_model->setEditable(true);
    m_refusals = 0;
    // A store's checks: a description is required.
    m_model->setPostFunction([this](TableCursor &) {
        if (m_cursor->text(1).trimmed().isEmpty()) {
            ++m_refusals;
            return false;
        }
        m_cursor->post();
        return true;
    });

    m_grid = std::make_unique<TableGrid>();
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setTableModel(m_model.get());
    m_grid->resize(600, 300);
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

void TableGridTest::cleanup()
{
    m_grid.reset();
    m_tester.reset();
    m_model.reset();
    m_cursor = nullptr;
    m_table.reset();
}

// F2 opens the editor, which takes the focus, so the keys go to the focus widget rather than to
// the grid. A failing QVERIFY here returns from this helper only; the calling test goes on.
void TableGridTest::typeInCurrentCell(const QString &text)
{
    QTest::keyClick(m_grid.get(), Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor);
    // Selecting the old text makes the typed one replace it instead of being added to it.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits in a queued call
}

// Without Enter the text stays in the editor and neither the model nor the table has it yet, which
// is the state the open editor tests need.
void TableGridTest::typeInOpenEditor(const QString &text)
{
    QTest::keyClick(m_grid.get(), Qt::Key_F2);
    auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(line);
    line->selectAll();
    QTest::keyClicks(line, text);
    // indexWidget() returns the open editor of a cell, so this proves that typing did not close
    // it.
    QVERIFY(m_grid->indexWidget(m_grid->currentIndex()));
}

// Reads through the model, so a row still being appended is included, and a null description comes
// out as an empty string.
QStringList TableGridTest::shownDescriptions() const
{
    QStringList descriptions;
    for (int row = 0; row < m_model->rowCount(); ++row)
        descriptions << m_model->index(row, 1).data().toString();
    return descriptions;
}

void TableGridTest::columnsGetTheirWidthsAndCursorFollows()
{
    QCOMPARE(m_grid->horizontalHeader()->sectionSize(0), 122);
    QCOMPARE(m_grid->horizontalHeader()->sectionSize(2), 173);
    QCOMPARE(m_grid->currentIndex().row(), 0);

    // The grid follows the model's cursor, and the cursor the grid's.
    m_cursor->last();
    QCOMPARE(m_grid->currentIndex().row(), 2);
    m_grid->setCurrentIndex(m_model->index(1, 1));
    QCOMPARE(m_cursor->recNo(), 1);

    // Widths come back after a reset.
    m_table->emptyTable();
    m_cursor->append();
    m_cursor->field(0).setText(u"P9"_s);
    m_cursor->field(1).setText(u"Nove"_s);
    m_cursor->post();
    QCOMPARE(m_grid->horizontalHeader()->sectionSize(0), 122);
}

void TableGridTest::leavingAChangedRowPostsIt()
{
    m_grid->setFocus();
    m_grid->setCurrentIndex(m_model->index(0, 1));
    typeInCurrentCell(u"Caixa"_s);
    QCOMPARE(m_cursor->state(), TableCursor::State::Edit);
    QCOMPARE(m_model->index(0, 1).data().toString(), u"Caixa"_s);

    QTest::keyClick(m_grid.get(), Qt::Key_Down);
    QCOMPARE(m_cursor->state(), TableCursor::State::Browse);
    QCOMPARE(m_table->textAt(0, 1), u"Caixa"_s);
    QCOMPARE(m_cursor->recNo(), 1);
    QCOMPARE(m_grid->currentIndex().row(), 1);

    // A changed key moves the row; the user lands on the row chosen.
    m_grid->setCurrentIndex(m_model->index(0, 0));
    typeInCurrentCell(u"P4"_s);
    m_grid->setCurrentIndex(m_model->index(1, 1)); // P2, which moves up to 0
    QCOMPARE(m_table->textAt(2, 0), u"P4"_s);
    QCOMPARE(m_grid->currentIndex().data().toString(), u"Item P2"_s);
    QCOMPARE(m_cursor->text(0), u"P2"_s);
}

void TableGridTest::refusedPostKeepsTheUserOnTheRow()
{
    m_grid->setFocus();
    m_grid->setCurrentIndex(m_model->index(1, 1));
    typeInCurrentCell(u" "_s);
    QTest::keyClick(m_grid.get(), Qt::Key_Down);
    QCOMPARE(m_refusals, 1);
    QCOMPARE(m_grid->currentIndex().row(), 1);
    QCOMPARE(m_cursor->state(), TableCursor::State::Edit);
    QCOMPARE(m_cursor->recNo(), 1);

    typeInCurrentCell(u"Arruela"_s);
    QTest::keyClick(m_grid.get(), Qt::Key_Up);
    QCOMPARE(m_grid->currentIndex().row(), 0);
    QCOMPARE(m_table->textAt(1, 1), u"Arruela"_s);
}

void TableGridTest::escapeCancelsTheRow()
{
    m_grid->setFocus();
    m_grid->setCurrentIndex(m_model->index(2, 1));
    typeInCurrentCell(u"Outra"_s);
    QCOMPARE(m_cursor->state(), TableCursor::State::Edit);
    QTest::keyClick(m_grid.get(), Qt::Key_Escape);
    QCOMPARE(m_cursor->state(), TableCursor::State::Browse);
    QCOMPARE(m_model->index(2, 1).data().toString(), u"Item P3"_s);

    // An appended row disappears.
    QVERIFY(m_model->appendRow());
    QCOMPARE(m_grid->currentIndex().row(), 3);
    QTest::keyClick(m_grid.get(), Qt::Key_Escape);
    QCOMPARE(m_model->rowCount(), 3);
    QCOMPARE(m_grid->currentIndex().row(), 2);
}

void TableGridTest::pickListEditsThroughADropDown()
{
    m_grid->setFocus();
    m_grid->setCurrentIndex(m_model->index(0, 2));
    QTest::keyClick(m_grid.get(), Qt::Key_F2);
    auto *combo = qobject_cast<QComboBox *>(QApplication::focusWidget()->parentWidget());
    if (!combo)
        combo = qobject_cast<QComboBox *>(QApplication::focusWidget());
    QVERIFY(combo);
    QCOMPARE(combo->count(), 2);
    combo->setCurrentIndex(1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(m_cursor->text(2), u"2"_s);
    QCOMPARE(m_model->index(0, 2).data().toString(), u"2"_s);
}

void TableGridTest::titleClickIsTold()
{
    QSignalSpy clicked(m_grid.get(), &TableGrid::titleClicked);
    QHeaderView *header = m_grid->horizontalHeader();
    // The click goes to the header's viewport, so the point is worked out in viewport coordinates:
    // the left edge of section 1 plus half its width.
    const QPoint middle(header->sectionViewportPosition(1) + header->sectionSize(1) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked[0][0].toInt(), 1);
    QCOMPARE(clicked[0][1].toString(), u"Desc"_s);
}

// Four ways of leaving a row, all of which must end in the same state.
void TableGridTest::refusedMoveKeepsTheSelection_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("down key") << u"down"_s;
    QTest::newRow("down key from an open editor") << u"editor down"_s;
    QTest::newRow("click on another row") << u"click"_s;
    QTest::newRow("tab out of the last cell") << u"tab"_s;
}

// A move refused by the checks leaves the user where the row in edit is:
// current, selected, and the next keys go there.
void TableGridTest::refusedMoveKeepsTheSelection()
{
    QFETCH(QString, how);
    m_grid->setFocus();
    m_grid->setCurrentIndex(m_model->index(1, 1));
    typeInCurrentCell(u" "_s);
    QCOMPARE(m_cursor->state(), TableCursor::State::Edit);

    if (how == u"down"_s) {
        QTest::keyClick(m_grid.get(), Qt::Key_Down);
    } else if (how == u"editor down"_s) {
        typeInOpenEditor(u" "_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    } else if (how == u"click"_s) {
        const QRect cell = m_grid->visualRect(m_model->index(2, 0));
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cell.center());
    } else {
        m_grid->setCurrentIndex(m_model->index(1, m_model->columnCount() - 1));
        QTest::keyClick(m_grid.get(), Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCoreApplication::processEvents();

    QCOMPARE(m_refusals, 1);
    QCOMPARE(m_cursor->recNo(), 1);
    QCOMPARE(m_grid->currentIndex().row(), 1);
    const QModelIndexList selected = m_grid->selectionModel()->selectedIndexes();
    QVERIFY(!selected.isEmpty());
    for (const QModelIndex &index : selected)
        QCOMPARE(index.row(), 1);
    for (int column = 0; column < m_model->columnCount(); ++column)
        QVERIFY(!m_grid->indexWidget(m_model->index(2, column)));

    // Typing goes to the row in edit.
    m_grid->setFocus();
    m_grid->setCurrentIndex(m_model->index(1, 1));
    typeInCurrentCell(u"Porca"_s);
    QVERIFY(m_model->post());
    QCOMPARE(m_table->textAt(1, 1), u"Porca"_s);
    QCOMPARE(m_table->textAt(2, 1), u"Item P3"_s);
}

// A digit typed on a pick list cell chooses that entry, as typing replaces
// the value of any other cell.
void TableGridTest::typedKeyChoosesFromThePickList()
{
    m_cursor->edit();
    m_cursor->field(2).setText(u"1"_s);
    m_cursor->post();
    m_grid->setFocus();
    m_grid->setCurrentIndex(m_model->index(0, 2));
    QTest::keyClick(m_grid.get(), Qt::Key_2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(m_cursor->text(2), u"2"_s);
    QVERIFY(m_model->post());
    QCOMPARE(m_table->textAt(0, 2), u"2"_s);
}

// The drop-down list is as wide as its longest entry, however narrow its
// column.
void TableGridTest::pickListShowsItsEntriesWhole()
{
    // Makes the column 40 pixels wide, so a list that merely took the column's width would cut its
    // entries.
    m_grid->horizontalHeader()->resizeSection(2, 40);
    m_grid->setFocus();
    m_grid->setCurrentIndex(m_model->index(0, 2));
    QTest::keyClick(m_grid.get(), Qt::Key_F2);
    // The editor is found by its object name, which the grid must keep as "pickList".
    QComboBox *combo = m_grid->findChild<QComboBox *>(u"pickList"_s);
    QVERIFY(combo);
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    QTRY_VERIFY(list->isVisible());
    const int longest = list->fontMetrics().horizontalAdvance(u"2 - Matérias-primas"_s);
    // Compares with the list's viewport, the area left for the entries inside the frame and any
    // scroll bar, using the list's own font.
    QVERIFY2(list->viewport()->width() >= longest,
             qPrintable(u"%1 < %2"_s.arg(list->viewport()->width()).arg(longest)));
    combo->hidePopup();
}

// What happens while an editor is open. The first five go through the model, which can ask the
// editors to close beforehand; the last two change the table directly.
enum class ModelAction
{
    Cancel,
    MoveTo0,
    Post,
    Append,
    DeleteRowInEdit,
    TableEmptiedByCode,
    RowDeletedByCode,
};

void TableGridTest::openEditorNeverOutlivesItsRow_data()
{
    QTest::addColumn<bool>("appended"); // the editor is on a new row
    QTest::addColumn<QString>("typed"); // into the description's editor
    QTest::addColumn<ModelAction>("action");
    QTest::addColumn<QStringList>("shown"); // descriptions afterwards
    QTest::addColumn<bool>("editing");      // the table still in edit
    QTest::addColumn<int>("refusals");

    const QString p1 = u"Item P1"_s, p2 = u"Item P2"_s, p3 = u"Item P3"_s;
    QTest::newRow("cancel drops a new row's text")
        << true << u"Novo"_s << ModelAction::Cancel << QStringList{p1, p2, p3} << false << 0;
    QTest::newRow("cancel drops a row's text")
        << false << u"Novo"_s << ModelAction::Cancel << QStringList{p1, p2, p3} << false << 0;
    QTest::newRow("a move posts the text first") << false << u"Novo"_s << ModelAction::MoveTo0
                                                 << QStringList{p1, u"Novo"_s, p3} << false << 0;
    // The blank text reaches the new row but its post is refused: four rows stay shown, the table
    // stays in edit and one refusal is counted.
    QTest::newRow("a refused move keeps the new row")
        << true << u" "_s << ModelAction::MoveTo0 << QStringList{p1, p2, p3, u" "_s} << true << 1;
    QTest::newRow("post takes the text")
        << false << u"Novo"_s << ModelAction::Post << QStringList{p1, u"Novo"_s, p3} << false << 0;
    // "Novo" is posted into P2, then a new row starts; it is the empty fourth description and
    // leaves the table in edit.
    QTest::newRow("append posts the text first")
        << false << u"Novo"_s << ModelAction::Append << QStringList{p1, u"Novo"_s, p3, QString()}
        << true << 0;
    QTest::newRow("deleting the row drops its text")
        << false << u"Novo"_s << ModelAction::DeleteRowInEdit << QStringList{p1, p3} << false << 0;
    QTest::newRow("deleting the new row drops it")
        << true << u"Novo"_s << ModelAction::DeleteRowInEdit << QStringList{p1, p2, p3} << false
        << 0;
    QTest::newRow("rows emptied by code")
        << false << u"Novo"_s << ModelAction::TableEmptiedByCode << QStringList{} << false << 0;
    QTest::newRow("row deleted by code")
        << false << u"Novo"_s << ModelAction::RowDeletedByCode << QStringList{p1, p3} << false << 0;
}

// Whatever the model or the code does while a cell editor is open, the
// editor closes, writes nowhere but its own row, and the grid, the model
// and the table stay in step for the edits that follow.
void TableGridTest::openEditorNeverOutlivesItsRow()
{
    QFETCH(bool, appended);
    QFETCH(QString, typed);
    QFETCH(ModelAction, action);
    QFETCH(QStringList, shown);
    QFETCH(bool, editing);
    QFETCH(int, refusals);

    m_grid->setFocus();
    m_grid->setCurrentIndex(m_model->index(1, 1));
    if (appended) {
        QVERIFY(m_model->appendRow());
        m_grid->setCurrentIndex(m_model->index(3, 1));
    }
    typeInOpenEditor(typed);
    const int row = m_model->currentRow();

    switch (action) {
    case ModelAction::Cancel:
        m_model->cancel();
        break;
    case ModelAction::MoveTo0:
        m_model->setCurrentRow(0);
        break;
    case ModelAction::Post:
        QVERIFY(m_model->post());
        break;
    case ModelAction::Append:
        QVERIFY(m_model->appendRow());
        break;
    case ModelAction::DeleteRowInEdit:
        QVERIFY(m_model->deleteRow(row));
        break;
    case ModelAction::TableEmptiedByCode:
        m_table->emptyTable();
        break;
    case ModelAction::RowDeletedByCode:
        m_cursor->deleteRow();
        break;
    }
    QCoreApplication::processEvents();

    QVERIFY(!m_grid->indexWidget(m_grid->currentIndex()));
    QCOMPARE(shownDescriptions(), shown);
    QCOMPARE(m_cursor->isEditing(), editing);
    QCOMPARE(m_refusals, refusals);
    QCOMPARE(m_model->rowCount(),
             m_table->rowCount() + (m_cursor->state() == TableCursor::State::Insert ? 1 : 0));
    if (!editing)
        QCOMPARE(m_cursor->state(), TableCursor::State::Browse);
    if (m_table->rowCount() > 0) {
        QCOMPARE(m_grid->currentIndex().row(), m_model->currentRow());
        QVERIFY(m_grid->selectionModel()->isSelected(m_grid->currentIndex()));
    }

    // The grid goes on working: an edit lands in the row shown.
    m_model->cancel();
    if (m_table->rowCount() == 0)
        return;
    m_grid->setCurrentIndex(m_model->index(0, 1));
    typeInCurrentCell(u"Depois"_s);
    QVERIFY(m_model->post());
    QCOMPARE(m_table->textAt(0, 1), u"Depois"_s);
    QCOMPARE(m_model->index(0, 1).data().toString(), u"Depois"_s);
}

// The system's data grid keys: Insert appends a row, Down on the last row
// appends one (posting it first), but not from a new row still blank;
// Ctrl+Del asks the window (deleteRequested) and deletes nothing itself.
void TableGridTest::dataGridKeysAddAndDeleteRows()
{
    QSignalSpy deleteAsked(m_grid.get(), &TableGrid::deleteRequested);
    m_grid->setFocus();
    m_grid->setCurrentIndex(m_model->index(1, 1));
    QTest::keyClick(m_grid.get(), Qt::Key_Insert);
    QCOMPARE(m_cursor->state(), TableCursor::State::Insert);
    QCOMPARE(m_model->rowCount(), 4);
    QCOMPARE(m_grid->currentIndex().row(), 3);

    // A blank new row: Down stays on it.
    QTest::keyClick(m_grid.get(), Qt::Key_Down);
    QCOMPARE(m_model->rowCount(), 4);
    QCOMPARE(m_grid->currentIndex().row(), 3);

    // Typed into (the editor still open): Down posts it and starts another.
    m_grid->setCurrentIndex(m_model->index(3, 0));
    typeInCurrentCell(u"P4"_s);
    m_grid->setCurrentIndex(m_model->index(3, 1));
    typeInOpenEditor(u"Quatro"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(m_refusals, 0);
    QCOMPARE(m_table->rowCount(), 4);
    QCOMPARE(m_table->textAt(3, 1), u"Quatro"_s);
    QCOMPARE(m_cursor->state(), TableCursor::State::Insert);
    QCOMPARE(m_model->rowCount(), 5);
    QCOMPARE(m_grid->currentIndex().row(), 4);

    // From a stored last row too; a refused post stays on the row.
    QTest::keyClick(m_grid.get(), Qt::Key_Escape);
    QCOMPARE(m_model->rowCount(), 4);
    m_grid->setCurrentIndex(m_model->index(3, 1));
    QTest::keyClick(m_grid.get(), Qt::Key_Down);
    QCOMPARE(m_model->rowCount(), 5);
    m_grid->setCurrentIndex(m_model->index(4, 0));
    typeInCurrentCell(u"P5"_s);
    QTest::keyClick(m_grid.get(), Qt::Key_Down);
    QCOMPARE(m_refusals, 1);
    QCOMPARE(m_model->rowCount(), 5);
    QCOMPARE(m_cursor->state(), TableCursor::State::Insert);
    QTest::keyClick(m_grid.get(), Qt::Key_Escape);

    // Ctrl+Del: told, with the row; nothing deleted here.
    m_grid->setCurrentIndex(m_model->index(2, 1));
    QTest::keyClick(m_grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(deleteAsked.size(), 1);
    QCOMPARE(deleteAsked[0][0].toInt(), 2);
    QCOMPARE(m_table->rowCount(), 4);

    // A read-only grid has none of these.
    m_model->setEditable(false);
    m_grid->setCurrentIndex(m_model->index(3, 1));
    QTest::keyClick(m_grid.get(), Qt::Key_Insert);
    QTest::keyClick(m_grid.get(), Qt::Key_Down);
    QTest::keyClick(m_grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(m_model->rowCount(), 4);
    QCOMPARE(deleteAsked.size(), 1);
}

// A number the model cannot read stays in its editor, on its cell, to be
// corrected: after Enter, after a move to another row, and until Escape.
void TableGridTest::refusedNumberStaysInItsEditor()
{
    QStringList messages;
    connect(m_model.get(), &TableModel::editRefused, this,
            [&messages](const QString &message) { messages << message; });
    m_grid->setFocus();
    const QModelIndex cell = m_model->index(0, 3);
    m_grid->setCurrentIndex(cell);
    typeInCurrentCell(u"12x"_s);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith(u"A coluna \"Quantidade\" não aceita \"12x\""_s),
             qPrintable(messages[0]));
    auto *line = qobject_cast<QLineEdit *>(m_grid->indexWidget(cell));
    QVERIFY(line);
    QCOMPARE(line->text(), u"12x"_s);
    QCOMPARE(m_grid->currentIndex(), cell);

    // Leaving for another row hands the text over again: refused, it stays.
    m_grid->setCurrentIndex(m_model->index(2, 1));
    QCOMPARE(messages.size(), 2);
    QCOMPARE(m_grid->currentIndex(), cell);
    line = qobject_cast<QLineEdit *>(m_grid->indexWidget(cell));
    QVERIFY(line);
    QCOMPARE(line->text(), u"12x"_s);

    // Corrected, it goes in, and the editor closes.
    line->selectAll();
    QTest::keyClicks(line, u"1.500"_s);
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(messages.size(), 2);
    QVERIFY(!m_grid->indexWidget(cell));
    QCOMPARE(m_cursor->number(3), 1500.0);

    // Escape drops a refused text.
    typeInCurrentCell(u"abc"_s);
    QCOMPARE(messages.size(), 3);
    line = qobject_cast<QLineEdit *>(m_grid->indexWidget(cell));
    QVERIFY(line);
    QTest::keyClick(line, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(!m_grid->indexWidget(cell));
    QCOMPARE(m_model->index(0, 3).data().toString(), u"1500,000"_s);
}

// Supplies a main() with a QApplication, which widgets need. The .moc include that follows is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TableGridTest)
#include "TableGridTest.moc"
