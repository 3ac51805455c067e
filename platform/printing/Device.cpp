#include "Device.h"

#include <QPainter>
#include <QPdfWriter>

namespace printing
{

Device::Device(const QPageLayout &layout, int resolution)
    : m_layout(layout), m_resolution(resolution), m_printable(layout.paintRectPixels(resolution))
{
}

Device::~Device()
{
    EndPage();
}

void Device::BeginPage()
{
    EndPage();
    m_buffer.setData(QByteArray());
    m_buffer.open(QIODevice::WriteOnly);
    m_writer = std::make_unique<QPdfWriter>(&m_buffer);
    m_writer->setTitle(QString());
    m_writer->setCreator(QString());
    m_writer->setResolution(m_resolution);
    m_writer->setPageLayout(m_layout);
    m_painter = std::make_unique<QPainter>(m_writer.get());
    // Without it the PDF engine stores pictures as JPEG.
    m_painter->setRenderHint(QPainter::LosslessImageRendering);
}

QPainter *Device::Painter() const
{
    return m_painter && m_painter->isActive() ? m_painter.get() : nullptr;
}

QByteArray Device::EndPage()
{
    if (!m_painter)
        return {};
    m_painter->end();
    m_painter.reset();
    m_writer.reset();
    m_buffer.close();
    QByteArray document = m_buffer.data();
    m_buffer.setData(QByteArray());
    return document;
}

} // namespace printing
