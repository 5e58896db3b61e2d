/*
 * Shows what an import into the inventory would store and lets the user adjust it before
 * accepting. The same dialog serves two sources, a CSV sheet (m_sheet) and the items of another
 * movement (m_copy), and which one is in use is told by whether m_copy holds a value. Each change
 * of a choice ends in replan(), which computes m_plan afresh and shows its problems and summary.
 * Changes to how the file is read go through showLayout() or fillPreview() first. confirm()
 * settles the codes that differ only by leading zeros and then accepts; nothing is written to the
 * store here.
 */
#include "SheetImportDialog.h"

#include "BusyCursor.h"
#include "DisplayFormat.h"
#include "DuvError.h"
#include "ErrorReport.h"
#include "ItemColumns.h"
#include "Prompts.h"
#include "SafeFileWriter.h"
#include "TDM.h"
#include "Table.h"
#include "Windows1252.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace inventario::ui {

namespace {

/// The rows shown in the preview.
constexpr int PreviewRows = 20;
// With 20 rows shown and the header taking one record, the sheet has to keep at least 21;
// otherwise fillPreview() would come up short on a file with a header.
static_assert(PreviewRows + 1 <= ItemSheetImport::PreviewRecords,
              "the sheet keeps the records the preview shows, its header included");

/// In the type's drop-down, after the file's columns: one type for every
/// row, as the data -(10 + digit).
constexpr int TypeForAllData = -10;

// The character is stored as the entry's data in separatorBox: showLayout() finds the entry by it,
// and the box's handler passes it back to the sheet.
const std::pair<QChar, const char16_t *> Separators[] = {
    {u';', u"Ponto e vírgula ( ; )"}, {u',', u"Vírgula ( , )"}, {u'\t', u"Tabulação"}};

} // namespace

// The sheet's form: m_copy stays empty, so replan() plans from m_sheet. The text reads m_sheet and
// not the parameter, which has been moved from by then. showLayout() then fills the boxes, the
// preview and the first plan.
SheetImportDialog::SheetImportDialog(Prompts &prompts, ItemSheetImport sheet, const Table &store,
                                     const QString &fileName, QWidget *parent)
    : SheetImportDialog(prompts, std::move(sheet), std::nullopt, store, parent)
{
    fileLabel->setText(
        u"Arquivo: %1 (%2, %3 linhas)"_s
            .arg(QDir::toNativeSeparators(fileName),
                 m_sheet.encoding() == CsvReader::Encoding::Utf8 ? u"UTF-8"_s : u"Windows-1252"_s)
            .arg(m_sheet.recordCount()));
    showLayout();
}

// The copy's form: an empty sheet is passed on only to satisfy the shared constructor, and the
// widgets that describe a file are hidden and left unfilled. The texts that speak of lines are
// then replaced by ones that speak of items.
SheetImportDialog::SheetImportDialog(Prompts &prompts, MovementCopy::Read source,
                                     const QString &sourceShown, const Table &store,
                                     QWidget *parent)
    : SheetImportDialog(prompts, ItemSheetImport(), std::move(source), store, parent)
{
    setWindowTitle(u"Copiar itens de outro movimento"_s);
    const int items = m_copy->items.rowCount();
    QString text = u"Movimento de origem: %1 (%2 %3)"_s.arg(sourceShown)
                       .arg(items)
                       .arg(items == 1 ? u"item"_s : u"itens"_s);
    // The notice may carry carriage returns as line breaks, which become line feeds for the label.
    // The replacement works on a temporary QString, so the notice in m_copy keeps its text.
    if (!m_copy->notice.isEmpty())
        text += u"\n"_s + QString(m_copy->notice).replace(u'\r', u'\n');
    fileLabel->setText(text);
    fileLabel->setWordWrap(true);
    m_fileRow->hide();
    m_columnsGroup->hide();
    m_problemsTitle->setText(u"Itens recusados (ITEM:COLUNA):"_s);
    importButton->setText(u"Copiar"_s);
    goodRowsButton->setText(u"Copiar os itens bons e deixar de fora os recusados"_s);
    allOrNothingButton->setText(u"Não copiar nada se algum item for recusado"_s);
    replaceBox->setText(u"Substituir os itens cujo código já está no inventário (senão, "
                        u"fica o item que já está)"_s);
    // Created in this form alone, which is why replan() tests the pointer before asking whether it
    // is checked.
    zeroBox = new QCheckBox(u"zerar quantidades e valores para contar de novo"_s, this);
    zeroBox->setObjectName(u"zeroBox"_s);
    zeroBox->setToolTip(u"Os itens entram com quantidade e valor unitário zero; cada um é "
                        u"conferido quando for editado e confirmado."_s);
    if (auto *group = qobject_cast<QGroupBox *>(replaceBox->parentWidget()))
        group->setTitle(u"Ao copiar"_s);
    // The parent of replaceBox is the choices group, so the new box joins that group's layout
    // below the replace option.
    replaceBox->parentWidget()->layout()->addWidget(zeroBox);
    connect(zeroBox, &QCheckBox::toggled, this, [this] { replan(); });
    // The preview is filled once: the options change the plan, not the source items. replan() must
    // follow, since the shared constructor leaves the import button and the summary unset.
    fillCopyPreview();
    replan();
}

