/*
 * Constructs the factory base with ClassId; the plugin adds no other setup.
 */
#include "ImgEditPlugin.h"

#include "ImgEditInterface.h"

namespace imgedit
{

ImgEditPlugin::ImgEditPlugin() : ControlFactoryOf(ClassId) {}

} // namespace imgedit
