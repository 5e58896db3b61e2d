#pragma once

#include <QString>

/// The names of DUV's folders and table files, spelled as the tools spell
/// them. On disk they match without regard to case (CaseInsensitiveName).
namespace DuvNames {

/// DUV's program file in the DUV folder; the repair tool locates DUV by it.
inline const QString Program = QStringLiteral("duv.exe");
/// The data folder inside the DUV folder.
inline const QString DataFolder = QStringLiteral("Dados");
/// The clean-copy folder inside the data folder.
inline const QString CleanCopyFolder = QStringLiteral("cdsLimpos");

// Tables directly in the data folder.
inline const QString Contribuintes = QStringLiteral("Contribuintes.cds");
inline const QString Movimento = QStringLiteral("Movimento.cds");
inline const QString VersaoDados = QStringLiteral("VersaoDados.cds");
inline const QString Configuracao = QStringLiteral("Configuracao.cds");
inline const QString Cfop = QStringLiteral("CFOP.cds");
inline const QString Generico = QStringLiteral("Generico.cds");
inline const QString Municipio = QStringLiteral("Municipio.cds");
inline const QString Mascara = QStringLiteral("Mascara.cds");

/// The eight tables kept in the clean-copy folder, in the order the repair
/// tool copies them over the live ones.
inline const QString CleanTables[] = {VersaoDados, Configuracao,  Cfop,      Generico,
                                      Municipio,   Contribuintes, Movimento, Mascara};

// Tables in a movement folder ("identificacao.cds" as the inventory tool
// spells it; the repair tool spells it "Identificacao.cds").
inline const QString Identificacao = QStringLiteral("identificacao.cds");
inline const QString Produto = QStringLiteral("produto.cds");
inline const QString Inventario = QStringLiteral("inventario.cds");
inline const QString ApuracaoCreditoImposto = QStringLiteral("ApuracaoCreditoImposto.cds");

/// Movement folders, those of registrations beginning with these
/// characters, are the ones the repair tool walks.
inline const QString MovementFolderPrefix = QStringLiteral("18");

} // namespace DuvNames
