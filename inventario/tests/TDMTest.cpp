#include "ExactDecimal.h"
#include "InventoryFixture.h"
#include "TDM.h"

#include "FileLock.h"
#include "ScriptedPrompts.h"
#include "TableCursor.h"
#include "TableError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSysInfo>
#include <QDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace inventario;

namespace {

const Item Good{u"P1"_s, u"PARAFUSO"_s, u"UN"_s, 2.0, 1.5, u"1"_s};

} // namespace

class TDMTest : public QObject
{
    Q_OBJECT

private slots:
    void opensNewThenExistingFile();
    void storeFileHoldsFieldsAndIndex();
    void checksOnPost_data();
    void checksOnPost();
    void postAndDeleteSaveTheFile();
    void duplicateCodeRefusedAndRowStaysInEdit();
    void checksOffStoreAnything();
    void movingPostsThePendingRowWithItsChecks();
    void textCutToItsSize();
    void orderAndCaseSensitivePrefixLocate();
    void missingDadosFolder();
    void failedSaveKeepsRowPosted();
    void oneProgramAtATimeOnAMovement();
    void abandonedLockOfAMovement();
    void transactionUndoneWhole_data();
    void transactionUndoneWhole();
    void transactionCommitKeepsAndSaves();
    void itemsChangedByValue();
    void updateItemAsAnEdit_data();
    void updateItemAsAnEdit();
};

void TDMTest::opensNewThenExistingFile()
{
    OpenStore store(u"123456789"_s, u"032005"_s);
    TDM &dm = store.dm;
    const QString file = store.program.file(u"Dados/123456789_200503_Inventario.cds"_s);
    QCOMPARE(dm.fileName(), file);
    QCOMPARE(store.opened, TDM::Opened::New);
    QVERIFY(QFileInfo::exists(file));
    QVERIFY(dm.isOpen());
    QCOMPARE(dm.sqlcds7475().rowCount(), 0);

    QVERIFY(store.add(Good));

    // Its first import never ran: still due.
    QCOMPARE(dm.open(u"123456789"_s, u"032005"_s), TDM::Opened::ImportInterrupted);
    dm.importDone();
    QCOMPARE(dm.open(u"123456789"_s, u"032005"_s), TDM::Opened::Existing);
    QCOMPARE(dm.sqlcds7475().rowCount(), 1);

    // Another period of the same taxpayer: another file.
    QCOMPARE(dm.open(u"123456789"_s, u"042005"_s), TDM::Opened::New);
    QCOMPARE(dm.sqlcds7475().rowCount(), 0);
    QVERIFY(QFileInfo::exists(store.program.file(u"Dados/123456789_200504_Inventario.cds"_s)));
    QCOMPARE(store.prompts.asked.size(), 0);

    // A registration that would lead out of the folder is refused.
    QVERIFY_THROWS_EXCEPTION(DuvError, dm.open(u"../x"_s, u"032005"_s));
}

void TDMTest::storeFileHoldsFieldsAndIndex()
{
    OpenStore store;
    TDM &dm = store.dm;
    QVERIFY(store.add(Good));

    Table stored = Table::fromFile(dm.fileName());
    TableCursor storedCursor(stored);
    QCOMPARE(stored.fieldNames(),
             (QStringList{u"CodProd"_s, u"Desc"_s, u"Und"_s, u"Quant"_s, u"VlrUnit"_s,
                          u"CodPosse"_s, u"CNPJposse"_s, u"IEposse"_s, u"UFposse"_s,
                          u"CodTipoItem"_s, u"PerdAnt"_s, u"CodAnt"_s, u"AliqICMS"_s}));
    const QList<FieldDef> defs = stored.fieldDefs();
    QCOMPARE(defs, TDM::itemFields());
    QCOMPARE(defs[0].width(), 14);
    QCOMPARE(defs[1].width(), 53);
    QCOMPARE(defs[3].type(), FieldType::Float);
    const QList<IndexDef> indexes = stored.indexes();
    QCOMPARE(indexes.size(), 1);
    QCOMPARE(indexes[0].fieldNames(), QStringList{u"CodProd"_s});
    QVERIFY(indexes[0].isUnique());
    QCOMPARE(storedCursor.field(u"CodProd").text(), u"P1"_s);
    QCOMPARE(TDM::displayFormat(u"Quant"_s), u"#######0.000"_s);
    QCOMPARE(TDM::displayFormat(u"VlrUnit"_s), u"###########0.00"_s);
    QCOMPARE(TDM::displayFormat(u"AliqICMS"_s), u"#0.00"_s);
}

