#include "ControlPreload.h"

#include "ControlRegistry.h"

#include <QFile>

#include <dlfcn.h>

namespace automation
{

ControlPreload::ControlPreload()
{
    // The names are listed here, on the main thread, so that the worker touches nothing of Qt's.
    std::vector<QByteArray> paths;
    try {
        for (const QString &library : ControlRegistry::ControlLibraries())
            paths.push_back(QFile::encodeName(library));
    } catch (const std::exception &) {
        return;
    }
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
