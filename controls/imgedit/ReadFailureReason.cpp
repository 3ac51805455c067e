/*
 * Picks the user's message by the error's dynamic type, falling back to the error's own text.
 */
#include "ReadFailureReason.h"

#include <cerrno>

namespace imgedit
{

QString ReadFailureReason(const raster::Error &error)
{
    if (dynamic_cast<const raster::FileOpenError *>(&error))
        return QStringLiteral("檔案不存在或無法開啟");
    if (dynamic_cast<const raster::InvalidGraphic *>(&error))
        return QStringLiteral("不是可以顯示的 BMP 影像");
    if (dynamic_cast<const raster::ReadError *>(&error))
        return QStringLiteral("檔案不完整或無法讀取");
    // ENOMEM alone gets this wording; a SystemError with another code falls through to what().
    if (const auto *system = dynamic_cast<const raster::SystemError *>(&error);
        system && system->Code() == ENOMEM)
        return QStringLiteral("影像太大");
    return QString::fromLocal8Bit(error.what());
}

} // namespace imgedit
