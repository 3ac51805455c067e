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
   through LD_LIBRARY_PATH. */
#define _GNU_SOURCE /* strnlen */
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <json-c/json.h>

#include <dirent.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef REPLAY_DEFAULT_FOLDER
#define REPLAY_DEFAULT_FOLDER "."
#endif

#define MM_PER_INCH 25.4
/* The resolution a scan takes when the description has no resolution option at all. */
#define FALLBACK_DPI 300
/* A4, the page a device without geometry options scans when it names no paper size either. */
#define FALLBACK_WIDTH_MM 215.9
#define FALLBACK_HEIGHT_MM 279.4
/* Beyond these a description is garbage, not a scanner: they keep arithmetic in range. */
#define MAX_DEVICES 1024
#define MAX_OPTION_SIZE (1 << 20)
#define MAX_PIXELS_PER_LINE (1 << 17)

typedef struct {
    SANE_Option_Descriptor descriptor;
    SANE_Word *words;                 /* word-list constraint, count first */
    SANE_String_Const *strings;       /* string-list constraint, NULL-terminated */
    SANE_Range range;
    void *initial;                    /* the value when opened, descriptor.size bytes */
    int rounds;
} Option;

typedef enum { FRAMES_GRAY, FRAMES_RGB, FRAMES_THREE_PASS } Frames;

typedef struct {
    char *name;
    Frames frames;
    int depth;
} Mode;

typedef struct {
    SANE_Device device;
    Option *options; /* options[0] is the option count */
    int optionCount;
    Mode *modes;
    int modeCount;
    int linesKnown;
    long readSize; /* 0: any */
} Description;

typedef struct {
    int openBusy;
    int startBusy;
    SANE_Status startStatus;
    SANE_Status midStatus;
    long shortLines; /* -1: none */
    int oneScan;
} Faults;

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

static char *faultsSeen;
static int opensSeen;
static int startsSeen;

static const SANE_Option_Descriptor countDescriptor = {
    SANE_NAME_NUM_OPTIONS, SANE_TITLE_NUM_OPTIONS, SANE_DESC_NUM_OPTIONS, SANE_TYPE_INT, SANE_UNIT_NONE,
    sizeof(SANE_Word),     SANE_CAP_SOFT_DETECT,   SANE_CONSTRAINT_NONE,  {NULL}};

void sane_replay_close(SANE_Handle handle);

/* ---- reading descriptions ---- */

static char *copyOf(const char *text)
{
    size_t n = strlen(text ? text : "") + 1;
    char *copy = malloc(n);
    if (copy)
        memcpy(copy, text ? text : "", n);
    return copy;
}

static const char *textOf(json_object *object, const char *key, const char *fallback)
{
    json_object *value;
    if (json_object_object_get_ex(object, key, &value) && json_object_is_type(value, json_type_string))
        return json_object_get_string(value);
    return fallback;
}

static json_object *member(json_object *object, const char *key, json_type type)
{
    json_object *value;
    if (json_object_object_get_ex(object, key, &value) && json_object_is_type(value, type))
        return value;
    return NULL;
}

static int isNumber(json_object *value)
{
    return json_object_is_type(value, json_type_int) || json_object_is_type(value, json_type_double);
}

static int lookUp(const char *text, const char *const *names, int count)
{
    for (int i = 0; i < count; ++i) {
        if (strcmp(text, names[i]) == 0)
            return i;
    }
    return -1;
}

static const char *const typeNames[] = {"BOOL", "INT", "FIXED", "STRING", "BUTTON", "GROUP"};
static const char *const unitNames[] = {"NONE", "PIXEL", "BIT", "MM", "DPI", "PERCENT", "MICROSECOND"};
static const char *const capNames[] = {"SOFT_SELECT", "HARD_SELECT", "SOFT_DETECT", "EMULATED",
                                       "AUTOMATIC",   "INACTIVE",    "ADVANCED"};
static const SANE_Int capBits[] = {SANE_CAP_SOFT_SELECT, SANE_CAP_HARD_SELECT, SANE_CAP_SOFT_DETECT,
                                   SANE_CAP_EMULATED,    SANE_CAP_AUTOMATIC,   SANE_CAP_INACTIVE,
                                   SANE_CAP_ADVANCED};

