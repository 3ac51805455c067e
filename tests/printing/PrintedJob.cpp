/*
 * Checks a queue's last job from both ends, first the server's record of it and then the PDF it
 * left, and reports the first difference.
 */
#include "PrintedJob.h"

#include "PrintEnv.h"

#include <cups/ipp.h>

QString OnePageJobProblem(const QString &queue, const QString &output, PdfFacts *facts)
{
    QString title;
    int state = 0;
    if (!LastFinishedJob(queue, title, state))
        return QStringLiteral("no finished job on %1").arg(queue);
    if (state != IPP_JSTATE_COMPLETED)
        return QStringLiteral("the job ended in state %1").arg(state);
    if (!title.isEmpty())
        return QStringLiteral("the job is titled \"%1\"").arg(title);
    PdfFacts read;
    if (const QString problem = ReadPdfFacts(output, read); !problem.isEmpty())
        return problem;
    // Handed over before the counts are judged, so the caller has them even when they are wrong.
    if (facts)
        *facts = read;
    if (read.pages != 1 || read.images != 1)
        return QStringLiteral("%1 pages and %2 images").arg(read.pages).arg(read.images);
    return {};
}
