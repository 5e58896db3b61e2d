#include "FiscalCodes.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <array>
#include <optional>

using namespace Qt::StringLiterals;

// The tables come from the Manual de Orientação of Convênio ICMS 57/95 (its
// tables of models, situations, the codes of records 10, 70 and 74 and the
// CST of Convênio SINIEF s/nº de 1970) and this state's layout for the item
// type of record 74; they are kept in data/codes.tsv and data/cfop.tsv.
// In the manual as CONFAZ publishes it (the wording of Convênio ICMS 76/03
// and later): record 10 field 12, agreement 1 (Conv. 31/99 up to 30/02),
// 2 (Conv. 69/02 and 142/02), 3 (Conv. 76/03); field 13, nature 1-3;
// field 14, purpose 1, 2, 3 and 5 (4 and 6 are one state's own, not
// national); record 50 and the others, situation N, S, E, X and, for NF-e
// and CT-e only, 2 (denied) and 4 (voided); record 70, "1" CIF, "2" FOB,
// "0" where neither clause applies; record 74, possession 1-3; record 54
// field 07, the CST of tables A and B. The models each record takes are
// the ones its heading names (record 50: 01, 04, 06, 21, 22 and 55, with
// the Nota Fiscal Avulsa 1B; record 61: 02, 04, 13-16; record 70: 07-11,
// 8B, 26, 27, 57; records 76 and 77: 21 and 22; record 60M: 2B, 2C, 2D).
// docs/tabelas-de-codigos.md lists them with their sources.
//
// data/cfop.tsv is Annex II of Convênio s/nº de 1970 as Ajuste SINIEF 07/01
// rewrote it from 2003, with the codes and wordings later adjustments added
// or changed: "ou produção rural" (05/05), the fuel codes x.651-x.667, the
// export lots x.504/x.505 and x.505/x.506, x.360 and x.359 (06/07, 03/08),
// x.605/5.606, x.933, x.934, 1.657/2.657 and the wording of x.929 (27/19).
// Only codes written in documents are listed: the group headings (x.000,
// x.100, x.150 ... x.900) name groups and are not valid in a record.

namespace FiscalCodes {

namespace {

constexpr int TableCount = int(CodeTable::Freight) + 1;

struct Tables
{
    std::array<std::vector<Code>, TableCount> rows;
    std::array<QHash<QString, QString>, TableCount> meanings;
    QHash<int, std::vector<QString>> models;
};

QString readResource(const QString &name)
{
    QFile file(name);
    // Compiled in: it opens whenever the program is built.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("%s", qPrintable(u"Tabela interna ausente: %1"_s.arg(name)));
    return QString::fromUtf8(file.readAll());
}

/// The data lines of a tab-separated resource, its header left out.
std::vector<QStringList> readTsv(const QString &name)
{
    std::vector<QStringList> lines;
    const QStringList all = readResource(name).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < all.size(); ++i)
        lines.push_back(all.at(i).split(u'\t'));
    return lines;
}

std::optional<CodeTable> tableOf(QStringView name)
{
    static const std::pair<QStringView, CodeTable> Names[] = {
        {u"Uf", CodeTable::Uf},
        {u"Model", CodeTable::Model},
        {u"Situation", CodeTable::Situation},
        {u"Agreement", CodeTable::Agreement},
        {u"Nature", CodeTable::Nature},
        {u"Purpose", CodeTable::Purpose},
        {u"Possession", CodeTable::Possession},
        {u"ItemType", CodeTable::ItemType},
        {u"Freight", CodeTable::Freight},
    };
    for (const auto &[text, table] : Names)
        if (text == name)
            return table;
    return std::nullopt;
}

Tables load()
{
    Tables t;
    std::vector<Code> origins;
    std::vector<Code> taxations;
    for (const QStringList &f : readTsv(u":/layout/codes.tsv"_s)) {
        if (f.size() != 3)
            qFatal("codes.tsv: linha com %d colunas", int(f.size()));
        if (f[0] == u"CstOrigin")
            origins.push_back({f[1], f[2]});
        else if (f[0] == u"CstTaxation")
            taxations.push_back({f[1], f[2]});
        else if (f[0] == u"ModelFor") {
            const QStringList models = f[2].split(u' ', Qt::SkipEmptyParts);
            t.models.insert(f[1].toInt(), std::vector<QString>(models.begin(), models.end()));
        } else if (const auto table = tableOf(f[0]))
            t.rows[size_t(*table)].push_back({f[1], f[2]});
        else
            qFatal("codes.tsv: tabela desconhecida %s", qPrintable(f[0]));
    }
    // The CST: the origin of the goods followed by their taxation.
    for (const Code &origin : origins)
        for (const Code &taxation : taxations)
            t.rows[size_t(CodeTable::Cst)].push_back(
                {origin.code + taxation.code, origin.meaning + u" - "_s + taxation.meaning});
    for (const QStringList &f : readTsv(u":/layout/cfop.tsv"_s)) {
        if (f.size() != 2)
            qFatal("cfop.tsv: linha com %d colunas", int(f.size()));
        t.rows[size_t(CodeTable::Cfop)].push_back({f[0], f[1]});
    }
    for (int i = 0; i < TableCount; ++i) {
        std::sort(t.rows[size_t(i)].begin(), t.rows[size_t(i)].end(),
                  [](const Code &a, const Code &b) { return a.code < b.code; });
        for (const Code &c : t.rows[size_t(i)])
            t.meanings[size_t(i)].insert(c.code, c.meaning);
    }
    for (auto &list : t.models)
        std::sort(list.begin(), list.end());
    return t;
}

const Tables &tables()
{
    static const Tables t = load();
    return t;
}

} // namespace

const std::vector<Code> &codes(CodeTable t)
{
    return tables().rows[size_t(t)];
}

QString meaning(CodeTable t, QStringView code)
{
    return tables().meanings[size_t(t)].value(code.toString());
}

bool contains(CodeTable t, QStringView code)
{
    return tables().meanings[size_t(t)].contains(code.toString());
}

bool isBrazilianUf(QStringView uf)
{
    return uf != u"EX" && contains(CodeTable::Uf, uf);
}

QString tableName(CodeTable t)
{
    switch (t) {
    case CodeTable::Uf:
        return u"Unidade da Federação"_s;
    case CodeTable::Cfop:
        return u"Código Fiscal de Operações e Prestações (CFOP)"_s;
    case CodeTable::Model:
        return u"Modelo do Documento Fiscal"_s;
    case CodeTable::Situation:
        return u"Situação do Documento Fiscal"_s;
    case CodeTable::Cst:
        return u"Código da Situação Tributária (CST)"_s;
    case CodeTable::Agreement:
        return u"Código da Identificação do Convênio"_s;
    case CodeTable::Nature:
        return u"Natureza das Operações Informadas"_s;
    case CodeTable::Purpose:
        return u"Finalidade do Arquivo"_s;
    case CodeTable::Possession:
        return u"Código de Posse"_s;
    case CodeTable::ItemType:
        return u"Tipo de Item do Inventário"_s;
    case CodeTable::Freight:
        return u"Modalidade do Frete (CIF/FOB)"_s;
    }
    return {};
}

bool isModelFor(int recordType, QStringView model)
{
    const auto it = tables().models.constFind(recordType);
    if (it == tables().models.cend())
        return false;
    return std::find(it->begin(), it->end(), model) != it->end();
}

std::vector<QString> modelsFor(int recordType)
{
    return tables().models.value(recordType);
}

} // namespace FiscalCodes
