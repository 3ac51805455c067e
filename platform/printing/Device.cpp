/*
 * Fixes the printable area in pixels, then holds one PDF page from BeginPage to EndPage.
 */
#include "Device.h"

namespace printing
{

// m_placement is built from m_printable's size, so m_printable must stay declared before it.
Device::Device(const QPageLayout &layout, int resolution)
    : m_printable(layout.paintRectPixels(resolution)), m_placement(layout, m_printable.size())
{
}

Device::~Device() = default;

void Device::BeginPage()
{
    m_page.emplace(m_placement);
}

PdfPage *Device::Page()
{
    return m_page ? &*m_page : nullptr;
}

QByteArray Device::EndPage()
{
    if (!m_page)
        return {};
    QByteArray document = m_page->Finish();
    m_page.reset();
    return document;
}

} // namespace printing
