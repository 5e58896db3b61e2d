#include "FieldLocator.h"

using namespace Qt::Literals::StringLiterals;

namespace viewer {

namespace {

/// Characters [from, from + count) of the line, 0-based, cut to the line.
QStringView chars(QStringView line, qsizetype from, qsizetype count)
{
    if (from >= line.size())
        return {};
    return line.sliced(from, qMin(count, line.size() - from));
}

} // namespace

namespace VirtualKey {

quint16 fromQtKey(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return quint16(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return quint16(112 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return End;
    case Qt::Key_Home:
        return Home;
    case Qt::Key_Left:
        return Left;
    case Qt::Key_Up:
        return Up;
    case Qt::Key_Right:
        return Right;
    case Qt::Key_Down:
        return Down;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Meta:
        return 91;
    case Qt::Key_Menu:
        return 93;
    case Qt::Key_NumLock:
        return 144;
    case Qt::Key_ScrollLock:
        return 145;
    default:
        return 0;
    }
}

} // namespace VirtualKey

namespace FieldLocator {

namespace {

// The type-88 search: from the first "Subtipo" row whose `conteudo` begins
// with the line's subtype, the group whose subtype and detail match.
bool findType88(LayoutCursor &cursor, int subtipoKey, QStringView subtipo, QStringView detalhe)
{
    const LayoutTable &table = cursor.table();
    if (!cursor.locate(subtipoKey, subtipo))
        return false;
    std::optional<int> detalheNumber;
    bool detalheRead = false;
    // The detail is read as a number only when a "Detalhe" row is compared;
    // a detail that is no number ends the search there.
    auto detailMatches = [&](int row, bool &stop) {
        if (!detalheRead) {
            detalheNumber = parseWholeNumber(detalhe);
            detalheRead = true;
        }
        const auto conteudo = table.conteudoNumber(row);
        if (!detalheNumber || !conteudo) {
            stop = true;
            return false;
        }
        return *conteudo == *detalheNumber;
    };

    bool stop = false;
    // On the row after a "Subtipo" row: a matching "Detalhe" row found the
    // layout, whose "Tipo" row stands three rows up.
    const auto detailRowFound = [&] {
        cursor.next();
        if (!table.campoIs(cursor.row(), u"Detalhe") || !detailMatches(cursor.row(), stop))
            return false;
        cursor.prior();
        cursor.prior();
        cursor.prior();
        return true;
    };

    if (detailRowFound())
        return true;
    if (stop)
        return false;
    while (!cursor.eof()) {
        cursor.next();
        if (!table.campoIs(cursor.row(), u"Subtipo") || cursor.current().conteudo != subtipo)
            continue;
        if (detailRowFound())
            return true;
        if (stop)
            return false;
    }
    return false;
}

} // namespace

FieldLocation locateField(const LayoutTable &table, QStringView line, qsizetype lineIndex,
                          qsizetype x, quint16 key)
{
    FieldLocation result;
    if (table.rowCount() == 0)
        return result;
    LayoutCursor cursor(table);
    cursor.first();
    const QStringView tipo = chars(line, 0, 2);
    const auto number = parseWholeNumber(tipo);
    if (!number)
        return result;

    const int tipoKey = table.campoKey(u"Tipo");
    const int subtipoKey = table.campoKey(u"Subtipo");
    if (*number == 60) {
        // Both results are ignored: a subtype that matches nothing leaves
        // the first type-60 group's "Tipo" row current.
        cursor.locate(tipoKey, tipo);
        cursor.locate(subtipoKey, chars(line, 2, 1));
        scanToField(cursor, tipo, line, lineIndex, x, key, result);
    } else if (*number == 88) {
        if (findType88(cursor, subtipoKey, chars(line, 11, 2), chars(line, 13, 2)))
            scanToField(cursor, u"88", line, lineIndex, x, key, result);
    } else if (cursor.locate(tipoKey, tipo)) {
        scanToField(cursor, tipo, line, lineIndex, x, key, result);
    }
    result.currentRow = cursor.row();
    return result;
}

void scanToField(LayoutCursor &cursor, QStringView typeText, QStringView line, qsizetype lineIndex,
                 qsizetype x, quint16 key, FieldLocation &result)
{
    const LayoutTable &table = cursor.table();
    const int startRow = cursor.row();
    const bool scans = key == VirtualKey::End || key == VirtualKey::Left || key == VirtualKey::Up ||
                       key == VirtualKey::Down || key == VirtualKey::Right;
    // A caret past the layout's last column names no field: the scan would
    // otherwise run into the rows of the following layouts. The Right scan
    // never leaves its layout and names the last field, as its rule says.
    const bool beyond = scans && key != VirtualKey::Right && x > table.groupLastColumn(startRow);

    if (beyond) {
        cursor.setRow(table.groupLastRow(startRow));
    } else if (key == VirtualKey::Right) {
        // X + 2: a Right release after a field's last column goes on to the
        // next field; the scan never leaves the group.
        while (cursor.current().fim < x + 2) {
            cursor.next();
            if (cursor.eof())
                break;
            if (cursor.current().ini == 1) {
                cursor.prior();
                break;
            }
        }
    } else if (scans) {
        while (cursor.current().fim < x) {
            cursor.next();
            if (cursor.eof())
                break;
        }
    }

    const LayoutRow &row = cursor.current();
    result.found = true;
    result.beyondLayout = beyond;
    result.selects = scans;
    if (beyond) {
        result.selectionStart = qMin(x, line.size());
        result.selectionLength = 0;
    } else if (scans) {
        const qsizetype first = key == VirtualKey::Right ? row.fim - row.tamanho : row.ini - 1;
        const qsizetype start = qBound(qsizetype(0), first, line.size());
        const qsizetype end = qBound(start, first + row.tamanho, line.size());
        result.selectionStart = start;
        result.selectionLength = end - start;
    }

    result.linha = StatusText::line(lineIndex);
    result.registroTipo = StatusText::recordType(typeText, line);
    if (beyond) {
        result.coluna = StatusText::column(x);
        result.campo = StatusText::beyondLayout(table.groupLastColumn(startRow));
    } else {
        result.coluna = StatusText::columns(row.ini, row.fim, row.tamanho);
        result.campo = StatusText::field(row.campo, row.conteudo);
    }
}

} // namespace FieldLocator

namespace StatusText {

QString line(qsizetype lineIndex)
{
    return u"Linha: "_s + QString::number(lineIndex + 1);
}

QString columns(qint64 first, qint64 last, qint64 size)
{
    return u"Coluna: %1-%2 (%3)"_s.arg(first).arg(last).arg(size);
}

QString column(qsizetype x)
{
    return u"Coluna: "_s + QString::number(x);
}

QString recordType(QStringView typeText, QStringView line)
{
    QString text = u"Registro Tipo: "_s;
    if (typeText == u"60") {
        text.append(chars(line, 0, 3));
    } else if (typeText == u"88") {
        text.append(u"88-").append(chars(line, 11, 2)).append(u'-').append(chars(line, 13, 2));
    } else {
        text.append(typeText);
    }
    return text;
}

QString field(const QString &name)
{
    return u"Campo: "_s + name;
}

QString field(const QString &name, const QString &description)
{
    return u"Campo: "_s + name + u" ("_s + description + u')';
}

QString beyondLayout(qint64 lastColumn)
{
    return u"Campo: (após a última coluna do registro, %1)"_s.arg(lastColumn);
}

} // namespace StatusText

} // namespace viewer