static SANE_Word wordOf(SANE_Value_Type type, json_object *value)
{
    if (type == SANE_TYPE_FIXED)
        return SANE_FIX(json_object_get_double(value));
    if (type == SANE_TYPE_BOOL)
        return json_object_get_boolean(value) ? SANE_TRUE : SANE_FALSE;
    return (SANE_Word)json_object_get_int(value);
}

static void freeOption(Option *o)
{
    free((void *)o->descriptor.name);
    free((void *)o->descriptor.title);
    free((void *)o->descriptor.desc);
    if (o->strings) {
        for (SANE_String_Const *s = o->strings; *s; ++s)
            free((void *)*s);
    }
    free(o->strings);
    free(o->words);
    free(o->initial);
}

/* Returns 0 when the option cannot be read; the whole description is then left out. */
static int readOption(json_object *in, Option *o)
{
    SANE_Option_Descriptor *d = &o->descriptor;
    json_object *caps = member(in, "cap", json_type_array);
    json_object *words = member(in, "words", json_type_array);
    json_object *range = member(in, "range", json_type_array);
    json_object *strings = member(in, "strings", json_type_array);
    json_object *value = NULL;
    json_object *size = member(in, "size", json_type_int);
    int type = lookUp(textOf(in, "type", ""), typeNames, 6);
    int unit = lookUp(textOf(in, "unit", "NONE"), unitNames, 7);
    json_object_object_get_ex(in, "value", &value);

    memset(o, 0, sizeof *o);
    if (type < 0 || unit < 0)
        return 0;
    d->type = (SANE_Value_Type)type;
    d->unit = (SANE_Unit)unit;
    d->name = copyOf(textOf(in, "name", ""));
    d->title = copyOf(textOf(in, "title", ""));
    d->desc = copyOf(textOf(in, "desc", ""));
    for (size_t i = 0; caps && i < json_object_array_length(caps); ++i) {
        int cap = lookUp(json_object_get_string(json_object_array_get_idx(caps, i)), capNames, 7);
        if (cap >= 0)
            d->cap |= capBits[cap];
    }
    o->rounds = json_object_get_boolean(member(in, "rounds", json_type_boolean));

    if (size) {
        d->size = json_object_get_int(size);
    } else if (d->type == SANE_TYPE_STRING) {
        size_t longest = strlen(value && json_object_is_type(value, json_type_string) ? json_object_get_string(value) : "");
        for (size_t i = 0; strings && i < json_object_array_length(strings); ++i) {
            size_t n = strlen(json_object_get_string(json_object_array_get_idx(strings, i)));
            longest = n > longest ? n : longest;
        }
        d->size = (SANE_Int)longest + 1;
    } else if (value && json_object_is_type(value, json_type_array)) {
        d->size = (SANE_Int)(json_object_array_length(value) * sizeof(SANE_Word));
    } else {
        d->size = sizeof(SANE_Word);
    }
    if (d->size < 0 || d->size > MAX_OPTION_SIZE)
        return 0;
    if (d->type != SANE_TYPE_STRING && d->size % (SANE_Int)sizeof(SANE_Word) != 0)
        return 0;

    if (strings && d->type == SANE_TYPE_STRING) {
        size_t n = json_object_array_length(strings);
        o->strings = calloc(n + 1, sizeof *o->strings);
        if (!o->strings)
            return 0;
        for (size_t i = 0; i < n; ++i)
            o->strings[i] = copyOf(json_object_get_string(json_object_array_get_idx(strings, i)));
        d->constraint_type = SANE_CONSTRAINT_STRING_LIST;
        d->constraint.string_list = o->strings;
    } else if (words && (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED)) {
        size_t n = json_object_array_length(words);
        o->words = calloc(n + 1, sizeof *o->words);
        if (!o->words)
            return 0;
        o->words[0] = (SANE_Word)n;
        for (size_t i = 0; i < n; ++i)
            o->words[i + 1] = wordOf(d->type, json_object_array_get_idx(words, i));
        d->constraint_type = SANE_CONSTRAINT_WORD_LIST;
        d->constraint.word_list = o->words;
    } else if (range && json_object_array_length(range) == 3 &&
               (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED)) {
        o->range.min = wordOf(d->type, json_object_array_get_idx(range, 0));
        o->range.max = wordOf(d->type, json_object_array_get_idx(range, 1));
        o->range.quant = wordOf(d->type, json_object_array_get_idx(range, 2));
        d->constraint_type = SANE_CONSTRAINT_RANGE;
        d->constraint.range = &o->range;
    }

    o->initial = calloc(1, d->size > 0 ? (size_t)d->size : 1);
    if (!o->initial)
        return 0;
    if (!value)
        return 1;
    if (d->type == SANE_TYPE_STRING && json_object_is_type(value, json_type_string)) {
        strncpy(o->initial, json_object_get_string(value), d->size > 0 ? (size_t)d->size - 1 : 0);
    } else if (d->type == SANE_TYPE_BOOL || d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) {
        SANE_Word *out = o->initial;
        size_t count = (size_t)d->size / sizeof(SANE_Word);
        if (json_object_is_type(value, json_type_array)) {
            for (size_t i = 0; i < count && i < json_object_array_length(value); ++i)
                out[i] = wordOf(d->type, json_object_array_get_idx(value, i));
        } else if (isNumber(value) || json_object_is_type(value, json_type_boolean)) {
            for (size_t i = 0; i < count; ++i)
                out[i] = wordOf(d->type, value);
        }
    }
    return 1;
}

