/*
 * Runs at most one decode at a time on Qt's global thread pool. While one runs, Request only notes
 * the name in m_pending. Finished emits a result only when no name is pending and the result still
 * belongs to m_current. Decode is static and touches no member, so the worker shares no state with
 * the object.
 */
#include "PreviewDecoder.h"

#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

namespace toolkit
{
namespace
{

// A preview never needs more than this: a scan larger than it is not worth holding up memory for.
constexpr int MaxPreviewSourceMegabytes = 512;

} // namespace

PreviewDecoder::PreviewDecoder(int maxSide, QObject *parent) : QObject(parent), m_maxSide(maxSide)
{
    connect(&m_watcher, &QFutureWatcher<PreviewPicture>::finished, this, &PreviewDecoder::Finished);
}

PreviewDecoder::~PreviewDecoder()
{
    // The worker owns nothing of ours; its result is simply dropped.
    m_watcher.disconnect(this);
}

void PreviewDecoder::Request(const QString &fileName)
{
    if (m_watcher.isRunning()) {
        m_pending = fileName;
        return;
    }
    m_pending.clear();
    m_current = fileName;
    // Copied so the lambda need not capture this; the worker may outlive the decoder.
    const int maxSide = m_maxSide;
    m_watcher.setFuture(QtConcurrent::run([fileName, maxSide] { return Decode(fileName, maxSide); }));
}

void PreviewDecoder::Clear()
{
    // The worker is not stopped, so Busy can stay true; with m_current empty, Finished drops its
    // result.
    m_pending.clear();
    m_current.clear();
}

void PreviewDecoder::Finished()
{
    const PreviewPicture picture = m_watcher.result();
    if (!m_pending.isEmpty()) {
        Request(m_pending);
        return;
    }
    if (picture.fileName == m_current && !m_current.isEmpty())
        emit Decoded(picture);
}

PreviewPicture PreviewDecoder::Decode(const QString &fileName, int maxSide)
{
    PreviewPicture picture{fileName, {}, {}};
    if (!QFileInfo(fileName).isFile())
        return picture;
    QImageReader reader(fileName);
    reader.setAllocationLimit(MaxPreviewSourceMegabytes);
    // Usually read from the header without decoding the pixels; invalid when the format cannot
    // tell.
    const QSize size = reader.size();
    // Lets a capable format reduce while reading, which saves memory: 6400 × 4800 with maxSide
    // 1600 is read as 1600 × 1200.
    if (size.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize) &&
        (size.width() > maxSide || size.height() > maxSide))
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return picture;
    // The header's size comes first, because the image may already be reduced.
    picture.fullSize = size.isValid() ? size : image.size();
    // Catches formats that could not scale while reading.
    if (image.width() > maxSide || image.height() > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture.image = std::move(image);
    return picture;
}

} // namespace toolkit
