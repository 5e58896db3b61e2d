#include "TableRebuild.h"

#include "CaseInsensitiveName.h"
#include "DuvError.h"
#include "DuvFolder.h"
#include "DuvNames.h"
#include "DuvTables.h"
#include "FileMessages.h"
#include "FileReading.h"
#include "FileSystem.h"
#include "RepairLock.h"
#include "SafeFileWriter.h"
#include "TableError.h"
#include "TableFile.h"
#include "ValueConversion.h"
#include "Windows1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iterator>
#include <optional>
#include <stdexcept>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace repair {

namespace {

// ---- The rows the rebuild writes --------------------------------------------
//
// Which field of the taxpayer list and of the period list gets which value,
// in the order the fields are set. A source is a field of the movement
// folder's identification table unless said otherwise.

enum class Source
{
    Identificacao, ///< the named field of Identificacao.cds, first row
    Apuracao,      ///< the named field of ApuracaoCreditoImposto.cds, first row
    IntegerOne,    ///< the integer 1
    Sequence,      ///< the sequence counter, as an integer
    EmptyText,     ///< the empty text
    PreviousPeriod ///< PeriodoAnterior of the text of Periodo_Fiscal, as text
};

struct Assignment
{
    const char16_t *target;
    Source source;
    const char16_t *sourceField = nullptr;
};

constexpr Assignment TaxpayerRow[] = {
    {u"Insc_Estadual", Source::Identificacao, u"Insc_Estadual"},
    {u"CNPJ_MF", Source::Identificacao, u"CNPJ_MF"},
    {u"Nome_Contribuinte", Source::Identificacao, u"Nome_Contribuinte"},
    {u"Municipio", Source::Identificacao, u"Municipio"},
    {u"UF", Source::Identificacao, u"UF"},
    {u"Fax", Source::Identificacao, u"Fax"},
    {u"CaixaPostal", Source::Identificacao, u"Caixa_Postal"},
    {u"Logradouro", Source::Identificacao, u"Logradouro"},
    {u"Numero", Source::Identificacao, u"Numero"},
    {u"Complemento", Source::Identificacao, u"Complemento"},
    {u"Bairro", Source::Identificacao, u"Bairro"},
    {u"CEP", Source::Identificacao, u"CEP"},
    {u"Nome_Contato", Source::Identificacao, u"Nome_Contato"},
    {u"Telefone", Source::Identificacao, u"Telefone"},
    {u"Email", Source::Identificacao, u"E_mail"},
    {u"Nome_Responsavel", Source::Identificacao, u"Nome_Resp"},
    {u"CPF_Responsavel", Source::Identificacao, u"CPF_Resp"},
    {u"Telefone_Responsavel", Source::Identificacao, u"Telefone_Resp"},
    {u"Email_Responsavel", Source::Identificacao, u"E_mail_Resp"},
    {u"Nome_Contador", Source::Identificacao, u"Nome_Cont"},
    {u"CPF_Contador", Source::Identificacao, u"CPF_Cont"},
    {u"CRC_Contador", Source::Identificacao, u"CRC_Contador"},
    {u"Telefone01_Contador", Source::Identificacao, u"Telefone1"},
    {u"Telefone02_Contador", Source::Identificacao, u"Telefone2"},
    {u"Fax_Contador", Source::Identificacao, u"Fax_Cont"},
    {u"CaixaPostal_Contador", Source::Identificacao, u"Caixa_Postal_Cont"},
    {u"Email_Contador", Source::Identificacao, u"E_mail_Cont"},
    {u"CFOP_Prep_ECF", Source::IntegerOne},
    {u"CFOP_Prep_Bilhete_NFVC", Source::IntegerOne},
    {u"CFOP_Prep_Bilhete_NFP", Source::IntegerOne},
    {u"CFOP_Prep_Bilhete_BPR", Source::IntegerOne},
    {u"CFOP_Prep_Bilhete_BPA", Source::IntegerOne},
    {u"CFOP_Prep_Bilhete_BPNB", Source::IntegerOne},
    {u"CFOP_Prep_Bilhete_BPF", Source::IntegerOne},
};

constexpr Assignment PeriodRow[] = {
    {u"INSCRICAOESTADUAL", Source::Identificacao, u"Insc_Estadual"},
    {u"DATA_INICIAL", Source::Identificacao, u"Data_Inicial"},
    {u"DATA_FINAL", Source::Identificacao, u"Data_Final"},
    {u"SEQUENCIAL", Source::Sequence},
    {u"Periodo_Fiscal", Source::Identificacao, u"Periodo_Fiscal"},
    {u"NATUREZAOPERACAO", Source::Identificacao, u"Codigo_NaturezaOperacao"},
    {u"ARQUIVOMAG", Source::Identificacao, u"Codigo_FinalidadeArquivo"},
    {u"STATUS", Source::EmptyText},
    {u"DOCUMENTOSUBSTITUTO", Source::Identificacao, u"Documento_Substituto"},
    {u"COMMOVIMENTO", Source::Identificacao, u"Com_Movimento"},
    {u"ALTERACADASTRO", Source::Identificacao, u"Altera_Cadastro"},
    {u"Codigo_Convenio", Source::Identificacao, u"Codigo_Convenio"},
    {u"Codigo_IdentificacaoPortaria", Source::Identificacao, u"Codigo_IdentificacaoPortaria"},
    {u"CNPJ_MF", Source::Identificacao, u"CNPJ_MF"},
    {u"Saldo_Credor_Anterior", Source::Apuracao, u"Saldo_Credor_PF_Anterior"},
    {u"Periodo_Fiscal_Anterior", Source::PreviousPeriod},
};

// The rows name their fields as DUV's layouts do: the targets are the
// taxpayer list's first fields and the period list's fields, in order, and
// every source is a field of its table.
template <std::size_t N, std::size_t M>
consteval bool followsLayout(const Assignment (&row)[N], const DuvTables::FieldLayout (&fields)[M])
{
    if (N > M)
        return false;
    for (std::size_t i = 0; i < N; ++i) {
        if (std::u16string_view(row[i].target) != std::u16string_view(fields[i].name))
            return false;
    }
    return true;
}

template <std::size_t N, std::size_t M>
consteval bool sourcesIn(const Assignment (&row)[N], Source source,
                         const DuvTables::FieldLayout (&fields)[M])
{
    for (const Assignment &a : row) {
        if (a.source != source)
            continue;
        bool found = false;
        for (const DuvTables::FieldLayout &f : fields)
            found = found || std::u16string_view(a.sourceField) == std::u16string_view(f.name);
        if (!found)
            return false;
    }
    return true;
}

static_assert(std::size(TaxpayerRow) == DuvTables::Contribuintes::RebuiltFields &&
              followsLayout(TaxpayerRow, DuvTables::Contribuintes::Fields));
static_assert(std::size(PeriodRow) == std::size(DuvTables::Movimento::Fields) &&
              followsLayout(PeriodRow, DuvTables::Movimento::Fields));
static_assert(sourcesIn(TaxpayerRow, Source::Identificacao, DuvTables::Identificacao::Fields) &&
              sourcesIn(PeriodRow, Source::Identificacao, DuvTables::Identificacao::Fields) &&
              sourcesIn(PeriodRow, Source::Apuracao, DuvTables::ApuracaoCreditoImposto::Fields));

/// The field of the identification table whose text gives PeriodoAnterior.
constexpr const char16_t *PeriodField = DuvTables::Identificacao::Periodo_Fiscal.name;

/// The data version below which the tool's own CFOP table is put in place.
constexpr int NewCfopVersion = 15;

const QString BackupPrefix = u"Dados_antes_da_correcao_"_s;

/// What a new table is called while it waits beside its live one for the
/// final step.
const QString StagedSuffix = u".correcao"_s;

const QString NothingReplaced = u"Nenhuma tabela do DUV foi substituída."_s;

QString shown(const QString &path)
{
    return FileSystem::shown(path);
}

/// Reads a whole file; throws FileError naming it (also for a special file
/// or one far larger than any of DUV's tables).
QByteArray readWhole(const QString &fileName)
{
    constexpr qint64 MaxCopiedFileSize = 256 * 1024 * 1024;
    return FileReading::readAll(fileName, MaxCopiedFileSize);
}

/// A failed read of a table as people read it, the technical detail (the
/// byte where a damaged file stopped making sense) kept apart for the
/// command line.
struct Cause
{
    QString text;
    QString detail;
};

Cause causeOf(const DuvError &error)
{
    if (dynamic_cast<const TableFileError *>(&error))
        return {u"o arquivo está danificado ou não é uma tabela do DUV"_s, error.message()};
    // Put inside a sentence of its own: without the full stop.
    QString text = error.message();
    if (text.endsWith(u'.'))
        text.chop(1);
    return {text, {}};
}

/// The names of the entries of `folder` that Windows marks as the system's,
/// from one listing (the attributes come with the names, instead of one
/// question per folder); none elsewhere.
QSet<QString> systemEntries(const QString &folder)
{
    QSet<QString> names;
#ifdef Q_OS_WIN
    const std::wstring pattern = (FileSystem::path(folder) / L"*").wstring();
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM)
            names.insert(QString::fromWCharArray(data.cFileName));
    } while (FindNextFileW(find, &data));
    FindClose(find);