static void freeDescription(Description *d)
{
    free((void *)d->device.name);
    free((void *)d->device.vendor);
    free((void *)d->device.model);
    free((void *)d->device.type);
    for (int i = 1; i < d->optionCount; ++i)
        freeOption(&d->options[i]);
    free(d->options);
    for (int i = 0; i < d->modeCount; ++i)
        free(d->modes[i].name);
    free(d->modes);
}

static int readModes(json_object *scans, Description *d)
{
    json_object *modes = member(scans, "modes", json_type_object);
    json_object *readSize = member(scans, "read_size", json_type_int);
    json_object *linesKnown = member(scans, "lines_known", json_type_boolean);
    if (!modes)
        return 0;
    d->linesKnown = linesKnown ? json_object_get_boolean(linesKnown) : 1;
    d->readSize = readSize ? json_object_get_int64(readSize) : 0;
    d->modes = calloc(json_object_object_length(modes) + 1, sizeof *d->modes);
    if (!d->modes)
        return 0;
    json_object_object_foreach(modes, name, frames)
    {
        Mode *m = &d->modes[d->modeCount];
        const char *frame = textOf(frames, "frame", "GRAY");
        json_object *depth = member(frames, "depth", json_type_int);
        m->depth = depth ? json_object_get_int(depth) : 8;
        m->frames = strcmp(frame, "RGB") == 0 ? FRAMES_RGB
                    : strcmp(frame, "RED") == 0 || strcmp(frame, "GREEN") == 0 || strcmp(frame, "BLUE") == 0
                        ? FRAMES_THREE_PASS
                        : FRAMES_GRAY;
        if (m->depth != 1 && m->depth != 8 && m->depth != 16)
            return 0;
        m->name = copyOf(name);
        ++d->modeCount;
    }
    return d->modeCount > 0;
}

static int readDescription(const char *path, const char *deviceName, Description *d)
{
    json_object *root = json_object_from_file(path);
    json_object *device = root ? member(root, "device", json_type_object) : NULL;
    json_object *options = root ? member(root, "options", json_type_array) : NULL;
    json_object *scans = root ? member(root, "scans", json_type_object) : NULL;
    int ok = device && options && scans;

    memset(d, 0, sizeof *d);
    if (ok) {
        size_t n = json_object_array_length(options);
        d->device.name = copyOf(deviceName);
        d->device.vendor = copyOf(textOf(device, "vendor", ""));
        d->device.model = copyOf(textOf(device, "model", ""));
        d->device.type = copyOf(textOf(device, "type", ""));
        d->options = calloc(n + 1, sizeof *d->options);
        ok = d->options != NULL;
        if (ok) {
            d->options[0].descriptor = countDescriptor;
            d->optionCount = 1;
        }
        for (size_t i = 0; ok && i < n; ++i) {
            ok = readOption(json_object_array_get_idx(options, i), &d->options[d->optionCount]);
            ++d->optionCount; /* freed alike whether it was read whole or not */
        }
        ok = ok && readModes(scans, d);
    }
    if (!ok) {
        fprintf(stderr, "replay: left out %s: not a scanner description\n", path);
        freeDescription(d);
    }
    json_object_put(root);
    return ok;
}