// Builds the widgets and connections common to both forms and plans nothing. Each public
// constructor finishes the job with its own texts, preview and first plan.
SheetImportDialog::SheetImportDialog(Prompts &prompts, ItemSheetImport sheet,
                                     std::optional<MovementCopy::Read> source, const Table &store,
                                     QWidget *parent)
    : QDialog(parent), m_prompts(prompts), m_sheet(std::move(sheet)), m_copy(std::move(source)),
      m_store(store)
{
    setObjectName(u"SheetImportDialog"_s);
    setWindowTitle(u"Importar planilha (CSV)"_s);

    fileLabel = new QLabel(this);
    fileLabel->setObjectName(u"fileLabel"_s);
    fileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    separatorBox = new QComboBox(this);
    separatorBox->setObjectName(u"separatorBox"_s);
    for (const auto &[separator, title] : Separators)
        separatorBox->addItem(QString::fromUtf16(title), separator);
    headerBox = new QCheckBox(u"A primeira linha é o cabeçalho"_s, this);
    headerBox->setObjectName(u"headerBox"_s);
    decimalBox = new QComboBox(this);
    decimalBox->setObjectName(u"decimalBox"_s);
    decimalBox->addItem(u"Vírgula (1.234,56)"_s, QChar(u','));
    decimalBox->addItem(u"Ponto (1234.56)"_s, QChar(u'.'));
    m_fileRow = new QWidget(this);
    auto *fileRow = new QHBoxLayout(m_fileRow);
    fileRow->setContentsMargins(0, 0, 0, 0);
    fileRow->addWidget(new QLabel(u"Separador:"_s, this));
    fileRow->addWidget(separatorBox);
    fileRow->addSpacing(12);
    fileRow->addWidget(headerBox);
    fileRow->addSpacing(12);
    fileRow->addWidget(new QLabel(u"Decimais:"_s, this));
    fileRow->addWidget(decimalBox);
    fileRow->addStretch(1);

    previewGrid = new QTableWidget(this);
    previewGrid->setObjectName(u"previewGrid"_s);
    previewGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    previewGrid->setSelectionMode(QAbstractItemView::NoSelection);
    // Five rows at least; the rest of a taller window goes to the rows.
    previewGrid->setMinimumHeight(previewGrid->horizontalHeader()->sizeHint().height() * 2 +
                                  previewGrid->verticalHeader()->defaultSectionSize() * 5 +
                                  2 * previewGrid->frameWidth());

    auto *columnsGroup = new QGroupBox(u"Colunas do arquivo para cada campo do item"_s, this);
    m_columnsGroup = columnsGroup;
    auto *columnsLayout = new QGridLayout(columnsGroup);
    // Three label and box pairs to a line: field 4, for example, lands on grid row 1, with its
    // label in column 2 and its box in column 3.
    for (int i = 0; i < ItemSheetImport::ColumnCount; ++i) {
        const auto column = ItemSheetImport::Column(i);
        auto *box = new QComboBox(columnsGroup);
        box->setObjectName(u"columnBox_"_s + ItemSheetImport::columnKey(column));
        // Even widths, whatever the longest entry ("Todas as linhas: 5 - ...").
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(18);
        columnBoxes[i] = box;
        columnsLayout->addWidget(
            new QLabel(ItemSheetImport::columnTitle(column) + u':', columnsGroup), i / 3,
            (i % 3) * 2);
        columnsLayout->addWidget(box, i / 3, (i % 3) * 2 + 1);
        // A change in one box rebuilds the whole map from all the boxes. The m_filling test keeps
        // showLayout() from coming here while the boxes are only half filled, when their data
        // would overwrite the sheet's columns.
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (m_filling)
                return;
            ItemSheetImport::ColumnMap map;
            // Entries for "one type for every row" carry data of -10 or less, which is no column:
            // max() turns them into -1, the same as "(nenhuma)".
            for (int c = 0; c < ItemSheetImport::ColumnCount; ++c)
                map[c] = std::max(columnBoxes[c]->currentData().toInt(), -1);
            // Undoes the coding of the drop-down: data -15 gives -10 - (-15) = 5, so type "5" for
            // every row. A column (0 or more) or "(nenhuma)" (-1) lies above -10 and clears the
            // type.
            const int type = columnBoxes[ItemSheetImport::Type]->currentData().toInt();
            m_sheet.setTypeForAll(type <= TypeForAllData ? QString::number(TypeForAllData - type)
                                                         : QString());
            m_sheet.setColumns(map);
            // The decimal mark is read back from the sheet after the columns are set. The flag
            // stops the box's own handler, which would write the mark back and plan one more time.
            m_filling = true;
            decimalBox->setCurrentIndex(m_sheet.decimalMark() == u',' ? 0 : 1);
            m_filling = false;
            fillPreview();
            replan();
        });
    }

    auto *choicesGroup = new QGroupBox(u"Ao importar"_s, this);
    goodRowsButton =
        new QRadioButton(u"Importar as linhas boas e deixar de fora as recusadas"_s, choicesGroup);
    goodRowsButton->setObjectName(u"goodRowsButton"_s);
    // Checked before its signal is connected, so no plan is attempted while the dialog is still
    // being built.
    goodRowsButton->setChecked(true);
    allOrNothingButton =
        new QRadioButton(u"Não importar nada se alguma linha for recusada"_s, choicesGroup);
    allOrNothingButton->setObjectName(u"allOrNothingButton"_s);
    replaceBox = new QCheckBox(u"Substituir os itens cujo código já está no inventário (senão, "
                               u"as linhas desses códigos ficam de fora)"_s,
                               choicesGroup);
    replaceBox->setObjectName(u"replaceBox"_s);
    auto *choicesLayout = new QVBoxLayout(choicesGroup);
    choicesLayout->addWidget(goodRowsButton);
    choicesLayout->addWidget(allOrNothingButton);
    choicesLayout->addWidget(replaceBox);

    problemsList = new QPlainTextEdit(this);
    problemsList->setObjectName(u"problemsList"_s);
    problemsList->setReadOnly(true);
    problemsList->setLineWrapMode(QPlainTextEdit::NoWrap);
    problemsList->setMinimumHeight(80);
    saveProblemsButton = new QPushButton(u"Salvar lista..."_s, this);
    saveProblemsButton->setObjectName(u"saveProblemsButton"_s);
    auto *problemsRow = new QHBoxLayout;
    m_problemsTitle = new QLabel(u"Linhas recusadas e alteradas (LINHA:COLUNA):"_s, this);
    problemsRow->addWidget(m_problemsTitle);
    problemsRow->addStretch(1);
    problemsRow->addWidget(saveProblemsButton);

    summaryLabel = new QLabel(this);
    summaryLabel->setObjectName(u"summaryLabel"_s);
    summaryLabel->setStyleSheet(u"font-weight: bold;"_s);

    auto *buttons = new QDialogButtonBox(this);
    importButton = buttons->addButton(u"Importar"_s, QDialogButtonBox::AcceptRole);
    importButton->setObjectName(u"importButton"_s);
    cancelButton = buttons->addButton(u"Cancelar"_s, QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(u"cancelButton"_s);
    // confirm() may show a message and plan again, so it runs under ErrorReport::guard. The dialog
    // closes only through the accept() inside it, not by the button itself.
    connect(buttons, &QDialogButtonBox::accepted, this,
            [this] { ErrorReport::guard(m_prompts, this, [this] { confirm(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fileLabel);
    layout->addWidget(m_fileRow);
    // The preview takes three parts of the spare height and the problems list one.
    layout->addWidget(previewGrid, 3);
    layout->addWidget(columnsGroup);
    layout->addWidget(choicesGroup);
    layout->addLayout(problemsRow);
    layout->addWidget(problemsList, 1);
    layout->addWidget(summaryLabel);
    layout->addWidget(buttons);
    resize(860, 680);

    // Another separator can change the number and titles of the columns, so the sheet is set first
    // and showLayout() then refills the column boxes from it.
    connect(separatorBox, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        BusyCursor busy;
        m_sheet.setSeparator(separatorBox->currentData().toChar());
        showLayout();
    });
    // The header decides the columns' titles and where the preview starts, so the whole layout is
    // shown again, not just the plan.
    connect(headerBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_filling)
            return;
        m_sheet.setHasHeader(on);
        showLayout();
    });
    // The preview shows the fields' raw text and the columns stay as they are, so a new plan is
    // enough here.
    connect(decimalBox, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        m_sheet.setDecimalMark(decimalBox->currentData().toChar());
        replan();
    });
    // One of the two radio buttons is enough: they exclude each other within their group, so
    // choosing either toggles this one. Connecting both would plan twice.
    connect(goodRowsButton, &QRadioButton::toggled, this, [this] { replan(); });
    connect(replaceBox, &QCheckBox::toggled, this, [this] { replan(); });
    connect(saveProblemsButton, &QPushButton::clicked, this,
            [this] { ErrorReport::guard(m_prompts, this, [this] { saveProblems(); }); });
}

