#pragma once

#include "PagePlacement.h"
#include "PdfPage.h"

#include <QByteArray>
#include <QPageLayout>
#include <QRect>

#include <optional>

namespace printing
{

// A printer's device: its paper and printable area, counted in its own device pixels, and while a
// job runs the one page being drawn. The page is drawn as a PDF document: drawn pictures keep their
// own pixels and are scaled by whoever renders the page, never resampled here.
class Device
{
  public:
    Device(const QPageLayout &layout, int resolution);
    ~Device();
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    // The printable area in device pixels. Point (0, 0) of the page is its top left corner.
    int PageWidth() const { return m_printable.width(); }
    int PageHeight() const { return m_printable.height(); }

    // Starts a new one-page document with an empty title.
    void BeginPage();
    // The page while a document is open, otherwise null.
    PdfPage *Page();
    // Closes the page and returns the finished document; empty when none was open.
    QByteArray EndPage();

  private:
    QRect m_printable;
    PagePlacement m_placement;
    std::optional<PdfPage> m_page;
};

} // namespace printing