#else
    Q_UNUSED(folder);
#endif
    return names;
}

/// True when `path` is a symbolic link, or on Windows a junction: what the
/// repair would follow out of DUV's folder.
bool isLink(const QString &path)
{
    return FileSystem::isSymLink(path) || QFileInfo(path).isJunction();
}

/// Stops the repair when one of DUV's folders is a link: the repair would
/// write the tables into the link's target, outside DUV's folder.
void refuseLinkedFolder(const QString &path)
{
    if (!isLink(path))
        return;
    throw RepairStopped(u"A pasta \"%1\" é um atalho (link simbólico) para \"%2\": a correção "
                        u"não grava através de atalhos, para não gravar fora da pasta do DUV. "
                        u"Troque o atalho pela própria pasta e corrija de novo. "_s.arg(
                            shown(path), shown(QFileInfo(path).symLinkTarget())) +
                        NothingReplaced);
}

/// Stops the repair unless `duv` holds a "Dados" folder with its clean-copy
/// folder: names what is missing, what stands where a folder should be, or
/// a folder that is a link.
void checkFolders(const DuvFolder &duv)
{
    const QString folder = duv.path();
    switch (FileSystem::kind(folder)) {
    case FileSystem::Kind::Missing:
        throw RepairStopped(u"A pasta do DUV \"%1\" não existe."_s.arg(shown(folder)));
    case FileSystem::Kind::Folder:
        break;
    default:
        if (QFileInfo(folder).fileName().compare(DuvNames::Program, Qt::CaseInsensitive) == 0) {
            throw RepairStopped(u"\"%1\" é o programa do DUV, não a sua pasta: informe a pasta "
                                u"onde está o duv.exe."_s.arg(shown(folder)));
        }
        throw RepairStopped(u"\"%1\" não é uma pasta: informe a pasta do DUV, a que contém "
                            u"duv.exe e Dados."_s.arg(shown(folder)));
    }
    const QString data = duv.dataFolder();
    refuseLinkedFolder(data);
    switch (FileSystem::kind(data)) {
    case FileSystem::Kind::Missing:
        throw RepairStopped(u"A pasta \"%1\" não tem a pasta Dados: não é a pasta do DUV, ou o "
                            u"DUV não guardou nela os seus dados."_s.arg(shown(folder)));
    case FileSystem::Kind::Folder:
        break;
    default:
        throw RepairStopped(
            u"\"%1\" não é uma pasta: a pasta Dados do DUV não pode ser lida."_s.arg(shown(data)));
    }
    const QString clean = duv.cleanCopyFolder();
    refuseLinkedFolder(clean);
    switch (FileSystem::kind(clean)) {
    case FileSystem::Kind::Missing:
        throw RepairStopped(u"Não há cópias limpas das tabelas do DUV: a pasta \"%1\" não "
                            u"existe. "_s.arg(shown(clean)) +
                            NothingReplaced);
    case FileSystem::Kind::Folder:
        break;
    default:
        throw RepairStopped(u"\"%1\" não é uma pasta: as cópias limpas das tabelas do DUV não "
                            u"podem ser lidas. "_s.arg(shown(clean)) +
                            NothingReplaced);
    }
}

