#include "Application.h"
#include "BusyCursor.h"
#include "DuvError.h"
#include "ErrorReport.h"
#include "QtPrompts.h"
#include "ResourceIcons.h"

#include "WindowTestMain.h"

#include <QFontMetrics>
#include <QMessageBox>
#include "ModalDialogs.h"
#include "ScriptedPrompts.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QLibraryInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QTest>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

class UiPiecesTest : public QObject
{
    Q_OBJECT

private slots:
    void guardShowsEscapingErrorAndGoesOn_data();
    void guardShowsEscapingErrorAndGoesOn();
    void lastResortReportsWhatEscapedAnEvent_data();
    void lastResortReportsWhatEscapedAnEvent();
    void busyCursorRestoredOnEveryExit();
    void scriptedPromptsAnswerInOrderThenDefaults();
    void qtFilter_data();
    void qtFilter();
    void loneCarriageReturnBreaksTheLine();
    void coreMessageBelongsToTheActiveWindow();
    void messageBoxFitsItsCaption();
    void portugueseWhateverTheSystem();
    void fileDialogsAreTheSystemsOrQtsInPortuguese();
    void realDialogsGiveTheUsersAnswer();
    void programIconAtEveryShippedSize_data();
    void programIconAtEveryShippedSize();
};

void UiPiecesTest::guardShowsEscapingErrorAndGoesOn_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("suite error shows its own text") << 0 << u"Arquivo inválido."_s;
    QTest::newRow("foreign exception") << 1 << u"Erro inesperado: boom"_s;
    QTest::newRow("out of memory") << 2 << u"Memória insuficiente para concluir a operação."_s;
}

void UiPiecesTest::guardShowsEscapingErrorAndGoesOn()
{
    QFETCH(int, kind);
    QFETCH(QString, shown);
    QCoreApplication::setApplicationName(u"Título do programa"_s);
    ScriptedPrompts prompts;
    bool after = false;
    const bool finished = ErrorReport::guard(prompts, nullptr, [&] {
        if (kind == 0)
            throw DuvError(u"Arquivo inválido."_s);
        if (kind == 1)
            throw std::runtime_error("boom");
        throw std::bad_alloc();
        after = true;
    });
    QVERIFY(!finished);
    QVERIFY(!after);
    QCOMPARE(prompts.asked.size(), 1);
    QCOMPARE(prompts.asked[0].text, shown);
    QCOMPARE(prompts.asked[0].caption, u"Título do programa"_s);
    QCOMPARE(prompts.asked[0].icon, Prompts::Icon::Error);

    QVERIFY(ErrorReport::guard(prompts, nullptr, [] {}));
    QCOMPARE(prompts.asked.size(), 1);
}

void UiPiecesTest::lastResortReportsWhatEscapedAnEvent_data()
{
    QTest::addColumn<bool>("suiteError");
    QTest::addColumn<QString>("shown");
    QTest::newRow("suite error keeps its text") << true << u"O arquivo sumiu."_s;
    QTest::newRow("anything else") << false << u"Erro inesperado."_s;
}

// What a window failed to catch is still shown, with its cause, and the
// program goes on; the window tests check that their windows never get here.
void UiPiecesTest::lastResortReportsWhatEscapedAnEvent()
{
    QFETCH(bool, suiteError);
    QFETCH(QString, shown);
    class Thrower : public QObject
    {
    public:
        explicit Thrower(bool duvError) : m_duvError(duvError) {}
        int delivered = 0;

    protected:
        bool event(QEvent *event) override
        {
            if (event->type() != QEvent::User)
                return QObject::event(event);
            if (++delivered == 1) {
                if (m_duvError)
                    throw FileError(u"O arquivo sumiu."_s);
                throw 42;
            }
            return true;
        }

    private:
        bool m_duvError;
    };
    auto *app = dynamic_cast<Application *>(QCoreApplication::instance());
    QVERIFY(app);
    Prompts *const previous = app->prompts();
    const auto restore = qScopeGuard([&] { app->setPrompts(previous); });
    ScriptedPrompts prompts;
    app->setPrompts(&prompts);
    Thrower thrower(suiteError);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(u"^Erro não tratado ao entregar o "
                                                           u"evento 1000 a QObject: "_s +
                                                           QRegularExpression::escape(shown)));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&thrower);
    QCOMPARE(prompts.messages(), QStringList{shown});
    QCOMPARE(prompts.asked.first().icon, Prompts::Icon::Error);
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&thrower);
    QCOMPARE(thrower.delivered, 2);
}

