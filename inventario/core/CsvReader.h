#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace inventario {

/// Text separated by `;`, `,` or tabs, as spreadsheets save it ("CSV"):
/// fields in double quotes may hold the separator, line breaks and doubled
/// quotes; lines end in CR LF or LF. Brazilian spreadsheets write `;` and
/// Windows-1252; others write `,` and UTF-8, with or without a byte order
/// mark.
namespace CsvReader {

enum class Encoding
{
    Windows1252,
    Utf8
};

/// One record of the file and the line (from 1) where it begins; a quoted
/// field with line breaks makes the next record begin further down.
struct Record
{
    int line = 0;
    QStringList fields;
    /// A quote opened in this record and never closed: the rest of the text
    /// went into its last field, up to `lastLine`.
    bool unclosedQuote = false;
    int lastLine = 0;
};

/// The largest file read: far above any stock list, so that a wrong file
/// (a disk image, a video) is refused before it is read.
constexpr qint64 MaxFileSize = 128ll * 1024 * 1024;

/// The text of a file's bytes, still encoded: without the byte order mark
/// of UTF-8 and without the end-of-file mark of old DOS programs (Ctrl+Z,
/// 0x1A) at the end, which is no text. `encoding` receives how it is to be
/// read: UTF-8 after the byte order mark or when every byte is valid UTF-8,
/// otherwise Windows-1252.
QByteArrayView textBytes(QByteArrayView bytes, Encoding *encoding);

/// Decodes a file's bytes, as textBytes() finds them.
QString decode(QByteArrayView bytes, Encoding *encoding = nullptr);

/// The separator of a text: of `;`, tab and `,`, the one found outside
/// quotes on the most of the first lines, the same number of times on each;
/// `;` when none is.
QChar detectSeparator(QStringView text);
/// The same for the bytes of a file (as textBytes() leaves them): only the
/// first lines are decoded.
QChar detectSeparator(QByteArrayView bytes, Encoding encoding);

/// A record as Reader::next() shows it: its fields are views into the
/// reader's own room, good until the reader's next call.
struct RecordView
{
    int line = 0;
    QList<QStringView> fields;
    bool unclosedQuote = false;
    int lastLine = 0;
};

/// Reads the records of a text one after the other, without holding them:
/// a file of a million rows is read in the room of one. The text is either
/// decoded already or the bytes of a file (as textBytes() leaves them),
/// each field decoded as it is read; the text must outlive the reader.
class Reader
{
public:
    Reader(QStringView text, QChar separator);
    /// `separator` is one of `;`, `,` and tab: a byte of its own in both
    /// encodings.
    Reader(QByteArrayView bytes, Encoding encoding, QChar separator);

    /// The next record into `record` (its list of fields is reused); false
    /// at the end of the text. An unclosed quote runs to the end of the
    /// text, as spreadsheets read it.
    bool next(Record &record);
    /// The same without a string for each field: the record's text is
    /// decoded into room that the reader keeps from record to record.
    bool next(RecordView &record);

private:
    /// The next record's fields into m_fields, one after the other, and
    /// where each ends into m_ends.
    bool read();

    QStringView m_text;
    QByteArrayView m_bytes;
    bool m_fromBytes = false;
    Encoding m_encoding = Encoding::Windows1252;
    char16_t m_separator = u';';
    qsizetype m_position = 0;
    int m_line = 1;
    QString m_fields;
    QList<qsizetype> m_ends;
    int m_recordLine = 0;
    bool m_unclosedQuote = false;
    int m_lastLine = 0;
};

/// Splits a text into records, all at once (see Reader).
QList<Record> parse(QStringView text, QChar separator);

/// A field as a record line holds it: quoted when it has the separator, a
/// quote, a line break or blanks at its ends.
QString quoted(const QString &field, QChar separator);

} // namespace CsvReader

} // namespace inventario
