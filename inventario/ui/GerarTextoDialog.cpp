/*
 * Turns the open movement's items into a text file in two worker runs, with a question to the user
 * between them. generate() reads the controls, the first run makes the lines, linesMade() shows
 * them and asks through confirmProblems(), the second run writes them, and fileWritten() reports
 * totals and a check of the finished file. Both runs report through QueuedWork and hand an error
 * or a cancel to workFailed(). What the controls say is copied before a run starts, because
 * widgets belong to the GUI thread.
 */
#include "GerarTextoDialog.h"

#include "DuvImport.h"
#include "ErrorReport.h"
#include "FileValidator.h"
#include "FixedPitchFont.h"
#include "InventoryTotals.h"
#include "GenerationCheck.h"
#include "GenerationProblemsDialog.h"
#include "Opener.h"
#include "TDM.h"
#include "TextFileGenerator.h"
#include "WorkProgress.h"
#include "WorkerRun.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyleOptionComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace inventario::ui {

namespace {

/// A date field whose calendar opens from the keyboard as a Windows date
/// picker's does: Alt+Down, Alt+Up or F4 (Qt's opens only with the mouse,
/// and Alt+Down would step the date down). Escape then closes the calendar,
/// not the dialog.
class DropDownDateEdit : public QDateEdit
{
public:
    using QDateEdit::QDateEdit;

    /// Opens the calendar, as a click on the field's arrow does.
    void showCalendar()
    {
        // The base class opens the calendar from its own mouse handling, so a press on the arrow
        // is imitated. A read-only field, or one without a calendar, is left as it is.
        if (!calendarPopup() || isReadOnly())
            return;
        // The field is described to the style as an editable combo box with all its parts, so that
        // the style can tell where the arrow lies.
        QStyleOptionComboBox option;
        option.initFrom(this);
        option.editable = true;
        option.subControls = QStyle::SC_All;
        const QRect arrow =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
        // Without a valid arrow rectangle the press goes 4 pixels from the right edge at half
        // height: a field 140 wide and 24 high gets (136, 12).
        const QPointF at =
            arrow.isValid() ? QPointF(arrow.center()) : QPointF(width() - 4, height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QDateEdit::mousePressEvent(&press);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The modifiers are compared whole, so Ctrl+Alt+Down is not taken. The keypad flag is let
        // through because arrow keys can carry it.
        const bool alt = event->modifiers() == Qt::AltModifier ||
                         event->modifiers() == (Qt::AltModifier | Qt::KeypadModifier);
        // F4 counts only without modifiers, which leaves Alt+F4 to close the window.
        const bool opens = (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier) ||
                           (alt && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up));
        if (opens && calendarPopup()) {
            event->accept();
            showCalendar();
            return;
        }
        QDateEdit::keyPressEvent(event);
    }
};

} // namespace

