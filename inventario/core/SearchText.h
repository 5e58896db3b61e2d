#pragma once

#include <QString>
#include <QStringView>

namespace inventario {

/// How the item search compares texts, as a Brazilian user expects: without
/// regard to capitals or accents, so that "fe", "FE" and "FÉ" all find
/// "Feijão", and "ACUCAR" finds "Açúcar".
namespace SearchText {

/// The text as the search compares it: decomposed (NFD), its combining
/// marks (accents, the cedilla) left out, case folded. "Ção" gives "cao".
QString folded(QStringView text);

/// Whether `text` begins with `prefix`, both compared folded.
bool beginsWith(QStringView text, QStringView prefix);

} // namespace SearchText

} // namespace inventario
