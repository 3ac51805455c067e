#include "ControlRegistry.h"

#include "Control.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QJsonObject>
#include <QPluginLoader>

namespace automation
{

QString ControlRegistry::ControlsFolder()
{
    // The controls belong to the program, not to the user: an installed build keeps its working files
    // elsewhere, but its controls stay beside it.
    return toolkit::ExecutableFolder() + QStringLiteral("/controls");
}

QStringList ControlRegistry::ControlLibraries()
{
    const QDir folder(ControlsFolder());
    QStringList libraries;
    // A name filter would have Qt compile a regular expression at every start; the suffix is enough.
    for (const QString &file : folder.entryList(QDir::Files, QDir::Name)) {
        if (file.endsWith(QLatin1String(".so")))
            libraries.append(folder.filePath(file));
    }
    return libraries;
}

ControlFactory *ControlRegistry::FactoryFor(const QUuid &classId)
{
    for (const QString &library : ControlLibraries()) {
        QPluginLoader loader(library);
        const QJsonObject meta = loader.metaData().value(QStringLiteral("MetaData")).toObject();
        if (QUuid(meta.value(QStringLiteral("classId")).toString()) != classId)
            continue;
        // The loader's instance lives as long as the library stays loaded, which is the whole run.
        if (auto *factory = qobject_cast<ControlFactory *>(loader.instance()))
            return factory;
    }
    return nullptr;
}

} // namespace automation
