#pragma once

#include <QFrame>

namespace toolkit
{

// A captionless panel in the button-face colour with a one-pixel raised or lowered edge.
class Panel : public QFrame
{
    Q_OBJECT
  public:
    enum class Bevel { Raised, Lowered };
    Panel(const QString &name, Bevel bevel, QWidget *parent);
};

} // namespace toolkit