void UiPiecesTest::busyCursorRestoredOnEveryExit()
{
    QVERIFY(!QGuiApplication::overrideCursor());
    {
        BusyCursor busy;
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    QVERIFY(!QGuiApplication::overrideCursor());
    try {
        BusyCursor outer;
        BusyCursor inner;
        throw DuvError(u"x"_s);
    } catch (const DuvError &) {
    }
    QVERIFY(!QGuiApplication::overrideCursor());
}

void UiPiecesTest::scriptedPromptsAnswerInOrderThenDefaults()
{
    ScriptedPrompts prompts;
    prompts.answer(Prompts::Answer::No).answer(u"12"_s).cancel();
    QVERIFY(!prompts.askYesNo(nullptr, u"Atenção"_s, u"Continua?"_s));
    QCOMPARE(prompts.inputText(nullptr, u"Ir para linha"_s, u"Linha:"_s, {}), u"12"_s);
    QCOMPARE(prompts.openFileName(nullptr, u"Abrir"_s, {}, u"Texto|*.txt"_s), QString());
    QCOMPARE(prompts.unscripted, 0);
    // Empty queue: the box's default button, a cancelled input.
    QCOMPARE(prompts.message(nullptr, u"c"_s, u"t"_s, Prompts::Icon::Warning,
                             Prompts::Buttons::YesNo, Prompts::Answer::No),
             Prompts::Answer::No);
    QCOMPARE(prompts.inputText(nullptr, u"c"_s, u"p"_s, u"i"_s), std::nullopt);
    QCOMPARE(prompts.unscripted, 2);
    QCOMPARE(prompts.asked.size(), 5);
    QCOMPARE(prompts.asked[2].filter, u"Texto|*.txt"_s);
    QCOMPARE(prompts.messages(), (QStringList{u"Continua?"_s, u"t"_s}));
}

void UiPiecesTest::qtFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qt");
    QTest::newRow("patterns already in description")
        << u"Arquivo texto (*.txt)|*.txt"_s << u"Arquivo texto (*.txt)"_s;
    QTest::newRow("bare description") << u"Tabelas|*.cds;*.xml"_s << u"Tabelas (*.cds *.xml)"_s;
    QTest::newRow("two entries") << u"Texto|*.txt|Tudo|*.log"_s << u"Texto (*.txt);;Tudo (*.log)"_s;
    QTest::newRow("patterns in the description the system's way, listed once")
        << u"Planilha CSV (*.csv;*.txt)|*.csv;*.txt"_s << u"Planilha CSV (*.csv *.txt)"_s;
#ifndef Q_OS_WIN
    QTest::newRow("all files lists names without a dot too")
        << u"All files (*.*)|*.*"_s << u"All files (*)"_s;
#endif
}

void UiPiecesTest::qtFilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, qt);
    QCOMPARE(QtPrompts::qtFilter(filter), qt);
}

void UiPiecesTest::loneCarriageReturnBreaksTheLine()
{
    QCOMPARE(QtPrompts::shownText(u"Texto não encontrado!\rDeseja Continuar do Início?"_s),
             u"Texto não encontrado!\nDeseja Continuar do Início?"_s);
    QCOMPARE(QtPrompts::shownText(u"a\r\nb\nc"_s), u"a\nb\nc"_s);
}

