#include "XmlFormat.h"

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
    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
        return u"string"_s;
    case FieldType::WideString:
        return u"string.uni"_s;
    case FieldType::ShortInt:
        return u"i1"_s;
    case FieldType::SmallInt:
        return u"i2"_s;
    case FieldType::Integer:
    case FieldType::AutoInc:
        return u"i4"_s;
    case FieldType::LargeInt:
        return u"i8"_s;
    case FieldType::Byte:
        return u"ui1"_s;
    case FieldType::Word:
        return u"ui2"_s;
    case FieldType::LongWord:
        return u"ui4"_s;
    case FieldType::Boolean:
        return u"boolean"_s;
    case FieldType::Float:
    case FieldType::Currency:
        return u"r8"_s;
    case FieldType::Single:
        return u"r4"_s;
    case FieldType::Bcd:
        return u"fixed"_s;
    case FieldType::FmtBcd:
        return u"fixedFMT"_s;
    case FieldType::Date:
        return u"date"_s;
    case FieldType::Time:
        return u"time"_s;
    case FieldType::DateTime:
        return u"dateTime"_s;
    case FieldType::SqlTimeStamp:
        return u"SQLdateTime"_s;
    case FieldType::SqlTimeStampOffset:
        return u"SQLdateTimeOffset"_s;
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Memo:
    case FieldType::WideMemo:
    case FieldType::Blob:
        return u"bin.hex"_s;
    case FieldType::LargeUInt:
    case FieldType::Extended:
        return {};
    }
    return {};
}

QString parameterType(quint32 typeWord)
{
    for (const IntegerType &type : IntegerTypes) {
        if ((typeWord & ~RoundTripBit) == type.typeWord)
            return QString::fromUtf16(type.name);
    }
    return u"0x%1"_s.arg(typeWord, 8, 16, QChar(u'0'));
}

std::optional<quint32> parameterTypeWord(const QString &type)
{
    for (const IntegerType &integer : IntegerTypes) {
        if (type.compare(QStringView(integer.name), Qt::CaseInsensitive) == 0)
            return integer.typeWord;
    }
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
    if (name == u"LCID"_s || name == u"AUTOINCVALUE"_s)
        return 0x00010004;
    if (name == u"DEFAULT_ORDER"_s || name == u"PRIMARY_KEY"_s || name == u"UNIQUE_KEY"_s)
        return 0x00820002;
    if (name == u"CHANGE_LOG"_s)
        return 0x00820004;
    return std::nullopt;
}

QString attributeName(const QString &fieldName)
{
    QString name = fieldName;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool ok =
            c.isLetter() || c == u'_' || (i > 0 && (c.isDigit() || c == u'-' || c == u'.'));
        if (!ok)
            name[i] = u'_';
    }
    return name;
}

} // namespace XmlFormat
