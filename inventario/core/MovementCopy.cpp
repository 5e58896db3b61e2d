/*
 * Finds the movements whose inventory files lie in the program's Dados folder and loads the items
 * of one of them. sources() takes registration and period from the file names, looks up a name for
 * them in the movement list and sorts the result for display. read() then takes a registration and
 * period, as a Source holds them, locates the file through TDM, tries its lock, loads the table
 * and verifies its fields. Obstacles to reading are thrown as DuvError, while conditions that
 * merely make the items doubtful are gathered in Read::notice.
 */
#include "MovementCopy.h"

#include "CaseInsensitiveName.h"
#include "DuvError.h"
#include "DuvImport.h"
#include "FileLock.h"
#include "TDM.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace inventario {

namespace {

/// YYYYMM of a period MMYYYY: the order of periods.
QString periodKey(const QString &perFiscal)
{
    // Year before month makes text order equal to time order: "122023" becomes "202312", which
    // sorts before "202401" from "012024", although "12" is greater than "01".
    return perFiscal.mid(2, 4) + perFiscal.left(2);
}

QString describedMovement(const QString &ie, const QString &perFiscal)
{
    return u"%1 de %2/%3"_s.arg(ie, perFiscal.left(2), perFiscal.mid(2));
}

} // namespace

QString MovementCopy::Source::shownPeriod() const
{
    return perFiscal.left(2) + u'/' + perFiscal.mid(2);
}

QString MovementCopy::Source::shown() const
{
    return u"%1 - %2 - %3"_s.arg(name.isEmpty() ? u"(fora da lista do DUV)"_s : name, ie,
                                 shownPeriod());
}

QList<MovementCopy::Source> MovementCopy::sources(const QString &programFolder,
                                                  const Table &movementList, const QString &openIe,
                                                  const QString &openPeriod)
{
    // Names from DUV's list, by registration and period.
    QHash<QString, QString> names;
    const int razSoc = movementList.fieldIndex(DuvImport::RazSoc);
    const int ieField = movementList.fieldIndex(DuvImport::IE);
    const int period = movementList.fieldIndex(DuvImport::PerFiscal);
    // Without an active list holding the three fields, names stays empty and the movements are
    // still listed, just unnamed. Where two rows share registration and period, the later row's
    // name replaces the earlier one.
    if (movementList.isActive() && razSoc >= 0 && ieField >= 0 && period >= 0) {
        for (int i = 0; i < movementList.rowCount(); ++i)
            names.insert(movementList.textAt(i, ieField) + u'_' + movementList.textAt(i, period),
                         movementList.textAt(i, razSoc));
    }

    // For "123_202403_Inventario.cds" the captures are "123", "2024" and "03"; the period is put
    // together below month first, giving "032024". The greedy first group lets a registration
    // contain underscores itself.
    static const QRegularExpression inventoryName(u"^(.+)_(\\d{4})(\\d{2})_inventario\\.cds$"_s,
                                                  QRegularExpression::CaseInsensitiveOption);
    const QString data = CaseInsensitiveName::path(programFolder, u"Dados"_s);
    QList<Source> found;
    const QFileInfoList files = QDir(data).entryInfoList(QDir::Files);
    for (const QFileInfo &file : files) {
        const QRegularExpressionMatch match = inventoryName.match(file.fileName());
        if (!match.hasMatch())
            continue;
        Source source;
        source.ie = match.captured(1);
        source.perFiscal = match.captured(3) + match.captured(2);
        if (source.ie == openIe && source.perFiscal == openPeriod)
            continue;
        try {
            // The name must lead back to this very file.
            if (QFileInfo(TDM::inventoryFile(programFolder, source.ie, source.perFiscal))
                    .fileName()
                    .compare(file.fileName(), Qt::CaseInsensitive) != 0)
                continue;
        } catch (const DuvError &) {
            continue;
        }
        source.fileName = file.filePath();
        source.name = names.value(source.ie + u'_' + source.perFiscal);
        // With an empty openIe no source is put in the first group.
        source.sameTaxpayer = !openIe.isEmpty() && source.ie == openIe;
        found << source;
    }
    // Within the open registration the comparison goes straight to the period, as the registration
    // is the same throughout.
    std::sort(found.begin(), found.end(), [](const Source &a, const Source &b) {
        if (a.sameTaxpayer != b.sameTaxpayer)
            return a.sameTaxpayer;
        if (!a.sameTaxpayer) {
            // Named movements first, by name; then by registration.
            if (a.name.isEmpty() != b.name.isEmpty())
                return !a.name.isEmpty();
            if (const int byName = a.name.localeAwareCompare(b.name); byName != 0)
                return byName < 0;
            if (a.ie != b.ie)
                return a.ie < b.ie;
        }
        return periodKey(a.perFiscal) > periodKey(b.perFiscal);
    });
    return found;
}

MovementCopy::Read MovementCopy::read(const QString &programFolder, const QString &ie,
                                      const QString &perFiscal)
{
    const QString file = TDM::inventoryFile(programFolder, ie, perFiscal);
    const QString shownFile = QDir::toNativeSeparators(file);
    if (!QFileInfo(file).isFile())
        throw DuvError(u"O movimento %1 não tem inventário gravado neste programa (\"%2\"): "
                       u"nada foi copiado."_s.arg(describedMovement(ie, perFiscal), shownFile));
    Read read;
    // Held for the moment of reading, when nobody else holds it: no copy of
    // the tool then saves the file meanwhile.
    FileLock lock(TDM::lockFile(file));
    // The other outcomes of tryLock() neither stop the reading nor add a notice, so a folder where
    // no lock can be made can still be copied from.
    if (lock.tryLock() == FileLock::Result::HeldElsewhere) {
        const QString holder = lock.holder().shown();
        read.notice = u"O movimento %1 está aberto em outro programa%2: são copiados os itens "
                      u"que ele já gravou (o que estiver sendo digitado lá agora não vem)."_s.arg(
                          describedMovement(ie, perFiscal),
                          holder.isEmpty() ? QString() : u" ("_s + holder + u')');
    }
    try {
        read.items = Table::fromFile(file);
    } catch (const DuvError &error) {
        throw DuvError(u"Não foi possível ler o inventário do movimento %1 (\"%2\"): %3\rNada "
                       u"foi copiado; o inventário aberto ficou como estava."_s.arg(
                           describedMovement(ie, perFiscal), shownFile, error.message()));
    }
    // Being readable as a table is not enough: the fields of itemFields() must be there by name.
    // Extra fields are accepted, and widths and types are not compared here.
    for (const FieldDef &def : TDM::itemFields()) {
        if (read.items.fieldIndex(def.name()) < 0)
            throw DuvError(u"O arquivo \"%1\" não é um inventário deste programa (não tem o "
                           u"campo %2): nada foi copiado."_s.arg(shownFile, def.name()));
    }
    // TDM::open() writes this marker before a new file and importDone() removes it, so its
    // presence means that the first import did not finish. A notice about the lock may already be
    // there; the two are then parted by a carriage return.
    if (QFileInfo::exists(TDM::importMarker(file))) {
        if (!read.notice.isEmpty())
            read.notice += u'\r';
        read.notice +=
            u"A primeira importação do DUV no movimento %1 não foi concluída: os "
            u"itens dele podem estar incompletos."_s.arg(describedMovement(ie, perFiscal));
    }
    return read;
}

} // namespace inventario
