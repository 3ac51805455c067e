/* What real devices do wrong, as PARVELA_REPLAY_FAULTS asks the replay backend to play it (its forms
   are listed at the top of replay_backend.c). */
#ifndef PARVELA_REPLAY_FAULTS_H
#define PARVELA_REPLAY_FAULTS_H

#include <sane/sane.h>

typedef struct {
    int openBusy;
    int startBusy;
    SANE_Status startStatus;
    SANE_Status midStatus;
    long shortLines; /* -1: none */
    int oneScan;
} Faults;

/* The faults the variable names now; the counts of opens and starts begin again whenever its
   value changes. */
Faults replayFaults(void);
/* Counts one more open or start and returns how many came before it. */
int replayCountOpen(void);
int replayCountStart(void);
void replayForgetFaults(void);

#endif