void TDMTest::checksOnPost_data()
{
    QTest::addColumn<QString>("codProd");
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("und");
    QTest::addColumn<QVariant>("quant");
    QTest::addColumn<QVariant>("vlrUnit");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QList<int>>("failures");

    const QVariant two = 2.0, one = 1.0;
    QTest::newRow("valid") << u"P1"_s << u"D"_s << u"UN"_s << two << one << u"1"_s << QList<int>{};
    QTest::newRow("type 6 passes")
        << u"P1"_s << u"D"_s << u"UN"_s << two << one << u"6"_s << QList<int>{};
    QTest::newRow("blank code") << u" \t "_s << u"D"_s << u"UN"_s << two << one << u"1"_s
                                << QList<int>{1};
    QTest::newRow("blank description")
        << u"P1"_s << u"   "_s << u"UN"_s << two << one << u"1"_s << QList<int>{2};
    QTest::newRow("type 0") << u"P1"_s << u"D"_s << u"UN"_s << two << one << u"0"_s
                            << QList<int>{3};
    QTest::newRow("type 7") << u"P1"_s << u"D"_s << u"UN"_s << two << one << u"7"_s
                            << QList<int>{3};
    QTest::newRow("type A") << u"P1"_s << u"D"_s << u"UN"_s << two << one << u"A"_s
                            << QList<int>{3};
    QTest::newRow("empty type") << u"P1"_s << u"D"_s << u"UN"_s << two << one << QString()
                                << QList<int>{3};
    QTest::newRow("blank unit") << u"P1"_s << u"D"_s << u" "_s << two << one << u"2"_s
                                << QList<int>{4};
    QTest::newRow("zero quantity")
        << u"P1"_s << u"D"_s << u"UN"_s << QVariant(0.0) << one << u"3"_s << QList<int>{5};
    QTest::newRow("negative quantity")
        << u"P1"_s << u"D"_s << u"UN"_s << QVariant(-1.0) << one << u"3"_s << QList<int>{5};
    QTest::newRow("empty unit value")
        << u"P1"_s << u"D"_s << u"UN"_s << two << QVariant() << u"4"_s << QList<int>{6};
    // What a double cannot hold with 3 and 2 decimals is refused, not kept
    // changed (999999999999999,999 would be stored as 1000000000000000).
    QTest::newRow("quantity too large to hold exactly")
        << u"P1"_s << u"D"_s << u"UN"_s << QVariant(u"999999999999999,999"_s) << one << u"1"_s
        << QList<int>{7};
    QTest::newRow("quantity of 13 digits")
        << u"P1"_s << u"D"_s << u"UN"_s << QVariant(u"1000000000000"_s) << one << u"1"_s
        << QList<int>{7};
    QTest::newRow("largest quantity held exactly")
        << u"P1"_s << u"D"_s << u"UN"_s << QVariant(u"999999999999,999"_s) << one << u"1"_s
        << QList<int>{};
    QTest::newRow("unit value too large to hold exactly")
        << u"P1"_s << u"D"_s << u"UN"_s << two << QVariant(u"99999999999999999,99"_s) << u"1"_s
        << QList<int>{8};
    QTest::newRow("largest unit value held exactly")
        << u"P1"_s << u"D"_s << u"UN"_s << two << QVariant(u"9999999999999,99"_s) << u"1"_s
        << QList<int>{};
    QTest::newRow("everything wrong, in check order")
        << QString() << QString() << QString() << QVariant() << QVariant(-3.0) << u"9"_s
        << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("both too large") << u"P1"_s << u"D"_s << u"UN"_s << QVariant(1e15)
                                    << QVariant(1e15) << u"1"_s << QList<int>{7, 8};
}

