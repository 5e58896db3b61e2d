#include "XmlTableWriter.h"

#include "DuvError.h"
#include "FieldKind.h"
#include "PacketFormat.h"
#include "TableData.h"
#include "TableError.h"
#include "TableOutput.h"
#include "ValueConversion.h"
#include "Windows1252.h"
#include "XmlFormat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QTime>
#include <QTimeZone>
#include <QtEndian>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

using TableOutput::ChunkSize;

/// Text as an XML attribute value, in characters Windows-1252 can hold.
void appendEscaped(QString &out, QStringView text, const QString &fieldName)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'&':
            out += u"&amp;"_s;
            continue;
        case u'<':
            out += u"&lt;"_s;
            continue;
        case u'>':
            out += u"&gt;"_s;
            continue;
        case u'"':
            out += u"&quot;"_s;
            continue;
        case u'\'':
            out += u"&apos;"_s;
            continue;
        case u'\r':
            out += u"&#013;"_s;
            continue;
        case u'\n':
            out += u"&#010;"_s;
            continue;
        case u'\t':
            out += u"&#009;"_s;
            continue;
        default:
            break;
        }
        char32_t code = c;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            code = 0;
        }
        if (code < 0x20) {
            throw TableError(
                u"O campo \"%1\" tem um caractere de controle (código %2), que a forma XML da tabela não representa."_s
                    .arg(fieldName)
                    .arg(quint32(c)));
        }
        if (code > 0xFFFF || Windows1252::fromUnicode(char16_t(code)) < 0)
            out += u"&#%1;"_s.arg(quint32(code));
        else
            out += QChar(char16_t(code));
    }
}

void appendAttribute(QString &out, const QString &name, QStringView value,
                     const QString &fieldName = QString())
{
    out += u' ';
    out += name;
    out += u"=\""_s;
    appendEscaped(out, value, fieldName);
    out += u'"';
}

