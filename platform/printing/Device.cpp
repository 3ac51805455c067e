/*
 * Works out the printable pixel area once from the layout, then holds at most one open page
 * between BeginPage() and EndPage().
 */
#include "Device.h"

namespace printing
{

Device::Device(const QPageLayout &layout, int resolution)
    : m_layout(layout), m_resolution(resolution), m_printable(layout.paintRectPixels(resolution))
{
}

Device::~Device() = default;

void Device::BeginPage()
{
    // A page still open is destroyed unfinished and replaced.
    m_page.emplace(m_layout, m_resolution);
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
