#pragma once

#include "Orientation.h"

#include <QAbstractScrollArea>
#include <QImage>

namespace imgedit
{

// Shows a picture already made at the size it is shown, turned by an orientation, with scroll bars.
// It paints from that one picture; turning only changes how it is painted.
class ImageView : public QAbstractScrollArea
{
    Q_OBJECT
  public:
    explicit ImageView(QWidget *parent = nullptr);

    // picture is the page of sourceSize pixels at zoom percent.
    void SetPicture(const QImage &picture, QSize sourceSize, double zoom);
    void SetOrientation(const Orientation &orientation);

    const QImage &Picture() const { return m_picture; }

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    void UpdateScrollBars();
    void UpdateDescription();
    QSize TurnedSize() const;

    QImage m_picture;
    QSize m_sourceSize;
    double m_zoom = 100.0;
    Orientation m_orientation;
};

} // namespace imgedit
