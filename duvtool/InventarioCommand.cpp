#include "Commands.h"
#include "Console.h"
#include "ConsolePrompts.h"

#include "CaseInsensitiveName.h"
#include "DuvError.h"
#include "DuvFolder.h"
#include "DuvImport.h"
#include "FileSystem.h"
#include "InventoryBook.h"
#include "FileValidator.h"
#include "GenerationCheck.h"
#include "InventoryFolders.h"
#include "InventoryPrintout.h"
#include "InventoryTotals.h"
#include "ItemSheetExport.h"
#include "ItemSheetImport.h"
#include "MovementCopy.h"
#include "TDM.h"
#include "SafeFileWriter.h"
#include "TerminalProgress.h"
#include "TextFileGenerator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;
using inventario::DuvImport;
using inventario::InventoryFolders;
using inventario::InventoryTotals;
using inventario::ItemSheetImport;
using inventario::MovementCopy;
using inventario::ShownImportEvents;
using inventario::ShownStoreEvents;
using inventario::TDM;
using inventario::totalsOf;
using inventario::WorkEvents;
namespace GenerationCheck = inventario::GenerationCheck;
namespace InventoryBook = inventario::InventoryBook;
namespace InventoryPrintout = inventario::InventoryPrintout;
namespace ItemSheetExport = inventario::ItemSheetExport;
namespace TextFileGenerator = inventario::TextFileGenerator;

namespace {

/// The inventory tool's questions on the command line: printed, and answered
/// with their default, except that with --reimportar the question whether to
/// import DUV's products again over the rows already saved (the only Yes/No
/// question of opening a movement) is answered yes.
class CommandPrompts : public ConsolePrompts
{
public:
    CommandPrompts(Console &console, bool reimport) : ConsolePrompts(console), m_reimport(reimport)
    {}

    Answer message(QWidget *parent, const QString &caption, const QString &text, Icon icon,
                   Buttons buttons, Answer defaultAnswer) override
    {
        if (!m_reimport || buttons != Buttons::YesNo)
            return ConsolePrompts::message(parent, caption, text, icon, buttons, defaultAnswer);
        ConsolePrompts::message(parent, caption, text + u" Sim (--reimportar)."_s, icon, buttons,
                                defaultAnswer);
        return Answer::Yes;
    }

private:
    bool m_reimport;
};

int integerArgument(const QString &text, const QString &what, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        throw UsageError{u"%1 inválido: \"%2\" (de %3 a %4)."_s.arg(what, text).arg(low).arg(high)};
    return value;
}

/// The progress of a movement's long work, as one line on standard error
/// when it is a terminal; nothing otherwise (events() is then none, and the
/// work runs as it would unseen).
class TerminalWork : public WorkEvents
{
public:
    explicit TerminalWork(Console &console)
        : m_progress(console.out(), console.err(), TerminalProgress::standardErrorIsTerminal())
    {}

    /// The events for the next job, named by `label`; none when not shown.
    WorkEvents *events(const QString &label)
    {
        m_label = label;
        return m_progress.isActive() ? this : nullptr;
    }
    /// Erases the line before the command prints what it did.
    void done() { m_progress.clear(); }

    void progress(qint64 done, qint64 total) override { m_progress.show(m_label, done, total); }
    bool keepGoing() override { return true; }

private:
    TerminalProgress m_progress;
    QString m_label;
};

/// A movement of a DUV installation opened as the inventory tool opens it,
/// with what that takes on the command line: the questions printed, the
/// item store in programFolder and the DUV import.
struct OpenedMovement
{
    OpenedMovement(Console &console, bool reimport, const QString &programFolder)
        : prompts(console, reimport), storeEvents(prompts), dm(storeEvents, programFolder),
          importEvents(prompts), duv(prompts, importEvents, dm), work(console)
    {}

    /// Opens the movement IE / PERIODO of the DUV installation in duvFolder
    /// (creating its inventory file and importing DUV's products the first
    /// time). Throws DuvError when DUV has no such movement or when the first
    /// import did not complete; returns false when the inventory file could
    /// not be created (the message was shown).
    bool open(const QString &duvFolder, const QString &ie, const QString &period);

