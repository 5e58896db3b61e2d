#pragma once

#include "FileValidator.h"

#include <QByteArray>
#include <QByteArrayView>

#include <deque>
#include <span>
#include <vector>

namespace viewer {

/// The rules of a fiscal text file that tie one record to others: the
/// document of every record 51, 53 and 54 (its record 50), the record 60M
/// every 60A and 60D follows, the record 70 of every 71, the record 75 of
/// every product code and the use of every 75, the sums of a document's
/// items, the value of an inventory item; records given twice and records
/// out of the layout's order. Fed every line the whole-file check reads
/// (its number, its type and its bytes), it keeps compact keys, never the
/// lines: a million lines take a few tens of megabytes at most. Pure: no
/// widgets; never throws on any input.
class RecordLinks
{
public:
    /// One rule of these checks, as the rule table of the whole check
    /// lists them.
    struct LinkRule
    {
        const char16_t *id;
        Severity severity;
        const char16_t *why;    // what the rule asks and why it has this severity
        const char16_t *source; // the document and item it comes from
    };
    static std::span<const LinkRule> rules();

    explicit RecordLinks(ValidationLimits limits = {});
    ~RecordLinks();
    RecordLinks(const RecordLinks &) = delete;
    RecordLinks &operator=(const RecordLinks &) = delete;

    /// A line of the file, in file order: its number from 1, its record
    /// type (the two digits of columns 1-2) and its bytes without the line
    /// end. Lines too short for a record's keys are passed over.
    void add(qint64 line, int type, QByteArrayView bytes);

    /// The file ended: resolves what waited for later lines and adds the
    /// findings to `result`, which holds the rest of the check's findings:
    /// counted all, listed within `limits` per severity, in line order.
    void finish(ValidationResult &result);

    /// The findings alone, as finish() would add them to an empty result.
    ValidationResult finish();

    /// The rest of the check lists no more findings of `severity`: its list
    /// is full, the last of them on `lastLine`. The findings of this
    /// severity on that line and after it are only counted then (finish()
    /// puts the rest's findings first on a line).
    void listFull(Severity severity, qint64 lastLine);

    /// Sorts findings by line, those of one line kept in their order, in
    /// place (no copy of the list).
    static void sortByLine(std::vector<Finding> &findings);

private:
    /// A record 50, 51, 53 or 54, by its document.
    struct Document
    {
        quint64 near = 0; // hash of the partner's CNPJ and the number
        qint64 base = -1; // the ICMS base, in cents; -1 when no number
        quint32 line = 0;
        quint16 rate = 0; // the ICMS rate, in hundredths
        quint16 item = 0; // record 54's item number
        char model[2] = {};
        char series[3] = {};
        char cfop[4] = {};
        quint8 type = 0;
        bool rateOk = false;
    };
    /// A code or key and the line that gives it.
    struct Keyed
    {
        quint64 key = 0;
        quint32 line = 0;
        quint8 type = 0; // of the record that uses a code
    };
    /// A record 70 or 71: its whole key and the CNPJ and number alone.
    struct Transport
    {
        quint64 key = 0;
        quint64 near = 0;
        quint32 line = 0;
    };
    struct Product
    {
        quint64 code = 0;
        quint32 line = 0;
        quint32 start = 0; // AAAAMMDD; 0 when no date
        quint32 end = 0;
    };
    /// A finding found at the end, kept compact until it is known to be
    /// listed.
    struct Pending
    {
        quint32 line = 0;
        quint32 other = 0;
        quint16 rule = 0;
        quint16 aux = 0;
        qint64 a = 0;
        qint64 b = 0;
        qint64 c = 0;
        quint32 order = 0; // among findings of the same line
    };

    void addDocument(qint64 line, int type, QByteArrayView s);
    void add60(qint64 line, QByteArrayView s);
    void add74(qint64 line, QByteArrayView s);
    void add75(qint64 line, QByteArrayView s);
    void addUse(qint64 line, int type, QByteArrayView code);
    void checkOrder(qint64 line, int type);
    /// Counts a finding and keeps it if it is among the first lines of its
    /// severity.
    void keep(const Pending &p);
    void resolveDocuments();
    void resolveProducts();
    void resolveKeys();
    Finding materialize(const Pending &p) const;

    ValidationLimits m_limits;
    std::deque<Document> m_notes;        // records 50
    std::deque<Document> m_parts;        // records 51, 53 and 54
    std::deque<Keyed> m_uses;            // product codes of 54, 60D, 74 and 77
    std::deque<Product> m_products;      // records 75
    std::deque<Keyed> m_inventory;       // record 74: code and possession
    std::vector<Transport> m_transports; // records 70
    std::vector<Transport> m_carried;    // records 71

    // Walking in order.
    int m_maxType = -1;
    quint32 m_maxTypeLine = 0;
    quint64 m_last60M = 0;
    quint32 m_last60MLine = 0;
    QByteArray m_last75Code;
    quint32 m_last75Line = 0;

    // The findings: all counted, the first lines of each severity kept
    // (heaps of at most the limits).
    std::vector<Pending> m_keptErrors;
    std::vector<Pending> m_keptWarnings;
    // Findings on these lines and after are only counted: the rest of the
    // check lists no more of their severity.
    quint64 m_errorCutoff = ~quint64(0);
    quint64 m_warningCutoff = ~quint64(0);
    quint32 m_order = 0;
    qint64 m_errors = 0;
    qint64 m_warnings = 0;
};

} // namespace viewer
