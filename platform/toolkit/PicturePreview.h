#pragma once

#include "PreviewDecoder.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace toolkit
{

// The preview pane of the picture save dialog: the picture in the selected file scaled to fit, its size
// in pixels, and a button that opens a larger preview. A file that holds no picture shows that there is
// no preview; it is never an error.
class PicturePreview : public QWidget
{
    Q_OBJECT
  public:
    explicit PicturePreview(QWidget *parent = nullptr);

    void ShowFile(const QString &fileName);

    // For tests: the pane's state once the decoder has answered.
    bool Busy() const { return m_decoder.Busy(); }
    QString SizeText() const;
    QPixmap Shown() const;

  private:
    void Show(const PreviewPicture &picture);
    void ShowNothing(const QString &reason);
    void OpenLargePreview();

    PreviewDecoder m_decoder;
    PreviewPicture m_picture;
    QLabel *m_image;
    QLabel *m_size;
    QPushButton *m_enlarge;
};

} // namespace toolkit
