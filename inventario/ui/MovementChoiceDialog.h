#pragma once

#include "MovementCopy.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace inventario::ui {

/// "Copiar itens de outro movimento...": the choice of the movement to copy
/// from, among those MovementCopy::sources() lists: the open movement's
/// taxpayer first, then every other. A double click or "Continuar" chooses.
class MovementChoiceDialog : public QDialog
{
    Q_OBJECT

public:
    MovementChoiceDialog(const QList<MovementCopy::Source> &sources, QWidget *parent = nullptr);

    /// The position in the list given of the movement chosen; -1 for none.
    int chosen() const;

    QLabel *hintLabel;
    /// Two groups ("Mesmo contribuinte", "Outros movimentos") of one row per
    /// movement; a row's data (Qt::UserRole) is its position in the list.
    QTreeWidget *movementTree;
    QPushButton *continueButton;
    QPushButton *cancelButton;
};

} // namespace inventario::ui
