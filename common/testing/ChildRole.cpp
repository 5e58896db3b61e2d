#include "ChildRole.h"

#include "ProcessStart.h"

#include <QCoreApplication>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace ChildRole {

QString start(QProcess &child, const QString &option, const QStringList &arguments)
{
    if (!startProcess(child, QCoreApplication::applicationFilePath(),
                      QStringList{option} + arguments) ||
        !child.waitForReadyRead(30000))
        return u"<no answer>"_s;
    return QString::fromLatin1(child.readLine()).trimmed();
}

int reportAndWait(const char *state)
{
    std::puts(state);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::minutes(2));
    return 0;
}

} // namespace ChildRole
