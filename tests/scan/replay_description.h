/* The scanner descriptions the replay backend presents (FORMAT.md in the scanners folder): each
   option's descriptor with its constraint and value as recorded, and the frames each mode delivers. */
#ifndef PARVELA_REPLAY_DESCRIPTION_H
#define PARVELA_REPLAY_DESCRIPTION_H

#include <sane/sane.h>

typedef struct {
    SANE_Option_Descriptor descriptor;
    SANE_Word *words;           /* word-list constraint, count first */
    SANE_String_Const *strings; /* string-list constraint, NULL-terminated */
    SANE_Range range;
    void *initial; /* the value when opened, descriptor.size bytes */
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

/* Reads every *.json in `folder` that describes a scanner, each named after its file, in the order
   of their names; a file that is not a description is left out with a line on stderr. Returns how
   many, with the array in *out (NULL when none). */
int replayReadFolder(const char *folder, Description **out);
void replayFreeDescriptions(Description *descriptions, int count);

/* A copy of `text` on the heap ("" for NULL); NULL when memory runs out. */
char *replayCopy(const char *text);

#endif
