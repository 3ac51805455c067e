#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

namespace automation
{

class ControlFactory;

// Finds the plug-in that creates a class id among the control plug-ins in the program folder's
// "controls" folder. Only the plug-ins' metadata is read until one names the class id.
class ControlRegistry
{
  public:
    static QString ControlsFolder();
    // The plug-ins' libraries in the controls folder, by name, as full paths.
    static QStringList ControlLibraries();
    // The factory of the plug-in that names classId; null when no plug-in names it or it cannot load.
    static ControlFactory *FactoryFor(const QUuid &classId);
};

} // namespace automation
