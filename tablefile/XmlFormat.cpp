/*
 * Translates between the type words of the binary table form and the names the XML form writes for
 * them. The integer parameter types sit in one table that both directions search, so reading and
 * writing agree on them. A type word without an integer name is written in hexadecimal, while the
 * way back also takes the named text, date and byte types. Nothing here keeps state, and a name
 * that is not recognised gives an empty optional.
 */
#include "XmlFormat.h"

#include "FieldKind.h"
#include "PacketFormat.h"

using namespace Qt::Literals::StringLiterals;
using namespace PacketFormat;

namespace XmlFormat {

namespace {

struct IntegerType
{
    const char16_t *name;
    quint32 typeWord;
};

constexpr IntegerType IntegerTypes[] = {
    {u"i1", 0x00010001},  {u"i2", 0x00010002},  {u"i4", 0x00010004},  {u"i8", 0x00010008},
    {u"ui1", 0x00020001}, {u"ui2", 0x00020002}, {u"ui4", 0x00020004}, {u"ui8", 0x00020008},
};

} // namespace

QString fieldType(FieldType type)
{
    return FieldKinds::of(type).xmlType.toString();
}

QString parameterType(quint32 typeWord)
{
    for (const IntegerType &type : IntegerTypes) {
        // The round-trip bit is masked for the match alone, so 0x80010004 also gives "i4"; a word
        // that finds no name keeps the bit in its hexadecimal text.
        if ((typeWord & ~RoundTripBit) == type.typeWord)
            return QString::fromUtf16(type.name);
    }
    return u"0x%1"_s.arg(typeWord, 8, 16, QChar(u'0'));
}

std::optional<quint32> parameterTypeWord(const QString &type)
{
    if (type == BooleanTypeName)
        return BooleanParameter;
    if (type == StringTypeName)
        return TextParameter;
    if (type == FloatTypeName)
        return FloatParameter;
    if (type == DateTypeName)
        return DateParameter;
    if (type == TimeTypeName)
        return TimeParameter;
    if (type == DateTimeTypeName)
        return DateTimeParameter;
    if (type == WideStringTypeName)
        return WideTextParameter;
    if (type == BytesTypeName)
        return BytesParameter;
    for (const IntegerType &integer : IntegerTypes) {
        // Integer names match in either case, unlike the names above, which must match exactly.
        if (type.compare(QStringView(integer.name), Qt::CaseInsensitive) == 0)
            return integer.typeWord;
    }
    // Ten characters are "0x" and eight digits, as parameterType writes them: "0x00820002" is
    // taken, "0x82" is not.
    if (type.startsWith(u"0x"_s, Qt::CaseInsensitive) && type.size() == 10) {
        bool ok = false;
        const quint32 word = type.mid(2).toUInt(&ok, 16);
        if (ok)
            return word;
    }
    return std::nullopt;
}

std::optional<quint32> knownParameterType(const QString &name)
{
    if (name == LcidName || name == AutoIncValueName)
        return Int32Parameter;
    if (name == DefaultOrderName || name == PrimaryKeyName || name == UniqueKeyName)
        return U16ArrayParameter;
    if (name == ChangeLogName)
        return U32ArrayParameter;
    return std::nullopt;
}

QString attributeName(const QString &fieldName)
{
    // Letters that every XML reader takes in a name; anything else is "_".
    auto letter = [](char16_t c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' ||
               (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) || c == 0x152 || c == 0x153 ||
               c == 0x160 || c == 0x161 || c == 0x178 || c == 0x17D || c == 0x17E || c == 0x192;
    };
    QString name = fieldName;
    // One character replaces one, so "2nd name" becomes "_nd_name". Different field names can give
    // the same result.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool ok =
            letter(c) || (i > 0 && ((c >= u'0' && c <= u'9') || c == u'-' || c == u'.'));
        if (!ok)
            name[i] = u'_';
    }
    return name;
}

} // namespace XmlFormat
