#pragma once

#include "Control.h"
#include "DesignData.h"

#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <utility>

namespace automation
{

// What a control reports with DISP_E_EXCEPTION: its own description of a failure, which the host
// shows as the control's message.
inline HResult RaiseException(ExceptionInfo *exception, const QString &source, const QString &description)
{
    if (exception) {
        exception->source = source;
        exception->description = description;
        exception->scode = E_FAIL;
    }
    return DISP_E_EXCEPTION;
}

// The plumbing a control shares with the others: one dispatch interface, its design data read as one
// stream, nothing to do when made new, no events and no keys of its own, and the call by dispatch id
// sent on by its kind to a property put or a method of the control's own member ids (Member).
// No exception leaves Invoke: one that escapes the control becomes its error status.
template <class Member> class ControlBase : public Control
{
  public:
    // The automation types of a control's members, by the short names its own declarations use.
    using HResult = automation::HResult;
    using DispParams = automation::DispParams;
    using Variant = automation::Variant;
    using ExceptionInfo = automation::ExceptionInfo;
    using DesignProperties = automation::DesignProperties;

    ControlBase(ControlSite *site, const QUuid &dispatchIid, QString source)
        : m_site(site), m_dispatchIid(dispatchIid), m_source(std::move(source))
    {
    }

    IDispatch *QueryInterface(const QUuid &iid) override { return iid == m_dispatchIid ? this : nullptr; }

    HResult Load(const QByteArray &designData) override
    {
        const auto properties = design_data::Read(designData);
        return properties && LoadProperties(*properties) ? S_OK : E_INVALIDARG;
    }
    HResult InitNew() override { return S_OK; }
    void Advise(const QUuid &, EventSink *) override {}
    bool TranslateAccelerator(const QKeyEvent &) override { return false; }

    HResult Invoke(DispId id, InvokeKind kind, DispParams &params, Variant *result,
                   ExceptionInfo *exception) final
    {
        try {
            const auto member = static_cast<Member>(id);
            switch (kind) {
            case InvokeKind::PropertyPut:
                return PutProperty(member, params, exception);
            case InvokeKind::Method:
                return CallMethod(member, params, result, exception);
            case InvokeKind::PropertyGet:
                break;
            }
            return DISP_E_MEMBERNOTFOUND;
        } catch (const std::bad_alloc &) {
            return E_OUTOFMEMORY;
        } catch (const std::exception &error) {
            return Raise(exception, QStringLiteral("發生未預期的錯誤（%1），動作未完成。")
                                        .arg(QString::fromLocal8Bit(error.what())));
        } catch (...) {
            return Raise(exception, QStringLiteral("發生未預期的錯誤，動作未完成。"));
        }
    }

  protected:
    HResult Raise(ExceptionInfo *exception, const QString &description) const
    {
        return RaiseException(exception, m_source, description);
    }

    ControlSite &Site() const { return *m_site; }

    // The site's way of waiting for long work; a control driven without a host, as its own tests drive
    // it, does the work on this thread.
    void RunAside(const std::function<void()> &work) const
    {
        if (m_site)
            m_site->RunAside(work);
        else
            work();
    }

  private:
    // Takes the control's own properties from its design data; false when one is malformed.
    virtual bool LoadProperties(const DesignProperties &properties) = 0;
    virtual HResult PutProperty(Member id, DispParams &params, ExceptionInfo *exception) = 0;
    virtual HResult CallMethod(Member id, DispParams &params, Variant *result, ExceptionInfo *exception) = 0;

    ControlSite *m_site;
    QUuid m_dispatchIid;
    QString m_source;
};

// A control plug-in's factory: makes T, constructed with its site, for the plug-in's own class id alone.
// The plug-in class derives from it and adds Qt's plug-in metadata.
template <class T> class ControlFactoryOf : public QObject, public ControlFactory
{
  public:
    explicit ControlFactoryOf(const QUuid &classId) : m_classId(classId) {}

    std::unique_ptr<Control> CreateInstance(const QUuid &classId, ControlSite *site) override
    {
        if (classId != m_classId)
            return nullptr;
        return std::make_unique<T>(site);
    }

  private:
    QUuid m_classId;
};

} // namespace automation
