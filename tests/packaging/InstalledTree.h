#pragma once

#include <QString>
#include <QStringList>

// This build tree installed with "cmake --install" under DESTDIR into a folder of the caller's, with
// the prefix the Debian package uses. Every folder on the way can be read and entered by any user, so
// another account can run the installed program.
class InstalledTree
{
  public:
    static constexpr const char *Prefix = "/usr";

    explicit InstalledTree(const QString &destDir);

    // Empty when the install succeeded; otherwise the command's output.
    const QString &Failure() const { return m_failure; }

    QString DestDir() const { return m_destDir; }
    // The installed program's folder and the command on the PATH, under DESTDIR.
    QString ProgramFolder() const;
    QString Command() const;
    QString DataFile(const QString &relative) const;
    // Every file and link under DESTDIR, relative to it, sorted; folders are not listed.
    QStringList Files() const;

  private:
    QString m_destDir;
    QString m_failure;
};

// Runs a program to its end; its merged output, or the reason it did not run, in `output`.
bool Run(const QString &program, const QStringList &arguments, QString &output, int timeoutMs = 120000,
         const QStringList &environment = {});
