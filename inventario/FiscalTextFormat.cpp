#include "FiscalTextFormat.h"

#include "DuvError.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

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

QString FormataNumero(int decimals, int width, double number)
{
    if (!std::isfinite(number) || number < 0)
        throw DuvError(
            u"O valor %1 não pode ser gravado num campo numérico do arquivo texto."_s.arg(
                QString::number(number, 'f', qMax(decimals, 2))));
    // One multiplication at a time, each rounded to a double, so that values
    // such as 0.285 truncate as they always have (to 28 with two decimals).
    double scaled = number;
    for (int i = 0; i < decimals; ++i)
        scaled = scaled * 10.0;
    return ZerosEsquerda(scaled, width).right(width);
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
