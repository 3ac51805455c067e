// The view on screens of every density: what its device pixels show of the file in each orientation,
// where the keys take it, and how much memory it keeps. The same tests run at device pixel ratios 1,
// 1.5 and 2 (QT_SCALE_FACTOR, set by ctest), each expecting what that ratio should show.

#include "ControlCall.h"
#include "ImgEditControl.h"
#include "ImgEditInterface.h"
#include "Jumble.h"
#include "TestFiles.h"
#include "ViewShot.h"

#include "BmpReader.h"
#include "ReducedRead.h"
#include "ShownFile.h"

#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using automation::HResult;
using automation::InvokeKind;
using automation::S_OK;
using automation::Variant;
using imgedit::DispId;

namespace
{

// The edit control in a window, showing a file at 50 % as F2 leaves it.
struct ShownPage {
    QWidget window;
    imgedit::ImgEditControl control{nullptr};
    imgedit::ImageView *view = nullptr;

    ShownPage(const QString &path, QSize viewSize, float zoom = 50.0f)
    {
        window.resize(viewSize);
        view = static_cast<imgedit::ImageView *>(control.Activate(&window));
        view->resize(viewSize);
        window.show();
        Invoke(control, DispId::Zoom, InvokeKind::PropertyPut, {Variant::R4(zoom)});
        Invoke(control, DispId::Image, InvokeKind::PropertyPut, {Variant::BStr(path)});
        status = Invoke(control, DispId::Display, InvokeKind::Method).status;
    }

    // F3 and F4, as the main window calls them.
    void Flip() { Invoke(control, DispId::FlipDisplayedImage, InvokeKind::Method); }
    void Rotate() { Invoke(control, DispId::RotateDisplayedImage, InvokeKind::Method, {Variant::Omitted()}); }

    HResult status;
};

// The file's page averaged down to `size` by the raster layer's own whole-page reduction, which its
// tests hold to the exact area mean.
QImage Reduced(const QString &path, QSize size)
{
    imgedit::ShownFile file(QFile::encodeName(path).toStdString());
    QImage reduced(size, QImage::Format_RGB32);
    const auto rows = file.Rows();
    raster::ReadReduced(*rows, file.Format(),
                        {reduced.bits(), std::size_t(reduced.bytesPerLine()), size.width(), size.height(),
                         raster::ReducedPixels::Bgrx32});
    return reduced;
}

QImage Turned(const QImage &image, int quarterTurns)
{
    return image.transformed(QTransform().rotate(90.0 * quarterTurns)).convertToFormat(QImage::Format_RGB32);
}

} // namespace

class ImageViewTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    double ratio = 1.0;

  private slots:
    void initTestCase()
    {
        QWidget probe;
        ratio = probe.devicePixelRatioF();
        qInfo("device pixel ratio %g", ratio);
    }

    void devicePixelsShowTheFileInEachOrientation_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("turns"); // F3 as "f", F4 as "r"
        QTest::addColumn<int>("quarterTurns");
        const struct {
            const char *name;
            QImage::Format format;
        } kinds[] = {{"lineart", QImage::Format_Mono},
                     {"grey", QImage::Format_Grayscale8},
                     {"colour", QImage::Format_RGB888}};
        const struct {
            const char *name;
            const char *turns;
            int quarterTurns;
        } orientations[] = {{"after F2", "", 0},
                            {"after F3", "f", 2},
                            {"after F4", "r", 1},
                            {"after F3 and F4", "fr", 3},
                            {"after F4 four times", "rrrr", 0}};
        for (const auto &kind : kinds)
            for (const auto &orientation : orientations)
                QTest::addRow("%s %s", kind.name, orientation.name)
                    << int(kind.format) << QString::fromLatin1(orientation.turns) << orientation.quarterTurns;
    }
    void devicePixelsShowTheFileInEachOrientation()
    {
        QFETCH(int, format);
        QFETCH(QString, turns);
        QFETCH(int, quarterTurns);
        // Odd sides, so that halving and three quarters both round, and wider than a tile.
        const QSize size(613, 417);
        QVERIFY(Jumble(size.width(), size.height(), QImage::Format(format)).save(Path("page.bmp")));
        ShownPage shown(Path("page.bmp"), QSize(420, 420));
        QCOMPARE(shown.status, S_OK);
        QVERIFY(!viewshot::DrawnPage(shown.view).isNull());
        for (const QChar turn : turns)
            turn == QLatin1Char('f') ? shown.Flip() : shown.Rotate();

        const QImage page = viewshot::DrawnPage(shown.view);
        QImage expected;
        if (ratio == 2.0) {
            // 50 % on a screen of twice the density: each scan pixel is one device pixel.
            expected = Turned(QImage(Path("page.bmp")), quarterTurns);
        } else {
            const double factor = 0.5 * ratio;
            expected = Turned(Reduced(Path("page.bmp"), QSize(int(std::lround(size.width() * factor)),
                                                              int(std::lround(size.height() * factor)))),
                              quarterTurns);
        }
        QCOMPARE(page.size(), expected.size());
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixel(x, y) != expected.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("device pixel %1, %2 is %3, the file gives %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(page.pixel(x, y), 8, 16)
                                         .arg(expected.pixel(x, y), 8, 16)));
    }

    void keysScrollToEachCornerInEachOrientation()
    {
        // White paper with a square of its own grey in each corner, as a device draws which way is up.
        QImage file(900, 700, QImage::Format_Grayscale8);
        file.fill(255);
        const struct {
            int x, y, grey;
        } marks[] = {{0, 0, 0}, {1, 0, 60}, {0, 1, 120}, {1, 1, 180}};
        for (const auto &mark : marks)
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x)
                    file.scanLine(mark.y ? file.height() - 1 - y : y)[mark.x ? file.width() - 1 - x : x] =
                        uchar(mark.grey);
        QVERIFY(file.save(Path("marked.bmp")));
        ShownPage shown(Path("marked.bmp"), QSize(200, 150));
        imgedit::ImageView *view = shown.view;
        QScrollBar *across = view->horizontalScrollBar();
        QScrollBar *down = view->verticalScrollBar();
        for (int quarterTurns = 0; quarterTurns < 4; ++quarterTurns) {
            const QImage turned = file.transformed(QTransform().rotate(90.0 * quarterTurns));
            for (const bool right : {false, true})
                for (const bool bottom : {false, true}) {
                    QTest::keyClick(view, bottom ? Qt::Key_End : Qt::Key_Home);
                    QCOMPARE(down->value(), bottom ? down->maximum() : 0);
                    for (int i = 0; i < 2000 && across->value() != (right ? across->maximum() : 0); ++i)
                        QTest::keyClick(view, right ? Qt::Key_Right : Qt::Key_Left);
                    QCOMPARE(across->value(), right ? across->maximum() : 0);
                    const QImage shot = viewshot::DrawnViewport(view);
                    QVERIFY(!shot.isNull());
                    const int expected =
                        qGray(turned.pixel(right ? turned.width() - 1 : 0, bottom ? turned.height() - 1 : 0));
                    const QPoint corner(right ? shot.width() - 1 : 0, bottom ? shot.height() - 1 : 0);
                    QVERIFY2(qGray(shot.pixel(corner)) == expected,
                             qPrintable(QStringLiteral("%1 quarter turns, corner %2, %3: grey %4, not %5")
                                            .arg(quarterTurns)
                                            .arg(corner.x())
                                            .arg(corner.y())
                                            .arg(qGray(shot.pixel(corner)))
                                            .arg(expected)));
                    // Just inside the mark's square, paper.
                    const int inset = int(std::lround(20 * 0.5 * ratio)) + 2;
                    const QPoint paper(right ? corner.x() - inset : inset,
                                       bottom ? corner.y() - inset : inset);
                    QCOMPARE(qGray(shot.pixel(paper)), 255);
                }
            shown.Rotate();
        }
    }

    void memoryStaysUnderTwoScreensAt1200DpiColour()
    {
        // An A4 page at 1200 dpi in colour, some 400 MB: a file with holes, so the test writes only its
        // headers and the view reads what it shows.
        constexpr int kWidth = 9921, kHeight = 14031;
        QImage header(kWidth, 1, QImage::Format_RGB888);
        header.fill(Qt::white);
        QVERIFY(header.save(Path("small.bmp")));
        QByteArray bytes = ReadAll(Path("small.bmp")).left(54);
        const qint64 stride = (qint64(kWidth) * 24 + 31) / 32 * 4;
        for (int i = 0; i < 4; ++i) {
            bytes[2 + i] = char(quint32(54 + stride * kHeight) >> (8 * i));
            bytes[22 + i] = char(quint32(kHeight) >> (8 * i));
            bytes[34 + i] = char(quint32(stride * kHeight) >> (8 * i));
        }
        QFile big(Path("1200dpi.bmp"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QCOMPARE(big.write(bytes), qint64(54));
        QVERIFY(big.resize(54 + stride * kHeight));
        big.close();

        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        ShownPage shown(Path("1200dpi.bmp"), screen);
        QCOMPARE(shown.status, S_OK);
        imgedit::ImageView *view = shown.view;
        const std::size_t bound =
            std::size_t(screen.width() * ratio) * std::size_t(screen.height() * ratio) * 4 * 2 +
            (std::size_t{16} << 20);
        std::size_t most = 0;
        const auto look = [&] {
            QVERIFY(!viewshot::DrawnViewport(view).isNull());
            most = std::max(most, view->HeldBytes());
        };
        for (int quarterTurns = 0; quarterTurns < 4; ++quarterTurns) {
            for (const Qt::Key key : {Qt::Key_Home, Qt::Key_PageDown, Qt::Key_End, Qt::Key_PageUp}) {
                QTest::keyClick(view, key);
                look();
            }
            shown.Rotate();
            look();
        }
        QVERIFY2(most <= bound, qPrintable(QStringLiteral("%1 bytes held, %2 allowed").arg(most).arg(bound)));
        QVERIFY(most > 0);
    }

    // What reaches the window, not a fresh rendering of the view: each pixel is painted once, by the
    // page or by the background, so a smaller page after a larger one must leave nothing of it behind.
    void aSmallerPageLeavesNothingOfTheLastOneAroundIt()
    {
        QVERIFY(Jumble(900, 700, QImage::Format_RGB888).save(Path("large.bmp")));
        QVERIFY(Jumble(120, 90, QImage::Format_RGB888).save(Path("small.bmp")));
        ShownPage shown(Path("large.bmp"), QSize(300, 240));
        imgedit::ImageView *view = shown.view;
        QVERIFY(!viewshot::DrawnViewport(view).isNull());
        Invoke(shown.control, DispId::Image, InvokeKind::PropertyPut, {Variant::BStr(Path("small.bmp"))});
        QCOMPARE(Invoke(shown.control, DispId::Display, InvokeKind::Method).status, S_OK);
        const QImage rendered = viewshot::DrawnViewport(view);
        QVERIFY(!rendered.isNull());

        // The window gets its pixels once the updates the tiles asked for are painted.
        const QPoint at = view->viewport()->mapTo(view->window(), QPoint(0, 0));
        const QRect page = view->PageRect();
        QImage painted;
        const bool arrived = QTest::qWaitFor(
            [&] {
                painted = view->screen()
                              ->grabWindow(view->window()->winId(), at.x(), at.y(), view->viewport()->width(),
                                           view->viewport()->height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
                return painted.size() != rendered.size() || painted.copy(page) == rendered.copy(page);
            },
            30000);
        if (painted.size() != rendered.size())
            QSKIP("the platform grabs a scaled window at other than its device pixels");
        QVERIFY2(arrived, "the page never reached the window");
        QVERIFY(page.width() < rendered.width() && page.height() < rendered.height());
        const QRgb background = view->viewport()->palette().color(QPalette::Dark).rgb();
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x) {
                const QRgb expected = page.contains(x, y) ? rendered.pixel(x, y) : background;
                if (painted.pixel(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("device pixel %1, %2 is %3, not %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(painted.pixel(x, y), 8, 16)
                                         .arg(expected, 8, 16)));
            }
    }

    void fileCutShortUnderTheViewShowsWhatItCanAndSaysSoOnce()
    {
        // Narrow enough that every tile of it fits the view's cache at any density: the top drawn before
        // the cut must still be held when the view scrolls back to it.
        const QImage file = Jumble(100, 1600, QImage::Format_Grayscale8);
        QVERIFY(file.save(Path("cut.bmp")));
        ShownPage shown(Path("cut.bmp"), QSize(340, 200), 100.0f);
        imgedit::ImageView *view = shown.view;
        const QImage top = viewshot::DrawnPage(view);
        QVERIFY(!top.isNull());
        QVERIFY(view->ReadFailure().isEmpty());

        // Another program cuts the file to its first few hundred rows, stored last (a bottom-up file).
        QVERIFY(QFile::resize(Path("cut.bmp"), 1078 + 100 * 400));
        for (const Qt::Key key : {Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_End}) {
            QTest::keyClick(view, key);
            QVERIFY(!viewshot::DrawnViewport(view).isNull());
        }
        QVERIFY2(view->ReadFailure().contains(QStringLiteral("檔案不完整或無法讀取")),
                 qPrintable(view->ReadFailure()));
        QVERIFY(view->ReadFailure().contains(Path("cut.bmp")));
        int shownLabels = 0;
        for (const QLabel *label : view->findChildren<QLabel *>())
            shownLabels += label->isVisible();
        QCOMPARE(shownLabels, 1);

        // What the file still holds is drawn from it: its last stored rows are the page's bottom.
        const QImage bottom = viewshot::DrawnPage(view);
        if (ratio == 1.0)
            QCOMPARE(bottom.copy(0, bottom.height() - 100, 100, 100),
                     Turned(file, 0).copy(0, file.height() - 100, 100, 100));
        // And the top, drawn before the cut, scrolls back as it was, below the message.
        QTest::keyClick(view, Qt::Key_Home);
        const int below = int(std::lround((view->findChild<QLabel *>()->height() + 1) * ratio));
        QCOMPARE(viewshot::DrawnPage(view).copy(0, below, top.width(), top.height() - below),
                 top.copy(0, below, top.width(), top.height() - below));
    }
};

QTEST_MAIN(ImageViewTest)
#include "tst_imageview.moc"
