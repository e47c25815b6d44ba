// The network filter page: the two-level choice over its tiles and rows, "Reset Filters", and
// a search field that filters nothing.

#include "pos_test_support.h"

#include "corvane/nav/router.h"
#include "corvane/theme/corvane_theme.h"
#include "pages/pos/network_model.h"

#include <QQuickItem>

namespace {

TEST(NetworkChoice, TilesAndRowsFollowTheTwoLevelRule)
{
    // Each step is a tap ('t' tile, 'r' row, 'x' Reset Filters) and the choice after it
    // (-1: none).
    struct Step
    {
        char what;
        int index;
        int network;
        int coin;
    };
    const Step steps[] = {
        {'x', 0, -1, -1},  // nothing chosen: Reset Filters changes nothing
        {'r', 3, -1, -1},  // no row to tick while no tile is chosen
        {'t', 4, 4, -1},   // a tile shows the list, no row ticked
        {'r', 2, 4, 2},    // a row takes the tick
        {'t', 4, 4, 2},    // the chosen tile again keeps both choices
        {'r', 7, 4, 7},    // another row moves the tick
        {'r', 7, 4, -1},   // the ticked row unticks
        {'r', 0, 4, 0},    //
        {'t', 18, 18, -1}, // another tile clears the tick and keeps the list
        {'t', 19, 18, -1}, // past the last tile: nothing
        {'r', -1, 18, -1}, //
        {'r', 18, 18, 18}, // the last row
        {'x', 0, -1, -1},  // Reset Filters clears both
    };
    NetworkModel model;
    for (const Step &s : steps) {
        SCOPED_TRACE(std::string(1, s.what) + std::to_string(s.index));
        if (s.what == 't')
            model.tapNetwork(s.index);
        else if (s.what == 'r')
            model.tapCoin(s.index);
        else
            model.resetFilters();
        EXPECT_EQ(model.networkIndex(), s.network);
        EXPECT_EQ(model.coinIndex(), s.coin);
        EXPECT_EQ(model.selectedNetworkIndex().has_value(), s.network >= 0);
        EXPECT_EQ(model.selectedCoinIndex().has_value(), s.coin >= 0);
    }
}

class NetworkPageTest : public PageTest
{
protected:
    QQuickItem *tile(int i) const { return ui->find(QStringLiteral("networkTile%1").arg(i)); }
    QColor outline(int i) const
    {
        QObject *pen = tile(i) ? tile(i)->property("border").value<QObject *>() : nullptr;
        return pen ? pen->property("color").value<QColor>() : QColor();
    }
    int rowCount() const
    {
        int n = 0;
        while (ui->find(QStringLiteral("networkCoin%1").arg(n)))
            ++n;
        return n;
    }
    // The rows that show the check mark.
    QList<int> ticked() const
    {
        QList<int> rows;
        for (int i = 0; i < NetworkModel::kEntries; ++i)
            if (QQuickItem *row = ui->find(QStringLiteral("networkCoin%1").arg(i)))
                if (UiHarness::findIn(row, QStringLiteral("netItemCheck")))
                    rows << i;
        return rows;
    }
    // The tiles drawn in the brand colour.
    QList<int> highlighted() const
    {
        QList<int> tiles;
        for (int i = 0; i < NetworkModel::kEntries; ++i)
            if (outline(i) == CorvaneTheme::instance()->primary())
                tiles << i;
            else
                EXPECT_EQ(outline(i), CorvaneTheme::instance()->lineColor()) << i;
        return tiles;
    }
};

TEST_F(NetworkPageTest, ThePageShowsTheChoiceAndItsSearchFiltersNothing)
{
    ASSERT_NO_FATAL_FAILURE(mount(QStringLiteral("Network"), 390, 844));
    ASSERT_TRUE(settleFor(QStringLiteral("networkPage")));
    EXPECT_EQ(CVRouter::instance()->currentAddress(), QStringLiteral("/network"));
    EXPECT_EQ(ui->textIn(ui->find(QStringLiteral("networkHeader")), QStringLiteral("topBarTitle")), QStringLiteral("Network"));
    EXPECT_EQ(text(QStringLiteral("networkReset")), QStringLiteral("Reset Filters"));
    QQuickItem *search = ui->find(QStringLiteral("networkSearch"));
    ASSERT_TRUE(search);
    EXPECT_EQ(ui->findIn(search, QStringLiteral("searchField"))->property("placeholderText").toString(), QStringLiteral("Search coin"));
    EXPECT_EQ(ui->find(QStringLiteral("bottomNav"))->property("selectedIndex").toInt(), 2);
    for (int i = 0; i < NetworkModel::kEntries; ++i)
        ASSERT_TRUE(tile(i)) << i;
    EXPECT_NEAR(tile(0)->width(), 52, 1.5) << "five tiles to a row on a phone";
    EXPECT_TRUE(highlighted().isEmpty());
    EXPECT_EQ(rowCount(), 0) << "no list before a tile is chosen";

    tap(QStringLiteral("networkTile6"));
    EXPECT_EQ(highlighted(), QList<int>{6});
    EXPECT_EQ(rowCount(), NetworkModel::kEntries);
    EXPECT_TRUE(ticked().isEmpty());
    EXPECT_EQ(ui->textIn(ui->find(QStringLiteral("networkCoin12")), QStringLiteral("netItemText")), QStringLiteral("FOX on Ethereum"));

    tap(QStringLiteral("networkCoin1"));
    EXPECT_EQ(ticked(), QList<int>{1});
    tap(QStringLiteral("networkCoin3"));
    EXPECT_EQ(ticked(), QList<int>{3});
    shot(QStringLiteral("network-chosen"));

    // Typing refreshes only the search field: the choice stays as it is.
    ASSERT_TRUE(ui->type(QStringLiteral("searchField"), QStringLiteral("btc")));
    ui->advance(300);
    EXPECT_EQ(highlighted(), QList<int>{6});
    EXPECT_EQ(ticked(), QList<int>{3});
    EXPECT_EQ(rowCount(), NetworkModel::kEntries);

    tap(QStringLiteral("networkTile6"));
    EXPECT_EQ(ticked(), QList<int>{3}) << "the chosen tile again keeps the tick";
    tap(QStringLiteral("networkTile2"));
    EXPECT_EQ(highlighted(), QList<int>{2});
    EXPECT_TRUE(ticked().isEmpty());
    EXPECT_EQ(rowCount(), NetworkModel::kEntries);

    tap(QStringLiteral("networkCoin0"));
    tap(QStringLiteral("networkReset"));
    EXPECT_TRUE(highlighted().isEmpty());
    EXPECT_EQ(rowCount(), 0);
}

} // namespace