void UiPiecesTest::coreMessageBelongsToTheActiveWindow()
{
    QCOMPARE(QtPrompts::parentFor(nullptr), nullptr);

    QWidget window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QWidget other;
    QCOMPARE(QtPrompts::parentFor(&other), &other);

    // A box raised by a core (no parent given) is shown over the window.
    QWidget *boxParent = nullptr;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&boxParent] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(top);
            if (box && box->isVisible()) {
                boxParent = box->parentWidget();
                box->accept();
            }
        }
    });
    closer.start(10);
    QtPrompts prompts;
    prompts.inform(nullptr, u"Título"_s, u"Texto"_s);
    QCOMPARE(boxParent, &window);
}

void UiPiecesTest::messageBoxFitsItsCaption()
{
    const QString caption = u"Corrige CRLF - Verificador de fim de linha 1.0"_s;
    QMessageBox box(QMessageBox::NoIcon, caption, u"Terminou"_s, QMessageBox::Ok);
    const int before = box.sizeHint().width();
    QtPrompts::fitToCaption(box);
    QFont bold = box.font();
    bold.setBold(true);
    QVERIFY(box.sizeHint().width() > before);
    QVERIFY(box.sizeHint().width() >= QFontMetrics(bold).horizontalAdvance(caption) + 100);
}

void UiPiecesTest::portugueseWhateverTheSystem()
{
    QLocale::setDefault(QLocale::c());
    Application::usePortuguese();
    QCOMPARE(QLocale().name(), u"pt_BR"_s);
    QCOMPARE(QLocale().monthName(12), u"dezembro"_s);
    QCalendarWidget calendar;
    QCOMPARE(calendar.locale().name(), u"pt_BR"_s);
    const QStringList folders = Application::translationFolders();
    if (std::none_of(folders.cbegin(), folders.cend(), [](const QString &folder) {
            return QFileInfo::exists(folder + u"/qtbase_pt_BR.qm"_s);
        }))
        QSKIP("Qt's Portuguese translation is not installed");
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), u"Procurar em:"_s);
}

// The pickers are the system's own dialog where it has one (never forced
// to Qt's); where it has none (here), Qt's, whose folders are "Pasta" and
// whose dates are written as in Brazil.
void UiPiecesTest::fileDialogsAreTheSystemsOrQtsInPortuguese()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"Dados"_s));
    const QString folder = dir.filePath(u"Dados"_s);
    const auto dialog = QtPrompts::fileDialog(nullptr, u"Abrir"_s, dir.filePath(u"nota.txt"_s),
                                              u"Arquivo texto (*.txt)|*.txt"_s);
    QVERIFY(!dialog->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());

    QAbstractProxyModel *shown = dialog->proxyModel();
    QVERIFY(shown);
    auto *files = qobject_cast<QFileSystemModel *>(shown->sourceModel());
    QVERIFY(files);
    QTRY_VERIFY(files->index(folder).isValid());
    const QModelIndex name = shown->mapFromSource(files->index(folder));
    QCOMPARE(name.siblingAtColumn(2).data().toString(), u"Pasta"_s);
    QCOMPARE(name.siblingAtColumn(3).data().toString(),
             QLocale(QLocale::Portuguese, QLocale::Brazil)
                 .toString(QFileInfo(folder).lastModified(), QLocale::ShortFormat));
}

