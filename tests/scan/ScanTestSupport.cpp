#include "ScanTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

#include <memory>

namespace scantest
{

namespace
{

template <typename T> T field(const QByteArray &bytes, qsizetype offset)
{
    if (offset + static_cast<qsizetype>(sizeof(T)) > bytes.size())
        return 0;
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

constexpr qsizetype kInfoHeaderOffset = 14;
constexpr qsizetype kPaletteOffset = 14 + 40;
constexpr int kPollMs = 10;

} // namespace

std::uint32_t BmpHeader::paletteEntry(int index) const
{
    return field<std::uint32_t>(bytes, kPaletteOffset + index * 4) & 0xffffff;
}

BmpHeader readBmp(const QString &path)
{
    BmpHeader h;
    h.bytes = readFile(path);
    h.valid = h.bytes.startsWith("BM") && h.bytes.size() >= kPaletteOffset;
    h.fileSize = field<std::uint32_t>(h.bytes, 2);
    h.dataOffset = field<std::uint32_t>(h.bytes, 10);
    h.width = field<std::int32_t>(h.bytes, kInfoHeaderOffset + 4);
    h.height = field<std::int32_t>(h.bytes, kInfoHeaderOffset + 8);
    h.bitsPerPixel = field<std::uint16_t>(h.bytes, kInfoHeaderOffset + 14);
    h.compression = field<std::uint32_t>(h.bytes, kInfoHeaderOffset + 16);
    h.pixelsPerMetreX = field<std::int32_t>(h.bytes, kInfoHeaderOffset + 24);
    h.pixelsPerMetreY = field<std::int32_t>(h.bytes, kInfoHeaderOffset + 28);
    h.coloursUsed = field<std::uint32_t>(h.bytes, kInfoHeaderOffset + 32);
    return h;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void whenModalShown(const char *className, std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(kPollMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, className, action = std::move(action)] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !modal->inherits(className))
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

} // namespace scantest
