// The drawing threads behind the view: a tile the view has asked for is drawn once, whether the view
// asks for it again while it is being drawn or while it is on its way, until the view has taken it.

#include "TileRenderer.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <map>
#include <mutex>

namespace
{

using Drawn = std::pair<const imgedit::TiledPage *, imgedit::TileCache::Key>;

// Counts each tile delivered, of each page, and lets the test wait for one.
class Deliveries
{
  public:
    void Add(const imgedit::DrawnTile &tile)
    {
        {
            const std::lock_guard lock(m_mutex);
            ++m_counts[{tile.page.get(), tile.key}];
        }
        m_arrived.notify_all();
    }

    bool WaitFor(const Drawn &tile, int times)
    {
        std::unique_lock lock(m_mutex);
        return m_arrived.wait_for(lock, std::chrono::seconds(30), [&] { return m_counts[tile] >= times; });
    }

    std::map<Drawn, int> Counts()
    {
        const std::lock_guard lock(m_mutex);
        return m_counts;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::map<Drawn, int> m_counts;
};

} // namespace

class TileRendererTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

  private slots:
    void aTileIsDrawnAgainOnlyOnceTheViewHasTakenIt()
    {
        QImage page(1200, 900, QImage::Format_RGB888);
        page.fill(Qt::white);
        const QString path = dir.filePath(QStringLiteral("page.bmp"));
        QVERIFY(page.save(path));
        const auto file = std::make_shared<imgedit::ShownFile>(QFile::encodeName(path).toStdString());
        const auto first = std::make_shared<const imgedit::TiledPage>(file, 600, 450);
        const auto second = std::make_shared<const imgedit::TiledPage>(file, 600, 450);
        const auto job = [](int column) {
            return imgedit::TileJob{{column, 0}, QRect(column * 128, 0, 128, 128)};
        };

        Deliveries deliveries;
        {
            imgedit::TileRenderer renderer([&](imgedit::DrawnTile tile) { deliveries.Add(tile); });
            renderer.Request(first, {job(0), job(1)});
            QVERIFY(deliveries.WaitFor({first.get(), {0, 0}}, 1));
            QVERIFY(deliveries.WaitFor({first.get(), {1, 0}}, 1));
            // The view has taken tile 0 and dropped it since; tile 1 is still on its way to it.
            renderer.Taken(first.get(), {0, 0});
            renderer.Request(first, {job(0), job(1), job(2)});
            QVERIFY(deliveries.WaitFor({first.get(), {0, 0}}, 2));
            QVERIFY(deliveries.WaitFor({first.get(), {2, 0}}, 1));
            // Another page's tile of the same place is another tile.
            renderer.Request(second, {job(1)});
            QVERIFY(deliveries.WaitFor({second.get(), {1, 0}}, 1));
        } // every tile being drawn is delivered before the renderer is gone

        const std::map<Drawn, int> expected{{{first.get(), {0, 0}}, 2},
                                            {{first.get(), {1, 0}}, 1},
                                            {{first.get(), {2, 0}}, 1},
                                            {{second.get(), {1, 0}}, 1}};
        QCOMPARE(deliveries.Counts(), expected);
    }
};

QTEST_GUILESS_MAIN(TileRendererTest)
#include "tst_tilerenderer.moc"
