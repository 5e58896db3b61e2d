#include "RepairLock.h"

#include "DuvError.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace RecuperaTabelas {

RepairLock::RepairLock(const QString &duvFolder)
    : m_duvFolder(duvFolder), m_lock(duvFolder + u'/' + QString::fromUtf16(FileName))
{}

void RepairLock::take()
{
    if (m_lock.tryLock() != FileLock::Result::HeldElsewhere)
        return;
    throw DuvError(u"Outra recuperação das tabelas do DUV em \"%1\" está em andamento (%2).\r"
                   u"Nada foi alterado. Espere que ela termine (o RecuperaTabelas só a encerra "
                   u"quando a sua janela é fechada) e tente de novo."_s.arg(
                       QDir::toNativeSeparators(m_duvFolder), m_lock.holder().shown()));
}

} // namespace RecuperaTabelas