// The real boxes and pickers, answered by clicks and typing as a user
// answers them: what the user chose is what the caller gets.
void UiPiecesTest::realDialogsGiveTheUsersAnswer()
{
    QtPrompts prompts;
    {
        QString caption;
        QString text;
        ModalAnswer<QMessageBox> clickNo([&](QMessageBox &box) {
            caption = box.windowTitle();
            text = box.text();
            QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
        });
        QCOMPARE(prompts.message(nullptr, u"Título"_s, u"Excluir registro?"_s,
                                 Prompts::Icon::Question, Prompts::Buttons::YesNo,
                                 Prompts::Answer::Yes),
                 Prompts::Answer::No);
        QVERIFY(clickNo.answered());
        QCOMPARE(caption, u"Título"_s);
        QCOMPARE(text, u"Excluir registro?"_s);
    }
    {
        ModalAnswer<QInputDialog> typeName([](QInputDialog &box) {
            auto *edit = box.findChild<QLineEdit *>();
            QVERIFY(edit);
            edit->selectAll();
            QTest::keyClicks(edit, u"Produto 2"_s);
            box.accept();
        });
        QCOMPARE(prompts.inputText(nullptr, u"Título"_s, u"Nome:"_s, u"antigo"_s),
                 std::optional<QString>(u"Produto 2"_s));
    }
    {
        ModalAnswer<QInputDialog> cancel([](QInputDialog &box) { box.reject(); });
        QCOMPARE(prompts.inputText(nullptr, u"Título"_s, u"Nome:"_s, QString()), std::nullopt);
    }
    QTemporaryDir dir;
    const QString existing = dir.filePath(u"nota.txt"_s);
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    {
        ModalAnswer<QFileDialog> typeName([](QFileDialog &dialog) {
            auto *edit = dialog.findChild<QLineEdit *>(u"fileNameEdit"_s);
            QVERIFY(edit);
            edit->clear();
            QTest::keyClicks(edit, u"nota.txt"_s);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QCOMPARE(QFileInfo(prompts.openFileName(nullptr, u"Abrir"_s, dir.path(),
                                                u"Arquivo texto (*.txt)|*.txt"_s)),
                 QFileInfo(existing));
        QVERIFY(typeName.answered());
    }
    {
        ModalAnswer<QFileDialog> cancel([](QFileDialog &dialog) { dialog.reject(); });
        QCOMPARE(prompts.saveFileName(nullptr, u"Salvar"_s, existing, u"Todos (*.*)|*.*"_s),
                 QString());
    }
}

void UiPiecesTest::programIconAtEveryShippedSize_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("colouredBadge");
    QTest::newRow("viewer") << u"DUVViewer"_s << true;
    QTest::newRow("inventory") << u"DUV_Inventario"_s << true;
    QTest::newRow("repair") << u"RecuperaTabelas"_s << true;
    QTest::newRow("line ends") << u"CRLF"_s << true;
    // The command line has no window; this test carries its picture, the one
    // its Windows .ico is made of, to see that it draws. Its badge is grey.
    QTest::newRow("command line") << u"duvtool"_s << false;
}

// Each program's icon holds a picture drawn at every size the window icon
// and the Windows .ico are made at, not one scaled from another: a sheet on
// a transparent ground with the program's coloured badge.
void UiPiecesTest::programIconAtEveryShippedSize()
{
    QFETCH(QString, program);
    QFETCH(bool, colouredBadge);
    const QIcon icon = ResourceIcons::program(program);
    QVERIFY(!icon.isNull());
    const QList<QSize> shipped{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {256, 256}};
    QList<QSize> available = icon.availableSizes();
    std::sort(available.begin(), available.end(),
              [](QSize a, QSize b) { return a.width() < b.width(); });
    QCOMPARE(available, shipped);
    for (const QSize &size : shipped) {
        const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), size);
        int opaque = 0;
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() < 128)
                    continue;
                ++opaque;
                if (std::max({c.red(), c.green(), c.blue()}) -
                        std::min({c.red(), c.green(), c.blue()}) >
                    40)
                    ++coloured;
            }
        }
        const int area = size.width() * size.height();
        QVERIFY2(opaque > area / 2 && opaque < area, qPrintable(QString::number(opaque)));
        if (colouredBadge)
            QVERIFY2(coloured > area / 10, qPrintable(QString::number(coloured)));
    }
    QVERIFY(ResourceIcons::program(u"Desconhecido"_s).isNull());
}

DUV_WINDOW_TEST_MAIN(UiPiecesTest)
#include "UiPiecesTest.moc"
