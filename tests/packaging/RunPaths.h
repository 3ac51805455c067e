#pragma once

#include <QString>
#include <QStringList>

// Where the dynamic loader looks for what our programs and controls link. Nothing of ours needs a run
// path, so any RPATH or RUNPATH is a fault; an empty or relative entry is the dangerous kind, since it
// makes the loader search the folder the user starts the program from.

// One line for each executable or shared object under root that carries a run path, naming the file
// and what is wrong with each entry. Empty when none does.
QStringList RunPathFaults(const QString &root);

// The file the loader picks for `library` when `program` starts in `workingFolder`, as its listing
// of loaded objects names it; empty, with the loader's output in `output`, when it names none.
QString LoadedFrom(const QString &program, const QString &library, const QString &workingFolder,
                   QString &output);
