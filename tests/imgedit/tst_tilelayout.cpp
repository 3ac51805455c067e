// How the view cuts its page into tiles: every pixel of the page falls in exactly one tile, and the part
// shown first is cut into whole tiles, as many for each drawing thread, none reaching past it further
// than the rounding of their size.

#include "TileLayout.h"

#include <QTest>

#include <vector>

class TileLayoutTest : public QObject
{
    Q_OBJECT

  private slots:
    void everyPixelIsInOneTileAndTheFirstPartInWholeTiles_data()
    {
        QTest::addColumn<QSize>("page");
        QTest::addColumn<QRect>("first");
        QTest::addColumn<int>("threads");
        QTest::newRow("a page wider and taller than the view, at its top left")
            << QSize(2481, 3508) << QRect(0, 0, 798, 502) << 4;
        QTest::newRow("the same at twice the density") << QSize(4961, 7016) << QRect(0, 0, 1596, 1004) << 4;
        QTest::newRow("scrolled to an odd place") << QSize(2481, 3508) << QRect(1001, 733, 798, 502) << 4;
        QTest::newRow("scrolled to the bottom right corner")
            << QSize(2481, 3508) << QRect(1683, 3006, 798, 502) << 3;
        QTest::newRow("a page narrower than the view") << QSize(620, 877) << QRect(0, 0, 620, 502) << 4;
        QTest::newRow("a page of a few pixels") << QSize(3, 2) << QRect(0, 0, 3, 2) << 4;
        QTest::newRow("one drawing thread") << QSize(1000, 1000) << QRect(0, 0, 700, 300) << 1;
        QTest::newRow("nothing shown yet") << QSize(600, 400) << QRect() << 4;
    }

    void everyPixelIsInOneTileAndTheFirstPartInWholeTiles()
    {
        QFETCH(QSize, page);
        QFETCH(QRect, first);
        QFETCH(int, threads);
        const imgedit::TileLayout layout(page, first, threads);
        const QRect whole(QPoint(0, 0), page);
        QVERIFY(layout.TileSize().width() <= imgedit::TileLayout::kMostSide);
        QVERIFY(layout.TileSize().height() <= imgedit::TileLayout::kMostSide);

        std::vector<int> covered(static_cast<std::size_t>(page.width()) * page.height());
        const auto [left, top] = layout.First(whole);
        const auto [right, bottom] = layout.Last(whole);
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column) {
                const QRect tile = layout.Tile({column, row});
                QVERIFY2(!tile.isEmpty(), "a tile of no pixels");
                for (int y = tile.top(); y <= tile.bottom(); ++y)
                    for (int x = tile.left(); x <= tile.right(); ++x)
                        ++covered[static_cast<std::size_t>(y) * page.width() + x];
            }
        QVERIFY(std::ranges::all_of(covered, [](int tiles) { return tiles == 1; }));

        // Each pixel's tile is the one First and Last name for it.
        for (const QPoint &pixel : {QPoint(0, 0), whole.bottomRight(), whole.center()}) {
            const QRect tile = layout.Tile(layout.First(QRect(pixel, QSize(1, 1))));
            QVERIFY(tile.contains(pixel));
            QCOMPARE(layout.Last(QRect(pixel, QSize(1, 1))), layout.First(QRect(pixel, QSize(1, 1))));
        }

        if (first.isEmpty())
            return;
        const auto [firstColumn, firstRow] = layout.First(first);
        const auto [lastColumn, lastRow] = layout.Last(first);
        const int tiles = (lastColumn - firstColumn + 1) * (lastRow - firstRow + 1);
        if (first.width() >= threads && first.height() >= threads)
            QCOMPARE(tiles % threads, 0);
        // The first part begins on a tile's corner, and its tiles reach past it by less than a tile's
        // worth of rounding: less than a pixel for each column or row.
        QCOMPARE(layout.Tile({firstColumn, firstRow}).topLeft(), first.topLeft());
        const QRect drawn = layout.Tile({firstColumn, firstRow}).united(layout.Tile({lastColumn, lastRow}));
        QVERIFY(drawn.width() - first.width() < lastColumn - firstColumn + 1);
        QVERIFY(drawn.height() - first.height() < lastRow - firstRow + 1);
    }
};

QTEST_GUILESS_MAIN(TileLayoutTest)
#include "tst_tilelayout.moc"
