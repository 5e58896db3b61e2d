#include "TableGrid.h"

#include "TableItemDelegate.h"
#include "Table.h"
#include "TableModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

TableGrid::TableGrid(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new TableItemDelegate(this));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (m_model)
            emit titleClicked(
                column,
                m_model->headerData(column, Qt::Horizontal, TableModel::FieldNameRole).toString());
    });
}

void TableGrid::setTableModel(TableModel *model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    setModel(model);
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, &TableGrid::applyWidths);
    connect(model, &TableModel::currentRowChanged, this, &TableGrid::followCursor);
    connect(model, &TableModel::editorsAboutToClose, this, &TableGrid::endCellEditing);
    applyWidths();
    followCursor(model->currentRow());
}

void TableGrid::applyWidths()
{
    if (!m_model)
        return;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int width = m_model->headerData(c, Qt::Horizontal, TableModel::WidthRole).toInt();
        if (width > 0)
            horizontalHeader()->resizeSection(c, width);
    }
}

void TableGrid::followCursor(int row)
{
    if (!m_model || m_following || row < 0 || row == currentIndex().row())
        return;
    m_following = true;
    const int column = std::max(currentIndex().column(), 0);
    setCurrentIndex(m_model->index(row, column));
    m_following = false;
}

void TableGrid::endCellEditing(bool keepText)
{
    if (state() != EditingState)
        return;
    QPointer<QWidget> editor = indexWidget(currentIndex());
    if (!editor)
        return;
    // Without the delegate watching it, the editor can no longer hand its
    // text over by itself (as it does when it loses the focus, which a
    // refusal's message box takes).
    editor->removeEventFilter(itemDelegateForIndex(currentIndex()));
    if (keepText)
        commitData(editor);
    if (keepText && editor && editor->property(TableItemDelegate::RefusedProperty).toBool()) {
        // Refused: what asked for the close stops, and the text stays.
        editor->installEventFilter(itemDelegateForIndex(currentIndex()));
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        return;
    }
    m_forceClose = true;
    if (editor)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    m_forceClose = false;
}

void TableGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editor && !m_forceClose) {
        // Inside the model's judgement of its text (a message box took the
        // focus): not yet.
        if (editor->property(TableItemDelegate::CommittingProperty).toBool())
            return;
        if (editor->property(TableItemDelegate::RefusedProperty).toBool()) {
            editor->setProperty(TableItemDelegate::RefusedProperty, false);
            m_keptEditor = editor;
            editor->setFocus();
            if (auto *line = qobject_cast<QLineEdit *>(editor))
                line->selectAll();
            return;
        }
    }
    QTableView::closeEditor(editor, hint);
}

void TableGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The base class first hands the open editor's text to the model (which
    // refuses it while the table is telling a change: the row may be gone).
    m_keptEditor = nullptr;
    QTableView::currentChanged(current, previous);
    if (m_keptEditor && previous.isValid() && !m_following) {
        // Its text was refused: back to the cell whose editor keeps it.
        const QPointer<QWidget> kept = m_keptEditor;
        m_following = true;
        setCurrentIndex(previous);
        m_following = false;
        if (kept)
            kept->setFocus();
        m_moveRefused = true;
        return;
    }
    if (!m_model || m_following || m_model->isTellingChange() || !current.isValid() ||
        current.row() == previous.row())
        return;
    const QPersistentModelIndex target = current;
    if (!m_model->setCurrentRow(current.row())) {
        // The row in edit was refused: stay on it.
        followCursor(m_model->currentRow());
        m_moveRefused = true;
        return;
    }
    // Posting may have moved rows: keep to the row the user chose.
    if (target.isValid() && target.row() != currentIndex().row())
        followCursor(target.row());
}

namespace {} // namespace

bool TableGrid::editingKey(QKeyEvent *event)
{
    if (!m_model || !m_model->isEditable() || !m_model->table())
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int row = currentIndex().row();
    if (event->key() == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        m_model->appendRow();
        return true;
    }
    if (event->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier &&
        state() != EditingState) {
        if (row >= 0)
            emit deleteRequested(row);
        return true;
    }
    if (event->key() == Qt::Key_Down && modifiers == Qt::NoModifier && row >= 0 &&
        row == m_model->rowCount() - 1) {
        // The open editor's text first: it decides whether the row is blank.
        endCellEditing(true);
        if (!m_model->isBlankNewRow())
            m_model->appendRow();
        return true;
    }
    return false;
}

void TableGrid::keyPressEvent(QKeyEvent *event)
{
    if (editingKey(event)) {
        event->accept();
        return;
    }
    if (m_model && event->key() == Qt::Key_Escape && state() != EditingState) {
        m_model->cancel();
        event->accept();
        return;
    }
    m_moveRefused = false;
    QTableView::keyPressEvent(event);
    selectCurrent();
}

void TableGrid::mousePressEvent(QMouseEvent *event)
{
    m_moveRefused = false;
    QTableView::mousePressEvent(event);
    selectCurrent();
}

void TableGrid::selectCurrent()
{
    if (!m_moveRefused)
        return;
    m_moveRefused = false;
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !selectionModel())
        return;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (selectionBehavior() == SelectRows)
        flags |= QItemSelectionModel::Rows;
    selectionModel()->select(current, flags);
}

bool TableGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Only the row in edit may be edited while it is: a refused move must
    // not open an editor on the row the user tried to reach.
    if (m_model && m_model->isEditing() && index.isValid() && index.row() != m_model->currentRow())
        return false;
    return QTableView::edit(index, trigger, event);
}
