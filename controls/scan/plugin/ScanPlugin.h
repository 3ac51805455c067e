/*
 * Exports the factory for ScanControl as a Qt plugin, with scan.json embedded as its metadata.
 */
#pragma once

#include "ScanControl.h"

#include "ControlBase.h"

namespace scan
{

class ScanPlugin : public automation::ControlFactoryOf<ScanControl>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ParvelaControlFactory_iid FILE "scan.json")
    Q_INTERFACES(automation::ControlFactory)
  public:
    ScanPlugin();
};

} // namespace scan
