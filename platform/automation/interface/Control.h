#pragma once

#include "Dispatch.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <QtPlugin>

#include <functional>
#include <memory>

class QKeyEvent;
class QWidget;

namespace automation
{

class Control;

// What a control's message tells its user: a failure, a warning, or something that is neither.
enum class MessageKind { Error, Warning, Information };

// The host as a hosted control sees it.
class ControlSite
{
  public:
    virtual ~ControlSite() = default;
    // Another control hosted in the same window, by the name the window gives it; null when none.
    virtual Control *FindControl(const QString &name) = 0;
    // The window to own the control's own dialogs.
    virtual QWidget *DialogParent() = 0;
    // Shows the control's message, as it is written, in the host's message box over the window, under
    // the host's caption, and returns once the user has closed it. A control shows no box of its own,
    // so the program has one.
    virtual void ShowMessage(const QString &text, MessageKind kind) = 0;
    // Runs the control's long work on a thread of its own while the host's windows go on painting,
    // taking no input meanwhile, so nothing else reaches the control until the work has ended.
    // Rethrows what the work threw. The host waits as it does for its own long commands.
    virtual void RunAside(const std::function<void()> &work) = 0;
};

// Receives a control's events. The host connects one to every control it activates.
class EventSink
{
  public:
    virtual ~EventSink() = default;
    virtual void Fire(DispId id, DispParams &params) = 0;
};

// A control hosted in a window: created by class id, loaded from its design data or initialised new,
// activated in place inside a container widget, and then reached through dispatch calls.
class Control : public IDispatch
{
  public:
    // The control's dispatch interface for the given interface id, or null when it does not give it.
    virtual IDispatch *QueryInterface(const QUuid &iid) = 0;
    // Stream persistence: the bytes the control wrote of itself at design time. Failed() on bad data.
    virtual HResult Load(const QByteArray &designData) = 0;
    virtual HResult InitNew() = 0;
    // Makes the control's window inside the container, which owns it; null when it cannot.
    virtual QWidget *Activate(QWidget *container) = 0;
    virtual void Advise(const QUuid &eventIid, EventSink *sink) = 0;
    // A key offered before the window's shortcuts; true when the control took it as its own.
    virtual bool TranslateAccelerator(const QKeyEvent &key) = 0;
};

// What a control plug-in exports. Its metadata names the class id it creates ("classId"), so a host
// finds the plug-in for a class id without loading any.
class ControlFactory
{
  public:
    virtual ~ControlFactory() = default;
    virtual std::unique_ptr<Control> CreateInstance(const QUuid &classId, ControlSite *site) = 0;
};

} // namespace automation

#define ParvelaControlFactory_iid "org.parvela.automation.ControlFactory/1"
Q_DECLARE_INTERFACE(automation::ControlFactory, ParvelaControlFactory_iid)