/// The backup folders that a repair left incomplete (killed while it wrote
/// them), as paths.
QStringList incompleteBackups(const DuvFolder &duv)
{
    const QDir parent(duv.path());
    QStringList found;
    for (const QString &name :
         parent.entryList({BackupPrefix + u'*' + TableRebuild::IncompleteSuffix}, QDir::Dirs))
        found << parent.filePath(name);
    return found;
}

/// Temporary files that writers killed before their end left in DUV's
/// folder, in "Dados" and in the backup folders (SafeFileWriter's names, of
/// processes of this computer that no longer run) are removed.
void removeAbandonedTemporaries(const DuvFolder &duv)
{
    const QDir parent(duv.path());
    QStringList folders{duv.path(), duv.dataFolder()};
    for (const QString &name : parent.entryList({BackupPrefix + u'*'}, QDir::Dirs))
        folders << parent.filePath(name);
    for (const QString &folder : folders) {
        if (!isLink(folder))
            SafeFileWriter::removeAbandonedTemporaries(folder);
    }
}

/// What the journal of an earlier final step says, as a note for the user;
/// empty when there is none. A table whose new copy no longer waits beside
/// it was replaced.
QString unfinishedNote(const DuvFolder &duv, const QString &journal)
{
    if (FileSystem::kind(journal) != FileSystem::Kind::RegularFile)
        return {};
    QStringList lines;
    try {
        lines = Windows1252::decode(FileReading::readAll(journal, 64 * 1024))
                    .split(u"\r\n"_s, Qt::SkipEmptyParts);
    } catch (const DuvError &) {
    }
    QString note = u"\r\rAtenção: a correção anterior parou durante o seu último passo"_s;
    if (lines.size() < 2 || lines.first() != TableRebuild::JournalHeading)
        return note + u" (o arquivo \"%1\" que o descreve não pôde ser lido); confira as tabelas "
                      u"do DUV."_s.arg(shown(journal));
    QStringList replaced;
    QStringList waiting;
    for (const QString &table : lines.mid(2)) {
        const QString live = QDir(duv.dataFolder()).filePath(table);
        (FileSystem::kind(live + StagedSuffix) == FileSystem::Kind::RegularFile ? waiting
                                                                                : replaced)
            << table;
    }
    if (replaced.isEmpty())
        note += u", antes de substituir qualquer tabela"_s;
    else
        note += u", quando já tinha substituído estas tabelas: %1"_s.arg(replaced.join(u", "_s));
    if (!replaced.isEmpty() && !waiting.isEmpty())
        note += u" (não chegou a substituir: %1)"_s.arg(waiting.join(u", "_s));
    note += u'.';
    if (!lines.at(1).isEmpty()) {
        note += u" As tabelas como estavam antes dela estão na pasta \"%1\"."_s.arg(
            shown(QDir(duv.path()).filePath(lines.at(1))));
    }
    return note;
}

QString incompleteNote(const QStringList &folders)
{
    QString note;
    for (const QString &folder : folders) {
        note +=
            u"\r\rAtenção: a pasta \"%1\" é uma cópia de segurança incompleta, de uma "
            u"correção interrompida; ela não guarda todas as tabelas do DUV."_s.arg(shown(folder));
    }
    return note;
}

/// Copies the live tables into a new folder beside "Dados", made for this
/// repair: written under a name that says it is incomplete and renamed when
/// every table is in. Returns the folder, or an empty text when there was no
/// live table to keep. Throws RepairStopped when the copy cannot be written
/// whole; the new folder is then removed.
QString writeBackup(const DuvFolder &duv, const QStringList &liveTables, RebuildEvents &events)
{
    if (liveTables.isEmpty())
        return {};
    QDir parent(duv.path());
    const QString stem = TableRebuild::backupFolderName(QDateTime::currentDateTime());
    const auto taken = [&](const QString &name) {
        for (const QString &candidate : {name, name + TableRebuild::IncompleteSuffix}) {
            const QString path = parent.filePath(candidate);
            if (FileSystem::kind(path) != FileSystem::Kind::Missing || FileSystem::isSymLink(path))
                return true;
        }
        return false;
    };
    QString name = stem;
    for (int n = 2; taken(name); ++n)
        name = stem + u'_' + QString::number(n);
    const QString folder = parent.filePath(name);
    const QString incomplete = folder + TableRebuild::IncompleteSuffix;
    std::error_code failure;
    if (!std::filesystem::create_directory(FileSystem::path(incomplete), failure)) {
        if (!failure)
            failure = std::make_error_code(std::errc::file_exists);
        throw RepairStopped(
            u"Não foi possível criar a pasta \"%1\" para guardar as tabelas do "
            u"DUV antes da correção: %2. "_s.arg(
                shown(incomplete), FileMessages::systemFailure(incomplete, failure, true)) +
            NothingReplaced);
    }
    try {
        for (const QString &table : liveTables) {
            SafeFileWriter::writeWholeFile(QDir(incomplete).filePath(QFileInfo(table).fileName()),
                                           readWhole(table));
            events.tableKept(QFileInfo(table).fileName());
        }
        if (!parent.rename(QFileInfo(incomplete).fileName(), name)) {
            throw DuvError(u"a pasta \"%1\" não pôde ser renomeada para \"%2\"."_s.arg(
                shown(incomplete), name));
        }
    } catch (const DuvError &error) {
        QDir(incomplete).removeRecursively();
        throw RepairStopped(u"Não foi possível guardar as tabelas do DUV na pasta \"%1\" antes da "
                            u"correção: %2 "_s.arg(shown(folder), error.message()) +
                            NothingReplaced);
    }
    return folder;
}