// Makes the controls first, then the layout, then the fixed size, which needs the layout filled.
// The connections come last, so setting the start values here calls none of the slots; that is why
// Button1 is disabled by hand.
TfrmGerarTexto::TfrmGerarTexto(Prompts &prompts, Opener &opener, TDM &dm, DuvImport &duv,
                               QWidget *parent)
    : QDialog(parent), m_prompts(prompts), m_opener(opener), m_dm(dm), m_duv(duv),
      m_work(new WorkerRun(this))
{
    setObjectName(u"frmGerarTexto"_s);
    setWindowTitle(u"Gerar Arquivo Texto"_s);
    setModal(true);

    // Until the dialog is shown for a movement: the inventory of the year
    // that ended (prepareForShowing() then takes the movement's own).
    const int year = m_today().year();
    dtInventario = new DropDownDateEdit(QDate(year - 1, 12, 31), this);
    dtInventario->setObjectName(u"dtInventario"_s);
    dtInventario->setCalendarPopup(true);
    dtInventario->setDisplayFormat(u"dd/MM/yyyy"_s);

    cbPerFiscal = new QComboBox(this);
    cbPerFiscal->setObjectName(u"cbPerFiscal"_s);
    cbPerFiscal->addItems({u"Janeiro"_s, u"Fevereiro"_s, u"Março"_s, u"Abril"_s, u"Maio"_s,
                           u"Junho"_s, u"Julho"_s, u"Agosto"_s, u"Setembro"_s, u"Outubro"_s,
                           u"Novembro"_s, u"Dezembro"_s});
    // Filling an empty combo box selects its first entry. Taking the selection away makes the user
    // choose a month, or prepareForShowing() set one, before the file can be generated.
    cbPerFiscal->setCurrentIndex(-1);
    cbPerFiscal->setMaxVisibleItems(12);

    cbAnoPerFiscal = new QComboBox(this);
    cbAnoPerFiscal->setObjectName(u"cbAnoPerFiscal"_s);
    // Fills the year list, so it has to come after cbAnoPerFiscal is made and before a year is
    // selected in it.
    setClock(m_today);
    cbAnoPerFiscal->setCurrentText(QString::number(year));

    Button1 = new QPushButton(u"&Gerar Arquivo Texto"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setEnabled(false);

    totalsLabel = new QLabel(this);
    totalsLabel->setObjectName(u"totalsLabel"_s);
    totalsLabel->setTextFormat(Qt::PlainText);
    totalsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    totalsLabel->setWordWrap(true);

    Label3 = new QLabel(u"Arquivo:"_s, this);
    Label3->setObjectName(u"Label3"_s);
    Label3->setTextInteractionFlags(Qt::TextSelectableByMouse);

    BitBtn1 = new QToolButton(this);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    BitBtn1->setIconSize(QSize(24, 24));
    BitBtn1->setToolTip(u"Abrir a pasta no Explorer"_s);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setFont(FixedPitchFont::choose(u"Courier New"_s, 13));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    fileCheckLabel = new QLabel(this);
    fileCheckLabel->setObjectName(u"fileCheckLabel"_s);
    fileCheckLabel->setWordWrap(true);
    fileCheckLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    Panel1 = new QLabel(u"ATENÇÃO: Utilize o arquivo gerado usando a função \"Adicionar "
                        u"Documentos\" do DUV. NÃO USE A FUNÇÃO IMPORTAR ARQUIVO!!"_s,
                        this);
    Panel1->setObjectName(u"Panel1"_s);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setWordWrap(true);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setMargin(6);
    QFont strong = Panel1->font();
    strong.setBold(true);
    Panel1->setFont(strong);
    Panel1->setStyleSheet(u"color: #a00000;"_s);

    dtInventario->setFixedWidth(140);
    cbPerFiscal->setFixedWidth(150);
    auto *form = new QFormLayout;
    auto *date = new QHBoxLayout;
    date->addWidget(dtInventario);
    date->addStretch(1);
    auto *dateLabel = new QLabel(u"&Data do inventário"_s, this);
    dateLabel->setBuddy(dtInventario);
    form->addRow(dateLabel, date);
    auto *period = new QHBoxLayout;
    period->addWidget(cbPerFiscal);
    period->addWidget(cbAnoPerFiscal);
    period->addStretch(1);
    auto *periodLabel = new QLabel(
        u"&Período fiscal para entrega do inventário (Deve ser o mesmo do arquivo DUV)"_s, this);
    periodLabel->setBuddy(cbPerFiscal);
    form->addRow(periodLabel, period);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Label3, 1);
    buttons->addWidget(BitBtn1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(totalsLabel);
    layout->addWidget(Memo1, 1);
    layout->addWidget(fileCheckLabel);
    // The generation's progress, shown after a second; the controls are
    // disabled meanwhile.
    m_progress = new WorkProgress(*m_work, this);
    m_progress->setObjectName(u"workProgress"_s);
    m_progress->cancelButton()->setText(u"Ca&ncelar"_s);
    layout->addWidget(m_progress);
    // The memo and the labels are not in this list, so they stay readable during a run; only what
    // could change the input or start something else is blocked.
    for (QWidget *widget : std::initializer_list<QWidget *>{dtInventario, cbPerFiscal,
                                                            cbAnoPerFiscal, Button1, BitBtn1})
        m_work->disableWhileRunning(widget);
    layout->addWidget(Panel1);
    // Its usual size, made smaller on a screen with less room (a large
    // scale), never smaller than its contents: the memo scrolls.
    const QSize usual(860, 520);
    const QScreen *shownOn = parent ? parent->screen() : screen();
    const QSize room = shownOn ? shownOn->availableGeometry().size() - QSize(40, 80) : usual;
    // Each dimension is limited by itself. With 800 x 560 available the room is 760 x 480, and
    // that is the size unless the layout needs more; with 1920 x 1040 it stays 860 x 520. It must
    // follow the last addWidget(), or the minimum would miss a row.
    setFixedSize(usual.boundedTo(room).expandedTo(layout->totalMinimumSize()));

    connect(cbPerFiscal, &QComboBox::currentIndexChanged, this, &TfrmGerarTexto::cbPerFiscalChange);
    connect(Button1, &QPushButton::clicked, this, &TfrmGerarTexto::Button1Click);
    connect(BitBtn1, &QToolButton::clicked, this, &TfrmGerarTexto::BitBtn1Click);
}

namespace {

/// The first year of the list: the first of the fiscal text files.
constexpr int FirstYear = 2004;

} // namespace

// Rebuilds the year list and keeps the chosen year when the new list still has it; otherwise the
// first year is left selected. The function is taken by value, so passing m_today itself, as the
// constructor and prepareForShowing() do, assigns a copy back to it.
void TfrmGerarTexto::setClock(std::function<QDate()> today)
{
    m_today = std::move(today);
    const QString chosen = cbAnoPerFiscal->currentText();
    // Also a year outside the usual ones when the open movement is of it.
    const int periodYear = m_duv.openPeriod().size() == 6 ? m_duv.openPeriod().mid(2).toInt() : 0;
    // With today in 2006 the list runs from 2004 to 2007. An open period 052001 gives the year
    // 2001 and stretches it to 2001 to 2007. A clock before 2004 still leaves one entry, as the
    // upper end never falls below FirstYear.
    int first = FirstYear;
    int last = std::max(FirstYear, m_today().year() + 1);
    if (periodYear > 0) {
        first = std::min(first, periodYear);
        last = std::max(last, periodYear);
    }
    QStringList years;
    for (int y = first; y <= last; ++y)
        years << QString::number(y);
    // Emptying and refilling the list passes through selections nobody made; listeners are not
    // told of them.
    const QSignalBlocker blocker(cbAnoPerFiscal);
    cbAnoPerFiscal->clear();
    cbAnoPerFiscal->addItems(years);
    if (!chosen.isEmpty() && years.contains(chosen))
        cbAnoPerFiscal->setCurrentText(chosen);
}

// Compares registration and period together with those of the last call, so two periods of one
// taxpayer count as two movements. The year list is renewed before that comparison, since the
// current year or the open period may have changed either way.
void TfrmGerarTexto::prepareForShowing()
{
    const QString period = m_duv.openPeriod();
    setClock(m_today);
    const QString movement = m_duv.openRegistration() + u'_' + period;
    if (movement == m_preparedFor)
        return;
    // Remembered before the period is checked, so a movement whose period cannot be used is not
    // tried again at the next showing.
    m_preparedFor = movement;
    bool monthOk = false, yearOk = false;
    const int month = period.left(2).toInt(&monthOk);
    const int year = period.mid(2).toInt(&yearOk);
    if (period.size() != 6 || !monthOk || !yearOk || month < 1 || month > 12 || year < 1)
        return; // no period to start on: the values stay
    // For the period 032006 the month is 3 and so the index 2 (Março), the year is 2006 and the
    // inventory date becomes 31/12/2005. The year can be selected because setClock() has just put
    // the period's year into the list.
    cbPerFiscal->setCurrentIndex(month - 1);
    cbAnoPerFiscal->setCurrentText(QString::number(year));
    dtInventario->setDate(QDate(year - 1, 12, 31));
    totalsLabel->clear();
}

void TfrmGerarTexto::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored; they must not touch the values. Preparing comes before the base class's handling,
    // so the dialog appears with its values set.
    if (!event->spontaneous())
        ErrorReport::guard(m_prompts, this, [this] { prepareForShowing(); });
    QDialog::showEvent(event);
}

