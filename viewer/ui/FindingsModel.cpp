/*
 * Presents a validation result as a flat table and exports the same rows as text. setResult() and
 * clear() change the result and the note inside a model reset; a note that is not empty adds one
 * row after the findings. The display, the clipboard text and the CSV take their cell texts from
 * cell(). finding() gives null for the note row, which is how the other methods tell it from a
 * finding.
 */
#include "FindingsModel.h"

#include <QApplication>
#include <QStyle>

using namespace Qt::Literals::StringLiterals;

namespace viewer::ui {

namespace {

// Indexed by column number, so the names must stay in the order of the Column enum.
const QString Headers[FindingsModel::ColumnCount] = {u"Linha"_s, u"Colunas"_s, u"Gravidade"_s,
                                                     u"Campo"_s, u"Mensagem"_s};

// Adds "s" for every count but 1: 0 gives "0 erros", 1 gives "1 erro". It fits only words whose
// plural takes a plain "s".
QString plural(qint64 n, const QString &word)
{
    return u"%1 %2%3"_s.arg(n).arg(word, n == 1 ? QString() : u"s"_s);
}

// Quotes a cell only when it holds a separator, a quote or a line break, which would otherwise
// split the row. Inner quotes are doubled: a;"b" becomes "a;""b""".
QString csvCell(const QString &text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(u"\""_s, u"\"\""_s) + u'"';
}

} // namespace

FindingsModel::FindingsModel(QObject *parent) : QAbstractTableModel(parent) {}

void FindingsModel::setResult(ValidationResult result)
{
    // The note is settled inside the reset too, because rowCount() depends on it. Its text is
    // built from m_result, as the parameter has been moved from by then.
    beginResetModel();
    m_result = std::move(result);
    m_hasResult = true;
    if (m_result.findings.empty() && !m_result.truncated())
        m_note = u"Nenhum problema encontrado (%1)"_s.arg(plural(m_result.lines, u"linha"_s));
    else if (m_result.truncated())
        m_note = u"Lista limitada: fora dela, apenas contados, %1 (%2, %3 no total)."_s.arg(
            FileValidator::unlistedText(m_result), plural(m_result.errors, u"erro"_s),
            plural(m_result.warnings, u"aviso"_s));
    else
        m_note.clear();
    endResetModel();
}

void FindingsModel::clear()
{
    beginResetModel();
    m_result = {};
    m_note.clear();
    m_hasResult = false;
    endResetModel();
}

// The pointer leads into m_result, so it must not be kept past the next setResult() or clear().
const Finding *FindingsModel::finding(int row) const
{
    if (row < 0 || row >= int(m_result.findings.size()))
        return nullptr;
    return &m_result.findings[std::size_t(row)];
}

QString FindingsModel::title() const
{
    if (!m_hasResult)
        return u"Validação"_s;
    QString title = u"Validação: %1, %2"_s.arg(plural(m_result.errors, u"erro"_s),
                                               plural(m_result.warnings, u"aviso"_s));
    // Names only the severities that were left out: 2 errors and 5 warnings give "2 erros e 5
    // avisos", and a count of zero is not mentioned beside the other.
    if (m_result.truncated())
        title += u" (fora da lista: %1)"_s.arg(
            m_result.unlistedErrors() > 0
                ? plural(m_result.unlistedErrors(), u"erro"_s) +
                      (m_result.unlistedWarnings() > 0
                           ? u" e "_s + plural(m_result.unlistedWarnings(), u"aviso"_s)
                           : QString())
                : plural(m_result.unlistedWarnings(), u"aviso"_s));
    return title;
}

int FindingsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // With 3 findings and a note there are 4 rows, and the note is row 3, the same number
    // noteRow() gives.
    return int(m_result.findings.size()) + (m_note.isEmpty() ? 0 : 1);
}

int FindingsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString FindingsModel::cell(int row, int column) const
{
    const Finding *f = finding(row);
    // No finding means the note row, whose text stands in the first column only, or a row out of
    // range, which is empty.
    if (!f)
        return column == 0 && row == noteRow() ? m_note : QString();
    switch (Column(column)) {
    case Linha:
        return QString::number(f->line);
    case Colunas:
        // A range of one column shows as a single number: "7", but "7-12" for a longer one.
        return f->first == f->last ? QString::number(f->first)
                                   : u"%1-%2"_s.arg(f->first).arg(f->last);
    case Gravidade:
        return FileValidator::severityName(f->severity);
    case Campo:
        return f->field;
    case Mensagem:
        return f->message;
    }
    return {};
}

QVariant FindingsModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid indexes and those of another model, so the row and column used below are
    // in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Finding *f = finding(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return cell(index.row(), index.column());
    case Qt::ToolTipRole:
        if (!f)
            return index.column() == 0 ? m_note : QVariant();
        if (index.column() == Mensagem || index.column() == Campo)
            return cell(index.row(), index.column());
        return {};
    case Qt::DecorationRole:
        // Icons come from the widget style, which needs a QApplication; under a plainer
        // application object the cast gives null and there is no icon.
        if (f && index.column() == Gravidade && qobject_cast<QApplication *>(qApp))
            return QApplication::style()->standardIcon(f->severity == Severity::Erro
                                                           ? QStyle::SP_MessageBoxCritical
                                                           : QStyle::SP_MessageBoxWarning);
        return {};
    case Qt::TextAlignmentRole:
        if (f && (index.column() == Linha || index.column() == Colunas))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant FindingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= ColumnCount)
        return {};
    return Headers[section];
}

Qt::ItemFlags FindingsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QString FindingsModel::toTabSeparated(const QList<int> &rows) const
{
    QList<int> chosen = rows;
    if (chosen.isEmpty()) {
        for (int r = 0; r < rowCount(); ++r)
            chosen << r;
    }
    // The lines follow the table's order, whatever order the rows were picked in. A row given
    // twice comes out twice.
    std::sort(chosen.begin(), chosen.end());
    QStringList lines{QStringList(std::begin(Headers), std::end(Headers)).join(u'\t')};
    for (int r : chosen) {
        if (r < 0 || r >= rowCount())
            continue;
        QStringList cells;
        // A tab or line break inside a text would start a new cell or line when pasted, so each
        // becomes a space.
        for (int c = 0; c < ColumnCount; ++c)
            cells << cell(r, c).replace(u'\t', u' ').replace(u'\n', u' ');
        lines << cells.join(u'\t');
    }
    return lines.join(u'\n');
}

QByteArray FindingsModel::toCsv() const
{
    QString text;
    QStringList header;
    for (const QString &h : Headers)
        header << csvCell(h);
    text += header.join(u';') + u"\r\n"_s;
    // The note row is exported as well, its text followed by four empty cells.
    for (int r = 0; r < rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < ColumnCount; ++c)
            cells << csvCell(cell(r, c));
        text += cells.join(u';') + u"\r\n"_s;
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace viewer::ui
