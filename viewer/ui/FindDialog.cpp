/*
 * Builds a find form or a replace form of one dialog, chosen once at construction, and turns
 * button clicks into signals. Whoever receives a signal reads the texts back through findText()
 * and replaceText(). The content of the find box decides which action buttons are enabled, and a
 * plain Enter outside a button is turned into a click on the find button. In the find form the
 * replace widgets stay null, so the shared methods test for them before use.
 */
#include "FindDialog.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace viewer::ui {

FindDialog::FindDialog(Mode mode, QWidget *parent) : QDialog(parent), m_mode(mode)
{
    const bool replacing = mode == Mode::Replace;
    setObjectName(replacing ? u"ReplaceDialog1"_s : u"FindDialog1"_s);
    setWindowTitle(replacing ? u"Substituir"_s : u"Localizar"_s);
    setModal(false);

    auto *fields = new QGridLayout;
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName(u"FindEdit"_s);
    auto *findLabel = new QLabel(u"&Localizar:"_s, this);
    findLabel->setBuddy(FindEdit);
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(FindEdit, 0, 1);
    if (replacing) {
        ReplaceEdit = new QLineEdit(this);
        ReplaceEdit->setObjectName(u"ReplaceEdit"_s);
        auto *replaceLabel = new QLabel(u"Substituir p&or:"_s, this);
        replaceLabel->setBuddy(ReplaceEdit);
        fields->addWidget(replaceLabel, 1, 0);
        fields->addWidget(ReplaceEdit, 1, 1);
    }
    fields->setRowStretch(2, 1);

    auto *buttons = new QVBoxLayout;
    FindButton = new QPushButton(u"Localizar &próxima"_s, this);
    FindButton->setObjectName(u"FindButton"_s);
    FindButton->setDefault(true);
    buttons->addWidget(FindButton);
    connect(FindButton, &QPushButton::clicked, this, &FindDialog::findRequested);
    if (replacing) {
        ReplaceButton = new QPushButton(u"&Substituir"_s, this);
        ReplaceButton->setObjectName(u"ReplaceButton"_s);
        ReplaceAllButton = new QPushButton(u"Substituir &tudo"_s, this);
        ReplaceAllButton->setObjectName(u"ReplaceAllButton"_s);
        buttons->addWidget(ReplaceButton);
        buttons->addWidget(ReplaceAllButton);
        connect(ReplaceButton, &QPushButton::clicked, this, &FindDialog::replaceRequested);
        connect(ReplaceAllButton, &QPushButton::clicked, this, &FindDialog::replaceAllRequested);
    }
    CancelButton = new QPushButton(u"Cancelar"_s, this);
    CancelButton->setObjectName(u"CancelButton"_s);
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
    connect(FindEdit, &QLineEdit::textChanged, this, &FindDialog::updateButtons);
    // Called once by hand because textChanged comes only with a change and the box starts empty.
    // It must run after the buttons are created, since it enables or disables them.
    updateButtons();
    setMinimumWidth(380);
}

QString FindDialog::findText() const
{
    return FindEdit->text();
}

void FindDialog::setFindText(const QString &text)
{
    FindEdit->setText(text);
}

QString FindDialog::replaceText() const
{
    // The find form has no replace box, so it gives a null string.
    return ReplaceEdit ? ReplaceEdit->text() : QString();
}

void FindDialog::showModeless()
{
    show();
    raise();
    activateWindow();
    // The old text is left selected, so typing replaces it at once.
    FindEdit->setFocus();
    FindEdit->selectAll();
    FindButton->setDefault(true);
}

void FindDialog::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The Enter key of the number pad carries KeypadModifier, so that one is masked out. Enter
    // with Shift, Ctrl or Alt goes on to QDialog.
    const bool noModifier = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter && noModifier && !qobject_cast<QPushButton *>(focusWidget())) {
        if (FindButton->isEnabled())
            FindButton->click();
        // Accepted even when the find button is disabled, so Enter with an empty box does nothing
        // and does not reach QDialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FindDialog::updateButtons()
{
    const bool any = !FindEdit->text().isEmpty();
    FindButton->setEnabled(any);
    // The two replace buttons are created together, so testing one covers both.
    if (ReplaceButton) {
        ReplaceButton->setEnabled(any);
        ReplaceAllButton->setEnabled(any);
    }
}

} // namespace viewer::ui
