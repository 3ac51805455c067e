/*
 * Turns SANE status codes into exceptions whose text can go straight to the user. CheckStatus lets
 * GOOD pass and hands any other status to ThrowStatus, which joins the caller's context with the
 * sentence from TextFor and throws the two as one ScanError. The message travels inside
 * std::runtime_error as UTF-8 bytes, and Message() decodes it again.
 */
#include "ScanError.h"

namespace scan
{

namespace
{

// Later SANE versions add these two; sane.h names them only inside "#if 0", yet newer backends
// behind an older libsane can still return them.
constexpr int kStatusWarmingUp = 12;
constexpr int kStatusHardwareLocked = 13;

QString ComposedMessage(SANE_Status status, const QString &context)
{
    const QString text = ScanError::TextFor(status);
    // "Cancelled" is the user's own doing: naming the step it interrupted would only confuse.
    if (context.isEmpty() || status == SANE_STATUS_CANCELLED)
        return text;
    // DEVICE_BUSY with the context "無法開始掃描" reads "無法開始掃描：掃描器忙碌中，請稍後再試".
    return context + QStringLiteral("：") + text;
}

} // namespace

ScanError::ScanError(SANE_Status status, const QString &message)
    : std::runtime_error((message.isEmpty() ? TextFor(status) : message).toStdString()), m_status(status)
{
}

QString ScanError::Message() const
{
    // Must mirror the constructor's toStdString(), which encodes as UTF-8.
    return QString::fromUtf8(what());
}

QString ScanError::TextFor(SANE_Status status)
{
    // Switching on an int lets 12 and 13, which the enum lacks, stand beside its enumerators.
    switch (static_cast<int>(status)) {
    case SANE_STATUS_GOOD:
        return QStringLiteral("作業成功");
    case SANE_STATUS_UNSUPPORTED:
        return QStringLiteral("掃描器不支援這項作業");
    case SANE_STATUS_CANCELLED:
        return QStringLiteral("掃描已取消");
    case SANE_STATUS_DEVICE_BUSY:
        return QStringLiteral("掃描器忙碌中，請稍後再試");
    case SANE_STATUS_INVAL:
        return QStringLiteral("掃描器不接受這項設定，或找不到這台掃描器");
    case SANE_STATUS_EOF:
        return QStringLiteral("掃描器沒有更多資料");
    case SANE_STATUS_JAMMED:
        return QStringLiteral("卡紙");
    case SANE_STATUS_NO_DOCS:
        return QStringLiteral("送紙器中沒有文件。請把文件放進自動送紙器");
    case SANE_STATUS_COVER_OPEN:
        return QStringLiteral("掃描器蓋子開著");
    case SANE_STATUS_IO_ERROR:
        return QStringLiteral("與掃描器通訊時發生 I/O 錯誤");
    case SANE_STATUS_NO_MEM:
        return QStringLiteral("記憶體不足");
    case SANE_STATUS_ACCESS_DENIED:
        return QStringLiteral("沒有權限使用掃描器");
    case kStatusWarmingUp:
        return QStringLiteral("掃描器燈管正在暖機，請稍後再試");
    case kStatusHardwareLocked:
        return QStringLiteral("掃描器的機構已鎖定，請先解除運送鎖");
    }
    // The number is kept so that an unlisted status can still be told apart: 14 ends in "（狀態碼
    // 14）".
    return QStringLiteral("掃描器發生不明錯誤（狀態碼 %1）").arg(static_cast<int>(status));
}

void CheckStatus(SANE_Status status, const QString &context)
{
    if (status == SANE_STATUS_GOOD)
        return;
    ThrowStatus(status, context);
}

void ThrowStatus(SANE_Status status, const QString &context)
{
    // The status is not checked here, so callers pass one other than GOOD.
    throw ScanError(status, ComposedMessage(status, context));
}

} // namespace scan
