#include "RepairLock.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace repair {

RepairLock::RepairLock(const QString &duvFolder)
    : m_duvFolder(duvFolder), m_lock(duvFolder + u'/' + QString::fromUtf16(FileName))
{}

void RepairLock::take()
{
    switch (m_lock.tryLock()) {
    case FileLock::Result::Locked:
    case FileLock::Result::NotLockable:
        return;
    case FileLock::Result::Refused:
        throw RepairLockRefused(m_lock.refusal() + u"\rNada foi alterado."_s);
    case FileLock::Result::HeldElsewhere:
        break;
    }
    throw RepairLockRefused(
        u"Outra recuperação das tabelas do DUV em \"%1\" está em andamento (%2).\r"
        u"Nada foi alterado. Espere que ela termine (o RecuperaTabelas só a encerra "
        u"quando a sua janela é fechada) e tente de novo.\rSe nenhuma recuperação "
        u"estiver em andamento (um computador desligado no meio dela), apague o "
        u"arquivo de trava \"%3\"."_s.arg(QDir::toNativeSeparators(m_duvFolder),
                                          m_lock.holder().shown(),
                                          QDir::toNativeSeparators(m_lock.fileName())));
}

} // namespace repair
