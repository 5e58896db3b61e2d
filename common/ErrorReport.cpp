#include "ErrorReport.h"

using namespace Qt::Literals::StringLiterals;

namespace ErrorReport {

void show(Prompts &prompts, QWidget *parent, const QString &message)
{
    prompts.tell(parent, message, Prompts::Icon::Error);
}

QString messageOf(const std::exception &error)
{
    if (const auto *duv = dynamic_cast<const DuvError *>(&error))
        return duv->message();
    if (dynamic_cast<const std::bad_alloc *>(&error))
        return u"Memória insuficiente para concluir a operação."_s;
    return u"Erro inesperado: %1"_s.arg(QString::fromLocal8Bit(error.what()));
}

} // namespace ErrorReport
