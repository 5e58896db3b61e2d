// Draws DUV_Inventario's windows on a demo installation and saves a picture
// of each page and of the text-file dialog, as the README shows them. Run
// it on a real display or under a virtual one:
//
//   xvfb-run -a -s '-screen 0 1280x900x24' inventario_screenshots docs

#include "AboutBox.h"
#include "DuvImport.h"
#include "GerarTextoDialog.h"
#include "InventarioApp.h"
#include "InventarioWindow.h"
#include "Opener.h"
#include "TDM.h"

#include "Application.h"
#include "DemoInstallation.h"
#include "ScriptedPrompts.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace DuvInventario;

namespace {

struct NoOpener : Opener
{
    bool openInBrowser(const QString &) override { return true; }
    bool openInTextViewer(const QString &) override { return true; }
    bool openFolder(const QString &) override { return true; }
};

void save(QWidget *widget, const QString &file)
{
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
    form.resize(1200, 760);
    save(&form, out + u"/inventario-contribuintes.png"_s);

    form.duvImport().movementList().setRecNo(2);
    form.openMovement();
    form.DBGrid1TitleClick(1);
    save(&form, out + u"/inventario-itens.png"_s);
    form.PageControl1->setCurrentWidget(form.TabSheet2);
    save(&form, out + u"/inventario-produtos-duv.png"_s);
    form.PageControl1->setCurrentWidget(form.TabSheet3);
    save(&form, out + u"/inventario-inventario-duv.png"_s);

    TfrmGerarTexto &dialog = *program.frmGerarTexto();
    dialog.cbPerFiscal->setCurrentIndex(0);
    dialog.cbAnoPerFiscal->setCurrentText(u"2006"_s);
    dialog.show();
    dialog.generate();
    save(&dialog, out + u"/inventario-gerar-texto.png"_s);
    dialog.hide();
    return prompts.asked.isEmpty() ? 0 : 1;
}
