#include "ScanControl.h"

#include "ScanInterface.h"

#include "platform/automation/DesignData.h"

#include <QWidget>

using automation::DispParams;
using automation::ExceptionInfo;
using automation::HResult;
using automation::Variant;
using automation::VarType;

namespace scan {
namespace {

HResult Fail(ExceptionInfo *exception, const QString &description)
{
    if (exception) {
        exception->source = QStringLiteral("ImgScan");
        exception->description = description;
        exception->scode = automation::E_FAIL;
    }
    return automation::DISP_E_EXCEPTION;
}

} // namespace

ScanControl::ScanControl(automation::ControlSite *site) : m_site(site) {}

ScanControl::~ScanControl() = default;

automation::IDispatch *ScanControl::QueryInterface(const QUuid &iid)
{
    return iid == DispatchIid ? this : nullptr;
}

HResult ScanControl::Load(const QByteArray &designData)
{
    const auto properties = automation::design_data::Read(designData);
    if (!properties)
        return automation::E_INVALIDARG;
    auto text = [&](const char *name) {
        const auto it = properties->find(QString::fromLatin1(name));
        return it == properties->end() ? QString() : it->second;
    };
    m_destImageControl = text(DestImageControlProperty);
    m_image = text(ImageProperty);
    if (const QString zoom = text(ZoomProperty); !zoom.isEmpty()) {
        bool ok = false;
        m_zoom = zoom.toFloat(&ok);
        if (!ok || !(m_zoom > 0))
            return automation::E_INVALIDARG;
    }
    return automation::S_OK;
}

HResult ScanControl::InitNew()
{
    return automation::S_OK;
}

QWidget *ScanControl::Activate(QWidget *container)
{
    // Nothing to show at run time: the control works through its dialogs.
    auto *window = new QWidget(container);
    window->setAttribute(Qt::WA_TransparentForMouseEvents);
    return window;
}

void ScanControl::Advise(const QUuid &, automation::EventSink *) {}

bool ScanControl::TranslateAccelerator(const QKeyEvent &)
{
    return false;
}

HResult ScanControl::Invoke(automation::DispId id, automation::InvokeKind kind, DispParams &params, Variant *result,
                            ExceptionInfo *exception)
{
    const auto member = static_cast<DispId>(id);
    switch (kind) {
    case automation::InvokeKind::PropertyPut:
        return PutProperty(member, params);
    case automation::InvokeKind::Method:
        if (!params.args.empty())
            return automation::DISP_E_BADPARAMCOUNT;
        return CallMethod(member, result, exception);
    case automation::InvokeKind::PropertyGet:
        break;
    }
    return automation::DISP_E_MEMBERNOTFOUND;
}

HResult ScanControl::PutProperty(DispId id, DispParams &params)
{
    if (params.args.size() != 1 || params.namedArgs.size() != 1
        || params.namedArgs.front() != automation::DISPID_PROPERTYPUT)
        return automation::DISP_E_BADPARAMCOUNT;
    const Variant &value = params.args.front();
    switch (id) {
    case DispId::Image:
        if (value.Type() != VarType::BStr)
            return automation::DISP_E_TYPEMISMATCH;
        m_image = value.AsBStr();
        return automation::S_OK;
    case DispId::Zoom:
        if (value.Type() != VarType::R4)
            return automation::DISP_E_TYPEMISMATCH;
        if (!(value.AsR4() > 0))
            return automation::E_INVALIDARG;
        m_zoom = value.AsR4();
        return automation::S_OK;
    case DispId::PrepareScanner:
    case DispId::RunScan:
    case DispId::ReleaseScanner:
    case DispId::ScannerReady:
    case DispId::ChooseSource:
        break;
    }
    return automation::DISP_E_MEMBERNOTFOUND;
}

HResult ScanControl::CallMethod(DispId id, Variant *, ExceptionInfo *exception)
{
    switch (id) {
    case DispId::PrepareScanner:
    case DispId::RunScan:
    case DispId::ReleaseScanner:
    case DispId::ScannerReady:
    case DispId::ChooseSource:
        return Fail(exception, QStringLiteral("掃描功能尚未提供"));
    case DispId::Image:
    case DispId::Zoom:
        break;
    }
    return automation::DISP_E_MEMBERNOTFOUND;
}

} // namespace scan
