#define _GNU_SOURCE /* strnlen */
/* A SANE backend "replay" for tests: every description (*.json, see FORMAT.md in the scanners
   folder) in the folder named by PARVELA_SCANNERS, or in REPLAY_DEFAULT_FOLDER when that is not set,
   is one device named after its file ("replay:brother-mfc-l2700dn"), with the vendor, model and
   option descriptors of the recorded device. Values are kept per handle and checked against their
   constraints; a scan delivers the frames the description gives for the current mode, at the current
   resolution and area, in reads of at most the recorded read size. The picture is computed from page
   coordinates in millimetres, so it is the same page at every resolution and shows which way is up:
   a black corner mark at the top left with a red square beside it, dark text-like bars below, and a
   grey ramp from black on the left to white on the right under them.

   PARVELA_REPLAY_FAULTS, read at each sane_open and sane_start, plays what real devices do wrong; a
   comma-separated list of
     open-busy=N     the first N opens answer SANE_STATUS_DEVICE_BUSY
     start-busy=N    the first N starts answer SANE_STATUS_DEVICE_BUSY
     start=STATUS    every start answers STATUS (no-docs, cover-open, jammed)
     mid=STATUS      reads fail with STATUS once half the page has been delivered
     short=N         the page ends after N lines, whatever was announced
     one-scan        a handle scans once; later starts answer SANE_STATUS_IO_ERROR until reopened
   The counts start again whenever the variable's value changes. The dll backend finds this library
   through LD_LIBRARY_PATH. This file holds the SANE entry points, the options of an open device and
   the frames' parameters; replay_description.c reads the descriptions, replay_picture.c draws the
   page and replay_faults.c reads the faults. */
#include "replay_description.h"
#include "replay_faults.h"
#include "replay_picture.h"

#include <sane/saneopts.h>

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#ifndef REPLAY_DEFAULT_FOLDER
#define REPLAY_DEFAULT_FOLDER "."
#endif

/* The resolution a scan takes when the description has no resolution option at all. */
#define FALLBACK_DPI 300
/* Letter, the page a device without geometry options scans when it names no paper size either. */
#define FALLBACK_WIDTH_MM 215.9
#define FALLBACK_HEIGHT_MM 279.4
/* Wider than any bed at any resolution a desktop scanner offers. */
#define MAX_PIXELS_PER_LINE (1 << 17)

typedef struct {
    const Description *description;
    /* The handle's own descriptors and ranges: on a feeder the area's ranges follow the page size. */
    SANE_Option_Descriptor *descriptors;
    SANE_Range *ranges;
    void **values;
    /* The scan in progress. */
    int scanning;
    int cancelled;
    int scansDone;
    int frame; /* 0, or 0..2 in a three-pass scan */
    SANE_Parameters parameters;
    long lines;  /* the lines this page really has */
    long failAt; /* the byte offset at which reads fail, -1: never */
    SANE_Status failure;
    double leftMm, topMm, xDpi, yDpi;
    long row;
    SANE_Byte *rowBytes;
    long rowPosition;
    long delivered;
} Handle;

static Description *descriptions;
static int descriptionCount;
static const SANE_Device **deviceList;

void sane_replay_close(SANE_Handle handle);

/* ---- options of an open handle ---- */

static int findOption(const Handle *h, const char *name)
{
    for (int i = 1; i < h->description->optionCount; ++i) {
        if (strcmp(h->descriptors[i].name, name) == 0)
            return i;
    }
    return -1;
}

static int isActive(const Handle *h, int index)
{
    return index > 0 && !(h->descriptors[index].cap & SANE_CAP_INACTIVE);
}

/* The first word of an active numeric option, as a double; `fallback` when there is none. */
static double numberOf(const Handle *h, const char *name, double fallback)
{
    int i = findOption(h, name);
    const SANE_Option_Descriptor *d;
    SANE_Word w;
    if (!isActive(h, i))
        return fallback;
    d = &h->descriptors[i];
    if (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED)
        return fallback;
    w = *(SANE_Word *)h->values[i];
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : (double)w;
}

static const char *textOfOption(const Handle *h, const char *name)
{
    int i = findOption(h, name);
    if (i < 0 || h->descriptors[i].type != SANE_TYPE_STRING)
        return NULL;
    return h->values[i];
}