void TfrmGerarTexto::cbPerFiscalChange()
{
    Button1->setEnabled(cbPerFiscal->currentIndex() >= 0);
}

/// The generation's events, on the worker: the progress posted to the
/// dialog's bar, the "go on?" the run's cancel.
class TfrmGerarTexto::QueuedWork : public WorkEvents
{
public:
    explicit QueuedWork(TfrmGerarTexto &dialog) : m_dialog(dialog) {}

    void progress(qint64 done, qint64 total) override
    {
        // The posted function runs later on the GUI thread, when this object may be gone, since it
        // lives on the worker's stack. It therefore captures the bar's pointer and the two
        // numbers, not this.
        m_dialog.m_work->post(
            [progress = m_dialog.m_progress, done, total] { progress->setProgress(done, total); });
    }
    bool keepGoing() override { return !m_dialog.m_work->cancelRequested(); }

private:
    TfrmGerarTexto &m_dialog;
};

bool TfrmGerarTexto::isWorking() const
{
    return m_work->isRunning();
}

void TfrmGerarTexto::done(int result)
{
    // The worker must have ended before the dialog closes, as it reads m_dm and m_duv, which the
    // main window may change again afterwards. accept(), reject() and closing the window all pass
    // through here.
    m_work->cancelAndWait();
    QDialog::done(result);
}

