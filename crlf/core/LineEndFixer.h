#pragma once

#include <QString>

#include <functional>

class QIODevice;

/// The line-ending check and the corrected copy of CRLF, without any
/// window. A file is read in blocks, never whole; the passes stop at the
/// first byte 26 (Ctrl+Z), the end of the data for both.
namespace crlf::LineEndFixer {

/// Name the corrected copy is written under, in the chosen file's folder.
inline constexpr char16_t CopyPrefix[] = u"CorrigeCRLF_";

/// What a run tells whoever started it, and asks it. Called on the thread
/// that runs the work (a window's worker thread, duvtool's main thread).
class Report
{
public:
    virtual ~Report() = default;
    /// One more line of the report, in order.
    virtual void addLine(const QString &line) = 0;
    /// The copy pass begins (the window shows its busy cursor).
    virtual void copyStarting() = 0;
    /// How far the run is: `done` of `total` bytes, both passes counted
    /// (the check reads the file once, the copy once more). Told now and
    /// then, never more often than every PollInterval milliseconds, just
    /// before keepGoing().
    virtual void progress(qint64 done, qint64 total) = 0;
    /// Whether to go on: false abandons the run where it stands (no
    /// corrected copy is left). Asked when progress() is told.
    virtual bool keepGoing() = 0;
};

/// The shortest time between two polls of a pass (the first comes after
/// the first block).
inline constexpr int PollInterval = 40;

/// A line whose end is not exactly CR LF: the line number (lines end at a
/// line feed, counted from 1) and the carriage returns met since the
/// previous line feed.
struct Fault
{
    qint64 line = 0;
    qint64 carriageReturns = 0;
};

enum class Outcome
{
    Finished,
    FileMissing,
    Abandoned
};

/// "Linha", tab, tab, "Seqüência".
QString headerLine();
/// The line number, tab, tab, "CR" once per carriage return, "LF".
QString faultLine(const Fault &fault);
/// The folder of path + "CorrigeCRLF_" + its name.
QString correctedCopyName(const QString &path);

/// The check pass: reads `in` from where it stands to its end or its first
/// byte 26 and calls onFault for every line feed not preceded by exactly one
/// carriage return. A last line without a line feed is not counted. Throws
/// FileError (naming `fileName`) when reading fails. `keepGoing` is polled
/// after the first block, then at most every PollInterval ms; returns false
/// when it abandoned the pass.
bool check(QIODevice &in, const QString &fileName,
           const std::function<void(const Fault &)> &onFault,
           const std::function<bool()> &keepGoing = {});

/// The copy pass: writes to `out` every non-blank line of `in` (up to its end
/// or its first byte 26), each followed by CR LF. A line ends at LF or CR LF;
/// any other carriage return is dropped; a line of bytes 0-32 only is left
/// out. Memory stays bounded whatever the length of a line: the blank start
/// of a line that is not blank is read again from `in` rather than kept
/// (only from a sequential device, which cannot be read again, is it kept
/// in memory). Throws FileError naming inName or outName. `keepGoing` is
/// polled as by check(); returns false when it abandoned the pass (what was
/// written so far is left to the caller).
bool copy(QIODevice &in, const QString &inName, QIODevice &out, const QString &outName,
          const std::function<bool()> &keepGoing = {});

/// The whole run on a file: the header, the check, the copy written safely
/// beside it, the closing lines. A missing file stops after the header.
/// Throws FileError; the chosen file is never changed, and the corrected copy
/// is either written whole or left as it was (also when the report's
/// keepGoing() abandons the run: Outcome::Abandoned, the temporary file
/// removed).
Outcome run(const QString &path, Report &report);

} // namespace crlf::LineEndFixer
