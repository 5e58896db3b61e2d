#include "Windows1252.h"

#include "DuvError.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// 0x80-0x9F; the undefined bytes map to the C1 control of the same number.
constexpr std::array<char16_t, 32> HighBlock = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int fromHighBlock(char16_t ch)
{
    for (std::size_t i = 0; i < HighBlock.size(); ++i) {
        if (HighBlock[i] == ch)
            return int(0x80 + i);
    }
    return -1;
}

} // namespace

namespace Windows1252 {

char16_t toUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return HighBlock[byte - 0x80];
    return byte;
}

int fromUnicode(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    return fromHighBlock(ch);
}

QString decode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out[i] = byte < 0x80 ? char16_t(byte) : toUnicode(byte);
    }
    return text;
}

QByteArray encode(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        const int byte = ch < 0x80 ? int(ch) : fromUnicode(ch);
        if (byte < 0) {
            const char32_t code = QChar::isHighSurrogate(ch) && i + 1 < text.size()
                                      ? QChar::surrogateToUcs4(ch, text[i + 1].unicode())
                                      : char32_t(ch);
            throw EncodingError(
                u"O caractere \u201C%1\u201D (U+%2) não pode ser gravado em Windows-1252."_s.arg(
                    QString::fromUcs4(&code, 1),
                    QString::number(code, 16).toUpper().rightJustified(4, u'0')));
        }
        bytes[i] = char(byte);
    }
    return bytes;
}

bool canEncode(QStringView text)
{
    for (QChar ch : text) {
        if (fromUnicode(ch.unicode()) < 0)
            return false;
    }
    return true;
}

} // namespace Windows1252