static int byName(const void *a, const void *b)
{
    return strcmp(((const Description *)a)->device.name, ((const Description *)b)->device.name);
}

static void readFolder(const char *folder)
{
    DIR *dir = opendir(folder);
    struct dirent *entry;
    if (!dir) {
        fprintf(stderr, "replay: cannot open the folder %s\n", folder);
        return;
    }
    descriptions = calloc(MAX_DEVICES, sizeof *descriptions);
    while (descriptions && descriptionCount < MAX_DEVICES && (entry = readdir(dir)) != NULL) {
        size_t n = strlen(entry->d_name);
        char path[4096];
        char name[256];
        if (n <= 5 || strcmp(entry->d_name + n - 5, ".json") != 0 || n - 5 >= sizeof name)
            continue;
        memcpy(name, entry->d_name, n - 5);
        name[n - 5] = '\0';
        if (snprintf(path, sizeof path, "%s/%s", folder, entry->d_name) >= (int)sizeof path)
            continue;
        if (readDescription(path, name, &descriptions[descriptionCount]))
            ++descriptionCount;
    }
    closedir(dir);
    if (descriptions)
        qsort(descriptions, (size_t)descriptionCount, sizeof *descriptions, byName);
}

/* ---- faults ---- */

static SANE_Status statusNamed(const char *name)
{
    if (strncmp(name, "no-docs", 7) == 0)
        return SANE_STATUS_NO_DOCS;
    if (strncmp(name, "cover-open", 10) == 0)
        return SANE_STATUS_COVER_OPEN;
    if (strncmp(name, "jammed", 6) == 0)
        return SANE_STATUS_JAMMED;
    if (strncmp(name, "busy", 4) == 0)
        return SANE_STATUS_DEVICE_BUSY;
    return SANE_STATUS_IO_ERROR;
}

static Faults currentFaults(void)
{
    Faults f = {0, 0, SANE_STATUS_GOOD, SANE_STATUS_GOOD, -1, 0};
    const char *text = getenv("PARVELA_REPLAY_FAULTS");
    if (!text)
        text = "";
    if (!faultsSeen || strcmp(faultsSeen, text) != 0) {
        free(faultsSeen);
        faultsSeen = copyOf(text);
        opensSeen = 0;
        startsSeen = 0;
    }
    for (const char *p = text; *p;) {
        const char *end = strchr(p, ',');
        const char *value = strchr(p, '=');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        if (value && value > p + n)
            value = NULL;
        value = value ? value + 1 : "";
        if (strncmp(p, "open-busy=", 10) == 0)
            f.openBusy = atoi(value);
        else if (strncmp(p, "start-busy=", 11) == 0)
            f.startBusy = atoi(value);
        else if (strncmp(p, "start=", 6) == 0)
            f.startStatus = statusNamed(value);
        else if (strncmp(p, "mid=", 4) == 0)
            f.midStatus = statusNamed(value);
        else if (strncmp(p, "short=", 6) == 0)
            f.shortLines = atol(value);
        else if (strncmp(p, "one-scan", 8) == 0)
            f.oneScan = 1;
        p += n;
        if (*p == ',')
            ++p;
    }
    return f;
}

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
    const char *along[2][2] = {{SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_BR_X}, {SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_Y}};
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
        *info = SANE_INFO_RELOAD_PARAMS | (inexact ? SANE_INFO_INEXACT : 0) | (reload ? SANE_INFO_RELOAD_OPTIONS : 0);
    return SANE_STATUS_GOOD;
}

/* ---- the page ---- */

typedef struct {
    const char *name;
    double width, height;
} Paper;

