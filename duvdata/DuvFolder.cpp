/*
 * Forms the paths of DUV's folders and tables from the one stored path. Each lookup starts from
 * its parent folder's method and passes the next name through CaseInsensitiveName, so a path is
 * worked out again on every call and nothing is cached. Movement folders take their name from
 * movementStem(), which refuses unsuitable values before any path is built.
 */
#include "DuvFolder.h"

#include "CaseInsensitiveName.h"
#include "DuvError.h"
#include "DuvNames.h"

#include <QDir>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

/// Why `part` cannot stand inside a file name without leading the path out
/// of its folder, or a null string when it can.
QString unsafeReason(QStringView part)
{
    for (const QChar ch : part) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            return u"contém caracteres de controle"_s;
        if (ch == u'/' || ch == u'\\')
            return u"contém uma barra (\"/\" ou \"\\\")"_s;
        if (ch == u':')
            return u"contém dois-pontos (\":\"), como o de uma unidade de disco"_s;
    }
    // Looked for anywhere in the text, not just as a whole name: "18..5" is refused, while a
    // single dot as in "18.5" passes.
    if (part.contains(u".."))
        return u"contém \"..\""_s;
    // A null string, which callers test with isNull(), means there is no objection. Empty text
    // also ends here.
    return {};
}

/// The value as the user should read it in a message: control characters
/// spelled out as <0xNN>.
QString shown(const QString &value)
{
    // A tab becomes "<0x09>", so the message shows a character that would otherwise be invisible
    // or break the line.
    QString text;
    for (const QChar ch : value) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            text += u"<0x%1>"_s.arg(
                QString::number(ch.unicode(), 16).toUpper().rightJustified(2, u'0'));
        else
            text += ch;
    }
    return text;
}

} // namespace

DuvFolder::DuvFolder(QString path) : m_path(std::move(path)) {}

QString DuvFolder::defaultPath()
{
#ifdef Q_OS_WIN
    return u"C:\\Arquivos de programas\\Korvani\\DUV"_s;
#else
    return CaseInsensitiveName::resolve(QDir::homePath() + u"/.wine/drive_c"_s,
                                        {u"Arquivos de programas"_s, u"Korvani"_s, u"DUV"_s});
#endif
}

QString DuvFolder::movementStem(const QString &registration, const QString &period)
{
    if (const QString why = unsafeReason(registration); !why.isNull()) {
        throw DuvError(u"A inscrição estadual \"%1\" lida do DUV não pode formar o nome de uma "
                       u"pasta de movimento: %2."_s.arg(shown(registration), why));
    }
    // Characters 3-6 and 1-2 of MMYYYY; a shorter text gives what it has.
    const QString yearMonth = period.mid(2, 4) + period.left(2);
    // The rearranged text is checked, not the period as read, because swapping the parts can bring
    // two dots together: ".1200." gives "200..1". Characters after the sixth never reach the name
    // and are not examined.
    if (const QString why = unsafeReason(yearMonth); !why.isNull()) {
        throw DuvError(u"O período fiscal \"%1\" lido do DUV não pode formar o nome de uma "
                       u"pasta de movimento: %2."_s.arg(shown(period), why));
    }
    return registration + u'_' + yearMonth;
}

QString DuvFolder::dataFolder() const
{
    return CaseInsensitiveName::path(m_path, DuvNames::DataFolder);
}

QString DuvFolder::cleanCopyFolder() const
{
    return CaseInsensitiveName::path(dataFolder(), DuvNames::CleanCopyFolder);
}

QString DuvFolder::dataTable(const QString &name) const
{
    return CaseInsensitiveName::path(dataFolder(), name);
}

QString DuvFolder::cleanTable(const QString &name) const
{
    return CaseInsensitiveName::path(cleanCopyFolder(), name);
}

QString DuvFolder::movementFolder(const QString &registration, const QString &period) const
{
    // movementStem() throws before the name is looked up in the data folder.
    return CaseInsensitiveName::path(dataFolder(), movementStem(registration, period));
}

QString DuvFolder::movementTable(const QString &registration, const QString &period,
                                 const QString &name) const
{
    return CaseInsensitiveName::path(movementFolder(registration, period), name);
}

QString DuvFolder::subFolderTable(const QString &folderName, const QString &name) const
{
    // The inner call finds the folder's real spelling first; the table is then looked up inside
    // it.
    return CaseInsensitiveName::path(CaseInsensitiveName::path(dataFolder(), folderName), name);
}

QStringList DuvFolder::subFolderNames() const
{
    QStringList names = QDir(dataFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The second comparison matters where the file system is case-sensitive: "18A" and "18a" can
    // exist side by side, and would otherwise compare as equal and have no fixed order.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}
