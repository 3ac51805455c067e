/*
 * Lets the host create a RecordingControl where it asks for the edit control, so calls meant for
 * that control are logged instead.
 */
#include "RecordingControl.h"

#include <QObject>

// Registers the recording control under the edit control's class id.
class RecordingEditPlugin : public QObject, public automation::ControlFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ParvelaControlFactory_iid FILE "recorder_edit.json")
    Q_INTERFACES(automation::ControlFactory)
  public:
    std::unique_ptr<automation::Control> CreateInstance(const QUuid &classId,
                                                        automation::ControlSite *) override
    {
        // Null for any other class id leaves that class to other factories.
        if (classId != QUuid("{6D940280-9F11-11CE-83FD-02608C3EC08A}"))
            return nullptr;
        return std::make_unique<RecordingControl>(QUuid("{6D940281-9F11-11CE-83FD-02608C3EC08A}"));
    }
};

#include "RecordingEditPlugin.moc"
