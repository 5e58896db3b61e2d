#pragma once

#include "TextDocument.h"

#include <QMainWindow>

class LayoutTable;
class Prompts;
class QAction;
class QMenu;
class QTabWidget;
class QTableView;
class QToolBar;

namespace viewer {
struct FieldLocation;
struct Finding;
} // namespace viewer

namespace viewer::ui {

/// The program's title, stated here only: the name main() gives the
/// application (the caption of its messages) and the title of its window.
inline const QString ProgramTitle = QStringLiteral("DUVviewer 1.2a (11-05-2004)");

class FindDialog;
class LayoutTableModel;
class RulesDialog;
class StatusPanels;
class TextEditor;
class ValidationPanel;

/// DUVViewer's main window: the fiscal text file in a fixed-pitch editor,
/// with the record layout and field under the caret named in the status
/// bars after every caret movement, and the whole layout table on a page of
/// its own (hidden until asked for).
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm1(Prompts &prompts, QWidget *parent = nullptr);
    ~TForm1() override;

    /// Reads a file into the editor, as "Abrir" does after its dialog and a
    /// drop does. A file that cannot be read goes to the general error
    /// report and changes nothing; one that does not begin with a type-10
    /// line is shown after a message. Returns whether the file was loaded.
    bool openFile(const QString &fileName);
    /// "Salvar": writes the text to the current file name. Returns whether
    /// it was written; a failure goes to the general error report.
    bool saveFile();
    /// Writes the text under `fileName`, which becomes the current file.
    bool saveFileAs(const QString &fileName);
    /// Runs the field locator on the caret's line for a trigger key.
    void runLocator(quint16 virtualKey);
    /// "Validar": checks the whole text as it stands in the editor (also
    /// unsaved edits) on a worker thread; the findings appear in the list
    /// below the editor. A run under way is dropped.
    void validar();
    /// Shows a finding in the editor (the focus stays where it is): its own
    /// columns selected on its line
    /// (whatever field the locator finds there), and the field that holds
    /// its first column named in the status bars. Columns that no field of
    /// the layout covers (record 90's further pairs of type and count) are
    /// named by the finding itself.
    void showFinding(const Finding &finding);
    /// Shows the other record of a finding about two (its line,
    /// `finding.otherLine`): the caret at its start, the line selected,
    /// its record named in the status bars.
    void showOtherLine(const Finding &finding);
    /// "Corrigir totais do registro 90": rewrites the record-90 lines from
    /// the text's own lines (Record90Totals), as one undo step, and puts the
    /// caret on the first of them. A text without record 10 is told and left
    /// as it is; so is one whose totals are right already.
    void fixRecord90Totals();

    /// The full path of the file last opened, dropped or saved under a new
    /// name; empty before that.
    QString currentFileName() const { return m_fileName; }
    /// Whether a file was opened (or dropped): the tool bar and "Editar"
    /// follow it. Not the same as a current file name: text typed before
    /// any file was opened and saved with "Salvar Como" has a name, and the
    /// tool bar stays as it was.
    bool isFileOpen() const { return m_fileOpen; }

    QTabWidget *PageControl1;
    QWidget *TabSheet1;
    QWidget *TabSheet2;
    QTableView *DBGrid1;
    QToolBar *ToolBar1;
    TextEditor *RichEdit1;
    StatusPanels *StatusBar1;
    StatusPanels *StatusBar2;
    /// Below the field's name, for a field with a code table: what the
    /// value means ("Valor: 1 - Mercadorias"); its tooltip, and the
    /// editor's, list the values the field accepts. Hidden for other fields.
    StatusPanels *StatusBar3;
    FindDialog *FindDialog1;
    FindDialog *ReplaceDialog1;
    ValidationPanel *ValidationDock;

    QMenu *Arquivo1;
    QMenu *Editar1;
    QMenu *Ajuda1;
    QAction *Abrir1;
    QAction *Salvar1;
    QAction *SalvarComo1;
    QAction *Validar1;
    QAction *ProximaOcorrencia1;
    QAction *OcorrenciaAnterior1;
    QAction *Sair1;
    QAction *Desfazer1;
    QAction *Localizar1;
    QAction *LocalizarProxima1;
    QAction *Substituir1;
    QAction *IrParaLinha1;
    QAction *CorrigirTotais901;
    QAction *LayoutDUVPort41520011;
    QAction *RegrasValidacao1;
    QAction *Sobre1;
    QAction *ToolButtonAbrir;
    QAction *ToolButtonSalvar;
    QAction *ToolButtonSalvarComo;
    QAction *ToolButtonLocalizar;
    QAction *ToolButtonLocalizarProxima;
    QAction *ToolButtonSubstituir;
    QAction *ToolButtonIrParaLinha;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    void Abrir1Click();
    void Salvar1Click();
    void SalvarComo1Click();
    void Sair1Click();
    void Desfazer1Click();
    void Localizar1Click();
    void LocalizarProxima1Click();
    void Substituir1Click();
    void IrParaLinha1Click();
    void CorrigirTotais901Click();
    void LayoutDUVPort41520011Click();
    void RegrasValidacao1Click();
    void Sobre1Click();
    void FindDialog1Find();
    void ReplaceDialog1Find();
    void ReplaceDialog1Replace();
    void ReplaceDialog1ReplaceAll();
    void RichEdit1KeyUp(quint16 virtualKey);
    void RichEdit1MouseUp();
    void ProximaOcorrencia1Click();
    void OcorrenciaAnterior1Click();

private:
    void createMenus();
    void createToolBar();
    void setFileOpenState(bool open);
    void setCurrentFile(const QString &fileName);
    /// Asks whether to save changed text before it is replaced or the window
    /// closes; returns false when the user cancels or the save fails.
    bool maybeSave();
    void writeTo(const QString &fileName);
    /// Before a replace that changes the length of lines (`where`: "da
    /// linha 4", "de 12 linhas"): says so, as the later fields of such a line
    /// leave their columns, and asks; true to go on.
    bool confirmLengthChange(const QString &where);
    /// The find loop: search from the end of the selection (or the start of
    /// the text), ask to go on from the start when nothing is found.
    bool findNext(FindDialog *dialog, bool selectField);
    /// Runs the locator and applies what it found (the grid's row, the
    /// status texts, with `selectField` the field's selection).
    FieldLocation locate(quint16 virtualKey, bool selectField);
    /// Shows or hides StatusBar3 for the layout's row `row` whose text on
    /// the line is `value`; -1 hides it.
    void showCodeHelp(int row, QStringView value);

    Prompts &m_prompts;
    const LayoutTable &m_table;
    LayoutTableModel *m_model;
    QString m_fileName;   // the current file: "Salvar" writes to it
    QString m_dialogFile; // the name the file dialogs propose
    // Set by opening a file alone (see isFileOpen()).
    bool m_fileOpen = false;
    RulesDialog *m_rulesDialog = nullptr; // made when first asked for
};

} // namespace viewer::ui