    // In this order: each is made from the ones before it.
    CommandPrompts prompts;
    ShownStoreEvents storeEvents;
    TDM dm;
    ShownImportEvents importEvents;
    DuvImport duv;
    TerminalWork work;
};

bool OpenedMovement::open(const QString &duvFolder, const QString &ie, const QString &period)
{
    duv.readDuvFolder(folderArgument(duvFolder));
    const Table &list = duv.movementList();
    const int ieField = list.fieldPosition(DuvImport::IE);
    const int periodField = list.fieldPosition(DuvImport::PerFiscal);
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.textAt(row, ieField) == ie && list.textAt(row, periodField) == period) {
            const DuvImport::Opening opening =
                duv.openMovement(ie, period, work.events(u"Importação do DUV"_s));
            work.done();
            if (opening == DuvImport::Opening::Refused)
                return false;
            if (opening == DuvImport::Opening::ImportIncomplete)
                throw DuvError(u"A importação dos dados do DUV para o movimento %1 do período %2 "
                               u"não foi concluída. Para importá-los de novo, apagando os itens "
                               u"já gravados no inventário, use --reimportar."_s.arg(ie, period));
            return true;
        }
    }
    throw DuvError(u"O movimento %1 do período %2 não está no DUV em \"%3\"."_s.arg(
        ie, period, QDir::toNativeSeparators(duvFolder)));
}

// duvtool inventario imprimir DUVFOLDER IE PERIODO [--programa DIR] [--out FILE] [--reimportar]
// Writes the printout of the movement's items, in the order the store has
// right after opening, as "Imprimir Tabela " does, without a browser.
int printCommand(const QStringList &positional, const QString &programFolder,
                 const QString &outFile, bool reimport, Console &console)
{
    if (positional.size() != 4)
        throw UsageError{u"Argumentos inválidos."_s};
    OpenedMovement movement(console, reimport, programFolder);
    if (!movement.open(positional[1], positional[2], positional[3]))
        return 1;
    const QString fileName =
        outFile.isEmpty()
            ? QDir(programFolder).filePath(QStringView(InventoryPrintout::FileName).toString())
            : outFile;
    InventoryPrintout::write(
        fileName, movement.dm.sqlcds7475(),
        movement.work.events(FileSystem::shown(QFileInfo(fileName).fileName())));
    movement.work.done();
    console.line(FileSystem::shown(fileName));
    return 0;
}

// duvtool inventario livro DUVFOLDER IE PERIODO [--data DD/MM/AAAA] [--programa DIR]
//                          [--out FILE] [--reimportar]
// Writes the inventory book of the movement's items, as "Imprimir Livro de
// Inventário" does, without a browser; by default on 31/12 of the year
// before the period.
int bookCommand(const QCommandLineParser &args, const QStringList &positional,
                const QString &programFolder, Console &console)
{
    if (positional.size() != 4)
        throw UsageError{u"Argumentos inválidos."_s};
    QDate date = InventoryBook::defaultDate(positional[3]);
    if (args.isSet(u"data"_s)) {
        date = QDate::fromString(args.value(u"data"_s), u"dd/MM/yyyy"_s);
        if (!date.isValid())
            throw UsageError{u"Data do inventário inválida: \"%1\" (use DD/MM/AAAA)."_s.arg(
                args.value(u"data"_s))};
    }
    OpenedMovement movement(console, args.isSet(u"reimportar"_s), programFolder);
    if (!movement.open(positional[1], positional[2], positional[3]))
        return 1;
    const QString outFile = args.value(u"out"_s);
    const QString fileName =
        outFile.isEmpty()
            ? QDir(programFolder).filePath(QStringView(InventoryBook::FileName).toString())
            : outFile;
    InventoryBook::write(fileName, movement.dm.sqlcds7475(),
                         InventoryBook::Taxpayer::from(movement.duv.duvIdentification()), date,
                         InventoryBook::classifications(movement.duv.duvProducts()),
                         movement.work.events(FileSystem::shown(QFileInfo(fileName).fileName())));
    movement.work.done();
    console.line(FileSystem::shown(fileName));
    return 0;
}

