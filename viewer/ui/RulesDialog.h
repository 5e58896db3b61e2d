#pragma once

#include <QDialog>

class QTableWidget;

namespace viewer::ui {

/// "Ajuda > Regras da validação": the rules the whole-file check applies
/// (ValidationRules), read-only, with each rule's severity, message, reason
/// and source. Modeless, so that it stays beside the findings.
class RulesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RulesDialog(QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }

private:
    QTableWidget *m_table;
};

} // namespace viewer::ui
