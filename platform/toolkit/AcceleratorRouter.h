#pragma once

#include <QObject>
#include <QPointer>

namespace toolkit
{

// Offers every key-down to the hosted component that holds the focus before the window's shortcuts
// are tried. Qt asks the focus widget with a ShortcutOverride event before it matches shortcuts; a
// component that takes the key accepts that override, and the key press that Qt then delivers is
// swallowed, since the component has already acted on it.
class AcceleratorRouter : public QObject
{
    Q_OBJECT
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QPointer<QObject> m_swallowReceiver;
    int m_swallowKey = 0;
};

} // namespace toolkit
