// The automation host against recording controls registered under the imaging controls' ids: how
// calls are marshalled, how failures surface, and how design data reaches a control.

#include "RecordingControl.h"

#include "ImgeditLibCtl_TLB.h"
#include "ScanLibCtl_TLB.h"

#include "DesignData.h"
#include "OleControl.h"
#include "OleError.h"

#include <QTest>

#include <memory>

using namespace automation;
using ImgeditLibCtl_TLB::ImgEditDispId;
using ImgeditLibCtl_TLB::TImgEdit;
using ScanLibCtl_TLB::ImgScanDispId;
using ScanLibCtl_TLB::TImgScan;

namespace
{

// The wrappers' ids are scoped enumerations, which do not convert to a DispId by themselves.
template <class MemberId> constexpr DispId Id(MemberId id)
{
    return static_cast<DispId>(id);
}

// The control data is the wrapper's, handed over as a temporary: the host must keep what it needs.
class Host : public OleControl
{
  public:
    // Without arguments this hosts the scan control with no design data, which makes the control
    // start through InitNew instead of Load.
    explicit Host(const QByteArray &designData = {}, const ControlData &controlData = TImgScan::Data())
        : OleControl(QStringLiteral("Host"), controlData, designData, nullptr)
    {
    }
    using OleControl::CallMethod;
    using OleControl::SetProperty;

    // Talks to the control directly, past the host's own marshalling, so that a test can arm a
    // hook without using the code it is testing. The hooks are not recorded, so the log keeps only
    // the host's calls.
    void Test(DispId id, const Variant &value)
    {
        DispParams params{{value}, {DISPID_PROPERTYPUT}};
        ExceptionInfo ignored;
        HostedControl()->Invoke(id, InvokeKind::PropertyPut, params, nullptr, &ignored);
    }
    QStringList Log() { return RecordedCalls(*HostedControl()); }
};

} // namespace

class DispatchTest : public QObject
{
    Q_OBJECT
  private slots:
    void creationLoadsDesignDataThenConnectsEvents()
    {
        // Connecting events after loading is part of the contract, so the comparison covers the
        // order of the lines as well as their text.
        Host host(design_data::Write({{"DestImageControl", "ImgEdit1"}, {"Zoom", "100"}}));
        QCOMPARE(host.Log(), (QStringList{"load DestImageControl=ImgEdit1 Zoom=100", "advise"}));
        Host fresh;
        QCOMPARE(fresh.Log(), (QStringList{"initnew", "advise"}));
    }

    void propertyPutPassesOneNamedValue()
    {
        Host host;
        host.SetProperty(Id(ImgScanDispId::Image), Variant::BStr("/tmp/x/0"));
        host.SetProperty(Id(ImgScanDispId::Zoom), Variant::R4(50.0f));
        // The first two lines, initnew and advise, come from creating the control and are skipped.
        // The absence of the "(no DISPID_PROPERTYPUT)" marker shows that each value was passed as
        // a named argument.
        QCOMPARE(host.Log().mid(2),
                 (QStringList{QStringLiteral("put %1 BSTR:/tmp/x/0").arg(Id(ImgScanDispId::Image)),
                              QStringLiteral("put %1 R4:50").arg(Id(ImgScanDispId::Zoom))}));
    }

    void methodArgumentsTravelLastFirst()
    {
        Host host({}, TImgEdit::Data());
        // The path is given first and must arrive last: the log shows five omitted arguments as
        // ERROR:80020004 and then the BSTR. Omitted arguments are still passed, so the control
        // sees all six positions.
        host.CallMethod(Id(ImgEditDispId::WriteDisplayedImage),
                        {Variant::BStr("/tmp/0.bmp"), Variant::Omitted(), Variant::Omitted(),
                         Variant::Omitted(), Variant::Omitted(), Variant::Omitted()});
        host.CallMethod(Id(ImgEditDispId::RotateDisplayedImage), {Variant::Omitted()});
        QCOMPARE(host.Log().mid(2),
                 (QStringList{
                     QStringLiteral("call %1 ERROR:80020004 ERROR:80020004 ERROR:80020004 "
                                    "ERROR:80020004 ERROR:80020004 BSTR:/tmp/0.bmp")
                         .arg(Id(ImgEditDispId::WriteDisplayedImage)),
                     QStringLiteral("call %1 ERROR:80020004").arg(Id(ImgEditDispId::RotateDisplayedImage))}));
    }

    void booleanResultIsAVariantBool()
    {
        Host host;
        // The recorder answers true until ReadyAnswer changes it.
        QVERIFY(host.CallMethod(Id(ImgScanDispId::ScannerReady)).AsBool());
        host.Test(RecordingControl::ReadyAnswer, Variant::Bool(false));
        const Variant answer = host.CallMethod(Id(ImgScanDispId::ScannerReady));
        // The type is checked on its own, so that an integer zero cannot pass for a false answer.
        QCOMPARE(answer.Type(), VarType::Bool);
        QVERIFY(!answer.AsBool());
    }

