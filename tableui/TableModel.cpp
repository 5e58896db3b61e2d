#include "TableModel.h"

#include "DisplayFormat.h"
#include "Table.h"
#include "TableCursor.h"
#include "TableError.h"
#include "WrittenNumber.h"

#include <QScopeGuard>

namespace {

/// Numbers with a fraction, shown through the column's display format.
bool isFloating(const FieldDef &def)
{
    return def.valueKind() == FieldValue::Real || def.valueKind() == FieldValue::Decimal;
}

/// The texts a column's pick list offers, in order.
QStringList pickTexts(const TableColumn &column)
{
    QStringList texts;
    for (const PickItem &item : column.pickList)
        texts.append(item.text);
    return texts;
}

} // namespace

struct TableModel::Immediate
{
    explicit Immediate(TableModel &model) : m_model(model)
    {
        m_model.showPendingRows();
        ++m_model.m_immediate;
    }
    ~Immediate() { --m_model.m_immediate; }
    Immediate(const Immediate &) = delete;
    Immediate &operator=(const Immediate &) = delete;

    TableModel &m_model;
};

TableModel::TableModel(Table &table, QObject *parent) : TableModel(std::as_const(table), parent)
{
    // A cursor that stores in place of the one that cannot.
    m_cursor->removeListener(this);
    m_cursor = std::make_unique<TableCursor>(table);
    m_cursor->addListener(this);
    m_storable = true;
    refresh();
}

TableModel::TableModel(const Table &table, QObject *parent)
    : QAbstractTableModel(parent), m_table(&table), m_cursor(std::make_unique<TableCursor>(table))
{
    m_table->addListener(this);
    m_cursor->addListener(this);
    refresh();
}

TableModel::~TableModel()
{
    m_cursor->removeListener(this);
    if (m_table)
        m_table->removeListener(this);
}

bool TableModel::isEditing() const
{
    return m_table && m_table->isActive() && m_cursor->isEditing();
}

bool TableModel::isBlankNewRow() const
{
    if (!isEditing() || m_cursor->state() != TableCursor::State::Insert)
        return false;
    for (int field = 0; field < m_cursor->fieldCount(); ++field) {
        if (!m_cursor->isNull(field))
            return false;
    }
    return true;
}

void TableModel::setColumns(const QList<TableColumn> &columns)
{
    showPendingRows();
    beginResetModel();
    m_chosen = columns;
    refresh();
    endResetModel();
}

int TableModel::fieldOf(int column) const
{
    return m_fields.value(column, -1);
}

int TableModel::columnOf(QStringView fieldName) const
{
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].field.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(c);
    }
    return -1;
}