/* Brings `w` onto the constraint: 1 when it already fitted, 0 when it was moved. */
static int fit(const SANE_Option_Descriptor *d, SANE_Word *w)
{
    if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
        const SANE_Range *r = d->constraint.range;
        SANE_Word v = *w < r->min ? r->min : *w > r->max ? r->max : *w;
        if (r->quant > 0) {
            int64_t steps = llround((double)((int64_t)v - r->min) / r->quant);
            int64_t snapped = r->min + steps * r->quant;
            v = (SANE_Word)(snapped > r->max ? snapped - r->quant : snapped);
        }
        if (v == *w)
            return 1;
        *w = v;
        return 0;
    }
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        const SANE_Word *list = d->constraint.word_list;
        SANE_Word best = *w;
        int64_t bestDistance = -1;
        for (SANE_Word i = 1; i <= list[0]; ++i) {
            int64_t distance = llabs((int64_t)list[i] - *w);
            if (bestDistance < 0 || distance < bestDistance) {
                best = list[i];
                bestDistance = distance;
            }
        }
        if (bestDistance <= 0)
            return 1;
        *w = best;
        return 0;
    }
    return 1;
}

/* After page-width or page-height changed, the area's options reach as far as the page and no
   further, as on a sheet-fed scanner; returns 1 when options changed. */
static int followPageSize(Handle *h, const char *changed)
{
    const char *along[2][2] = {{SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_BR_X},
                               {SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_Y}};
    int axis = strcmp(changed, "page-width") == 0 ? 0 : strcmp(changed, "page-height") == 0 ? 1 : -1;
    int page = axis >= 0 ? findOption(h, changed) : -1;
    if (page < 0 || h->descriptors[page].type != SANE_TYPE_FIXED)
        return 0;
    for (int k = 0; k < 2; ++k) {
        int i = findOption(h, along[axis][k]);
        SANE_Word *value;
        if (i < 0 || h->descriptors[i].constraint_type != SANE_CONSTRAINT_RANGE ||
            h->descriptors[i].type != SANE_TYPE_FIXED)
            continue;
        h->ranges[i].max = *(SANE_Word *)h->values[page];
        value = h->values[i];
        if (*value > h->ranges[i].max)
            *value = h->ranges[i].max;
    }
    return 1;
}

static SANE_Status setValue(Handle *h, int index, const void *value, SANE_Int *info)
{
    const Option *o = &h->description->options[index];
    const SANE_Option_Descriptor *d = &h->descriptors[index];
    int inexact = 0;
    int reload = 0;
    if (!SANE_OPTION_IS_SETTABLE(d->cap) || !isActive(h, index) || d->type == SANE_TYPE_GROUP)
        return SANE_STATUS_INVAL;
    if (h->scanning)
        return SANE_STATUS_DEVICE_BUSY;
    switch (d->type) {
    case SANE_TYPE_BUTTON:
        return SANE_STATUS_GOOD;
    case SANE_TYPE_STRING: {
        size_t n = strnlen(value, (size_t)d->size);
        if (n >= (size_t)d->size)
            return SANE_STATUS_INVAL;
        if (o->strings) {
            SANE_String_Const *s = o->strings;
            while (*s && strcmp(*s, value) != 0)
                ++s;
            if (!*s)
                return SANE_STATUS_INVAL;
        }
        memset(h->values[index], 0, (size_t)d->size);
        memcpy(h->values[index], value, n);
        break;
    }
    case SANE_TYPE_BOOL:
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED: {
        size_t count = (size_t)d->size / sizeof(SANE_Word);
        SANE_Word *words = malloc(count ? count * sizeof *words : 1);
        if (!words)
            return SANE_STATUS_NO_MEM;
        memcpy(words, value, count * sizeof *words);
        for (size_t i = 0; i < count; ++i) {
            if (d->type == SANE_TYPE_BOOL && words[i] != SANE_TRUE && words[i] != SANE_FALSE) {
                free(words);
                return SANE_STATUS_INVAL;
            }
            if (!fit(d, &words[i])) {
                if (!o->rounds) {
                    free(words);
                    return SANE_STATUS_INVAL;
                }
                inexact = 1;
            }
        }
        memcpy(h->values[index], words, count * sizeof *words);
        free(words);
        reload = followPageSize(h, d->name);
        /* The read-only x- and y-resolution of some backends show the resolution they follow. */
        if (strcmp(d->name, SANE_NAME_SCAN_RESOLUTION) == 0 && count == 1) {
            const char *mirrors[] = {SANE_NAME_SCAN_X_RESOLUTION, SANE_NAME_SCAN_Y_RESOLUTION};
            for (int m = 0; m < 2; ++m) {
                int j = findOption(h, mirrors[m]);
                const SANE_Option_Descriptor *md = j > 0 ? &h->descriptors[j] : NULL;
                if (md && !(md->cap & SANE_CAP_SOFT_SELECT) && md->type == d->type && md->size == d->size)
                    memcpy(h->values[j], h->values[index], sizeof(SANE_Word));
            }
        }
        break;
    }
    case SANE_TYPE_GROUP:
        return SANE_STATUS_INVAL;
    }
    if (info)
        *info = SANE_INFO_RELOAD_PARAMS | (inexact ? SANE_INFO_INEXACT : 0) |
                (reload ? SANE_INFO_RELOAD_OPTIONS : 0);
    return SANE_STATUS_GOOD;
}

