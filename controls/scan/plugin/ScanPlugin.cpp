/*
 * Gives the factory the class id that identifies the scan control.
 */
#include "ScanPlugin.h"

#include "ScanInterface.h"

namespace scan
{

ScanPlugin::ScanPlugin() : ControlFactoryOf(ClassId) {}

} // namespace scan
