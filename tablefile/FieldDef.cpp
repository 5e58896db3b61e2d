#include "FieldDef.h"

#include "FieldKind.h"
#include "PacketFormat.h"
#include "TableError.h"
#include "Windows1252.h"

using namespace Qt::Literals::StringLiterals;
using namespace PacketFormat;

namespace {

constexpr int MaxNameBytes = 255;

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
    // Counting characters counts bytes here, since the check above leaves just names that
    // Windows-1252 holds, at one byte a character.
    if (name.size() > MaxNameBytes)
        throw TableError(u"%1 tem um nome longo demais (mais de %2 caracteres)."_s.arg(
            describe(name), QString::number(MaxNameBytes)));
}

std::optional<qint64> integerParameter(const QList<PacketParameter> &parameters, QStringView name)
{
    if (const PacketParameter *parameter = PacketParameter::find(parameters, name))
        return parameter->toInteger();
    return std::nullopt;
}

QString textParameter(const QList<PacketParameter> &parameters, QStringView name)
{
    if (const PacketParameter *parameter = PacketParameter::find(parameters, name))
        return parameter->toText().value_or(QString());
    return {};
}

/// The width a new field of the kind gets, checked against the kind's range.
int checkedWidth(const FieldKind &kind, const QString &name, int width, int decimals)
{
    auto needWidth = [&](int max) {
        if (width < 1 || width > max)
            throw TableError(u"%1 precisa de um tamanho entre 1 e %2 (recebeu %3)."_s.arg(
                describe(name), QString::number(max), QString::number(width)));
    };
    switch (kind.width) {
    case FieldWidth::None:
        return 0;
    case FieldWidth::Varying:
    case FieldWidth::InSize:
        needWidth(kind.maxWidth());
        return width;
    case FieldWidth::Precision:
        // 0 asks for full precision and has to be replaced before the range check, which refuses
        // 0.
        if (width == 0)
            width = kind.maxWidth();
        needWidth(kind.maxWidth());
        if (decimals < 0 || decimals > width)
            throw TableError(u"%1 precisa de 0 a %2 casas decimais (recebeu %3)."_s.arg(
                describe(name), QString::number(width), QString::number(decimals)));
        return width;
    case FieldWidth::Declared:
        // 0 passes, since it stands for no declared size; needWidth() is reached only with a width
        // that it refuses, so it throws.
        if (width < 0 || width > kind.maxWidth())
            needWidth(kind.maxWidth());
        return width;
    }
    return 0;
}

} // namespace

QString fieldTypeName(FieldType type)
{
    return FieldKinds::of(type).name.toString();
}

FieldDef::FieldDef(const QString &name, FieldType type, int width, int decimals)
    : m_name(name), m_type(type)
{
    checkName(name);
    const FieldKind &kind = FieldKinds::of(type);
    m_width = checkedWidth(kind, name, width, decimals);
    // Needs the checked m_width: a String of 254 gets a 1-byte length prefix, one of 255 a 2-byte
    // one.
    m_typeWord = kind.typeWordFor(m_width);
    m_attributes = Attributes::fromInt(kind.attributes);
    // The parameters in the platform's order: SUBTYPE, DECIMALS, WIDTH.
    if (!kind.subtype.isEmpty()) {
        m_subtype = kind.subtype.toString();
        m_parameters.append(PacketParameter::text(SubtypeName.toString(), m_subtype));
    }
    if (kind.width == FieldWidth::Precision) {
        m_decimals = decimals;
        m_parameters.append(PacketParameter::u16(DecimalsName.toString(), quint16(decimals)));
    }
    // Bytes is left out because its width is already the size in the type word, and a declared
    // width of 0 because a missing WIDTH reads back as 0.
    const bool storesWidth = kind.width == FieldWidth::Varying ||
                             kind.width == FieldWidth::Precision ||
                             (kind.width == FieldWidth::Declared && m_width > 0);
    if (storesWidth)
        m_parameters.append(PacketParameter::u16(WidthName.toString(), quint16(m_width)));
}

// Replaces the whole set, so an AutoInc field loses the ReadOnly it got from its kind unless the
// caller passes it again.
FieldDef &FieldDef::setAttributes(Attributes attributes)
{
    m_attributes = attributes;
    return *this;
}

bool FieldDef::isText() const
{
    return FieldKinds::of(m_type).value == FieldValue::Text;
}

int FieldDef::textWidth() const
{
    const FieldKind &kind = FieldKinds::of(m_type);
    return kind.value == FieldValue::Text && kind.width == FieldWidth::Varying ? m_width : 0;
}

bool FieldDef::isNumeric() const
{
    return FieldKinds::of(m_type).isNumeric();
}

FieldValue FieldDef::valueKind() const
{
    return FieldKinds::of(m_type).value;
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

    // Only a field that cannot be read needs its type word as text.
    const auto hex = [typeWord] {
        return u"0x%1"_s.arg(typeWord, 8, 16, QChar(u'0')).toUpper().replace(u"0X"_s, u"0x"_s);
    };
    auto unsupported = [&](const QString &what) {
        return TableError(
            u"%1 é de um tipo que a tabela não suporta (%2, palavra de tipo %3)."_s.arg(
                describe(name), what, hex()));
    };
    const QString structured = u"campo estruturado, vetor ou tabela aninhada"_s;
    if (typeWord & (ArrayBit | PseudoBits | RoundTripBit))
        throw unsupported(structured);

    bool knownBase = false;
    const FieldKind *kind = FieldKinds::fromStored(typeWord, def.m_subtype, &knownBase);
    if (!kind) {
        if (knownBase)
            throw TableError(
                u"%1 tem uma palavra de tipo inválida (%2)."_s.arg(describe(name), hex()));
        switch (const quint32 base = baseOf(typeWord)) {
        case Adt:
        case PacketFormat::Array:
        case EmbeddedTable:
        case Reference:
            throw unsupported(structured);
        case BigDecimal:
            throw unsupported(u"decimal grande"_s);
        default:
            throw unsupported(u"código de tipo %1 desconhecido"_s.arg(base));
        }
    }
    def.m_type = kind->type;
    def.m_width = kind->storedWidth(sizeOf(typeWord), isVarying(typeWord),
                                    integerParameter(parameters, WidthName));
    if (kind->width == FieldWidth::Precision) {
        const std::optional<qint64> decimals = integerParameter(parameters, DecimalsName);
        def.m_decimals =
            decimals && *decimals >= 0 && *decimals <= def.m_width ? int(*decimals) : 0;
    }
    return def;
}
