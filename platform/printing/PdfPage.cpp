#include "PdfPage.h"

#include <cstring>

namespace printing
{

namespace
{

// Numbers as PDF writes them: no exponent, a few decimals at most.
QByteArray Number(double value)
{
    QByteArray text = QByteArray::number(value, 'f', 4);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text == "-0" ? QByteArray("0") : text;
}

// The pixels as a PDF image stores them: rows top to bottom, no padding.
QByteArray Samples(const QImage &image, int bytesPerPixel)
{
    const qsizetype rowBytes = qsizetype(image.width()) * bytesPerPixel;
    QByteArray samples(rowBytes * image.height(), Qt::Uninitialized);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(samples.data() + y * rowBytes, image.constScanLine(y), size_t(rowBytes));
    return samples;
}

// A zlib stream, as the Flate filter reads it; qCompress puts the length in front of one. The fastest
// level: a page takes a tenth of the time of the default level for a fifth more bytes, which the print
// server takes in far less time than the default level costs.
QByteArray Deflated(const QByteArray &data)
{
    return qCompress(data, 1).mid(4);
}

QByteArray HexTable(const QList<QRgb> &table)
{
    QByteArray rgb;
    rgb.reserve(table.size() * 3);
    for (const QRgb colour : table) {
        rgb.append(char(qRed(colour)));
        rgb.append(char(qGreen(colour)));
        rgb.append(char(qBlue(colour)));
    }
    return rgb.toHex().toUpper();
}

class Writer
{
  public:
    Writer() { m_document = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"; }

    // Object numbers are handed out in the order the objects are written, from 1.
    void Object(const QByteArray &body)
    {
        m_offsets.push_back(m_document.size());
        m_document += QByteArray::number(m_offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
    void Stream(const QByteArray &dictionary, const QByteArray &data)
    {
        Object("<<" + dictionary + " /Length " + QByteArray::number(data.size()) + ">>\nstream\n" + data +
               "\nendstream");
    }

    QByteArray Finish(int root)
    {
        const qsizetype table = m_document.size();
        m_document += "xref\n0 " + QByteArray::number(m_offsets.size() + 1) + "\n0000000000 65535 f \n";
        for (const qsizetype offset : m_offsets)
            m_document += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        m_document += "trailer\n<</Size " + QByteArray::number(m_offsets.size() + 1) + " /Root " +
                      QByteArray::number(root) + " 0 R>>\nstartxref\n" + QByteArray::number(table) +
                      "\n%%EOF\n";
        return m_document;
    }

  private:
    QByteArray m_document;
    std::vector<qsizetype> m_offsets;
};

} // namespace

PdfPage::PdfPage(const PagePlacement &placement) : m_placement(placement) {}

void PdfPage::DrawImage(const QRectF &target, const QImage &image)
{
    if (image.isNull() || target.isEmpty())
        return;
    const QRectF points = m_placement.ToPdf(target);
    QImage stored;
    if (image.format() == QImage::Format_Indexed8 && image.colorCount() > 0)
        stored = image;
    else if (image.colorCount() > 0)
        stored = image.convertToFormat(QImage::Format_Indexed8);
    else
        stored = image.convertToFormat(QImage::Format_RGB888);
    m_images.push_back({points, stored});
}

QByteArray PdfPage::Finish() const
{
    // Objects: 1 the catalogue, 2 the page tree, 3 the page, 4 its contents, then one for each picture.
    Writer pdf;
    pdf.Object("<</Type /Catalog /Pages 2 0 R>>");
    pdf.Object("<</Type /Pages /Kids [3 0 R] /Count 1>>");
    QByteArray resources, contents;
    for (std::size_t i = 0; i < m_images.size(); ++i) {
        const QByteArray name = "/Im" + QByteArray::number(qulonglong(i));
        resources += name + ' ' + QByteArray::number(qulonglong(5 + i)) + " 0 R ";
        const QRectF &at = m_images[i].points;
        contents += "q " + Number(at.width()) + " 0 0 " + Number(at.height()) + ' ' + Number(at.x()) + ' ' +
                    Number(at.y()) + " cm " + name + " Do Q\n";
    }
    const QSizeF page = m_placement.PagePoints();
    pdf.Object("<</Type /Page /Parent 2 0 R /MediaBox [0 0 " + Number(page.width()) + ' ' +
               Number(page.height()) + "] /Resources <</XObject <<" + resources + ">>>> /Contents 4 0 R>>");
    pdf.Stream("", contents);
    for (const Placed &placed : m_images) {
        const QImage &image = placed.image;
        const bool indexed = image.format() == QImage::Format_Indexed8;
        const QByteArray colours = indexed ? "[/Indexed /DeviceRGB " +
                                                 QByteArray::number(image.colorCount() - 1) + " <" +
                                                 HexTable(image.colorTable()) + ">]"
                                           : QByteArray("/DeviceRGB");
        pdf.Stream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(image.width()) +
                       " /Height " + QByteArray::number(image.height()) + " /ColorSpace " + colours +
                       " /BitsPerComponent 8 /Filter /FlateDecode",
                   Deflated(Samples(image, indexed ? 1 : 3)));
    }
    return pdf.Finish(1);
}

} // namespace printing
