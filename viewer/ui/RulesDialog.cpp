/*
 * Fills a read-only table once, at construction, from the list in ValidationRules::all(), and sets
 * it between an introduction and a close button. The sizing depends on order: cells first, then
 * column widths, then row heights. Nothing is refreshed later, so a dialog shows the rules as they
 * were when it was built.
 */
#include "RulesDialog.h"

#include "ValidationRules.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace viewer::ui {

RulesDialog::RulesDialog(QWidget *parent) : QDialog(parent), m_table(new QTableWidget(this))
{
    setObjectName(u"RegrasValidacao"_s);
    setWindowTitle(u"Regras da validação"_s);

    auto *intro = new QLabel(
        u"O que \"Arquivo > Validar\" (F9) confere. Erro: o validador da Fazenda recusa o "
        u"arquivo. Aviso: vale conferir, mas o arquivo pode estar certo."_s,
        this);
    intro->setWordWrap(true);

    const std::vector<ValidationRule> &rules = ValidationRules::all();
    const QStringList headers{u"Código"_s,   u"Severidade"_s, u"Registros"_s,
                              u"Mensagem"_s, u"Por quê"_s,    u"Fonte"_s};
    m_table->setObjectName(u"TabelaRegras"_s);
    m_table->setColumnCount(int(headers.size()));
    m_table->setHorizontalHeaderLabels(headers);
    // The row and column counts come before the filling loop, because setItem() needs the cell to
    // exist.
    m_table->setRowCount(int(rules.size()));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(true);
    m_table->verticalHeader()->hide();
    for (int r = 0; r < int(rules.size()); ++r) {
        const ValidationRule &rule = rules[std::size_t(r)];
        // What a finding puts in place of %1, %2...: "…".
        QString message = rule.message;
        // Works on a copy, so the rule keeps its placeholders: "Campo %1: %2" shows as "Campo …:
        // …". Only the digits 1 to 9 after the sign are matched.
        message.replace(QRegularExpression(u"%[1-9]"_s), u"…"_s);
        // Same order as the headers above; a column added to one list must be added to the other
        // at the same place.
        const QStringList cells{rule.id,      FileValidator::severityName(rule.severity),
                                rule.records, message,
                                rule.why,     rule.source};
        for (int c = 0; c < int(cells.size()); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]);
            // The table takes ownership of the item.
            m_table->setItem(r, c, item);
        }
    }
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Widths first, so that the rows take the height their wrapped texts
    // need at those widths.
    const int widths[] = {100, 270, 330, 260};
    // Columns 0 and 1 fit their contents, so the widths start at column 2: it gets 100, and column
    // 5 gets widths[3], 260.
    for (int c = 2; c < 6; ++c) {
        header->setSectionResizeMode(c, QHeaderView::Interactive);
        header->resizeSection(c, widths[c - 2]);
    }
    // The last column then takes the room that is left, so its 260 is only a starting width.
    header->setStretchLastSection(true);
    m_table->resizeColumnToContents(0);
    m_table->resizeColumnToContents(1);
    m_table->resizeRowsToContents();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(u"Fechar"_s);
    buttons->button(QDialogButtonBox::Close)->setObjectName(u"Fechar"_s);
    // The Close button has the reject role, so a click on it arrives as rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    resize(1240, 640);
}

} // namespace viewer::ui
