/* The page the replay backend scans, computed from page coordinates in millimetres so it is the same
   page at every resolution and shows which way is up: a black corner mark at the top left with a red
   square beside it, dark text-like bars below, and a grey ramp from black on the left to white on the
   right under them. */
#ifndef PARVELA_REPLAY_PICTURE_H
#define PARVELA_REPLAY_PICTURE_H

#include <sane/sane.h>

#define MM_PER_INCH 25.4

/* One row of a frame as `p` describes it (format, depth, pixels and bytes per line), the row's
   middle `yMm` below the bed's top, its first pixel at `leftMm`, pixels `xDpi` to the inch. */
void replayMakeRow(const SANE_Parameters *p, double leftMm, double xDpi, double yMm, SANE_Byte *row);

#endif
