#pragma once

#include <QDate>
#include "TextFileGenerator.h"

#include <QDialog>

#include <functional>

class Prompts;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class WorkProgress;
class WorkerRun;

namespace inventario {
class DuvImport;
class Opener;
class TDM;
} // namespace inventario

namespace inventario::ui {

/// "Gerar Arquivo Texto": asks for the inventory date and the fiscal
/// period, writes the open movement's fiscal text file into the TXT folder
/// and shows its lines. Created once with the main window and shown
/// modally from it; its controls keep their values between showings.
class TfrmGerarTexto : public QDialog
{
    Q_OBJECT

public:
    TfrmGerarTexto(Prompts &prompts, Opener &opener, TDM &dm, DuvImport &duv,
                   QWidget *parent = nullptr);

    /// Generates and writes the file: the label names it, the memo gets its
    /// lines. Before writing, what would make the file refused or is worth
    /// knowing is listed and asked about (GenerationCheck); after, the file
    /// goes through the whole-file check and fileCheckLabel shows its count.
    /// Returns whether the file was written; failures are shown (checks'
    /// box, conversion error, a file that cannot be written) and leave no
    /// file half written. The lines are made, and the file written, on a
    /// worker with a progress bar and "Cancelar" (a cancel writes nothing);
    /// returns whether the generation started (isWorking() until it ends).
    bool generate();
    bool isWorking() const;
    /// Whether the last generation wrote its file.
    bool written() const { return m_written; }
    WorkerRun &workerRun() const { return *m_work; }
    WorkProgress *workProgress() const { return m_progress; }

    /// The date the year list is made from (QDate::currentDate() unless a
    /// test sets another): the years run from 2004 to the year after it.
    void setClock(std::function<QDate()> today);
    /// What every showing does first: the year list made anew from today,
    /// and, the first time the dialog is shown for a movement, the start
    /// values from the movement's period MMYYYY: its month and year, and the
    /// inventory date on 31/12 of the year before. Shown again for the same
    /// movement, the dialog keeps the values the user left.
    void prepareForShowing();

    /// Below the buttons, after a generation: the number of items and the
    /// value of the file, overall and per item type.
    QLabel *totalsLabel;

    QDateEdit *dtInventario;
    QComboBox *cbPerFiscal;
    QComboBox *cbAnoPerFiscal;
    QPushButton *Button1;
    QLabel *Label3;
    QToolButton *BitBtn1;
    QPlainTextEdit *Memo1;
    /// Under the memo: the count of the whole-file check of the file written.
    QLabel *fileCheckLabel;
    QLabel *Panel1;

    /// Closed mid-way, the generation is cancelled first: the main window
    /// gets the store back only once the worker no longer reads it.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
signals:
    /// "Ir para o item" in the list of problems: the item's code, for the
    /// main window's grid.
    void itemChosen(const QString &code);

private slots:
    void Button1Click();
    void BitBtn1Click();
    void cbPerFiscalChange();

private:
    /// Before the file is written: when GenerationCheck finds problems,
    /// lists them and asks; true to write it anyway. An item chosen in the
    /// list closes this dialog and is told to itemChosen().
    bool confirmProblems(const TextFileGenerator::Period &period);
    /// On the GUI thread once the lines are made: shown, asked about, and
    /// written on the worker.
    void linesMade(const QString &fileName, const TextFileGenerator::Period &period,
                   std::optional<QStringList> lines);
    void fileWritten(const QString &fileName);
    /// A failure shown; a cancel shows nothing.
    void workFailed(std::exception_ptr error);
    class QueuedWork;

    Prompts &m_prompts;
    Opener &m_opener;
    TDM &m_dm;
    DuvImport &m_duv;
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };
    /// The movement (registration and period) whose start values the
    /// dialog took; empty until it is first shown.
    QString m_preparedFor;
    WorkerRun *m_work;
    WorkProgress *m_progress;
    bool m_written = false;
};

} // namespace inventario::ui