    // Both hooks return a failed status, but only FailAt fills in a description. Without one, the
    // message has to come from the status itself, here E_FAIL.
    void failedStatusBecomesTheToolkitsException_data()
    {
        QTest::addColumn<int>("hook");
        QTest::addColumn<QString>("message");
        QTest::newRow("the control's own description")
            << int(RecordingControl::FailAt)
            << QStringLiteral("recorder refused %1").arg(Id(ImgScanDispId::RunScan));
        QTest::newRow("the system's text for the status")
            << int(RecordingControl::FailPlainAt) << "Unspecified error";
    }
    void failedStatusBecomesTheToolkitsException()
    {
        QFETCH(int, hook);
        QFETCH(QString, message);
        Host host;
        // The hook's value is the id of the call that is to fail, not a status.
        host.Test(hook, Variant::I4(Id(ImgScanDispId::RunScan)));
        try {
            host.CallMethod(Id(ImgScanDispId::RunScan));
            QFAIL("no exception");
        } catch (const toolkit::Error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
        // The hook is spent after one failure, so this call must go through; an exception here
        // would fail the test. It shows that the host remains usable after an error.
        host.CallMethod(Id(ImgScanDispId::RunScan));
    }

    // The fallback text keeps a lower-case x, upper-case digits and a width of eight, so 0xbad
    // becomes "Error 0x00000BAD". The last row checks that a known status still gets its words.
    void statusWithoutATextOfItsOwnIsNamedByItsHexDigits_data()
    {
        QTest::addColumn<quint32>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters among the digits") << quint32(0x8000abcd) << "Error 0x8000ABCD";
        QTest::newRow("leading zeros kept") << quint32(0x00000bad) << "Error 0x00000BAD";
        QTest::newRow("digits only") << quint32(0x80070005) << "Error 0x80070005";
        QTest::newRow("a status with a text of its own") << quint32(0x80040154) << "Class not registered";
    }
    void statusWithoutATextOfItsOwnIsNamedByItsHexDigits()
    {
        QFETCH(quint32, status);
        QFETCH(QString, message);
        QCOMPARE(SystemMessage(HResultOf(status)), message);
        // The exception must carry the same text as the plain lookup.
        QCOMPARE(QString::fromUtf8(OleSysError(HResultOf(status)).what()), message);
    }

    void controlWithoutItsDispatchInterfaceFailsEveryMethodCall()
    {
        Host host;
        host.Test(RecordingControl::HideDispatch, Variant::Bool(true));
        // The recorder now returns null when asked for its dispatch interface, and a method call
        // has to report that as a failed cast.
        QVERIFY_THROWS_EXCEPTION(IntfCastError, host.CallMethod(Id(ImgScanDispId::ChooseSource)));
        // A property put must not throw in the same state; an exception here would fail the test.
        host.SetProperty(Id(ImgScanDispId::Image), Variant::BStr("still works"));
    }

    void hostKeepsItsOwnControlData()
    {
        // Held on the heap so that the test can end its life while the host is still in use.
        auto data = std::make_unique<ControlData>(TImgScan::Data());
        Host host({}, *data);
        // What the caller handed over is overwritten and then gone; the host calls on regardless.
        *data = ControlData{};
        data.reset();
        // Zero is the recorder's answer to an ordinary method, so the call reached the control and
        // its result came back.
        QCOMPARE(host.CallMethod(Id(ImgScanDispId::ChooseSource)).AsI4(), 0);
        QCOMPARE(host.Log().last(), QStringLiteral("call %1").arg(Id(ImgScanDispId::ChooseSource)));
    }

    void unknownClassIdCannotBeCreated()
    {
        try {
            // No recording plug-in answers to this id, so the constructor itself must throw.
            Host host({}, ControlData{QUuid("{00000000-1111-2222-3333-444444444444}"), {}, {}});
            QFAIL("created");
        } catch (const OleSysError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Class not registered"));
        }
    }

    void malformedDesignDataIsRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QByteArray good = design_data::Write({{"Zoom", "100"}});
        // The explicit size keeps the trailing zero byte, which a plain string literal would lose
        // as its terminator.
        QTest::newRow("wrong magic") << QByteArray("XXXX\x01\x00", 6);
        // Valid data short of its last byte, so only the check against the end can refuse it.
        QTest::newRow("length past the end") << good.left(good.size() - 1);
        QTest::newRow("too short") << QByteArray("PVDD");
    }
    void malformedDesignDataIsRefused()
    {
        QFETCH(QByteArray, data);
        // An empty result from Read is also what makes the recorder's Load return E_INVALIDARG.
        QVERIFY(!design_data::Read(data));
    }
};

QTEST_MAIN(DispatchTest)
#include "tst_dispatch.moc"