void TfrmGerarTexto::workFailed(std::exception_ptr error)
{
    // The error is thrown once to tell a cancel from the rest, and a second time inside the guard,
    // which shows it to the user.
    try {
        std::rethrow_exception(error);
    } catch (const WorkCancelled &) {
        return; // as before: nothing written, nothing to tell
    } catch (...) {
    }
    ErrorReport::guard(m_prompts, this, [&] { std::rethrow_exception(error); });
}

// Returns as soon as the first run has started; the result arrives later through linesMade() and
// fileWritten(). False means that a run was already going, that reading the input failed and was
// shown, or that the run did not start.
bool TfrmGerarTexto::generate()
{
    if (m_work->isRunning())
        return false;
    // Reset only after the test for a running generation, so a refused second call does not
    // disturb the state of the first.
    m_written = false;
    QString fileName;
    std::optional<TextFileGenerator::Period> period;
    if (!ErrorReport::guard(m_prompts, this, [&] {
            fileName = TextFileGenerator::filePath(m_dm.PastaPrograma, m_duv.openRegistration(),
                                                   m_duv.openPeriod());
            Label3->setText(u"Arquivo: "_s + QDir::toNativeSeparators(fileName));
            Memo1->clear();
            totalsLabel->clear();
            fileCheckLabel->clear();
            // The combo box counts months from 0 and Period from 1: Março has index 2 and gives 3.
            // A month must be chosen, since index -1 would give 0; cbPerFiscalChange() ties
            // Button1 to that.
            period =
                TextFileGenerator::Period{dtInventario->date(), cbPerFiscal->currentIndex() + 1,
                                          cbAnoPerFiscal->currentText().toInt()};
        }))
        return false;
    // The period and the file name are captured by value, because generate() has returned long
    // before the callbacks run.
    return m_work->start(
        [this, period = *period] {
            QueuedWork events(*this);
            return TextFileGenerator::lines(m_dm, m_duv.duvIdentification(), period, &events);
        },
        [this, fileName, period = *period](std::optional<QStringList> lines) {
            ErrorReport::guard(m_prompts, this,
                               [&] { linesMade(fileName, period, std::move(lines)); });
        },
        [this](std::exception_ptr error) { workFailed(error); });
}

