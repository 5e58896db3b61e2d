/*
 * Builds the program's objects in the order they depend on each other and takes them down in
 * reverse. start() shows the about box, whose button leads to openMainWindow(); there the store
 * comes first, then the import that uses it, then the window that shows both, then the text file
 * dialog as the window's child. All of it happens on the GUI thread.
 */
#include "InventarioApp.h"

#include "AboutBox.h"
#include "GerarTextoDialog.h"
#include "InventarioWindow.h"
#include "Prompts.h"
#include "ResourceIcons.h"
#include "SingleInstanceGuard.h"
#include "TDM.h"

#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace inventario::ui {

QString InventarioApp::applicationTitle()
{
    return u"Inventário DUV 1.0.7 - 20060324"_s;
}

QString InventarioApp::oneInstanceIdentifier()
{
    return u"Inventario"_s;
}

QString InventarioApp::oneInstanceMessage()
{
    return u"Este programa já está rodando!"_s;
}

QIcon InventarioApp::programIcon()
{
    return ResourceIcons::program(u"DUV_Inventario"_s);
}

bool InventarioApp::claimSingleInstance(SingleInstanceGuard &guard, Prompts &prompts)
{
    if (guard.claim())
        return true;
    prompts.message(nullptr, applicationTitle(), oneInstanceMessage(), Prompts::Icon::Warning);
    return false;
}

InventarioApp::InventarioApp(Prompts &prompts, Opener &opener, InventoryFolders folders,
                             QString startDuvFolder)
    : m_prompts(prompts), m_opener(opener), m_workerPrompts(prompts),
      m_storeEvents(m_workerPrompts), m_importEvents(m_workerPrompts),
      m_folders(std::move(folders)), m_startDuvFolder(std::move(startDuvFolder)),
      m_aboutBox(std::make_unique<TAboutBox>(applicationTitle(), programIcon()))
{
    connect(m_aboutBox->OKButton, &QPushButton::clicked, this, &InventarioApp::openMainWindow);
}

InventarioApp::~InventarioApp()
{
    // The windows go before the store and the import they show.
    m_aboutBox.reset();
    // Deletes the text file dialog too, as the window is its parent; m_frmGerarTexto must not be
    // used after this.
    m_form1.reset();
}

void InventarioApp::start()
{
    m_aboutBox->show();
}

void InventarioApp::openMainWindow()
{
    // Everything below is made once; a later call only shows the existing window.
    if (!m_form1) {
        m_dm = std::make_unique<TDM>(m_storeEvents, m_folders.dataFolder);
        m_duv = std::make_unique<DuvImport>(m_workerPrompts, m_importEvents, *m_dm);
        m_form1 = std::make_unique<TForm1>(m_prompts, m_opener, *m_dm, *m_duv, m_folders,
                                           m_startDuvFolder);
        // The run belongs to the window, so it can be set only now, although the store and the
        // import were already built on m_workerPrompts.
        m_workerPrompts.setRun(&m_form1->workerRun());
        m_frmGerarTexto = new TfrmGerarTexto(m_prompts, m_opener, *m_dm, *m_duv, m_form1.get());
        m_form1->setGerarTextoDialog(m_frmGerarTexto);
        connect(m_frmGerarTexto, &TfrmGerarTexto::itemChosen, m_form1.get(), &TForm1::goToItem);
        m_form1->showMaximized();
    } else {
        m_form1->show();
    }
    m_aboutBox->hide();
}

void InventarioApp::bringToFront()
{
    QWidget *window = m_form1 ? static_cast<QWidget *>(m_form1.get()) : m_aboutBox.get();
    // Only the minimized flag is cleared, so a maximized window comes back maximized.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace inventario::ui
