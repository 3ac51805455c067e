#pragma once

#include "Variant.h"

#include "Error.h"

#include <QString>

namespace automation
{

// The system's text for a status code.
QString SystemMessage(HResult status);

// A failed status with the system's text for it.
class OleSysError : public toolkit::Error
{
  public:
    explicit OleSysError(HResult status);
    HResult Status() const { return m_status; }

  private:
    HResult m_status;
};

// A failure that the control described itself.
class OleException : public toolkit::Error
{
  public:
    OleException(const QString &description, HResult status);
    HResult Status() const { return m_status; }

  private:
    HResult m_status;
};

// A control that does not give the interface a call needs.
class IntfCastError : public toolkit::Error
{
  public:
    IntfCastError();
};

// Raises the toolkit's exception for a failed status; the control's own description wins.
void CheckStatus(HResult status, const struct ExceptionInfo &exception);

} // namespace automation