QString doubleText(double value)
{
    if (std::isnan(value))
        return u"NAN"_s;
    if (std::isinf(value))
        return value < 0 ? u"-INF"_s : u"INF"_s;
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString timeText(const QTime &time)
{
    return time.toString(u"HH:mm:ss"_s) + time.toString(u"zzz"_s);
}

QString dateTimeText(const QDateTime &value, bool withZone)
{
    QString text = value.date().toString(u"yyyyMMdd"_s);
    if (value.time() != QTime(0, 0) || withZone)
        text += u'T' + timeText(value.time());
    if (withZone) {
        text += ValueConversion::zoneText(value);
    }
    return text;
}

/// A value as the XML form writes it.
QString valueText(const FieldDef &def, const QVariant &value)
{
    switch (FieldKinds::of(def.type()).value) {
    case FieldValue::Text:
    case FieldValue::Decimal:
        return value.toString();
    case FieldValue::Integer:
        return QString::number(value.toLongLong());
    case FieldValue::Unsigned64:
        return QString::number(value.toULongLong());
    case FieldValue::Boolean:
        return value.toBool() ? u"TRUE"_s : u"FALSE"_s;
    case FieldValue::Real:
        return doubleText(value.toDouble());
    case FieldValue::Date:
        return value.toDate().toString(u"yyyyMMdd"_s);
    case FieldValue::Time:
        return timeText(value.toTime());
    case FieldValue::DateTime:
        return dateTimeText(value.toDateTime(), false);
    case FieldValue::DateTimeOffset:
        return dateTimeText(value.toDateTime(), true);
    case FieldValue::Bytes:
        return QString::fromLatin1(value.toByteArray().toBase64());
    }
    return {};
}

/// The Type and Value of a <PARAM>, and whether Type is a name (round trip
/// then goes in Roundtrip). Booleans, text and floats the platform's way
/// when the reader gives back the same bytes from them; other values as
/// their type word in hexadecimal and their bytes in base64.
struct ParamText
{
    QString type;
    QString value;
    bool named = true;
};

ParamText paramText(const PacketParameter &parameter)
{
    using namespace PacketFormat;
    const quint32 word = parameter.typeWord & ~RoundTripBit;
    if (word == BooleanParameter &&
        (parameter.value == QByteArray("\x01\x00", 2) || parameter.value == QByteArray(2, '\0')))
        return {XmlFormat::BooleanTypeName.toString(), parameter.value[0] ? u"TRUE"_s : u"FALSE"_s};
    if (word == TextParameter) {
        const std::optional<QString> text = parameter.toText();
        const bool plain = text && std::none_of(text->begin(), text->end(),
                                                [](QChar c) { return c.unicode() < 0x20; });
        if (plain && PacketParameter::text(parameter.name, *text).value == parameter.value)
            return {XmlFormat::StringTypeName.toString(), *text};
    }
    if (word == FloatParameter && parameter.value.size() == 8)
        return {XmlFormat::FloatTypeName.toString(),
                doubleText(qFromLittleEndian<double>(parameter.value.constData()))};
    if (word == DateParameter && parameter.value.size() == 4) {
        const qint32 day = qFromLittleEndian<qint32>(parameter.value.constData());
        if (day >= 1 && day <= MaxDayNumber)
            return {XmlFormat::DateTypeName.toString(),
                    RecordCodec::dateFromDayNumber(day).toString(u"yyyyMMdd"_s)};
    }
    if (word == TimeParameter && parameter.value.size() == 4) {
        const qint32 ms = qFromLittleEndian<qint32>(parameter.value.constData());
        if (ms >= 0 && ms < MsPerDay)
            return {XmlFormat::TimeTypeName.toString(),
                    timeText(QTime::fromMSecsSinceStartOfDay(ms))};
    }
    if (word == DateTimeParameter && parameter.value.size() == 8) {
        const double stamp = qFromLittleEndian<double>(parameter.value.constData());
        const qint64 ms = qint64(stamp);
        const qint64 day = stamp >= 0 ? ms / MsPerDay : 0;
        if (double(ms) == stamp && day >= 1 && day <= MaxDayNumber)
            return {XmlFormat::DateTimeTypeName.toString(),
                    dateTimeText(QDateTime(RecordCodec::dateFromDayNumber(qint32(day)),
                                           QTime::fromMSecsSinceStartOfDay(int(ms % MsPerDay)),
                                           QTimeZone::utc()),
                                 false)};
    }
    if (word == WideTextParameter && parameter.value.size() >= 2 &&
        qFromLittleEndian<quint16>(parameter.value.constData()) == parameter.value.size() - 2 &&
        parameter.value.size() % 2 == 0) {
        const QString text =
            QString::fromUtf16(reinterpret_cast<const char16_t *>(parameter.value.constData() + 2),
                               (parameter.value.size() - 2) / 2);
        const bool plain =
            std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
        // Lone surrogates have no place in XML: such a value keeps the hex form.
        if (plain && QString::fromUtf8(text.toUtf8()) == text)
            return {XmlFormat::WideStringTypeName.toString(), text};
    }
    if (word == BytesParameter && parameter.value.size() >= 4 &&
        qFromLittleEndian<quint32>(parameter.value.constData()) ==
            quint32(parameter.value.size() - 4))
        return {XmlFormat::BytesTypeName.toString(),
                QString::fromLatin1(parameter.value.sliced(4).toBase64())};
    const QString type = XmlFormat::parameterType(parameter.typeWord);
    if (type.startsWith(u"0x"_s))
        return {type, QString::fromLatin1(parameter.value.toBase64()), false};
    return {type, QString::number(parameter.toInteger().value_or(0))};
}

void appendParamElement(QString &out, const PacketParameter &parameter)
{
    const ParamText text = paramText(parameter);
    out += u"<PARAM"_s;
    appendAttribute(out, u"Name"_s, parameter.name);
    appendAttribute(out, u"Value"_s, text.value);
    appendAttribute(out, u"Type"_s, text.type);
    if (text.named && (parameter.typeWord & PacketFormat::RoundTripBit))
        appendAttribute(out, u"Roundtrip"_s, u"True");
    out += u"/>"_s;
}

/// Ends an element: "/>" without parameter children, else the children as
/// <PARAM> elements and the closing tag.
void closeElement(QString &out, QStringView tag, const QList<PacketParameter> &children)
{
    if (children.isEmpty()) {
        out += u"/>"_s;
        return;
    }
    out += u'>';
    for (const PacketParameter &parameter : children)
        appendParamElement(out, parameter);
    out += u"</"_s;
    out += tag;
    out += u'>';
}

/// The WIDTH and SUBTYPE a field's XML must have for the reader to rebuild
/// its stored form.
struct Attributes
{
    QString width;
    QString subtype;
    bool subtypeFromParameter = true; // a stored SUBTYPE may be the attribute
};

/// Whether a subtype would make a bin.hex field read back as another kind.
bool marksAnotherKind(const FieldKind &kind, const QString &subtype)
{
    for (const FieldKind &other : FieldKinds::all()) {
        if (&other == &kind || other.xmlType != kind.xmlType)
            continue;
        if (other.readsSubtype(subtype) ||
            (other.xmlSubtype == XmlSubtype::Marker && !other.xmlMarker.isEmpty() &&
             subtype == other.xmlMarker))
            return true;
    }
    return false;
}

Attributes structuralAttributes(const FieldDef &def)
{
    const FieldKind &kind = FieldKinds::of(def.type());
    Attributes a;
    if (kind.width == FieldWidth::Varying || kind.width == FieldWidth::InSize)
        a.width = QString::number(def.width());
    switch (kind.xmlSubtype) {
    case XmlSubtype::Parameter:
        break;
    case XmlSubtype::Own:
        a.subtype = kind.readsSubtype(def.subtype()) ? def.subtype() : kind.subtype.toString();
        break;
    case XmlSubtype::CatchAll:
        a.subtype = !def.subtype().isEmpty() && !marksAnotherKind(kind, def.subtype())
                        ? def.subtype()
                        : kind.subtype.toString();
        break;
    case XmlSubtype::Marker:
        a.subtype = kind.xmlMarker.toString();
        a.subtypeFromParameter = false;
        break;
    }
    return a;
}

class Output
{
public:
    Output(QIODevice &device, const QString &fileName) : m_device(device), m_fileName(fileName)
    {
        m_text.reserve(ChunkSize + 4096);
    }

    QString &text() { return m_text; }

    void flushIfFull()
    {
        if (m_text.size() >= ChunkSize)
            flush();
    }

    void flush()
    {
        TableOutput::write(m_device, Windows1252::encode(m_text), m_fileName);
        m_text.clear();
    }

private:
    QIODevice &m_device;
    const QString &m_fileName;
    QString m_text;
};

} // namespace

