#pragma once

#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <optional>

namespace printing::cups
{

// The printers installed with the print server, its queues and classes, in the order CUPS gives them,
// one per printer (no lpoptions instances, no printer only advertised on the network). A server that
// cannot be reached or refuses the request gives an empty list.
QStringList QueueNames();

// The queues' names and the default, as QueueNames() and DefaultQueueName() give them, asked together.
struct Queues {
    QStringList names;
    std::optional<QString> defaultName;
};
Queues ListQueues();

// The destination CUPS names as the default (the environment first, then the user's and the system's
// lpoptions, then the server), or nothing when it names none or cannot be reached. The name may be of a
// queue that does not exist.
std::optional<QString> DefaultQueueName();

// What a queue prints on by default, as the queue reports it.
struct QueueGeometry {
    QPageLayout layout; // default paper, portrait, with the printer's unprintable margins
    int resolution = 0; // dots per inch
};

// Throws toolkit::Error: "Printer selected is not valid" when CUPS has no queue of that name, the
// service's message when it cannot be asked.
QueueGeometry Geometry(const QString &queueName);

// The message of the last CUPS call that failed on this thread, as the service gives it.
QString ServiceMessage();

} // namespace printing::cups
