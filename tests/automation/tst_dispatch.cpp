// The automation host against recording controls: how calls are marshalled, how failures surface,
// and how design data reaches a control.

#include "RecordingControl.h"

#include "DesignData.h"
#include "OleControl.h"
#include "OleError.h"

#include <QTest>

using namespace automation;

namespace
{

const QUuid ScanClass{"{84926CA0-2941-101C-816F-0E6013114B7F}"};
const QUuid ScanDispatch{"{84926CA1-2941-101C-816F-0E6013114B7F}"};

const ControlData &RecorderData()
{
    static const ControlData data{
        ScanClass, ScanDispatch, QUuid("{84926CA2-2941-101C-816F-0E6013114B7F}"), {1}};
    return data;
}

class Host : public OleControl
{
  public:
    explicit Host(const QByteArray &designData = {}, const ControlData &controlData = RecorderData())
        : OleControl(QStringLiteral("Host"), controlData, designData, nullptr)
    {
    }
    using OleControl::CallMethod;
    using OleControl::SetProperty;

    void Test(DispId id, const Variant &value)
    {
        DispParams params{{value}, {DISPID_PROPERTYPUT}};
        ExceptionInfo ignored;
        HostedControl()->Invoke(id, InvokeKind::PropertyPut, params, nullptr, &ignored);
    }
    QStringList Log()
    {
        DispParams none;
        Variant log;
        ExceptionInfo ignored;
        HostedControl()->Invoke(RecordingControl::Log, InvokeKind::PropertyGet, none, &log, &ignored);
        return log.AsBStr().split(u'\n');
    }
};

} // namespace

class DispatchTest : public QObject
{
    Q_OBJECT
  private slots:
    void creationLoadsDesignDataThenConnectsEvents()
    {
        Host host(design_data::Write({{"DestImageControl", "ImgEdit1"}, {"Zoom", "100"}}));
        QCOMPARE(host.Log(), (QStringList{"load DestImageControl=ImgEdit1 Zoom=100", "advise"}));
        Host fresh;
        QCOMPARE(fresh.Log(), (QStringList{"initnew", "advise"}));
    }

    void propertyPutPassesOneNamedValue()
    {
        Host host;
        host.SetProperty(1, Variant::BStr("/tmp/x/0"));
        host.SetProperty(15, Variant::R4(50.0f));
        QCOMPARE(host.Log().mid(2), (QStringList{"put 1 BSTR:/tmp/x/0", "put 15 R4:50"}));
    }

    void methodArgumentsTravelLastFirst()
    {
        Host host;
        host.CallMethod(343, {Variant::BStr("/tmp/0.bmp"), Variant::Omitted(), Variant::Omitted(),
                              Variant::Omitted(), Variant::Omitted(), Variant::Omitted()});
        host.CallMethod(321, {Variant::Omitted()});
        QCOMPARE(host.Log().mid(2),
                 (QStringList{"call 343 ERROR:80020004 ERROR:80020004 ERROR:80020004 ERROR:80020004 "
                              "ERROR:80020004 BSTR:/tmp/0.bmp",
                              "call 321 ERROR:80020004"}));
    }

    void booleanResultIsAVariantBool()
    {
        Host host;
        QVERIFY(host.CallMethod(104).AsBool());
        host.Test(RecordingControl::ReadyAnswer, Variant::Bool(false));
        const Variant answer = host.CallMethod(104);
        QCOMPARE(answer.Type(), VarType::Bool);
        QVERIFY(!answer.AsBool());
    }

    void failedStatusBecomesTheToolkitsException_data()
    {
        QTest::addColumn<int>("hook");
        QTest::addColumn<QString>("message");
        QTest::newRow("the control's own description")
            << int(RecordingControl::FailAt) << "recorder refused 102";
        QTest::newRow("the system's text for the status")
            << int(RecordingControl::FailPlainAt) << "Unspecified error";
    }
    void failedStatusBecomesTheToolkitsException()
    {
        QFETCH(int, hook);
        QFETCH(QString, message);
        Host host;
        host.Test(hook, Variant::I4(102));
        try {
            host.CallMethod(102);
            QFAIL("no exception");
        } catch (const toolkit::Error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
        host.CallMethod(102);
    }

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
        QCOMPARE(QString::fromUtf8(OleSysError(HResultOf(status)).what()), message);
    }

    void controlWithoutItsDispatchInterfaceFailsEveryMethodCall()
    {
        Host host;
        host.Test(RecordingControl::HideDispatch, Variant::Bool(true));
        QVERIFY_THROWS_EXCEPTION(IntfCastError, host.CallMethod(105));
        host.SetProperty(1, Variant::BStr("still works"));
    }

    void unknownClassIdCannotBeCreated()
    {
        static const ControlData unknown{QUuid("{00000000-1111-2222-3333-444444444444}"), {}, {}, {}};
        try {
            Host host({}, unknown);
            QFAIL("created");
        } catch (const OleSysError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Class not registered"));
        }
    }

    void malformedDesignDataIsRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        const QByteArray good = design_data::Write({{"Zoom", "100"}});
        QTest::newRow("wrong magic") << QByteArray("XXXX\x01\x00", 6);
        QTest::newRow("length past the end") << good.left(good.size() - 1);
        QTest::newRow("too short") << QByteArray("PVDD");
    }
    void malformedDesignDataIsRefused()
    {
        QFETCH(QByteArray, data);
        QVERIFY(!design_data::Read(data));
    }
};

QTEST_MAIN(DispatchTest)
#include "tst_dispatch.moc"
