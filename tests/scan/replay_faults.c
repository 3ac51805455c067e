/*
 * Parses a comma-separated environment variable into a Faults value on each call and keeps static
 * counts of opens and starts. replayFaults zeroes both counts when the text differs from the copy
 * it saved, so a caller that wants a fresh count has to call it before counting.
 */
#define _GNU_SOURCE
#include "replay_faults.h"

#include <stdlib.h>
#include <string.h>

static char *faultsSeen;
static int opensSeen;
static int startsSeen;

/* Compares prefixes because the value is not cut at its comma: "start=jammed,mid=busy" arrives
   here as "jammed,mid=busy". An unknown or empty name becomes an I/O error. */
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

Faults replayFaults(void)
{
    Faults f = {0, 0, SANE_STATUS_GOOD, SANE_STATUS_GOOD, -1, 0};
    const char *text = getenv("PARVELA_REPLAY_FAULTS");
    if (!text)
        text = "";
    if (!faultsSeen || strcmp(faultsSeen, text) != 0) {
        free(faultsSeen);
        faultsSeen = strdup(text);
        opensSeen = 0;
        startsSeen = 0;
    }
    for (const char *p = text; *p;) {
        const char *end = strchr(p, ',');
        const char *value = strchr(p, '=');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        /* The search for '=' runs past this item: in "one-scan,open-busy=2" it finds the one at
           18, beyond n = 8, which belongs to the next item. */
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

int replayCountOpen(void)
{
    return opensSeen++;
}

int replayCountStart(void)
{
    return startsSeen++;
}

void replayForgetFaults(void)
{
    free(faultsSeen);
    /* NULL makes the next replayFaults start the counts again. */
    faultsSeen = NULL;
}
