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

ControlFactory *ControlRegistry::FactoryFor(const QUuid &classId)
{
    const QDir folder(ControlsFolder());
    const auto files = folder.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        QPluginLoader loader(folder.filePath(file));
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
