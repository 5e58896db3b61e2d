#include "Collation.h"

#include "Windows1252.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

struct Weights
{
    std::array<quint16, 256> primary{};
    std::array<quint8, 256> secondary{};
    std::array<quint8, 256> tertiary{};
};

constexpr quint16 DigitBase = 0x200;
constexpr quint16 LetterBase = 0x300;

/// The plain capital letter a Windows-1252 letter sorts with, and how far
/// after it (ligatures and letters of their own sort just after theirs).
std::pair<char16_t, int> baseLetter(char16_t upper)
{
    switch (upper) {
    case u'\u00C6': // Æ
        return {u'A', 1};
    case u'\u0152': // Œ
        return {u'O', 1};
    case u'\u00DF': // ß
        return {u'S', 1};
    case u'\u00D0': // Ð
        return {u'D', 1};
    case u'\u00D8': // Ø
        return {u'O', 0};
    case u'\u00DE': // Þ
        return {u'Z', 1};
    case u'\u0192': // ƒ
        return {u'F', 0};
    case u'\u00AA': // ª
        return {u'A', 0};
    case u'\u00BA': // º
        return {u'O', 0};
    case u'\u00B5': // µ
        return {u'M', 0};
    default:
        break;
    }
    if (upper >= u'A' && upper <= u'Z')
        return {upper, 0};
    const QString decomposed = QChar(upper).decomposition();
    if (!decomposed.isEmpty() && decomposed[0] >= u'A' && decomposed[0] <= u'Z')
        return {decomposed[0].unicode(), 0};
    return {0, 0};
}

Weights makeWeights()
{
    Weights w;
    for (int byte = 0; byte < 256; ++byte) {
        const QChar ch(Windows1252::toUnicode(static_cast<unsigned char>(byte)));
        if (byte >= '0' && byte <= '9') {
            w.primary[byte] = DigitBase + quint16(byte - '0');
            continue;
        }
        if (ch == u'\u00B9' || ch == u'\u00B2' || ch == u'\u00B3') { // ¹ ² ³
            w.primary[byte] = DigitBase + quint16(ch.digitValue());
            w.secondary[byte] = quint8(byte);
            continue;
        }
        const QChar upper = ch.toUpper();
        const auto [letter, after] =
            ch.isLetter() ? baseLetter(upper.unicode()) : std::pair<char16_t, int>{0, 0};
        if (letter == 0) {
            // Controls, blanks, punctuation and symbols, in byte order.
            w.primary[byte] = quint16(byte + 1);
            continue;
        }
        w.primary[byte] = LetterBase + quint16((letter - u'A') * 4 + after);
        const int upperByte = Windows1252::fromUnicode(upper.unicode());
        const int key = upperByte >= 0 ? upperByte : byte;
        w.secondary[byte] = key < 0x80 ? 0 : quint8(key);
        w.tertiary[byte] = ch.isUpper() ? 1 : 0;
    }
    return w;
}

const Weights &weights()
{
    static const Weights w = makeWeights();
    return w;
}

template <typename Table> int compareBy(const Table &table, QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int wa = table[static_cast<unsigned char>(a[i])];
        const int wb = table[static_cast<unsigned char>(b[i])];
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    return 0;
}

} // namespace

namespace Collation {

int compare(QByteArrayView a, QByteArrayView b, bool caseInsensitive)
{
    // Equal bytes weigh the same at every level: start where they differ.
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype same = 0;
    while (same < n && a[same] == b[same])
        ++same;
    if (same == n)
        return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
    a = a.sliced(same);
    b = b.sliced(same);

    const Weights &w = weights();
    if (int c = compareBy(w.primary, a, b))
        return c;
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    if (int c = compareBy(w.secondary, a, b))
        return c;
    if (caseInsensitive)
        return 0;
    if (int c = compareBy(w.tertiary, a, b))
        return c;
    const int c = std::memcmp(a.data(), b.data(), size_t(a.size()));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int compare(QStringView a, QStringView b, bool caseInsensitive)
{
    // Text that Windows-1252 holds sorts by the same rules as 8-bit text, so
    // that a wide field orders its rows as a narrow one would; anything else
    // by its code units.
    if (Windows1252::canEncode(a) && Windows1252::canEncode(b)) {
        const QByteArray narrowA = Windows1252::encode(a);
        const QByteArray narrowB = Windows1252::encode(b);
        return compare(QByteArrayView(narrowA), QByteArrayView(narrowB), caseInsensitive);
    }
    if (caseInsensitive) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    const int c = a.compare(b, Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace Collation
