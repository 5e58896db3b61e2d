#pragma once

#include "LayoutCursor.h"

#include <QString>
#include <QStringView>

namespace viewer {

/// The key codes the field locator is given: the Windows virtual-key codes,
/// which the fiscal programs' users and the locator's rules speak of.
namespace VirtualKey {

inline constexpr quint16 End = 35;
inline constexpr quint16 Home = 36;
inline constexpr quint16 Left = 37;
inline constexpr quint16 Up = 38;
inline constexpr quint16 Right = 39;
inline constexpr quint16 Down = 40;

/// The virtual-key code of a Qt key (Qt::Key_End gives 35, Qt::Key_A 65,
/// Qt::Key_Shift 16); 0 for a key that has none.
quint16 fromQtKey(int qtKey);

} // namespace VirtualKey

/// What one run of the field locator leaves behind.
struct FieldLocation
{
    /// False when the run stopped silently (a line whose type is no number
    /// or has no layout, a type-88 line whose subtype and detail name no
    /// layout): the selection and the status texts stay as they were.
    bool found = false;
    /// The layout table's current row when the run ended (0-based). A run
    /// that stopped may still have moved it, to the first row or to a row a
    /// look-up found; the layout grid shows it either way.
    int currentRow = 0;
    /// Whether the selection is to be replaced by the range below (false for
    /// keys other than End, Left, Up, Right and Down).
    bool selects = false;
    /// The range to select on the caret line: its first character counted
    /// from 0 and its length. It never runs past the end of the caret line;
    /// it is empty when the field lies beyond the line's end, and also when
    /// the caret stands beyond the last column of the line's layout.
    qsizetype selectionStart = 0;
    qsizetype selectionLength = 0;
    /// True when the caret stands beyond the last column of its layout: no
    /// field is named. Never for Right, whose scan stays in the layout and
    /// ends on its last field.
    bool beyondLayout = false;
    /// The four status texts: "Linha: 7", "Coluna: 3-16 (14)",
    /// "Registro Tipo: 10", "Campo: CNPJ/MF (CNPJ/MF do ...)".
    QString linha;
    QString coluna;
    QString registroTipo;
    QString campo;
};

/// The field locator: which record layout a line of a fiscal text file
/// follows, and which field of it stands at the caret. Pure functions over
/// the layout table and the line's text; never throws and never reports an
/// error (a run that cannot go on stops silently).
namespace FieldLocator {

/// Runs the locator on `line` (the caret line's text without its line
/// break, `lineIndex` counted from 0) with the caret after `x` characters of
/// it, for the trigger key `key` (VirtualKey). Finds the start row of the
/// line's layout and runs scanToField from it.
FieldLocation locateField(const LayoutTable &table, QStringView line, qsizetype lineIndex,
                          qsizetype x, quint16 key);

/// The scan from the start row (current in `cursor`) to the field, the
/// highlight and the status texts, written into `result`. `typeText` is the
/// type as the status shows it ("10", "60", "88", or the line's own "1").
void scanToField(LayoutCursor &cursor, QStringView typeText, QStringView line, qsizetype lineIndex,
                 qsizetype x, quint16 key, FieldLocation &result);

} // namespace FieldLocator

/// The texts of the viewer's status bars, formatted here alone: the field
/// locator fills FieldLocation with them, and the window (a finding's own
/// columns) and `duvtool locate` show the same.
namespace StatusText {

/// "Linha: 7" for the line counted from 0 as 6.
QString line(qsizetype lineIndex);
/// "Coluna: 3-16 (14)": a field's first and last column (from 1) and its size.
QString columns(qint64 first, qint64 last, qint64 size);
/// "Coluna: 130": the caret's column when it stands beyond its layout.
QString column(qsizetype x);
/// "Registro Tipo: 10", "Registro Tipo: 60M", "Registro Tipo: 88-ST-EI":
/// the type as the locator found it (`typeText`), with a type 60's subtype
/// and a type 88's subtype and detail read from `line`.
QString recordType(QStringView typeText, QStringView line);
/// "Campo: Total de Registros".
QString field(const QString &name);
/// "Campo: CNPJ/MF (CNPJ/MF do estabelecimento informante)": a layout row's
/// field and its description.
QString field(const QString &name, const QString &description);
/// "Campo: (após a última coluna do registro, 127)".
QString beyondLayout(qint64 lastColumn);

} // namespace StatusText

} // namespace viewer
