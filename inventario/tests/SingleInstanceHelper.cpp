// A copy of a guarded program for SingleInstanceGuardTest: claims the name
// given as its argument and prints "first" or "second"; a first copy then
// waits, prints "activated" each time another copy asks, and ends after the
// number of activations given (default 1) or after 60 seconds.

#include "SingleInstanceGuard.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

using inventario::SingleInstanceGuard;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    const int activations = args.size() > 2 ? args[2].toInt() : 1;

    QTextStream out(stdout);
    SingleInstanceGuard guard(args[1]);
    if (!guard.claim()) {
        out << "second" << Qt::endl;
        return 1;
    }
    out << "first" << Qt::endl;
    int seen = 0;
    QObject::connect(&guard, &SingleInstanceGuard::activationRequested, &app, [&] {
        out << "activated" << Qt::endl;
        if (++seen >= activations)
            app.quit();
    });
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
