/*
 * Checks the table of validation rules in two ways: each entry must be complete and reachable by
 * its id, and the table must agree with the documents that describe it. The second check reads the
 * documents from resources built into the test, so adding a rule or changing its severity means
 * editing the table and a document together.
 */
#include "ValidationRules.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace viewer;

class ValidationRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void everyRuleIsComplete();
    void theDocumentListsTheTable();
};

void ValidationRulesTest::everyRuleIsComplete()
{
    const std::vector<ValidationRule> &rules = ValidationRules::all();
    QVERIFY(!rules.empty());
    QSet<QString> ids;
    for (const ValidationRule &rule : rules) {
        QVERIFY2(!ids.contains(rule.id), qPrintable(rule.id));
        ids.insert(rule.id);
        // Groups of ASCII letters and digits joined by single hyphens: "CNPJ-DV" passes, while
        // "-DV" or "CNPJ--DV" fails.
        QVERIFY2(QRegularExpression(u"^[0-9A-Za-z]+(-[0-9A-Za-z]+)*$"_s).match(rule.id).hasMatch(),
                 qPrintable(rule.id));
        QVERIFY2(!rule.records.isEmpty() && !rule.message.isEmpty() && !rule.why.isEmpty() &&
                     !rule.source.isEmpty(),
                 qPrintable(rule.id));
        // Addresses are compared, so both lookups must return the table's own entry and not a
        // copy.
        QCOMPARE(ValidationRules::find(rule.id), &rule);
        QCOMPARE(&ValidationRules::rule(rule.id), &rule);
    }
    QCOMPARE(ValidationRules::find(u"NAO-EXISTE"), nullptr);
    QCOMPARE(ValidationRules::rule(u"CNPJ-DV").severity, Severity::Erro);
}

void ValidationRulesTest::theDocumentListsTheTable()
{
    // docs/regras-de-validacao.md and, for the rules between records,
    // docs/regras-de-validacao-vinculos.md, compiled into the test: one row
    // per rule, "| `ID` | severidade | ...".
    QMap<QString, QString> documented;
    // Captures the id and the severity. Heading and separator rows drop out because their second
    // cell is neither "erro" nor "aviso".
    const QRegularExpression row(u"^\\| `?([0-9A-Za-z-]+)`? \\| (erro|aviso) \\|"_s,
                                 QRegularExpression::MultilineOption);
    for (const QString &name :
         {u":/docs/regras-de-validacao.md"_s, u":/docs/regras-de-validacao-vinculos.md"_s}) {
        QFile file(name);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = row.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            // The map spans both documents, so an id may appear in only one of them, and once.
            QVERIFY2(!documented.contains(m.captured(1)), qPrintable(m.captured(1)));
            documented.insert(m.captured(1), m.captured(2));
        }
    }
    QMap<QString, QString> table;
    for (const ValidationRule &rule : ValidationRules::all())
        table.insert(rule.id, FileValidator::severityName(rule.severity));
    // Ids are compared first, so a rule missing on either side shows up before any difference in
    // severity. QMap sorts its keys, which makes the order of the rows irrelevant.
    QCOMPARE(documented.keys(), table.keys());
    QCOMPARE(documented, table);
}

QTEST_GUILESS_MAIN(ValidationRulesTest)
#include "ValidationRulesTest.moc"
