#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The print servers the tests talk to. scripts/test.sh starts a shared private cupsd (queues FileA4,
// FileLetter, FileSpare; FileA4 the default) and exports CUPS_SERVER; tests that change a server's
// state start one of their own with the same script, which with --ppd-queue also has the PostScript
// queue PpdMargins, made from a PPD with fractional margins.

// The shared server's socket as the test command exported it, or empty when the test was started
// without it (then the test must fail, not skip).
QByteArray SharedServer();
// Points this process's CUPS client at the server (a socket path) from now on, on every thread.
void UseServer(const QByteArray &server);

// A cupsd of the test's own, stopped and removed with the object.
class PrivateCupsd
{
  public:
    explicit PrivateCupsd(const QStringList &options = {});
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd &) = delete;
    PrivateCupsd &operator=(const PrivateCupsd &) = delete;

    // Empty when it started; otherwise why not.
    const QString &Failure() const { return m_failure; }
    QByteArray Socket() const;
    QString OutputFile(const QString &queue) const;
    // The output of a queue that prints PostScript (--ppd-queue's).
    QString PostScriptFile(const QString &queue) const;
    // Runs a CUPS administration command (lpadmin, cupsreject ...) against this server.
    bool Admin(const QString &program, const QStringList &arguments) const;
    void Stop();

  private:
    QTemporaryDir m_parent;
    QString m_folder;
    QString m_failure;
    bool m_running = false;
};

// Output file of a queue of the shared server.
QString SharedOutputFile(const QString &queue);
// Jobs of the queue that are neither completed, cancelled nor aborted.
int ActiveJobs(const QString &queue);
// The name and state of the queue's most recent finished job; false when there is none.
bool LastFinishedJob(const QString &queue, QString &title, int &state);
