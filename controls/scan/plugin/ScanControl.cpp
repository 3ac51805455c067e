/*
 * Turns dispatch calls into scanner work: property puts only store the path and the zoom, while
 * the methods pick a source, open the device, scan a page and close the device. PrepareScanner has
 * to succeed before RunScan can scan, because m_device carries the open scanner between calls
 * until ReleaseScanner or a change of source drops it. RunScan saves the page, then drives the
 * image control by dispatch to show it. Settings are loaded afresh for each use, so a stored
 * choice reaches later calls without being handed over.
 */
#include "ScanControl.h"

#include "ScanInterface.h"

#include "ImgEditInterface.h"
#include "ScanRunner.h"
#include "ScanSettings.h"
#include "ScannerDevice.h"
#include "SourceDialog.h"

#include "DesignData.h"

#include <QWidget>

using automation::DispParams;
using automation::ExceptionInfo;
using automation::HResult;
using automation::Variant;

namespace scan
{
namespace
{

// The methods' integer results, as the interface names them: 0 done, non-zero not done.
constexpr std::int32_t kDone = 0;
constexpr std::int32_t kNotDone = 1;

HResult Put(automation::IDispatch &control, imgedit::DispId id, const Variant &value,
            ExceptionInfo &exception)
{
    // Automation passes the new value of a property as an argument named DISPID_PROPERTYPUT.
    DispParams params{{value}, {automation::DISPID_PROPERTYPUT}};
    return control.Invoke(static_cast<automation::DispId>(id), automation::InvokeKind::PropertyPut, params,
                          nullptr, &exception);
}

// Why a call to the image control failed, for the user: the control's own description, or, when
// it gave none, its status code, so the message never ends without a reason.
QString ReasonFor(HResult status, const ExceptionInfo &exception)
{
    if (!exception.description.isEmpty())
        return exception.description;
    // DISP_E_EXCEPTION only says that the details are in the exception, so a failing scode there
    // is the more telling one: 0x80004005 is then shown instead of the general status. An scode
    // that is no failure is passed over.
    const HResult code = status == automation::DISP_E_EXCEPTION && automation::Failed(exception.scode)
                             ? exception.scode
                             : status;
    return QStringLiteral("影像控制項傳回錯誤碼 0x%1")
        .arg(QString::number(static_cast<std::uint32_t>(code), 16).toUpper());
}

} // namespace

ScanControl::ScanControl(automation::ControlSite *site)
    : ControlBase(site, DispatchIid, QStringLiteral("ImgScan"))
{
}

// Defined here because unique_ptr needs the complete ScannerDevice to delete it, and the header
// only declares that class.
ScanControl::~ScanControl() = default;

bool ScanControl::LoadProperties(const automation::DesignProperties &properties)
{
    // A missing text property becomes an empty string and does not fail the load; only the zoom
    // decides the result.
    auto text = [&](const char *name) {
        const auto it = properties.find(QString::fromLatin1(name));
        return it == properties.end() ? QString() : it->second;
    };
    m_destImageControl = text(DestImageControlProperty);
    m_image = text(ImageProperty);
    return automation::design_data::ReadPositiveSingle(properties, ZoomProperty, m_zoom);
}

QWidget *ScanControl::Activate(QWidget *container)
{
    // Nothing to show at run time: the control works through its dialogs.
    auto *window = new QWidget(container);
    // Lets clicks through to whatever lies beneath this empty window.
    window->setAttribute(Qt::WA_TransparentForMouseEvents);
    return window;
}

HResult ScanControl::PutProperty(DispId id, DispParams &params, ExceptionInfo *)
{
    const Variant *value = automation::PropertyPutValue(params);
    if (!value)
        return automation::DISP_E_BADPARAMCOUNT;
    switch (id) {
    case DispId::Image:
        return automation::PutText(*value, m_image);
    case DispId::Zoom:
        return automation::PutPositiveSingle(*value, m_zoom);
    // The method ids are spelled out instead of using a default, so a compiler can warn when a new
    // DispId is not handled. Unknown ids also end at the return below.
    case DispId::PrepareScanner:
    case DispId::RunScan:
    case DispId::ReleaseScanner:
    case DispId::ScannerReady:
    case DispId::ChooseSource:
        break;
    }
    return automation::DISP_E_MEMBERNOTFOUND;
}

HResult ScanControl::CallMethod(DispId id, DispParams &params, Variant *result, ExceptionInfo *)
{
    if (!params.args.empty())
        return automation::DISP_E_BADPARAMCOUNT;
    Variant answer;
    switch (id) {
    case DispId::ChooseSource:
        answer = Variant::I4(ChooseSource());
        break;
    case DispId::ScannerReady:
        answer = Variant::Bool(m_device != nullptr);
        break;
    case DispId::PrepareScanner:
        answer = Variant::I4(PrepareScanner());
        break;
    case DispId::RunScan:
        answer = Variant::I4(RunScan());
        break;
    case DispId::ReleaseScanner:
        answer = Variant::I4(ReleaseScanner());
        break;
    case DispId::Image:
    case DispId::Zoom:
        return automation::DISP_E_MEMBERNOTFOUND;
    }
    // The caller may pass no result; the method has run all the same. S_OK means only that the
    // call was carried out, as a scan that failed reports this through its integer.
    if (result)
        *result = answer;
    return automation::S_OK;
}

// Choose itself stores the choice, so only the device name matters here. A different name closes
// the open device, and PrepareScanner must run again; the same name keeps it open.
std::int32_t ScanControl::ChooseSource()
{
    const ScanSettings current = ScanSettings::Load(ScanSettings::DefaultPath());
    const auto chosen = SourceDialog::Choose(Site().DialogParent(), current, [this](const QString &warning) {
        Site().ShowMessage(warning, automation::MessageKind::Warning);
    });
    if (!chosen)
        return kNotDone;
    // A device kept open from before would still scan with what it was opened as.
    if (m_device && m_device->Name() != chosen->deviceName)
        m_device.reset();
    return kDone;
}

std::int32_t ScanControl::PrepareScanner()
{
    const ScanSettings settings = ScanSettings::Load(ScanSettings::DefaultPath());
    OpenResult opened = OpenScanner(Site().DialogParent(), settings.deviceName);
    // Also set when the user cancelled, so a RunScan that follows stays quiet in both cases.
    m_prepareFailed = !opened.result.Succeeded();
    if (m_prepareFailed) {
        if (opened.result.outcome == ScanResult::Outcome::Failed)
            Tell(opened.result.message);
        return kNotDone;
    }
    m_device = std::move(opened.device);
    return kDone;
}

std::int32_t ScanControl::RunScan()
{
    if (!m_device) {
        // The scan sequence calls RunScan after a failed PrepareScanner too; one key, one box.
        if (!m_prepareFailed)
            Tell(QStringLiteral("沒有可用的掃描器。請確認掃描器已連接並開啟，或按 F1 選擇掃描器。"));
        return kNotDone;
    }
    const QString path = m_image + QStringLiteral(".bmp");
    // The scan:: prefix is needed, as the member RunScan hides the free function. The device is
    // only lent, so further pages can follow without another PrepareScanner.
    const ScanResult scanned = scan::RunScan(Site().DialogParent(), *m_device,
                                             ScanSettings::Load(ScanSettings::DefaultPath()), path);
    // The user who cancelled has their answer in the progress window closing.
    if (!scanned.Succeeded()) {
        if (scanned.outcome == ScanResult::Outcome::Failed)
            Tell(scanned.message);
        return kNotDone;
    }
    // A page that was saved but could not be shown counts as not done, though its file stays.
    return ShowPage(path) ? kDone : kNotDone;
}

std::int32_t ScanControl::ReleaseScanner()
{
    m_device.reset();
    // Forgets the earlier failure, so a RunScan without a new PrepareScanner tells the user again
    // that no scanner is available.
    m_prepareFailed = false;
    return kDone;
}

bool ScanControl::ShowPage(const QString &path)
{
    automation::Control *view = Site().FindControl(m_destImageControl);
    automation::IDispatch *dispatch = view ? view->QueryInterface(imgedit::DispatchIid) : nullptr;
    if (!dispatch) {
        Tell(QStringLiteral("掃描的頁面已存入 %1，但找不到顯示它的影像控制項「%2」。")
                 .arg(path, m_destImageControl));
        return false;
    }
    DispParams none;
    ExceptionInfo exception;
    // Zoom, image and display go in this order, each only if the step before did not fail. The
    // first failure therefore keeps its status and exception for the message below.
    HResult shown = Put(*dispatch, imgedit::DispId::Zoom, Variant::R4(m_zoom), exception);
    if (!automation::Failed(shown))
        shown = Put(*dispatch, imgedit::DispId::Image, Variant::BStr(path), exception);
    if (!automation::Failed(shown))
        shown = dispatch->Invoke(static_cast<automation::DispId>(imgedit::DispId::Display),
                                 automation::InvokeKind::Method, none, nullptr, &exception);
    if (automation::Failed(shown)) {
        Tell(QStringLiteral("掃描的頁面已存入 %1，但無法顯示：%2").arg(path, ReasonFor(shown, exception)));
        return false;
    }
    return true;
}

void ScanControl::Tell(const QString &message)
{
    Site().ShowMessage(message, automation::MessageKind::Error);
}

} // namespace scan
