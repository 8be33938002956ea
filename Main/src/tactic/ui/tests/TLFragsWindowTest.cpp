/*
 * Checks the table of players, frags, deaths and pings: the order of its rows, when its lists are
 * rewritten and when its overlay shows. The window owns four columns that count every clear and
 * append, while the fixture keeps bare pointers to read them. Tests set scores on the unit manager
 * and teams and pings on the hosts, call show or refresh, and compare the texts column by column.
 */
#include "StatisticsTestSupport.h"
#include "TLFragsWindow.h"
#include "TLUnitManager.h"

#include <OgreOverlay.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A column that counts what is done to it.
class CountingColumn : public TLFragsColumn
{
public:
    std::vector<StringW> getItems() const override { return items; }
    void clear() override
    {
        ++clears;
        items.clear();
    }
    void append(const StringW& item) override
    {
        ++appends;
        items.push_back(item);
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const StringW& item : items)
            out.push_back(utf16ToUtf8(item));
        return out;
    }

    std::vector<StringW> items;
    int clears = 0;
    int appends = 0;
};

class TLFragsWindowTest : public StatisticsFixture
{
protected:
    TLFragsWindowTest()
    {
        TLFragsWindow::Columns made;
        for (std::size_t i = 0; i < made.size(); ++i)
        {
            auto column = std::make_unique<CountingColumn>();
            // The bare pointer is taken before ownership moves on. It is valid for as long as the
            // window lives.
            columns[i] = column.get();
            made[i] = std::move(column);
        }
        window = std::make_unique<TLFragsWindow>(std::move(made));
    }
    void setPlayers(const std::vector<std::int32_t>& frags)
    {
        // The length of the list is also the number of players, so the table gets one row for each
        // score given.
        uiHost.players = static_cast<int>(frags.size());
        for (std::size_t i = 0; i < frags.size(); ++i)
            manager->Frags[i] = frags[i];
    }
    int changes() const
    {
        int total = 0;
        // Clears count too, so even a rewrite that put back the same texts would be noticed.
        for (const CountingColumn* column : columns)
            total += column->clears + column->appends;
        return total;
    }

    std::array<CountingColumn*, 4> columns{};
    std::unique_ptr<TLFragsWindow> window;
};
}

TEST_F(TLFragsWindowTest, rowsGoByFragsAndEqualFragsPutTheHigherPlayerFirst)
{
    setPlayers({3, 5, 5, 0});
    manager->Deaths[1] = 2;
    unitHost.teams = {{0, 0}, {1, 1}, {2, 0}, {3, 1}};
    uiHost.pings = {{0, 12}, {1, 250}, {2, 40}, {3, 7}};
    window->show();
    // Players 1 and 2 both have 5 frags, and the higher number comes first. The figure in brackets
    // is the team counted from 1, so team 0 shows as "(1)". The other columns must follow the same
    // order of rows.
    EXPECT_EQ((std::vector<std::string>{"P2 (1)", "P1 (2)", "P0 (1)", "P3 (2)"}), columns[0]->texts());
    EXPECT_EQ((std::vector<std::string>{"5", "5", "3", "0"}), columns[1]->texts());
    EXPECT_EQ((std::vector<std::string>{"0", "2", "0", "0"}), columns[2]->texts());
    EXPECT_EQ((std::vector<std::string>{"40", "250", "12", "7"}), columns[3]->texts());
}

TEST_F(TLFragsWindowTest, anUnchangedTableLeavesTheListsAlone)
{
    setPlayers({1, 4});
    EXPECT_TRUE(window->refresh());
    const int first = changes();
    // Nothing has changed since the first refresh, so it reports false. Showing the window
    // refreshes by the same rule and must not touch the lists either.
    EXPECT_FALSE(window->refresh());
    window->show();
    EXPECT_EQ(first, changes());

    // A changed cell anywhere, or another number of players, rewrites all.
    struct Case
    {
        const char* label;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"a frag", [this] { manager->Frags[0] = 2; }},
        {"a death", [this] { manager->Deaths[1] = 1; }},
        {"a ping", [this] { uiHost.pings[0] = 99; }},
        {"a team", [this] { unitHost.teams[1] = 3; }},
        {"a player more", [this] { uiHost.players = 3; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The changes add up from case to case, so each one differs in a single point from the
        // table written just before.
        c.change();
        const int before = changes();
        EXPECT_TRUE(window->refresh());
        EXPECT_GT(changes(), before);
        for (const CountingColumn* column : columns)
            EXPECT_EQ(static_cast<std::size_t>(uiHost.players), column->items.size());
    }
}

// The humans of a cooperative game play as players 0, 2, 3, ...: their
// names and their score come from there, their team and ping from their
// place in the network game.
TEST_F(TLFragsWindowTest, aCooperativeGameSkipsTheComputersSideAndUnknownPeersPingZero)
{
    unitHost.cooperative = true;
    uiHost.players = 3;
    // Places 0, 1 and 2 in the network game stand for players 0, 2 and 3. The 9 frags of player 1,
    // the computer's side, must appear nowhere.
    manager->Frags = {2, 9, 1, 4};
    manager->Deaths = {1, 9, 1, 0};
    unitHost.teams = {{1, 2}};
    uiHost.pings = {{1, 30}};
    window->refresh();
    // Team 2 and ping 30 are stored under place 1, so they show up with P2. The other two have no
    // entry and get team "(1)" and ping 0.
    EXPECT_EQ((std::vector<std::string>{"P3 (1)", "P0 (1)", "P2 (3)"}), columns[0]->texts());
    EXPECT_EQ((std::vector<std::string>{"4", "2", "1"}), columns[1]->texts());
    EXPECT_EQ((std::vector<std::string>{"0", "1", "1"}), columns[2]->texts());
    EXPECT_EQ((std::vector<std::string>{"0", "0", "30"}), columns[3]->texts());
}

TEST_F(TLFragsWindowTest, theOverlayShowsWhileAskedAndTheWindowHidesItWhenItGoes)
{
    // Creating the overlay system also creates the OverlayManager singleton used in the next line.
    Ogre::OverlaySystem overlays;
    Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().create(TLFragsWindow::OVERLAY);
    setPlayers({0, 0});
    EXPECT_EQ(window.get(), theTLFragsWindow);
    window->show();
    EXPECT_TRUE(overlay->isVisible());
    window->hide();
    EXPECT_FALSE(window->isShown());
    window->show();
    // The window goes while it is shown. The overlay belongs to the manager and stays, so the
    // window has to hide it. The column pointers are dead after this line.
    window.reset();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(nullptr, theTLFragsWindow);
    Ogre::OverlayManager::getSingleton().destroyAll();
}
