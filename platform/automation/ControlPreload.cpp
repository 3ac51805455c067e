#include "ControlPreload.h"

#include "ControlRegistry.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

namespace automation
{

ControlPreload::ControlPreload()
{
    // The names are listed here, on the main thread, so that the worker touches nothing of Qt's.
    std::vector<QByteArray> paths;
    QDir folder;
    try {
        folder.setPath(ControlRegistry::ControlsFolder());
    } catch (const std::exception &) {
        return;
    }
    for (const QString &file : folder.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name))
        paths.push_back(QFile::encodeName(folder.filePath(file)));
    m_worker = std::thread([this, paths = std::move(paths)] {
        for (const QByteArray &path : paths) {
            if (void *handle = dlopen(path.constData(), RTLD_LAZY | RTLD_LOCAL))
                m_handles.push_back(handle);
        }
    });
}

ControlPreload::~ControlPreload()
{
    if (m_worker.joinable())
        m_worker.join();
    // Only this object's references go: the plug-ins the program loaded stay loaded.
    for (void *handle : m_handles)
        dlclose(handle);
}

} // namespace automation
