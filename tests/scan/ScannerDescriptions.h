#pragma once

// The folder of scanner descriptions that the replay backend plays, and the descriptions in it. A
// test that includes this defines PARVELA_SCANNERS_DEFAULT, the shared folder beside the checkout.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

inline QString ScannersFolder()
{
    const QByteArray named = qgetenv("PARVELA_SCANNERS");
    return named.isEmpty() ? QStringLiteral(PARVELA_SCANNERS_DEFAULT) : QString::fromLocal8Bit(named);
}

// The descriptions' files, by name. A checkout without the shared folder beside it has nothing to
// replay by default: then skip says why, and a test skips. A folder named on purpose must hold
// descriptions, so there an empty list is a failure.
inline QStringList DescriptionFiles(QString &skip)
{
    const QDir folder(ScannersFolder());
    const QStringList files = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    if (files.isEmpty() && qEnvironmentVariableIsEmpty("PARVELA_SCANNERS"))
        skip = "no scanner descriptions in " + folder.path() + "; PARVELA_SCANNERS names another folder";
    return files;
}
