#include "XmlTableReader.h"

#include "FieldKind.h"
#include "PacketFormat.h"
#include "PacketLoader.h"
#include "TableData.h"
#include "TableError.h"
#include "Windows1252.h"
#include "XmlFormat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTime>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <QtEndian>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace PacketFormat;

namespace {

/// Decodes the document: UTF-8 when it says so (or starts with the UTF-8
/// mark), Windows-1252 otherwise, as the platform writes it.
QString decodeDocument(const QByteArray &data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.mid(3));
    const qsizetype declarationEnd = data.indexOf("?>");
    if (data.trimmed().startsWith("<?xml") && declarationEnd > 0) {
        static const QRegularExpression utf8(u"encoding\\s*=\\s*[\"']utf-8[\"']"_s,
                                             QRegularExpression::CaseInsensitiveOption);
        if (utf8.match(QString::fromLatin1(data.left(declarationEnd))).hasMatch())
            return QString::fromUtf8(data);
    }
    return Windows1252::decode(data);
}

/// What the XML parser found wrong, in Portuguese (its own text is English).
QString xmlProblem(const QXmlStreamReader &xml)
{
    if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return u"o documento acaba antes de fechar seus elementos"_s;
    struct Known
    {
        QLatin1StringView start;
        QStringView text;
    };
    static const Known known[] = {
        {"Premature end of document"_L1, u"o documento acaba antes de fechar seus elementos"},
        {"Opening and ending tag mismatch"_L1, u"um elemento é fechado com outro nome"},
        {"Extra content at end of document"_L1, u"há conteúdo depois do fim do documento"},
        {"Start tag expected"_L1, u"falta o elemento principal"},
        {"Invalid XML character"_L1, u"há um caractere que o XML não admite"},
        {"Invalid character reference"_L1, u"há uma referência de caractere inválida"},
        {"Invalid entity value"_L1, u"há uma entidade inválida"},
        {"Entity '"_L1, u"há uma entidade desconhecida"},
        {"Reference to"_L1, u"há uma referência a entidade que não é admitida"},
        {"Recursive entity"_L1, u"há uma entidade que se refere a si mesma"},
        {"Attribute '"_L1, u"um atributo aparece duas vezes no mesmo elemento"},
        {"Encountered incorrectly encoded content"_L1,
         u"o texto não está na codificação declarada"},
        {"XML declaration not at start"_L1, u"a declaração XML não está no início do documento"},
        {"Invalid XML version"_L1, u"a versão do XML é inválida"},
        {"Unsupported XML version"_L1, u"a versão do XML não é suportada"},
        {"Encoding "_L1, u"a codificação declarada não é suportada"},
        {"Sequence ']]>'"_L1, u"a sequência ]]> aparece no texto"},
        {"Expected"_L1, u"um caractere aparece onde não era esperado"},
        {"Unexpected"_L1, u"um caractere aparece onde não era esperado"},
    };
    const QString english = xml.errorString();
    for (const Known &k : known) {
        if (english.startsWith(k.start))
            return k.text.toString();
    }
    return u"o texto não segue as regras do XML"_s;
}

/// What a <FIELD> element says, before it becomes a field definition.
struct XmlFieldAttributes
{
    QString attribute; ///< attrname: the name the rows use
    QString name;
    QString type;
    quint16 flags = 0;
    QString subtype;
    std::optional<qint64> width, decimals;
    QList<PacketParameter> extra; ///< other attributes and the <PARAM> children
};

