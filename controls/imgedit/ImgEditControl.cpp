#include "ImgEditControl.h"

#include "ImgEditInterface.h"
#include "TurnedBmpWriter.h"

#include "Errors.h"

#include "DesignData.h"

#include <QFile>
#include <QImageReader>

using automation::DispParams;
using automation::ExceptionInfo;
using automation::HResult;
using automation::Variant;
using automation::VarType;

namespace imgedit
{
namespace
{

// Room for an A3 page at 1200 dpi in colour, decoded 32 bits a pixel.
constexpr int MaxImageMegabytes = 2048;

HResult Fail(ExceptionInfo *exception, const QString &description)
{
    if (exception) {
        exception->source = QStringLiteral("ImgEdit");
        exception->description = description;
        exception->scode = automation::E_FAIL;
    }
    return automation::DISP_E_EXCEPTION;
}

// The argument at a position counted from the first, as automation stores them last first.
const Variant *Argument(const DispParams &params, std::size_t position)
{
    if (position >= params.args.size())
        return nullptr;
    return &params.args[params.args.size() - 1 - position];
}

} // namespace

ImgEditControl::ImgEditControl(automation::ControlSite *site) : m_site(site) {}

automation::IDispatch *ImgEditControl::QueryInterface(const QUuid &iid)
{
    return iid == DispatchIid ? this : nullptr;
}

HResult ImgEditControl::Load(const QByteArray &designData)
{
    const auto properties = automation::design_data::Read(designData);
    if (!properties)
        return automation::E_INVALIDARG;
    if (auto it = properties->find(QString::fromLatin1(ImageControlProperty)); it != properties->end())
        m_imageControl = it->second;
    if (auto it = properties->find(QString::fromLatin1(ZoomProperty)); it != properties->end()) {
        bool ok = false;
        const float zoom = it->second.toFloat(&ok);
        if (!ok || zoom <= 0)
            return automation::E_INVALIDARG;
        m_zoom = zoom;
    }
    return automation::S_OK;
}

HResult ImgEditControl::InitNew()
{
    return automation::S_OK;
}

QWidget *ImgEditControl::Activate(QWidget *container)
{
    m_view = new ImageView(container);
    m_view->SetZoom(m_zoom);
    return m_view;
}

void ImgEditControl::Advise(const QUuid &, automation::EventSink *) {}

bool ImgEditControl::TranslateAccelerator(const QKeyEvent &)
{
    return false;
}

HResult ImgEditControl::Invoke(automation::DispId id, automation::InvokeKind kind, DispParams &params,
                               Variant *, ExceptionInfo *exception)
{
    const auto member = static_cast<DispId>(id);
    switch (kind) {
    case automation::InvokeKind::PropertyPut:
        return PutProperty(member, params, exception);
    case automation::InvokeKind::Method:
        return CallMethod(member, params, exception);
    case automation::InvokeKind::PropertyGet:
        break;
    }
    return automation::DISP_E_MEMBERNOTFOUND;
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
        const HResult put = automation::PutPositiveSingle(*value, m_zoom);
        if (put == automation::S_OK && m_view)
            m_view->SetZoom(m_zoom);
        return put;
    }
    case DispId::Display:
    case DispId::FlipDisplayedImage:
    case DispId::RotateDisplayedImage:
    case DispId::WriteDisplayedImage:
        break;
    }
    return automation::DISP_E_MEMBERNOTFOUND;
}

HResult ImgEditControl::CallMethod(DispId id, DispParams &params, ExceptionInfo *exception)
{
    switch (id) {
    case DispId::Display:
        return Display(exception);
    case DispId::FlipDisplayedImage:
        if (!m_image.isNull()) {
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
        if (!m_image.isNull()) {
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

HResult ImgEditControl::Display(ExceptionInfo *exception)
{
    QImageReader reader(m_imagePath);
    reader.setAutoTransform(false);
    // Qt refuses images over 128 MB by default; a 600-dpi colour page decodes to about 140 MB.
    reader.setAllocationLimit(MaxImageMegabytes);
    QImage image = reader.read();
    if (image.isNull())
        return Fail(exception,
                    QStringLiteral("無法開啟影像檔 %1：%2").arg(m_imagePath, reader.errorString()));
    m_image = std::move(image);
    m_orientation.Reset();
    if (m_view) {
        m_view->SetZoom(m_zoom);
        m_view->SetImage(m_image);
    }
    return automation::S_OK;
}

HResult ImgEditControl::Write(const QString &fileName, ExceptionInfo *exception)
{
    if (m_image.isNull())
        return Fail(exception, QStringLiteral("沒有顯示中的影像可以寫入檔案"));
    try {
        WriteTurnedBmp(m_image, m_orientation, QFile::encodeName(fileName).toStdString());
    } catch (const raster::FileCreateError &) {
        return Fail(exception, QStringLiteral("無法建立檔案 %1").arg(fileName));
    } catch (const raster::Error &) {
        return Fail(exception, QStringLiteral("無法寫入檔案 %1：磁碟已滿或無法寫入").arg(fileName));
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
