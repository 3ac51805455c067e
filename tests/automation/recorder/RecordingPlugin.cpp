#include "RecordingControl.h"

#include <QObject>

// Registers the recording control under the class id and dispatch interface id this plug-in was
// built for: one of the imaging controls', as the system's wrappers define them.
class RecordingPlugin : public QObject, public automation::ControlFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ParvelaControlFactory_iid FILE "recorder.json")
    Q_INTERFACES(automation::ControlFactory)
  public:
    std::unique_ptr<automation::Control> CreateInstance(const QUuid &classId,
                                                        automation::ControlSite *) override
    {
        if (classId != QUuid(RECORDED_CLASS_ID))
            return nullptr;
        return std::make_unique<RecordingControl>(QUuid(RECORDED_DISPATCH_IID));
    }
};

#include "RecordingPlugin.moc"
