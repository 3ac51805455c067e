#pragma once

#include "DeviceLookup.h"
#include "ScanSettings.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace scan
{

// The scan control's "choose the source" window: the SANE devices (vendor, model, device name)
// and, for the chosen one, source, colour mode, resolution and scan area, with a plain note of what
// the device cannot do itself. Listing devices and reading a device's settings run on worker threads, so the
// window keeps painting and shows that it is busy meanwhile. Fully usable from the keyboard, and every
// control carries an accessible name.
class SourceDialog : public QDialog
{
    Q_OBJECT

  public:
    // Shows the window modally, starting from `current`. OK stores the choice in `settingsPath`
    // and returns it (a choice that cannot be stored is still returned, after `warn` has been given
    // the warning for the user); Cancel returns nullopt and changes nothing.
    static std::optional<ScanSettings> Choose(QWidget *parent, const ScanSettings &current,
                                              const std::function<void(const QString &)> &warn,
                                              const QString &settingsPath = ScanSettings::DefaultPath());

    explicit SourceDialog(const ScanSettings &current, QWidget *parent = nullptr);
    ~SourceDialog() override;

    ScanSettings SelectedSettings() const;
    // True while devices are being listed or a device's settings read.
    bool IsBusy() const;
    // Returns once no worker runs; the window keeps painting but takes no input meanwhile.
    void WaitUntilIdle();

  public slots:
    void Refresh();

  private:
    // The window's parts, each with its names and connections; the label of the device list.
    QLabel *BuildDeviceList();
    QHBoxLayout *BuildStatusRow();
    QGroupBox *BuildSettingsBox();
    QDialogButtonBox *BuildButtons();
    void SetTabOrder();

    void ShowDevices(const DeviceListing &listing);
    void ClearCapabilities();
    void ProbeSelectedDevice();
    void ShowCapabilities(const DeviceProbe &probe);
    void RememberChoices();
    // settings with what each enabled box shows.
    ScanSettings ChoicesShown(ScanSettings settings) const;
    void FillSources(const QStringList &sources);
    void FillModes(const QList<ColorMode> &modes);
    void FillResolutions(const QList<int> &resolutions);
    void FillAreas(const DeviceCapabilities &capabilities);
    void UpdateNote();
    void SetStatus(const QString &text);
    void UpdateState();
    QString SelectedDevice() const;

    ScanSettings m_wanted;
    bool m_listing = false;
    bool m_probing = false;
    bool m_capabilitiesKnown = false;
    bool m_lineartFromGray = false;

    QTreeWidget *m_devices;
    QLabel *m_status;
    QProgressBar *m_busy;
    QPushButton *m_refresh;
    QComboBox *m_source;
    QComboBox *m_mode;
    QComboBox *m_resolution;
    QComboBox *m_area;
    QLabel *m_note;
    QDialogButtonBox *m_buttons;
};

} // namespace scan
