#pragma once

#include "FileSizeLimit.h"
#include "FrameAssembler.h"
#include "ScanSession.h"
#include "TestFiles.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace scantest
{

// Keeps the rows of a scan as one image: Mono with the rows' own table, Grayscale8, or RGB888.
class ImageSink final : public scan::RowSink
{
  public:
    void Begin(const raster::DibFormat &format) override;
    void AddRow(const std::uint8_t *row) override;
    QImage image() const;

  private:
    raster::DibFormat m_format;
    std::vector<std::uint8_t> m_rows;
};

// The rows' format of a Mono, Grayscale8 or RGB888 page as a scan would begin it; height 0 is unknown.
raster::DibFormat pageFormatOf(const QImage &stored, int height);
// The page's rows in the file's byte order (blue before red), to hand to a sink a row at a time.
QImage inRowOrder(const QImage &stored);

// Writes a page held in memory through a PageFile, a row at a time as a scan's rows come. Formats other
// than Mono, Grayscale8 and RGB888 are first turned into the nearest of them.
void writePage(const QImage &page, const QString &path, const std::function<bool()> &stillWanted = {});

// Scans one page with `session` into memory.
QImage scanImage(scan::ScanSession &session, int dotsPerInch,
                 const scan::ScanSession::Progress &progress = {});

using testsupport::FileSizeLimit;

} // namespace scantest