void TableModel::setEditable(bool editable)
{
    editable = editable && m_storable;
    if (editable == m_editable)
        return;
    m_editable = editable;
    if (m_rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
}

void TableModel::setPostFunction(PostFunction post)
{
    m_post = std::move(post);
}

void TableModel::setDeleteFunction(DeleteFunction remove)
{
    m_delete = std::move(remove);
}

void TableModel::setPoster(RowPoster &poster)
{
    m_post = [&poster](TableCursor &row) { return poster.postRow(row); };
    m_delete = [&poster](TableCursor &row) { poster.deleteRow(row); };
    m_storable = true;
}

void TableModel::setDetached(bool detached)
{
    if (detached == m_detached || !m_table)
        return;
    beginResetModel();
    m_detached = detached;
    if (detached) {
        m_cursor->removeListener(this);
        m_table->removeListener(this);
        m_rows = 0;
        m_appending = false;
        m_pendingRows = 0;
        m_pendingAppend = false;
        m_pendingCursor = false;
    } else {
        m_table->addListener(this);
        m_cursor->addListener(this);
        refresh();
    }
    endResetModel();
}

int TableModel::currentRow() const
{
    if (!m_table || m_detached)
        return -1;
    if (m_appending)
        return m_rows - 1;
    return m_cursor->recNo();
}

bool TableModel::isAppendedRow(int row) const
{
    return m_appending && row == m_rows - 1;
}

bool TableModel::setCurrentRow(int row)
{
    if (isTellingChange())
        return false;
    const Immediate immediate(*this);
    if (!m_table || row < 0 || row >= m_rows)
        return false;
    QPersistentModelIndex target = index(row, 0);
    if (row != currentRow() && (!closeEditors(true) || !target.isValid()))
        return false;
    if (isEditing() && target.row() != currentRow()) {
        if (!postRow())
            return false;
        if (!target.isValid())
            return false;
    }
    if (isAppendedRow(target.row()) || target.row() == currentRow())
        return true;
    m_cursor->setRecNo(target.row());
    return true;
}

bool TableModel::post()
{
    if (isTellingChange())
        return false;
    const Immediate immediate(*this);
    return closeEditors(true) && postRow();
}

bool TableModel::closeEditors(bool commit)
{
    if (m_closingEditors)
        return true;
    m_closingEditors = true;
    m_editorRefused = false;
    const auto done = qScopeGuard([this] { m_closingEditors = false; });
    emit editorsAboutToClose(commit);
    return !m_editorRefused;
}

bool TableModel::postRow()
{
    const Immediate immediate(*this);
    if (!isEditing())
        return true;
    try {
        if (m_post) {
            if (!m_post(*m_cursor))
                return false;
        } else {
            m_cursor->post();
        }
    } catch (const DuvError &error) {
        emit editRefused(error.message());
    }
    return !isEditing();
}

void TableModel::cancel()
{
    if (isTellingChange())
        return;
    const Immediate immediate(*this);
    closeEditors(false);
    if (m_table)
        m_cursor->cancel();
}

bool TableModel::appendRow()
{
    if (isTellingChange())
        return false;
    const Immediate immediate(*this);
    if (!m_table || !m_editable || !m_table->isActive() || !closeEditors(true) || !postRow())
        return false;
    m_cursor->append();
    return true;
}

bool TableModel::deleteRow(int row)
{
    if (isTellingChange())
        return false;
    const Immediate immediate(*this);
    if (!m_table || !m_editable || row < 0 || row >= m_rows)
        return false;
    QPersistentModelIndex target = index(row, 0);
    // The editor of the row deleted goes with it; another one is posted.
    if (!closeEditors(row != currentRow()) || !target.isValid())
        return false;
    if (isAppendedRow(target.row())) {
        m_cursor->cancel();
        return true;
    }
    if (isEditing() && target.row() != currentRow()) {
        if (!postRow() || !target.isValid())
            return false;
    }
    if (target.row() != m_cursor->recNo())
        m_cursor->setRecNo(target.row());
    const int before = m_table->rowCount();
    try {
        if (m_delete)
            m_delete(*m_cursor);
        else
            m_cursor->deleteRow();
    } catch (const DuvError &error) {
        emit editRefused(error.message());
    }
    return m_table->rowCount() < before;
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TableModel::cellValue(int row, int field) const
{
    if (!m_table || field < 0 || !m_table->isActive() || field >= m_table->fieldCount())
        return {};
    if (isAppendedRow(row))
        return m_cursor->state() == TableCursor::State::Insert ? m_cursor->value(field)
                                                               : QVariant();
    // Rows beyond the table's can be asked for only inside a bulk update,
    // before its reset.
    if (row < 0 || row >= m_table->rowCount())
        return {};
    if (isEditedRow(row))
        return m_cursor->value(field);
    return m_table->valueAt(row, field);
}

std::optional<QString> TableModel::cellText(const TableColumn &column, int row, int field) const
{
    const QVariant value = cellValue(row, field);
    if (!value.isValid())
        return std::nullopt;
    if (isFloating(m_table->fieldDefs()[field])) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (ok)
            return DisplayFormat::formatNumber(number, column.displayFormat);
    }
    QString text = isAppendedRow(row) || isEditedRow(row) ? m_cursor->text(field)
                                                          : m_table->textAt(row, field);
    if (!column.editMask.isEmpty())
        text = DisplayFormat::applyMask(text, column.editMask);
    return text;
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TableColumn &column = m_columns[index.column()];
    const int field = m_fields[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const std::optional<QString> text = cellText(column, index.row(), field);
        if (!text)
            return {};
        if (role == Qt::EditRole || column.showPickText) {
            for (const PickItem &item : column.pickList) {
                if (item.value == *text)
                    return item.text;
            }
        }
        return *text;
    }
    case Qt::TextAlignmentRole: {
        if (column.alignment != Qt::Alignment())
            return QVariant::fromValue(column.alignment);
        const bool number = field >= 0 && m_table && field < m_table->fieldCount() &&
                            m_table->fieldDefs()[field].isNumeric();
        return QVariant::fromValue((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case PickListRole:
        return pickTexts(column);
    default:
        return {};
    }
}

QVariant TableModel::storedValue(const TableColumn &column, int field, const QVariant &value) const
{
    if (value.typeId() != QMetaType::QString)
        return value;
    QString text = value.toString();
    for (const PickItem &item : column.pickList) {
        if (item.text == text)
            return item.value;
    }
    if (!column.editMask.isEmpty())
        text = DisplayFormat::unapplyMask(text, column.editMask);
    const FieldDef &def = m_table->fieldDefs()[field];
    if (def.isNumeric() && text.trimmed().isEmpty())
        return {}; // an emptied number holds nothing, which reads as zero
    if (isFloating(def)) {
        // As a Brazilian writes it, the rule a spreadsheet's import follows too.
        QString problem;
        const std::optional<WrittenNumber::Number> number =
            WrittenNumber::read(text, u',', &problem);
        if (!number)
            throw TableError(QStringLiteral("A coluna \"%1\" não aceita \"%2\": %3 (%4).")
                                 .arg(column.title.isEmpty() ? column.field : column.title,
                                      text.trimmed(), problem, WrittenNumber::howToWrite(u',')));
        return number->plainText();
    }
    return text;
}

bool TableModel::editRow(const QPersistentModelIndex &index, bool *started)
{
    *started = false;
    if (isEditing() && index.row() == currentRow())
        return true;
    if (isEditing() && (!postRow() || !index.isValid()))
        return false;
    if (index.row() != m_cursor->recNo())
        m_cursor->setRecNo(index.row());
    m_cursor->edit();
    *started = true;
    return true;
}

bool TableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    m_valueRefused = false;
    // Never while the table is telling a change: an editor closed by the
    // change would write into a row that is going or has gone.
    if (role != Qt::EditRole || isTellingChange() || !flags(index).testFlag(Qt::ItemIsEditable))
        return false;
    const Immediate immediate(*this);
    const QPersistentModelIndex target = index;
    const TableColumn column = m_columns[index.column()];
    const int field = m_fields[index.column()];
    bool started = false;
    try {
        if (!editRow(target, &started)) {
            m_editorRefused = true;
            return false;
        }
        m_cursor->setValue(field, storedValue(column, field, value));
    } catch (const DuvError &error) {
        if (started && isEditing())
            m_cursor->cancel();
        m_editorRefused = true;
        m_valueRefused = true;
        emit editRefused(error.message());
        return false;
    }
    return true;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= m_columns.size())
        return {};
    const TableColumn &column = m_columns[section];
    switch (role) {
    case Qt::DisplayRole:
        return column.title.isEmpty() ? column.field : column.title;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.titleAlignment != Qt::Alignment()
                                       ? column.titleAlignment
                                       : Qt::AlignLeft | Qt::AlignVCenter);
    case WidthRole:
        return column.width;
    case FieldNameRole:
        return column.field;
    case PickListRole:
        return pickTexts(column);
    default:
        return {};
    }
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const int field = m_fields[index.column()];
    if (m_editable && m_table && m_table->isActive() && !m_columns[index.column()].readOnly &&
        field >= 0 && field < m_table->fieldCount() &&
        m_table->fieldDefs()[field].type() != FieldType::AutoInc)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count != 1 || row < 0 || row > m_rows)
        return false;
    return appendRow();
}

