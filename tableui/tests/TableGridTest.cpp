#include "Table.h"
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
    void init();
    void cleanup();

    void columnsGetTheirWidthsAndCursorFollows();
    void leavingAChangedRowPostsIt();
    void refusedPostKeepsTheUserOnTheRow();
    void escapeCancelsTheRow();
    void pickListEditsThroughADropDown();
    void titleClickIsTold();

private:
    /// Types text into the current cell and confirms it with Enter.
    void typeInCurrentCell(const QString &text);

    std::unique_ptr<Table> m_table;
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
                            FieldDef::string(u"CodTipoItem"_s, 1)});
    m_table->setActiveIndex(u"PorCodigo"_s);
    for (const QString &code : {u"P1"_s, u"P2"_s, u"P3"_s}) {
        m_table->append();
        m_table->field(0).setText(code);
        m_table->field(1).setText(u"Item "_s + code);
        m_table->post();
    }
    m_table->first();

    m_model = std::make_unique<TableModel>(*m_table);
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    TableColumn code{u"CodProd"_s, u"Código do produto"_s};
    code.width = 122;
    TableColumn type{u"CodTipoItem"_s, u"Tipo de item"_s};
    type.width = 173;
    type.pickList = {{u"1"_s, u"1 - Mercadorias"_s}, {u"2"_s, u"2 - Matérias-primas"_s}};
    m_model->setColumns({code, TableColumn{u"Desc"_s, u"Descrição"_s}, type});
    m_model->setEditable(true);
    m_refusals = 0;
    // A store's checks: a description is required.
    m_model->setPostFunction([this] {
        if (m_table->text(1).trimmed().isEmpty()) {
            ++m_refusals;
            return false;
        }
        m_table->post();
        return true;
    });

    m_grid = std::make_unique<TableGrid>();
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
    m_table.reset();
}

void TableGridTest::typeInCurrentCell(const QString &text)
{
    QTest::keyClick(m_grid.get(), Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits in a queued call
}

void TableGridTest::columnsGetTheirWidthsAndCursorFollows()
{
    QCOMPARE(m_grid->horizontalHeader()->sectionSize(0), 122);
    QCOMPARE(m_grid->horizontalHeader()->sectionSize(2), 173);
    QCOMPARE(m_grid->currentIndex().row(), 0);

    // The grid follows the table's cursor, and the table the grid's.
    m_table->last();
    QCOMPARE(m_grid->currentIndex().row(), 2);
    m_grid->setCurrentIndex(m_model->index(1, 1));
    QCOMPARE(m_table->recNo(), 1);

    // Widths come back after a reset.
    m_table->emptyTable();
    m_table->append();
    m_table->field(0).setText(u"P9"_s);
    m_table->field(1).setText(u"Nove"_s);
    m_table->post();
    QCOMPARE(m_grid->horizontalHeader()->sectionSize(0), 122);
}

void TableGridTest::leavingAChangedRowPostsIt()
{
    m_grid->setFocus();
    m_grid->setCurrentIndex(m_model->index(0, 1));
    typeInCurrentCell(u"Caixa"_s);
    QCOMPARE(m_table->state(), Table::State::Edit);
    QCOMPARE(m_model->index(0, 1).data().toString(), u"Caixa"_s);

    QTest::keyClick(m_grid.get(), Qt::Key_Down);
    QCOMPARE(m_table->state(), Table::State::Browse);
    QCOMPARE(m_table->textAt(0, 1), u"Caixa"_s);
    QCOMPARE(m_table->recNo(), 1);
    QCOMPARE(m_grid->currentIndex().row(), 1);

    // A changed key moves the row; the user lands on the row chosen.
    m_grid->setCurrentIndex(m_model->index(0, 0));
    typeInCurrentCell(u"P4"_s);
    m_grid->setCurrentIndex(m_model->index(1, 1)); // P2, which moves up to 0
    QCOMPARE(m_table->textAt(2, 0), u"P4"_s);
    QCOMPARE(m_grid->currentIndex().data().toString(), u"Item P2"_s);
    QCOMPARE(m_table->text(0), u"P2"_s);
}

void TableGridTest::refusedPostKeepsTheUserOnTheRow()
{
    m_grid->setFocus();
    m_grid->setCurrentIndex(m_model->index(1, 1));
    typeInCurrentCell(u" "_s);
    QTest::keyClick(m_grid.get(), Qt::Key_Down);
    QCOMPARE(m_refusals, 1);
    QCOMPARE(m_grid->currentIndex().row(), 1);
    QCOMPARE(m_table->state(), Table::State::Edit);
    QCOMPARE(m_table->recNo(), 1);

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
    QCOMPARE(m_table->state(), Table::State::Edit);
    QTest::keyClick(m_grid.get(), Qt::Key_Escape);
    QCOMPARE(m_table->state(), Table::State::Browse);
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
    QCOMPARE(m_table->text(2), u"2"_s);
    QCOMPARE(m_model->index(0, 2).data().toString(), u"2"_s);
}

void TableGridTest::titleClickIsTold()
{
    QSignalSpy clicked(m_grid.get(), &TableGrid::titleClicked);
    QHeaderView *header = m_grid->horizontalHeader();
    const QPoint middle(header->sectionViewportPosition(1) + header->sectionSize(1) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked[0][0].toInt(), 1);
    QCOMPARE(clicked[0][1].toString(), u"Desc"_s);
}

QTEST_MAIN(TableGridTest)
#include "TableGridTest.moc"
