/*
 * Turns a folder of JSON files into an array of Description records sorted by device name. The
 * folder reader passes a path and the file's stem to readDescription, which parses the JSON, fills
 * the options, then the modes, and frees what it has built when a part is rejected. Text is copied
 * out of the JSON tree, because the tree is released once its file is done. Option 0 comes from a
 * constant here and not from the file, so reading and freeing both start at index 1. The array
 * belongs to the caller, who gives it back with the count that came with it.
 */
#define _GNU_SOURCE
#include "replay_description.h"

#include <sane/saneopts.h>

#include <json-c/json.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Beyond these a description is garbage, not a scanner: they keep arithmetic in range. */
#define MAX_DEVICES 1024
#define MAX_OPTION_SIZE (1 << 20)

/* The strings are literals, not heap copies, so this descriptor must not reach freeOption.
   SOFT_DETECT without SOFT_SELECT makes the count readable but not settable. */
static const SANE_Option_Descriptor countDescriptor = {
    SANE_NAME_NUM_OPTIONS, SANE_TITLE_NUM_OPTIONS, SANE_DESC_NUM_OPTIONS, SANE_TYPE_INT, SANE_UNIT_NONE,
    sizeof(SANE_Word),     SANE_CAP_SOFT_DETECT,   SANE_CONSTRAINT_NONE,  {NULL}};

char *replayCopy(const char *text)
{
    /* Counts the terminator too: "abc" copies 4 bytes and NULL copies 1. */
    size_t n = strlen(text ? text : "") + 1;
    char *copy = malloc(n);
    if (copy)
        memcpy(copy, text ? text : "", n);
    return copy;
}

/* A value of another type counts as missing. The result belongs to the JSON tree or is the
   fallback itself, so text that must outlive the tree goes through replayCopy. */
static const char *textOf(json_object *object, const char *key, const char *fallback)
{
    json_object *value;
    if (json_object_object_get_ex(object, key, &value) && json_object_is_type(value, json_type_string))
        return json_object_get_string(value);
    return fallback;
}

/* The reference is borrowed from the parent, so callers don't release it. A wrong type looks the
   same as an absent key: "size": "12" counts as no size. */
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

/* Gives the index of an exact, case-sensitive match, or -1. Callers use the index as an enum value
   or as a position in a parallel table. */
static int lookUp(const char *text, const char *const *names, int count)
{
    for (int i = 0; i < count; ++i) {
        if (strcmp(text, names[i]) == 0)
            return i;
    }
    return -1;
}

/* The order is that of SANE_Value_Type, because readOption casts the index: "FIXED" is found at 2,
   which is SANE_TYPE_FIXED. The unit names follow SANE_Unit in the same way. */
static const char *const typeNames[] = {"BOOL", "INT", "FIXED", "STRING", "BUTTON", "GROUP"};
static const char *const unitNames[] = {"NONE", "PIXEL", "BIT", "MM", "DPI", "PERCENT", "MICROSECOND"};
/* Paired by position with capBits. A new capability needs an entry in both, and a higher count in
   readOption's lookup. */
static const char *const capNames[] = {"SOFT_SELECT", "HARD_SELECT", "SOFT_DETECT", "EMULATED",
                                       "AUTOMATIC",   "INACTIVE",    "ADVANCED"};
static const SANE_Int capBits[] = {SANE_CAP_SOFT_SELECT, SANE_CAP_HARD_SELECT, SANE_CAP_SOFT_DETECT,
                                   SANE_CAP_EMULATED,    SANE_CAP_AUTOMATIC,   SANE_CAP_INACTIVE,
                                   SANE_CAP_ADVANCED};

/* Constraints and values both come through here, so they share one scale. SANE_FIX makes 16.16
   fixed point: 1.5 becomes 98304. */
static SANE_Word wordOf(SANE_Value_Type type, json_object *value)
{
    if (type == SANE_TYPE_FIXED)
        return SANE_FIX(json_object_get_double(value));
    if (type == SANE_TYPE_BOOL)
        return json_object_get_boolean(value) ? SANE_TRUE : SANE_FALSE;
    return (SANE_Word)json_object_get_int(value);
}