void TDMTest::checksOnPost()
{
    QFETCH(QString, codProd);
    QFETCH(QString, desc);
    QFETCH(QString, und);
    QFETCH(QVariant, quant);
    QFETCH(QVariant, vlrUnit);
    QFETCH(QString, tipo);
    QFETCH(QList<int>, failures);

    OpenStore store;
    TDM &dm = store.dm;
    const QByteArray before = readBytes(dm.fileName());
    dm.append();
    store.fill({codProd, desc, und, quant, vlrUnit, tipo});
    QCOMPARE(dm.failedChecks(), failures);
    // Each check that fails names the field it tests: one whose value is not
    // the valid row's.
    QHash<QString, bool> differs;
    differs.insert(QString::fromUtf16(TDM::Fields::CodProd), codProd != u"P1"_s);
    differs.insert(QString::fromUtf16(TDM::Fields::Desc), desc != u"D"_s);
    differs.insert(QString::fromUtf16(TDM::Fields::Und), und != u"UN"_s);
    differs.insert(QString::fromUtf16(TDM::Fields::Quant), quant != QVariant(2.0));
    differs.insert(QString::fromUtf16(TDM::Fields::VlrUnit), vlrUnit != QVariant(1.0));
    differs.insert(QString::fromUtf16(TDM::Fields::CodTipoItem), tipo != u"1"_s && tipo != u"6"_s);
    for (int failure : failures)
        QVERIFY2(differs.value(TDM::checkedField(failure).toString()),
                 qPrintable(TDM::checkedField(failure).toString()));

    const bool posted = dm.post();
    QCOMPARE(posted, failures.isEmpty());
    if (posted) {
        QCOMPARE(store.prompts.asked.size(), 0);
        QCOMPARE(dm.sqlcds7475().rowCount(), 1);
        QVERIFY(readBytes(dm.fileName()) != before);
        // What was typed is held exactly, to its last decimal.
        for (const auto &[field, typed] :
             {std::pair{TDM::Fields::Quant, quant}, std::pair{TDM::Fields::VlrUnit, vlrUnit}}) {
            if (typed.typeId() == QMetaType::QString)
                QCOMPARE(ExactDecimal::fromValue(dm.value(field))->text(u','), typed.toString());
        }
        return;
    }
    QCOMPARE(store.prompts.asked.size(), 1);
    const auto &box = store.prompts.asked[0];
    QCOMPARE(box.caption, u"Erros de preenchimento"_s);
    QCOMPARE(box.icon, Prompts::Icon::Error);
    QCOMPARE(box.buttons, Prompts::Buttons::Ok);
    QCOMPARE(box.text, TDM::checksMessage(failures));
    QCOMPARE(dm.state(), TableCursor::State::Insert);
    QCOMPARE(dm.text(TDM::Fields::Desc), desc.left(53));
    QCOMPARE(readBytes(dm.fileName()), before);
}

void TDMTest::postAndDeleteSaveTheFile()
{
    QCOMPARE(TDM::checksMessage({1, 2, 3, 4, 5, 6}),
             u"Campos com valores inválidos:\rCódigo do produto inválido\rDescrição não "
             u"informada\rCódido do tipo de item deve estar entre 1 e 6\rUnidade não "
             u"informada\rA quantidade não pode ser zero ou menor\rValor unitário deve ser "
             u"maior do que zero\r"_s);
    QCOMPARE(TDM::checksMessage({7, 8}),
             u"Campos com valores inválidos:\rA quantidade deve ser menor do que "
             u"1.000.000.000.000\rValor unitário deve ser menor do que 10.000.000.000.000\r"_s);

    OpenStore store;
    TDM &dm = store.dm;
    for (const QString &code : {u"B"_s, u"A"_s, u"C"_s}) {
        QVERIFY(store.add({code, u"D "_s + code, u"UN"_s, 1.0, 1.0, u"1"_s}));
        QCOMPARE(Table::fromFile(dm.fileName()).rowCount(), dm.sqlcds7475().rowCount());
    }
    Table stored = Table::fromFile(dm.fileName());
    QCOMPARE(column(stored, u"CodProd"_s), (QStringList{u"A"_s, u"B"_s, u"C"_s}));

    QVERIFY(dm.locate(u"CodProd"_s, u"B"_s));
    dm.deleteRow();
    stored = Table::fromFile(dm.fileName());
    QCOMPARE(column(stored, u"CodProd"_s), (QStringList{u"A"_s, u"C"_s}));

    // Emptying does not save: the file is rewritten by the next post.
    dm.emptyTable();
    QCOMPARE(dm.sqlcds7475().rowCount(), 0);
    QCOMPARE(Table::fromFile(dm.fileName()).rowCount(), 2);
}

void TDMTest::duplicateCodeRefusedAndRowStaysInEdit()
{
    OpenStore store;
    TDM &dm = store.dm;
    QVERIFY(store.add(Good));
    const QByteArray before = readBytes(dm.fileName());

    dm.append();
    store.fill({Good.code, u"OUTRO"_s, u"CX"_s, 1.0, 1.0, u"2"_s});
    QVERIFY_THROWS_EXCEPTION(KeyViolationError, dm.post());
    QCOMPARE(dm.state(), TableCursor::State::Insert);
    QCOMPARE(dm.text(TDM::Fields::Desc), u"OUTRO"_s);
    QCOMPARE(readBytes(dm.fileName()), before);
}

void TDMTest::checksOffStoreAnything()
{
    OpenStore store;
    TDM &dm = store.dm;
    dm.setValidarItens(false);
    dm.append();
    dm.setText(TDM::Fields::CodProd, u"X"_s);
    QVERIFY(dm.post());
    QCOMPARE(store.prompts.asked.size(), 0);

    // Checked again the next time it is edited with the checks on.
    dm.setValidarItens(true);
    dm.edit();
    QVERIFY(!dm.post());
    QCOMPARE(dm.failedChecks(), (QList<int>{2, 3, 4, 5, 6}));
}

