#pragma once

#include "BusyCursor.h"
#include "SoundPlayer.h"
#include "TableRebuild.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class Prompts;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TableGrid;
class TableModel;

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
class TForm1 : public QWidget, private RebuildEvents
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

public slots:
    /// The wizard button: one step per press.
    void BitBtn1Click();
    /// The locate step. A folder without "Dados", or the program's own
    /// folder when no duv.exe is there, is refused with a message and the
    /// step stays at "Localizar o DUV".
    void Button2Click();
    /// The repair; true when it ended normally.
    bool Button1Click();
    /// F1: the program's help, in a message box (not while it repairs).
    void showHelp();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // RebuildEvents
    void message(const QString &text) override;
    void busyStarted() override;
    void busyEnded() override;
    void folderVisited(int done, int total) override;
    void closingText(const QString &text) override;
    void playSound(const QString &name) override;

    void setMemo(const QString &text);
    /// One of the repair's messages, captioned with the program's name: the
    /// grids are brought up to date before the box, so that it never stands
    /// over grids that lag behind the lists.
    void showRepairMessage(const QString &text);
    /// After a stop: DUV is to be located again.
    void backToLocate();
    /// Why a chosen folder cannot be DUV's; empty when it can.
    QString refusedFolder(const QString &chosenFile, const QString &folder) const;
    /// Holds the grids' updates (a bulk update of both lists) or lets them
    /// catch up in one go.
    void holdGrids(bool hold);
    /// Lets the grids show the lists as they are now and repaint; during
    /// the repair they are held again by the caller.
    void showListsNow(QEventLoop::ProcessEventsFlags flags);

    Prompts &m_prompts;
    QString m_pastaPrograma;
    QString m_pastaDuv;
    QStringList m_walk;
    /// Where the open dialog starts: DUV's default folder, or the folder
    /// chosen last.
    QString m_dialogFolder;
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
    /// Drops the user's input to the window while the repair runs.
    std::unique_ptr<QObject> m_inputBlocker;
    QElapsedTimer m_sinceRepaint;
    bool m_repairing = false;
    /// From the press on "Recuperar o DUV" until the repair's last message
    /// is dismissed.
    bool m_inRepair = false;
    bool m_shown = false;
};

} // namespace repair::ui
