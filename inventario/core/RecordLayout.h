#pragma once

#include <QString>
#include <QStringView>

#include <vector>

class LayoutTable;

namespace inventario {

class ExactDecimal;

/// The fields of one record of the fiscal text file as the layout table
/// states them (first column and width of each, in order), and the writing
/// of one line of that record field after field: every value gets exactly
/// its field's width, so that the line keeps the layout's columns.
class RecordLayout
{
public:
    struct FieldSpan
    {
        int ordem = 0;
        int ini = 0; ///< first column, from 1
        int width = 0;
        QString name; ///< the layout's "campo"
    };

    /// The record `type` ("10", "74", ...): the group of the table whose
    /// first field, "Tipo", holds that type. Throws DuvError when the table
    /// has no such group.
    RecordLayout(const LayoutTable &layout, QStringView type);

    const QString &type() const { return m_type; }
    const std::vector<FieldSpan> &fields() const { return m_fields; }
    /// The record's length: the last column of its last field.
    int length() const { return m_length; }

    /// One line of the record, written in field order. Its type is written
    /// in field 1 on construction; each call writes the next field. Writing
    /// past the last field, leaving a field out or a field that would not
    /// start at its column are faults of the caller: they throw DuvError
    /// naming the record.
    class Line
    {
    public:
        explicit Line(const RecordLayout &layout);

        /// The text, padded with blanks to the field's width or cut to it.
        /// A control character in what is written (a line end would split
        /// the record) throws DuvError naming the field and the character.
        Line &text(const QString &value);
        /// The number in plain digits (FiscalTextFormat::FormataNumero):
        /// DuvError for a negative one.
        Line &number(const ExactDecimal &value, int decimals = 0);
        /// A count (or any double, by the decimal it stands for).
        Line &number(double value, int decimals = 0);
        /// The field filled with "0".
        Line &zeros();
        /// The field filled with blanks.
        Line &blanks();
        /// The next field written is field `ordem` again, at the current
        /// column: record 90 repeats its pair "type totalled, count" once
        /// per record type it counts. The fields then follow each other
        /// without their columns until blanksUpTo().
        Line &again(int ordem);
        /// Blanks up to the first column of field `ordem`, the next one
        /// written (record 90's room after its pairs).
        Line &blanksUpTo(int ordem);

        /// The whole line. Throws DuvError when a field was left out.
        QString line() const;

    private:
        const FieldSpan &next();
        std::size_t indexOf(int ordem) const;
        [[noreturn]] void fault(const QString &why) const;

        const RecordLayout &m_layout;
        std::size_t m_next = 0;
        bool m_repeating = false;
        QString m_text;
    };

private:
    QString m_type;
    std::vector<FieldSpan> m_fields;
    int m_length = 0;
};

} // namespace inventario
