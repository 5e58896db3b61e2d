#include "FieldDef.h"

#include "PacketFormat.h"
#include "TableError.h"
#include "Windows1252.h"

using namespace Qt::Literals::StringLiterals;
using namespace PacketFormat;

namespace {

constexpr int MaxNameBytes = 255;
constexpr int MaxWidth = 65535;

const QString WidthName = u"WIDTH"_s;
const QString DecimalsName = u"DECIMALS"_s;
const QString SubtypeName = u"SUBTYPE"_s;

/// The prefix width of a varying value whose longest form has maxBytes.
quint32 prefixFor(qint64 maxBytes)
{
    return maxBytes < 255 ? 1 : 2;
}

QString describe(const QString &name)
{
    return u"O campo \"%1\""_s.arg(name);
}

void checkName(const QString &name)
{
    if (name.isEmpty())
        throw TableError(u"Um campo precisa de um nome."_s);
    if (!Windows1252::canEncode(name))
        throw TableError(
            u"%1 tem no nome um caractere que não cabe em Windows-1252."_s.arg(describe(name)));
    if (name.size() > MaxNameBytes)
        throw TableError(u"%1 tem um nome longo demais (mais de %2 caracteres)."_s.arg(
            describe(name), QString::number(MaxNameBytes)));
}

std::optional<qint64> integerParameter(const QList<PacketParameter> &parameters,
                                       const QString &name)
{
    for (const PacketParameter &parameter : parameters) {
        if (parameter.name.compare(name, Qt::CaseInsensitive) == 0)
            return parameter.toInteger();
    }
    return std::nullopt;
}

QString textParameter(const QList<PacketParameter> &parameters, const QString &name)
{
    for (const PacketParameter &parameter : parameters) {
        if (parameter.name.compare(name, Qt::CaseInsensitive) == 0)
            return parameter.toText().value_or(QString());
    }
    return {};
}

} // namespace

QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::String:
        return u"String"_s;
    case FieldType::FixedChar:
        return u"FixedChar"_s;
    case FieldType::WideString:
        return u"WideString"_s;
    case FieldType::ShortInt:
        return u"ShortInt"_s;
    case FieldType::SmallInt:
        return u"SmallInt"_s;
    case FieldType::Integer:
        return u"Integer"_s;
    case FieldType::LargeInt:
        return u"LargeInt"_s;
    case FieldType::Byte:
        return u"Byte"_s;
    case FieldType::Word:
        return u"Word"_s;
    case FieldType::LongWord:
        return u"LongWord"_s;
    case FieldType::LargeUInt:
        return u"LargeUInt"_s;
    case FieldType::AutoInc:
        return u"AutoInc"_s;
    case FieldType::Boolean:
        return u"Boolean"_s;
    case FieldType::Float:
        return u"Float"_s;
    case FieldType::Currency:
        return u"Currency"_s;
    case FieldType::Single:
        return u"Single"_s;
    case FieldType::Extended:
        return u"Extended"_s;
    case FieldType::Bcd:
        return u"BCD"_s;
    case FieldType::FmtBcd:
        return u"FMTBcd"_s;
    case FieldType::Date:
        return u"Date"_s;
    case FieldType::Time:
        return u"Time"_s;
    case FieldType::DateTime:
        return u"DateTime"_s;
    case FieldType::SqlTimeStamp:
        return u"SQLTimeStamp"_s;
    case FieldType::SqlTimeStampOffset:
        return u"SQLTimeStampOffset"_s;
    case FieldType::Bytes:
        return u"Bytes"_s;
    case FieldType::VarBytes:
        return u"VarBytes"_s;
    case FieldType::Memo:
        return u"Memo"_s;
    case FieldType::WideMemo:
        return u"WideMemo"_s;
    case FieldType::Blob:
        return u"Blob"_s;
    }
    return u"?"_s;
}