/* For devices that take their area from a paper-size option instead of tl-x..br-y. */
static const Paper papers[] = {
    {"A3", 297, 420},     {"A4", 210, 297},         {"A5", 148, 210},          {"A6", 105, 148},
    {"B4", 250, 353},     {"B5", 176, 250},         {"Letter", 215.9, 279.4},  {"Legal", 215.9, 355.6},
    {"Executive", 184.15, 266.7}, {"Folio", 215.9, 330.2}, {"Statement", 139.7, 215.9},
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
        uint16_t sample = (uint16_t)(value * 257);
        memcpy(row + index * 2, &sample, sizeof sample);
    } else if (depth == 8) {
        row[index] = (SANE_Byte)value;
    } else if (value >= 128) {
        /* Colour at depth 1: a set bit is full intensity. */
        row[index / 8] |= (SANE_Byte)(0x80 >> (index % 8));
    }
}

static void makeRow(Handle *h)
{
    const SANE_Parameters *p = &h->parameters;
    double y = h->topMm + (h->row + 0.5) * MM_PER_INCH / h->yDpi;
    memset(h->rowBytes, 0, (size_t)p->bytes_per_line);
    for (long i = 0; i < p->pixels_per_line; ++i) {
        double x = h->leftMm + (i + 0.5) * MM_PER_INCH / h->xDpi;
        int r, g, b;
        pictureAt(x, y, &r, &g, &b);
        switch (p->format) {
        case SANE_FRAME_GRAY: {
            int grey = (r * 299 + g * 587 + b * 114) / 1000;
            if (p->depth == 1) {
                /* Grey at depth 1: a set bit is black. */
                if (grey < 128)
                    h->rowBytes[i / 8] |= (SANE_Byte)(0x80 >> (i % 8));
            } else {
                putSample(h->rowBytes, i, p->depth, grey);
            }
            break;
        }
        case SANE_FRAME_RGB:
            putSample(h->rowBytes, i * 3, p->depth, r);
            putSample(h->rowBytes, i * 3 + 1, p->depth, g);
            putSample(h->rowBytes, i * 3 + 2, p->depth, b);
            break;
        case SANE_FRAME_RED:
            putSample(h->rowBytes, i, p->depth, r);
            break;
        case SANE_FRAME_GREEN:
            putSample(h->rowBytes, i, p->depth, g);
            break;
        case SANE_FRAME_BLUE:
            putSample(h->rowBytes, i, p->depth, b);
            break;
        }
    }
    h->rowPosition = 0;
}

/* ---- the SANE entry points ---- */

SANE_Status sane_replay_init(SANE_Int *version, SANE_Auth_Callback authorize)
{
    const char *folder = getenv("PARVELA_SCANNERS");
    (void)authorize;
    if (version)
        *version = SANE_VERSION_CODE(1, 0, 0);
    readFolder(folder && *folder ? folder : REPLAY_DEFAULT_FOLDER);
    deviceList = calloc((size_t)descriptionCount + 1, sizeof *deviceList);
    if (!deviceList)
        return SANE_STATUS_NO_MEM;
    for (int i = 0; i < descriptionCount; ++i)
        deviceList[i] = &descriptions[i].device;
    return SANE_STATUS_GOOD;
}

void sane_replay_exit(void)
{
    for (int i = 0; i < descriptionCount; ++i)
        freeDescription(&descriptions[i]);
    free(descriptions);
    free(deviceList);
    free(faultsSeen);
    descriptions = NULL;
    deviceList = NULL;
    faultsSeen = NULL;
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
    Faults faults = currentFaults();
    Handle *h;
    for (int i = 0; i < descriptionCount && !found; ++i) {
        if (name[0] == '\0' || strcmp(name, descriptions[i].device.name) == 0)
            found = &descriptions[i];
    }
    if (!found)
        return SANE_STATUS_INVAL;
    if (opensSeen++ < faults.openBusy)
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
    Faults faults = currentFaults();
    if (h->scanning)
        return SANE_STATUS_DEVICE_BUSY;
    if (startsSeen++ < faults.startBusy)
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
    h->failAt = faults.midStatus != SANE_STATUS_GOOD ? (long)h->parameters.bytes_per_line * (h->lines / 2) : -1;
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
            makeRow(h);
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