// Fills the preview from the source movement's table. The fields must stand in the order of
// ItemSheetImport::Column, because the titles and the test for numbers go by the position.
void SheetImportDialog::fillCopyPreview()
{
    const Table &items = m_copy->items;
    const QStringList fields{
        QString::fromUtf16(TDM::Fields::CodProd),     QString::fromUtf16(TDM::Fields::Desc),
        QString::fromUtf16(TDM::Fields::CodTipoItem), QString::fromUtf16(TDM::Fields::Und),
        QString::fromUtf16(TDM::Fields::Quant),       QString::fromUtf16(TDM::Fields::VlrUnit)};
    const int rows = std::min(items.rowCount(), PreviewRows);
    previewGrid->clear();
    previewGrid->setRowCount(rows);
    previewGrid->setColumnCount(int(fields.size()));
    QStringList titles;
    for (int i = 0; i < ItemSheetImport::ColumnCount; ++i)
        titles << ItemSheetImport::columnTitle(ItemSheetImport::Column(i));
    previewGrid->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < fields.size(); ++c) {
        // A field the table lacks gives a negative index; its column stays in the preview with
        // empty cells, so the titles still match.
        const int field = items.fieldIndex(fields[c]);
        // From Quantity onwards the columns are numeric: formatted with the field's display format
        // and aligned to the right.
        const bool number = c >= ItemSheetImport::Quantity;
        for (int r = 0; r < rows; ++r) {
            // Numbers as the item grid shows them.
            const QString text =
                field < 0 ? QString()
                : number  ? DisplayFormat::formatNumber(items.valueAt(r, field).toDouble(),
                                                        TDM::displayFormat(fields[c]))
                          : items.textAt(r, field);
            auto *cell = new QTableWidgetItem(text);
            if (number)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            previewGrid->setItem(r, c, cell);
        }
    }
    previewGrid->resizeColumnsToContents();
    // A long text would push the other columns out of sight, so the fitted width is capped at 320
    // pixels.
    for (int c = 0; c < fields.size(); ++c)
        previewGrid->setColumnWidth(c, std::min(previewGrid->columnWidth(c), 320));
}