/* Frees what the option owns, not the option, which is an element of a larger array. The
   descriptor's constraint only points at strings, words or range, so it is not freed separately.
   Fields not yet filled are NULL, which free ignores. */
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
    /* Taken without a type check, because a value may be a string, a number, a boolean or an
       array, depending on the option. */
    json_object_object_get_ex(in, "value", &value);

    /* Done before the first return, because a rejected option is still counted and freed by the
       caller. */
    memset(o, 0, sizeof *o);
    /* A missing type is looked up as "" and rejects the option. A missing unit falls back to NONE,
       but an unknown unit name rejects it. */
    if (type < 0 || unit < 0)
        return 0;
    d->type = (SANE_Value_Type)type;
    d->unit = (SANE_Unit)unit;
    d->name = replayCopy(textOf(in, "name", ""));
    d->title = replayCopy(textOf(in, "title", ""));
    d->desc = replayCopy(textOf(in, "desc", ""));
    /* Unknown names are skipped and the others are combined: SOFT_SELECT and SOFT_DETECT give 1 |
       4 = 5. */
    for (size_t i = 0; caps && i < json_object_array_length(caps); ++i) {
        int cap = lookUp(json_object_get_string(json_object_array_get_idx(caps, i)), capNames, 7);
        if (cap >= 0)
            d->cap |= capBits[cap];
    }
    o->rounds = json_object_get_boolean(member(in, "rounds", json_type_boolean));

    /* A recorded size wins. Otherwise a string gets room for the longest text it could hold: the
       value "Gray" with the choices "Color" and "Lineart" gives 7 + 1 = 8. An array gets a word
       per element, and the rest get one word. */
    if (size) {
        d->size = json_object_get_int(size);
    } else if (d->type == SANE_TYPE_STRING) {
        size_t longest = strlen(
            value && json_object_is_type(value, json_type_string) ? json_object_get_string(value) : "");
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
    /* Values other than strings are stored as whole words: with 4-byte words, a size of 8 holds
       two and a size of 6 is rejected. */
    if (d->type != SANE_TYPE_STRING && d->size % (SANE_Int)sizeof(SANE_Word) != 0)
        return 0;

    /* The constraint is a union, so one kind is chosen: a list of words wins over a range when
       both are given. */
    if (strings && d->type == SANE_TYPE_STRING) {
        size_t n = json_object_array_length(strings);
        /* The extra element stays NULL from calloc and ends the list, both for SANE and for
           freeOption. */
        o->strings = calloc(n + 1, sizeof *o->strings);
        if (!o->strings)
            return 0;
        for (size_t i = 0; i < n; ++i)
            o->strings[i] = replayCopy(json_object_get_string(json_object_array_get_idx(strings, i)));
        d->constraint_type = SANE_CONSTRAINT_STRING_LIST;
        d->constraint.string_list = o->strings;
    } else if (words && (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED)) {
        size_t n = json_object_array_length(words);
        o->words = calloc(n + 1, sizeof *o->words);
        if (!o->words)
            return 0;
        /* SANE word lists start with their length: 75, 150 and 300 are stored as 3, 75, 150, 300. */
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
        /* This points into the Option itself, so the options array must not move once filled.
           readDescription allocates it at full length, and sorting the descriptions later moves
           just the pointer to it. */
        d->constraint_type = SANE_CONSTRAINT_RANGE;
        d->constraint.range = &o->range;
    }

    /* At least one byte, so that NULL means out of memory even when the size is 0. Without a
       recorded value the zeros stand: an empty string, 0 or false. */
    o->initial = calloc(1, d->size > 0 ? (size_t)d->size : 1);
    if (!o->initial)
        return 0;
    if (!value)
        return 1;
    if (d->type == SANE_TYPE_STRING && json_object_is_type(value, json_type_string)) {
        /* Leaves the last byte of the zeroed buffer alone, which keeps the text terminated: a size
           of 4 stores "Color" as "Col". */
        strncpy(o->initial, json_object_get_string(value), d->size > 0 ? (size_t)d->size - 1 : 0);
    } else if (d->type == SANE_TYPE_BOOL || d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) {
        SANE_Word *out = o->initial;
        size_t count = (size_t)d->size / sizeof(SANE_Word);
        if (json_object_is_type(value, json_type_array)) {
            /* The shorter side decides: extra elements are ignored, and words without an element
               stay 0. */
            for (size_t i = 0; i < count && i < json_object_array_length(value); ++i)
                out[i] = wordOf(d->type, json_object_array_get_idx(value, i));
        } else if (isNumber(value) || json_object_is_type(value, json_type_boolean)) {
            /* A single value fills the whole option: 5 with a size of 12 becomes 5, 5, 5. */
            for (size_t i = 0; i < count; ++i)
                out[i] = wordOf(d->type, value);
        }
    }
    return 1;
}

