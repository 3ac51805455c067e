#include "ImgEditControl.h"

#include "ImgEditInterface.h"

#include "Errors.h"
#include "ReducedRead.h"
#include "TurnedCopy.h"
#include "WriteFailureReason.h"

#include "DesignData.h"

#include <QFile>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <exception>
#include <future>
#include <thread>

using automation::DispParams;
using automation::ExceptionInfo;
using automation::HResult;
using automation::Variant;
using automation::VarType;

namespace imgedit
{
namespace
{

// The name the control's failures carry as their source.
const QString kSource = QStringLiteral("ImgEdit");

HResult Fail(ExceptionInfo *exception, const QString &description)
{
    return automation::RaiseException(exception, kSource, description);
}

// The argument at a position counted from the first, as automation stores them last first.
const Variant *Argument(const DispParams &params, std::size_t position)
{
    if (position >= params.args.size())
        return nullptr;
    return &params.args[params.args.size() - 1 - position];
}

// Below this a page is averaged down in a few milliseconds, less than a thread costs to start.
constexpr std::int64_t kPixelsWorthASecondThread = std::int64_t{1} << 20;

constexpr std::uint64_t kLeastBandBytes = std::uint64_t{256} << 10;

// Why a file could not be shown, in the user's words.
QString ReasonFor(const raster::Error &error)
{
    if (dynamic_cast<const raster::FileOpenError *>(&error))
        return QStringLiteral("檔案不存在或無法開啟");
    if (dynamic_cast<const raster::InvalidGraphic *>(&error))
        return QStringLiteral("不是可以顯示的 BMP 影像");
    if (dynamic_cast<const raster::ReadError *>(&error))
        return QStringLiteral("檔案不完整或無法讀取");
    if (const auto *system = dynamic_cast<const raster::SystemError *>(&error);
        system && system->Code() == ENOMEM)
        return QStringLiteral("影像太大");
    return QString::fromLocal8Bit(error.what());
}

QString WriteReason(const raster::Error &error)
{
    return QString::fromStdString(files::WriteFailureReason(error.Code()));
}

} // namespace

ImgEditControl::ImgEditControl(automation::ControlSite *site)
    : ControlBase(DispatchIid, kSource), m_site(site)
{
}

bool ImgEditControl::LoadProperties(const automation::DesignProperties &properties)
{
    if (auto it = properties.find(QString::fromLatin1(ImageControlProperty)); it != properties.end())
        m_imageControl = it->second;
    return automation::design_data::ReadPositiveSingle(properties, ZoomProperty, m_zoom);
}

QWidget *ImgEditControl::Activate(QWidget *container)
{
    m_view = new ImageView(container);
    return m_view;
}

HResult ImgEditControl::PutProperty(DispId id, DispParams &params, ExceptionInfo *)
{
    const Variant *value = automation::PropertyPutValue(params);
    if (!value)
        return automation::DISP_E_BADPARAMCOUNT;
    switch (id) {
    case DispId::Image:
        return automation::PutText(*value, m_imagePath);
    case DispId::Zoom: {
        // The zoom is that of the next page shown: the page on view stays as it is, so a zoom put
        // just before a scan costs nothing.
        return automation::PutPositiveSingle(*value, m_zoom);
    }
    case DispId::Display:
    case DispId::FlipDisplayedImage:
    case DispId::RotateDisplayedImage:
    case DispId::WriteDisplayedImage:
        break;
    }
    return automation::DISP_E_MEMBERNOTFOUND;
}

HResult ImgEditControl::CallMethod(DispId id, DispParams &params, Variant *, ExceptionInfo *exception)
{
    switch (id) {
    case DispId::Display:
        return Display(exception);
    case DispId::FlipDisplayedImage:
        if (m_shown) {
            m_orientation.Flip();
            ShowOrientation();
        }
        return automation::S_OK;
    case DispId::RotateDisplayedImage: {
        const Variant *angle = Argument(params, 0);
        int quarterTurns = 1;
        if (angle && !angle->IsOmitted()) {
            if (angle->Type() != VarType::I4)
                return automation::DISP_E_TYPEMISMATCH;
            if (angle->AsI4() % 90 != 0)
                return automation::E_INVALIDARG;
            quarterTurns = angle->AsI4() / 90;
        }
        if (m_shown) {
            m_orientation.Rotate(quarterTurns);
            ShowOrientation();
        }
        return automation::S_OK;
    }
    case DispId::WriteDisplayedImage: {
        const Variant *path = Argument(params, 0);
        if (!path)
            return automation::DISP_E_PARAMNOTOPTIONAL;
        if (path->Type() != VarType::BStr)
            return automation::DISP_E_TYPEMISMATCH;
        return Write(path->AsBStr(), exception);
    }
    case DispId::Image:
    case DispId::Zoom:
        break;
    }
    return automation::DISP_E_MEMBERNOTFOUND;
}

QSize ImgEditControl::DisplayedSize() const
{
    if (!m_shown)
        return {};
    return {m_shown->Format().width, m_shown->Format().height};
}

// The page at the zoom it is shown, averaged down straight from the file: the one scaling it gets.
QImage ImgEditControl::Picture(ShownFile &file) const
{
    const raster::DibFormat &format = file.Format();
    const QSize size(std::max(1, static_cast<int>(std::lround(format.width * double(m_zoom) / 100.0))),
                     std::max(1, static_cast<int>(std::lround(format.height * double(m_zoom) / 100.0))));
    const bool grey = raster::HasOnlyGreys(format);
    QImage picture(size, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (picture.isNull())
        throw std::bad_alloc();
    const raster::ReducedTarget target{picture.bits(), static_cast<std::size_t>(picture.bytesPerLine()),
                                       size.width(), size.height(),
                                       grey ? raster::ReducedPixels::Grey8 : raster::ReducedPixels::Bgrx32};
    const auto fill = [&file, &format, &target](int firstRow, int rowCount) {
        const auto rows = file.Rows();
        raster::ReadReduced(*rows, format, target, firstRow, rowCount);
    };
    // A 600-dpi page is tens of millions of pixels to average: the lower half of the picture is made on
    // a second core while this thread makes the upper half.
    const bool large = std::int64_t{format.width} * format.height >= kPixelsWorthASecondThread;
    if (!large || std::thread::hardware_concurrency() < 2) {
        fill(0, size.height());
        return picture;
    }
    const int half = size.height() / 2;
    // The future waits for the lower half however this thread leaves, so neither half outlives the
    // picture; when both fail, the upper half's failure is the one reported.
    std::future<void> lower = std::async(std::launch::async, fill, half, size.height() - half);
    fill(0, half);
    lower.get();
    return picture;
}

HResult ImgEditControl::Display(ExceptionInfo *exception)
{
    const auto failure = [&](const QString &reason) {
        return Fail(exception, QStringLiteral("無法開啟影像檔 %1：%2").arg(m_imagePath, reason));
    };
    try {
        auto shown = std::make_unique<ShownFile>(QFile::encodeName(m_imagePath).toStdString());
        QImage picture;
        if (m_view)
            picture = Picture(*shown);
        m_shown = std::move(shown);
        m_shownPath = m_imagePath;
        m_orientation.Reset();
        if (m_view)
            m_view->SetPicture(picture, DisplayedSize(), double(m_zoom));
    } catch (const raster::Error &error) {
        return failure(ReasonFor(error));
    } catch (const std::bad_alloc &) {
        return failure(QStringLiteral("記憶體不足"));
    }
    return automation::S_OK;
}

HResult ImgEditControl::Write(const QString &fileName, ExceptionInfo *exception)
{
    if (!m_shown)
        return Fail(exception, QStringLiteral("沒有顯示中的影像可以寫入檔案"));
    try {
        ShownFile &shown = *m_shown;
        // An eighth of the page at a time: a quarter turn then reads the file eight times over, and the
        // write-back adds little to the page on view.
        const std::size_t bandBytes =
            std::clamp<std::uint64_t>(shown.Size() / 8, kLeastBandBytes, raster::kTurnBandBytes);
        raster::WriteTurnedBitmap([&shown] { return shown.Rows(); }, shown.Format(),
                                  m_orientation.QuarterTurns(), QFile::encodeName(fileName).toStdString(),
                                  bandBytes);
    } catch (const raster::FileCreateError &error) {
        return Fail(exception, QStringLiteral("無法建立檔案 %1：%2").arg(fileName, WriteReason(error)));
    } catch (const raster::WriteError &error) {
        return Fail(exception, QStringLiteral("無法寫入檔案 %1：%2").arg(fileName, WriteReason(error)));
    } catch (const raster::Error &error) {
        // The page on view comes from its file; the file changed under the view.
        return Fail(exception, QStringLiteral("無法寫入檔案 %1：無法讀取顯示中的影像檔 %2（%3）")
                                   .arg(fileName, m_shownPath, ReasonFor(error)));
    } catch (const std::bad_alloc &) {
        return Fail(exception, QStringLiteral("記憶體不足，無法寫入檔案 %1").arg(fileName));
    }
    return automation::S_OK;
}

void ImgEditControl::ShowOrientation()
{
    if (m_view)
        m_view->SetOrientation(m_orientation);
}

} // namespace imgedit
