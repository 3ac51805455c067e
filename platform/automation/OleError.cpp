/*
 * Maps automation status codes to message texts and exceptions. CheckStatus is the gate after a
 * call: success passes through, and a failure becomes an OleException with the control's own words
 * or an OleSysError whose text comes from SystemMessage.
 */
#include "OleError.h"

#include "Dispatch.h"

namespace automation
{

QString SystemMessage(HResult status)
{
    switch (status) {
    case E_FAIL:
        return QStringLiteral("Unspecified error");
    case E_NOINTERFACE:
        return QStringLiteral("No such interface supported");
    case E_INVALIDARG:
        return QStringLiteral("The parameter is incorrect");
    case E_OUTOFMEMORY:
        return QStringLiteral("Not enough memory resources are available to complete this operation");
    case DISP_E_MEMBERNOTFOUND:
        return QStringLiteral("Member not found");
    case DISP_E_PARAMNOTFOUND:
        return QStringLiteral("Parameter not found");
    case DISP_E_TYPEMISMATCH:
        return QStringLiteral("Type mismatch");
    case DISP_E_EXCEPTION:
        return QStringLiteral("Exception occurred");
    case DISP_E_BADPARAMCOUNT:
        return QStringLiteral("Invalid number of parameters");
    case DISP_E_PARAMNOTOPTIONAL:
        return QStringLiteral("Parameter not optional");
    case REGDB_E_CLASSNOTREG:
        return QStringLiteral("Class not registered");
    default:
        // Unlisted codes appear as eight upper-case hex digits, padded with zeros: 0x1F reads
        // "Error 0x0000001F". The unsigned cast rules out a minus sign.
        return QStringLiteral("Error 0x%1")
            .arg(QString::number(static_cast<quint32>(status), 16).toUpper(), 8, QLatin1Char('0'));
    }
}

OleSysError::OleSysError(HResult status)
    : toolkit::Error(SystemMessage(status).toStdString()), m_status(status)
{
}

OleException::OleException(const QString &description, HResult status)
    : toolkit::Error(description.toStdString()), m_status(status)
{
}

IntfCastError::IntfCastError() : toolkit::Error("Interface not supported") {}

void CheckStatus(HResult status, const ExceptionInfo &exception)
{
    if (!Failed(status))
        return;
    // The control's scode replaces the general status only if it is itself a failure, so the
    // exception never carries a success code.
    if (status == DISP_E_EXCEPTION && !exception.description.isEmpty())
        throw OleException(exception.description, Failed(exception.scode) ? exception.scode : status);
    // With no description, the inner code still says more than "Exception occurred".
    if (status == DISP_E_EXCEPTION && Failed(exception.scode))
        throw OleSysError(exception.scode);
    throw OleSysError(status);
}

} // namespace automation