// Brings every box in line with m_sheet, then the preview and the plan. m_filling stays set
// throughout, because clearing and filling the boxes emits the same signals as a user's choice;
// one replan() at the end replaces those of the handlers.
void SheetImportDialog::showLayout()
{
    m_filling = true;
    for (int i = 0; i < separatorBox->count(); ++i) {
        if (separatorBox->itemData(i).toChar() == m_sheet.separator())
            separatorBox->setCurrentIndex(i);
    }
    headerBox->setChecked(m_sheet.hasHeader());
    decimalBox->setCurrentIndex(m_sheet.decimalMark() == u',' ? 0 : 1);
    const QStringList titles = m_sheet.fileColumns();
    for (int i = 0; i < ItemSheetImport::ColumnCount; ++i) {
        QComboBox *box = columnBoxes[i];
        box->clear();
        box->addItem(u"(nenhuma)"_s, -1);
        // The entry shows the column counted from 1, while its data is the position from 0 that
        // the sheet's map uses.
        for (int c = 0; c < titles.size(); ++c)
            box->addItem(u"%1: %2"_s.arg(c + 1).arg(titles[c]), c);
        // The type's first character is its digit: a type starting with "5" gets the data -10 - 5
        // = -15, clear of the columns and of the -1 of "(nenhuma)".
        if (i == ItemSheetImport::Type) {
            // A stock list rarely says the type: one for every row.
            for (const QString &tipo : ItemColumns::tiposDeItem())
                box->addItem(u"Todas as linhas: "_s + tipo, TypeForAllData - tipo.left(1).toInt());
        }
        // A type set for every row takes precedence over the mapped column: "5" looks for the data
        // -15. Otherwise the mapped position is looked up, with -1 finding "(nenhuma)".
        box->setCurrentIndex(
            box->findData(i == ItemSheetImport::Type && !m_sheet.typeForAll().isEmpty()
                              ? TypeForAllData - m_sheet.typeForAll().toInt()
                              : m_sheet.columns()[i]));
    }
    m_filling = false;
    fillPreview();
    replan();
}