typedef struct {
    const char *name;
    double width, height;
} Paper;

/* For devices that take their area from a paper-size option instead of tl-x..br-y. */
static const Paper papers[] = {
    {"A3", 297, 420},
    {"A4", 210, 297},
    {"A5", 148, 210},
    {"A6", 105, 148},
    {"B4", 250, 353},
    {"B5", 176, 250},
    {"Letter", 215.9, 279.4},
    {"Legal", 215.9, 355.6},
    {"Executive", 184.15, 266.7},
    {"Folio", 215.9, 330.2},
    {"Statement", 139.7, 215.9},
    {"Tabloid", 279.4, 431.8},
};

static void pageArea(const Handle *h, double *left, double *top, double *width, double *height)
{
    if (findOption(h, SANE_NAME_SCAN_BR_X) > 0 && findOption(h, SANE_NAME_SCAN_BR_Y) > 0) {
        *left = numberOf(h, SANE_NAME_SCAN_TL_X, 0);
        *top = numberOf(h, SANE_NAME_SCAN_TL_Y, 0);
        *width = numberOf(h, SANE_NAME_SCAN_BR_X, 0) - *left;
        *height = numberOf(h, SANE_NAME_SCAN_BR_Y, 0) - *top;
        return;
    }
    const char *size = textOfOption(h, "original-size");
    *left = *top = 0;
    *width = FALLBACK_WIDTH_MM;
    *height = FALLBACK_HEIGHT_MM;
    if (!size)
        size = textOfOption(h, "page-format");
    for (size_t i = 0; size && i < sizeof papers / sizeof *papers; ++i) {
        if (strcmp(size, papers[i].name) == 0) {
            *width = papers[i].width;
            *height = papers[i].height;
        }
    }
}

static const Mode *currentMode(const Handle *h)
{
    const Description *d = h->description;
    const char *mode = textOfOption(h, SANE_NAME_SCAN_MODE);
    for (int i = 0; i < d->modeCount; ++i) {
        if (strcmp(d->modes[i].name, mode ? mode : "") == 0)
            return &d->modes[i];
    }
    return &d->modes[0];
}

static double baseResolution(const Handle *h)
{
    double dpi = numberOf(h, SANE_NAME_SCAN_RESOLUTION, -1);
    return dpi > 0 ? dpi : numberOf(h, "scan-resolution", FALLBACK_DPI);
}

static long pixelsAcross(double mm, double dpi)
{
    /* As scanners count them: whole pixels that fit, with room for a value stored in fixed point. */
    double pixels = floor(mm * dpi / MM_PER_INCH + 1e-6);
    return pixels < 0 ? 0 : pixels > MAX_PIXELS_PER_LINE ? MAX_PIXELS_PER_LINE : (long)pixels;
}

static void computeParameters(Handle *h, SANE_Parameters *p)
{
    const Mode *mode = currentMode(h);
    double width, height;
    long samples;
    pageArea(h, &h->leftMm, &h->topMm, &width, &height);
    h->xDpi = numberOf(h, SANE_NAME_SCAN_X_RESOLUTION, baseResolution(h));
    h->yDpi = numberOf(h, SANE_NAME_SCAN_Y_RESOLUTION, baseResolution(h));
    p->pixels_per_line = (SANE_Int)pixelsAcross(width, h->xDpi);
    h->lines = pixelsAcross(height, h->yDpi);
    p->lines = h->description->linesKnown ? (SANE_Int)h->lines : -1;
    p->depth = mode->depth;
    switch (mode->frames) {
    case FRAMES_GRAY:
        p->format = SANE_FRAME_GRAY;
        break;
    case FRAMES_RGB:
        p->format = SANE_FRAME_RGB;
        break;
    case FRAMES_THREE_PASS:
        p->format = h->frame == 0 ? SANE_FRAME_RED : h->frame == 1 ? SANE_FRAME_GREEN : SANE_FRAME_BLUE;
        break;
    }
    p->last_frame = mode->frames != FRAMES_THREE_PASS || h->frame == 2;
    samples = (long)p->pixels_per_line * (p->format == SANE_FRAME_RGB ? 3 : 1);
    p->bytes_per_line = (SANE_Int)((samples * p->depth + 7) / 8);
}