/// Stops the repair unless `bytes`, read from `fileName` to be put in place
/// of the table `name`, are a table: a damaged copy never replaces a live
/// table.
void checkTable(const QByteArray &bytes, const QString &fileName, const QString &name)
{
    try {
        TableFile::fromBytes(bytes, fileName);
    } catch (const DuvError &error) {
        const Cause cause = causeOf(error);
        throw RepairStopped(
            u"A cópia de %1 em \"%2\" não pode ser posta no lugar da tabela do "
            u"DUV: %3. A correção parou antes de substituir qualquer tabela: as "
            u"tabelas do DUV não foram alteradas."_s.arg(name, shown(fileName), cause.text),
            cause.detail);
    }
}

QString backupNote(const QString &folder)
{
    return u"As tabelas do DUV, como estavam antes da correção, foram guardadas na pasta \"%1\"."_s
        .arg(shown(folder));
}

} // namespace

/// The tables the repair replaces and what goes in their place.
struct TableRebuild::Plan
{
    struct Entry
    {
        QString name;  ///< as the tools spell it
        QString clean; ///< the clean copy, empty when there is none
        QString live;  ///< the live table (spelled as on disk where it exists)
        /// The new content of a table copied whole; null when it is not
        /// replaced (no clean copy, or one that could not be read).
        QByteArray bytes;
        Table *list = nullptr; ///< the rebuilt list that replaces it
    };
    std::vector<Entry> tables;

    Entry &entry(const QString &name)
    {
        return *std::find_if(tables.begin(), tables.end(),
                             [&](const Entry &e) { return e.name == name; });
    }
};

const QString TableRebuild::IncompleteSuffix = u"_incompleta"_s;
const QString TableRebuild::JournalName = u"RecuperaTabelas.substituicao"_s;
const QString TableRebuild::JournalHeading =
    u"RecuperaTabelas: tabelas do DUV sendo substituídas"_s;

const QString TableRebuild::ClosingText =
    u"Os procedimentos de correção terminaram. Agora abra o DUV, ajuste o cadastro de cada "
    u"contribuinte quanto a informar itens (SIM ou NÃO) e se tem VARNETO ou não, bem como defina "
    u"os CFOPs padrões. Em seguida, ao abrir cada movimento terá apenas de conferir o saldo "
    u"credor do período anterior."_s;
const QString TableRebuild::SuccessMessage =
    u"Arquivos recuperados com sucesso\r\rLEMBRANDO: ABRA O DUV E AJUSTE OS CADASTROS."_s;
const QString TableRebuild::FailureMessage = u" arquivo(s) não puderam ser recuperados."_s;

TableRebuild::TableRebuild(RebuildEvents &events) : m_events(events) {}

std::optional<QString> TableRebuild::previousPeriod(const QString &period)
{
    bool monthOk = false;
    bool yearOk = false;
    const int month = period.left(2).toInt(&monthOk);
    const int year = period.mid(2, 4).toInt(&yearOk);
    if (!monthOk || !yearOk)
        return std::nullopt;
    const int previousMonth = month == 1 ? 12 : month - 1;
    const int previousYear = month == 1 ? year - 1 : year;
    const QString text = u"0"_s + QString::number(previousMonth) + QString::number(previousYear);
    return text.right(6);
}

QStringList TableRebuild::walkList(const QString &duvFolder)
{
    const DuvFolder duv(duvFolder);
    QStringList names = duv.subFolderNames();
    const QString data = duv.dataFolder();
    const QSet<QString> system = systemEntries(data);
    if (!system.isEmpty())
        names.removeIf([&](const QString &name) { return system.contains(name); });
#ifndef Q_OS_WIN
    // Qt leaves out names that are not UTF-8 (old Latin-1 names): they are
    // taken as the system gives them, and read through FileSystem.
    const qsizetype before = names.size();
    for (const QByteArray &bytes : FileSystem::entryBytes(data)) {
        const QString name = FileSystem::fromNativeBytes(bytes);
        if (FileSystem::holdsRawBytes(name) && !name.startsWith(u'.') &&
            FileSystem::kind(data + u'/' + name) == FileSystem::Kind::Folder)
            names << name;
    }
    if (names.size() != before) {
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            const int order = a.compare(b, Qt::CaseInsensitive);
            return order != 0 ? order < 0 : a < b;
        });
    }
#endif
    return names;
}

QString TableRebuild::backupFolderName(const QDateTime &when)
{
    return BackupPrefix + when.toString(u"yyyy-MM-dd_HH-mm-ss"_s);
}

void TableRebuild::checkInstallation(const QString &duvFolder)
{
    checkFolders(DuvFolder(duvFolder));
}

QString TableRebuild::leftoverNotes() const
{
    return m_unfinishedNote + incompleteNote(m_incomplete);
}

RebuildOutcome TableRebuild::run(const RebuildInputs &inputs)
{
    RepairLock lock(inputs.duvFolder);
    return run(inputs, lock);
}