/// The file's layout as the options give it, over what was guessed.
void applyLayoutOptions(const QCommandLineParser &args, ItemSheetImport &sheet)
{
    if (args.isSet(u"separador"_s)) {
        const QString value = args.value(u"separador"_s).trimmed().toLower();
        const QChar separator = value == u";"_s || value == u"ponto-e-virgula"_s ? u';'
                                : value == u","_s || value == u"virgula"_s       ? u','
                                : value == u"tab"_s || value == u"\t"_s          ? u'\t'
                                                                                 : QChar();
        if (separator.isNull())
            throw UsageError{u"Separador inválido: \"%1\" (use ponto-e-virgula, virgula ou "
                             u"tab)."_s.arg(args.value(u"separador"_s))};
        sheet.setSeparator(separator);
    }
    if (args.isSet(u"colunas"_s))
        sheet.setColumns(args.value(u"colunas"_s));
    if (args.isSet(u"decimal"_s)) {
        const QString value = args.value(u"decimal"_s).trimmed().toLower();
        const QChar mark = value == u","_s || value == u"virgula"_s ? u','
                           : value == u"."_s || value == u"ponto"_s ? u'.'
                                                                    : QChar();
        if (mark.isNull())
            throw UsageError{u"Marca decimal inválida: \"%1\" (use virgula ou ponto)."_s.arg(
                args.value(u"decimal"_s))};
        sheet.setDecimalMark(mark);
    }
    if (args.isSet(u"tipo"_s)) {
        const QString type = args.value(u"tipo"_s).trimmed();
        if (type.size() != 1 || type[0] < u'1' || type[0] > u'6')
            throw UsageError{u"Tipo inválido: \"%1\" (de 1 a 6)."_s.arg(type)};
        sheet.setTypeForAll(type);
    }
}

// duvtool inventario importar DUVFOLDER IE PERIODO FILE.csv [--programa DIR] [--colunas MAP]
//                             [--separador S] [--decimal M] [--tipo N] [--substituir]
//                             [--tudo-ou-nada] [--zeros-a-esquerda gravar|fora]
// Imports the items of a spreadsheet into the movement's store, as
// "Importar planilha (CSV)..." does: refused rows and changed ones as
// LINE:COLUMN: message in line order, then the counts. Exit 0 when every
// row went in, 1 when rows were refused, 2 when the file could not be read
// at all or nothing was stored because new codes differ from others only by
// leading zeros (--zeros-a-esquerda says what to do with them).
int importCommand(const QCommandLineParser &args, const QStringList &positional,
                  const QString &programFolder, Console &console)
{
    if (positional.size() != 5)
        throw UsageError{u"Argumentos inválidos."_s};
    const QString zeros = args.value(u"zeros-a-esquerda"_s);
    if (args.isSet(u"zeros-a-esquerda"_s) && zeros != u"gravar"_s && zeros != u"fora"_s)
        throw UsageError{u"--zeros-a-esquerda inválido: \"%1\" (use gravar ou fora)."_s.arg(zeros)};
    OpenedMovement movement(console, args.isSet(u"reimportar"_s), programFolder);
    if (!movement.open(positional[1], positional[2], positional[3]))
        return 1;

    const QString &fileName = positional[4];
    ItemSheetImport::Plan plan;
    try {
        ItemSheetImport sheet = ItemSheetImport::read(fileName);
        applyLayoutOptions(args, sheet);
        ItemSheetImport::Choices choices{args.isSet(u"tudo-ou-nada"_s),
                                         args.isSet(u"substituir"_s)};
        choices.leaveOutZeroTwins = zeros == u"fora"_s;
        plan = sheet.plan(movement.dm.sqlcds7475(), choices);
    } catch (const DuvError &error) {
        console.out().flush();
        console.err() << error.message() << '\n';
        return 2;
    }
    for (const ItemSheetImport::Problem &problem : plan.problemsInLineOrder())
        console.line(problem.shown());
    for (const ItemSheetImport::Problem &problem : plan.zeroTwins)
        console.line(problem.shown());
    if (!plan.zeroTwins.isEmpty() && zeros.isEmpty()) {
        // Stored, they would be items of their own beside the old ones.
        console.out().flush();
        console.err() << u"Nada foi gravado: %1 códigos novos só diferem de outros pelos zeros à "
                         u"esquerda (uma planilha que os leu como números pode ter tirado os "
                         u"zeros). Use --zeros-a-esquerda gravar para gravá-los como itens "
                         u"novos, ou --zeros-a-esquerda fora para deixar essas linhas de fora."_s
                             .arg(plan.zeroTwins.size())
                      << '\n';
        return 2;
    }
    ItemSheetImport::apply(movement.dm, plan, movement.work.events(u"Gravação dos itens"_s));
    movement.work.done();
    console.line(FileSystem::shown(fileName) + u": "_s + plan.summary());
    return plan.refusedRows == 0 ? 0 : 1;
}

