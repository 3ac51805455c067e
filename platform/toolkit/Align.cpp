/*
 * Docks child widgets inside their parent's contents rectangle. SetAlign stores the choice as a
 * property on the child, gives the parent a single Realigner and lays the children out at once.
 * After that, each Resize of the parent repeats the layout from the stored properties. A change in
 * a child's own height takes effect only at the next such layout.
 */
#include "Align.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace toolkit
{
namespace
{

constexpr char AlignProperty[] = "toolkitAlign";
constexpr char RealignerName[] = "toolkitRealigner";

Align AlignOf(const QWidget *w)
{
    const QVariant value = w->property(AlignProperty);
    return value.isValid() ? static_cast<Align>(value.toInt()) : Align::None;
}

// Passes run edges first, because Client takes whatever is left. In a 200x100 area at the origin,
// a Top child 20 high and a Bottom child 10 high (placed at y 90) leave Client y 20 and height 70.
// Hidden children still take up room, and several Client children get the same rectangle.
void Realign(QWidget *parent)
{
    QRect free = parent->contentsRect();
    const auto children = parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (Align pass : {Align::Top, Align::Bottom, Align::Client}) {
        for (QWidget *child : children) {
            if (child->isWindow() || AlignOf(child) != pass)
                continue;
            switch (pass) {
            case Align::Top:
                child->setGeometry(free.left(), free.top(), free.width(), child->height());
                free.setTop(free.top() + child->height());
                break;
            case Align::Bottom:
                // QRect::bottom() is the last row inside the rectangle, hence the + 1.
                child->setGeometry(free.left(), free.bottom() + 1 - child->height(), free.width(),
                                   child->height());
                free.setBottom(free.bottom() - child->height());
                break;
            case Align::Client:
                child->setGeometry(free);
                break;
            case Align::None:
                break;
            }
        }
    }
}

class Realigner : public QObject
{
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            Realign(static_cast<QWidget *>(watched));
        // The parent must still handle its own resize, so the event is passed on.
        return false;
    }
};

} // namespace

void SetAlign(QWidget *component, Align align)
{
    component->setProperty(AlignProperty, static_cast<int>(align));
    QWidget *parent = component->parentWidget();
    if (!parent)
        return;
    // The name lookup keeps repeated calls from installing a second filter on the same parent.
    if (!parent->findChild<QObject *>(QString::fromLatin1(RealignerName), Qt::FindDirectChildrenOnly)) {
        auto *realigner = new Realigner(parent);
        realigner->setObjectName(QString::fromLatin1(RealignerName));
        parent->installEventFilter(realigner);
    }
    // Runs for None as well: the component keeps its geometry while its siblings take over the
    // space it gave up.
    Realign(parent);
}

} // namespace toolkit
