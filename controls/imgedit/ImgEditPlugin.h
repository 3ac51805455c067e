/*
 * Exposes a factory for ImgEditControl as a Qt plugin, with the metadata and interface
 * declarations Qt's loader needs.
 */
#pragma once

#include "ImgEditControl.h"

#include "ControlBase.h"

namespace imgedit
{

class ImgEditPlugin : public automation::ControlFactoryOf<ImgEditControl>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ParvelaControlFactory_iid FILE "imgedit.json")
    Q_INTERFACES(automation::ControlFactory)
  public:
    ImgEditPlugin();
};

} // namespace imgedit