RebuildOutcome TableRebuild::run(const RebuildInputs &inputs, RepairLock &lock)
{
    if (lock.duvFolder() != inputs.duvFolder)
        throw std::invalid_argument("the repair lock is not the one of the folder repaired");
    // A folder that is not DUV's is refused before the lock is written into
    // it: it stops as any repair stops, below, and never reaches the rebuild.
    std::exception_ptr refusedFolder;
    try {
        checkInstallation(inputs.duvFolder);
    } catch (const std::exception &) {
        refusedFolder = std::current_exception();
    }
    if (!refusedFolder)
        lock.take();

    m_inputs = inputs;
    m_incomplete.clear();
    m_unfinishedNote.clear();
    m_replaceStarted = false;
    RebuildOutcome outcome;
    m_events.busyStarted();
    {
        // Step 9 ends the busy state before the outcome, and also when the
        // repair stops.
        auto endBusy = qScopeGuard([this] { m_events.busyEnded(); });
        try {
            if (refusedFolder)
                std::rethrow_exception(refusedFolder);
            rebuild(outcome);
        } catch (const std::exception &error) {
            // The lists, rebuilt or not, are not the live tables: they are
            // saved nowhere, and the grids must not show them as if they
            // were.
            dropLists();
            // Before the final step the live tables are the bytes the backup
            // holds: it is removed.
            if (!m_replaceStarted && !outcome.backupFolder.isEmpty() &&
                QDir(outcome.backupFolder).removeRecursively())
                outcome.backupFolder.clear();
            endBusy.dismiss();
            m_events.busyEnded();
            m_events.playSound(u"Error.wav"_s);
            const auto *stopped = dynamic_cast<const RepairStopped *>(&error);
            const auto *duvError = dynamic_cast<const DuvError *>(&error);
            if (!duvError)
                throw;
            QString message = duvError->message();
            if (!outcome.backupFolder.isEmpty() && !message.contains(shown(outcome.backupFolder)))
                message += u"\r\r"_s + backupNote(outcome.backupFolder);
            message += leftoverNotes();
            throw RepairStopped(message, stopped ? stopped->detail() : QString());
        }
    }

    if (outcome.failures > 0) {
        m_events.playSound(u"Error.wav"_s);
        outcome.message = QString::number(outcome.failures) + FailureMessage;
        return outcome;
    }
    m_events.playSound(u"Success.wav"_s);
    outcome.message = SuccessMessage;
    return outcome;
}

void TableRebuild::rebuild(RebuildOutcome &outcome)
{
    const DuvFolder duv(m_inputs.duvFolder);
    // Again, as the window's events may have let time pass since run()
    // checked it.
    checkFolders(duv);
    // What earlier repairs left: their temporary files go, their incomplete
    // backups and an unfinished final step are named.
    removeAbandonedTemporaries(duv);
    m_incomplete = incompleteBackups(duv);
    m_unfinishedNote = unfinishedNote(duv, QDir(duv.path()).filePath(JournalName));

    // The eight tables: their clean copies and the live tables they replace.
    // A live table that is a symbolic link would have the file it points to
    // replaced, wherever it lies: the repair writes only in DUV's folder.
    Plan plan;
    const QString cleanFolder = duv.cleanCopyFolder();
    const QString dataFolder = duv.dataFolder();
    QStringList liveTables;
    bool anyClean = false;
    for (const QString &table : DuvNames::CleanTables) {
        Plan::Entry entry;
        entry.name = table;
        const QString clean = CaseInsensitiveName::path(cleanFolder, table);
        if (FileSystem::kind(clean) == FileSystem::Kind::RegularFile) {
            entry.clean = clean;
            anyClean = true;
        }
        entry.live = CaseInsensitiveName::path(dataFolder, table);
        if (FileSystem::isSymLink(entry.live)) {
            const QString target = QFileInfo(entry.live).symLinkTarget();
            throw RepairStopped(
                u"A tabela \"%1\" é um atalho (link simbólico) para \"%2\": a "
                u"correção não substitui tabelas através de atalhos, para não "
                u"gravar fora da pasta do DUV. Troque o atalho pela própria "
                u"tabela e corrija de novo. "_s.arg(shown(entry.live), shown(target)) +
                NothingReplaced);
        }
        if (FileSystem::kind(entry.live) == FileSystem::Kind::RegularFile)
            liveTables << entry.live;
        plan.tables.push_back(entry);
    }
    if (anyClean)
        outcome.backupFolder = writeBackup(duv, liveTables, m_events);

    // Steps 3 and 4: the clean copies and the data version, read, not yet
    // put in place.
    const QString versionText = readCleanTables(plan);
    bool isNumber = false;
    const int version = versionText.toInt(&isNumber);
    if (!isNumber) {
        if (versionText.isEmpty()) {
            throw RepairStopped(u"Não há versão dos dados na cópia limpa \"%1\": a correção parou "
                                u"antes de substituir qualquer tabela."_s.arg(
                                    shown(duv.cleanTable(DuvNames::VersaoDados))));
        }
        throw RepairStopped(u"A versão dos dados \"%1\" não é um número inteiro: a correção "
                            u"parou antes de substituir qualquer tabela."_s.arg(versionText));
    }
    if (version < NewCfopVersion) {
        const QString source = CaseInsensitiveName::path(m_inputs.programFolder, DuvNames::Cfop);
        if (QFileInfo(source).isFile()) {
            Plan::Entry &cfop = plan.entry(DuvNames::Cfop);
            try {
                cfop.bytes = readWhole(source);
            } catch (const DuvError &) {
                m_events.message(u"Erro ao copiar "_s + shown(source) + u" para "_s +
                                 shown(cfop.live));
            }
            if (!cfop.bytes.isNull())
                checkTable(cfop.bytes, source, cfop.name);
        }
    }

    // Step 5: the lists, from the clean copies where there are any.
    openLists(plan);

    // Step 6: the walk. Names that are not movement folders are passed over.
    const QStringList &walk = m_inputs.walk;
    const int total = int(walk.size());
    for (int i = 0; i < total; ++i) {
        if (walk[i].startsWith(DuvNames::MovementFolderPrefix)) {
            visit(dataFolder, walk[i], outcome);
        }
        m_events.folderVisited(i + 1, total);
    }

    // Without failures the lists are saved tidied.
    if (outcome.failures == 0) {
        for (Table *list : {&m_taxpayers, &m_periods}) {
            const Table::BulkUpdate bulk(*list);
            tidy(*list);
        }
    }

    // Step 7: every table replaced in one final step.
    replaceTables(plan, outcome);
    m_taxpayersFile = plan.entry(DuvNames::Contribuintes).live;
    m_periodsFile = plan.entry(DuvNames::Movimento).live;
    // What the user changes in the grids from now on is what
    // saveChangedLists() writes.
    m_taxpayers.markUnchanged();
    m_periods.markUnchanged();

    // Step 8.
    QString closing = ClosingText;
    if (!outcome.failedFolders.isEmpty()) {
        QStringList names;
        for (const QString &folder : outcome.failedFolders)
            names << shown(folder);
        closing += u"\r\rPastas de movimento que não puderam ser lidas (%1): %2."_s.arg(
            QString::number(names.size()), names.join(u", "_s));
    }
    if (outcome.overlongRows > 0) {
        QStringList names;
        for (const QString &folder : outcome.overlongFolders)
            names << shown(folder);
        names.removeDuplicates();
        closing += u"\r\r%1 linha(s) ficaram fora das listas porque um valor não cabe no seu "
                   u"campo (pastas: %2); confira esses contribuintes e movimentos no DUV."_s.arg(
                       QString::number(outcome.overlongRows), names.join(u", "_s));
    }
    if (!outcome.backupFolder.isEmpty())
        closing += u"\r\r"_s + backupNote(outcome.backupFolder);
    closing += leftoverNotes();
    m_events.closingText(closing);
}