// duvtool inventario copiar DUVFOLDER IE PERIODO --de IE PERIODO [--programa DIR]
//                           [--substituir] [--zerar] [--tudo-ou-nada]
// Copies the items of another movement's inventory into this one, as
// "Copiar itens de outro movimento..." does: refused items as ITEM:COLUMN:
// message, then the counts. Exit codes as importar's: 0 when every item went
// in, 1 when items were refused, 2 when the other inventory could not be read.
int copyCommand(const QCommandLineParser &args, const QStringList &positional,
                const QString &programFolder, Console &console)
{
    const QStringList from = args.values(u"de"_s);
    QStringList source = from.size() == 1 ? from.first().split(u' ', Qt::SkipEmptyParts) : from;
    // "--de IE PERIODO": the period comes as the next positional argument.
    QStringList rest = positional;
    if (source.size() == 1 && rest.size() == 5)
        source << rest.takeLast();
    if (rest.size() != 4 || source.size() != 2)
        throw UsageError{u"Argumentos inválidos (use --de IE PERIODO)."_s};
    if (source[0] == rest[2] && source[1] == rest[3])
        throw UsageError{u"O movimento de origem é o próprio movimento aberto."_s};
    OpenedMovement movement(console, args.isSet(u"reimportar"_s), programFolder);
    if (!movement.open(rest[1], rest[2], rest[3]))
        return 1;
    ItemSheetImport::Plan plan;
    try {
        const MovementCopy::Read read = MovementCopy::read(programFolder, source[0], source[1]);
        if (!read.notice.isEmpty())
            console.line(QString(read.notice).replace(u'\r', u' '));
        ItemSheetImport::Choices choices{args.isSet(u"tudo-ou-nada"_s),
                                         args.isSet(u"substituir"_s)};
        choices.zeroForCounting = args.isSet(u"zerar"_s);
        plan = ItemSheetImport::planCopy(read.items, movement.dm.sqlcds7475(), choices);
    } catch (const DuvError &error) {
        console.out().flush();
        console.err() << QString(error.message()).replace(u'\r', u' ') << '\n';
        return 2;
    }
    for (const ItemSheetImport::Problem &problem : plan.problemsInLineOrder())
        console.line(problem.shown());
    ItemSheetImport::apply(movement.dm, plan, movement.work.events(u"Gravação dos itens"_s));
    movement.work.done();
    console.line(u"%1 %2: %3"_s.arg(source[0], source[1], plan.summary()));
    return plan.refusedRows == 0 ? 0 : 1;
}

// duvtool inventario exportar DUVFOLDER IE PERIODO [--programa DIR] [--out FILE]
// Writes the movement's items as a spreadsheet, as "Exportar planilha
// (CSV)..." does, by default beside its text file in PASTA/TXT.
int exportCommand(const QCommandLineParser &args, const QStringList &positional,
                  const QString &programFolder, Console &console)
{
    if (positional.size() != 4)
        throw UsageError{u"Argumentos inválidos."_s};
    OpenedMovement movement(console, args.isSet(u"reimportar"_s), programFolder);
    if (!movement.open(positional[1], positional[2], positional[3]))
        return 1;
    const QString outFile = args.value(u"out"_s);
    const QString fileName =
        !outFile.isEmpty()
            ? outFile
            : CaseInsensitiveName::path(CaseInsensitiveName::path(programFolder, u"TXT"_s),
                                        DuvFolder::movementStem(positional[2], positional[3]) +
                                            u"_Inventario.csv"_s);
    ItemSheetExport::write(fileName, movement.dm.sqlcds7475());
    console.line(FileSystem::shown(fileName));
    return 0;
}

// duvtool inventario totais DUVFOLDER IE PERIODO [--programa DIR] [--reimportar]
// Prints the movement's totals as the items page shows them: the number of
// items and the value (each item's as its record 74 writes it), then one
// line per item type that has items.
int totalsCommand(const QStringList &positional, const QString &programFolder, bool reimport,
                  Console &console)
{
    if (positional.size() != 4)
        throw UsageError{u"Argumentos inválidos."_s};
    OpenedMovement movement(console, reimport, programFolder);
    if (!movement.open(positional[1], positional[2], positional[3]))
        return 1;
    const InventoryTotals totals = totalsOf(movement.dm.sqlcds7475());
    console.line(u"Total do inventário: "_s + totals.summary());
    for (const QString &line : totals.typeLines())
        console.line(u"  "_s + line);
    return 0;
}

} // namespace