void TDMTest::movingPostsThePendingRowWithItsChecks()
{
    OpenStore store;
    TDM &dm = store.dm;
    QVERIFY(store.add(Good));

    // A row failing its checks stays in edit wherever the cursor is asked
    // to go: nothing posts it unchecked.
    dm.append();
    dm.setText(TDM::Fields::CodProd, u"B2"_s);
    QVERIFY(!dm.first());
    QVERIFY(!dm.moveTo(0));
    QVERIFY(!dm.locate(TDM::Fields::CodProd, Good.code));
    QCOMPARE(dm.state(), TableCursor::State::Insert);
    QCOMPARE(dm.sqlcds7475().rowCount(), 1);
    QCOMPARE(store.prompts.asked.size(), 3);

    // Once valid, moving posts and saves it.
    store.fill({u"B2"_s, u"BOLA"_s, u"UN"_s, 1.0, 2.0, u"1"_s});
    QVERIFY(dm.first());
    QCOMPARE(dm.state(), TableCursor::State::Browse);
    QCOMPARE(Table::fromFile(dm.fileName()).rowCount(), 2);
}

void TDMTest::textCutToItsSize()
{
    OpenStore store;
    TDM &dm = store.dm;
    QVERIFY(
        store.add({u"123456789012345678"_s, QString(60, u'Ç'), u"UNIDADE"_s, 1.0, 1.0, u"12"_s}));
    Table stored = Table::fromFile(dm.fileName());
    TableCursor storedCursor(stored);
    QCOMPARE(storedCursor.field(u"CodProd").text(), u"12345678901234"_s);
    QCOMPARE(storedCursor.field(u"Desc").text(), QString(53, u'Ç'));
    QCOMPARE(storedCursor.field(u"Und").text(), u"UNIDAD"_s);
    QCOMPARE(storedCursor.field(u"CodTipoItem").text(), u"1"_s);
}

