#include "QtPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTreeView>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

QMessageBox::StandardButton toButton(Prompts::Answer answer)
{
    switch (answer) {
    case Prompts::Answer::Ok:
        return QMessageBox::Ok;
    case Prompts::Answer::Cancel:
        return QMessageBox::Cancel;
    case Prompts::Answer::Yes:
        return QMessageBox::Yes;
    case Prompts::Answer::No:
        return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

QMessageBox::Icon toIcon(Prompts::Icon icon)
{
    switch (icon) {
    case Prompts::Icon::NoIcon:
        return QMessageBox::NoIcon;
    case Prompts::Icon::Information:
        return QMessageBox::Information;
    case Prompts::Icon::Warning:
        return QMessageBox::Warning;
    case Prompts::Icon::Error:
        return QMessageBox::Critical;
    case Prompts::Icon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

/// The files of Qt's file dialog with the types of folders and the dates
/// in the programs' language: Qt writes "Folder" whatever the language, and
/// the dates in the system's.
class PortugueseFileModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case TypeColumn: {
            const QFileInfo info = files->fileInfo(source);
            if (info.isRoot())
                return u"Unidade"_s;
            if (info.isDir())
                return u"Pasta"_s;
            break;
        }
        case DateColumn:
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    // QFileSystemModel's columns: name, size, type, date modified.
    static constexpr int TypeColumn = 2;
    static constexpr int DateColumn = 3;
};

} // namespace

QWidget *QtPrompts::parentFor(QWidget *parent)
{
    if (parent)
        return parent;
    if (QWidget *active = QApplication::activeModalWidget())
        return active;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    // No window has the focus (the application is in the background): the
    // first visible main window, so the box still belongs to the program.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->isWindow() && !top->windowFlags().testFlag(Qt::ToolTip) &&
            top->windowType() != Qt::Popup)
            return top;
    }
    return nullptr;
}

Prompts::Answer QtPrompts::message(QWidget *parent, const QString &caption, const QString &text,
                                   Icon icon, Buttons buttons, Answer defaultAnswer)
{
    QMessageBox::StandardButtons standard;
    Answer closed = Answer::Ok;
    switch (buttons) {
    case Buttons::Ok:
        standard = QMessageBox::Ok;
        break;
    case Buttons::OkCancel:
        standard = QMessageBox::Ok | QMessageBox::Cancel;
        closed = Answer::Cancel;
        break;
    case Buttons::YesNo:
        standard = QMessageBox::Yes | QMessageBox::No;
        closed = Answer::No;
        break;
    case Buttons::YesNoCancel:
        standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        closed = Answer::Cancel;
        break;
    }
    QMessageBox box(toIcon(icon), caption, shownText(text), standard, parentFor(parent));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(toButton(defaultAnswer));
    fitToCaption(box);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return closed;
    }
}

std::optional<QString> QtPrompts::inputText(QWidget *parent, const QString &caption,
                                            const QString &prompt, const QString &initial)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(parentFor(parent), caption, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::unique_ptr<QFileDialog> QtPrompts::fileDialog(QWidget *parent, const QString &title,
                                                   const QString &initial, const QString &filter)
{
    auto dialog =
        std::make_unique<QFileDialog>(parentFor(parent), title, QString(), qtFilter(filter));
    // The system's own dialog where it has one (on Windows, with the
    // Desktop, Documents and Downloads the user knows); elsewhere Qt's, whose
    // folder types and dates are given in Portuguese (a proxy model has no
    // effect on a system dialog).
    dialog->setProxyModel(new PortugueseFileModel(dialog.get()));
    // Wide enough for the names, types and dates in full.
    if (auto *details = dialog->findChild<QTreeView *>(u"treeView"_s))
        details->header()->resizeSection(
            3, details->fontMetrics().horizontalAdvance(u"00/00/0000 00:00"_s) + 24);
    dialog->resize(std::max(dialog->sizeHint().width(), 820),
                   std::max(dialog->sizeHint().height(), 480));
    const QFileInfo info(initial);
    if (initial.isEmpty() || info.isDir()) {
        dialog->setDirectory(startIn(initial));
    } else {
        dialog->setDirectory(info.absolutePath());
        dialog->selectFile(info.fileName());
    }
    return dialog;
}

namespace {

QString chosen(QFileDialog &dialog)
{
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

} // namespace

QString QtPrompts::openFileName(QWidget *parent, const QString &title, const QString &initial,
                                const QString &filter)
{
    const auto dialog = fileDialog(parent, title, initial, filter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return chosen(*dialog);
}

QString QtPrompts::saveFileName(QWidget *parent, const QString &title, const QString &initial,
                                const QString &filter)
{
    const auto dialog = fileDialog(parent, title, initial, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The suite's save dialogs never ask before overwriting; the windows that
    // want a question ask it themselves.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    return chosen(*dialog);
}

QString QtPrompts::existingDirectory(QWidget *parent, const QString &title, const QString &initial)
{
    const auto dialog = fileDialog(parent, title, initial, QString());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return chosen(*dialog);
}

void QtPrompts::fitToCaption(QMessageBox &box)
{
    // The caption's width in the title font (about the widget font, a
    // little bolder), plus room for the window icon and the title buttons.
    QFont font = box.font();
    font.setBold(true);
    constexpr int TitleBarExtras = 140;
    const int wanted = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + TitleBarExtras;
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

QString QtPrompts::qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QString patterns = QString(parts[i + 1]).replace(u';', u' ').trimmed();
#ifndef Q_OS_WIN
        // On Windows "*.*" lists every file; elsewhere only names with a dot.
        if (patterns == u"*.*"_s) {
            patterns = u"*"_s;
            if (description.endsWith(u"(*.*)"_s))
                description = description.chopped(5) + u"(*)"_s;
        }
#endif
        // Qt reads the patterns from the last parentheses of the entry; a
        // description that lists them the system's way, "(*.csv;*.txt)",
        // lists them Qt's way instead of twice.
        const QString listed = u'(' + QString(parts[i + 1]).trimmed() + u')';
        if (listed != u"()"_s && description.endsWith(listed))
            description = description.chopped(listed.size()).trimmed();
        if (description.endsWith(u'(' + patterns + u')'))
            entries << description;
        else
            entries << description + u" ("_s + patterns + u')';
    }
    return entries.join(u";;"_s);
}
