#include "SmallDisk.h"

#include <QFile>
#include <QProcess>
#include <QStorageInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

bool run(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        if (output)
            *output = program + u" não pôde ser executado"_s;
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

SmallDisk::SmallDisk(qint64 sizeInKb, const QString &options)
{
#ifdef Q_OS_LINUX
    if (!m_dir.isValid()) {
        m_why = u"no temporary folder"_s;
        return;
    }
    QString output;
    m_mounted =
        run(u"mount"_s,
            {u"-t"_s, u"tmpfs"_s, u"-o"_s,
             u"size=%1k"_s.arg(sizeInKb) + (options.isEmpty() ? QString() : u","_s + options),
             u"tmpfs"_s, m_dir.path()},
            &output);
    if (!m_mounted)
        m_why = u"a small tmpfs cannot be mounted here (needs root): "_s + output;
#else
    Q_UNUSED(sizeInKb);
    Q_UNUSED(options);
    m_why = u"small file systems are only mounted on Linux"_s;
#endif
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        run(u"umount"_s, {m_dir.path()});
}

bool SmallDisk::makeReadOnly()
{
    return m_mounted && run(u"mount"_s, {u"-o"_s, u"remount,ro"_s, m_dir.path()});
}

qint64 SmallDisk::freeBytes() const
{
    return QStorageInfo(m_dir.path()).bytesAvailable();
}

bool SmallDisk::fill(qint64 freeBytes)
{
    const qint64 excess = this->freeBytes() - freeBytes;
    if (excess <= 0)
        return true;
    QFile filler(filePath(u".filler"_s));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray block(int(qMin<qint64>(excess, 4096)), 'x');
    qint64 left = excess;
    while (left > 0) {
        const qint64 size = qMin<qint64>(left, block.size());
        if (filler.write(block.constData(), size) != size)
            return false;
        left -= size;
    }
    return filler.flush();
}
