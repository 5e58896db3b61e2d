/*
 * Lists the problems found before the text file is written and lets the user decide what happens
 * next. Writing anyway accepts the dialog; going back rejects it. Going to an item rejects it too,
 * but first stores that item's code in m_chosenCode, which is what sets the two refusals apart. A
 * table row number is used directly as an index into m_problems, by the detail text, the button
 * state and goToItem alike, so the rows must stay in list order.
 */
#include "GenerationProblemsDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace inventario::ui {

// The handlers connected at the end read m_problems for as long as the dialog lives, not just
// while the table is filled.
GenerationProblemsDialog::GenerationProblemsDialog(const QList<GenerationCheck::Problem> &problems,
                                                   QWidget *parent)
    : QDialog(parent), m_problems(problems)
{
    setObjectName(u"GenerationProblemsDialog"_s);
    setWindowTitle(u"Conferência antes de gravar o arquivo texto"_s);
    setModal(true);

    const qsizetype n = m_problems.size();
    // Only the plural text has a %1, and arg() is applied to it before the common ending is joined
    // on: 1 gives "Há 1 ponto", 3 gives "Há 3 pontos".
    headerLabel = new QLabel(
        (n == 1 ? u"Há 1 ponto a ver antes de gravar o arquivo texto"_s
                : u"Há %1 pontos a ver antes de gravar o arquivo texto"_s.arg(n)) +
            u": o que faria a validação recusar o arquivo ou o que convém saber. Dê um duplo "
            u"clique num item (ou use \"Ir para o item\") para corrigi-lo na tabela."_s,
        this);
    headerLabel->setObjectName(u"headerLabel"_s);
    headerLabel->setWordWrap(true);

    problemsGrid = new QTableWidget(int(n), 3, this);
    problemsGrid->setObjectName(u"problemsGrid"_s);
    problemsGrid->setHorizontalHeaderLabels({u"Código"_s, u"Descrição"_s, u"Problema"_s});
    problemsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    problemsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    problemsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    problemsGrid->setWordWrap(false);
    problemsGrid->verticalHeader()->setVisible(false);
    // Rows hold a single unwrapped line: a font 16 pixels high gives rows of 22. Text too long for
    // its cell is read in the tooltip or in the detail label.
    problemsGrid->verticalHeader()->setDefaultSectionSize(problemsGrid->fontMetrics().height() + 6);
    for (int row = 0; row < int(n); ++row) {
        const GenerationCheck::Problem &problem = m_problems[row];
        // These two kinds concern the period or the inventory date rather than an item, so a fixed
        // text in parentheses takes the place of the description.
        const bool period = problem.kind == GenerationCheck::Kind::OtherPeriod;
        const bool date = problem.kind == GenerationCheck::Kind::DateAfterPeriod;
        // Trimmed for display only; goToItem hands back the code exactly as it is in the problem.
        const QString texts[] = {problem.code.trimmed(),
                                 period ? u"(período fiscal)"_s
                                 : date ? u"(data do inventário)"_s
                                        : problem.description.trimmed(),
                                 problem.what};
        for (int column = 0; column < 3; ++column) {
            auto *cell = new QTableWidgetItem(texts[column]);
            cell->setToolTip(texts[column]);
            // The table takes ownership of the cell.
            problemsGrid->setItem(row, column, cell);
        }
    }
    QHeaderView *header = problemsGrid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->resizeSection(0, 120);
    header->resizeSection(1, 260);
    // The problem text, usually the longest, takes the width left over by the first two columns.
    header->setStretchLastSection(true);

    detailLabel = new QLabel(this);
    detailLabel->setObjectName(u"detailLabel"_s);
    detailLabel->setWordWrap(true);
    detailLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    questionLabel = new QLabel(u"Gravar assim mesmo?"_s, this);
    questionLabel->setObjectName(u"questionLabel"_s);
    QFont strong = questionLabel->font();
    strong.setBold(true);
    questionLabel->setFont(strong);

    goToItemButton = new QPushButton(u"&Ir para o item"_s, this);
    goToItemButton->setObjectName(u"goToItemButton"_s);
    // Disabled until a row with a code becomes current; the currentCellChanged handler below
    // switches it.
    goToItemButton->setEnabled(false);
    writeButton = new QPushButton(u"&Gravar assim mesmo"_s, this);
    writeButton->setObjectName(u"writeButton"_s);
    // Without this, a dialog's push button becomes the default when it gets the focus, and Enter
    // would then write the file.
    writeButton->setAutoDefault(false);
    backButton = new QPushButton(u"&Voltar"_s, this);
    backButton->setObjectName(u"backButton"_s);
    // Enter means going back, the choice that writes nothing.
    backButton->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(goToItemButton);
    buttons->addStretch(1);
    buttons->addWidget(questionLabel);
    buttons->addWidget(writeButton);
    buttons->addWidget(backButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(headerLabel);
    layout->addWidget(problemsGrid, 1);
    layout->addWidget(detailLabel);
    layout->addLayout(buttons);
    resize(900, 420);

    // The row is -1 when no cell is current. The range test comes first in both uses, so
    // m_problems is never indexed with it; the button is then disabled and the detail text
    // cleared.
    connect(problemsGrid, &QTableWidget::currentCellChanged, this, [this](int row) {
        const bool shown = row >= 0 && row < m_problems.size();
        goToItemButton->setEnabled(shown && !m_problems[row].code.isEmpty());
        detailLabel->setText(shown ? GenerationCheck::shown(m_problems[row]) : QString());
    });
    // A double click does not depend on the button's enabled state, so goToItem repeats the checks
    // itself.
    connect(problemsGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row) { goToItem(row); });
    connect(goToItemButton, &QPushButton::clicked, this,
            [this] { goToItem(problemsGrid->currentRow()); });
    connect(writeButton, &QPushButton::clicked, this, &QDialog::accept);
    // Esc and the window's close button also end in reject, so they count as going back.
    connect(backButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Does nothing for a row out of range or a problem without a code, and the dialog stays open.
void GenerationProblemsDialog::goToItem(int row)
{
    if (row < 0 || row >= m_problems.size() || m_problems[row].code.isEmpty())
        return;
    // Stored before reject(), which ends the dialog, so the code is in place when the caller gets
    // control back.
    m_chosenCode = m_problems[row].code;
    reject();
}

} // namespace inventario::ui
