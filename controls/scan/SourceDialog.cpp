/*
 * Runs the modal window in which the user picks a scanner and its source, mode, resolution and
 * area. Refresh looks the devices up on a worker, ShowDevices fills the list and selects one, and
 * ProbeSelectedDevice has another worker ask that device what it offers, which ShowCapabilities
 * puts into the boxes. m_wanted carries the choices from one device to the next, so
 * RememberChoices has to read the boxes before ClearCapabilities empties them. m_listing and
 * m_probing are changed on the user-interface thread and allow one listing and one probe at a
 * time, though the two may overlap.
 */
#include "SourceDialog.h"

#include "BackgroundTask.h"
#include "SettingsStore.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace scan
{

namespace
{

// The order must match the header labels in BuildDeviceList and the texts given to each item in
// ShowDevices. Count is the number of columns, not a column.
enum class Column { Vendor, Model, Name, Count };

constexpr int kMinimumWidth = 520;

// Device-given source names are English; the common ones are shown in the program's language.
QString SourceLabel(const QString &source)
{
    const auto has = [&source](const char *word) {
        return source.contains(QLatin1String(word), Qt::CaseInsensitive);
    };
    // The tests run from narrow to broad: "ADF Duplex" also contains "adf", so it would read as a
    // plain feeder if that test came first.
    if (has("duplex"))
        return QStringLiteral("自動進紙器（雙面）");
    if ((has("adf") || has("feeder")) && has("back"))
        return QStringLiteral("自動進紙器（背面）");
    if ((has("adf") || has("feeder")) && has("front"))
        return QStringLiteral("自動進紙器（正面）");
    if (has("adf") || has("feeder"))
        return QStringLiteral("自動進紙器");
    if (has("flatbed") || has("document table"))
        return QStringLiteral("平台");
    if (has("transparen") || has("tma"))
        return QStringLiteral("透射稿配件");
    if (has("negative"))
        return QStringLiteral("負片");
    if (has("slide"))
        return QStringLiteral("正片");
    // A name with none of these words is shown as the device gives it.
    return source;
}

QString ModeLabel(ColorMode mode)
{
    switch (mode) {
    case ColorMode::Color:
        return QStringLiteral("彩色");
    case ColorMode::Gray:
        return QStringLiteral("灰階");
    case ColorMode::Lineart:
        return QStringLiteral("黑白（線條）");
    }
    return {};
}

QString DeviceDefaultLabel()
{
    return QStringLiteral("裝置預設");
}

// A box for a setting the device does not offer: the device's default alone, disabled, keeping the
// value wanted.
void ShowDeviceDefault(QComboBox *box, const QVariant &kept)
{
    box->clear();
    box->addItem(DeviceDefaultLabel(), kept);
    // The disabled state doubles as data: ChoicesShown, UpdateNote and SelectedSettings read it to
    // tell that the device offers no such choice.
    box->setEnabled(false);
}

QString WholeBedLabel()
{
    return QStringLiteral("整個掃描平台");
}

// Rounding comes first and the 'g' format then drops trailing zeros: 296.96 becomes 2969.6, 2970
// and finally "297", while 215.9 stays "215.9".
QString Millimetres(double width, double height)
{
    // A tenth of a millimetre is all a sheet's size needs; 297.0 shows as 297.
    const auto side = [](double mm) { return QString::number(std::round(mm * 10) / 10, 'g', 6); };
    return QStringLiteral("%1 × %2 公釐").arg(side(width), side(height));
}

// An area without a sheet of its own is the whole bed, labelled with its size only when both sides
// are known. A paper size is labelled with its own size, or with the part that gets scanned when
// the bed cuts it short.
QString AreaLabel(ScanArea area, const DeviceCapabilities &caps)
{
    const bool bedKnown = caps.bedWidthMm > 0 && caps.bedHeightMm > 0;
    const auto sheet = SheetOf(area);
    if (!sheet)
        return bedKnown ? QStringLiteral("%1（%2）")
                              .arg(WholeBedLabel(), Millimetres(caps.bedWidthMm, caps.bedHeightMm))
                        : WholeBedLabel();
    const SheetSize covered = AreaOnBed(area, caps.bedWidthMm, caps.bedHeightMm);
    // Many beds stop a fraction of a millimetre short of A4 or Letter; that is not worth a warning.
    constexpr double kNegligibleMm = 0.5;
    // For Legal, 355.6 mm long, a covered height of 297 mm is below 355.1 and gives the warning.
    // For A4, 210 mm wide, a covered width of 209.7 mm is not below 209.5 and passes.
    if (covered.widthMm < sheet->widthMm - kNegligibleMm ||
        covered.heightMm < sheet->heightMm - kNegligibleMm)
        return QStringLiteral("%1（掃描平台放不下整張，只掃描 %2）")
            .arg(PaperName(area), Millimetres(covered.widthMm, covered.heightMm));
    return QStringLiteral("%1（%2）").arg(PaperName(area), Millimetres(sheet->widthMm, sheet->heightMm));
}

QString LineartFromGrayNote()
{
    return QStringLiteral("這台掃描器沒有黑白模式：選黑白時會以灰階掃描，再把比中間灰色暗的點變成黑色。");
}

} // namespace

// Gives nothing when the dialog is cancelled, and then saves nothing either. `warn` must hold a
// callable, as it is called without a check.
std::optional<ScanSettings> SourceDialog::Choose(QWidget *parent, const ScanSettings &current,
                                                 const std::function<void(const QString &)> &warn,
                                                 const QString &settingsPath)
{
    SourceDialog dialog(current, parent);
    const int answer = dialog.exec();
    // Closing the window does not stop a running worker, and its result handler still uses the
    // dialog. OK is enabled only while idle, so this wait matters mainly after Cancel.
    dialog.WaitUntilIdle();
    if (answer != QDialog::Accepted)
        return std::nullopt;

    const ScanSettings chosen = dialog.SelectedSettings();
    // A failed save does not undo the choice: the caller is warned and still gets the settings.
    if (const QString warning = StoreChoice(chosen, settingsPath); !warning.isEmpty())
        warn(warning);
    return chosen;
}

SourceDialog::SourceDialog(const ScanSettings &current, QWidget *parent)
    : QDialog(parent), m_wanted(current), m_devices(new QTreeWidget(this)), m_status(new QLabel(this)),
      m_busy(new QProgressBar(this)), m_refresh(new QPushButton(QStringLiteral("重新整理(&R)"), this)),
      m_source(new QComboBox(this)), m_mode(new QComboBox(this)), m_resolution(new QComboBox(this)),
      m_area(new QComboBox(this)), m_note(new QLabel(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QStringLiteral("選擇掃描器"));
    setMinimumWidth(kMinimumWidth);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(BuildDeviceList());
    layout->addWidget(m_devices, 1);
    layout->addLayout(BuildStatusRow());
    layout->addWidget(BuildSettingsBox());
    layout->addWidget(BuildButtons());
    SetTabOrder();

    // The boxes still show the device being left, so they are read before ProbeSelectedDevice
    // clears them. In the other order the user's changes would be lost.
    connect(m_devices, &QTreeWidget::currentItemChanged, this, [this] {
        RememberChoices();
        ProbeSelectedDevice();
    });

    m_devices->setFocus();
    // Comes last because it clears the boxes and switches the buttons, which the Build methods
    // have to set up first.
    Refresh();
}

// Sets up the list but returns only its label; the constructor adds the two to the layout one
// after the other. The buddy link lets the label's shortcut move the focus to the list.
QLabel *SourceDialog::BuildDeviceList()
{
    m_devices->setObjectName(QStringLiteral("devices"));
    m_devices->setColumnCount(static_cast<int>(Column::Count));
    m_devices->setHeaderLabels(
        {QStringLiteral("製造商"), QStringLiteral("型號"), QStringLiteral("裝置名稱")});
    m_devices->setRootIsDecorated(false);
    m_devices->setUniformRowHeights(true);
    m_devices->setAllColumnsShowFocus(true);
    m_devices->header()->setStretchLastSection(true);
    m_devices->setAccessibleName(QStringLiteral("掃描器清單"));
    auto *devicesLabel = new QLabel(QStringLiteral("掃描器(&D)："), this);
    devicesLabel->setBuddy(m_devices);
    return devicesLabel;
}

QHBoxLayout *SourceDialog::BuildStatusRow()
{
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    m_busy->setObjectName(QStringLiteral("busy"));
    // An empty range makes the bar show endless activity instead of a percentage, as neither a
    // listing nor a probe reports how far it is.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setAccessibleName(QStringLiteral("忙碌中"));
    m_refresh->setObjectName(QStringLiteral("refresh"));
    m_refresh->setAccessibleName(QStringLiteral("重新整理掃描器清單"));
    connect(m_refresh, &QPushButton::clicked, this, &SourceDialog::Refresh);

    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_busy);
    statusRow->addWidget(m_refresh);
    return statusRow;
}

