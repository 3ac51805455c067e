/*
 * Gives tests a CUPS server to print to and ways to see what came of a job. A test either takes
 * the shared server named in the environment or constructs a PrivateCupsd, which has a script
 * start a server in a temporary folder and stop it again. UseServer then directs this process's
 * CUPS calls to the chosen socket, and the job queries at the end ask whichever server is current.
 */
#include "PrintEnv.h"

#include <cups/cups.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace
{

// Captured during static initialisation, because UseServer later overwrites the variable and the
// shared server's address would be lost.
const QByteArray kSharedServerAtStart = qgetenv("CUPS_SERVER");

QString Script()
{
    return QStringLiteral(PARVELA_PRINT_ENV_SCRIPT);
}

} // namespace

QByteArray SharedServer()
{
    // The value has to be the path of an existing file, so a host name counts as no shared server.
    if (kSharedServerAtStart.isEmpty() || !QFileInfo(QString::fromLocal8Bit(kSharedServerAtStart)).exists())
        return {};
    return kSharedServerAtStart;
}

void UseServer(const QByteArray &server)
{
    // Worker threads read the variable afresh; this thread's cached server and connection are reset.
    qputenv("CUPS_SERVER", server);
    cupsSetServer(nullptr);
}

PrivateCupsd::PrivateCupsd(const QStringList &options)
{
    if (!m_parent.isValid()) {
        m_failure = QStringLiteral("no temporary folder");
        return;
    }
    // cupsd's filters run as the lp user, who must reach the folder.
    QFile::setPermissions(m_parent.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                               QFile::ExeOther);
    // Set only once the parent folder is valid; Stop takes an empty m_folder to mean that there is
    // nothing to stop.
    m_folder = m_parent.path() + QStringLiteral("/cupsd");
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(Script(), QStringList{QStringLiteral("start"), m_folder} + options);
    if (!script.waitForFinished(120000) || script.exitStatus() != QProcess::NormalExit ||
        script.exitCode() != 0) {
        m_failure =
            QStringLiteral("%1 start failed: %2").arg(Script(), QString::fromLocal8Bit(script.readAll()));
        // A failed start may still have left something running, so the script's stop is called
        // here too, after its output has been read into the message.
        Stop();
        return;
    }
    m_running = true;
}

PrivateCupsd::~PrivateCupsd()
{
    // Members are destroyed after this body, so the folder still exists while the script stops the
    // server in it.
    Stop();
}

QByteArray PrivateCupsd::Socket() const
{
    return QFile::encodeName(m_folder + QStringLiteral("/cups.sock"));
}

QString PrivateCupsd::OutputFile(const QString &queue) const
{
    return m_folder + QStringLiteral("/out/") + queue + QStringLiteral(".pdf");
}

QString PrivateCupsd::PostScriptFile(const QString &queue) const
{
    return m_folder + QStringLiteral("/out/") + queue + QStringLiteral(".ps");
}

bool PrivateCupsd::Admin(const QString &program, const QStringList &arguments) const
{
    QProcess process;
    // The variable is changed in a copy for the child alone; this process goes on using the server
    // last given to UseServer.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CUPS_SERVER"), QString::fromLocal8Bit(Socket()));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

void PrivateCupsd::Stop()
{
    if (m_folder.isEmpty())
        return;
    QProcess::execute(Script(), {QStringLiteral("stop"), m_folder});
    m_running = false;
}

QString SharedOutputFile(const QString &queue)
{
    // The shared server's socket lies in the script's folder, beside out/.
    const QString folder = QFileInfo(QString::fromLocal8Bit(SharedServer())).path();
    return folder + QStringLiteral("/out/") + queue + QStringLiteral(".pdf");
}

int ActiveJobs(const QString &queue)
{
    cups_job_t *jobs = nullptr;
    // The 0 asks for the jobs of all users, not just the caller's. A failed query gives -1, which
    // is returned as it is, so a caller waiting for 0 does not mistake it for an idle queue.
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    return count;
}

bool LastFinishedJob(const QString &queue, QString &title, int &state)
{
    cups_job_t *jobs = nullptr;
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_COMPLETED);
    int latest = -1;
    for (int i = 0; i < count; ++i) {
        // The highest id marks the newest job whatever order the list comes in: ids 7, 9, 8 leave
        // latest at index 1. A count of 0 or -1 skips the loop, and title and state stay
        // untouched.
        if (latest < 0 || jobs[i].id > jobs[latest].id)
            latest = i;
    }
    if (latest >= 0) {
        // Copied before cupsFreeJobs releases the string. Cancelled and aborted jobs are listed as
        // well, so the caller has to check state to know that the job succeeded.
        title = QString::fromUtf8(jobs[latest].title ? jobs[latest].title : "");
        state = jobs[latest].state;
    }
    cupsFreeJobs(count, jobs);
    return latest >= 0;
}
