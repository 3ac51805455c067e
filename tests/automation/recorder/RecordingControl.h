#pragma once

#include "Control.h"

#include <QStringList>

// A control that records every call made to it, for tests of what the system calls and in which order.
// Test-only members, reached like any other by dispatch id:
//   Log (get, BSTR): the calls so far, one per line: "put ID ARGS" or "call ID ARGS", arguments in the
//     order automation passed them (last first), e.g. "call 343 ERROR:80020004 ... BSTR:/x".
//   FailAt (put, I4): the next call of that id fails with DISP_E_EXCEPTION and a description.
//   FailPlainAt (put, I4): the next call of that id fails with E_FAIL and no description.
//   ReadyAnswer (put, BOOL): what id 104 answers (default true).
//   AcceleratorKey (put, I4): a Qt key the control takes as its own accelerator.
//   HideDispatch (put, BOOL): the control stops giving its dispatch interface.
//   TimedLog (get, BSTR): the same lines, each after the steady-clock time of the call in
//     nanoseconds, so the logs of two controls can be merged into one order.
class RecordingControl : public automation::Control
{
  public:
    enum TestId : automation::DispId {
        Log = 9000,
        FailAt = 9001,
        FailPlainAt = 9002,
        ReadyAnswer = 9003,
        AcceleratorKey = 9004,
        HideDispatch = 9005,
        TimedLog = 9006,
    };

    explicit RecordingControl(const QUuid &dispatchIid);

    automation::HResult Invoke(automation::DispId id, automation::InvokeKind kind,
                               automation::DispParams &params, automation::Variant *result,
                               automation::ExceptionInfo *exception) override;
    IDispatch *QueryInterface(const QUuid &iid) override;
    automation::HResult Load(const QByteArray &designData) override;
    automation::HResult InitNew() override;
    QWidget *Activate(QWidget *container) override;
    void Advise(const QUuid &eventIid, automation::EventSink *sink) override;
    bool TranslateAccelerator(const QKeyEvent &key) override;

  private:
    automation::HResult TestMember(automation::DispId id, automation::DispParams &params,
                                   automation::Variant *result);

    QUuid m_dispatchIid;
    QStringList m_log;
    QStringList m_timedLog;
    automation::DispId m_failAt = 0;
    automation::DispId m_failPlainAt = 0;
    bool m_ready = true;
    int m_acceleratorKey = 0;
    bool m_hideDispatch = false;
};

// The calls a recording control has seen so far, one per entry, read through its Log member.
inline QStringList RecordedCalls(automation::Control &control)
{
    automation::DispParams none;
    automation::Variant log;
    automation::ExceptionInfo ignored;
    control.Invoke(RecordingControl::Log, automation::InvokeKind::PropertyGet, none, &log, &ignored);
    return log.AsBStr().split(u'\n');
}