void TDMTest::orderAndCaseSensitivePrefixLocate()
{
    OpenStore store;
    TDM &dm = store.dm;
    const QList<Item> items = {{u"3"_s, u"Caixa de papelão"_s, u"UN"_s, 1.0, 1.0, u"1"_s},
                               {u"1"_s, u"PREGO"_s, u"KG"_s, 1.0, 1.0, u"1"_s},
                               {u"2"_s, u"CAIXA DE MADEIRA"_s, u"UN"_s, 1.0, 1.0, u"1"_s}};
    for (const Item &item : items) {
        QVERIFY(store.add(item));
    }
    QCOMPARE(column(dm.sqlcds7475(), u"CodProd"_s), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    dm.setOrder(TDM::Order::Desc);
    QCOMPARE(column(dm.sqlcds7475(), u"CodProd"_s), (QStringList{u"2"_s, u"3"_s, u"1"_s}));

    QVERIFY(dm.locate(u"Desc"_s, u"CAIXA"_s));
    QCOMPARE(dm.text(TDM::Fields::CodProd), u"2"_s);
    QVERIFY(dm.locate(u"Desc"_s, u"Caixa"_s));
    QCOMPARE(dm.text(TDM::Fields::CodProd), u"3"_s);
    QVERIFY(!dm.locate(u"Desc"_s, u"caixa"_s));
    QCOMPARE(dm.text(TDM::Fields::CodProd), u"3"_s);

    // The same movement opened again is back in code order.
    dm.open(u"18001"_s, u"012006"_s);
    QCOMPARE(dm.order(), TDM::Order::CodProd);
    QCOMPARE(column(dm.sqlcds7475(), u"CodProd"_s), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
}

void TDMTest::missingDadosFolder()
{
    QTemporaryDir program; // no "Dados" in it
    ScriptedPrompts prompts;
    ShownStoreEvents storeEvents(prompts);
    TDM dm(storeEvents, program.path());
    const QString expected =
        QDir::toNativeSeparators(program.filePath(u"Dados/18001_200601_Inventario.cds"_s));
    // One message, with the cause; no second one about a missing file.
    QVERIFY(!TDM::isOpened(dm.open(u"18001"_s, u"012006"_s)));
    QCOMPARE(prompts.messages().size(), 1);
    const QString message = prompts.messages().first();
    QVERIFY2(message.startsWith(u"Erro ao gravar "_s + expected + u'\r'), qPrintable(message));
    QVERIFY2(message.endsWith(u"a pasta \"%1\" não existe."_s.arg(
                 QDir::toNativeSeparators(program.filePath(u"Dados"_s)))),
             qPrintable(message));
    QVERIFY(!dm.isOpen());
    QVERIFY(!QDir(program.filePath(u"Dados"_s)).exists());
}

void TDMTest::failedSaveKeepsRowPosted()
{
    OpenStore store;
    TDM &dm = store.dm;
#ifdef Q_OS_WIN
    // Windows keeps a folder that holds an open file (the movement's lock):
    // there the save fails on a store file another program holds open,
    // which Windows does not replace.
    QFile storeFile(dm.fileName());
    QVERIFY(storeFile.open(QIODevice::ReadOnly));
#else
    QVERIFY(QDir(store.program.file(u"Dados"_s)).removeRecursively());
#endif
    dm.append();
    store.fill(Good);
    QVERIFY_THROWS_EXCEPTION(FileError, dm.post());
    QCOMPARE(dm.sqlcds7475().rowCount(), 1);
    QCOMPARE(dm.state(), TableCursor::State::Browse);

    // The next successful save writes everything.
#ifdef Q_OS_WIN
    storeFile.close();
#else
    QVERIFY(QDir(store.program.path()).mkdir(u"Dados"_s));
#endif
    QVERIFY(store.add({u"P2"_s, u"D"_s, u"UN"_s, 1.0, 1.0, u"1"_s}));
    QCOMPARE(Table::fromFile(dm.fileName()).rowCount(), 2);
}

// Two programs on one program folder (two users): the second opening of a
// movement is refused, names who holds it and writes nothing, so that
// neither saves its copy over the other's items.
void TDMTest::oneProgramAtATimeOnAMovement()
{
    OpenStore first;
    QVERIFY(first.add(Good));
    const QString file = first.dm.fileName();
    QVERIFY(QFileInfo::exists(TDM::lockFile(file)));
    QCOMPARE(TDM::lockFile(file), file + u".lock"_s);
    const QByteArray saved = readBytes(file);

    ScriptedPrompts prompts;
    ShownStoreEvents storeEvents(prompts);
    TDM second(storeEvents, first.program.path());
    QVERIFY(!TDM::isOpened(second.open(u"18001"_s, u"012006"_s)));
    QVERIFY(!second.isOpen());
    QCOMPARE(second.fileName(), QString());
    QCOMPARE(prompts.messages().size(), 1);
    const QString message = prompts.messages().first();
    const QString holder = u"%1, usuário %2, computador %3, processo %4"_s.arg(
        QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(),
        FileLock::ownerOf(file), QSysInfo::machineHostName(),
        QString::number(QCoreApplication::applicationPid()));
#ifdef Q_OS_WIN
    // Windows names the computer in capitals where Qt gives the host name.
    const Qt::CaseSensitivity computerCase = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity computerCase = Qt::CaseSensitive;
#endif
    QVERIFY2(
        message.startsWith(u"Este movimento já está aberto em outro programa (%1).\r"_s.arg(holder),
                           computerCase),
        qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(file)), qPrintable(message));
    QVERIFY2(message.endsWith(u"apague o arquivo de trava \"%1\"."_s.arg(
                 QDir::toNativeSeparators(TDM::lockFile(file)))),
             qPrintable(message));
    QCOMPARE(readBytes(file), saved);
    QVERIFY(first.dm.isOpen());

    // Another movement is free; once the first store moves on, the second
    // opens the movement with the first's items, and the first is refused.
    QVERIFY(TDM::isOpened(second.open(u"18001"_s, u"022006"_s)));
    first.dm.open(u"18001"_s, u"032006"_s);
    QVERIFY(TDM::isOpened(second.open(u"18001"_s, u"012006"_s)));
    QCOMPARE(second.sqlcds7475().rowCount(), 1);
    QVERIFY(!TDM::isOpened(first.dm.open(u"18001"_s, u"012006"_s)));
    second.close();
    QVERIFY(!QFileInfo::exists(TDM::lockFile(file)));
    QVERIFY(TDM::isOpened(first.dm.open(u"18001"_s, u"012006"_s)));
}

// A lock file that names nobody (its program stopped before writing it)
// keeps the movement closed only while its maker may still be writing it; a
// symbolic link in its place is refused by name and left alone.
void TDMTest::abandonedLockOfAMovement()
{
    ProgramFolder program;
    const QString file = program.file(u"Dados/18001_200601_Inventario.cds"_s);
    const QString lock = TDM::lockFile(file);
    {
        QFile empty(lock);
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    ScriptedPrompts prompts;
    ShownStoreEvents storeEvents(prompts);
    TDM dm(storeEvents, program.path());
    QVERIFY(!TDM::isOpened(dm.open(u"18001"_s, u"012006"_s)));
    QCOMPARE(prompts.messages().size(), 1);
    QVERIFY2(prompts.messages().first().startsWith(
                 u"Este movimento já está aberto em outro programa (programa desconhecido).\r"_s),
             qPrintable(prompts.messages().first()));
    QVERIFY2(prompts.messages().first().contains(QDir::toNativeSeparators(lock)),
             qPrintable(prompts.messages().first()));
    {
        QFile old(lock);
        QVERIFY(old.open(QIODevice::ReadWrite));
        QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                QFileDevice::FileModificationTime));
    }
    QVERIFY(TDM::isOpened(dm.open(u"18001"_s, u"012006"_s)));
    QCOMPARE(prompts.messages().size(), 1);
    dm.close();
    QVERIFY(!QFileInfo::exists(lock));

#ifndef Q_OS_WIN
    const QString elsewhere = program.file(u"outro.lock"_s);
    QVERIFY(QFile::link(elsewhere, lock));
    QVERIFY(!TDM::isOpened(dm.open(u"18001"_s, u"012006"_s)));
    QCOMPARE(prompts.messages().size(), 2);
    QCOMPARE(prompts.messages().last(),
             u"O arquivo de trava \"%1\" é um link simbólico, que não é seguido: apague-o e "
             u"tente de novo."_s.arg(QDir::toNativeSeparators(lock)));
    QVERIFY(QFileInfo(lock).isSymLink());
    QVERIFY(!QFileInfo::exists(elsewhere));
#endif
}