QGroupBox *SourceDialog::BuildSettingsBox()
{
    m_source->setObjectName(QStringLiteral("source"));
    m_source->setAccessibleName(QStringLiteral("來源"));
    m_mode->setObjectName(QStringLiteral("mode"));
    m_mode->setAccessibleName(QStringLiteral("色彩模式"));
    m_resolution->setObjectName(QStringLiteral("resolution"));
    m_resolution->setAccessibleName(QStringLiteral("解析度"));
    m_area->setObjectName(QStringLiteral("area"));
    m_area->setAccessibleName(QStringLiteral("掃描範圍"));
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setWordWrap(true);
    m_note->hide();
    connect(m_mode, &QComboBox::currentIndexChanged, this, &SourceDialog::UpdateNote);

    auto *settingsBox = new QGroupBox(QStringLiteral("掃描設定"), this);
    auto *form = new QFormLayout(settingsBox);
    // The letters after & are keyboard shortcuts and must differ across the window: D and R are
    // already used by the device list and the refresh button.
    const std::array<std::pair<QString, QWidget *>, 4> rows = {{
        {QStringLiteral("來源(&S)："), m_source},
        {QStringLiteral("模式(&M)："), m_mode},
        {QStringLiteral("解析度(&E)："), m_resolution},
        {QStringLiteral("掃描範圍(&A)："), m_area},
    }};
    for (const auto &[text, field] : rows) {
        auto *label = new QLabel(text, settingsBox);
        label->setBuddy(field);
        form->addRow(label, field);
    }
    form->addRow(m_note);
    return settingsBox;
}

