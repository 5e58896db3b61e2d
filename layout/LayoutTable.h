#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <array>
#include <optional>
#include <vector>

/// One field of one record layout of the fiscal text file.
struct LayoutRow
{
    qint16 ordem = 0;
    QString campo;
    QString conteudo;
    qint16 tamanho = 0;
    qint16 ini = 0;
    qint16 fim = 0;
    QString formato;
    /// Columns that hold no value at all (the `formato` of record 54's
    /// "CST"); a null column reads as empty text or 0.
    quint8 nullColumns = 0;
};

/// The layout table: the fields of every record layout of the fiscal text
/// file, in their fixed order. Read-only once loaded. Groups (one record
/// layout each) begin at the rows whose `ini` is 1 and run to the row before
/// the next such row.
class LayoutTable
{
public:
    enum Column
    {
        Ordem,
        Campo,
        Conteudo,
        Tamanho,
        Ini,
        Fim,
        Formato
    };
    static constexpr int ColumnCount = 7;
    /// Widths of the text columns, as the table is defined.
    static constexpr int CampoWidth = 200;
    static constexpr int ConteudoWidth = 150;
    static constexpr int FormatoWidth = 1;

    /// The built-in table of the program. Loaded once from the compiled-in
    /// data; never fails once the program is built (the tests read it whole).
    static const LayoutTable &builtIn();

    /// Reads the tab-separated form: UTF-8, the header
    /// "ordem campo conteudo tamanho ini fim formato", one row per line, a
    /// null value written \N. Throws DuvError naming `sourceName` and the
    /// line when the text does not follow that form; never returns a partial
    /// table.
    static LayoutTable fromTsv(QByteArrayView utf8, const QString &sourceName);

    /// The whole table in that tab-separated form (header, rows, CR LF-free
    /// lines ended by LF); fromTsv(toTsv()) gives the same table.
    QByteArray toTsv() const;

    int rowCount() const { return int(m_rows.size()); }
    const LayoutRow &row(int index) const { return m_rows[std::size_t(index)]; }

    /// The column named `name`, compared without regard to case ("Campo"
    /// and "campo" are the same column); nullopt for an unknown name.
    static std::optional<Column> columnByName(QStringView name);
    static QString columnName(Column column);
    static bool isTextColumn(Column column);

    bool isNull(int row, Column column) const;
    /// The value for display and for the grid: a number, a text, or an
    /// invalid QVariant for a null column.
    QVariant value(int row, Column column) const;
    /// The value as text: numbers in decimal, null as empty text.
    QString text(int row, Column column) const;

    /// The key look-up on "Campo;Conteudo": the first row, from the top,
    /// whose `campo` equals `campo` and whose `conteudo` begins with
    /// `conteudo`, both ignoring case (an empty `conteudo` matches the first
    /// row with that `campo`). -1 when none.
    int locate(QStringView campo, QStringView conteudo) const;

    /// The same look-up by a key named as the program names it ("Campo;
    /// Conteudo", column names ignoring case, in any order) with one value
    /// per key column: text columns but the last compare whole, the last
    /// text column by its beginning, numeric columns by value; all ignoring
    /// case. Throws DuvError for a key naming an unknown column or a count of
    /// values that does not match.
    int locateByKey(QStringView keyFields, const QList<QStringView> &values) const;

    /// The key look-up with the `campo` given by its key (campoKey()), for
    /// callers that look the same names up again and again.
    int locate(int campoKey, QStringView conteudo) const;
    /// The key of a `campo` name for locate(int, ...), ignoring case; -1
    /// when no row has that name.
    int campoKey(QStringView name) const;

    /// The row's `conteudo` read as a whole number, when it is one.
    std::optional<int> conteudoNumber(int row) const;
    /// The `fim` of the last row of the row's group.
    int groupLastColumn(int row) const { return m_extra[std::size_t(row)].groupLastFim; }
    /// The last row of the row's group.
    int groupLastRow(int row) const { return m_extra[std::size_t(row)].groupLastRow; }
    /// Whether the row's `campo` is exactly (case kept) one of the marker
    /// names the locator compares whole.
    bool campoIs(int row, QStringView name) const;
    /// Whether the row's `campo` equals `name` ignoring case.
    bool campoEqualsIgnoringCase(int row, QStringView name) const;

private:
    struct Extra
    {
        int campoKey = -1; // index into m_campoKeys: the case-folded name
        int groupLastFim = 0;
        int groupLastRow = 0;
        std::optional<int> conteudoNumber;
    };

    void index();

    std::vector<LayoutRow> m_rows;
    std::vector<Extra> m_extra;
    QHash<QString, int> m_campoKeys; // case-folded `campo` -> key
};

/// Reads a decimal whole number as the fiscal programs do: leading blanks,
/// an optional sign, at least one digit and nothing after them. nullopt for
/// anything else ("", "1 ", "x1", "$1"), and for a number out of int range.
std::optional<int> parseWholeNumber(QStringView text);
