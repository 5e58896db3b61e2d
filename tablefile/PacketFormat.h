#pragma once

#include <QStringView>
#include <QtGlobal>

/// Constants of the binary data packet, shared by the readers and writers.
namespace PacketFormat {

constexpr quint32 Signature = 0xBDE01996;
constexpr int HeaderSize = 24;
constexpr quint32 PropertyMetadata = 0x0001;
constexpr quint32 PropertyDataOffset = 0x0002;
constexpr quint32 PropertyXmlRows = 0x8000;

// The type word.
constexpr quint32 SizeMask = 0x0000FFFF;
constexpr quint32 BaseMask = 0x003F0000;
constexpr quint32 VaryingBit = 0x00400000;
constexpr quint32 ArrayBit = 0x00800000;
constexpr quint32 PseudoBits = 0x07000000;
/// The pseudo-field value of a structure (ADT): with base Adt and the number
/// of its children as the size.
constexpr quint32 StructureBit = 0x01000000;
constexpr quint32 RoundTripBit = 0x80000000;

enum Base : quint32
{
    Int = 1,
    UInt = 2,
    Bool = 3,
    Float = 4,
    Bcd = 5,
    Date = 6,
    Time = 7,
    TimeStamp = 8,
    ZString = 9,
    Unicode = 10,
    Bytes = 11,
    Adt = 12,
    Array = 13,
    EmbeddedTable = 14,
    Reference = 15,
    BigDecimal = 16,
    SqlTimeStamp = 17,
    FmtBcd = 18,
    Single = 27,
    SqlTimeStampOffset = 36,
};

constexpr quint32 baseOf(quint32 typeWord)
{
    return (typeWord & BaseMask) >> 16;
}
constexpr quint32 sizeOf(quint32 typeWord)
{
    return typeWord & SizeMask;
}
constexpr bool isVarying(quint32 typeWord)
{
    return (typeWord & VaryingBit) != 0;
}
constexpr quint32 typeWord(quint32 base, quint32 size, bool varying = false)
{
    return (base << 16) | size | (varying ? VaryingBit : 0);
}

/// Decimals are stored in 18 bytes whatever the type word says.
constexpr int BcdStoredSize = 18;
constexpr int BcdMaxDigits = 32;

// Record status bits.
constexpr quint8 StatusOriginal = 0x01;
constexpr quint8 StatusDeleted = 0x02;
constexpr quint8 StatusInserted = 0x04;
constexpr quint8 StatusModified = 0x08;
constexpr quint8 StatusUnused = 0x20;
constexpr quint8 StatusHidden = StatusOriginal | StatusDeleted | StatusUnused;

// Blank bits, two per field.
constexpr int BlankNull = 1;
constexpr int BlankUnchanged = 2;

// Change-log actions.
constexpr quint32 ActionDelete = 2;
constexpr quint32 ActionInsert = 4;
constexpr quint32 ActionModify = 8;
constexpr quint32 ActionDetailUpdate = 64;

// Key flags in DEFAULT_ORDER.
constexpr quint32 KeyCaseInsensitive = 0x4000;
constexpr quint32 KeyDescending = 0x8000;
constexpr quint32 KeyFieldMask = 0x3FFF;

// Day numbers: 1 is 0001-01-01, the last is 9999-12-31.
constexpr qint64 JulianDayOfDayZero = 1721425;
constexpr qint32 MaxDayNumber = 3652059;
constexpr qint64 MsPerDay = 86400000;

// Field attribute flags.
constexpr quint16 AttributeMask = 0x000F;

// Type words of the parameters the suite writes.
constexpr quint32 Int32Parameter = 0x00010004;    ///< LCID, AUTOINCVALUE
constexpr quint32 U16Parameter = 0x00020002;      ///< WIDTH, DECIMALS
constexpr quint32 TextParameter = 0x00490002;     ///< SUBTYPE: 2-byte length counting a final 0
constexpr quint32 BooleanParameter = 0x00030002;  ///< a boolean, 01 00 for true
constexpr quint32 FloatParameter = 0x00040008;    ///< an 8-byte float
constexpr quint32 DateParameter = 0x00060004;     ///< a day number
constexpr quint32 TimeParameter = 0x00070004;     ///< milliseconds after midnight
constexpr quint32 DateTimeParameter = 0x00080008; ///< a timestamp, as the field's
constexpr quint32 WideTextParameter = 0x004A0002; ///< UTF-16LE, 2-byte length in bytes
constexpr quint32 BytesParameter = 0x004B0004;    ///< bytes, 4-byte length
constexpr quint32 U16ArrayParameter = 0x00820002; ///< DEFAULT_ORDER, PRIMARY_KEY, UNIQUE_KEY
constexpr quint32 U32ArrayParameter = 0x00820004; ///< CHANGE_LOG

// Names of the parameters the suite reads or writes. Field parameters:
constexpr QStringView WidthName = u"WIDTH";
constexpr QStringView DecimalsName = u"DECIMALS";
constexpr QStringView SubtypeName = u"SUBTYPE";
// Table parameters:
constexpr QStringView DefaultOrderName = u"DEFAULT_ORDER";
constexpr QStringView PrimaryKeyName = u"PRIMARY_KEY";
constexpr QStringView UniqueKeyName = u"UNIQUE_KEY";
constexpr QStringView ChangeLogName = u"CHANGE_LOG";
constexpr QStringView AutoIncValueName = u"AUTOINCVALUE";
constexpr QStringView LcidName = u"LCID";

} // namespace PacketFormat
