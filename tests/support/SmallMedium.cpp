#include "SmallMedium.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace
{

bool Run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

SmallMedium::SmallMedium(const QString &folder, const QString &size) : m_folder(folder)
{
    QDir().mkpath(folder);
    m_mounted = Run(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=%1,mode=0755").arg(size), QStringLiteral("tmpfs"), folder});
}

SmallMedium::~SmallMedium()
{
    if (m_mounted)
        Run(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
}

bool SmallMedium::Fill()
{
    QFile filler(m_folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    // Whatever a failed flush left in the buffer is gone with the close; what is left is too little
    // for anything but a few bytes, and a write of those must fail too.
    QFile probe(m_folder + QStringLiteral("/filler"));
    if (!probe.open(QIODevice::Append))
        return false;
    while (probe.write(block.left(1)) == 1 && probe.flush()) {
    }
    return true;
}

bool SmallMedium::MakeReadOnly()
{
    return Run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_folder});
}