FieldDef::FieldDef(const QString &name, FieldType type, int width, int decimals)
    : m_name(name), m_type(type)
{
    checkName(name);
    auto needWidth = [&](int max) {
        if (width < 1 || width > max)
            throw TableError(u"%1 precisa de um tamanho entre 1 e %2 (recebeu %3)."_s.arg(
                describe(name), QString::number(max), QString::number(width)));
    };

    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
        needWidth(MaxWidth);
        m_width = width;
        m_typeWord = PacketFormat::typeWord(ZString, prefixFor(width), true);
        if (type == FieldType::FixedChar) {
            m_subtype = u"FixedChar"_s;
            m_parameters.append(PacketParameter::text(SubtypeName, m_subtype));
        }
        m_parameters.append(PacketParameter::u16(WidthName, quint16(width)));
        break;
    case FieldType::WideString:
        needWidth(MaxWidth / 2);
        m_width = width;
        m_typeWord = PacketFormat::typeWord(Unicode, prefixFor(2 * qint64(width)), true);
        m_parameters.append(PacketParameter::u16(WidthName, quint16(width)));
        break;
    case FieldType::ShortInt:
        m_typeWord = PacketFormat::typeWord(Int, 1);
        break;
    case FieldType::SmallInt:
        m_typeWord = PacketFormat::typeWord(Int, 2);
        break;
    case FieldType::Integer:
        m_typeWord = PacketFormat::typeWord(Int, 4);
        break;
    case FieldType::LargeInt:
        m_typeWord = PacketFormat::typeWord(Int, 8);
        break;
    case FieldType::Byte:
        m_typeWord = PacketFormat::typeWord(UInt, 1);
        break;
    case FieldType::Word:
        m_typeWord = PacketFormat::typeWord(UInt, 2);
        break;
    case FieldType::LongWord:
        m_typeWord = PacketFormat::typeWord(UInt, 4);
        break;
    case FieldType::LargeUInt:
        m_typeWord = PacketFormat::typeWord(UInt, 8);
        break;
    case FieldType::AutoInc:
        m_typeWord = PacketFormat::typeWord(Int, 4);
        m_attributes = ReadOnly;
        m_subtype = u"Autoinc"_s;
        m_parameters.append(PacketParameter::text(SubtypeName, m_subtype));
        break;
    case FieldType::Boolean:
        m_typeWord = PacketFormat::typeWord(Bool, 2);
        break;
    case FieldType::Float:
        m_typeWord = PacketFormat::typeWord(Float, 8);
        break;
    case FieldType::Currency:
        m_typeWord = PacketFormat::typeWord(Float, 8);
        m_subtype = u"Money"_s;
        m_parameters.append(PacketParameter::text(SubtypeName, m_subtype));
        break;
    case FieldType::Single:
        m_typeWord = PacketFormat::typeWord(PacketFormat::Single, 4);
        break;
    case FieldType::Extended:
        m_typeWord = PacketFormat::typeWord(Float, 10);
        break;
    case FieldType::Bcd:
    case FieldType::FmtBcd:
        if (width == 0)
            width = BcdMaxDigits;
        needWidth(BcdMaxDigits);
        if (decimals < 0 || decimals > width)
            throw TableError(u"%1 precisa de 0 a %2 casas decimais (recebeu %3)."_s.arg(
                describe(name), QString::number(width), QString::number(decimals)));
        m_width = width;
        m_decimals = decimals;
        m_typeWord = PacketFormat::typeWord(
            type == FieldType::Bcd ? PacketFormat::Bcd : PacketFormat::FmtBcd, BcdStoredSize);
        m_parameters.append(PacketParameter::u16(DecimalsName, quint16(decimals)));
        m_parameters.append(PacketParameter::u16(WidthName, quint16(width)));
        break;
    case FieldType::Date:
        m_typeWord = PacketFormat::typeWord(PacketFormat::Date, 4);
        break;
    case FieldType::Time:
        m_typeWord = PacketFormat::typeWord(PacketFormat::Time, 4);
        break;
    case FieldType::DateTime:
        m_typeWord = PacketFormat::typeWord(TimeStamp, 8);
        break;
    case FieldType::SqlTimeStamp:
        m_typeWord = PacketFormat::typeWord(PacketFormat::SqlTimeStamp, 16);
        break;
    case FieldType::SqlTimeStampOffset:
        m_typeWord = PacketFormat::typeWord(PacketFormat::SqlTimeStampOffset, 20);
        break;
    case FieldType::Bytes:
        needWidth(MaxWidth);
        m_width = width;
        m_typeWord = PacketFormat::typeWord(PacketFormat::Bytes, quint32(width));
        break;
    case FieldType::VarBytes:
        needWidth(MaxWidth);
        m_width = width;
        m_typeWord = PacketFormat::typeWord(PacketFormat::Bytes, prefixFor(width), true);
        m_parameters.append(PacketParameter::u16(WidthName, quint16(width)));
        break;
    case FieldType::Memo:
    case FieldType::WideMemo:
    case FieldType::Blob:
        if (width < 0 || width > MaxWidth)
            needWidth(MaxWidth);
        m_width = width;
        m_typeWord = PacketFormat::typeWord(PacketFormat::Bytes, 4, true);
        m_subtype = type == FieldType::Memo       ? u"Text"_s
                    : type == FieldType::WideMemo ? u"WideText"_s
                                                  : u"Binary"_s;
        m_parameters.append(PacketParameter::text(SubtypeName, m_subtype));
        if (width > 0)
            m_parameters.append(PacketParameter::u16(WidthName, quint16(width)));
        break;
    }
}

