#include "TDM.h"

#include "CaseInsensitiveName.h"
#include "DuvError.h"
#include "DuvFolder.h"
#include "Prompts.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// Blanks and control characters, as the checks trim them.
QString trimmed(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QList<FieldDef> TDM::camposItens()
{
    return {
        FieldDef::string(QString::fromUtf16(Campos::CodProd), 14),
        FieldDef::string(QString::fromUtf16(Campos::Desc), 53),
        FieldDef::string(QString::fromUtf16(Campos::Und), 6),
        FieldDef::float64(QString::fromUtf16(Campos::Quant)),
        FieldDef::float64(QString::fromUtf16(Campos::VlrUnit)),
        FieldDef::string(QString::fromUtf16(Campos::CodPosse), 1),
        FieldDef::string(QString::fromUtf16(Campos::CNPJposse), 14),
        FieldDef::string(QString::fromUtf16(Campos::IEposse), 14),
        FieldDef::string(QString::fromUtf16(Campos::UFposse), 2),
        FieldDef::string(QString::fromUtf16(Campos::CodTipoItem), 1),
        FieldDef::string(QString::fromUtf16(Campos::PerdAnt), 6),
        FieldDef::string(QString::fromUtf16(Campos::CodAnt), 14),
        FieldDef::float64(QString::fromUtf16(Campos::AliqICMS)),
    };
}

QString TDM::formatoExibicao(const QString &campo)
{
    if (campo == QStringView(Campos::Quant))
        return u"#######0.000"_s;
    if (campo == QStringView(Campos::VlrUnit))
        return u"###########0.00"_s;
    if (campo == QStringView(Campos::AliqICMS))
        return u"#0.00"_s;
    return {};
}

QString TDM::arquivoInventario(const QString &pastaPrograma, const QString &ie,
                               const QString &perFiscal)
{
    const QString dados = CaseInsensitiveName::path(pastaPrograma, u"Dados"_s);
    return CaseInsensitiveName::path(dados,
                                     DuvFolder::movementStem(ie, perFiscal) + u"_Inventario.cds"_s);
}

TDM::TDM(Prompts &prompts, const QString &pastaPrograma)
    : sqlcds7475(camposItens()), PastaPrograma(pastaPrograma), m_prompts(prompts)
{
    sqlcds7475.close();
}

void TDM::definirIndices()
{
    sqlcds7475.clearIndexes();
    sqlcds7475.addIndex(IndexDef(QString::fromUtf16(IndiceCodProd),
                                 QStringList{QString::fromUtf16(Campos::CodProd)},
                                 IndexDef::Primary | IndexDef::Unique));
    sqlcds7475.addIndex(
        IndexDef(QString::fromUtf16(IndiceDesc), QStringList{QString::fromUtf16(Campos::Desc)}));
    sqlcds7475.setActiveIndex(QString::fromUtf16(IndiceCodProd));
    m_ordem = Ordem::CodProd;
}

void TDM::abrir(const QString &ie, const QString &perFiscal)
{
    const QString arquivo = arquivoInventario(PastaPrograma, ie, perFiscal);
    fechar();
    m_arquivo.clear();
    sqlcds7475.createDataSet(camposItens());
    definirIndices();
    if (!QFileInfo::exists(arquivo)) {
        try {
            sqlcds7475.saveToFile(arquivo);
        } catch (const FileError &) {
            m_prompts.inform(nullptr, QCoreApplication::applicationName(),
                             u"Erro ao gravar "_s + QDir::toNativeSeparators(arquivo),
                             Prompts::Icon::NoIcon);
        }
        ArquivoNovo = true;
    } else {
        ArquivoNovo = false;
    }
    try {
        sqlcds7475.loadFromFile(arquivo);
        definirIndices();
    } catch (...) {
        sqlcds7475.close();
        throw;
    }
    sqlcds7475.first();
    m_arquivo = arquivo;
}

QList<int> TDM::checagensQueFalham()
{
    QList<int> falhas;
    const auto texto = [this](const char16_t *campo) {
        return sqlcds7475.field(QStringView(campo)).text();
    };
    const auto numero = [this](const char16_t *campo) {
        Field field = sqlcds7475.field(QStringView(campo));
        return field.isNull() ? 0.0 : field.number();
    };
    if (trimmed(texto(Campos::CodProd)).isEmpty())
        falhas << 1;
    if (trimmed(texto(Campos::Desc)).isEmpty())
        falhas << 2;
    const QString tipo = texto(Campos::CodTipoItem);
    if (tipo < u"1"_s || tipo > u"6"_s)
        falhas << 3;
    if (trimmed(texto(Campos::Und)).isEmpty())
        falhas << 4;
    if (!(numero(Campos::Quant) > 0))
        falhas << 5;
    if (!(numero(Campos::VlrUnit) > 0))
        falhas << 6;
    return falhas;
}

QString TDM::mensagemChecagens(const QList<int> &falhas)
{
    static const QString mensagens[] = {
        u"Código do produto inválido"_s,
        u"Descrição não informada"_s,
        u"Códido do tipo de item deve estar entre 1 e 6"_s,
        u"Unidade não informada"_s,
        u"A quantidade não pode ser zero ou menor"_s,
        u"Valor unitário deve ser maior do que zero"_s,
    };
    QString texto = u"Campos com valores inválidos:\r"_s;
    for (int falha : falhas)
        texto += mensagens[falha - 1] + u'\r';
    return texto;
}

bool TDM::postSemGravar()
{
    if (!sqlcds7475.isEditing())
        return true;
    if (ValidarItens) {
        const QList<int> falhas = checagensQueFalham();
        if (!falhas.isEmpty()) {
            m_prompts.message(nullptr, u"Erros de preenchimento"_s, mensagemChecagens(falhas),
                              Prompts::Icon::Error, Prompts::Buttons::Ok, Prompts::Answer::Ok);
            return false;
        }
    }
    sqlcds7475.post();
    return true;
}

bool TDM::post()
{
    if (!sqlcds7475.isEditing())
        return true;
    if (!postSemGravar())
        return false;
    gravar();
    return true;
}

void TDM::excluir()
{
    sqlcds7475.deleteRow();
    gravar();
}

void TDM::gravar()
{
    if (m_arquivo.isEmpty())
        throw DuvError(u"Nenhum movimento está aberto."_s);
    sqlcds7475.saveToFile(m_arquivo);
}

void TDM::esvaziar()
{
    sqlcds7475.cancel();
    sqlcds7475.emptyTable();
}

void TDM::setOrdem(Ordem ordem)
{
    sqlcds7475.setActiveIndex(
        QString::fromUtf16(ordem == Ordem::CodProd ? IndiceCodProd : IndiceDesc));
    m_ordem = ordem;
}

bool TDM::localizar(const QString &campo, const QString &texto)
{
    return sqlcds7475.locate(campo, texto, Table::PartialKey);
}

void TDM::fechar()
{
    // The store is never bound to its file (every change is saved when it is
    // made), so closing never writes.
    sqlcds7475.cancel();
    sqlcds7475.close();
}