/* ---- the SANE entry points ---- */

SANE_Status sane_replay_init(SANE_Int *version, SANE_Auth_Callback authorize)
{
    const char *folder = getenv("PARVELA_SCANNERS");
    (void)authorize;
    if (version)
        *version = SANE_VERSION_CODE(1, 0, 0);
    descriptionCount = replayReadFolder(folder && *folder ? folder : REPLAY_DEFAULT_FOLDER, &descriptions);
    deviceList = calloc((size_t)descriptionCount + 1, sizeof *deviceList);
    if (!deviceList)
        return SANE_STATUS_NO_MEM;
    for (int i = 0; i < descriptionCount; ++i)
        deviceList[i] = &descriptions[i].device;
    return SANE_STATUS_GOOD;
}

void sane_replay_exit(void)
{
    replayFreeDescriptions(descriptions, descriptionCount);
    free(deviceList);
    replayForgetFaults();
    descriptions = NULL;
    deviceList = NULL;
    descriptionCount = 0;
}

SANE_Status sane_replay_get_devices(const SANE_Device ***list, SANE_Bool localOnly)
{
    (void)localOnly;
    *list = deviceList;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_replay_open(SANE_String_Const name, SANE_Handle *handle)
{
    const Description *found = NULL;
    Faults faults = replayFaults();
    Handle *h;
    for (int i = 0; i < descriptionCount && !found; ++i) {
        if (name[0] == '\0' || strcmp(name, descriptions[i].device.name) == 0)
            found = &descriptions[i];
    }
    if (!found)
        return SANE_STATUS_INVAL;
    if (replayCountOpen() < faults.openBusy)
        return SANE_STATUS_DEVICE_BUSY;
    h = calloc(1, sizeof *h);
    if (!h)
        return SANE_STATUS_NO_MEM;
    h->description = found;
    h->values = calloc((size_t)found->optionCount, sizeof *h->values);
    h->descriptors = calloc((size_t)found->optionCount, sizeof *h->descriptors);
    h->ranges = calloc((size_t)found->optionCount, sizeof *h->ranges);
    if (!h->values || !h->descriptors || !h->ranges) {
        sane_replay_close(h);
        return SANE_STATUS_NO_MEM;
    }
    for (int i = 0; i < found->optionCount; ++i) {
        h->descriptors[i] = found->options[i].descriptor;
        if (h->descriptors[i].constraint_type == SANE_CONSTRAINT_RANGE) {
            h->ranges[i] = found->options[i].range;
            h->descriptors[i].constraint.range = &h->ranges[i];
        }
    }
    for (int i = 1; h->values && i < found->optionCount; ++i) {
        size_t size = (size_t)found->options[i].descriptor.size;
        h->values[i] = malloc(size ? size : 1);
        if (!h->values[i]) {
            sane_replay_close(h);
            return SANE_STATUS_NO_MEM;
        }
        memcpy(h->values[i], found->options[i].initial, size);
    }
    *handle = h;
    return SANE_STATUS_GOOD;
}

void sane_replay_close(SANE_Handle handle)
{
    Handle *h = handle;
    for (int i = 1; h->values && i < h->description->optionCount; ++i)
        free(h->values[i]);
    free(h->values);
    free(h->descriptors);
    free(h->ranges);
    free(h->rowBytes);
    free(h);
}

const SANE_Option_Descriptor *sane_replay_get_option_descriptor(SANE_Handle handle, SANE_Int option)
{
    Handle *h = handle;
    if (option < 0 || option >= h->description->optionCount)
        return NULL;
    return &h->descriptors[option];
}

SANE_Status sane_replay_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action, void *value,
                                       SANE_Int *info)
{
    Handle *h = handle;
    const Option *o;
    if (info)
        *info = 0;
    if (option < 0 || option >= h->description->optionCount)
        return SANE_STATUS_INVAL;
    if (option == 0) {
        if (action != SANE_ACTION_GET_VALUE)
            return SANE_STATUS_INVAL;
        *(SANE_Word *)value = h->description->optionCount;
        return SANE_STATUS_GOOD;
    }
    o = &h->description->options[option];
    switch (action) {
    case SANE_ACTION_GET_VALUE:
        if (!isActive(h, option) || h->descriptors[option].type == SANE_TYPE_GROUP ||
            h->descriptors[option].type == SANE_TYPE_BUTTON)
            return SANE_STATUS_INVAL;
        memcpy(value, h->values[option], (size_t)o->descriptor.size);
        return SANE_STATUS_GOOD;
    case SANE_ACTION_SET_VALUE:
        return setValue(h, option, value, info);
    case SANE_ACTION_SET_AUTO:
        if (!(o->descriptor.cap & SANE_CAP_AUTOMATIC) || !isActive(h, option))
            return SANE_STATUS_INVAL;
        memcpy(h->values[option], o->initial, (size_t)o->descriptor.size);
        if (info)
            *info = SANE_INFO_RELOAD_PARAMS;
        return SANE_STATUS_GOOD;
    }
    return SANE_STATUS_INVAL;
}

