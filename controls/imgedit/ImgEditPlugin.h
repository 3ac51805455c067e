/*
 * Declares the Qt plug-in object through which a host obtains image edit controls by class id,
 * using the ControlFactory interface it exports.
 */
#pragma once

#include "Control.h"

#include <QObject>

namespace imgedit
{

class ImgEditPlugin : public QObject, public automation::ControlFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ParvelaControlFactory_iid FILE "imgedit.json")
    Q_INTERFACES(automation::ControlFactory)
  public:
    std::unique_ptr<automation::Control> CreateInstance(const QUuid &classId,
                                                        automation::ControlSite *site) override;
};

} // namespace imgedit
