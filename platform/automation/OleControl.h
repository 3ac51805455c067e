#pragma once

#include "Control.h"

#include "AcceleratorTarget.h"

#include <QUuid>
#include <QWidget>

#include <initializer_list>
#include <memory>

namespace automation
{

// The static description of a control class that its wrapper carries.
struct ControlData {
    QUuid classId;
    QUuid dispatchIid;
    QUuid eventIid;
};

// Hosts one control in a window: creates it by class id from the control plug-ins, hands it its design
// data (or initialises it new), activates it in place inside this widget's rectangle, connects its
// events and turns every failed status of a call into the toolkit's exception. Wrappers derive from it
// and offer the control's members by dispatch id. A call may open the control's own windows; once it
// returns, the window and the control that had the keyboard before have it again.
class OleControl : public QWidget, public ControlSite, public toolkit::AcceleratorTarget
{
    Q_OBJECT
  public:
    OleControl(const QString &name, const ControlData &controlData, const QByteArray &designData,
               QWidget *parent);
    ~OleControl() override;

    Control *HostedControl() const { return m_control.get(); }
    QWidget *ControlWindow() const { return m_window; }

    // ControlSite
    Control *FindControl(const QString &name) override;
    QWidget *DialogParent() override;
    void ShowMessage(const QString &text, MessageKind kind) override;
    void RunAside(const std::function<void()> &work) override;

    // toolkit::AcceleratorTarget
    bool TranslateAccelerator(const QKeyEvent &key) override;

  protected:
    void SetProperty(DispId id, const Variant &value);
    // Arguments first to last, as a caller writes them; automation's order is applied here.
    Variant CallMethod(DispId id, std::initializer_list<Variant> arguments = {});

  private:
    class IgnoringSink;

    // A copy: wrappers hand over their data as a temporary.
    const ControlData m_data;
    std::unique_ptr<IgnoringSink> m_sink;
    std::unique_ptr<Control> m_control;
    QWidget *m_window = nullptr;
};

} // namespace automation
