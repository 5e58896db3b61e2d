/*
 * Reduces texts to a form without case or accents, so that comparing two folded texts ignores
 * both.
 */
#include "SearchText.h"

namespace inventario {

namespace SearchText {

QString folded(QStringView text)
{
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Pure ASCII has no marks to drop, and lower case equals case folding there, so the
    // decomposition is skipped.
    if (ascii)
        return text.toString().toLower();
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!c.isMark())
            kept += c;
    }
    return kept.toCaseFolded();
}

bool beginsWith(QStringView text, QStringView prefix)
{
    return folded(text).startsWith(folded(prefix));
}

} // namespace SearchText

} // namespace inventario
