#include "LayoutTable.h"

#include "DuvError.h"

#include <QFile>
#include <QHash>
#include <QList>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::array<QStringView, LayoutTable::ColumnCount> ColumnNames = {
    u"ordem", u"campo", u"conteudo", u"tamanho", u"ini", u"fim", u"formato"};

constexpr QStringView NullMarker = u"\\N";

quint8 bit(LayoutTable::Column column)
{
    return quint8(1u << int(column));
}

DuvError badLine(const QString &sourceName, qsizetype line, const QString &why)
{
    return DuvError(u"Tabela de leiaute \"%1\", linha %2: %3"_s.arg(sourceName).arg(line).arg(why));
}

} // namespace

std::optional<int> parseWholeNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        value = value * 10 + (ch - u'0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

const LayoutTable &LayoutTable::builtIn()
{
    static const LayoutTable table = [] {
        QFile file(u":/layout/layout.tsv"_s);
        if (!file.open(QIODevice::ReadOnly))
            throw DuvError(u"A tabela de leiaute embutida no programa está faltando."_s);
        return fromTsv(file.readAll(), u"layout.tsv"_s);
    }();
    return table;
}

LayoutTable LayoutTable::fromTsv(QByteArrayView utf8, const QString &sourceName)
{
    const QString text = QString::fromUtf8(utf8);
    if (text.contains(QChar::ReplacementCharacter))
        throw DuvError(u"Tabela de leiaute \"%1\": o texto não está em UTF-8."_s.arg(sourceName));
    QList<QStringView> lines = QStringView(text).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        throw badLine(sourceName, 1, u"falta o cabeçalho."_s);

    QStringList header;
    for (QStringView name : ColumnNames)
        header << name.toString();
    auto stripCr = [](QStringView line) { return line.endsWith(u'\r') ? line.chopped(1) : line; };
    if (stripCr(lines.first()) != header.join(u'\t'))
        throw badLine(sourceName, 1, u"o cabeçalho deve ser \"%1\"."_s.arg(header.join(u' ')));

    LayoutTable table;
    table.m_rows.reserve(std::size_t(lines.size() - 1));
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QList<QStringView> fields = stripCr(lines[n]).split(u'\t');
        if (fields.size() != ColumnCount)
            throw badLine(
                sourceName, n + 1,
                u"esperadas %1 colunas separadas por tabulação, encontradas %2."_s.arg(ColumnCount)
                    .arg(fields.size()));
        LayoutRow row;
        for (int c = 0; c < ColumnCount; ++c) {
            const auto column = Column(c);
            const QStringView field = fields[c];
            if (field == NullMarker) {
                row.nullColumns |= bit(column);
                continue;
            }
            if (isTextColumn(column)) {
                const int width = column == Campo      ? CampoWidth
                                  : column == Conteudo ? ConteudoWidth
                                                       : FormatoWidth;
                if (field.size() > width)
                    throw badLine(
                        sourceName, n + 1,
                        u"a coluna %1 tem %2 caracteres (no máximo %3)."_s.arg(columnName(column))
                            .arg(field.size())
                            .arg(width));
                QString &target = column == Campo      ? row.campo
                                  : column == Conteudo ? row.conteudo
                                                       : row.formato;
                target = field.toString();
                continue;
            }
            bool ok = false;
            const int number = field.toInt(&ok);
            if (!ok || number < std::numeric_limits<qint16>::min() ||
                number > std::numeric_limits<qint16>::max())
                throw badLine(
                    sourceName, n + 1,
                    u"a coluna %1 deve ser um número inteiro de 16 bits, não \"%2\"."_s.arg(
                        columnName(column), field.toString()));
            qint16 &target = column == Ordem     ? row.ordem
                             : column == Tamanho ? row.tamanho
                             : column == Ini     ? row.ini
                                                 : row.fim;
            target = qint16(number);
        }
        table.m_rows.push_back(std::move(row));
    }
    table.index();
    return table;
}

QByteArray LayoutTable::toTsv() const
{
    QString out;
    for (int c = 0; c < ColumnCount; ++c)
        out += (c ? u"\t"_s : QString()) + columnName(Column(c));
    out += u'\n';
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < ColumnCount; ++c) {
            if (c)
                out += u'\t';
            out += isNull(r, Column(c)) ? NullMarker.toString() : text(r, Column(c));
        }
        out += u'\n';
    }
    return out.toUtf8();
}