QString TableRebuild::readCleanTables(Plan &plan)
{
    QString versionText;
    for (Plan::Entry &entry : plan.tables) {
        if (entry.clean.isEmpty())
            continue;
        if (entry.name == DuvNames::Contribuintes)
            entry.list = &m_taxpayers;
        else if (entry.name == DuvNames::Movimento)
            entry.list = &m_periods;
        try {
            entry.bytes = readWhole(entry.clean);
        } catch (const DuvError &) {
            entry.list = nullptr;
            m_events.message(u"Erro ao copiar "_s + shown(entry.clean) + u" para "_s +
                             shown(entry.live));
        }
        // The data version is read below, with a message of its own.
        if (!entry.bytes.isNull() && entry.name != DuvNames::VersaoDados)
            checkTable(entry.bytes, entry.clean, entry.name);
        if (entry.name == DuvNames::VersaoDados) {
            try {
                m_version.loadFromFile(entry.clean);
                TableCursor version(m_version);
                versionText = version.field(DuvTables::VersaoDados::Versao.name).text() +
                              version.field(DuvTables::VersaoDados::Release.name).text();
            } catch (const DuvError &error) {
                const Cause cause = causeOf(error);
                throw RepairStopped(u"Não foi possível ler a versão dos dados da cópia limpa "
                                    u"\"%1\": %2. "_s.arg(shown(entry.clean), cause.text) +
                                        NothingReplaced,
                                    cause.detail);
            }
        }
    }
    return versionText;
}

void TableRebuild::openLists(const Plan &plan)
{
    // A list still open from an earlier run is dropped, never written.
    dropLists();
    for (const QString &name : {DuvNames::Contribuintes, DuvNames::Movimento}) {
        const Plan::Entry &entry =
            *std::find_if(plan.tables.begin(), plan.tables.end(),
                          [&](const Plan::Entry &e) { return e.name == name; });
        Table &list = name == DuvNames::Contribuintes ? m_taxpayers : m_periods;
        const QString source = entry.list ? entry.clean : entry.live;
        try {
            list.loadFromFile(source);
        } catch (const DuvError &error) {
            const Cause cause = causeOf(error);
            throw RepairStopped(u"A lista \"%1\" não pode ser aberta: %2. A correção parou antes "
                                u"de substituir qualquer tabela."_s.arg(shown(source), cause.text),
                                cause.detail);
        }
    }
    // The keys of the taxpayer list's unique indexes, for the look-up that
    // passes over a taxpayer already in the list.
    m_taxpayerKeys.clear();
    for (const IndexDef &index : m_taxpayers.indexes()) {
        if (!index.isUnique())
            continue;
        TaxpayerKey key;
        for (const QString &name : index.fieldNames())
            key.fields << m_taxpayers.fieldIndex(name);
        if (!key.fields.isEmpty() && !key.fields.contains(-1))
            m_taxpayerKeys.push_back(std::move(key));
    }
}

