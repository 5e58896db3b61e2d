#include "ErrorReport.h"

#include <cstdio>
#include <cstdlib>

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
        return outOfMemory();
    return u"Erro inesperado: %1"_s.arg(QString::fromLocal8Bit(error.what()));
}

QString outOfMemory()
{
    return u"Memória insuficiente para concluir a operação."_s;
}

namespace {

std::terminate_handler previousHandler = nullptr;
// Made beforehand: once memory runs out, nothing more is asked for.
QByteArray preparedMessage;

[[noreturn]] void onTerminate()
{
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc &) {
            std::fflush(stdout);
            std::fputs(preparedMessage.constData(), stderr);
            std::fflush(stderr);
            std::_Exit(1);
        } catch (...) {
        }
    }
    if (previousHandler)
        previousHandler();
    std::abort();
}

} // namespace

void endQuietlyWhenOutOfMemory()
{
    preparedMessage = outOfMemory().toUtf8() + '\n';
    previousHandler = std::set_terminate(onTerminate);
}

} // namespace ErrorReport
