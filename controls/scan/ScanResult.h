#pragma once

#include <QString>

#include <functional>

namespace scan
{

// How work done for the user ended: a scan, opening a device, listing or probing devices.
struct ScanResult {
    enum class Outcome { Succeeded, Cancelled, Failed };

    Outcome outcome = Outcome::Failed;
    QString message; // for the user, in Traditional Chinese; empty on success

    bool Succeeded() const { return outcome == Outcome::Succeeded; }
};

// Runs `work` and says how it ended. The engine's work runs on worker threads, where an exception
// that escapes ends the program, so everything is caught here: a ScanError gives its own message
// (and is a cancellation or a failure by its status), running out of memory gives SANE's text for
// it, and anything else gives `unexpected`.
ScanResult OutcomeOf(const std::function<void()> &work, const QString &unexpected);

} // namespace scan
