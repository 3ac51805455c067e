/*
 * Lets the host create a RecordingControl where it asks for the scan control, so calls meant for
 * that control are logged instead.
 */
#include "RecordingControl.h"

#include <QObject>

// Registers the recording control under the scan control's class id.
class RecordingScanPlugin : public QObject, public automation::ControlFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ParvelaControlFactory_iid FILE "recorder_scan.json")
    Q_INTERFACES(automation::ControlFactory)
  public:
    std::unique_ptr<automation::Control> CreateInstance(const QUuid &classId,
                                                        automation::ControlSite *) override
    {
        // Null for any other class id leaves that class to other factories.
        if (classId != QUuid("{84926CA0-2941-101C-816F-0E6013114B7F}"))
            return nullptr;
        return std::make_unique<RecordingControl>(QUuid("{84926CA1-2941-101C-816F-0E6013114B7F}"));
    }
};

#include "RecordingScanPlugin.moc"