bool TableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row + count > m_rows || !m_editable)
        return false;
    for (int r = row + count - 1; r >= row; --r) {
        if (!deleteRow(r))
            return false;
    }
    return true;
}

// ---- What the table tells -----------------------------------------------------

void TableModel::rowAboutToBeInserted(int position)
{
    ++m_telling;
    const bool ours = m_cursor->isPosting();
    if (m_immediate == 0 && position == shownStoredRows() + m_pendingRows &&
        (ours ? m_pendingAppend : !m_appending && !m_pendingAppend)) {
        // Appended at the end by code: it joins the rows shown later.
        if (ours)
            m_pendingAppend = false;
        else
            scheduleShowing();
        ++m_pendingRows;
        m_insertGathered = true;
        return;
    }
    showPendingRows();
    m_insertingAppended = m_appending && ours;
    if (m_insertingAppended) {
        // The appended row, shown last, takes its place in the order.
        m_movingAppended = position != m_rows - 1;
        if (m_movingAppended)
            beginMoveRows({}, m_rows - 1, m_rows - 1, {}, position);
        return;
    }
    beginInsertRows({}, position, position);
}

void TableModel::rowInserted(int position)
{
    const auto told = qScopeGuard([this] { --m_telling; });
    if (m_insertGathered) {
        m_insertGathered = false;
        return;
    }
    if (m_insertingAppended) {
        m_insertingAppended = false;
        m_appending = false;
        if (m_movingAppended) {
            m_movingAppended = false;
            endMoveRows();
        }
        emit dataChanged(index(position, 0), index(position, columnCount() - 1));
        return;
    }
    ++m_rows;
    endInsertRows();
}

