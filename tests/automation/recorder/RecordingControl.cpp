/*
 * Turns automation calls on the control into lines of text, so a test can compare what arrived and
 * in which order. Invoke passes ids from Log (9000) up to TestMember, which reads the logs or sets
 * the fields that steer later answers; lower ids are recorded first and then answered from those
 * fields. A successful Load, InitNew, Advise and an accepted accelerator add lines to the same
 * m_log, but only Invoke also fills m_timedLog.
 */
#include "RecordingControl.h"

#include "DesignData.h"

#include <QKeyEvent>
#include <QWidget>

#include <chrono>

using namespace automation;

namespace
{

QString Describe(const Variant &v)
{
    switch (v.Type()) {
    case VarType::Empty:
        return QStringLiteral("EMPTY");
    case VarType::I4:
        return QStringLiteral("I4:%1").arg(v.AsI4());
    case VarType::R4:
        return QStringLiteral("R4:%1").arg(static_cast<double>(v.AsR4()));
    case VarType::Bool:
        return QStringLiteral("BOOL:%1").arg(v.AsVariantBool());
    case VarType::BStr:
        return QStringLiteral("BSTR:%1").arg(v.AsBStr());
    case VarType::Error:
        return QStringLiteral("ERROR:%1").arg(static_cast<quint32>(v.AsSCode()), 8, 16, QLatin1Char('0'));
    }
    return {};
}

} // namespace

RecordingControl::RecordingControl(const QUuid &dispatchIid) : m_dispatchIid(dispatchIid) {}

HResult RecordingControl::Invoke(DispId id, InvokeKind kind, DispParams &params, Variant *result,
                                 ExceptionInfo *exception)
{
    // Handled before anything is recorded, so reading the log or arming a failure leaves no line
    // in it.
    if (id >= Log)
        return TestMember(id, params, result);
    QStringList entry{kind == InvokeKind::PropertyPut ? QStringLiteral("put") : QStringLiteral("call"),
                      QString::number(id)};
    for (const Variant &arg : params.args)
        entry << Describe(arg);
    // A put must carry DISPID_PROPERTYPUT as its single named argument; otherwise the marker makes
    // the line differ from what a test expects.
    if (kind == InvokeKind::PropertyPut &&
        (params.namedArgs.size() != 1 || params.namedArgs[0] != DISPID_PROPERTYPUT))
        entry << QStringLiteral("(no DISPID_PROPERTYPUT)");
    m_log << entry.join(u' ');
    // Padding the time to 20 digits makes sorting the lines as text the same as sorting them by
    // time.
    m_timedLog << QStringLiteral("%1 %2")
                      .arg(std::chrono::steady_clock::now().time_since_epoch().count(), 20, 10,
                           QLatin1Char('0'))
                      .arg(m_log.last());
    // The failing call is already in the log at this point. Clearing the field first makes the
    // failure happen once, so a repeat of the call succeeds.
    if (id == m_failAt) {
        m_failAt = 0;
        exception->description = QStringLiteral("recorder refused %1").arg(id);
        exception->scode = E_FAIL;
        return DISP_E_EXCEPTION;
    }
    if (id == m_failPlainAt) {
        m_failPlainAt = 0;
        return E_FAIL;
    }
    // Only methods get an answer: the ready flag for id 104, zero for the rest. A put leaves the
    // result untouched.
    if (result && kind == InvokeKind::Method)
        *result = id == 104 ? Variant::Bool(m_ready) : Variant::I4(0);
    return S_OK;
}

HResult RecordingControl::TestMember(DispId id, DispParams &params, Variant *result)
{
    // A get comes without arguments, so an empty value stands in and front() is not called on an
    // empty list.
    const Variant value = params.args.empty() ? Variant() : params.args.front();
    switch (id) {
    case Log:
        if (result)
            *result = Variant::BStr(m_log.join(u'\n'));
        break;
    case TimedLog:
        if (result)
            *result = Variant::BStr(m_timedLog.join(u'\n'));
        break;
    case FailAt:
        m_failAt = value.AsI4();
        break;
    case FailPlainAt:
        m_failPlainAt = value.AsI4();
        break;
    case ReadyAnswer:
        m_ready = value.AsBool();
        break;
    case AcceleratorKey:
        m_acceleratorKey = value.AsI4();
        break;
    case HideDispatch:
        m_hideDispatch = value.AsBool();
        break;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    return S_OK;
}

IDispatch *RecordingControl::QueryInterface(const QUuid &iid)
{
    return iid == m_dispatchIid && !m_hideDispatch ? this : nullptr;
}

HResult RecordingControl::Load(const QByteArray &designData)
{
    const auto properties = design_data::Read(designData);
    // Refused data adds no line to the log.
    if (!properties)
        return E_INVALIDARG;
    QStringList names;
    for (const auto &[name, value] : *properties)
        names << name + u'=' + value;
    m_log << QStringLiteral("load ") + names.join(u' ');
    return S_OK;
}

HResult RecordingControl::InitNew()
{
    m_log << QStringLiteral("initnew");
    return S_OK;
}

QWidget *RecordingControl::Activate(QWidget *container)
{
    auto *window = new QWidget(container);
    window->setFocusPolicy(Qt::StrongFocus);
    return window;
}

void RecordingControl::Advise(const QUuid &, EventSink *)
{
    m_log << QStringLiteral("advise");
}

bool RecordingControl::TranslateAccelerator(const QKeyEvent &key)
{
    // Zero means that no accelerator is set, so every key is declined and goes unrecorded.
    if (m_acceleratorKey == 0 || key.key() != m_acceleratorKey)
        return false;
    m_log << QStringLiteral("accelerator %1").arg(key.key());
    return true;
}