namespace {

/// The store's rows as text, in its order: code, description, quantity.
QStringList storeRows(const TDM &dm)
{
    const Table &items = dm.sqlcds7475();
    QStringList rows;
    for (int i = 0; i < items.rowCount(); ++i)
        rows << items.textAt(i, items.fieldIndex(TDM::Fields::CodProd)) + u'|' +
                    items.textAt(i, items.fieldIndex(TDM::Fields::Desc)) + u'|' +
                    items.textAt(i, items.fieldIndex(TDM::Fields::Quant));
    return rows;
}

} // namespace

void TDMTest::transactionUndoneWhole_data()
{
    QTest::addColumn<bool>("explicitly");    // rollback() called, or the transaction destroyed
    QTest::addColumn<bool>("unsavedBefore"); // a change not saved before it began
    QTest::newRow("destroyed") << false << false;
    QTest::newRow("rolled back") << true << false;
    QTest::newRow("after a save that failed") << false << true;
}

void TDMTest::transactionUndoneWhole()
{
    QFETCH(bool, explicitly);
    QFETCH(bool, unsavedBefore);
    OpenStore store;
    TDM &dm = store.dm;
    QVERIFY(store.add(Good));
    QVERIFY(store.add({u"P2"_s, u"PORCA"_s, u"UN"_s, 3.0, 0.5, u"1"_s}));
    if (unsavedBefore) {
        // A post whose save failed: in memory, not in the file.
        const QString file = dm.fileName();
        const QByteArray bytes = readBytes(file);
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkdir(file));
        QVERIFY_THROWS_EXCEPTION(FileError,
                                 store.add({u"P3"_s, u"ARRUELA"_s, u"UN"_s, 1.0, 1.0, u"1"_s}));
        QVERIFY(QDir().rmdir(file));
        QFile restored(file);
        QVERIFY(restored.open(QIODevice::WriteOnly));
        restored.write(bytes);
        restored.close();
    }
    const QStringList rowsBefore = storeRows(dm);
    const QByteArray fileBefore = readBytes(dm.fileName());
    const bool modifiedBefore = dm.sqlcds7475().isModified();
    QVERIFY(dm.ValidarItens());
    try {
        TDM::Transaction transaction(dm, false);
        QVERIFY(!dm.ValidarItens());
        // Midway: a row changed, one deleted (which saves the file), one
        // that fails the checks added, the file saved again.
        QVERIFY(dm.locate(TDM::Fields::CodProd, u"P2"_s, {}));
        dm.edit();
        dm.setText(TDM::Fields::Desc, u"PORCA SEXTAVADA"_s);
        QVERIFY(dm.postWithoutSaving());
        QVERIFY(dm.locate(TDM::Fields::CodProd, Good.code, {}));
        dm.deleteRow(); // saves the file
        dm.append();
        store.fill({u"P9"_s, QString(), QString(), 0.0, 0.0, QString()});
        QVERIFY(dm.postWithoutSaving());
        dm.save();
        QVERIFY(storeRows(dm) != rowsBefore);
        if (explicitly) {
            transaction.rollback();
            QCOMPARE(storeRows(dm), rowsBefore);
            transaction.rollback(); // once is enough
        } else {
            throw DuvError(u"falha no meio"_s);
        }
    } catch (const DuvError &error) {
        QCOMPARE(error.message(), u"falha no meio"_s);
    }
    QCOMPARE(storeRows(dm), rowsBefore);
    QCOMPARE(readBytes(dm.fileName()), fileBefore);
    QVERIFY(dm.ValidarItens());
    QCOMPARE(dm.sqlcds7475().isModified(), modifiedBefore);
    // The store works on as before: a post with the checks, saved.
    QVERIFY(!store.add({u"P8"_s, QString(), QString(), 0.0, 0.0, QString()}));
    dm.cancel();
    QVERIFY(store.add({u"P8"_s, u"PINO"_s, u"UN"_s, 1.0, 1.0, u"1"_s}));
    QCOMPARE(Table::fromFile(dm.fileName()).rowCount(), rowsBefore.size() + 1);
}

