#pragma once

#include "TextDocument.h"

#include <QString>
#include <QStringList>

#include <vector>

class LayoutTable;

namespace viewer {

/// "Corrigir totais do registro 90": the record-90 lines a fiscal text file
/// should close with, counted from the file's own lines. Pure: no widgets.
///
/// The new lines carry record 10's CNPJ and state registration in their
/// leading fields, one pair of type and count for every record type the
/// file holds (the layout's types other than 10, 11 and 90, in the layout's
/// order), then the grand total of type 99: every line of the file that is
/// not empty, the record-90 lines included. A line holds the pairs that fit
/// between the first pair's column and the column of the number of type-90
/// records (9 in the layout); more pairs go on to further 90 lines, each
/// with the same leading fields, the grand total on the last one only, and
/// every line giving in that last column how many 90 lines there are.
namespace Record90Totals {

struct Plan
{
    /// Why the lines cannot be made (no record 10, a count too large for
    /// its field); empty when they can.
    QString problem;
    /// The new record-90 lines.
    QStringList lines;
    /// The lines (from 0, ascending) of the record-90 lines there are now.
    std::vector<qsizetype> oldLines;

    /// Whether applying the plan would leave the text as it is: the new
    /// lines stand already where they would go.
    bool changesNothing(const TextDocument &doc) const;
};

/// Counts the lines of `doc` and makes its record-90 lines by `table`'s
/// layout of record 90.
Plan plan(const TextDocument &doc, const LayoutTable &table);

/// Removes the record-90 lines of the plan and puts its new lines after the
/// last line that is not empty (so that record 90 closes the file; empty
/// lines at its end stay there). Every change goes through
/// TextDocument::replace; the caller groups them into one undo step.
/// Returns the position of the first new line. Does nothing and returns
/// the start of the text when the plan has a problem.
TextPosition apply(TextDocument &doc, const Plan &plan);

} // namespace Record90Totals

} // namespace viewer