// The texts are set by hand so that they do not depend on a Qt translation being loaded. Accept
// and reject end the exec() call in Choose, whose answer decides whether anything is saved.
QDialogButtonBox *SourceDialog::BuildButtons()
{
    m_buttons->setObjectName(QStringLiteral("buttons"));
    QPushButton *ok = m_buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("確定"));
    ok->setAccessibleName(QStringLiteral("確定"));
    QPushButton *cancel = m_buttons->button(QDialogButtonBox::Cancel);
    cancel->setText(QStringLiteral("取消"));
    cancel->setAccessibleName(QStringLiteral("取消"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return m_buttons;
}

void SourceDialog::SetTabOrder()
{
    const std::array<QWidget *, 8> order = {m_devices,
                                            m_refresh,
                                            m_source,
                                            m_mode,
                                            m_resolution,
                                            m_area,
                                            m_buttons->button(QDialogButtonBox::Ok),
                                            m_buttons->button(QDialogButtonBox::Cancel)};
    // Each call links one widget to the next, so the pairs must be joined from the front; eight
    // widgets take seven calls.
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

// The result handlers capture this object, so the wait has to come before its members and child
// widgets are destroyed.
SourceDialog::~SourceDialog()
{
    WaitForBackgroundTasks(this);
}

void SourceDialog::Refresh()
{
    // Only a listing blocks another one. A refresh during a probe is allowed: the selection is
    // then empty, so ShowCapabilities drops the late result.
    if (m_listing)
        return;
    RememberChoices();
    // The button is disabled while listing; the keyboard focus must not fall out of the window.
    if (m_refresh->hasFocus())
        m_devices->setFocus();
    m_listing = true;
    {
        // Clearing the list changes the current item, which would run the selection handler; the
        // boxes are cleared once, explicitly, below.
        const QSignalBlocker blocker(m_devices);
        m_devices->clear();
    }
    ClearCapabilities();
    SetStatus(QStringLiteral("正在尋找掃描器，請稍候…"));
    UpdateState();
    RunInBackground(this, LookUpDevices, [this](const DeviceListing &listing) { ShowDevices(listing); });
}

void SourceDialog::ShowDevices(const DeviceListing &listing)
{
    m_listing = false;
    QTreeWidgetItem *wanted = nullptr;
    {
        // Adding and selecting rows must not start a probe for a passing selection. The one probe
        // needed is started by hand at the end.
        const QSignalBlocker blocker(m_devices);
        for (const DeviceInfo &device : listing.devices) {
            auto *item = new QTreeWidgetItem(m_devices, {device.vendor, device.model, device.name});
            if (device.name == m_wanted.deviceName)
                wanted = item;
        }
        // When the wanted device is not listed, the first row is taken. In an empty list
        // topLevelItem gives null, so nothing is selected and SelectedDevice returns an empty
        // string.
        if (!wanted)
            wanted = m_devices->topLevelItem(0);
        m_devices->setCurrentItem(wanted);
    }
    // The last column is left out because the header stretches it over the remaining width.
    for (int column = 0; column < static_cast<int>(Column::Count) - 1; ++column)
        m_devices->resizeColumnToContents(column);

    if (!listing.error.isEmpty())
        SetStatus(QStringLiteral("無法取得掃描器清單：") + listing.error);
    else if (listing.devices.empty())
        SetStatus(QStringLiteral("找不到掃描器。請確認掃描器已連接並開啟，再按「重新整理」。"));
    else
        SetStatus(QStringLiteral("找到 %1 台掃描器。").arg(listing.devices.size()));
    ProbeSelectedDevice();
    UpdateState();
}

// Empty lists make each Fill method show the disabled device default, with the wanted value kept
// as its data. With m_capabilitiesKnown false, RememberChoices leaves m_wanted alone until a probe
// succeeds.
void SourceDialog::ClearCapabilities()
{
    m_capabilitiesKnown = false;
    FillSources({});
    FillModes({});
    FillResolutions({});
    FillAreas({});
    m_lineartFromGray = false;
    UpdateNote();
}

void SourceDialog::ProbeSelectedDevice()
{
    ClearCapabilities();
    const QString device = SelectedDevice();
    // During a listing there is nothing to probe yet; ShowDevices calls this method again once the
    // rows are in.
    if (m_probing || m_listing || device.isEmpty()) {
        // A probe that is running re-checks the selection when it ends.
        UpdateState();
        return;
    }
    m_probing = true;
    UpdateState();
    // The worker gets its own copy of the name, since widgets may only be read on the
    // user-interface thread. The second function handles the result back on that thread.
    RunInBackground(
        this, [device] { return ProbeDevice(device); },
        [this](const DeviceProbe &probe) { ShowCapabilities(probe); });
}

void SourceDialog::ShowCapabilities(const DeviceProbe &probe)
{
    m_probing = false;
    // If the user moves from device A to B while A is being probed, B's request returned early.
    // A's result then arrives, does not match the selection and is dropped, and B is probed now.
    if (probe.device != SelectedDevice()) {
        ProbeSelectedDevice();
        return;
    }
    // After an error this stays false, yet OK is enabled again: the device can still be chosen,
    // and SelectedSettings then passes on m_wanted as it is.
    m_capabilitiesKnown = probe.error.isEmpty();
    FillSources(probe.capabilities.sources);
    FillModes(probe.capabilities.modes);
    FillResolutions(probe.capabilities.resolutions);
    FillAreas(probe.capabilities);
    m_lineartFromGray = probe.capabilities.lineartFromGray;
    // Needed although the mode box also triggers it: those signals came before the box was enabled
    // or disabled and before m_lineartFromGray was set.
    UpdateNote();
    if (!probe.error.isEmpty())
        SetStatus(QStringLiteral("無法讀取掃描器「%1」的設定：%2").arg(probe.device, probe.error));
    UpdateState();
}

void SourceDialog::RememberChoices()
{
    // Without known capabilities the boxes hold placeholders, not choices.
    if (m_capabilitiesKnown)
        m_wanted = ChoicesShown(m_wanted);
}

// Works on a copy and overwrites only what an enabled box shows, so the device name passes through
// unchanged.
ScanSettings SourceDialog::ChoicesShown(ScanSettings settings) const
{
    // A disabled box shows the device's default, which leaves the setting as it was.
    if (m_source->isEnabled())
        settings.source = m_source->currentData().toString();
    if (m_mode->isEnabled())
        settings.mode = static_cast<ColorMode>(m_mode->currentData().toInt());
    if (m_resolution->isEnabled())
        settings.resolution = m_resolution->currentData().toInt();
    if (m_area->isEnabled())
        settings.area = static_cast<ScanArea>(m_area->currentData().toInt());
    return settings;
}

void SourceDialog::FillSources(const QStringList &sources)
{
    if (sources.isEmpty())
        return ShowDeviceDefault(m_source, QString());
    m_source->clear();
    QStringList labels;
    for (const QString &source : sources)
        labels.append(SourceLabel(source));
    for (int i = 0; i < sources.size(); ++i) {
        // Two sources that read alike ("Automatic Document Feeder(left aligned)" and "(centrally
        // aligned)") keep the device's own name beside ours, so each can be told apart.
        const bool alike = labels.count(labels[i]) > 1;
        m_source->addItem(alike ? QStringLiteral("%1（%2）").arg(labels[i], sources[i]) : labels[i],
                          sources[i]);
    }
    // findData gives -1 when the device lacks the wanted source, and max turns that into 0, the
    // first source it lists.
    m_source->setCurrentIndex(std::max(0, m_source->findData(m_wanted.source)));
    m_source->setEnabled(true);
}

void SourceDialog::FillModes(const QList<ColorMode> &modes)
{
    if (modes.isEmpty())
        return ShowDeviceDefault(m_mode, static_cast<int>(m_wanted.mode));
    m_mode->clear();
    // The mode is stored as an int, the form in which findData looks it up and ChoicesShown casts
    // it back.
    for (ColorMode mode : modes)
        m_mode->addItem(ModeLabel(mode), static_cast<int>(mode));
    m_mode->setCurrentIndex(std::max(0, m_mode->findData(static_cast<int>(m_wanted.mode))));
    m_mode->setEnabled(true);
}

void SourceDialog::FillResolutions(const QList<int> &resolutions)
{
    if (resolutions.isEmpty())
        return ShowDeviceDefault(m_resolution, m_wanted.resolution);
    m_resolution->clear();
    int nearest = 0;
    for (int i = 0; i < resolutions.size(); ++i) {
        m_resolution->addItem(QStringLiteral("%1 dpi").arg(resolutions[i]), resolutions[i]);
        // Strictly smaller, so a tie keeps the earlier entry, which is the lower one in an
        // ascending list: with 150 wanted and 100, 200 and 300 offered, both 100 and 200 are 50
        // away and 100 is selected.
        if (std::abs(resolutions[i] - m_wanted.resolution) <
            std::abs(resolutions[nearest] - m_wanted.resolution))
            nearest = i;
    }
    m_resolution->setCurrentIndex(nearest);
    m_resolution->setEnabled(true);
}

// Takes the whole capabilities rather than the areas alone, because AreaLabel needs the bed size
// to tell whether a sheet fits.
void SourceDialog::FillAreas(const DeviceCapabilities &capabilities)
{
    if (capabilities.areas.isEmpty())
        return ShowDeviceDefault(m_area, static_cast<int>(m_wanted.area));
    m_area->clear();
    for (ScanArea area : capabilities.areas)
        m_area->addItem(AreaLabel(area, capabilities), static_cast<int>(area));
    m_area->setCurrentIndex(std::max(0, m_area->findData(static_cast<int>(m_wanted.area))));
    m_area->setEnabled(true);
}

void SourceDialog::UpdateNote()
{
    // The enabled check matters: a disabled mode box still carries the wanted mode as its data,
    // which may be lineart although the user can choose nothing there.
    const bool fromGray = m_lineartFromGray && m_mode->isEnabled() &&
                          m_mode->currentData().toInt() == static_cast<int>(ColorMode::Lineart);
    m_note->setText(fromGray ? LineartFromGrayNote() : QString());
    m_note->setAccessibleName(m_note->text());
    m_note->setVisible(fromGray);
}

void SourceDialog::SetStatus(const QString &text)
{
    m_status->setText(text);
    // The accessible name follows the text, so that a screen reader gets the current status.
    m_status->setAccessibleName(text);
}

// Derives the widgets' state from the two flags and the selection, so it has to run after a change
// to any of them. OK needs a selected device and no work in progress, but not a successful probe.
void SourceDialog::UpdateState()
{
    const bool busy = m_listing || m_probing;
    m_busy->setVisible(busy);
    m_refresh->setEnabled(!m_listing);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!busy && !SelectedDevice().isEmpty());
}

// Returns the name SANE knows the device by, taken from the Name column, or an empty string when
// no row is current.
QString SourceDialog::SelectedDevice() const
{
    const QTreeWidgetItem *item = m_devices->currentItem();
    return item ? item->text(static_cast<int>(Column::Name)) : QString();
}

ScanSettings SourceDialog::SelectedSettings() const
{
    // With no successful probe there is nothing to check the choices against, so the wanted
    // source, mode, resolution and area go out unchanged under the selected device's name.
    if (!m_capabilitiesKnown) {
        ScanSettings settings = m_wanted;
        settings.deviceName = SelectedDevice();
        return settings;
    }
    ScanSettings settings = ChoicesShown(m_wanted);
    settings.deviceName = SelectedDevice();
    // A device that offers no sources scans from its own: the source wanted elsewhere is kept only
    // for a device that offers it.
    if (!m_source->isEnabled())
        settings.source.clear();
    return settings;
}

bool SourceDialog::IsBusy() const
{
    return m_listing || m_probing;
}

// Must run on the user-interface thread: the flags are cleared by result handlers delivered
// through its event loop, so a plain wait would never end. User input is held back so that no
// click starts new work, and waiting for events avoids a busy loop.
void SourceDialog::WaitUntilIdle()
{
    // A finished worker posts its result to this thread, which wakes the wait; the result may
    // start another worker (a probe for a selection that changed meanwhile), hence the loop.
    while (IsBusy())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace scan