void TfrmGerarTexto::linesMade(const QString &fileName, const TextFileGenerator::Period &period,
                               std::optional<QStringList> lines)
{
    if (!lines)
        return; // the checks' box was shown
    // The memo is filled before the question, so the lines can be read there even when the user
    // then decides not to write them.
    Memo1->setPlainText(lines->join(u'\n'));
    if (!confirmProblems(period))
        return;
    // This method returns while the file is still being written. The shared list keeps the lines
    // alive for the worker and spares copying them.
    auto shared = std::make_shared<const QStringList>(std::move(*lines));
    // Started from the first run's own finish callback, so WorkerRun has to accept a new run at
    // that point.
    m_work->start(
        [this, fileName, shared] {
            QueuedWork events(*this);
            TextFileGenerator::write(fileName, *shared, &events);
        },
        [this, fileName] { ErrorReport::guard(m_prompts, this, [&] { fileWritten(fileName); }); },
        [this](std::exception_ptr error) { workFailed(error); });
}

void TfrmGerarTexto::fileWritten(const QString &fileName)
{
    // Set first: the file exists by now, and a failure in the totals or the check below does not
    // change that.
    m_written = true;
    const InventoryTotals totals = totalsOf(m_dm.sqlcds7475());
    // The totals are taken from the store's rows, not from the file. The lines per item type
    // follow only when there are items.
    totalsLabel->setText(u"Total do arquivo: "_s + totals.summary() +
                         (totals.items ? u"\n"_s + totals.typeLines().join(u"; "_s) : QString()));
    // Reads the file back from disk, so what is checked is what was really written.
    const viewer::ValidationResult checked = viewer::FileValidator().validateFile(fileName);
    fileCheckLabel->setText(GenerationCheck::fileCheckText(checked.errors, checked.warnings));
}

// Runs on the GUI thread between the two worker runs, with no worker reading the store. The chosen
// period is handed over beside the movement's own, so that the two can be compared.
bool TfrmGerarTexto::confirmProblems(const TextFileGenerator::Period &period)
{
    const QList<GenerationCheck::Problem> problems = GenerationCheck::problems(
        m_dm.sqlcds7475(),
        {period.month, period.year, m_duv.openPeriod(),
         GenerationCheck::possessionInDuv(m_duv.duvInventory()), period.inventoryDate});
    if (problems.isEmpty())
        return true;
    GenerationProblemsDialog list(problems, this);
    if (list.exec() == QDialog::Accepted)
        return true;
    if (!list.chosenCode().isEmpty()) {
        // The item is mended in the main window's grid: this dialog gives
        // way to it, its values kept for the next showing.
        reject();
        // Emitted after reject(), so this modal dialog is already closed when the main window
        // moves its grid to the item and takes the focus.
        emit itemChosen(list.chosenCode());
    }
    return false;
}

void TfrmGerarTexto::Button1Click()
{
    generate();
}

void TfrmGerarTexto::BitBtn1Click()
{
    // The whole click is guarded, so an error thrown while opening the folder is shown as a
    // message, like the refusal reported below.
    ErrorReport::guard(m_prompts, this, [this] {
        const QString folder = TextFileGenerator::folder(m_dm.PastaPrograma) + u'/';
        if (!m_opener.openFolder(folder))
            ErrorReport::show(
                m_prompts, this,
                u"Não foi possível abrir a pasta \"%1\" no gerenciador de arquivos."_s.arg(
                    QDir::toNativeSeparators(folder)));
    });
}

} // namespace inventario::ui
