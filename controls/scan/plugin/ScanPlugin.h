/*
 * Declares the Qt plugin that hands out scan controls: Q_INTERFACES lets qobject_cast reach the
 * factory interface, and the caller owns each control created.
 */
#pragma once

#include "Control.h"

#include <QObject>

namespace scan
{

class ScanPlugin : public QObject, public automation::ControlFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ParvelaControlFactory_iid FILE "scan.json")
    Q_INTERFACES(automation::ControlFactory)
  public:
    std::unique_ptr<automation::Control> CreateInstance(const QUuid &classId,
                                                        automation::ControlSite *site) override;
};

} // namespace scan
