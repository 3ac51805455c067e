#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

namespace toolkit
{

// A picture file decoded for a preview: reduced to at most the given side, and its full size in pixels.
struct PreviewPicture {
    QString fileName;
    QImage image; // null when the file holds no picture this program can read
    QSize fullSize;
};

// Decodes picture files for a preview on a worker thread, so that a large scan never holds up the
// dialog that shows it. Only the latest request is reported; an earlier one still running is dropped.
class PreviewDecoder : public QObject
{
    Q_OBJECT
  public:
    explicit PreviewDecoder(int maxSide, QObject *parent = nullptr);
    ~PreviewDecoder() override;

    void Request(const QString &fileName);
    void Clear();
    bool Busy() const { return m_watcher.isRunning(); }

    // The decoding itself, on the calling thread.
    static PreviewPicture Decode(const QString &fileName, int maxSide);

  signals:
    void Decoded(const toolkit::PreviewPicture &picture);

  private:
    void Finished();

    int m_maxSide;
    QString m_pending; // asked for while another was being decoded
    QString m_current;
    QFutureWatcher<PreviewPicture> m_watcher;
};

} // namespace toolkit