namespace {

/// The XML attribute names of the fields: names made XML-safe, numbered
/// apart where two collide, never "RowState".
QStringList attributeNamesOf(const QList<FieldDef> &fields)
{
    QStringList attributeNames;
    QSet<QString> used{u"RowState"_s};
    for (const FieldDef &def : fields) {
        QString attribute = XmlFormat::attributeName(def.name());
        for (int n = 2; used.contains(attribute); ++n)
            attribute = XmlFormat::attributeName(def.name()) + u'_' + QString::number(n);
        used.insert(attribute);
        attributeNames.append(attribute);
    }
    return attributeNames;
}

/// The flags every <FIELD> may carry, of a field or a structure.
void appendFlags(QString &out, FieldDef::Attributes attributes)
{
    if (attributes.testFlag(FieldDef::ReadOnly))
        appendAttribute(out, u"readonly"_s, u"true");
    if (attributes.testFlag(FieldDef::Required))
        appendAttribute(out, u"required"_s, u"true");
    if (attributes.testFlag(FieldDef::Hidden))
        appendAttribute(out, u"hidden"_s, u"true");
    if (attributes.testFlag(FieldDef::Link))
        appendAttribute(out, u"linkfield"_s, u"true");
}

void appendField(QString &out, const FieldDef &def, const QString &attribute)
{
    out += u"<FIELD"_s;
    appendAttribute(out, u"attrname"_s, attribute);
    if (attribute != def.name())
        appendAttribute(out, u"fieldname"_s, def.name());
    appendAttribute(out, u"fieldtype"_s, XmlFormat::fieldType(def.type()));
    appendFlags(out, def.attributes());

    // WIDTH, DECIMALS and SUBTYPE carry what the XML reader needs to
    // rebuild the field's stored form (the width in use, the kind of a
    // bin.hex field); a stored parameter that says anything else, or is
    // stored otherwise, travels as a <PARAM> of its own.
    const bool widthInTypeWord = FieldKinds::of(def.type()).width == FieldWidth::InSize;
    const Attributes structural = structuralAttributes(def);
    QString width = structural.width, decimals, subtype = structural.subtype;
    bool widthTaken = false, decimalsTaken = false, subtypeTaken = false;
    QList<PacketParameter> children;
    for (const PacketParameter &parameter : def.parameters()) {
        const bool plainNumber = parameter.typeWord == PacketFormat::U16Parameter;
        const QString number = QString::number(parameter.toInteger().value_or(0));
        if (parameter.name == PacketFormat::WidthName && !widthTaken && plainNumber &&
            !widthInTypeWord && (width.isEmpty() || width == number)) {
            width = number;
            widthTaken = true;
        } else if (parameter.name == PacketFormat::DecimalsName && !decimalsTaken && plainNumber) {
            decimals = number;
            decimalsTaken = true;
        } else if (parameter.name == PacketFormat::SubtypeName && !subtypeTaken &&
                   parameter.toText() &&
                   PacketParameter::text(parameter.name, *parameter.toText()) == parameter &&
                   structural.subtypeFromParameter &&
                   (subtype.isEmpty() || subtype == *parameter.toText())) {
            subtype = *parameter.toText();
            subtypeTaken = true;
        } else {
            children.append(parameter);
        }
    }
    if (!subtype.isEmpty())
        appendAttribute(out, PacketFormat::SubtypeName.toString(), subtype, def.name());
    if (!decimals.isEmpty())
        appendAttribute(out, PacketFormat::DecimalsName.toString(), decimals);
    if (!width.isEmpty())
        appendAttribute(out, PacketFormat::WidthName.toString(), width);
    closeElement(out, u"FIELD", children);
}

/// <FIELDS>' content: the fields, and the structures of an old file, each a
/// <FIELD fieldtype="adt"> with its parameters and its children inside its
/// own <FIELDS>, as a nested table's fields are written. Children keep
/// their whole names ("Ender.Rua"), so the rows name them as before.
void appendFields(QString &out, const Table::Private &d, const QStringList &attributeNames)
{
    std::vector<int> open; // columns still to come in each open structure
    auto structure = d.structures.begin();
    const int columns = int(d.fields.size() + qsizetype(d.structures.size()));
    for (int column = 0; column < columns; ++column) {
        if (!open.empty())
            --open.back();
        if (structure != d.structures.end() && structure->column == column) {
            out += u"<FIELD"_s;
            const QString attribute = XmlFormat::attributeName(structure->name);
            appendAttribute(out, u"attrname"_s, attribute);
            if (attribute != structure->name)
                appendAttribute(out, u"fieldname"_s, structure->name);
            appendAttribute(out, u"fieldtype"_s, XmlFormat::AdtTypeName);
            appendFlags(out, FieldDef::Attributes::fromInt(structure->attributes));
            out += u'>';
            for (const PacketParameter &parameter : structure->parameters)
                appendParamElement(out, parameter);
            out += u"<FIELDS>"_s;
            open.push_back(structure->children);
            ++structure;
            continue;
        }
        const int field = d.fieldOfColumn(column);
        appendField(out, d.fields[field], attributeNames[field]);
        while (!open.empty() && open.back() == 0) {
            out += u"</FIELDS></FIELD>"_s;
            open.pop_back();
        }
    }
}

/// <PARAMS>: the known table parameters as attributes, the others as
/// <PARAM> children. The reader takes the attributes first and the children
/// after them, so once one parameter is a child, those after it are too:
/// the parameters keep their order.
void appendParams(QString &out, const QList<PacketParameter> &parameters)
{
    out += u"<PARAMS"_s;
    QList<PacketParameter> children;
    QSet<QString> written;
    for (const PacketParameter &parameter : parameters) {
        const auto known = XmlFormat::knownParameterType(parameter.name);
        if (children.isEmpty() && known && *known == parameter.typeWord &&
            !written.contains(parameter.name)) {
            written.insert(parameter.name);
            QString value;
            if (parameter.typeWord & PacketFormat::ArrayBit) {
                QStringList numbers;
                for (quint32 element : parameter.toArray())
                    numbers.append(QString::number(element));
                value = numbers.join(u' ');
            } else {
                value = QString::number(parameter.toInteger().value_or(0));
            }
            appendAttribute(out, parameter.name, value);
        } else {
            children.append(parameter);
        }
    }
    closeElement(out, u"PARAMS", children);
}

} // namespace

