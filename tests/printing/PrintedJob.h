#pragma once

#include "Poppler.h"

#include <QString>

// What every print makes: the queue's last job finished, with an empty title, and its file one page
// holding one image. Empty when the job is so; otherwise what differs. `facts`, when given, receives
// what the file holds, for the caller's own checks.
QString OnePageJobProblem(const QString &queue, const QString &output, PdfFacts *facts = nullptr);