// Shows the file's first records as read, before any conversion. It reads the sheet alone, so the
// sheet's columns must be set before the call.
void SheetImportDialog::fillPreview()
{
    const QList<CsvReader::Record> &records = m_sheet.firstRecords();
    const int first = m_sheet.hasHeader() ? 1 : 0;
    // Can be -1, when a header is expected but there are no records; hence the max() for the row
    // count, while the loop below simply does not run. With a header and 21 records it is 20,
    // taken from records 1 to 20.
    const int rows = int(std::min<qsizetype>(records.size() - first, PreviewRows));
    const int columns = m_sheet.columnCount();
    previewGrid->clear();
    previewGrid->setRowCount(std::max(rows, 0));
    previewGrid->setColumnCount(columns);
    // Each title says which of the item's fields the column fills.
    QStringList titles = m_sheet.fileColumns();
    // Fields without a column (-1) are passed over. Two fields that take the same column each add
    // a line to its title.
    for (int i = 0; i < ItemSheetImport::ColumnCount; ++i) {
        const int c = m_sheet.columns()[i];
        if (c >= 0 && c < titles.size())
            titles[c] += u"\n→ "_s + ItemSheetImport::columnTitle(ItemSheetImport::Column(i));
    }
    previewGrid->setHorizontalHeaderLabels(titles);
    QStringList lineNumbers;
    for (int r = 0; r < rows; ++r) {
        const CsvReader::Record &record = records[first + r];
        // The rows are labelled with the records' own line numbers, not counted from 1, so a
        // skipped header does not shift them.
        lineNumbers << QString::number(record.line);
        // A record may have fewer fields than the sheet has columns: its missing cells stay empty,
        // and fields beyond the column count are not shown.
        for (int c = 0; c < columns && c < record.fields.size(); ++c)
            previewGrid->setItem(r, c, new QTableWidgetItem(record.fields[c]));
    }
    previewGrid->setVerticalHeaderLabels(lineNumbers);
    previewGrid->resizeColumnsToContents();
    for (int c = 0; c < columns; ++c)
        previewGrid->setColumnWidth(c, std::min(previewGrid->columnWidth(c), 260));
}

