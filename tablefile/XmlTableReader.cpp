#include "XmlTableReader.h"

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

struct XmlField
{
    QString attributeName;
    qint64 offset;
};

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
    void checkXml() const
    {
        if (m_xml.hasError())
            fail(u"XML malformado: %1 (linha %2, coluna %3)"_s.arg(m_xml.errorString())
                     .arg(m_xml.lineNumber())
                     .arg(m_xml.columnNumber()));
    }
    bool nextChild();
    void expectElement(const QString &name);
    void readFields(Table::Private &d);
    FieldDef readField();
    PacketParameter readParam();
    void readParams(Table::Private &d);
    void readRows(Table::Private &d);
    void readRow(Table::Private &d);
    QVariant parseValue(const FieldDef &def, const QString &text) const;
    qint64 integerAttribute(const QString &text, const QString &name) const;

    QString m_text;
    QXmlStreamReader m_xml;
    const QString &m_fileName;
    QStringList m_attributeNames;
    QByteArray m_records;
    quint64 m_recordCount = 0;
    QList<quint32> m_changeLog;
    qint64 m_paramsOffset = 0;
};

bool Parser::nextChild()
{
    const bool found = m_xml.readNextStartElement();
    checkXml();
    return found;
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

void Parser::parse(Table::Private &d)
{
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
    while (nextChild()) {
        expectElement(u"FIELD"_s);
        fields.append(readField());
    }
    if (fields.isEmpty())
        fail(u"a tabela não tem campos"_s);
    try {
        d.setFields(fields);
    } catch (const TableError &error) {
        fail(error.message());
    }
}

FieldDef Parser::readField()
{
    const QXmlStreamAttributes attributes = m_xml.attributes();
    const QString attrname = attributes.value(u"attrname"_s).toString();
    if (attrname.isEmpty())
        fail(u"campo sem attrname"_s);
    const QString name = attributes.hasAttribute(u"fieldname"_s)
                             ? attributes.value(u"fieldname"_s).toString()
                             : attrname;
    const QString type = attributes.value(u"fieldtype"_s).toString();
    m_attributeNames.append(attrname);

    quint16 flags = 0;
    QString subtype;
    std::optional<qint64> width, decimals;
    QList<PacketParameter> extra;
    auto isTrue = [](QStringView v) { return v.compare(u"true", Qt::CaseInsensitive) == 0; };
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QString key = attribute.name().toString();
        const QString value = attribute.value().toString();
        if (key == u"attrname"_s || key == u"fieldname"_s || key == u"fieldtype"_s)
            continue;
        if (key == u"readonly"_s)
            flags |= isTrue(value) ? FieldDef::ReadOnly : 0;
        else if (key == u"required"_s)
            flags |= isTrue(value) ? FieldDef::Required : 0;
        else if (key == u"hidden"_s)
            flags |= isTrue(value) ? FieldDef::Hidden : 0;
        else if (key == u"linkfield"_s)
            flags |= isTrue(value) ? FieldDef::Link : 0;
        else if (key == u"SUBTYPE"_s)
            subtype = value;
        else if (key == u"WIDTH"_s)
            width = integerAttribute(value, key);
        else if (key == u"DECIMALS"_s)
            decimals = integerAttribute(value, key);
        else {
            bool ok = false;
            const int number = value.toInt(&ok);
            try {
                extra.append(ok ? PacketParameter::integer(key, number)
                                : PacketParameter::text(key, value));
            } catch (const DuvError &error) {
                fail(error.message());
            }
        }
    }
    while (nextChild()) {
        if (m_xml.name() == u"PARAM"_s) {
            extra.append(readParam());
        } else {
            fail(u"elemento <%1> inesperado no campo \"%2\""_s.arg(m_xml.name(), name));
        }
    }
    for (const PacketParameter &parameter : extra) {
        if (parameter.name == u"WIDTH"_s && !width)
            width = parameter.toInteger();
    }

    auto needWidth = [&](qint64 max) {
        if (!width || *width < 1 || *width > max)
            fail(u"o campo \"%1\" precisa de WIDTH entre 1 e %2"_s.arg(name).arg(max));
        return quint32(*width);
    };
    const bool fixedBytes = type == u"bin.hex"_s && subtype == u"Bytes"_s;
    quint32 typeWord = 0;
    if (type == u"string"_s) {
        typeWord = PacketFormat::typeWord(ZString, needWidth(65535) < 255 ? 1 : 2, true);
    } else if (type == u"string.uni"_s) {
        typeWord = PacketFormat::typeWord(Unicode, 2 * needWidth(32767) < 255 ? 1 : 2, true);
    } else if (type == u"boolean"_s) {
        typeWord = PacketFormat::typeWord(Bool, 2);
    } else if (type == u"r8"_s) {
        typeWord = PacketFormat::typeWord(Float, 8);
    } else if (type == u"r4"_s) {
        typeWord = PacketFormat::typeWord(Single, 4);
    } else if (type == u"fixed"_s) {
        typeWord = PacketFormat::typeWord(Bcd, BcdStoredSize);
    } else if (type == u"fixedFMT"_s) {
        typeWord = PacketFormat::typeWord(FmtBcd, BcdStoredSize);
    } else if (type == u"date"_s) {
        typeWord = PacketFormat::typeWord(Date, 4);
    } else if (type == u"time"_s) {
        typeWord = PacketFormat::typeWord(Time, 4);
    } else if (type == u"dateTime"_s) {
        typeWord = PacketFormat::typeWord(TimeStamp, 8);
    } else if (type == u"SQLdateTime"_s) {
        typeWord = PacketFormat::typeWord(SqlTimeStamp, 16);
    } else if (type == u"SQLdateTimeOffset"_s) {
        typeWord = PacketFormat::typeWord(SqlTimeStampOffset, 20);
    } else if (type == u"bin.hex"_s) {
        if (fixedBytes)
            typeWord = PacketFormat::typeWord(Bytes, needWidth(65535));
        else if (subtype.isEmpty() && width)
            typeWord = PacketFormat::typeWord(Bytes, needWidth(65535) < 255 ? 1 : 2, true);
        else
            typeWord = PacketFormat::typeWord(Bytes, 4, true);
    } else if (const auto integer = XmlFormat::parameterTypeWord(type);
               integer && !type.startsWith(u"0x"_s, Qt::CaseInsensitive)) {
        typeWord = *integer;
    } else if (type == u"nested"_s) {
        fail(u"o campo \"%1\" é uma tabela aninhada, que não é suportada"_s.arg(name));
    } else {
        fail(u"o campo \"%1\" tem o tipo \"%2\", que não é conhecido"_s.arg(name, type));
    }

    QList<PacketParameter> parameters;
    try {
        if (!subtype.isEmpty() && !fixedBytes)
            parameters.append(PacketParameter::text(u"SUBTYPE"_s, subtype));
        if (decimals) {
            if (*decimals < 0 || *decimals > 0xFFFF)
                fail(u"DECIMALS inválido no campo \"%1\""_s.arg(name));
            parameters.append(PacketParameter::u16(u"DECIMALS"_s, quint16(*decimals)));
        }
        if (width && !fixedBytes && !std::any_of(extra.begin(), extra.end(), [](const auto &p) {
                return p.name == u"WIDTH"_s;
            })) {
            if (*width < 0 || *width > 0xFFFF)
                fail(u"WIDTH inválido no campo \"%1\""_s.arg(name));
            parameters.append(PacketParameter::u16(u"WIDTH"_s, quint16(*width)));
        }
        parameters.append(extra);
        return FieldDef::fromStored(name, typeWord, flags, parameters);
    } catch (const DuvError &error) {
        fail(error.message());
    }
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
        const quint32 size = sizeOf(parameter.typeWord);
        const qint64 number = integerAttribute(value, parameter.name);
        parameter.value.resize(size);
        for (quint32 i = 0; i < size; ++i)
            parameter.value[i] = char((quint64(number) >> (8 * i)) & 0xFF);
        if (attributes.value(u"Roundtrip"_s).compare(u"true", Qt::CaseInsensitive) == 0)
            parameter.typeWord |= RoundTripBit;
    }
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
            bool ok = false;
            const int number = value.toInt(&ok);
            if (known && !ok)
                fail(u"o parâmetro %1 deveria ser um número, mas é \"%2\""_s.arg(name, value));
            try {
                parameter = ok ? PacketParameter::integer(name, number)
                               : PacketParameter::text(name, value);
            } catch (const DuvError &error) {
                fail(error.message());
            }
        }
        if (name.compare(u"CHANGE_LOG"_s, Qt::CaseInsensitive) == 0)
            m_changeLog = parameter.toArray();
        else
            d.parameters.append(parameter);
    }
    while (nextChild()) {
        if (m_xml.name() != u"PARAM"_s)
            fail(u"elemento <%1> inesperado em <PARAMS>"_s.arg(m_xml.name()));
        PacketParameter parameter = readParam();
        if (parameter.name.compare(u"CHANGE_LOG"_s, Qt::CaseInsensitive) == 0)
            m_changeLog = parameter.toArray();
        else
            d.parameters.append(parameter);
    }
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
            record[1 + k / 4] =
                char(static_cast<unsigned char>(record[1 + k / 4]) | (absent << (2 * (k % 4))));
            continue;
        }
        try {
            RecordCodec::encodeValue(d.fields[k], d.layout.layout(k), values[size_t(k)], record);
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
    auto integer = [&](qint64 min, qint64 max) -> QVariant {
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        if (!ok || v < min || v > max)
            bad();
        return v;
    };
    auto real = [&]() -> double {
        if (text == u"NAN"_s)
            return std::numeric_limits<double>::quiet_NaN();
        if (text == u"INF"_s)
            return std::numeric_limits<double>::infinity();
        if (text == u"-INF"_s)
            return -std::numeric_limits<double>::infinity();
        bool ok = false;
        const double v = QLocale::c().toDouble(text, &ok);
        if (!ok)
            bad();
        return v;
    };
    static const QRegularExpression timePattern(u"^(\\d\\d):(\\d\\d):(\\d\\d)(\\d{0,3})$"_s);
    auto time = [&](const QString &t) {
        const QRegularExpressionMatch m = timePattern.match(t);
        if (!m.hasMatch())
            bad();
        const QTime value(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                          m.captured(4).leftJustified(3, u'0').toInt());
        if (!value.isValid())
            bad();
        return value;
    };
    auto date = [&](const QString &t) {
        const QDate value = QDate::fromString(t, u"yyyyMMdd"_s);
        if (t.size() != 8 || !value.isValid() || value.year() < 1)
            bad();
        return value;
    };
    auto dateTime = [&](bool withZone) {
        QString t = text;
        QTimeZone zone = QTimeZone::utc();
        if (withZone) {
            static const QRegularExpression offset(u"([+-])(\\d\\d):(\\d\\d)$"_s);
            const QRegularExpressionMatch m = offset.match(t);
            if (!m.hasMatch())
                bad();
            const int seconds = (m.captured(2).toInt() * 60 + m.captured(3).toInt()) * 60;
            zone = QTimeZone(m.captured(1) == u"-"_s ? -seconds : seconds);
            t.chop(6);
        }
        const qsizetype tee = t.indexOf(u'T');
        const QDate d = date(tee < 0 ? t : t.left(tee));
        const QTime tm = tee < 0 ? QTime(0, 0) : time(t.mid(tee + 1));
        return QDateTime(d, tm, zone);
    };

    switch (def.type()) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
        if (!Windows1252::canEncode(text))
            bad();
        return text;
    case FieldType::WideString:
    case FieldType::WideMemo:
        return text;
    case FieldType::ShortInt:
        return integer(-128, 127);
    case FieldType::SmallInt:
        return integer(-32768, 32767);
    case FieldType::Integer:
    case FieldType::AutoInc:
        return integer(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    case FieldType::LargeInt:
        return integer(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    case FieldType::Byte:
        return integer(0, 255);
    case FieldType::Word:
        return integer(0, 65535);
    case FieldType::LongWord:
        return integer(0, std::numeric_limits<quint32>::max());
    case FieldType::LargeUInt: {
        bool ok = false;
        const quint64 v = text.toULongLong(&ok);
        if (!ok)
            bad();
        return v;
    }
    case FieldType::Boolean:
        if (text.compare(u"TRUE"_s, Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(u"FALSE"_s, Qt::CaseInsensitive) == 0)
            return false;
        bad();
        return {};
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Extended:
        return real();
    case FieldType::Single:
        return double(float(real()));
    case FieldType::Bcd:
    case FieldType::FmtBcd: {
        static const QRegularExpression decimal(u"^-?\\d+(\\.\\d+)?$"_s);
        QString digits = text;
        digits.remove(u'-').remove(u'.');
        while (digits.size() > 1 && digits.front() == u'0')
            digits.remove(0, 1);
        if (!decimal.match(text).hasMatch() || digits.size() > BcdMaxDigits ||
            text.size() - text.indexOf(u'.') - 1 > 63)
            bad();
        return text;
    }
    case FieldType::Date:
        return date(text);
    case FieldType::Time:
        return time(text);
    case FieldType::DateTime:
    case FieldType::SqlTimeStamp:
        return dateTime(false);
    case FieldType::SqlTimeStampOffset:
        return dateTime(true);
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob: {
        const auto decoded = QByteArray::fromBase64Encoding(
            text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            bad();
        return *decoded;
    }
    }
    bad();
    return {};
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
