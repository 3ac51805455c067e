/*
 * Installs the build tree under a staging folder by running cmake, then gives paths and a listing
 * for the result. The constructor does the install through Run and keeps any error text in
 * m_failure, so read Failure() before relying on the rest. The path methods only join strings and
 * do not look at the disk, while Files() walks it afresh on each call.
 */
#include "InstalledTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

bool Run(const QString &program, const QStringList &arguments, QString &output, int timeoutMs,
         const QStringList &environment)
{
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // Splits at the first "=" only: "A=b=c" sets A to "b=c". An entry replaces an inherited
    // variable of the same name.
    for (const QString &variable : environment)
        variables.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(variables);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Also false when the program could not be started, not just on a timeout.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        output = QStringLiteral("%1 did not finish: %2").arg(program, process.errorString());
        return false;
    }
    output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

InstalledTree::InstalledTree(const QString &destDir) : m_destDir(destDir)
{
    QString output;
    if (!Run(QStringLiteral(PARVELA_CMAKE),
             {QStringLiteral("--install"), QStringLiteral(PARVELA_BUILD_TREE), QStringLiteral("--prefix"),
              QLatin1String(Prefix)},
             output, 120000, {QStringLiteral("DESTDIR=") + destDir}))
        m_failure = output.isEmpty() ? QStringLiteral("cmake --install failed") : output;
}

QString InstalledTree::ProgramFolder() const
{
    return m_destDir + QLatin1String(Prefix) + QStringLiteral("/lib/parvela");
}

QString InstalledTree::Command() const
{
    return m_destDir + QLatin1String(Prefix) + QStringLiteral("/bin/parvela");
}

QString InstalledTree::DataFile(const QString &relative) const
{
    return m_destDir + QLatin1String(Prefix) + QStringLiteral("/share/") + relative;
}

QStringList InstalledTree::Files() const
{
    QStringList files;
    const QDir root(m_destDir);
    // QDir::System keeps links whose target does not exist, which the walk would otherwise leave
    // out.
    QDirIterator walk(m_destDir, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext())
        files.append(root.relativeFilePath(walk.next()));
    files.sort();
    return files;
}