// Computes m_plan from the source and the current choices, then sets the list, the summary and
// both buttons from it. Must run after any change to the sheet or the choices, since confirm() and
// saveProblems() use m_plan as it stands.
void SheetImportDialog::replan()
{
    try {
        BusyCursor busy;
        // The order matters: the first value is "all or nothing", the second "replace existing
        // codes".
        ItemSheetImport::Choices choices{allOrNothingButton->isChecked(), replaceBox->isChecked()};
        // Not a widget's state but the answer given in confirm(), kept in a member so that
        // planning again respects it.
        choices.leaveOutZeroTwins = m_leaveOutZeroTwins;
        choices.zeroForCounting = zeroBox && zeroBox->isChecked();
        m_plan = m_copy ? ItemSheetImport::planCopy(m_copy->items, m_store, choices)
                        : m_sheet.plan(m_store, choices);
    } catch (const DuvError &error) {
        // The plan from the earlier choices must not survive a failure, or it would no longer
        // match what the dialog shows. The message takes the summary's place and both buttons stay
        // off until a later plan succeeds.
        m_plan = {};
        problemsList->clear();
        summaryLabel->setText(error.message());
        importButton->setEnabled(false);
        saveProblemsButton->setEnabled(false);
        return;
    }
    QStringList lines;
    for (const ItemSheetImport::Problem &problem : m_plan.problemsInLineOrder())
        lines << problem.shown();
    problemsList->setPlainText(lines.join(u'\n'));
    saveProblemsButton->setEnabled(!lines.isEmpty());
    summaryLabel->setText(m_plan.summary());
    importButton->setEnabled(m_plan.storesAnything());
}

// Falls back to the home folder when the platform names no documents folder, so the caller gets a
// folder to suggest either way.
QString SheetImportDialog::documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

// Accepts the dialog, after a question when some codes differ from others only by leading zeros,
// such as 123 beside 00123. Returns false when the dialog stays open. "Sim" changes nothing: the
// plan already holds those codes as new items.
bool SheetImportDialog::confirm()
{
    if (!m_plan.zeroTwins.isEmpty()) {
        // A spreadsheet that read codes as numbers took their leading zeros
        // off: stored, they would be items of their own beside the old ones.
        QStringList lines;
        // Keeps the message readable: with 13 such codes, ten are listed and the last line says
        // "(e mais 3)".
        constexpr int Shown = 10;
        for (qsizetype i = 0; i < m_plan.zeroTwins.size() && i < Shown; ++i)
            lines << m_plan.zeroTwins[i].shown();
        if (m_plan.zeroTwins.size() > Shown)
            lines << u"(e mais %1)"_s.arg(m_plan.zeroTwins.size() - Shown);
        const Prompts::Answer answer = m_prompts.message(
            this, windowTitle(),
            u"%1 códigos da planilha só diferem pelos zeros à esquerda de outros códigos (uma "
            u"planilha que os leu como números pode ter tirado os zeros):\r%2\r\rGravar esses "
            u"códigos como itens novos? (Sim: gravar; Não: deixar essas linhas de fora; Cancelar: "
            u"voltar sem gravar.)"_s.arg(m_plan.zeroTwins.size())
                .arg(lines.join(u'\r')),
            Prompts::Icon::Question, Prompts::Buttons::YesNoCancel, Prompts::Answer::No);
        // Leaves before the flag or the plan is touched, so the dialog is as it was and the
        // question comes again at the next try.
        if (answer == Prompts::Answer::Cancel)
            return false;
        if (answer == Prompts::Answer::No) {
            // The flag must be set before replan(), which copies it into the choices; the plan
            // accepted below is then the one without those lines.
            m_leaveOutZeroTwins = true;
            replan();
            if (!m_plan.storesAnything()) {
                // The summary is told first, while it still describes the plan without those
                // lines. Then the flag is taken back and the plan rebuilt with them, so a later
                // confirmation asks again instead of silently leaving them out.
                m_prompts.tell(this, m_plan.summary());
                m_leaveOutZeroTwins = false;
                replan();
                return false;
            }
        }
    }
    accept();
    return true;
}

// Writes the problems in line order, followed by the summary, to a text file the user names.
// Returns false when no name was given.
bool SheetImportDialog::saveProblems()
{
    const QString fileName = m_prompts.saveFileName(
        this, u"Salvar lista de linhas recusadas"_s,
        QDir(documentsFolder()).filePath(u"recusadas.txt"_s), u"Arquivo texto (*.txt)|*.txt"_s);
    if (fileName.isEmpty())
        return false;
    // Built from the plan, not from the list's text, to end each line with a carriage return and
    // line feed. The whole text is ready before the file is touched, and goes out in one write
    // encoded as Windows-1252.
    QString text;
    for (const ItemSheetImport::Problem &problem : m_plan.problemsInLineOrder())
        text += problem.shown() + u"\r\n"_s;
    text += m_plan.summary() + u"\r\n"_s;
    SafeFileWriter::writeWholeFile(fileName, Windows1252::encode(text));
    return true;
}

} // namespace inventario::ui
