#pragma once

#include "LayoutTable.h"

#include <QByteArrayView>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace viewer {

/// How serious a finding is: an erro makes the file wrong for DUV or the
/// state's receiving system; an aviso is worth a look but may be meant.
enum class Severity
{
    Erro,
    Aviso
};

/// One fault of a fiscal text file, tied to its line and columns.
struct Finding
{
    qint64 line = 0;  // from 1, as the editor numbers its lines
    qint64 first = 0; // columns from 1; for a line end, the columns after the text
    qint64 last = 0;
    QString field;   // the layout's `campo`, or what the finding is about ("Fim de linha")
    QString message; // short, in Portuguese
    Severity severity = Severity::Erro;
    /// The id of the rule of the check that the finding breaks
    /// (ValidationRules).
    QString rule;
    /// For a finding about two records, the line of the other one; 0 when
    /// the finding is about its own line only.
    qint64 otherLine = 0;
};

/// How many findings of each severity a check lists; the rest are only
/// counted. Each severity has a limit of its own, so that avisos, however
/// many, never keep an erro out of the list.
struct ValidationLimits
{
    /// More erros than any real file has: a file with more is no fiscal file
    /// of a working program, and its list would only hold the check's memory
    /// (each listed finding keeps its message) past what a million lines of
    /// a real file take.
    qint64 errors = 20000;
    /// As many avisos as a list on screen is still of use with.
    qint64 warnings = 5000;
};

/// What a check of a whole file gives.
struct ValidationResult
{
    /// The findings in line order, at most the limits the check was given.
    std::vector<Finding> findings;
    /// Every finding counted, also those beyond the limits.
    qint64 errors = 0;
    qint64 warnings = 0;
    /// The findings of each severity in the list.
    qint64 listedErrors = 0;
    qint64 listedWarnings = 0;
    qint64 lines = 0;
    /// The check was stopped by its events (keepGoing()); the findings are
    /// those of the lines read so far.
    bool cancelled = false;

    /// Counted but left out of the list.
    qint64 unlistedErrors() const { return errors - listedErrors; }
    qint64 unlistedWarnings() const { return warnings - listedWarnings; }
    bool truncated() const { return unlistedErrors() > 0 || unlistedWarnings() > 0; }
};

class FileValidation;

/// Checks a whole fiscal text file against the layout table: line ends,
/// control characters, record types and subtypes, line lengths, numeric,
/// date and required fields, the order of records 10, 11 and 90, and the
/// counts record 90 gives; and against the rules the fiscal authority
/// applies to a record's own fields: the check digits of CNPJ, CPF and state
/// registration, the code tables (FiscalCodes), the CFOP against the
/// partner's UF, record 10's period and the dates in it, record 90 against
/// record 10. Each finding names its rule (ValidationRules), whose severity
/// it has. Walks every line once; memory does not grow with
/// the file beyond the findings kept (at most the limits). Pure: no widgets;
/// the check itself never throws on any input. One validator may serve
/// several threads at once.
class FileValidator
{
public:
    /// Lines between two of a check's events (Events).
    static constexpr qint64 ProgressInterval = 16384;
    /// Bytes read at a time by validateFile().
    static constexpr qint64 BlockSize = 1 << 20;

    /// What a check tells while it runs: how far it is, and whether to go
    /// on. Both are told every ProgressInterval lines, on the thread that
    /// runs the check.
    class Events
    {
    public:
        virtual ~Events() = default;
        /// The bytes read so far; told just before keepGoing().
        virtual void progress(qint64 bytesDone) = 0;
        /// Whether to go on: false stops the check at the start of a line,
        /// and its result is marked cancelled.
        virtual bool keepGoing() = 0;
    };

    /// One check fed a file's bytes in pieces, as they are read: any split
    /// gives the findings that validate() gives for the whole. Keeps the
    /// beginning of a line that runs across pieces, never the whole line.
    class Run
    {
    public:
        /// `events`, if any, must outlive the run.
        Run(const FileValidator &validator, ValidationLimits limits = {}, Events *events = nullptr);
        ~Run();
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;

        /// Checks the next bytes of the file. Returns false once the
        /// events have stopped the check; bytes fed after that
        /// are passed over.
        bool feed(QByteArrayView bytes);
        /// The file ended: checks its last line and the file as a whole
        /// (record 90's totals) and gives the result. Call once.
        ValidationResult finish();

