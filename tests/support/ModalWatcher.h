#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QTimer;
class QWidget;

// Runs an action that may open modal boxes and closes each one as it appears, remembering its caption
// and text and whether the given window was visible at that moment.
struct SeenBox {
    QString caption;
    QString text;
    bool windowVisible = false;
};

class ModalWatcher
{
  public:
    explicit ModalWatcher(const QWidget *window = nullptr);
    ~ModalWatcher();

    const QList<SeenBox> &Seen() const { return m_seen; }

  private:
    void Poll();

    const QWidget *m_window;
    QList<SeenBox> m_seen;
    QTimer *m_timer;
};
