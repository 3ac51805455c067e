/*
 * Makes a new ImgEditControl, owned by the caller, for the one class id it knows and returns null
 * otherwise.
 */
#include "ImgEditPlugin.h"

#include "ImgEditControl.h"
#include "ImgEditInterface.h"

namespace imgedit
{

std::unique_ptr<automation::Control> ImgEditPlugin::CreateInstance(const QUuid &classId,
                                                                   automation::ControlSite *site)
{
    if (classId != ClassId)
        return nullptr;
    return std::make_unique<ImgEditControl>(site);
}

} // namespace imgedit
