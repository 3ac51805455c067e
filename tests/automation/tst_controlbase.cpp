// The plumbing every control shares, on a control made only to reach what the real ones cannot on
// demand: a member that throws.

#include "ControlBase.h"

#include <QTest>

#include <stdexcept>
#include <system_error>

namespace
{

using automation::HResult;

// Drives the shared control base through a control whose one method throws on request. Each test
// makes its own control and enters through the public calls Invoke, Load and QueryInterface; the
// base passes these on to the private overrides and turns what they throw or return into a status.
// A test sets the control's public fields before a call or reads them after it, as the overrides
// have no other way to exchange data with it.
enum class Member : automation::DispId { Value = 1, Throw = 2 };

enum class Thrown { Nothing, RuntimeError, SystemError, BadAlloc, NotAnException };

class ThrowingControl final : public automation::ControlBase<Member>
{
  public:
    // The last argument is the name that a failed call is expected to report as the exception's
    // source.
    ThrowingControl() : ControlBase(nullptr, kIid, QStringLiteral("Thrower")) {}

    QWidget *Activate(QWidget *) override { return nullptr; }

    static inline const QUuid kIid{"{0B3C9F60-6C2A-4D0E-9B1F-2F4C3E5A6D70}"};
    // Must be set before Invoke; it matters only to the member Throw.
    Thrown thrown = Thrown::Nothing;
    QString loaded;

  private:
    // A false return is what Load reports as E_INVALIDARG. Properties holding only "Other" leave
    // loaded empty and are refused, while "Name" = "one" is accepted. An empty name counts as a
    // missing one.
    bool LoadProperties(const automation::DesignProperties &properties) override
    {
        const auto it = properties.find(QStringLiteral("Name"));
        loaded = it == properties.end() ? QString() : it->second;
        return !loaded.isEmpty();
    }
    HResult PutProperty(Member, automation::DispParams &, automation::ExceptionInfo *) override
    {
        return automation::S_OK;
    }
    HResult CallMethod(Member id, automation::DispParams &, automation::Variant *,
                       automation::ExceptionInfo *) override
    {
        if (id != Member::Throw)
            return automation::S_OK;
        switch (thrown) {
        case Thrown::Nothing:
            return automation::S_OK;
        case Thrown::RuntimeError:
            throw std::runtime_error("broken");
        case Thrown::SystemError:
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        case Thrown::BadAlloc:
            throw std::bad_alloc();
        case Thrown::NotAnException:
            // An int does not derive from std::exception, so only a catch-all handler can stop it,
            // and there is no what() text to report.
            throw 42;
        }
        // Reached only if thrown holds a value outside its enumerators, since every case above
        // returns or throws.
        return automation::S_OK;
    }
};

} // namespace

class ControlBaseTest : public QObject
{
    Q_OBJECT

  private slots:
    void anExceptionBecomesTheControlsErrorStatus_data()
    {
        // The enumerator travels as an int and is cast back before it is given to the control.
        QTest::addColumn<int>("thrown");
        QTest::addColumn<HResult>("status");
        QTest::addColumn<QString>("description");
        QTest::newRow("nothing thrown") << int(Thrown::Nothing) << automation::S_OK << QString();
        QTest::newRow("a runtime error") << int(Thrown::RuntimeError) << automation::DISP_E_EXCEPTION
                                         << QStringLiteral("發生未預期的錯誤（broken），動作未完成。");
        // The expected text is built from an equal error at run time, because the wording of
        // what() belongs to the standard library and the system.
        QTest::newRow("a thread that could not start, as std::async throws it")
            << int(Thrown::SystemError) << automation::DISP_E_EXCEPTION
            << QStringLiteral("發生未預期的錯誤（%1），動作未完成。")
                   .arg(QString::fromLocal8Bit(
                       std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again))
                           .what()));
        // The status alone tells this failure: no description is expected, and so no source
        // either.
        QTest::newRow("memory ran out") << int(Thrown::BadAlloc) << automation::E_OUTOFMEMORY << QString();
        QTest::newRow("something that is no exception")
            << int(Thrown::NotAnException) << automation::DISP_E_EXCEPTION
            << QStringLiteral("發生未預期的錯誤，動作未完成。");
    }
    void anExceptionBecomesTheControlsErrorStatus()
    {
        QFETCH(int, thrown);
        QFETCH(HResult, status);
        QFETCH(QString, description);
        ThrowingControl control;
        control.thrown = Thrown(thrown);
        automation::DispParams params;
        automation::ExceptionInfo exception;
        QCOMPARE(control.Invoke(automation::DispId(Member::Throw), automation::InvokeKind::Method, params,
                                nullptr, &exception),
                 status);
        QCOMPARE(exception.description, description);
        // The source is filled in only together with a description, so both stay empty after a
        // success or when memory ran out.
        QCOMPARE(exception.source, description.isEmpty() ? QString() : QStringLiteral("Thrower"));
    }

    // The same id gives different results by kind: the control overrides nothing for reading a
    // property, so a get finds no member, while a method call reaches CallMethod and succeeds.
    void callsGoByTheirKind()
    {
        ThrowingControl control;
        automation::DispParams params;
        QCOMPARE(control.Invoke(automation::DispId(Member::Value), automation::InvokeKind::PropertyGet,
                                params, nullptr, nullptr),
                 automation::DISP_E_MEMBERNOTFOUND);
        QCOMPARE(control.Invoke(automation::DispId(Member::Value), automation::InvokeKind::Method, params,
                                nullptr, nullptr),
                 automation::S_OK);
        QCOMPARE(control.QueryInterface(ThrowingControl::kIid), &control);
        QCOMPARE(control.QueryInterface(QUuid()), nullptr);
    }

    void designDataIsReadOnce()
    {
        // One control takes all three loads, so the last also shows that a refused load does not
        // bar a later good one.
        ThrowingControl control;
        QCOMPARE(control.Load(QByteArray("junk")), automation::E_INVALIDARG);
        QCOMPARE(
            control.Load(automation::design_data::Write({{QStringLiteral("Other"), QStringLiteral("x")}})),
            automation::E_INVALIDARG);
        QCOMPARE(
            control.Load(automation::design_data::Write({{QStringLiteral("Name"), QStringLiteral("one")}})),
            automation::S_OK);
        QCOMPARE(control.loaded, QStringLiteral("one"));
    }
};

// Runs with a core application only, so no test here may create a widget; Activate returns null
// accordingly.
QTEST_GUILESS_MAIN(ControlBaseTest)
#include "tst_controlbase.moc"