void TDMTest::transactionCommitKeepsAndSaves()
{
    OpenStore store;
    TDM &dm = store.dm;
    QVERIFY(store.add(Good));
    {
        TDM::Transaction transaction(dm, true);
        QVERIFY_THROWS_EXCEPTION(TableError, TDM::Transaction(dm, true)); // one at a time
        // With the checks: a row that fails them is refused; without, stored.
        const Item bad{u"P9"_s, QString(), QString(), 0.0, 0.0, QString()};
        dm.append();
        store.fill(bad);
        QVERIFY(!dm.postWithoutSaving());
        transaction.setValidarItens(false);
        QVERIFY(dm.postWithoutSaving());
        transaction.setValidarItens(true);
        dm.append();
        store.fill({u"P2"_s, u"PORCA"_s, u"UN"_s, 3.0, 0.5, u"1"_s});
        QVERIFY(dm.postWithoutSaving());
        // Not saved before the commit.
        QCOMPARE(Table::fromFile(dm.fileName()).rowCount(), 1);
        transaction.commit();
        transaction.rollback(); // after a commit that saved: nothing
    }
    QCOMPARE(storeRows(dm), (QStringList{u"P1|PARAFUSO|2"_s, u"P2|PORCA|3"_s, u"P9||0"_s}));
    QCOMPARE(Table::fromFile(dm.fileName()).rowCount(), 3);
    QVERIFY(dm.ValidarItens());
}

void TDMTest::itemsChangedByValue()
{
    OpenStore store;
    TDM &dm = store.dm;
    const auto row = [](const QString &code, const QString &desc, double quant) {
        QVariantList values(TDM::itemFields().size());
        values[0] = code;    // CodProd
        values[1] = desc;    // Desc
        values[2] = u"UN"_s; // Und
        values[3] = quant;   // Quant
        values[4] = 1.5;     // VlrUnit
        values[9] = u"1"_s;  // CodTipoItem
        return values;
    };
    // Outside a transaction every change is saved at once.
    QCOMPARE(dm.insertItem(row(u"P2"_s, u"PORCA"_s, 3.0)), 0);
    QCOMPARE(dm.insertItem(row(u"P1"_s, u"PARAFUSO"_s, 2.0)), 0); // by code
    QCOMPARE(Table::fromFile(dm.fileName()).rowCount(), 2);
    // The checks refuse a row: nothing stored, the reason told.
    QCOMPARE(dm.insertItem(row(u"P3"_s, QString(), 1.0)), -1);
    QCOMPARE(store.prompts.asked.size(), 1);
    QCOMPARE(store.prompts.asked[0].text, TDM::checksMessage({TDM::DescriptionCheck}));
    QCOMPARE(dm.updateItem(1, {{3, 0.0}}), -1);
    QVERIFY(!dm.isEditing());
    // A changed code moves the row; a duplicate code is refused.
    QCOMPARE(dm.updateItem(0, {{0, u"P9"_s}}), 1);
    QVERIFY_THROWS_EXCEPTION(KeyViolationError, dm.updateItem(0, {{0, u"P9"_s}}));
    QVERIFY(!dm.isEditing());
    QCOMPARE(storeRows(dm), (QStringList{u"P2|PORCA|3"_s, u"P9|PARAFUSO|2"_s}));
    dm.removeItem(0);
    QCOMPARE(Table::fromFile(dm.fileName()).rowCount(), 1);
    // Inside a transaction the file waits for the commit.
    {
        TDM::Transaction transaction(dm, true);
        QCOMPARE(dm.insertItem(row(u"P4"_s, u"PINO"_s, 1.0)), 0);
        QCOMPARE(Table::fromFile(dm.fileName()).rowCount(), 1);
        transaction.commit();
    }
    QCOMPARE(Table::fromFile(dm.fileName()).rowCount(), 2);
}

