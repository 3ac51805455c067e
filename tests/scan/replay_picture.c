/*
 * Computes a row pixel by pixel: each pixel's centre is turned into millimetres, pictureAt gives
 * its colour there, and the frame format decides which channels are packed into the row. Nothing
 * is kept between calls, so rows can be made in any order.
 */
#include "replay_picture.h"

#include <stdint.h>
#include <string.h>

/* The page, in 0..255 per channel at a point given in millimetres from the bed's top left. */
static void pictureAt(double x, double y, int *r, int *g, int *b)
{
    *r = *g = *b = 255;
    if (y < 20 && x < 20) {
        *r = *g = *b = 0;
    } else if (y < 20 && x >= 30 && x < 50) {
        *r = 255;
        *g = *b = 0;
    } else if (y >= 40 && y < 140 && x >= 20) {
        /* Bars repeat every 8 mm and are 3 mm thick. At y = 57, line is 2 and inLine 1, so the bar
           ends at x = 140. */
        int line = (int)((y - 40) / 8);
        double inLine = y - 40 - line * 8;
        if (inLine < 3 && x < 170 - 15 * (line % 4))
            *r = *g = *b = 0;
    } else if (y >= 160 && y < 190 && x >= 20 && x < 190) {
        *r = *g = *b = (int)((x - 20) / 170 * 255);
    }
}

static void putSample(SANE_Byte *row, long index, int depth, int value)
{
    if (depth == 16) {
        /* 257 spreads the range exactly: 255 becomes 65535. */
        uint16_t sample = (uint16_t)(value * 257);
        memcpy(row + index * 2, &sample, sizeof sample);
    } else if (depth == 8) {
        row[index] = (SANE_Byte)value;
    } else if (value >= 128) {
        /* Colour at depth 1: a set bit is full intensity. */
        row[index / 8] |= (SANE_Byte)(0x80 >> (index % 8));
    }
}

void replayMakeRow(const SANE_Parameters *p, double leftMm, double xDpi, double yMm, SANE_Byte *row)
{
    /* Depth 1 only sets bits, so the row must start clear. */
    memset(row, 0, (size_t)p->bytes_per_line);
    for (long i = 0; i < p->pixels_per_line; ++i) {
        double x = leftMm + (i + 0.5) * MM_PER_INCH / xDpi;
        int r, g, b;
        pictureAt(x, yMm, &r, &g, &b);
        switch (p->format) {
        case SANE_FRAME_GRAY: {
            /* The weights add up to 1000. Pure red gives 76, which is black at depth 1. */
            int grey = (r * 299 + g * 587 + b * 114) / 1000;
            if (p->depth == 1) {
                /* Grey at depth 1: a set bit is black. */
                if (grey < 128)
                    row[i / 8] |= (SANE_Byte)(0x80 >> (i % 8));
            } else {
                putSample(row, i, p->depth, grey);
            }
            break;
        }
        case SANE_FRAME_RGB:
            /* At depth 1 these indexes count bits, so pixels share bytes. */
            putSample(row, i * 3, p->depth, r);
            putSample(row, i * 3 + 1, p->depth, g);
            putSample(row, i * 3 + 2, p->depth, b);
            break;
        case SANE_FRAME_RED:
            putSample(row, i, p->depth, r);
            break;
        case SANE_FRAME_GREEN:
            putSample(row, i, p->depth, g);
            break;
        case SANE_FRAME_BLUE:
            putSample(row, i, p->depth, b);
            break;
        }
    }
}
