// The system's type-library wrappers and the controls' interface headers each declare the controls'
// ids, as the two sides of a control meet only through them. Here the two sides are held to agree:
// the dispatch ids at compile time, the class and interface ids when the test runs.

#include "ImgEditInterface.h"
#include "ImgeditLibCtl_TLB.h"
#include "ScanInterface.h"
#include "ScanLibCtl_TLB.h"

#include <QTest>

namespace
{

template <typename System, typename Control> constexpr bool Same(System system, Control control)
{
    return static_cast<automation::DispId>(system) == static_cast<automation::DispId>(control);
}

using ScanLibCtl_TLB::ImgScanDispId;
static_assert(Same(ImgScanDispId::Image, scan::DispId::Image));
static_assert(Same(ImgScanDispId::Zoom, scan::DispId::Zoom));
static_assert(Same(ImgScanDispId::PrepareScanner, scan::DispId::PrepareScanner));
static_assert(Same(ImgScanDispId::RunScan, scan::DispId::RunScan));
static_assert(Same(ImgScanDispId::ReleaseScanner, scan::DispId::ReleaseScanner));
static_assert(Same(ImgScanDispId::ScannerReady, scan::DispId::ScannerReady));
static_assert(Same(ImgScanDispId::ChooseSource, scan::DispId::ChooseSource));

using ImgeditLibCtl_TLB::ImgEditDispId;
static_assert(Same(ImgEditDispId::Zoom, imgedit::DispId::Zoom));
static_assert(Same(ImgEditDispId::FlipDisplayedImage, imgedit::DispId::FlipDisplayedImage));
static_assert(Same(ImgEditDispId::RotateDisplayedImage, imgedit::DispId::RotateDisplayedImage));
static_assert(Same(ImgEditDispId::WriteDisplayedImage, imgedit::DispId::WriteDisplayedImage));

} // namespace

class ControlIdsTest : public QObject
{
    Q_OBJECT
  private slots:
    // QUuid is made from its text at run time, so the class and interface ids are compared here.
    void systemAndControlNameTheSameIds_data()
    {
        QTest::addColumn<QUuid>("system");
        QTest::addColumn<QUuid>("control");
        QTest::newRow("scan control's class") << ScanLibCtl_TLB::CLASS_ImgScan << scan::ClassId;
        QTest::newRow("scan control's dispatch interface")
            << ScanLibCtl_TLB::DIID__DImgScan << scan::DispatchIid;
        QTest::newRow("scan control's events") << ScanLibCtl_TLB::DIID__DImgScanEvents << scan::EventIid;
        QTest::newRow("edit control's class") << ImgeditLibCtl_TLB::CLASS_ImgEdit << imgedit::ClassId;
        QTest::newRow("edit control's dispatch interface")
            << ImgeditLibCtl_TLB::DIID__DImgEdit << imgedit::DispatchIid;
        QTest::newRow("edit control's events")
            << ImgeditLibCtl_TLB::DIID__DImgEditEvents << imgedit::EventIid;
    }

    void systemAndControlNameTheSameIds()
    {
        QFETCH(QUuid, system);
        QFETCH(QUuid, control);
        QVERIFY(!system.isNull());
        QCOMPARE(system, control);
    }
};

QTEST_GUILESS_MAIN(ControlIdsTest)
#include "tst_control_ids.moc"
