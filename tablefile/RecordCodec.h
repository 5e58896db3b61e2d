#pragma once

#include "FieldDef.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

/// How the rows of a table are held: each row is the stored record of the
/// binary packet without its status byte, that is the blank bitmap followed
/// by the values of the non-null fields. Rows read from a file are the file's
/// own bytes; rows posted in memory are encoded the same way, so that writing
/// is a copy and reading a field decodes only that field.
namespace RecordCodec {

/// Where one field's value lies in a record.
struct Layout
{
    quint32 fixedSize = 0; ///< bytes of a fixed value; 0 when varying
    quint32 prefix = 0;    ///< bytes of the length prefix of a varying value
    bool checked = false;  ///< whether a stored value can be impossible (checkValue)
};

Layout layoutOf(const FieldDef &def);

/// One field's stored value in a row.
struct Slice
{
    bool null = true;
    const char *raw = nullptr; ///< the stored value, length prefix included
    qsizetype rawSize = 0;
    const char *data = nullptr; ///< the value's bytes, after the prefix
    qsizetype size = 0;

    QByteArrayView bytes() const { return {data, size}; }
};

/// The layouts of all fields of a table, with the helpers that find values.
class RowLayout
{
public:
    RowLayout() = default;
    explicit RowLayout(const QList<FieldDef> &fields);

    int fieldCount() const { return int(m_layouts.size()); }
    int bitmapSize() const { return m_bitmapSize; }
    const Layout &layout(int field) const { return m_layouts[size_t(field)]; }

    /// The two blank bits of a field.
    static int blankBits(const char *row, int field)
    {
        return (static_cast<unsigned char>(row[field / 4]) >> (2 * (field % 4))) & 3;
    }
    /// Sets a field's two blank bits in a bitmap whose bits are still 0.
    static void setBlankBits(char *bitmap, int field, int bits)
    {
        bitmap[field / 4] =
            char(static_cast<unsigned char>(bitmap[field / 4]) | (bits << (2 * (field % 4))));
    }

    /// The slice of one field in a valid row (a row that scan() accepted or
    /// that Table::Private::encodeRow() made).
    Slice slice(QByteArrayView row, int field) const;
    /// The slices of every field of a valid row, in one pass over it:
    /// `out` has room for fieldCount() slices.
    void slices(QByteArrayView row, Slice *out) const;

    /// Checks one stored record (after its status byte) and returns its size,
    /// or the detail of what is wrong with errorOffset set to the offset of
    /// the bad value within the data. Validates lengths and the values that
    /// can be impossible (dates, times, decimals, blobs not fetched).
    qsizetype scan(const QList<FieldDef> &fields, const char *begin, const char *end,
                   QString *error, qsizetype *errorOffset) const;

private:
    std::vector<Layout> m_layouts;
    int m_bitmapSize = 0;
};

/// What is wrong with a stored value, or nullopt when it is sound.
std::optional<QString> checkValue(const FieldDef &def, QByteArrayView bytes);

/// The value of a non-null slice, as FieldType documents.
QVariant decode(const FieldDef &def, const Slice &slice);

/// Appends the stored form of a value (already converted to the field's
/// value type, not null): length prefix and bytes. Throws TableError when
/// the value does not fit the stored form.
void encodeValue(const FieldDef &def, const Layout &layout, const QVariant &value, QByteArray &out);

/// Whether a non-null stored value is exactly what encodeValue() gives for
/// its decoded value, so that its bytes can be kept as they are. Answers
/// only for the common forms (8-bit text of varying length, 8-byte
/// floating point); false for the rest, which are to be encoded again.
bool storesAsEncoded(const FieldDef &def, const Layout &layout, const Slice &slice);

/// Compares two values of the same field for index order (null first).
int compare(const FieldDef &def, const Slice &a, const Slice &b, bool caseInsensitive);

// Decimals (Bcd, FmtBcd) as exact text: "-123.45".

/// The text of an 18-byte stored decimal.
QString decimalFromStored(QByteArrayView bytes);
/// The 18 bytes of a decimal text that has at most 32 digits, as the
/// platform writes them: at least `places` decimals, the digits zero-padded
/// to `precision` (a field's width and decimals; 0 for neither). The bytes
/// after the digits are 0.
QByteArray decimalToStored(const QString &text, int precision = 0, int places = 0);
/// Compares two decimal texts by value.
int compareDecimals(const QString &a, const QString &b);

// Day numbers and timestamps of the packet.
QDate dateFromDayNumber(qint32 day);
qint32 dayNumber(const QDate &date);

} // namespace RecordCodec