void TableModel::rowAboutToBeRemoved(int position)
{
    ++m_telling;
    showPendingRows();
    beginRemoveRows({}, position, position);
}

void TableModel::rowRemoved(int /*position*/)
{
    --m_rows;
    endRemoveRows();
    --m_telling;
}

void TableModel::rowAboutToBeMoved(int from, int to)
{
    ++m_telling;
    showPendingRows();
    // Qt names the place before which the row goes, counted before the move.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
}

void TableModel::rowMoved(int from, int to)
{
    endMoveRows();
    emit dataChanged(index(to, 0), index(to, columnCount() - 1));
    --m_telling;
    Q_UNUSED(from);
}

void TableModel::rowChanged(int position)
{
    showPendingRows();
    if (position >= 0 && position < m_rows && !m_columns.isEmpty())
        emit dataChanged(index(position, 0), index(position, columnCount() - 1));
}

void TableModel::editValueChanged(int field)
{
    if (m_pendingAppend)
        return; // not shown yet
    const int row = currentRow();
    if (row < 0 || row >= m_rows)
        return;
    for (qsizetype c = 0; c < m_fields.size(); ++c) {
        if (m_fields[c] == field)
            emit dataChanged(index(row, int(c)), index(row, int(c)));
    }
}

void TableModel::appendStarted()
{
    if (m_immediate == 0) {
        m_pendingAppend = true;
        scheduleShowing();
        return;
    }
    showPendingRows();
    ++m_telling;
    beginInsertRows({}, m_rows, m_rows);
    ++m_rows;
    m_appending = true;
    endInsertRows();
    --m_telling;
}

void TableModel::appendCancelled()
{
    if (m_pendingAppend) {
        m_pendingAppend = false;
        return;
    }
    if (!m_appending)
        return;
    ++m_telling;
    beginRemoveRows({}, m_rows - 1, m_rows - 1);
    --m_rows;
    m_appending = false;
    endRemoveRows();
    --m_telling;
}

void TableModel::aboutToBeReset()
{
    ++m_telling;
    beginResetModel();
}

void TableModel::reset()
{

    refresh();
    endResetModel();
    --m_telling;
    emit currentRowChanged(currentRow());
}

void TableModel::cursorMoved()
{
    if (m_immediate == 0 && (m_pendingRows > 0 || m_pendingAppend)) {
        m_pendingCursor = true;
        return;
    }
    emit currentRowChanged(currentRow());
}

void TableModel::tableDestroyed()
{
    beginResetModel();
    m_cursor->removeListener(this);
    if (m_table)
        m_table->removeListener(this);
    m_table = nullptr;
    m_storable = false;
    m_editable = false;
    refresh();
    endResetModel();
}

void TableModel::refresh()
{
    m_pendingRows = 0;
    m_pendingAppend = false;
    m_pendingCursor = false;
    m_columns.clear();
    m_fields.clear();
    if (!m_table) {
        m_rows = 0;
        m_appending = false;
        return;
    }
    if (m_chosen.isEmpty()) {
        for (const FieldDef &def : m_table->fieldDefs()) {
            TableColumn column;
            column.field = def.name();
            m_columns.append(column);
        }
    } else {
        m_columns = m_chosen;
    }
    for (const TableColumn &column : std::as_const(m_columns))
        m_fields.append(m_table->fieldIndex(column.field));
    m_appending = m_cursor->state() == TableCursor::State::Insert;
    m_rows = m_table->rowCount() + (m_appending ? 1 : 0);
}

void TableModel::scheduleShowing()
{
    if (m_showingScheduled)
        return;
    m_showingScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_showingScheduled = false;
            showPendingRows();
        },
        Qt::QueuedConnection);
}

void TableModel::showPendingRows()
{
    if (m_pendingRows > 0) {
        // Never while the row being appended is shown: it would be last.
        Q_ASSERT(!m_appending);
        beginInsertRows({}, m_rows, m_rows + m_pendingRows - 1);
        m_rows += m_pendingRows;
        m_pendingRows = 0;
        endInsertRows();
    }
    if (m_pendingAppend) {
        m_pendingAppend = false;
        beginInsertRows({}, m_rows, m_rows);
        ++m_rows;
        m_appending = true;
        endInsertRows();
    }
    if (m_pendingCursor) {
        m_pendingCursor = false;
        emit currentRowChanged(currentRow());
    }
}
