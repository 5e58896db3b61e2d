// Draws DUV_Inventario's windows on a demo installation and saves a picture
// of each page and of the text-file dialog, as the README shows them. Run
// it on a real display or under a virtual one:
//
//   xvfb-run -a -s '-screen 0 1280x900x24' inventario_screenshots docs

#include "AboutBox.h"
#include "DuvImport.h"
#include "GenerationProblemsDialog.h"
#include "GerarTextoDialog.h"
#include "InventarioApp.h"
#include "InventarioWindow.h"
#include "ItemSheetImport.h"
#include "MovementChoiceDialog.h"
#include "MovementCopy.h"
#include "Opener.h"
#include "SheetImportDialog.h"
#include "TDM.h"
#include "TableGrid.h"
#include "TableModel.h"

#include "Application.h"
#include "DemoInstallation.h"
#include "ModalDialogs.h"
#include "ScriptedPrompts.h"
#include "Windows1252.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace inventario;
using namespace inventario::ui;

namespace {

// Reports success without starting a browser, viewer or file manager, so the run needs nobody at
// the screen.
struct NoOpener : Opener
{
    bool openInBrowser(const QString &) override { return true; }
    bool openInTextViewer(const QString &) override { return true; }
    bool openFolder(const QString &) override { return true; }
};

void save(QWidget *widget, const QString &file)
{
    // Runs the event loop for 300 ms, so that pending layout and paint events are handled before
    // the widget is grabbed.
    QTest::qWait(300);
    widget->grab().save(file);
    qInfo("%s", qUtf8Printable(file));
}

} // namespace

int main(int argc, char **argv)
{
    Application app(argc, argv, InventarioApp::applicationTitle());
    const QString out = app.arguments().value(1, u"."_s);
    QDir().mkpath(out);

    QTemporaryDir duvDir, programDir;
    QDir(programDir.path()).mkdir(u"Dados"_s);
    QDir(programDir.path()).mkdir(u"TXT"_s);
    DemoInstallation::write(duvDir.path());

    ScriptedPrompts prompts;
    NoOpener opener;
    InventarioApp program(prompts, opener, {programDir.path(), programDir.path(), false},
                          duvDir.path());
    program.start();
    save(&program.aboutBox(), out + u"/inventario-sobre.png"_s);
    program.aboutBox().OKButton->click();

    TForm1 &form = *program.form1();
    form.showNormal();
    // Its usual size, or the screen's on a smaller one (1024 x 768).
    form.resize(QSize(1200, 760).boundedTo(form.screen()->availableGeometry().size()));
    save(&form, out + u"/inventario-contribuintes.png"_s);

    // Another taxpayer's movement opened before: one more to copy from below.
    form.DBGrid4->tableModel()->setCurrentRow(form.duvImport().movementList().rowCount() - 1);
    form.openMovement();
    form.DBGrid4->tableModel()->setCurrentRow(2);
    form.openMovement();
    form.DBGrid1TitleClick(1);
    save(&form, out + u"/inventario-itens.png"_s);
    form.PageControl1->setCurrentWidget(form.TabSheet2);
    save(&form, out + u"/inventario-produtos-duv.png"_s);
    form.PageControl1->setCurrentWidget(form.TabSheet3);
    save(&form, out + u"/inventario-inventario-duv.png"_s);

    // The dialog starts on the movement's period.
    TfrmGerarTexto &dialog = *program.frmGerarTexto();
    dialog.show();
    {
        // What it lists before writing (the demo has items held by others),
        // then written all the same.
        ModalAnswer<GenerationProblemsDialog> list([&out](GenerationProblemsDialog &d) {
            save(&d, out + u"/inventario-gerar-texto-lista.png"_s);
            d.writeButton->click();
        });
        dialog.generate();
        (void)QTest::qWaitFor([&] { return !dialog.isWorking(); }, 60000);
    }
    save(&dialog, out + u"/inventario-gerar-texto.png"_s);
    // Its list of years open: the whole screen, where the list is drawn.
    dialog.cbAnoPerFiscal->showPopup();
    QTest::qWait(300);
    dialog.screen()->grabWindow(0).save(out + u"/inventario-gerar-texto-anos.png"_s);
    dialog.cbAnoPerFiscal->hidePopup();
    dialog.hide();

    // "Importar planilha (CSV)...": the preview of a small stock list with a
    // refused row, a rounded value and a code the store has already.
    const Table &store = program.dm()->sqlcds7475();
    const QString sheetText = u"Código;Descrição;Unidade;Qtde;Preço unitário;Tipo\r\n"
                              u"P-100;Parafuso sextavado 3/8\";UN;1.500;0,35;1\r\n"
                              u"P-200;\"Tinta acrílica; branca 18 L\";LT;12;289,90;1\r\n"
                              u"P-300;Caixa de papelão 40x30;UN;abc;1,20;4\r\n"
                              u"P-400;Fita adesiva larga;RL;48;7,125;4\r\n"
                              u"P-500;Cola branca 1 kg;KG;-3;18,40;2\r\n"_s +
                              store.textAt(0, store.fieldIndex(TDM::Fields::CodProd)) +
                              u";Arroz tipo 1 (novo preço);PCT;100;11,30;1\r\n"_s;
    SheetImportDialog preview(
        prompts, ItemSheetImport::fromBytes(Windows1252::encode(sheetText), u"estoque.csv"_s),
        store, u"C:\\Planilhas\\estoque.csv"_s, &form);
    preview.show();
    save(&preview, out + u"/inventario-planilha.png"_s);
    preview.hide();

    // "Copiar itens de outro movimento...": from this movement, opened in
    // another period of the same taxpayer, the choice and the preview.
    const Table &list = form.duvImport().movementList();
    const QString ie = form.duvImport().openRegistration();
    const QString from = form.duvImport().openPeriod();
    for (int i = 0; i < list.rowCount(); ++i) {
        if (list.textAt(i, list.fieldIndex(DuvImport::IE)) == ie &&
            list.textAt(i, list.fieldIndex(DuvImport::PerFiscal)) != from) {
            form.DBGrid4->tableModel()->setCurrentRow(i);
            break;
        }
    }
    form.openMovement();
    const QList<MovementCopy::Source> sources =
        MovementCopy::sources(programDir.path(), list, form.duvImport().openRegistration(),
                              form.duvImport().openPeriod());
    MovementChoiceDialog choice(sources, &form);
    choice.show();
    save(&choice, out + u"/inventario-copiar-movimento.png"_s);
    choice.hide();
    const MovementCopy::Source &source = sources[choice.chosen()];
    SheetImportDialog copy(prompts,
                           MovementCopy::read(programDir.path(), source.ie, source.perFiscal),
                           source.shown(), store, &form);
    copy.replaceBox->setChecked(true);
    copy.zeroBox->setChecked(true);
    copy.show();
    save(&copy, out + u"/inventario-copiar-previa.png"_s);
    copy.hide();
    return prompts.asked.isEmpty() ? 0 : 1;
}
