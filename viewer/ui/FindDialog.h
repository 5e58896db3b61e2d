#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace viewer::ui {

/// The modeless find dialog, and in its replace form the find-and-replace
/// dialog. It only collects the texts and tells which button was pressed;
/// the window searches. The search ignores case and matches inside words,
/// downwards, so the dialog offers no choices for those.
class FindDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Mode
    {
        Find,
        Replace
    };

    explicit FindDialog(Mode mode, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    QString findText() const;
    void setFindText(const QString &text);
    QString replaceText() const;

    /// Shows the dialog beside its window, or brings it to the front.
    void showModeless();

    QLineEdit *FindEdit;
    QLineEdit *ReplaceEdit = nullptr; // only in the replace form
    QPushButton *FindButton;
    QPushButton *ReplaceButton = nullptr;
    QPushButton *ReplaceAllButton = nullptr;
    QPushButton *CancelButton;

signals:
    void findRequested();
    void replaceRequested();
    void replaceAllRequested();

protected:
    /// Enter in a text box means "Localizar próxima", whichever button had
    /// the focus before (a button that had it stays the dialog's default
    /// when the dialog is shown again); on a focused button Enter presses
    /// that button.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateButtons();

    Mode m_mode;
};

} // namespace viewer::ui