/// Values as the XML form writes them; nullopt for text that is not one.
namespace XmlValue {

std::optional<double> real(const QString &text)
{
    if (text == u"NAN"_s)
        return std::numeric_limits<double>::quiet_NaN();
    if (text == u"INF"_s)
        return std::numeric_limits<double>::infinity();
    if (text == u"-INF"_s)
        return -std::numeric_limits<double>::infinity();
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

/// "HH:MM:SS" and up to three digits of milliseconds.
std::optional<QTime> time(const QString &text)
{
    static const QRegularExpression pattern(u"^(\\d\\d):(\\d\\d):(\\d\\d)(\\d{0,3})$"_s);
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QTime value(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                      m.captured(4).leftJustified(3, u'0').toInt());
    if (!value.isValid())
        return std::nullopt;
    return value;
}

/// "YYYYMMDD".
std::optional<QDate> date(const QString &text)
{
    const QDate value = QDate::fromString(text, u"yyyyMMdd"_s);
    if (text.size() != 8 || !value.isValid() || value.year() < 1)
        return std::nullopt;
    return value;
}

/// A date, "T" and a time unless it is midnight, and with an offset the
/// zone ("+HH:MM").
std::optional<QDateTime> dateTime(QString text, bool withOffset)
{
    QTimeZone zone = QTimeZone::utc();
    if (withOffset) {
        static const QRegularExpression offset(u"([+-])(\\d\\d):(\\d\\d)$"_s);
        const QRegularExpressionMatch m = offset.match(text);
        if (!m.hasMatch())
            return std::nullopt;
        const int seconds = (m.captured(2).toInt() * 60 + m.captured(3).toInt()) * 60;
        zone = QTimeZone(m.captured(1) == u"-"_s ? -seconds : seconds);
        text.chop(6);
    }
    const qsizetype tee = text.indexOf(u'T');
    const auto day = date(tee < 0 ? text : text.left(tee));
    const auto clock = tee < 0 ? std::optional<QTime>(QTime(0, 0)) : time(text.mid(tee + 1));
    if (!day || !clock)
        return std::nullopt;
    return QDateTime(*day, *clock, zone);
}

/// Exact decimal text that fits the stored decimal.
std::optional<QString> decimal(const QString &text)
{
    static const QRegularExpression pattern(u"^-?\\d+(\\.\\d+)?$"_s);
    QString digits = text;
    digits.remove(u'-').remove(u'.');
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    if (!pattern.match(text).hasMatch() || digits.size() > BcdMaxDigits ||
        text.size() - text.indexOf(u'.') - 1 > 63)
        return std::nullopt;
    return text;
}

/// The value of a field of the kind, as FieldType documents it.
std::optional<QVariant> parse(const FieldKind &kind, const QString &text)
{
    switch (kind.value) {
    case FieldValue::Text:
        // 8-bit text that Windows-1252 cannot hold is kept (Table::Private::encodeValue).
        return text;
    case FieldValue::Integer: {
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        if (!ok || v < kind.min || v > kind.max)
            return std::nullopt;
        return v;
    }
    case FieldValue::Unsigned64: {
        bool ok = false;
        const quint64 v = text.toULongLong(&ok);
        if (!ok)
            return std::nullopt;
        return v;
    }
    case FieldValue::Boolean:
        if (text.compare(u"TRUE"_s, Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(u"FALSE"_s, Qt::CaseInsensitive) == 0)
            return false;
        return std::nullopt;
    case FieldValue::Real: {
        const auto v = real(text);
        if (!v)
            return std::nullopt;
        return kind.digits == SingleDigits ? double(float(*v)) : *v;
    }
    case FieldValue::Decimal:
        if (const auto v = decimal(text))
            return *v;
        return std::nullopt;
    case FieldValue::Date:
        if (const auto v = date(text))
            return *v;
        return std::nullopt;
    case FieldValue::Time:
        if (const auto v = time(text))
            return *v;
        return std::nullopt;
    case FieldValue::DateTime:
    case FieldValue::DateTimeOffset:
        if (const auto v = dateTime(text, kind.value == FieldValue::DateTimeOffset))
            return *v;
        return std::nullopt;
    case FieldValue::Bytes: {
        const auto decoded = QByteArray::fromBase64Encoding(
            text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return *decoded;
    }
    }
    return std::nullopt;
}

} // namespace XmlValue

class Parser
{
public:
    Parser(QString text, const QString &fileName)
        : m_text(std::move(text)), m_xml(m_text), m_fileName(fileName)
    {}

    void parse(Table::Private &d);

private:
    [[noreturn]] void fail(const QString &detail) const
    {
        throw TableFileError(m_fileName, m_xml.characterOffset(), detail);
    }
    void checkAttributeCounts() const;
    void checkXml() const
    {
        if (m_xml.hasError())
            fail(u"XML malformado: %1 (linha %2, coluna %3)"_s.arg(xmlProblem(m_xml))
                     .arg(m_xml.lineNumber())
                     .arg(m_xml.columnNumber()));
    }
    bool nextChild();
    void expectElement(const QString &name);
    void readFields(Table::Private &d);
    int readFieldList(QList<FieldDef> &fields, std::vector<Table::Private::Structure> &structures,
                      const QString &prefix);
    void readStructure(QList<FieldDef> &fields, std::vector<Table::Private::Structure> &structures,
                       const QString &prefix);
    FieldDef readField(const QString &prefix);
    XmlFieldAttributes readFieldAttributes();
    quint32 storedTypeWord(const XmlFieldAttributes &field, const FieldKind *kind) const;
    QList<PacketParameter> storedParameters(const XmlFieldAttributes &field,
                                            const FieldKind *kind) const;
    PacketParameter readParam();
    PacketParameter attributeParameter(const QString &name, const QString &value,
                                       bool mustBeNumber) const;
    [[noreturn]] void failValue(const QString &name, QStringView expected,
                                const QString &value) const;
    void keepParameter(Table::Private &d, const PacketParameter &parameter);
    void readParams(Table::Private &d);
    void readRows(Table::Private &d);
    void readRow(Table::Private &d);
    QVariant parseValue(const FieldDef &def, const QString &text) const;
    qint64 integerAttribute(const QString &text, const QString &name) const;
    void checkParameterName(const QString &name) const;

    QString m_text;
    QXmlStreamReader m_xml;
    const QString &m_fileName;
    QStringList m_attributeNames;
    QByteArray m_records;
    quint64 m_recordCount = 0;
    QList<quint32> m_changeLog;
    qint64 m_paramsOffset = 0;
    int m_structureDepth = 0;
};

bool Parser::nextChild()
{
    const bool found = m_xml.readNextStartElement();
    checkXml();
    return found;
}

void Parser::checkParameterName(const QString &name) const
{
    // The binary form holds names of 1 to 255 Windows-1252 characters.
    if (name.isEmpty() || name.size() > 255 || !Windows1252::canEncode(name))
        fail(u"o nome de parâmetro \"%1\" não pode ser gravado numa tabela"_s.arg(name.left(60)));
}

void Parser::expectElement(const QString &name)
{
    if (m_xml.name() != name)
        fail(u"era esperado o elemento <%1>, mas veio <%2>"_s.arg(name, m_xml.name()));
}

qint64 Parser::integerAttribute(const QString &text, const QString &name) const
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        fail(u"o atributo %1 deveria ser um número, mas é \"%2\""_s.arg(name, text));
    return value;
}

/// Refuses, before the XML reader sees it, an element with more attributes
/// than a table can use: a row with more than its fields (and RowState),
/// any other element with more than MaxOtherAttributes. The XML reader
/// compares each attribute of an element with every one before it, so such
/// an element would take time that grows with the square of its attributes.
/// One pass over the text, counting the "=" outside quotes of each start
/// tag; comments, CDATA sections, processing instructions and the document
/// type are skipped. Malformed text is left to the XML reader.
void Parser::checkAttributeCounts() const
{
    constexpr qsizetype MaxOtherAttributes = 1000;
    const QStringView text(m_text);
    const qsizetype size = text.size();
    qsizetype fields = 0;
    quint64 rows = 0;
    qsizetype i = 0;
    auto skipPast = [&](QStringView end) {
        const qsizetype at = text.indexOf(end, i);
        i = at < 0 ? size : at + end.size();
    };
    while (i < size) {
        const qsizetype open = text.indexOf(u'<', i);
        if (open < 0)
            break;
        i = open + 1;
        if (text.mid(i).startsWith(u"!--")) {
            skipPast(u"-->");
            continue;
        }
        if (text.mid(i).startsWith(u"![CDATA[")) {
            skipPast(u"]]>");
            continue;
        }
        if (i < size && text[i] == u'?') {
            skipPast(u"?>");
            continue;
        }
        if (i < size && text[i] == u'!') {
            // The document type, with its internal subset in brackets.
            int depth = 0;
            while (i < size && !(text[i] == u'>' && depth == 0)) {
                if (text[i] == u'[')
                    ++depth;
                else if (text[i] == u']')
                    --depth;
                ++i;
            }
            continue;
        }
        if (i < size && text[i] == u'/')
            continue;
        const qsizetype nameStart = i;
        while (i < size && !text[i].isSpace() && text[i] != u'>' && text[i] != u'/')
            ++i;
        const QStringView name = text.sliced(nameStart, i - nameStart);
        const bool row = name == u"ROW";
        // A table holds at most 65535 fields (their count is 16 bits in
        // the binary form).
        if (name == u"FIELD" && ++fields > 0xFFFF)
            throw TableFileError(m_fileName, nameStart - 1, u"a tabela tem mais de 65535 campos"_s);
        if (row)
            ++rows;
        const qsizetype most = row ? fields + 1 : MaxOtherAttributes;
        qsizetype attributes = 0;
        QChar quote;
        for (; i < size; ++i) {
            const QChar c = text[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                break;
            } else if (c == u'=' && ++attributes > most) {
                const QString what =
                    row ? u"a linha %1 tem mais atributos do que a tabela tem campos (%2)"_s
                              .arg(rows)
                              .arg(fields)
                        : u"o elemento <%1> tem mais de %2 atributos"_s.arg(name.left(60))
                              .arg(MaxOtherAttributes);
                throw TableFileError(m_fileName, nameStart - 1, what);
            }
        }
    }
}

void Parser::parse(Table::Private &d)
{
    checkAttributeCounts();
    if (!nextChild())
        fail(u"o documento não tem elemento algum"_s);
    expectElement(u"DATAPACKET"_s);
    bool sawMetadata = false, sawRows = false;
    while (nextChild()) {
        if (m_xml.name() == u"METADATA"_s && !sawMetadata) {
            sawMetadata = true;
            bool sawFields = false;
            while (nextChild()) {
                if (m_xml.name() == u"FIELDS"_s && !sawFields) {
                    readFields(d);
                    sawFields = true;
                } else if (m_xml.name() == u"PARAMS"_s && sawFields) {
                    readParams(d);
                } else {
                    fail(u"elemento <%1> inesperado em <METADATA>"_s.arg(m_xml.name()));
                }
            }
            if (!sawFields)
                fail(u"falta a lista de campos (<FIELDS>)"_s);
        } else if (m_xml.name() == u"ROWDATA"_s && sawMetadata && !sawRows) {
            sawRows = true;
            readRows(d);
        } else {
            fail(u"elemento <%1> inesperado em <DATAPACKET>"_s.arg(m_xml.name()));
        }
    }
    if (!sawMetadata)
        fail(u"falta a definição da tabela (<METADATA>)"_s);
    while (!m_xml.atEnd()) {
        m_xml.readNext();
        checkXml();
        if (m_xml.isStartElement())
            fail(u"há conteúdo depois de </DATAPACKET>"_s);
    }

    PacketLoader::loadRecords(d, m_records, 0, m_recordCount, m_changeLog, m_paramsOffset,
                              m_fileName);
    PacketLoader::buildFileIndexes(d, m_paramsOffset, m_fileName);
    PacketLoader::finish(d, m_fileName);
}

void Parser::readFields(Table::Private &d)
{
    QList<FieldDef> fields;
    std::vector<Table::Private::Structure> structures;
    readFieldList(fields, structures, QString());
    if (fields.isEmpty())
        fail(u"a tabela não tem campos"_s);
    try {
        d.setFields(fields);
    } catch (const TableError &error) {
        fail(error.message());
    }
    d.structures = std::move(structures);
}

/// The <FIELD>s up to the end of the current element, inside a structure
/// when prefix ("Ender.") is not empty. Returns how many columns they are.
int Parser::readFieldList(QList<FieldDef> &fields,
                          std::vector<Table::Private::Structure> &structures, const QString &prefix)
{
    int columns = 0;
    while (nextChild()) {
        expectElement(u"FIELD"_s);
        ++columns;
        if (m_xml.attributes().value(u"fieldtype"_s) == XmlFormat::AdtTypeName)
            readStructure(fields, structures, prefix);
        else
            fields.append(readField(prefix));
    }
    return columns;
}

namespace {

/// How deep structures may lie one inside another.
constexpr int MaxStructureDepth = 64;

/// A child's whole name: the structure's name, a dot and its own, unless it
/// already starts so.
QString nameWithin(const QString &prefix, const QString &name)
{
    return prefix.isEmpty() || name.startsWith(prefix) ? name : prefix + name;
}

} // namespace

/// A structured (ADT) field of an old file: its parameters, and its
/// children, fields named "Parent.Child", inside its own <FIELDS>.
void Parser::readStructure(QList<FieldDef> &fields,
                           std::vector<Table::Private::Structure> &structures,
                           const QString &prefix)
{
    const XmlFieldAttributes field = readFieldAttributes();
    const QString name = nameWithin(prefix, field.name);
    // Structures are read by recursion: a hostile file must not exhaust
    // the stack.
    if (++m_structureDepth > MaxStructureDepth)
        fail(u"há estruturas demais umas dentro das outras no campo \"%1\""_s.arg(name.left(60)));
    const auto leave = qScopeGuard([this] { --m_structureDepth; });
    const size_t at = structures.size();
    structures.push_back(
        {int(fields.size() + qsizetype(at)), name, 0, field.flags, field.extra, 0});
    int children = 0;
    bool childrenRead = false;
    while (nextChild()) {
        if (m_xml.name() == u"PARAM"_s) {
            structures[at].parameters.append(readParam());
        } else if (m_xml.name() == u"FIELDS"_s && !childrenRead) {
            children = readFieldList(fields, structures, name + u'.');
            childrenRead = true;
        } else {
            fail(u"elemento <%1> inesperado no campo \"%2\""_s.arg(m_xml.name(), name));
        }
    }
    if (children == 0)
        fail(u"o campo estruturado \"%1\" não tem campos"_s.arg(name));
    if (children > 0xFFFF)
        fail(u"o campo estruturado \"%1\" tem campos demais"_s.arg(name));
    structures[at].children = children;
    structures[at].typeWord = StructureBit | (quint32(Adt) << 16) | quint32(children);
}

FieldDef Parser::readField(const QString &prefix)
{
    XmlFieldAttributes field = readFieldAttributes();
    field.name = nameWithin(prefix, field.name);
    m_attributeNames.append(field.attribute);
    while (nextChild()) {
        if (m_xml.name() == u"PARAM"_s) {
            field.extra.append(readParam());
        } else {
            fail(u"elemento <%1> inesperado no campo \"%2\""_s.arg(m_xml.name(), field.name));
        }
    }

    const FieldKind *kind = FieldKinds::fromXml(field.type, field.subtype, field.width.has_value());
    const quint32 typeWord = storedTypeWord(field, kind);
    try {
        return FieldDef::fromStored(field.name, typeWord, field.flags,
                                    storedParameters(field, kind));
    } catch (const DuvError &error) {
        fail(error.message());
    }
}

XmlFieldAttributes Parser::readFieldAttributes()
{
    const QXmlStreamAttributes attributes = m_xml.attributes();
    const QString attrname = attributes.value(u"attrname"_s).toString();
    if (attrname.isEmpty())
        fail(u"campo sem attrname"_s);
    XmlFieldAttributes field;
    field.attribute = attrname;
    field.name = attributes.hasAttribute(u"fieldname"_s)
                     ? attributes.value(u"fieldname"_s).toString()
                     : attrname;
    field.type = attributes.value(u"fieldtype"_s).toString();

    auto isTrue = [](QStringView v) { return v.compare(u"true", Qt::CaseInsensitive) == 0; };
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QString key = attribute.name().toString();
        const QString value = attribute.value().toString();
        if (key == u"attrname"_s || key == u"fieldname"_s || key == u"fieldtype"_s)
            continue;
        if (key == u"readonly"_s)
            field.flags |= isTrue(value) ? FieldDef::ReadOnly : 0;
        else if (key == u"required"_s)
            field.flags |= isTrue(value) ? FieldDef::Required : 0;
        else if (key == u"hidden"_s)
            field.flags |= isTrue(value) ? FieldDef::Hidden : 0;
        else if (key == u"linkfield"_s)
            field.flags |= isTrue(value) ? FieldDef::Link : 0;
        else if (key == SubtypeName)
            field.subtype = value;
        else if (key == WidthName)
            field.width = integerAttribute(value, key);
        else if (key == DecimalsName)
            field.decimals = integerAttribute(value, key);
        else
            field.extra.append(attributeParameter(key, value, false));
    }
    return field;
}

/// A parameter given as an attribute: an integer when the value reads as
/// one, else text; a known parameter must be a number.
PacketParameter Parser::attributeParameter(const QString &name, const QString &value,
                                           bool mustBeNumber) const
{
    checkParameterName(name);
    bool ok = false;
    const int number = value.toInt(&ok);
    if (mustBeNumber && !ok)
        failValue(name, u"um número", value);
    try {
        return ok ? PacketParameter::integer(name, number) : PacketParameter::text(name, value);
    } catch (const DuvError &error) {
        fail(error.message());
    }
}

void Parser::failValue(const QString &name, QStringView expected, const QString &value) const
{
    fail(u"o parâmetro %1 deveria ser %2, mas é \"%3\""_s.arg(name, expected, value.left(60)));
}

/// The type word of the field's stored form: the kind's, for the width the
/// field gives; a fieldtype that is no kind's may still be a plain integer
/// type word ("ui8").
quint32 Parser::storedTypeWord(const XmlFieldAttributes &field, const FieldKind *kind) const
{
    if (!kind) {
        if (const auto integer = XmlFormat::parameterTypeWord(field.type);
            integer && !field.type.startsWith(u"0x"_s, Qt::CaseInsensitive))
            return *integer;
        if (field.type == u"nested"_s)
            fail(u"o campo \"%1\" é uma tabela aninhada, que não é suportada"_s.arg(field.name));
        fail(
            u"o campo \"%1\" tem o tipo \"%2\", que não é conhecido"_s.arg(field.name, field.type));
    }
    if (kind->width == FieldWidth::Precision)
        return kind->typeWordFor(field.width && *field.width <= BcdMaxDigits ? int(*field.width)
                                                                             : 0);
    if (kind->width != FieldWidth::Varying && kind->width != FieldWidth::InSize)
        return kind->typeWordFor(0);
    const qint64 max = kind->maxWidth();
    if (!field.width || *field.width < 1 || *field.width > max)
        fail(u"o campo \"%1\" precisa de WIDTH entre 1 e %2"_s.arg(field.name).arg(max));
    return kind->typeWordFor(int(*field.width));
}

/// The attributes stand for the stored parameters of the same name, unless
/// those came exactly as <PARAM> elements, or the attribute only marks the
/// kind (the SUBTYPE and WIDTH of fixed bytes).
QList<PacketParameter> Parser::storedParameters(const XmlFieldAttributes &field,
                                                const FieldKind *kind) const
{
    auto exact = [&](QStringView parameterName) {
        return std::any_of(field.extra.begin(), field.extra.end(),
                           [&](const PacketParameter &p) { return p.name == parameterName; });
    };
    const bool subtypeMarks = kind && kind->xmlSubtype == XmlSubtype::Marker;
    const bool widthInTypeWord = kind && kind->width == FieldWidth::InSize;
    QList<PacketParameter> parameters;
    if (!field.subtype.isEmpty() && !subtypeMarks && !exact(SubtypeName))
        parameters.append(PacketParameter::text(SubtypeName.toString(), field.subtype));
    if (field.decimals && !exact(DecimalsName)) {
        if (*field.decimals < 0 || *field.decimals > 0xFFFF)
            fail(u"DECIMALS inválido no campo \"%1\""_s.arg(field.name));
        parameters.append(PacketParameter::u16(DecimalsName.toString(), quint16(*field.decimals)));
    }
    if (field.width && !widthInTypeWord && !exact(WidthName)) {
        if (*field.width < 0 || *field.width > 0xFFFF)
            fail(u"WIDTH inválido no campo \"%1\""_s.arg(field.name));
        parameters.append(PacketParameter::u16(WidthName.toString(), quint16(*field.width)));
    }
    parameters.append(field.extra);
    return parameters;
}

PacketParameter Parser::readParam()
{
    const QXmlStreamAttributes attributes = m_xml.attributes();
    PacketParameter parameter;
    parameter.name = attributes.value(u"Name"_s).toString();
    const QString value = attributes.value(u"Value"_s).toString();
    const QString type = attributes.value(u"Type"_s).toString();
    if (parameter.name.isEmpty())
        fail(u"parâmetro sem nome"_s);
    checkParameterName(parameter.name);
    const auto typeWord = XmlFormat::parameterTypeWord(type);
    if (!typeWord)
        fail(u"o parâmetro %1 tem o tipo \"%2\", que não é conhecido"_s.arg(parameter.name, type));
    parameter.typeWord = *typeWord;
    if (type.startsWith(u"0x"_s, Qt::CaseInsensitive)) {
        const auto decoded = QByteArray::fromBase64Encoding(
            value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            fail(u"o valor do parâmetro %1 não está em base64"_s.arg(parameter.name));
        parameter.value = *decoded;
    } else {
        if (type == XmlFormat::BooleanTypeName) {
            const bool truth = value.compare(u"TRUE"_s, Qt::CaseInsensitive) == 0;
            if (!truth && value.compare(u"FALSE"_s, Qt::CaseInsensitive) != 0)
                failValue(parameter.name, u"TRUE ou FALSE", value);
            parameter.value = QByteArray(truth ? "\x01\x00" : "\x00\x00", 2);
        } else if (type == XmlFormat::StringTypeName) {
            try {
                parameter.value = PacketParameter::text(parameter.name, value).value;
            } catch (const DuvError &error) {
                fail(error.message());
            }
        } else if (type == XmlFormat::DateTypeName || type == XmlFormat::TimeTypeName ||
                   type == XmlFormat::DateTimeTypeName) {
            const auto stamp = XmlValue::dateTime(
                type == XmlFormat::TimeTypeName ? u"00010101T"_s + value : value, false);
            if (!stamp || (type == XmlFormat::DateTypeName && value.contains(u'T')))
                failValue(parameter.name, u"uma data ou hora", value);
            const qint64 day = RecordCodec::dayNumber(stamp->date());
            const qint64 ms = stamp->time().msecsSinceStartOfDay();
            if (type == XmlFormat::DateTimeTypeName) {
                parameter.value.resize(8);
                qToLittleEndian<double>(double(day * MsPerDay + ms), parameter.value.data());
            } else {
                parameter.value.resize(4);
                qToLittleEndian<qint32>(qint32(type == XmlFormat::DateTypeName ? day : ms),
                                        parameter.value.data());
            }
        } else if (type == XmlFormat::WideStringTypeName) {
            const qsizetype bytes = value.size() * 2;
            if (bytes > 0xFFFF)
                fail(u"o texto do parâmetro %1 é longo demais"_s.arg(parameter.name));
            parameter.value.resize(2);
            qToLittleEndian<quint16>(quint16(bytes), parameter.value.data());
            for (const QChar c : value) {
                char unit[2];
                qToLittleEndian<quint16>(c.unicode(), unit);
                parameter.value.append(unit, 2);
            }
        } else if (type == XmlFormat::BytesTypeName) {
            const auto decoded = QByteArray::fromBase64Encoding(
                value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                failValue(parameter.name, u"bytes em base64", value);
            parameter.value.resize(4);
            qToLittleEndian<quint32>(quint32((*decoded).size()), parameter.value.data());
            parameter.value.append(*decoded);
        } else if (type == XmlFormat::FloatTypeName) {
            const auto number = XmlValue::real(value);
            if (!number)
                failValue(parameter.name, u"um número", value);
            parameter.value.resize(8);
            qToLittleEndian<double>(*number, parameter.value.data());
        } else {
            const quint32 size = sizeOf(parameter.typeWord);
            const qint64 number = integerAttribute(value, parameter.name);
            if (size < 8 &&
                (number < -(qint64(1) << (8 * size - 1)) || number >= (qint64(1) << (8 * size))))
                fail(
                    u"o valor do parâmetro %1 não cabe no tipo \"%2\""_s.arg(parameter.name, type));
            parameter.value.resize(size);
            for (quint32 i = 0; i < size; ++i)
                parameter.value[i] = char((quint64(number) >> (8 * i)) & 0xFF);
        }
        if (attributes.value(u"Roundtrip"_s).compare(u"true", Qt::CaseInsensitive) == 0)
            parameter.typeWord |= RoundTripBit;
    }
    // Whatever is read must be writable and read back the same.
    if (!parameter.fitsType())
        fail(u"o valor do parâmetro %1 não cabe no tipo \"%2\""_s.arg(parameter.name, type));
    m_xml.skipCurrentElement();
    checkXml();
    return parameter;
}

void Parser::readParams(Table::Private &d)
{
    m_paramsOffset = m_xml.characterOffset();
    for (const QXmlStreamAttribute &attribute : m_xml.attributes()) {
        const QString name = attribute.name().toString();
        const QString value = attribute.value().toString();
        const auto known = XmlFormat::knownParameterType(name);
        PacketParameter parameter;
        if (known && (*known & ArrayBit)) {
            checkParameterName(name);
            const quint32 size = sizeOf(*known);
            const QStringList numbers = value.split(u' ', Qt::SkipEmptyParts);
            parameter = {name, *known, QByteArray()};
            QByteArray &bytes = parameter.value;
            bytes.resize(4);
            qToLittleEndian<quint32>(quint32(numbers.size()), bytes.data());
            for (const QString &number : numbers) {
                const qint64 element = integerAttribute(number, name);
                if (element < 0 || (size == 2 && element > 0xFFFF) || element > 0xFFFFFFFFLL)
                    fail(u"número fora do intervalo no parâmetro %1"_s.arg(name));
                for (quint32 i = 0; i < size; ++i)
                    bytes.append(char((quint64(element) >> (8 * i)) & 0xFF));
            }
        } else {
            parameter = attributeParameter(name, value, known.has_value());
        }
        keepParameter(d, parameter);
    }
    while (nextChild()) {
        if (m_xml.name() != u"PARAM"_s)
            fail(u"elemento <%1> inesperado em <PARAMS>"_s.arg(m_xml.name()));
        keepParameter(d, readParam());
    }
}

/// The change log is kept apart, to be applied to the rows; every other
/// parameter stays with the table, in the order read.
void Parser::keepParameter(Table::Private &d, const PacketParameter &parameter)
{
    if (parameter.name.compare(ChangeLogName, Qt::CaseInsensitive) == 0)
        m_changeLog = parameter.toArray();
    else
        d.parameters.append(parameter);
}

void Parser::readRows(Table::Private &d)
{
    while (nextChild()) {
        expectElement(u"ROW"_s);
        readRow(d);
    }
}

void Parser::readRow(Table::Private &d)
{
    const QXmlStreamAttributes attributes = m_xml.attributes();
    quint8 status = 0;
    std::vector<QVariant> values(size_t(d.fields.size()));
    std::vector<bool> present(values.size(), false);
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QString name = attribute.name().toString();
        if (name == u"RowState"_s && !m_attributeNames.contains(name)) {
            const qint64 state = integerAttribute(attribute.value().toString(), name);
            if (state < 0 || state > 255)
                fail(u"RowState %1 impossível"_s.arg(state));
            status = quint8(state);
            continue;
        }
        const qsizetype k = m_attributeNames.indexOf(name);
        if (k < 0)
            fail(u"a linha %1 tem o atributo \"%2\", que não é campo da tabela"_s
                     .arg(m_recordCount + 1)
                     .arg(name));
        values[size_t(k)] = parseValue(d.fields[k], attribute.value().toString());
        present[size_t(k)] = true;
    }
    if (nextChild())
        fail(u"tabelas aninhadas (<%1>) não são suportadas"_s.arg(m_xml.name()));

    // An edited version leaves out the fields it did not change.
    const int absent = (status & StatusModified) ? BlankUnchanged : BlankNull;
    QByteArray record(1 + d.layout.bitmapSize(), '\0');
    record[0] = char(status);
    for (int k = 0; k < d.fields.size(); ++k) {
        if (!present[size_t(k)]) {
            RecordCodec::RowLayout::setBlankBits(record.data() + 1, k, absent);
            continue;
        }
        try {
            d.encodeValue(k, values[size_t(k)], record);
        } catch (const DuvError &error) {
            fail(error.message());
        }
    }
    m_records.append(record);
    ++m_recordCount;
}

QVariant Parser::parseValue(const FieldDef &def, const QString &text) const
{
    auto bad = [&]() {
        fail(u"o valor \"%1\" não serve para o campo \"%2\" (%3)"_s.arg(text.left(60), def.name(),
                                                                        fieldTypeName(def.type())));
    };
    std::optional<QVariant> value = XmlValue::parse(FieldKinds::of(def.type()), text);
    if (!value)
        bad();
    return *std::move(value);
}
} // namespace

bool XmlTableReader::isXmlPacket(QByteArrayView data)
{
    qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < data.size() &&
           (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return i < data.size() && data[i] == '<';
}

Table XmlTableReader::read(const QByteArray &data, const QString &fileName)
{
    Table table;
    Parser parser(decodeDocument(data), fileName);
    parser.parse(*table.d);
    return table;
}
