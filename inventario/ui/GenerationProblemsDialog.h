#pragma once

#include "GenerationCheck.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace inventario::ui {

/// Before "Gerar Arquivo Texto" writes the file: one row per problem of
/// GenerationCheck (the item's code and description, what is wrong), and
/// the question "Gravar assim mesmo?". "Gravar assim mesmo" accepts;
/// "Voltar" rejects; "Ir para o item" (or a double click on an item's row)
/// rejects with the item chosen (chosenCode()), for the main window's grid.
class GenerationProblemsDialog : public QDialog
{
    Q_OBJECT

public:
    GenerationProblemsDialog(const QList<GenerationCheck::Problem> &problems,
                             QWidget *parent = nullptr);

    /// The code of the item to go to; empty unless "Ir para o item" closed
    /// the list.
    const QString &chosenCode() const { return m_chosenCode; }

    /// Goes to the item of a row of the list (nothing for the period's).
    void goToItem(int row);

    QLabel *headerLabel;
    QTableWidget *problemsGrid;
    /// The current row's problem whole, as one line.
    QLabel *detailLabel;
    QLabel *questionLabel;
    QPushButton *goToItemButton;
    QPushButton *writeButton;
    QPushButton *backButton;

private:
    QList<GenerationCheck::Problem> m_problems;
    QString m_chosenCode;
};

} // namespace inventario::ui
