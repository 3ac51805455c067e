#pragma once

#include <sane/sane.h>

#include <QString>

#include <stdexcept>

namespace scan
{

// The one error type of the scan engine. It carries the SANE status it came from (failures that
// are not SANE's own, such as a file that cannot be written, carry the closest status) and a
// message in Traditional Chinese that can be shown to the user as it is.
class ScanError : public std::runtime_error
{
  public:
    explicit ScanError(SANE_Status status, const QString &message = {});

    SANE_Status Status() const noexcept { return m_status; }
    // A cancelled scan is not a failure: the control reports it without an error box.
    bool IsCancelled() const noexcept { return m_status == SANE_STATUS_CANCELLED; }
    QString Message() const;

    static QString TextFor(SANE_Status status);

  private:
    SANE_Status m_status;
};

// The one place where a SANE status becomes an exception: a status other than GOOD throws a
// ScanError whose message is `context` (when given), a colon and the status's own text.
void CheckStatus(SANE_Status status, const QString &context = {});
// The error CheckStatus throws, for a failure the engine finds itself rather than one SANE returns.
[[noreturn]] void ThrowStatus(SANE_Status status, const QString &context = {});

} // namespace scan
