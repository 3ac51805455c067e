#include "ImgEditControl.h"

#include "ImgEditInterface.h"

#include "Errors.h"
#include "ReadFailureReason.h"
#include "TurnedCopy.h"
#include "UnchangedWriteBack.h"
#include "WriteFailureReason.h"

#include "DesignData.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <thread>
#include <utility>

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

constexpr std::uint64_t kLeastBandBytes = std::uint64_t{256} << 10;

QString ReasonFor(const raster::Error &error)
{
    return ReadFailureReason(error);
}

QString WriteReason(const raster::Error &error)
{
    return QString::fromStdString(files::WriteFailureReason(error.Code()));
}

} // namespace

ImgEditControl::ImgEditControl(automation::ControlSite *site) : ControlBase(site, DispatchIid, kSource) {}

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

HResult ImgEditControl::Display(ExceptionInfo *exception)
{
    const auto failure = [&](const QString &reason) {
        return Fail(exception, QStringLiteral("無法開啟影像檔 %1：%2").arg(m_imagePath, reason));
    };
    try {
        auto shown = std::make_shared<ShownFile>(QFile::encodeName(m_imagePath).toStdString());
        std::shared_ptr<ShownFile> viewed =
            m_view ? m_view->SetPage(shown, m_imagePath, double(m_zoom)) : nullptr;
        std::shared_ptr<ShownFile> previous = std::exchange(m_shown, std::move(shown));
        m_shownPath = m_imagePath;
        m_orientation.Reset();
        // The page before, let go of on a thread of its own: its file has mostly been replaced since (by
        // this scan or a write-back), and closing the last reference to a replaced file hands all its
        // pages back to the system, some 50 ms for a 1200-dpi colour page.
        if (previous || viewed)
            RunAside([&previous, &viewed] {
                previous.reset();
                viewed.reset();
            });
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
        const std::string target = QFile::encodeName(fileName).toStdString();
        const int quarterTurns = m_orientation.QuarterTurns();
        // An eighth of the page at a time: a quarter turn then reads the file eight times over, and the
        // write-back adds little to the page on view.
        const std::size_t bandBytes =
            std::clamp<std::uint64_t>(shown.Size() / 8, kLeastBandBytes, raster::kTurnBandBytes);
        // Written upright over the file on view, the new file holds just what the view shows: the view
        // goes on from it, so that the next copy of the same view finds it as it would write it.
        const bool goOnFromTheNewFile = quarterTurns == 0 && fileName == m_shownPath;
        RunAside([&] {
            // Another copy of a page on view as it was written: rewriting it would only cost the time it
            // takes to write the whole file again. Telling so reads every row's padding of a colour page,
            // which takes a good part of a handler's time at 1200 dpi, so it is done here too.
            if (raster::WriteBackChangesNothing(shown, shown.Format(), quarterTurns, target))
                return;
            raster::WriteTurnedBitmap([&shown] { return shown.Rows(); }, shown.Format(), quarterTurns, target,
                                      bandBytes);
            if (!goOnFromTheNewFile)
                return;
            // Here too, off the window's thread, which leaves the control alone while it waits. The view
            // goes on drawing the same page from the replaced file, which it hands back with its next page.
            try {
                m_shown = std::make_unique<ShownFile>(target);
            } catch (const std::exception &) {
                // Gone again at once, or no memory to open it: the view keeps the file it had, which shows
                // the same page.
            }
        });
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
