/*
 * Runs a piece of work and turns a normal return or a caught exception into an outcome with its
 * message.
 */
#include "ScanResult.h"

#include "ScanError.h"

#include <exception>
#include <new>

namespace scan
{

ScanResult OutcomeOf(const std::function<void()> &work, const QString &unexpected)
{
    // ScanError and bad_alloc derive from std::exception, so their handlers must come first.
    try {
        work();
        return {ScanResult::Outcome::Succeeded, {}};
    } catch (const ScanError &e) {
        return {e.IsCancelled() ? ScanResult::Outcome::Cancelled : ScanResult::Outcome::Failed, e.Message()};
    } catch (const std::bad_alloc &) {
        return {ScanResult::Outcome::Failed, ScanError::TextFor(SANE_STATUS_NO_MEM)};
    } catch (const std::exception &) {
        return {ScanResult::Outcome::Failed, unexpected};
    }
}

} // namespace scan