FieldDef &FieldDef::setAttributes(Attributes attributes)
{
    m_attributes = attributes;
    return *this;
}

bool FieldDef::isText() const
{
    switch (m_type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
    case FieldType::Memo:
    case FieldType::WideMemo:
        return true;
    default:
        return false;
    }
}

bool FieldDef::isNumeric() const
{
    switch (m_type) {
    case FieldType::ShortInt:
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Byte:
    case FieldType::Word:
    case FieldType::LongWord:
    case FieldType::LargeUInt:
    case FieldType::AutoInc:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Single:
    case FieldType::Extended:
    case FieldType::Bcd:
    case FieldType::FmtBcd:
        return true;
    default:
        return false;
    }
}

FieldDef FieldDef::fromStored(const QString &name, quint32 typeWord, quint16 attributes,
                              const QList<PacketParameter> &parameters)
{
    checkName(name);
    FieldDef def;
    def.m_name = name;
    def.m_typeWord = typeWord;
    def.m_attributes = Attributes::fromInt(attributes);
    def.m_parameters = parameters;
    def.m_subtype = textParameter(parameters, SubtypeName);
    const std::optional<qint64> width = integerParameter(parameters, WidthName);
    const std::optional<qint64> decimals = integerParameter(parameters, DecimalsName);

    const quint32 base = baseOf(typeWord);
    const quint32 size = sizeOf(typeWord);
    const bool varying = isVarying(typeWord);
    const QString hex =
        u"0x%1"_s.arg(typeWord, 8, 16, QChar(u'0')).toUpper().replace(u"0X"_s, u"0x"_s);
    auto unsupported = [&](const QString &what) {
        return TableError(
            u"%1 é de um tipo que a tabela não suporta (%2, palavra de tipo %3)."_s.arg(
                describe(name), what, hex));
    };
    auto inconsistent = [&]() {
        return TableError(u"%1 tem uma palavra de tipo inválida (%2)."_s.arg(describe(name), hex));
    };

    if (typeWord & (ArrayBit | PseudoBits | RoundTripBit))
        throw unsupported(u"campo estruturado, vetor ou tabela aninhada"_s);
    auto fixedOnly = [&](std::initializer_list<quint32> sizes) {
        if (varying || std::find(sizes.begin(), sizes.end(), size) == sizes.end())
            throw inconsistent();
    };
    auto declaredWidth = [&](qint64 fallback) {
        if (width && *width >= 0 && *width <= MaxWidth)
            return int(*width);
        return int(fallback);
    };
    auto varyingPrefix = [&]() {
        if (size != 1 && size != 2 && size != 4)
            throw inconsistent();
    };

    switch (base) {
    case Int:
        fixedOnly({1, 2, 4, 8});
        if (size == 4 && def.m_subtype.compare(u"Autoinc"_s, Qt::CaseInsensitive) == 0)
            def.m_type = FieldType::AutoInc;
        else
            def.m_type = size == 1   ? FieldType::ShortInt
                         : size == 2 ? FieldType::SmallInt
                         : size == 4 ? FieldType::Integer
                                     : FieldType::LargeInt;
        break;
    case UInt:
        fixedOnly({1, 2, 4, 8});
        def.m_type = size == 1   ? FieldType::Byte
                     : size == 2 ? FieldType::Word
                     : size == 4 ? FieldType::LongWord
                                 : FieldType::LargeUInt;
        break;
    case Bool:
        fixedOnly({1, 2, 4, 8});
        def.m_type = FieldType::Boolean;
        break;
    case Float:
        fixedOnly({4, 8, 10});
        if (size == 10)
            def.m_type = FieldType::Extended;
        else if (size == 4)
            def.m_type = FieldType::Single;
        else if (def.m_subtype.compare(u"Money"_s, Qt::CaseInsensitive) == 0)
            def.m_type = FieldType::Currency;
        else
            def.m_type = FieldType::Float;
        break;
    case PacketFormat::Single:
        fixedOnly({4});
        def.m_type = FieldType::Single;
        break;
    case PacketFormat::Bcd:
    case PacketFormat::FmtBcd:
        if (varying)
            throw inconsistent();
        def.m_type = base == PacketFormat::Bcd ? FieldType::Bcd : FieldType::FmtBcd;
        def.m_width = declaredWidth(BcdMaxDigits);
        if (def.m_width < 1 || def.m_width > BcdMaxDigits)
            def.m_width = BcdMaxDigits;
        def.m_decimals =
            decimals && *decimals >= 0 && *decimals <= def.m_width ? int(*decimals) : 0;
        break;
    case PacketFormat::Date:
        fixedOnly({4});
        def.m_type = FieldType::Date;
        break;
    case PacketFormat::Time:
        fixedOnly({4});
        def.m_type = FieldType::Time;
        break;
    case TimeStamp:
        fixedOnly({8});
        def.m_type = FieldType::DateTime;
        break;
    case PacketFormat::SqlTimeStamp:
        fixedOnly({16});
        def.m_type = FieldType::SqlTimeStamp;
        break;
    case PacketFormat::SqlTimeStampOffset:
        fixedOnly({20});
        def.m_type = FieldType::SqlTimeStampOffset;
        break;
    case ZString:
        if (varying) {
            varyingPrefix();
            def.m_width = declaredWidth(size == 1 ? 255 : MaxWidth);
        } else {
            if (size == 0)
                throw inconsistent();
            def.m_width = int(size);
        }
        def.m_type = def.m_subtype.compare(u"FixedChar"_s, Qt::CaseInsensitive) == 0
                         ? FieldType::FixedChar
                         : FieldType::String;
        break;
    case Unicode:
        if (varying) {
            varyingPrefix();
            def.m_width = declaredWidth(size == 1 ? 127 : MaxWidth / 2);
        } else {
            if (size == 0 || size % 2 != 0)
                throw inconsistent();
            def.m_width = int(size / 2);
        }
        def.m_type = FieldType::WideString;
        break;
    case PacketFormat::Bytes:
        if (!varying) {
            if (size == 0)
                throw inconsistent();
            def.m_type = FieldType::Bytes;
            def.m_width = int(size);
        } else if (size == 4) {
            const QString &subtype = def.m_subtype;
            if (subtype.compare(u"Text"_s, Qt::CaseInsensitive) == 0 ||
                subtype.compare(u"HMemo"_s, Qt::CaseInsensitive) == 0 ||
                subtype.compare(u"Formatted"_s, Qt::CaseInsensitive) == 0)
                def.m_type = FieldType::Memo;
            else if (subtype.compare(u"WideText"_s, Qt::CaseInsensitive) == 0)
                def.m_type = FieldType::WideMemo;
            else
                def.m_type = FieldType::Blob;
            def.m_width = declaredWidth(0);
        } else {
            varyingPrefix();
            def.m_type = FieldType::VarBytes;
            def.m_width = declaredWidth(size == 1 ? 255 : MaxWidth);
        }
        break;
    case Adt:
    case PacketFormat::Array:
    case EmbeddedTable:
    case Reference:
        throw unsupported(u"campo estruturado, vetor ou tabela aninhada"_s);
    case BigDecimal:
        throw unsupported(u"decimal grande"_s);
    default:
        throw unsupported(u"código de tipo %1 desconhecido"_s.arg(base));
    }
    return def;
}