SANE_Status sane_replay_get_parameters(SANE_Handle handle, SANE_Parameters *parameters)
{
    Handle *h = handle;
    if (h->scanning) {
        *parameters = h->parameters;
        return SANE_STATUS_GOOD;
    }
    computeParameters(h, parameters);
    return SANE_STATUS_GOOD;
}

SANE_Status sane_replay_start(SANE_Handle handle)
{
    Handle *h = handle;
    Faults faults = replayFaults();
    if (h->scanning)
        return SANE_STATUS_DEVICE_BUSY;
    if (replayCountStart() < faults.startBusy)
        return SANE_STATUS_DEVICE_BUSY;
    if (faults.startStatus != SANE_STATUS_GOOD)
        return faults.startStatus;
    if (faults.oneScan && h->frame == 0 && h->scansDone > 0)
        return SANE_STATUS_IO_ERROR;
    computeParameters(h, &h->parameters);
    if (h->parameters.pixels_per_line <= 0 || h->lines <= 0)
        return SANE_STATUS_INVAL;
    if (faults.shortLines >= 0 && faults.shortLines < h->lines)
        h->lines = faults.shortLines;
    free(h->rowBytes);
    h->rowBytes = malloc((size_t)h->parameters.bytes_per_line);
    if (!h->rowBytes)
        return SANE_STATUS_NO_MEM;
    h->failAt =
        faults.midStatus != SANE_STATUS_GOOD ? (long)h->parameters.bytes_per_line * (h->lines / 2) : -1;
    h->failure = faults.midStatus;
    h->row = 0;
    h->rowPosition = h->parameters.bytes_per_line; /* no row made yet */
    h->delivered = 0;
    h->scanning = 1;
    h->cancelled = 0;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_replay_read(SANE_Handle handle, SANE_Byte *data, SANE_Int maxLength, SANE_Int *length)
{
    Handle *h = handle;
    long wanted = maxLength;
    const SANE_Parameters *p = &h->parameters;
    *length = 0;
    if (h->cancelled)
        return SANE_STATUS_CANCELLED;
    if (!h->scanning)
        return SANE_STATUS_EOF;
    if (h->failAt >= 0 && h->delivered >= h->failAt)
        return h->failure;
    if (h->row >= h->lines && h->rowPosition >= p->bytes_per_line) {
        h->scanning = 0;
        if (p->last_frame) {
            h->frame = 0;
            ++h->scansDone;
        } else {
            ++h->frame;
        }
        return SANE_STATUS_EOF;
    }
    if (h->description->readSize > 0 && wanted > h->description->readSize)
        wanted = h->description->readSize;
    if (h->failAt >= 0 && wanted > h->failAt - h->delivered)
        wanted = h->failAt - h->delivered;
    while (*length < wanted) {
        long take;
        if (h->rowPosition >= p->bytes_per_line) {
            if (h->row >= h->lines)
                break;
            replayMakeRow(&h->parameters, h->leftMm, h->xDpi,
                          h->topMm + (h->row + 0.5) * MM_PER_INCH / h->yDpi, h->rowBytes);
            h->rowPosition = 0;
            ++h->row;
        }
        take = p->bytes_per_line - h->rowPosition;
        if (take > wanted - *length)
            take = wanted - *length;
        memcpy(data + *length, h->rowBytes + h->rowPosition, (size_t)take);
        h->rowPosition += take;
        *length += (SANE_Int)take;
    }
    h->delivered += *length;
    return SANE_STATUS_GOOD;
}

void sane_replay_cancel(SANE_Handle handle)
{
    Handle *h = handle;
    /* May come from another thread while one sits in sane_read: that read then ends CANCELLED. */
    h->cancelled = h->scanning;
    h->scanning = 0;
    h->frame = 0;
}

SANE_Status sane_replay_set_io_mode(SANE_Handle handle, SANE_Bool nonBlocking)
{
    (void)handle;
    return nonBlocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

SANE_Status sane_replay_get_select_fd(SANE_Handle handle, SANE_Int *fd)
{
    (void)handle;
    (void)fd;
    return SANE_STATUS_UNSUPPORTED;
}
