#pragma once

#include "ItemSheetImport.h"
#include "MovementCopy.h"

#include <QDialog>

#include <array>
#include <optional>

class Prompts;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class Table;

namespace inventario::ui {

/// "Importar planilha (CSV)": the preview of a spreadsheet read by
/// ItemSheetImport, before anything is stored. The first rows as a grid; the
/// separator, the header and the decimal mark as found (each can be
/// changed); for each of the item's columns a drop-down of the file's
/// columns (for the type, also one type for every row); the refused rows (and the rows that will be
/// stored cut or rounded), which can be saved as a text file; the user's choices and the counts.
/// "Importar" accepts with the plan of what is shown; the window applies it.
///
/// The same preview shows a copy from another movement ("Copiar itens de
/// outro movimento..."): its first items, what the user should know of it,
/// the same choices and one more, to zero quantities and values for
/// counting again; "Copiar" accepts with ItemSheetImport::planCopy's plan.
class SheetImportDialog : public QDialog
{
    Q_OBJECT

public:
    /// The store is only read, to count the codes it has already.
    SheetImportDialog(Prompts &prompts, ItemSheetImport sheet, const Table &store,
                      const QString &fileName, QWidget *parent = nullptr);
    /// The preview of a copy of the items read from another movement,
    /// named `sourceShown`.
    SheetImportDialog(Prompts &prompts, MovementCopy::Read source, const QString &sourceShown,
                      const Table &store, QWidget *parent = nullptr);

    /// The plan of the choices shown (empty when a column is not chosen).
    const ItemSheetImport::Plan &plan() const { return m_plan; }

    /// Saves the list of refused and changed rows, asking for its name;
    /// false when cancelled or not written (the cause shown).
    bool saveProblems();
    /// "Importar": when new codes differ from others only by leading zeros,
    /// names them and asks whether to store them (Sim), leave their rows
    /// out (Não) or go back (Cancelar); then accepts. False when not
    /// accepted.
    bool confirm();

    /// Where the spreadsheet's files are looked for and saved first: the
    /// user's documents folder.
    static QString documentsFolder();

    QLabel *fileLabel;
    QComboBox *separatorBox;
    QCheckBox *headerBox;
    QComboBox *decimalBox;
    std::array<QComboBox *, ItemSheetImport::ColumnCount> columnBoxes;
    QTableWidget *previewGrid;
    QRadioButton *goodRowsButton;
    QRadioButton *allOrNothingButton;
    QCheckBox *replaceBox;
    /// Copy only: "zerar quantidades e valores para contar de novo".
    QCheckBox *zeroBox = nullptr;
    QPlainTextEdit *problemsList;
    QPushButton *saveProblemsButton;
    QLabel *summaryLabel;
    QPushButton *importButton;
    QPushButton *cancelButton;

private:
    SheetImportDialog(Prompts &prompts, ItemSheetImport sheet,
                      std::optional<MovementCopy::Read> source, const Table &store,
                      QWidget *parent);
    /// A copy's first items in the grid.
    void fillCopyPreview();
    /// After a new separator or header: the drop-downs and the grid again.
    void showLayout();
    void fillPreview();
    /// The plan of the choices shown, its counts and problems.
    void replan();

    Prompts &m_prompts;
    ItemSheetImport m_sheet;
    /// The items of the other movement, for a copy.
    std::optional<MovementCopy::Read> m_copy;
    QWidget *m_fileRow = nullptr;
    QWidget *m_columnsGroup = nullptr;
    QLabel *m_problemsTitle = nullptr;
    const Table &m_store;
    ItemSheetImport::Plan m_plan;
    bool m_filling = false;
    bool m_leaveOutZeroTwins = false;
};

} // namespace inventario::ui