    private:
        std::unique_ptr<FileValidation> m_validation;
        Events *m_events;
        qint64 m_fed = 0;
        char m_held = 0; // the last byte fed: an end-of-file mark only if nothing follows
        bool m_holding = false;
        bool m_stopped = false;
    };

    /// Indexes the table, which must outlive the validator.
    explicit FileValidator(const LayoutTable &table = LayoutTable::builtIn());

    /// Checks the bytes of a whole file (Windows-1252; lines end at CR LF,
    /// a lone CR or a lone LF, as the editor reads them).
    ValidationResult validate(QByteArrayView bytes, ValidationLimits limits = {},
                              Events *events = nullptr) const;

    /// Checks a file as it is read, BlockSize bytes at a time: memory stays
    /// flat whatever the file's size. Throws FileError naming
    /// the file when it is no regular file (a folder, a device, a pipe),
    /// cannot be opened or a read fails.
    ValidationResult validateFile(const QString &fileName, ValidationLimits limits = {},
                                  Events *events = nullptr) const;

    /// "erro" or "aviso".
    static QString severityName(Severity severity);
    /// What a check counted but left out of its list, for a note after the
    /// list: "52692 avisos; todos os erros estão na lista", "2 erros e 1
    /// aviso"; empty when everything is listed.
    static QString unlistedText(const ValidationResult &result);

    /// The fields a record's own rules read (check digits, code tables, the
    /// period), by what they hold; the check's own index of the layout.
    enum Slot : quint8
    {
        Cnpj,
        Ie,
        Uf,
        IeUf, // the UF of the registration, where it is another field
        Cfop,
        Model,
        Situation,
        Emitente,
        Cst,
        Posse,
        ItemType,
        Freight,
        Agreement,
        Nature,
        Purpose,
        Cnpj2, // a second partner (record 71's sender or addressee)
        Ie2,
        Uf2,
        PeriodStart,
        PeriodEnd,
        SlotCount
    };

private:
    friend class FileValidation;

    enum FieldKind : quint8
    {
        Numeric = 1,
        Date = 2,      // AAAAMMDD
        MonthYear = 4, // MMAAAA
        YearMonth = 8, // AAAAMM
        Required = 16,
        ZerosMeanNone = 32, // a date or period left as zeros is not given
        InPeriod = 64,      // a date that falls inside record 10's period
        NotAfterEnd = 128   // a date not after the end of record 10's period
    };
    struct FieldCheck
    {
        int first = 0; // from 0
        int width = 0;
        quint8 kinds = 0;
        int row = 0;
    };
    struct Spot
    {
        int first = -1; // from 0; -1 when the record has no such field
        int width = 0;
        int row = -1;
    };
    struct Group
    {
        int type = 0;
        char sub = 0; // record 60's subtype
        int firstRow = 0;
        int lastColumn = 0;
        std::vector<FieldCheck> fields;
        std::array<Spot, SlotCount> spots{};
    };

    /// The code tables the rules read, indexed once from FiscalCodes.
    struct Codes
    {
        std::array<bool, 26 * 26> uf{};                         // the 27 UFs and "EX", by letters
        std::vector<bool> cfop;                                 // by number, 0 to 9999
        std::array<bool, 1000> cst{};                           // by number
        std::array<std::array<bool, 128>, SlotCount> oneChar{}; // one-character codes
        std::array<std::vector<quint16>, 100> models;           // two characters, by record type
    };

    const LayoutTable &m_table;
    Codes m_codes;
    std::vector<Group> m_groups;
    std::array<int, 100> m_byType{};     // group of a type other than 60 and 88; -1
    std::array<int, 256> m_by60{};       // group of a record-60 subtype byte; -1
    std::vector<int> m_by88;             // group of subtype * 100 + detail; -1
    std::array<bool, 100> m_knownType{}; // types the layout holds
    int m_totalTypeRow = -1;             // record 90's "Tipo a Ser Totalizado"
    int m_totalCountRow = -1;            // record 90's "Total de Registros"
    int m_count90Row = -1;               // record 90's "Número de Registros Tipo 90"
};

} // namespace viewer
