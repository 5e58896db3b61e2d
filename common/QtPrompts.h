#pragma once

#include "Prompts.h"

#include <memory>

class QFileDialog;
class QMessageBox;

/// Prompts shown with Qt's message boxes, input dialog and file dialogs.
class QtPrompts : public Prompts
{
public:
    Answer message(QWidget *parent, const QString &caption, const QString &text, Icon icon,
                   Buttons buttons, Answer defaultAnswer) override;
    std::optional<QString> inputText(QWidget *parent, const QString &caption, const QString &prompt,
                                     const QString &initial) override;
    QString openFileName(QWidget *parent, const QString &title, const QString &initial,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &title, const QString &initial,
                         const QString &filter) override;
    QString existingDirectory(QWidget *parent, const QString &title,
                              const QString &initial) override;

    /// The window a box is shown over: the given parent, or when there is
    /// none (a core's message) the active modal dialog or window, or else
    /// the first visible top-level window; nullptr when no window is shown.
    static QWidget *parentFor(QWidget *parent);

    /// "Arquivo texto (*.txt)|*.txt" in the form Qt's dialogs take:
    /// "Arquivo texto (*.txt)", entries separated by ";;".
    static QString qtFilter(const QString &filter);

    /// The file dialog of every picker: the system's own where the platform
    /// has one (Windows), otherwise Qt's, with folder types and dates in the
    /// programs' language; opened on `initial`, a folder or a file to
    /// select (with none, the documents folder). The caller owns it and
    /// chooses its mode.
    static std::unique_ptr<QFileDialog> fileDialog(QWidget *parent, const QString &title,
                                                   const QString &initial, const QString &filter);

    /// Widens a message box so that its title bar shows the whole caption
    /// (title bars do not widen a box; "Terminou" alone would cut it).
    static void fitToCaption(QMessageBox &box);
};
