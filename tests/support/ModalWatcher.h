#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class QObject;
class QTimer;
class QWidget;

// Runs an action that may open modal boxes and closes each one as it appears, remembering its caption
// and text and which other windows were on screen when it was shown.
struct SeenBox {
    QString caption;
    QString text;
    QList<const QWidget *> visibleWindows;
    int icon = 0;     // QMessageBox::Icon
    QString iconName; // what a screen reader says for the icon
    int width = 0;    // of the box, as shown
};

class ModalWatcher
{
  public:
    ModalWatcher();
    ~ModalWatcher();

    const QList<SeenBox> &Seen() const { return m_seen; }

  private:
    class ShowSpy;

    void Poll();

    QList<SeenBox> m_seen;
    // The windows on screen as each box was shown, until the box is closed; a box is closed a poll
    // later, when more may have happened.
    QHash<const QObject *, QList<const QWidget *>> m_windowsAtShow;
    std::unique_ptr<ShowSpy> m_spy;
    QTimer *m_timer;
};
