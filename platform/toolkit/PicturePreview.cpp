/*
 * Shows one picture file at a time, decoded in the background. ShowFile empties the pane and hands
 * the name to the decoder, whose Decoded signal leads to Show on the pane's own thread. Show keeps
 * the result in m_picture, which SizeText and OpenLargePreview read later. ShowNothing resets
 * m_picture together with the labels and the button, so the button is enabled only while there is
 * an image to enlarge.
 */
#include "PicturePreview.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace toolkit
{
namespace
{

// Enough for the larger preview on a common screen; the pane shows the same picture scaled down.
constexpr int DecodedSide = 1600;
constexpr int PaneSide = 200;

const QString NoPreviewText = QStringLiteral("無法預覽");

} // namespace

PicturePreview::PicturePreview(QWidget *parent)
    : QWidget(parent), m_decoder(DecodedSide, this), m_image(new QLabel(this)), m_size(new QLabel(this)),
      m_enlarge(new QPushButton(QStringLiteral("放大預覽"), this))
{
    setObjectName(QStringLiteral("picturePreview"));
    setAccessibleName(QStringLiteral("預覽"));
    m_image->setObjectName(QStringLiteral("previewImage"));
    m_image->setAccessibleName(QStringLiteral("預覽圖片"));
    m_image->setAlignment(Qt::AlignCenter);
    // Fixed, so the layout does not shift with the proportions of each picture.
    m_image->setFixedSize(PaneSide, PaneSide);
    m_image->setFrameShape(QFrame::StyledPanel);
    m_size->setObjectName(QStringLiteral("previewSize"));
    m_size->setAccessibleName(QStringLiteral("圖片大小"));
    m_size->setAlignment(Qt::AlignCenter);
    m_enlarge->setObjectName(QStringLiteral("previewEnlarge"));
    m_enlarge->setAccessibleName(m_enlarge->text());
    // Push buttons inside a dialog are auto-default; without this, Enter could open the large
    // preview instead of the dialog's own default action.
    m_enlarge->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_image);
    layout->addWidget(m_size);
    layout->addWidget(m_enlarge);
    layout->addStretch();

    connect(&m_decoder, &PreviewDecoder::Decoded, this, &PicturePreview::Show);
    connect(m_enlarge, &QPushButton::clicked, this, &PicturePreview::OpenLargePreview);
    ShowNothing(NoPreviewText);
}

void PicturePreview::ShowFile(const QString &fileName)
{
    // Covers an empty name, a folder and a missing file. Clear is needed as well as the text: a
    // decode still running would otherwise replace the text with its picture when it finishes.
    if (!QFileInfo(fileName).isFile()) {
        m_decoder.Clear();
        ShowNothing(NoPreviewText);
        return;
    }
    // Emptied before the request, so the previous picture is not taken for the newly selected file
    // while the decoder works.
    ShowNothing(QStringLiteral("讀取中…"));
    m_decoder.Request(fileName);
}

void PicturePreview::Show(const PreviewPicture &picture)
{
    // The decoder reports an unreadable file as a null image, not as a separate error.
    if (picture.image.isNull()) {
        ShowNothing(NoPreviewText);
        return;
    }
    m_picture = picture;
    // contentsRect leaves out the frame, so the pixmap is not cut at its edges. The scaling also
    // enlarges: a 16 × 16 icon fills the square.
    const QPixmap shown = QPixmap::fromImage(
        picture.image.scaled(m_image->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_image->setPixmap(shown);
    m_image->setAccessibleDescription(QFileInfo(picture.fileName).fileName());
    m_size->setText(SizeText());
    m_enlarge->setEnabled(true);
}

void PicturePreview::ShowNothing(const QString &reason)
{
    m_picture = {};
    m_image->clear();
    m_image->setText(reason);
    m_image->setAccessibleDescription(reason);
    m_size->clear();
    m_enlarge->setEnabled(false);
}

QString PicturePreview::SizeText() const
{
    if (m_picture.image.isNull())
        return {};
    // Uses the size of the file's picture, not of the reduced image: a 6400 × 4800 scan decoded to
    // 1600 × 1200 still reads 6400 × 4800.
    return QStringLiteral("%1 × %2 像素").arg(m_picture.fullSize.width()).arg(m_picture.fullSize.height());
}

QPixmap PicturePreview::Shown() const
{
    return m_image->pixmap();
}

void PicturePreview::OpenLargePreview()
{
    if (m_picture.image.isNull())
        return;
    QDialog dialog(window());
    dialog.setObjectName(QStringLiteral("largePreview"));
    dialog.setWindowTitle(QStringLiteral("預覽：%1").arg(QFileInfo(m_picture.fileName).fileName()));
    dialog.setAccessibleName(dialog.windowTitle());
    auto *image = new QLabel(&dialog);
    image->setAccessibleName(QStringLiteral("預覽圖片"));
    image->setAccessibleDescription(SizeText());
    image->setAlignment(Qt::AlignCenter);
    QSize room(DecodedSide, DecodedSide);
    // Four fifths of the area free of task bars: 1920 × 1040 gives 1536 × 832, into which a 1600 ×
    // 1200 image fits as 1109 × 832. Without a screen the decoded side is the limit.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        room = screen->availableSize() * 8 / 10;
    // Unlike the pane, this only shrinks; a picture that fits keeps its own pixels.
    const QImage fitted = m_picture.image.width() > room.width() || m_picture.image.height() > room.height()
                              ? m_picture.image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : m_picture.image;
    image->setPixmap(QPixmap::fromImage(fitted));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // The Close button has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(image);
    layout->addWidget(new QLabel(SizeText(), &dialog));
    layout->addWidget(buttons);
    dialog.exec();
}

} // namespace toolkit