void TableRebuild::replaceTables(const Plan &plan, const RebuildOutcome &outcome)
{
    struct Staged
    {
        QString live;
        QString staged;
        QString name;
    };
    std::vector<Staged> staged;
    const QString journal = QDir(m_inputs.duvFolder).filePath(JournalName);
    const auto removeStaged = [&](std::size_t from) {
        for (std::size_t i = from; i < staged.size(); ++i)
            QFile::remove(staged[i].staged);
    };
    // What a killed repair left waiting for its final step (its journal
    // has been read).
    for (const Plan::Entry &entry : plan.tables) {
        if (FileSystem::kind(entry.live + StagedSuffix) == FileSystem::Kind::RegularFile)
            QFile::remove(entry.live + StagedSuffix);
    }

    // Every new table written whole beside its live one: a full disk here
    // leaves the live tables as they are.
    for (const Plan::Entry &entry : plan.tables) {
        const bool isList =
            entry.name == DuvNames::Contribuintes || entry.name == DuvNames::Movimento;
        if (!isList && entry.bytes.isNull())
            continue;
        const Staged next{entry.live, entry.live + StagedSuffix, entry.name};
        try {
            if (isList) {
                const Table &list = entry.name == DuvNames::Contribuintes ? m_taxpayers : m_periods;
                list.saveToFile(next.staged, TableFormat::Binary);
            } else {
                SafeFileWriter::writeWholeFile(next.staged, entry.bytes);
            }
        } catch (const DuvError &error) {
            removeStaged(0);
            throw RepairStopped(u"Não foi possível gravar a nova tabela \"%1\": %2 "_s.arg(
                                    shown(entry.live), error.message()) +
                                NothingReplaced + u" O DUV está como antes da correção."_s);
        }
        staged.push_back(next);
    }
    // The journal names the tables about to be replaced, for the next
    // repair should this one be killed during its renames.
    QString list =
        JournalHeading + u"\r\n"_s +
        (outcome.backupFolder.isEmpty() ? QString() : QFileInfo(outcome.backupFolder).fileName()) +
        u"\r\n"_s;
    for (const Staged &table : staged)
        list += QFileInfo(table.live).fileName() + u"\r\n"_s;
    try {
        SafeFileWriter::writeWholeFile(journal, Windows1252::encode(list));
    } catch (const DuvError &error) {
        removeStaged(0);
        throw RepairStopped(u"Não foi possível gravar o arquivo \"%1\": %2 "_s.arg(
                                shown(journal), error.message()) +
                            NothingReplaced + u" O DUV está como antes da correção."_s);
    }
    m_events.tablesWritten();
    m_replaceStarted = true;

    // Then each put in place by a rename, which needs no room on the disk.
    for (std::size_t i = 0; i < staged.size(); ++i) {
        std::error_code failure;
        std::filesystem::rename(FileSystem::path(staged[i].staged),
                                FileSystem::path(staged[i].live), failure);
        if (!failure) {
            m_events.tableReplaced(QFileInfo(staged[i].live).fileName());
            continue;
        }
        removeStaged(i);
        // What was already replaced goes back to what the backup kept.
        QStringList notRestored;
        for (std::size_t k = i; k-- > 0;) {
            const QString kept =
                outcome.backupFolder.isEmpty()
                    ? QString()
                    : QDir(outcome.backupFolder).filePath(QFileInfo(staged[k].live).fileName());
            try {
                if (!kept.isEmpty() && FileSystem::kind(kept) == FileSystem::Kind::RegularFile)
                    SafeFileWriter::writeWholeFile(staged[k].live, readWhole(kept));
                else if (!QFile::remove(staged[k].live))
                    notRestored << shown(staged[k].live);
            } catch (const DuvError &) {
                notRestored << shown(staged[k].live);
            }
        }
        QString message = u"Não foi possível substituir a tabela \"%1\": %2."_s.arg(
            shown(staged[i].live), FileMessages::systemFailure(staged[i].live, failure, true));
        if (notRestored.isEmpty()) {
            message += u" As tabelas já substituídas foram restauradas: o DUV está como antes da "
                       u"correção."_s;
        } else {
            message += u" Estas tabelas não puderam ser restauradas e o DUV não deve ser aberto "
                       u"assim: %1. Copie-as da cópia de segurança para a pasta Dados."_s.arg(
                           notRestored.join(u", "_s));
        }
        // The message says what stands: the journal would tell it wrong.
        QFile::remove(journal);
        throw RepairStopped(message);
    }
    QFile::remove(journal);
}

