#pragma once

#include <QString>

/// How a grid column shows and reads back its values, in the system's own
/// notations: a number format such as "#######0.000" and an edit mask such
/// as "!99/9999;0;_". Numbers are written with the separators of a Brazilian
/// system: "," before the decimals, "." between thousands.
///
/// Number formats. "0" is a digit always shown, "#" a digit shown only when
/// it counts, the first "." marks where the decimals begin and a "," anywhere
/// asks for thousands separators; text before the first and after the last
/// of those is written as it stands (quotes around it are dropped). Up to
/// three sections separated by ";" format positive numbers, negative numbers
/// (written without their sign) and zero. Exponent formats are not known:
/// such a format is taken for literal text around the digits.
///
/// Edit masks, of which only the part before the first ";" shapes the text:
/// each of "0 9 # L l A a C c" stands for one character of the value, "\"
/// makes the next character literal, the flags "!", ">" and "<" are ignored,
/// and any other character is a literal shown between the value's
/// characters. A second section "0" means the literals are not stored (the
/// value holds only the characters), as "!99/9999;0;_" stores "032005" and
/// shows "03/2005"; "1" or no section means they are stored.
class DisplayFormat
{
public:
    /// A number written with a format; an empty format gives the general form
    /// (up to 15 significant digits, "," before the decimals, no thousands
    /// separators). Never fails; NaN and infinities are written as "NAN" and
    /// "INF".
    static QString formatNumber(double value, const QString &format);

    /// A stored text shown through an edit mask; characters beyond the mask
    /// are appended, missing ones leave the rest of the mask out.
    static QString applyMask(const QString &stored, const QString &mask);
    /// Typed text back to what is stored: when the mask does not store its
    /// literals, the characters typed where the mask has a literal are
    /// dropped (text that does not follow the mask is kept as typed).
    static QString unapplyMask(const QString &typed, const QString &mask);
};