// duvtool inventario gerar DUVFOLDER IE PERIODO DATA MES ANO [--programa DIR] [--out FILE]
//                          [--reimportar]
// Opens the movement as the inventory tool does (creating its inventory file
// and importing DUV's products the first time) and writes its fiscal text
// file. A first import that did not complete is done again only with
// --reimportar, since it replaces the rows saved since.
int inventarioCommand(const QCommandLineParser &args, Console &console)
{
    const QStringList positional = args.positionalArguments();
    // By default the folder DUV_Inventario itself would use beside this
    // program: its own folder, or the user's data folder for an installed copy.
    const QString programFolder =
        args.isSet(u"programa"_s) ? folderArgument(args.value(u"programa"_s))
                                  : InventoryFolders::choose(ProgramLocation::current()).dataFolder;
    const QString outFile = args.value(u"out"_s);
    const bool reimport = args.isSet(u"reimportar"_s);
    if (positional.value(0) == u"imprimir"_s)
        return printCommand(positional, programFolder, outFile, reimport, console);
    if (positional.value(0) == u"livro"_s)
        return bookCommand(args, positional, programFolder, console);
    if (positional.value(0) == u"importar"_s)
        return importCommand(args, positional, programFolder, console);
    if (positional.value(0) == u"copiar"_s)
        return copyCommand(args, positional, programFolder, console);
    if (positional.value(0) == u"exportar"_s)
        return exportCommand(args, positional, programFolder, console);
    if (positional.value(0) == u"totais"_s)
        return totalsCommand(positional, programFolder, reimport, console);
    if (positional.size() != 7 || positional[0] != u"gerar"_s)
        throw UsageError{u"Argumentos inválidos."_s};

    const QString &duvFolder = positional[1];
    const QString &ie = positional[2];
    const QString &period = positional[3];
    const QDate inventoryDate = QDate::fromString(positional[4], u"dd/MM/yyyy"_s);
    if (!inventoryDate.isValid())
        throw UsageError{
            u"Data do inventário inválida: \"%1\" (use DD/MM/AAAA)."_s.arg(positional[4])};
    TextFileGenerator::Period delivery{inventoryDate,
                                       integerArgument(positional[5], u"Mês"_s, 1, 12),
                                       integerArgument(positional[6], u"Ano"_s, 1900, 9999)};

    OpenedMovement movement(console, reimport, programFolder);
    if (!movement.open(duvFolder, ie, period))
        return 1;

    const QString fileName =
        outFile.isEmpty() ? TextFileGenerator::filePath(programFolder, ie, period) : outFile;
    // Written record by record to the temporary file, which replaces the
    // target only once the whole file is there.
    SafeFileWriter file(fileName);
    const bool written = TextFileGenerator::write(
        file, movement.dm, movement.duv.duvIdentification(), delivery,
        movement.work.events(FileSystem::shown(QFileInfo(fileName).fileName())));
    movement.work.done();
    if (!written)
        return 1;
    // What the window lists before writing, printed; with no one to ask,
    // the file is written all the same.
    const QList<GenerationCheck::Problem> problems = GenerationCheck::problems(
        movement.dm.sqlcds7475(),
        {delivery.month, delivery.year, movement.duv.openPeriod(),
         GenerationCheck::possessionInDuv(movement.duv.duvInventory()), delivery.inventoryDate});
    if (!problems.isEmpty()) {
        console.out().flush();
        console.err() << (problems.size() == 1
                              ? u"1 ponto a ver no arquivo (gravado assim mesmo):"_s
                              : u"%1 pontos a ver no arquivo (gravado assim mesmo):"_s.arg(
                                    problems.size()))
                      << '\n';
        for (const GenerationCheck::Problem &problem : problems)
            console.err() << u"  "_s << GenerationCheck::shown(problem) << '\n';
        console.err().flush();
    }
    file.commit();
    console.line(FileSystem::shown(fileName));
    console.line(u"Total do arquivo: "_s + totalsOf(movement.dm.sqlcds7475()).summary());
    const viewer::ValidationResult checked = viewer::FileValidator().validateFile(fileName);
    console.line(GenerationCheck::fileCheckText(checked.errors, checked.warnings));
    return 0;
}
