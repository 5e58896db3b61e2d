#pragma once

#include "BusyCursor.h"
#include "SoundPlayer.h"
#include "TableRebuild.h"

#include <QStringList>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>

class Prompts;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TableGrid;
class TableModel;
class WorkerRun;

namespace repair::ui {

/// The program's title, stated here only: the name main() gives the
/// application (the caption of its messages) and the title of its window.
inline const QString ProgramTitle = QStringLiteral("Reparador de tabelas DUV - 1.0.1");

class BusyAnimation;
class ColumnFitter;

/// RecuperaTabelas's one window, Form1: the guidance text, the wizard button
/// that performs one step per press ("Avançar", "Localizar o DUV",
/// "Recuperar o DUV", "Finalizar"), the place of DUV, the busy animation
/// and the two grids that show the lists being rebuilt.
///
/// The repair runs on a worker thread (WorkerRun); the window goes on
/// painting, its button disabled, the busy animation turning. The repair's
/// events reach the window queued, and each of its messages is a blocking
/// call: the worker waits until the box is dismissed. The grids never read
/// a list while the worker changes it: during the run they show nothing and
/// their models are held (a bulk update of both lists, begun and ended on
/// the window's thread), and they show the lists whole while a message of
/// the repair waits and once the repair has ended.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    /// `pastaPrograma`: the program's folder, without a trailing separator
    /// (the tool's CFOP.cds and sounds are there).
    TForm1(Prompts &prompts, const QString &pastaPrograma, QWidget *parent = nullptr);
    ~TForm1() override;

    QPlainTextEdit *Memo1;
    QPushButton *BitBtn1;
    QLabel *Label1;
    BusyAnimation *Animate1;
    QTabWidget *PageControl1;
    QWidget *TabSheet1;
    TableGrid *DBGrid1;
    QWidget *TabSheet2;
    TableGrid *DBGrid2;
    QPushButton *Button1;
    QPushButton *Button2;

    /// DUV's folder once located, without a trailing separator.
    const QString &PastaDUV() const { return m_pastaDuv; }
    /// The walk list taken when DUV was located.
    const QStringList &walkList() const { return m_walk; }
    /// The lists the repair rebuilds, shown by DBGrid1 and DBGrid2.
    const Table &cdsDestinoC() const { return m_rebuild.taxpayers(); }
    const Table &cdsDestinoM() const { return m_rebuild.periods(); }
    TableModel *dsC() const { return m_dsC.get(); }
    TableModel *dsM() const { return m_dsM.get(); }

    static const QString IntroText;
    static const QString LocateText;
    static const QString LocatedText;
    /// What F1 shows: what the program does and how to use it.
    static const QString HelpText;
    /// Shown when the chosen folder cannot be DUV's (the folder follows).
    static const QString NoDataFolderText;
    static const QString ProgramFolderText;

    /// From the press on "Recuperar o DUV" until the repair's last message
    /// is dismissed.
    bool isRepairing() const;

public slots:
    /// The wizard button: one step per press.
    void BitBtn1Click();
    /// The locate step. A folder without "Dados", or the program's own
    /// folder when no duv.exe is there, is refused with a message and the
    /// step stays at "Localizar o DUV".
    void Button2Click();
    /// Starts the repair; it goes on after this returns (see isRepairing()).
    /// A repair that ends normally leaves the step at "Finalizar"; one that
    /// stops goes back to "Localizar o DUV", unless another program was
    /// repairing the folder.
    void Button1Click();
    /// F1: the program's help, in a message box (not while it repairs).
    void showHelp();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    class QueuedEvents;

    // The repair's events, on the window's thread.
    void busyStarted();
    void busyEnded();

    void setMemo(const QString &text);
    /// One of the repair's messages, captioned with the program's name: the
    /// grids show the lists as they are before the box, so that it never
    /// stands over grids that lag behind the lists. Only while the worker
    /// waits for it, or after the run.
    void showRepairMessage(const QString &text);
    /// After the run: the grids show the lists again, every row measured,
    /// and the button is usable.
    void showLists();
    /// The repair has ended: the grids show the lists again, and the step
    /// follows the outcome.
    void repairEnded(const RebuildOutcome &outcome);
    void repairFailed(std::exception_ptr error);
    /// After a stop: DUV is to be located again.
    void backToLocate();
    /// Why a chosen folder cannot be DUV's; empty when it can.
    QString refusedFolder(const QString &chosenFile, const QString &folder) const;
    /// Takes the grids off the lists and holds their models (a bulk update
    /// of both lists), before the worker changes them; or lets the models
    /// catch up in one reset and gives them back to the grids, while the
    /// worker waits or after it ended.
    void holdGrids(bool hold);

    Prompts &m_prompts;
    QString m_pastaPrograma;
    QString m_pastaDuv;
    QStringList m_walk;
    /// Where the open dialog starts: DUV's default folder, or the folder
    /// chosen last.
    QString m_dialogFolder;
    WorkerRun *m_work;
    std::unique_ptr<QueuedEvents> m_events;
    TableRebuild m_rebuild;
    std::unique_ptr<TableModel> m_dsC;
    std::unique_ptr<TableModel> m_dsM;
    /// Held from the repair until the window closes.
    std::unique_ptr<RepairLock> m_repairLock;
    /// The last repair was refused because another program repairs DUV's
    /// folder: the folder is right, so the step stays.
    bool m_refusedByOtherRepair = false;
    ColumnFitter *m_fitC = nullptr;
    ColumnFitter *m_fitM = nullptr;
    SoundPlayer m_sounds;
    std::optional<BusyCursor> m_busyCursor;
    /// The grids are off the lists, and the lists in a bulk update of the
    /// window's.
    bool m_gridsHeld = false;
    bool m_shown = false;
};

} // namespace repair::ui
