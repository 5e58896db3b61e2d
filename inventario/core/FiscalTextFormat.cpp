/*
 * Turns texts, numbers and dates into the fixed-width fields of the fiscal text file. Numbers with
 * implied decimals pass through ExactDecimal, so the cut to the wanted decimals is made on decimal
 * digits, and a value that no numeric field can hold ends in a DuvError with a message for the
 * user.
 */
#include "FiscalTextFormat.h"

#include "DuvError.h"
#include "ExactDecimal.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace inventario {

namespace FiscalTextFormat {

QString CompletaBrancos(const QString &text, int width)
{
    return text.leftJustified(width, u' ', true);
}

QString ZerosEsquerda(double number, int width)
{
    double integral = std::trunc(number);
    if (integral == 0)
        integral = 0; // no "-0"
    return QString::number(integral, 'f', 0).rightJustified(width, u'0');
}

QString FormataNumero(int decimals, int width, const ExactDecimal &number)
{
    if (number.isNegative())
        throw DuvError(
            u"O valor %1 não pode ser gravado num campo numérico do arquivo texto."_s.arg(
                number.text(u'.', qMax(decimals, 2))));
    // With 2 decimals and width 5, 12345.67 becomes "1234567" and is stored as "34567": the
    // highest digits are the ones lost.
    return number.truncatedDigits(decimals).rightJustified(width, u'0').right(width);
}

QString FormataNumero(int decimals, int width, double number)
{
    // Infinity and NaN have no decimal, so they are refused here; a negative sign is left to the
    // overload called below.
    const std::optional<ExactDecimal> exact = ExactDecimal::fromDouble(number);
    if (!exact)
        throw DuvError(
            u"O valor %1 não pode ser gravado num campo numérico do arquivo texto."_s.arg(
                QString::number(number, 'f', qMax(decimals, 2))));
    return FormataNumero(decimals, width, *exact);
}

qsizetype firstControlCharacter(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].category() == QChar::Other_Control)
            return i;
    }
    return -1;
}

QString codePoint(QChar c)
{
    return u"U+"_s + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
}

QString DataAAAAMMDD(const QDate &date)
{
    return QString::number(date.year()) + u"%1"_s.arg(date.month(), 2, 10, QChar(u'0')) +
           u"%1"_s.arg(date.day(), 2, 10, QChar(u'0'));
}

QDate UltimoDiaMes(const QDate &date)
{
    return QDate(date.year(), date.month(), date.daysInMonth());
}

} // namespace FiscalTextFormat

} // namespace inventario