void TDMTest::updateItemAsAnEdit_data()
{
    // Changes "field=value" on the second item (by code), with the checks
    // on or off; updateItem() must end as an edit of the row would, and
    // insertItem() of a new item "P5" so changed as an append would.
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<bool>("checks");
    QTest::addColumn<bool>("inserting");
    for (const bool inserting : {false, true}) {
        const char *const suffix = inserting ? ", new item" : "";
        QTest::addRow("quantity and value%s", suffix)
            << QStringList{u"3=2.5"_s, u"4=0.75"_s} << true << inserting;
        QTest::addRow("description emptied%s", suffix) << QStringList{u"1="_s} << true << inserting;
        QTest::addRow("two checks fail%s", suffix)
            << QStringList{u"9=7"_s, u"3=0"_s} << true << inserting;
        QTest::addRow("quantity past the limit%s", suffix)
            << QStringList{u"3=1000000000000"_s} << true << inserting;
        QTest::addRow("failing, unchecked%s", suffix)
            << QStringList{u"1="_s, u"3=0"_s} << false << inserting;
        QTest::addRow("code moves the row%s", suffix)
            << QStringList{u"0=P0"_s} << true << inserting;
        QTest::addRow("code of another item%s", suffix)
            << QStringList{u"0=P3"_s} << true << inserting;
        QTest::addRow("quantity not a number%s", suffix)
            << QStringList{u"3=abc"_s} << true << inserting;
        QTest::addRow("a blank type, fixed again%s", suffix)
            << QStringList{u"9="_s, u"9=2"_s} << true << inserting;
    }
}

void TDMTest::updateItemAsAnEdit()
{
    QFETCH(QStringList, changes);
    QFETCH(bool, checks);
    QFETCH(bool, inserting);
    TDM::Changes byField;
    for (const QString &change : changes) {
        const QString value = change.section(u'=', 1);
        byField.append(
            {change.section(u'=', 0, 0).toInt(), value.isEmpty() ? QVariant() : QVariant(value)});
    }
    struct Outcome
    {
        int position = -2;
        QString error;
        QStringList asked;
        QStringList rows;
        QByteArray file;
    };
    auto run = [&](bool byValue) {
        OpenStore store;
        TDM &dm = store.dm;
        for (const QString &code : {u"P1"_s, u"P2"_s, u"P3"_s})
            store.add({code, u"ITEM "_s + code, u"UN"_s, 1.0, 2.0, u"1"_s});
        Outcome outcome;
        {
            TDM::Transaction transaction(dm, checks);
            try {
                // A new item starts as the second one is.
                QVariantList values = dm.sqlcds7475().rowValues(1);
                values[0] = u"P5"_s;
                for (const auto &[field, value] : byField) {
                    if (inserting)
                        values[field] = value;
                }
                if (byValue && inserting) {
                    outcome.position = dm.insertItem(values);
                } else if (byValue) {
                    outcome.position = dm.updateItem(1, byField);
                } else if (inserting) {
                    dm.append();
                    for (qsizetype k = 0; k < values.size(); ++k) {
                        if (values[k].isValid())
                            dm.setValue(int(k), values[k]);
                    }
                    outcome.position = dm.postWithoutSaving() ? dm.recNo() : -1;
                    dm.cancel();
                } else {
                    dm.moveTo(1);
                    dm.edit();
                    for (const auto &[field, value] : byField)
                        dm.setValue(field, value);
                    outcome.position = dm.postWithoutSaving() ? dm.recNo() : -1;
                    dm.cancel();
                }
            } catch (const DuvError &error) {
                // The store's path differs from one run to the other.
                outcome.error =
                    QString(error.message())
                        .replace(QDir::toNativeSeparators(dm.fileName()), u"<inventário>"_s);
                dm.cancel();
            }
            transaction.commit();
        }
        for (const auto &question : store.prompts.asked)
            outcome.asked << question.text;
        outcome.rows = storeRows(dm);
        outcome.file = readBytes(dm.fileName());
        return outcome;
    };
    const Outcome edited = run(false);
    const Outcome byValue = run(true);
    QCOMPARE(byValue.error, edited.error);
    QCOMPARE(byValue.position, edited.position);
    QCOMPARE(byValue.asked, edited.asked);
    QCOMPARE(byValue.rows, edited.rows);
    QCOMPARE(byValue.file.toHex(' '), edited.file.toHex(' '));
}

QTEST_GUILESS_MAIN(TDMTest)
#include "TDMTest.moc"
