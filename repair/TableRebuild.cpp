#include "TableRebuild.h"

#include "CaseInsensitiveName.h"
#include "DuvError.h"
#include "DuvFolder.h"
#include "DuvNames.h"
#include "DuvTables.h"
#include "FileReading.h"
#include "Prompts.h"
#include "SafeFileWriter.h"
#include "TableError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <iterator>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace RecuperaTabelas {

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
consteval bool followsLayout(const Assignment (&row)[N], const DuvTables::Field (&fields)[M])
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
                         const DuvTables::Field (&fields)[M])
{
    for (const Assignment &a : row) {
        if (a.source != source)
            continue;
        bool found = false;
        for (const DuvTables::Field &f : fields)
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

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

/// Reads a whole file; throws FileError naming it (also for a special file
/// or one far larger than any of DUV's tables).
QByteArray readWhole(const QString &fileName)
{
    constexpr qint64 MaxCopiedFileSize = 256 * 1024 * 1024;
    return FileReading::readAll(fileName, MaxCopiedFileSize);
}

bool isSystemFolder(const QString &path)
{
#ifdef Q_OS_WIN
    const DWORD attributes = GetFileAttributesW(
        reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

/// Copies the live tables into a new folder beside "Dados", made for this
/// repair. Returns the folder, or an empty text when there was no live table
/// to keep. Throws DuvError when the copy cannot be written whole; the new
/// folder is then removed.
QString writeBackup(const DuvFolder &duv, const QStringList &liveTables)
{
    if (liveTables.isEmpty())
        return {};
    const QDir parent(duv.path());
    const QString stem = TableRebuild::backupFolderName(QDateTime::currentDateTime());
    QString name = stem;
    for (int n = 2; parent.exists(name) || QFileInfo(parent.filePath(name)).isSymLink(); ++n)
        name = stem + u'_' + QString::number(n);
    const QString folder = parent.filePath(name);
    if (!parent.mkdir(name)) {
        throw DuvError(u"Não foi possível criar a pasta \"%1\" para guardar as tabelas do DUV "
                       u"antes da correção. Nenhuma tabela foi substituída."_s.arg(shown(folder)));
    }
    try {
        for (const QString &table : liveTables) {
            SafeFileWriter::writeWholeFile(QDir(folder).filePath(QFileInfo(table).fileName()),
                                           readWhole(table));
        }
    } catch (const DuvError &error) {
        QDir(folder).removeRecursively();
        throw DuvError(
            u"Não foi possível guardar as tabelas do DUV na pasta \"%1\" antes da "
            u"correção: %2 Nenhuma tabela foi substituída."_s.arg(shown(folder), error.message()));
    }
    return folder;
}

QString backupNote(const QString &folder)
{
    return u"As tabelas do DUV, como estavam antes da correção, foram guardadas na pasta \"%1\"."_s
        .arg(shown(folder));
}

} // namespace

const QString TableRebuild::ClosingText =
    u"Os procedimentos de correção terminaram. Agora abra o DUV, ajuste o cadastro de cada "
    u"contribuinte quanto a informar itens (SIM ou NÃO) e se tem VARNETO ou não, bem como defina "
    u"os CFOPs padrões. Em seguida, ao abrir cada movimento terá apenas de conferir o saldo "
    u"credor do período anterior."_s;
const QString TableRebuild::SuccessMessage =
    u"Arquivos recuperados com sucesso\r\rLEMBRANDO: ABRA O DUV E AJUSTE OS CADASTROS."_s;
const QString TableRebuild::FailureMessage = u" arquivo(s) não puderam ser recuperados."_s;

TableRebuild::TableRebuild(Prompts &prompts, RebuildEvents &events)
    : m_prompts(prompts), m_events(events)
{}

std::optional<QString> TableRebuild::PeriodoAnterior(const QString &periodo)
{
    bool monthOk = false;
    bool yearOk = false;
    const int month = periodo.left(2).toInt(&monthOk);
    const int year = periodo.mid(2, 4).toInt(&yearOk);
    if (!monthOk || !yearOk)
        return std::nullopt;
    const int previousMonth = month == 1 ? 12 : month - 1;
    const int previousYear = month == 1 ? year - 1 : year;
    const QString text = u"0"_s + QString::number(previousMonth) + QString::number(previousYear);
    return text.right(6);
}

QStringList TableRebuild::walkList(const QString &pastaDuv)
{
    const DuvFolder duv(pastaDuv);
    QStringList names = duv.subFolderNames();
    const QString data = duv.dataFolder();
    names.removeIf([&](const QString &name) { return isSystemFolder(QDir(data).filePath(name)); });
    return names;
}

QString TableRebuild::backupFolderName(const QDateTime &when)
{
    return BackupPrefix + when.toString(u"yyyy-MM-dd_HH-mm-ss"_s);
}

void TableRebuild::show(const QString &text)
{
    m_prompts.message(nullptr, QCoreApplication::applicationName(), text, Prompts::Icon::NoIcon,
                      Prompts::Buttons::Ok, Prompts::Answer::Ok);
}

RebuildOutcome TableRebuild::Button1Click()
{
    RebuildOutcome outcome;
    m_events.busyStarted();
    {
        // Step 9 ends the busy state before the outcome, and also when the
        // repair stops.
        const auto endBusy = qScopeGuard([this] { m_events.busyEnded(); });
        try {
            run(outcome);
        } catch (const DuvError &error) {
            if (outcome.backupFolder.isEmpty())
                throw;
            throw DuvError(error.message() + u"\r\r"_s + backupNote(outcome.backupFolder));
        }
    }

    if (outcome.failures > 0) {
        m_events.playSound(u"Error.wav"_s);
        show(QString::number(outcome.failures) + FailureMessage);
        return outcome;
    }
    m_events.playSound(u"Success.wav"_s);
    for (Table *list : {&cdsDestinoC, &cdsDestinoM}) {
        // Whoever shows the list sees it once, tidied, not row by row.
        const Table::BulkUpdate bulk(*list);
        list->loadFromFile(list->fileName());
        tidy(*list);
        list->saveToFile(list->fileName(), TableFormat::Binary);
        list->markUnchanged();
    }
    show(SuccessMessage);
    return outcome;
}

void TableRebuild::run(RebuildOutcome &outcome)
{
    const DuvFolder duv(PastaDUV);

    // Steps 3 and 4: the clean copies and the data version.
    QString versionText;
    copyCleanTables(outcome, versionText);
    bool isNumber = false;
    const int version = versionText.toInt(&isNumber);
    if (!isNumber) {
        if (versionText.isEmpty()) {
            throw DuvError(
                u"Não há versão dos dados na cópia limpa \"%1\": a correção parou "
                u"antes de reconstruir as listas de contribuintes e de movimentos."_s.arg(
                    shown(duv.cleanTable(DuvNames::VersaoDados))));
        }
        throw DuvError(
            u"A versão dos dados \"%1\" não é um número inteiro: a correção parou "
            u"antes de reconstruir as listas de contribuintes e de movimentos."_s.arg(versionText));
    }
    if (version < NewCfopVersion) {
        const QString source = CaseInsensitiveName::path(PastaPrograma, DuvNames::Cfop);
        if (QFileInfo(source).isFile()) {
            const QString target = duv.dataTable(DuvNames::Cfop);
            try {
                copyOver(source, target);
            } catch (const DuvError &) {
                show(u"Erro ao copiar "_s + shown(source) + u" para "_s + shown(target));
            }
        }
    }

    // Step 5: the lists, as step 3 left them. A list still open from an
    // earlier run is dropped, never written over the copy just put in place.
    for (Table *list : {&cdsDestinoC, &cdsDestinoM}) {
        if (list->isActive()) {
            list->cancel();
            list->markUnchanged();
            list->close();
        }
    }
    cdsDestinoC.setFileName(duv.dataTable(DuvNames::Contribuintes));
    cdsDestinoM.setFileName(duv.dataTable(DuvNames::Movimento));
    cdsDestinoC.open();
    cdsDestinoM.open();

    // Step 6: the walk. Names that are not movement folders are passed over.
    const int total = int(walk.size());
    for (int i = 0; i < total; ++i) {
        if (walk[i].startsWith(DuvNames::MovementFolderPrefix))
            visit(walk[i], outcome);
        m_events.folderVisited(i + 1, total);
    }

    // Step 7: both lists saved whatever the failure count. What is saved is
    // what the lists hold: closing them later has nothing more to write.
    for (Table *list : {&cdsDestinoC, &cdsDestinoM}) {
        list->saveToFile(list->fileName(), TableFormat::Binary);
        list->markUnchanged();
    }

    // Step 8.
    QString closing = ClosingText;
    if (!outcome.backupFolder.isEmpty())
        closing += u"\r\r"_s + backupNote(outcome.backupFolder);
    m_events.closingText(closing);
}

void TableRebuild::copyCleanTables(RebuildOutcome &outcome, QString &versionText)
{
    const DuvFolder duv(PastaDUV);
    const QString cleanFolder = duv.cleanCopyFolder();
    const QString dataFolder = duv.dataFolder();

    // The clean copies that exist, spelled as on disk, and the live tables
    // they (and the lists' rebuild, and the tool's CFOP table) may replace.
    QStringList cleanNames;
    QStringList liveTables;
    for (const QString &table : DuvNames::CleanTables) {
        const QString name = CaseInsensitiveName::find(cleanFolder, table);
        const QFileInfo clean(QDir(cleanFolder).filePath(name));
        cleanNames << (clean.exists() ? name : QString());
        const QString live = CaseInsensitiveName::path(dataFolder, table);
        if (QFileInfo(live).isFile())
            liveTables << live;
    }
    const bool anyCopy =
        std::any_of(cleanNames.cbegin(), cleanNames.cend(), [&](const QString &name) {
            return !name.isEmpty() && QFileInfo(QDir(cleanFolder).filePath(name)).isFile();
        });
    if (anyCopy)
        outcome.backupFolder = writeBackup(duv, liveTables);

    for (qsizetype i = 0; i < cleanNames.size(); ++i) {
        const QString &name = cleanNames[i];
        if (name.isEmpty())
            continue;
        const QString source = QDir(cleanFolder).filePath(name);
        if (QFileInfo(source).isFile()) {
            const QString target = CaseInsensitiveName::path(dataFolder, name);
            try {
                copyOver(source, target);
            } catch (const DuvError &) {
                show(u"Erro ao copiar "_s + shown(source) + u" para "_s + shown(target));
            }
        }
        if (i == 0) {
            try {
                cdsVersao.loadFromFile(source);
                versionText = cdsVersao.field(DuvTables::VersaoDados::Versao.name).text() +
                              cdsVersao.field(DuvTables::VersaoDados::Release.name).text();
            } catch (const DuvError &error) {
                throw DuvError(u"Não foi possível ler a versão dos dados da cópia limpa \"%1\": "
                               u"%2"_s.arg(shown(source), error.message()));
            }
        }
    }
}

void TableRebuild::copyOver(const QString &source, const QString &target)
{
    SafeFileWriter::writeWholeFile(target, readWhole(source));
}

void TableRebuild::visit(const QString &folder, RebuildOutcome &outcome)
{
    const QString path = CaseInsensitiveName::path(DuvFolder(PastaDUV).dataFolder(), folder);
    const QString identificacao = CaseInsensitiveName::path(path, u"Identificacao.cds"_s);
    const QString apuracao = CaseInsensitiveName::path(path, DuvNames::ApuracaoCreditoImposto);
    QString failing = identificacao;
    try {
        cdsOrigem.loadFromFile(identificacao);
        failing = apuracao;
        cdsOrigemSaldoAnt.loadFromFile(apuracao);
    } catch (const std::exception &) {
        show(u"Erro: Não carreguei "_s + shown(failing));
        ++outcome.failures;
        return;
    }
    appendTaxpayer();
    ++outcome.sequence;
    appendPeriod(outcome.sequence);
}

namespace {

/// Sets the fields of the row in edit as the assignments say, in order.
/// Throws the table's errors (a missing field, a value the field refuses)
/// and DuvError when PeriodoAnterior fails.
void assign(Table &target, const Assignment *begin, const Assignment *end, Table &identificacao,
            Table &apuracao, int sequence)
{
    for (const Assignment *a = begin; a != end; ++a) {
        Field field = target.field(QStringView(a->target));
        switch (a->source) {
        case Source::Identificacao:
            field.setValue(identificacao.field(QStringView(a->sourceField)));
            break;
        case Source::Apuracao:
            field.setValue(apuracao.field(QStringView(a->sourceField)));
            break;
        case Source::IntegerOne:
            field.setValue(QVariant(1));
            break;
        case Source::Sequence:
            field.setValue(QVariant(sequence));
            break;
        case Source::EmptyText:
            field.setText(QString());
            break;
        case Source::PreviousPeriod: {
            const QString period = identificacao.field(QStringView(PeriodField)).text();
            const std::optional<QString> previous = TableRebuild::PeriodoAnterior(period);
            if (!previous)
                throw TableError(u"\"%1\" não é um período fiscal válido."_s.arg(period));
            field.setText(*previous);
            break;
        }
        }
    }
}

} // namespace

void TableRebuild::appendTaxpayer()
{
    cdsDestinoC.append();
    try {
        assign(cdsDestinoC, std::begin(TaxpayerRow), std::end(TaxpayerRow), cdsOrigem,
               cdsOrigemSaldoAnt, 0);
        cdsDestinoC.post();
    } catch (const DuvError &) {
        // Dropped silently: a second folder of the same taxpayer, a missing
        // field, a value the field refuses.
        cdsDestinoC.cancel();
    }
}

void TableRebuild::appendPeriod(int sequence)
{
    cdsDestinoM.append();
    try {
        assign(cdsDestinoM, std::begin(PeriodRow), std::end(PeriodRow), cdsOrigem,
               cdsOrigemSaldoAnt, sequence);
        cdsDestinoM.post();
    } catch (const DuvError &) {
        // Dropped silently; its sequence number stays used.
        cdsDestinoM.cancel();
    }
}

void TableRebuild::tidy(Table &table)
{
    table.first();
    while (!table.eof() && !table.isEmpty()) {
        if (table.field(0).text().isEmpty())
            table.deleteRow();
        else
            table.next();
    }
}

void TableRebuild::saveLists()
{
    for (Table *list : {&cdsDestinoC, &cdsDestinoM}) {
        if (list->isActive() && !list->fileName().isEmpty()) {
            list->saveToFile(list->fileName(), TableFormat::Binary);
            list->markUnchanged();
        }
    }
}

} // namespace RecuperaTabelas