bool TableRebuild::readMovement(const QString &folderPath)
{
    // A table file of a movement folder is small; the limit is that of
    // every table.
    constexpr qint64 MaxTableFileSize = 256 * 1024 * 1024;
    const QString identificacao = folderPath + u'/' + DuvNames::Identificacao;
    const QString apuracao = folderPath + u'/' + DuvNames::ApuracaoCreditoImposto;
    const std::optional<QByteArray> identification =
        FileReading::readIfRegular(identificacao, MaxTableFileSize);
    if (!identification)
        return false;
    const std::optional<QByteArray> assessment =
        FileReading::readIfRegular(apuracao, MaxTableFileSize);
    if (!assessment)
        return false;
    try {
        Table first = TableFile::fromBytes(*identification, identificacao);
        Table second = TableFile::fromBytes(*assessment, apuracao);
        // Their cursors go to the first rows.
        m_identification = std::move(first);
        m_assessment = std::move(second);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

void TableRebuild::visit(const QString &dataFolder, const QString &folder, RebuildOutcome &outcome)
{
    // The tables under the names they have in the folders DUV writes (the
    // folder's name as the listing gave it): two opens and two reads, no
    // look-up of names. Any failure takes the way that finds each name
    // without regard to case, and names the file that failed.
    if (!readMovement(dataFolder + u'/' + folder) && !visitFound(dataFolder, folder, outcome))
        return;
    const auto overlong = [&](bool fits) {
        if (fits)
            return;
        ++outcome.overlongRows;
        outcome.overlongFolders << folder;
    };
    overlong(appendTaxpayer());
    ++outcome.sequence;
    overlong(appendPeriod(outcome.sequence));
}

bool TableRebuild::visitFound(const QString &dataFolder, const QString &folder,
                              RebuildOutcome &outcome)
{
    const QString path = CaseInsensitiveName::path(dataFolder, folder);
    const QString identificacao = CaseInsensitiveName::path(path, u"Identificacao.cds"_s);
    const QString apuracao = CaseInsensitiveName::path(path, DuvNames::ApuracaoCreditoImposto);
    QString failing = identificacao;
    try {
        m_identification.loadFromFile(identificacao);
        failing = apuracao;
        m_assessment.loadFromFile(apuracao);
    } catch (const std::exception &) {
        m_events.message(u"Erro: Não carreguei "_s + shown(failing));
        ++outcome.failures;
        outcome.failedFolders << folder;
        return false;
    }
    return true;
}

namespace {

/// A value longer than the field it goes to: the row is left out rather
/// than stored cut.
class DoesNotFit : public TableError
{
public:
    using TableError::TableError;
};

/// True when a value fits its field without being cut (only the text of a
/// field whose width bounds it can be cut).
bool fits(const FieldDef &def, const QVariant &value)
{
    const int width = def.textWidth();
    return width <= 0 || ValueConversion::textOf(value).size() <= width;
}

/// Sets the fields of the row in edit as the assignments say, in order.
/// Throws the table's errors (a missing field, a value the field refuses),
/// DoesNotFit for a value longer than its field, and TableError when
/// PeriodoAnterior fails.
void assign(TableCursor &target, const Assignment *begin, const Assignment *end,
            TableCursor &identificacao, TableCursor &apuracao, int sequence)
{
    for (const Assignment *a = begin; a != end; ++a) {
        Field field = target.field(QStringView(a->target));
        QVariant value;
        switch (a->source) {
        case Source::Identificacao:
            value = identificacao.field(QStringView(a->sourceField)).value();
            break;
        case Source::Apuracao:
            value = apuracao.field(QStringView(a->sourceField)).value();
            break;
        case Source::IntegerOne:
            value = QVariant(1);
            break;
        case Source::Sequence:
            value = QVariant(sequence);
            break;
        case Source::EmptyText:
            value = QVariant(QString());
            break;
        case Source::PreviousPeriod: {
            const QString period = identificacao.field(QStringView(PeriodField)).text();
            const std::optional<QString> previous = TableRebuild::previousPeriod(period);
            if (!previous)
                throw TableError(u"\"%1\" não é um período fiscal válido."_s.arg(period));
            value = QVariant(*previous);
            break;
        }
        }
        if (!value.isNull() && !fits(field.def(), value)) {
            throw DoesNotFit(u"O valor \"%1\" não cabe no campo \"%2\" (%3 caracteres)."_s.arg(
                ValueConversion::textOf(value), field.name(),
                QString::number(field.def().width())));
        }
        field.setValue(value);
    }
}

} // namespace

namespace {

/// A row's values of a key's fields, as one text: equal texts are equal
/// values of the same types, so equal keys. Empty when a value is of a type
/// whose text may not tell two values apart (the row is then checked by the
/// table alone).
QString keyText(const TableCursor &row, const QList<int> &fields)
{
    QString text;
    for (const int field : fields) {
        const QVariant value = row.value(field);
        switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::QString:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::QDate:
            break;
        default:
            return {};
        }
        text += QString::number(value.typeId()) +
                (value.isNull() ? u"!"_s : u'=' + value.toString()) + QChar(0x1f);
    }
    return text;
}

} // namespace

bool TableRebuild::appendTaxpayer()
{
    TableCursor row(m_taxpayers);
    row.append();
    try {
        assign(row, std::begin(TaxpayerRow), std::end(TaxpayerRow), m_identificationRow,
               m_assessmentRow, 0);
        // A taxpayer of an earlier folder: its post would be refused for
        // the duplicate key, so it is not tried (throwing costs more than
        // the rest of the row).
        QStringList keys;
        for (const TaxpayerKey &key : m_taxpayerKeys) {
            keys << keyText(row, key.fields);
            if (!keys.last().isEmpty() && key.stored.contains(keys.last())) {
                row.cancel();
                return true;
            }
        }
        row.post();
        for (std::size_t k = 0; k < m_taxpayerKeys.size(); ++k) {
            if (!keys.at(qsizetype(k)).isEmpty())
                m_taxpayerKeys[k].stored.insert(keys.at(qsizetype(k)));
        }
    } catch (const DoesNotFit &) {
        row.cancel();
        return false;
    } catch (const DuvError &) {
        // Dropped silently: a second folder of the same taxpayer, a missing
        // field, a value the field refuses.
        row.cancel();
    }
    return true;
}

bool TableRebuild::appendPeriod(int sequence)
{
    TableCursor row(m_periods);
    row.append();
    try {
        assign(row, std::begin(PeriodRow), std::end(PeriodRow), m_identificationRow,
               m_assessmentRow, sequence);
        row.post();
    } catch (const DoesNotFit &) {
        row.cancel();
        return false;
    } catch (const DuvError &) {
        // Dropped silently; its sequence number stays used.
        row.cancel();
    }
    return true;
}

void TableRebuild::tidy(Table &table)
{
    TableCursor cursor(table);
    cursor.first();
    while (!cursor.eof() && !table.isEmpty()) {
        if (cursor.field(0).text().isEmpty())
            cursor.deleteRow();
        else
            cursor.next();
    }
}

void TableRebuild::dropLists()
{
    m_taxpayersFile.clear();
    m_periodsFile.clear();
    m_taxpayers.close();
    m_periods.close();
}

void TableRebuild::saveLists()
{
    for (Table *list : {&m_taxpayers, &m_periods}) {
        const QString &file = list == &m_taxpayers ? m_taxpayersFile : m_periodsFile;
        if (list->isActive() && !file.isEmpty()) {
            list->saveToFile(file, TableFormat::Binary);
            list->markUnchanged();
        }
    }
}

void TableRebuild::saveChangedLists()
{
    for (Table *list : {&m_taxpayers, &m_periods}) {
        if (!list->isActive() || !list->isModified())
            continue;
        const QString &file = list == &m_taxpayers ? m_taxpayersFile : m_periodsFile;
        if (!file.isEmpty())
            list->saveToFile(file, TableFormat::Binary);
        list->close();
    }
}

} // namespace repair