void XmlTableWriter::write(const Table &table, QIODevice &device, const QString &fileName)
{
    TableOutput::checkHasFields(table);
    const Table::Private &d = *table.d;
    for (const FieldDef &def : d.fields) {
        if (XmlFormat::fieldType(def.type()).isEmpty())
            throw TableError(
                u"O campo \"%1\" é do tipo %2, que a forma XML da tabela não representa."_s.arg(
                    def.name(), fieldTypeName(def.type())));
    }

    Output output(device, fileName);
    QString &out = output.text();
    out +=
        u"<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"_s;
    const QStringList attributeNames = attributeNamesOf(d.fields);
    appendFields(out, d, attributeNames);
    out += u"</FIELDS>"_s;
    appendParams(out, d.parametersToWrite());
    out += u"</METADATA><ROWDATA>"_s;

    for (quint32 id : d.rowsToWrite()) {
        out += u"<ROW"_s;
        for (int k = 0; k < d.fields.size(); ++k) {
            const QVariant value = d.storedValue(id, k);
            if (value.isValid())
                appendAttribute(out, attributeNames[k], valueText(d.fields[k], value),
                                d.fields[k].name());
        }
        out += u"/>"_s;
        output.flushIfFull();
    }
    out += u"</ROWDATA></DATAPACKET>"_s;
    output.flush();
}

QByteArray XmlTableWriter::toBytes(const Table &table)
{
    return TableOutput::toBytes(
        [&](QIODevice &device, const QString &name) { write(table, device, name); });
}
