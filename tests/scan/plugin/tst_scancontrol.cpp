// The scan control as its host calls it by dispatch id, scanning from the test backend's virtual
// scanner into a view control that refuses to show the page. The real image edit control accepts
// every zoom and path it is given, so the view here is a stand-in that fails the one call a case
// names, the way a control reports a failure: DISP_E_EXCEPTION with its own description, or a bare
// status.

#include "ScanControl.h"
#include "ScanInterface.h"
#include "ScanSettings.h"

#include "ImgEditInterface.h"

#include "DesignData.h"

#include "ModalWatcher.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using automation::DispParams;
using automation::ExceptionInfo;
using automation::HResult;
using automation::Variant;

namespace
{

// The scan control is loaded with this name and Site answers to it; the two must agree for the
// view to be found.
constexpr auto kViewName = "ImgEdit1";

// A view control that fails one member, the first time it is reached.
class RefusingView : public automation::Control
{
  public:
    // An empty description makes the refusal a bare status, with the exception left unfilled.
    RefusingView(imgedit::DispId failing, HResult status, QString description)
        : m_failing(failing), m_status(status), m_description(std::move(description))
    {
    }

    HResult Invoke(automation::DispId id, automation::InvokeKind, DispParams &, Variant *,
                   ExceptionInfo *exception) override
    {
        // Other members succeed, so the scan control gets as far as the chosen call. Nothing is
        // remembered between calls: the chosen id is refused each time it comes.
        if (id != static_cast<automation::DispId>(m_failing))
            return automation::S_OK;
        // The caller may pass no exception record. The scode is E_FAIL whatever status is
        // returned, so the two can differ.
        if (exception && !m_description.isEmpty()) {
            exception->source = QStringLiteral("RefusingView");
            exception->description = m_description;
            exception->scode = automation::E_FAIL;
        }
        return m_status;
    }
    IDispatch *QueryInterface(const QUuid &iid) override
    {
        // Answers only to the image edit control's dispatch interface, which lets this class stand
        // in for it.
        return iid == imgedit::DispatchIid ? this : nullptr;
    }
    HResult Load(const QByteArray &) override { return automation::S_OK; }
    HResult InitNew() override { return automation::S_OK; }
    QWidget *Activate(QWidget *) override { return nullptr; }
    void Advise(const QUuid &, automation::EventSink *) override {}
    bool TranslateAccelerator(const QKeyEvent &) override { return false; }

  private:
    imgedit::DispId m_failing;
    HResult m_status;
    QString m_description;
};

// The host, which shows the control's messages in its own box; here it keeps them.
class Site : public automation::ControlSite
{
  public:
    explicit Site(automation::Control &view) : m_view(view) {}
    automation::Control *FindControl(const QString &name) override
    {
        return name == QLatin1String(kViewName) ? &m_view : nullptr;
    }
    QWidget *DialogParent() override { return nullptr; }
    void ShowMessage(const QString &text, automation::MessageKind kind) override
    {
        messages.append({text, kind});
    }
    void RunAside(const std::function<void()> &work) override { work(); }

    QList<std::pair<QString, automation::MessageKind>> messages;

  private:
    automation::Control &m_view;
};

// Invokes a method without arguments and returns its integer result. A failed status or a result
// of another type gives -1, which cannot be mistaken for the 0 and 1 that the test expects.
std::int32_t call(scan::ScanControl &control, scan::DispId id)
{
    DispParams none;
    Variant result;
    ExceptionInfo exception;
    const HResult status = control.Invoke(static_cast<automation::DispId>(id), automation::InvokeKind::Method,
                                          none, &result, &exception);
    if (automation::Failed(status) || result.Type() != automation::VarType::I4)
        return -1;
    return result.AsI4();
}

} // namespace

Q_DECLARE_METATYPE(imgedit::DispId)

class TestScanControl : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;

  private slots:
    void initTestCase();
    void pageThatCannotBeShownIsReportedWithTheReason_data();
    void pageThatCannotBeShownIsReportedWithTheReason();
};

void TestScanControl::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Set before DefaultPath is asked for, so that a path under XDG_CONFIG_HOME falls in the
    // temporary folder and not in the user's own settings. The folder is a member, so it lasts
    // through all the cases.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    // A small grey page keeps the scan quick.
    scan::ScanSettings{QStringLiteral("test:0"), {}, scan::ColorMode::Gray, 25}.Save(
        scan::ScanSettings::DefaultPath());
}

// Each row names the member that fails, what the view reports, and the reason that must end the
// message. Where the view gives a description, that same text is expected back.
void TestScanControl::pageThatCannotBeShownIsReportedWithTheReason_data()
{
    QTest::addColumn<imgedit::DispId>("failing");
    QTest::addColumn<HResult>("status");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("reason");

    const QString refused = QStringLiteral("無法以這個比例顯示影像");
    QTest::newRow("zoom put, described")
        << imgedit::DispId::Zoom << automation::DISP_E_EXCEPTION << refused << refused;
    QTest::newRow("image put, described")
        << imgedit::DispId::Image << automation::DISP_E_EXCEPTION << refused << refused;
    QTest::newRow("display, described")
        << imgedit::DispId::Display << automation::DISP_E_EXCEPTION << refused << refused;
    // Without a description the status itself must be shown, in hexadecimal: E_INVALIDARG is
    // 0x80070057.
    QTest::newRow("zoom put, a bare status") << imgedit::DispId::Zoom << automation::E_INVALIDARG << QString()
                                             << QStringLiteral("影像控制項傳回錯誤碼 0x80070057");
}

void TestScanControl::pageThatCannotBeShownIsReportedWithTheReason()
{
    QFETCH(imgedit::DispId, failing);
    QFETCH(HResult, status);
    QFETCH(QString, description);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("page"));
    RefusingView view(failing, status, description);
    Site site(view);
    scan::ScanControl control(&site);
    QCOMPARE(control.Load(automation::design_data::Write({
                 {QString::fromLatin1(scan::DestImageControlProperty), QString::fromLatin1(kViewName)},
                 {QString::fromLatin1(scan::ImageProperty), image},
             })),
             automation::S_OK);

    ModalWatcher boxes;
    QCOMPARE(call(control, scan::DispId::PrepareScanner), 0);
    QCOMPARE(site.messages.size(), 0);
    QCOMPARE(call(control, scan::DispId::RunScan), 1);

    QVERIFY(QFileInfo(image + QStringLiteral(".bmp")).size() > 0);
    // Through the host, as an error, and no box of the control's own.
    QCOMPARE(boxes.Seen().size(), 0);
    QCOMPARE(site.messages.size(), 1);
    const auto [message, kind] = site.messages.front();
    QVERIFY2(message.endsWith(QStringLiteral("無法顯示：") + reason), qPrintable(message));
    QCOMPARE(kind, automation::MessageKind::Error);
}

QTEST_MAIN(TestScanControl)
#include "tst_scancontrol.moc"
