#pragma once

namespace printing
{

class Device;

// Draws a device-independent raster onto the page of the device's running job, stretched from the
// source rectangle onto the destination rectangle, each direction by its own factor. info is a
// bitmap header followed by the masks of a bit-field raster and the colour table; bits holds the pixel
// rows, each padded to whole 32-bit words, bottom row first when the header's height is positive.
// Every depth a bitmap may have is drawn, its rows uncompressed; the colour table holds RGB values.
// The source origin counts from the raster's lower left corner for a bottom-up raster, as it is stored.
// Returns the number of source rows drawn, 0 when nothing was drawn: no job on the device, a header
// this does not draw, or an empty or mirrored rectangle.
int StretchDIBits(Device *device, int destX, int destY, int destWidth, int destHeight, int srcX, int srcY,
                  int srcWidth, int srcHeight, const void *bits, const void *info);

} // namespace printing
