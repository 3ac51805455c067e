/*
 * Hosts a control made by a plug-in inside a widget. The constructor finds the factory by class
 * id, creates the control, gives it its state, activates its window and connects the event sink; a
 * failure up to activation throws. Afterwards, property puts and method calls go to the control by
 * dispatch id, and the control calls back here for dialogs, messages and background work.
 */
#include "OleControl.h"

#include "ControlRegistry.h"
#include "OleError.h"

#include "ActiveWindowReturn.h"
#include "Align.h"
#include "ErrorBox.h"
#include "WorkerWait.h"

#include <QCoreApplication>

namespace automation
{

// No event of the imaging controls is handled, but a control expects its event interface connected.
class OleControl::IgnoringSink : public EventSink
{
  public:
    void Fire(DispId, DispParams &) override {}
};

OleControl::OleControl(const QString &name, const ControlData &controlData, const QByteArray &designData,
                       QWidget *parent)
    : QWidget(parent), m_data(controlData), m_sink(std::make_unique<IgnoringSink>())
{
    setObjectName(name);
    ControlFactory *factory = ControlRegistry::FactoryFor(m_data.classId);
    if (factory)
        m_control = factory->CreateInstance(m_data.classId, this);
    if (!m_control)
        throw OleSysError(REGDB_E_CLASSNOTREG);

    // Empty design data starts the control fresh; otherwise its stored state is loaded. Either
    // happens before activation.
    const HResult loaded = designData.isEmpty() ? m_control->InitNew() : m_control->Load(designData);
    if (Failed(loaded))
        throw OleSysError(loaded);

    m_window = m_control->Activate(this);
    if (!m_window)
        throw OleSysError(E_FAIL);
    m_window->setParent(this);
    toolkit::SetAlign(m_window, toolkit::Align::Client);
    m_window->show();
    m_control->Advise(m_data.eventIid, m_sink.get());
}

// The control's window belongs to this widget and goes with it; the control itself must outlive it.
OleControl::~OleControl()
{
    // Deleted in the body because members are destroyed before the QWidget base would delete its
    // children.
    delete m_window;
}

Control *OleControl::FindControl(const QString &name)
{
    // Searches the whole top-level window, nested widgets included, and returns at the first
    // match.
    for (OleControl *host : window()->findChildren<OleControl *>(name))
        return host->HostedControl();
    return nullptr;
}

QWidget *OleControl::DialogParent()
{
    return window();
}

void OleControl::ShowMessage(const QString &text, MessageKind kind)
{
    const auto boxKind = [kind] {
        switch (kind) {
        case MessageKind::Error:
            return toolkit::BoxKind::Error;
        case MessageKind::Warning:
            return toolkit::BoxKind::Warning;
        case MessageKind::Information:
            return toolkit::BoxKind::Information;
        }
        // Reached only when kind holds none of the listed values.
        return toolkit::BoxKind::Error;
    }();
    toolkit::ShowMessageBox(window(), QCoreApplication::applicationName(), text, boxKind);
}

void OleControl::RunAside(const std::function<void()> &work)
{
    // Input waits in the queue rather than being dropped: the command that made the call decides what
    // becomes of it.
    toolkit::WaitForWorker(work, QEventLoop::ExcludeUserInputEvents);
}

bool OleControl::TranslateAccelerator(const QKeyEvent &key)
{
    return m_control->TranslateAccelerator(key);
}

void OleControl::SetProperty(DispId id, const Variant &value)
{
    // The value is the single argument, named by DISPID_PROPERTYPUT, which marks it as the value
    // to store.
    DispParams params{{value}, {DISPID_PROPERTYPUT}};
    ExceptionInfo exception;
    CheckStatus(m_control->Invoke(id, InvokeKind::PropertyPut, params, nullptr, &exception), exception);
}

Variant OleControl::CallMethod(DispId id, std::initializer_list<Variant> arguments)
{
    IDispatch *dispatch = m_control->QueryInterface(m_data.dispatchIid);
    if (!dispatch)
        throw IntfCastError();
    // Reversed for DispParams: a call with (a, b, c) stores c, b, a.
    DispParams params{std::vector<Variant>(std::rbegin(arguments), std::rend(arguments)), {}};
    Variant result;
    ExceptionInfo exception;
    // Lives until the function is left, so it spans both the call and the status check.
    const toolkit::ActiveWindowReturn giveBack(window());
    CheckStatus(dispatch->Invoke(id, InvokeKind::Method, params, &result, &exception), exception);
    return result;
}

} // namespace automation
