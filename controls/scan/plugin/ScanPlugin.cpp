/*
 * Builds a scan control on the given site for the one class id it serves; other ids get null.
 */
#include "ScanPlugin.h"

#include "ScanControl.h"
#include "ScanInterface.h"

namespace scan
{

std::unique_ptr<automation::Control> ScanPlugin::CreateInstance(const QUuid &classId,
                                                                automation::ControlSite *site)
{
    if (classId != ClassId)
        return nullptr;
    return std::make_unique<ScanControl>(site);
}

} // namespace scan
