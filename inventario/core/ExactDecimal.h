#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace inventario {

/// A decimal number held exactly, as its decimal digits: what a quantity or
/// a value of money is on its way into a file. A binary double cannot hold
/// most decimals (0,59 is 0,58999999999999996891...), so nothing that a
/// file shows is cut or multiplied in doubles; the decimal is recovered from
/// the double first (fromDouble()) and worked on digit by digit, without
/// any limit of size.
class ExactDecimal
{
public:
    /// Zero.
    ExactDecimal() = default;

    /// The decimal that a double stands for: the shortest one that reads
    /// back as the same double. For a number typed or read with at most 15
    /// significant digits (all a double holds), that is the number exactly
    /// as it was written: 0.59 gives 0,59, not 0,58999999999999996891.
    /// nullopt for infinity and NaN.
    static std::optional<ExactDecimal> fromDouble(double value);

    /// A number written in plain digits: blanks around it, an optional sign,
    /// "." or "," as the decimal point (not both), an optional exponent
    /// ("1E3"). nullopt when the text is not such a number (also an empty
    /// text, and an exponent that would give more than a thousand digits).
    static std::optional<ExactDecimal> parse(QStringView text);

    /// A stored value of a table as a number, exactly: a double by
    /// fromDouble(), a whole number by its digits, the text of a decimal
    /// field (or any text) by parse(); a null value is zero. nullopt for a
    /// value that is no number.
    static std::optional<ExactDecimal> fromValue(const QVariant &value);

    bool isZero() const { return m_digits.isEmpty(); }
    bool isNegative() const { return m_negative; }

    /// The digits before the point (0 for a value below one).
    int integerDigits() const { return qMax(0, int(m_digits.size()) - m_places); }
    /// The digits after the point, without trailing zeros.
    int places() const { return m_places; }
    /// The digits from the first non-zero one to the last non-zero one after
    /// the point (and every one before it).
    int significantDigits() const;

    /// The exact product.
    ExactDecimal operator*(const ExactDecimal &other) const;
    /// The exact sum and difference, and the value with its sign changed.
    ExactDecimal operator+(const ExactDecimal &other) const;
    ExactDecimal operator-(const ExactDecimal &other) const { return *this + -other; }
    ExactDecimal operator-() const { return ExactDecimal(m_digits, m_places, !m_negative); }
    ExactDecimal &operator+=(const ExactDecimal &other) { return *this = *this + other; }
    ExactDecimal &operator-=(const ExactDecimal &other) { return *this = *this - other; }
    bool operator==(const ExactDecimal &other) const = default;

    /// The value times ten `places` times with its fraction dropped (toward
    /// zero, never rounded), as plain digits without sign: 0,285 with 2
    /// places gives "28", 12,5 with 3 gives "12500", 0,004 with 2 gives "0".
    QString truncatedDigits(int places) const;
    /// The value with at most `places` digits after the point, the rest
    /// dropped (toward zero): 113,2899 with 2 places is 113,28.
    ExactDecimal truncated(int places) const;

    /// The value in plain digits with `point` as the decimal point and at
    /// least `minPlaces` digits after it: "-12,50", "0.59", "1000000".
    QString text(QChar point = u'.', int minPlaces = 0) const;

private:
    ExactDecimal(QString digits, int places, bool negative);

    /// Digits without leading zeros and without zeros after the point at
    /// their end; empty for zero.
    QString m_digits;
    int m_places = 0;
    bool m_negative = false;
};

} // namespace inventario
