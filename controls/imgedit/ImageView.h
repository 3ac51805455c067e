#pragma once

#include "Orientation.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPixmap>

namespace imgedit
{

// Shows one image at a zoom, turned by an orientation, with scroll bars. The image is scaled smoothly
// once per image and zoom; turning only changes how that scaled picture is painted.
class ImageView : public QAbstractScrollArea
{
    Q_OBJECT
  public:
    explicit ImageView(QWidget *parent = nullptr);

    void SetImage(const QImage &image);
    void SetZoom(double percent);
    void SetOrientation(const Orientation &orientation);

    double Zoom() const { return m_zoom; }

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    void Rescale();
    void UpdateScrollBars();
    void UpdateDescription();
    QSize TurnedSize() const;

    QImage m_image;
    QPixmap m_scaled;
    double m_zoom = 100.0;
    Orientation m_orientation;
};

} // namespace imgedit