void LayoutTable::index()
{
    m_extra.assign(m_rows.size(), {});
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const QString folded = m_rows[i].campo.toCaseFolded();
        auto it = m_campoKeys.constFind(folded);
        if (it == m_campoKeys.cend())
            it = m_campoKeys.insert(folded, int(m_campoKeys.size()));
        m_extra[i].campoKey = it.value();
        m_extra[i].conteudoNumber = parseWholeNumber(m_rows[i].conteudo);
    }
    // Groups end before the next row whose first column is 1.
    std::size_t groupEnd = m_rows.size();
    for (std::size_t i = m_rows.size(); i-- > 0;) {
        if (groupEnd == m_rows.size() || m_rows[i + 1].ini == 1)
            groupEnd = i;
        m_extra[i].groupLastRow = int(groupEnd);
        m_extra[i].groupLastFim = m_rows[groupEnd].fim;
    }
}

std::optional<LayoutTable::Column> LayoutTable::columnByName(QStringView name)
{
    for (int c = 0; c < ColumnCount; ++c) {
        if (name.compare(ColumnNames[std::size_t(c)], Qt::CaseInsensitive) == 0)
            return Column(c);
    }
    return std::nullopt;
}

QString LayoutTable::columnName(Column column)
{
    return ColumnNames[std::size_t(column)].toString();
}

bool LayoutTable::isTextColumn(Column column)
{
    return column == Campo || column == Conteudo || column == Formato;
}

bool LayoutTable::isNull(int row, Column column) const
{
    return (this->row(row).nullColumns & bit(column)) != 0;
}

QVariant LayoutTable::value(int row, Column column) const
{
    if (isNull(row, column))
        return {};
    const LayoutRow &r = this->row(row);
    switch (column) {
    case Ordem:
        return int(r.ordem);
    case Campo:
        return r.campo;
    case Conteudo:
        return r.conteudo;
    case Tamanho:
        return int(r.tamanho);
    case Ini:
        return int(r.ini);
    case Fim:
        return int(r.fim);
    case Formato:
        return r.formato;
    }
    return {};
}

QString LayoutTable::text(int row, Column column) const
{
    if (isNull(row, column))
        return {};
    const QVariant v = value(row, column);
    return v.typeId() == QMetaType::Int ? QString::number(v.toInt()) : v.toString();
}

int LayoutTable::campoKey(QStringView name) const
{
    return m_campoKeys.value(name.toString().toCaseFolded(), -1);
}

int LayoutTable::locate(QStringView campo, QStringView conteudo) const
{
    return locate(campoKey(campo), conteudo);
}

int LayoutTable::locate(int key, QStringView conteudo) const
{
    if (key < 0)
        return -1;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_extra[i].campoKey == key &&
            m_rows[i].conteudo.startsWith(conteudo, Qt::CaseInsensitive))
            return int(i);
    }
    return -1;
}

int LayoutTable::locateByKey(QStringView keyFields, const QList<QStringView> &values) const
{
    std::vector<Column> columns;
    for (QStringView name : keyFields.split(u';')) {
        const auto column = columnByName(name.trimmed());
        if (!column)
            throw DuvError(
                u"Campo \"%1\" desconhecido na tabela de leiaute."_s.arg(name.toString()));
        columns.push_back(*column);
    }
    if (qsizetype(columns.size()) != values.size())
        throw DuvError(
            u"A chave \"%1\" pede %2 valores, foram dados %3."_s.arg(keyFields.toString())
                .arg(columns.size())
                .arg(values.size()));
    if (columns.size() == 2 && columns[0] == Campo && columns[1] == Conteudo)
        return locate(values[0], values[1]);

    std::size_t lastText = columns.size();
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (isTextColumn(columns[k]))
            lastText = k;
    }
    std::vector<std::optional<int>> numbers(columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (!isTextColumn(columns[k])) {
            numbers[k] = parseWholeNumber(values[qsizetype(k)]);
            if (!numbers[k])
                return -1;
        }
    }
    for (int r = 0; r < rowCount(); ++r) {
        bool match = true;
        for (std::size_t k = 0; k < columns.size() && match; ++k) {
            const QStringView wanted = values[qsizetype(k)];
            if (!isTextColumn(columns[k])) {
                match = !isNull(r, columns[k]) && value(r, columns[k]).toInt() == *numbers[k];
                continue;
            }
            const QString have = text(r, columns[k]);
            match = k == lastText ? have.startsWith(wanted, Qt::CaseInsensitive)
                                  : have.compare(wanted, Qt::CaseInsensitive) == 0;
        }
        if (match)
            return r;
    }
    return -1;
}

std::optional<int> LayoutTable::conteudoNumber(int row) const
{
    return m_extra[std::size_t(row)].conteudoNumber;
}

bool LayoutTable::campoIs(int row, QStringView name) const
{
    return this->row(row).campo == name;
}

bool LayoutTable::campoEqualsIgnoringCase(int row, QStringView name) const
{
    return m_extra[std::size_t(row)].campoKey == campoKey(name);
}
