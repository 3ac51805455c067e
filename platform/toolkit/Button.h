#pragma once

#include <QPushButton>

class QKeyEvent;

namespace toolkit
{

// A command button of a window. It is clicked by the mouse, or by Space or Enter while it has the
// focus; Qt's own push button takes Enter only when it is a dialog's default button.
class Button : public QPushButton
{
    Q_OBJECT
  public:
    Button(const QString &name, const QString &caption, QWidget *parent);

  protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace toolkit