/* Also works on a description abandoned halfway, because the two counts cover just the entries
   begun so far and the other pointers are still NULL. */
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
    /* One spare element keeps an empty object from asking for zero bytes, so NULL means out of
       memory. An empty object is rejected at the end instead. */
    d->modes = calloc(json_object_object_length(modes) + 1, sizeof *d->modes);
    if (!d->modes)
        return 0;
    json_object_object_foreach(modes, name, frames)
    {
        Mode *m = &d->modes[d->modeCount];
        const char *frame = textOf(frames, "frame", "GRAY");
        json_object *depth = member(frames, "depth", json_type_int);
        m->depth = depth ? json_object_get_int(depth) : 8;
        /* Any single colour stands for a scan in three passes. Names not listed here count as
           grey. */
        m->frames = strcmp(frame, "RGB") == 0 ? FRAMES_RGB
                    : strcmp(frame, "RED") == 0 || strcmp(frame, "GREEN") == 0 || strcmp(frame, "BLUE") == 0
                        ? FRAMES_THREE_PASS
                        : FRAMES_GRAY;
        if (m->depth != 1 && m->depth != 8 && m->depth != 16)
            return 0;
        /* Copied and counted after the depth check, so a rejected mode leaves nothing to free. */
        m->name = replayCopy(name);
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

    /* A rejected file leaves its slot, with pointers already freed, to the next file. Clearing it
       here keeps a second failure from freeing them again. */
    memset(d, 0, sizeof *d);
    if (ok) {
        size_t n = json_object_array_length(options);
        d->device.name = replayCopy(deviceName);
        d->device.vendor = replayCopy(textOf(device, "vendor", ""));
        d->device.model = replayCopy(textOf(device, "model", ""));
        d->device.type = replayCopy(textOf(device, "type", ""));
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
    /* Safe to reach with a NULL root, which json_object_put accepts; by now the text that is kept
       has been copied. */
    json_object_put(root);
    return ok;
}

static int byName(const void *a, const void *b)
{
    return strcmp(((const Description *)a)->device.name, ((const Description *)b)->device.name);
}

int replayReadFolder(const char *folder, Description **out)
{
    DIR *dir = opendir(folder);
    struct dirent *entry;
    Description *descriptions;
    int count = 0;
    *out = NULL;
    if (!dir) {
        fprintf(stderr, "replay: cannot open the folder %s\n", folder);
        return 0;
    }
    descriptions = calloc(MAX_DEVICES, sizeof *descriptions);
    while (descriptions && count < MAX_DEVICES && (entry = readdir(dir)) != NULL) {
        size_t n = strlen(entry->d_name);
        char path[4096];
        char name[256];
        /* The stem must not be empty and must fit with its terminator, so ".json" alone is skipped
           and 255 characters is the longest name. */
        if (n <= 5 || strcmp(entry->d_name + n - 5, ".json") != 0 || n - 5 >= sizeof name)
            continue;
        memcpy(name, entry->d_name, n - 5);
        name[n - 5] = '\0';
        /* snprintf returns the length it wanted to write, so 4096 or more means the path was cut
           off and would name another file. */
        if (snprintf(path, sizeof path, "%s/%s", folder, entry->d_name) >= (int)sizeof path)
            continue;
        /* The slot is filled in place and claimed on success, so the array has no gaps. */
        if (readDescription(path, name, &descriptions[count]))
            ++count;
    }
    closedir(dir);
    if (descriptions)
        qsort(descriptions, (size_t)count, sizeof *descriptions, byName);
    *out = descriptions;
    return count;
}

/* The count must be the one replayReadFolder returned. NULL with 0, as left by a folder that
   cannot be opened, does nothing. */
void replayFreeDescriptions(Description *descriptions, int count)
{
    for (int i = 0; i < count; ++i)
        freeDescription(&descriptions[i]);
    free(descriptions);
}
