/*
 * Checks the row of icons that a formation's marker shows for its orders and its problems. Each
 * test puts a formation on a panel board, brings its health, mood and fuel to known values, queues
 * stand-alone orders and compares the material names of the icons in use. The names are compared
 * as whole lists, so both a wrong order and an extra icon fail. Without a window the tests are
 * skipped.
 */
#include "SLFishPanelTestSupport.h"

#include "GoToBaseAction.h"
#include "SLFormationAction.h"
#include "SLMen.h"
#include "SLUnit.h"

#include <OgreExt/GuiElement.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// An order that reports itself as still going whenever it runs, so it does not finish by itself
// during a test. Its name is free to choose, and the icon follows from that name.
class QueuedOrder : public SLFormationAction
{
public:
    explicit QueuedOrder(std::string name) : mName(std::move(name)) {}
    int execute(unsigned int) override { return KEEP_GOING; }
    std::string getName() const override { return mName; }

private:
    std::string mName;
};

std::vector<std::string> iconMaterials(const SLFishIcons& icons)
{
    std::vector<std::string> materials;
    // Runs to the count of icons in use and not to the size of the icon list, which can also hold
    // hidden icons left from a fuller row.
    for (std::size_t i = 0; i < icons.getIconCount(); ++i)
        materials.push_back(icons.getIcons()[i]->getMaterialName());
    return materials;
}

void setFuelShare(PanelBoard& board, SLFormation& formation, float fuelShare)
{
    for (std::int32_t id : formation.getAllUnits())
    {
        const SharedRef<SLUnit> unit = board.world.get(id);
        // Fuel is set as a share of each unit's own maximum, so units with different tanks end at
        // the same fraction. This alone does not refresh the icons.
        unit->setFuel(fuelShare * unit->getMaxFuel());
    }
}

// Full health and mood and the given share of fuel; the sample's
// submarines carry no ammunition, so that problem always shows.
void makeFit(PanelBoard& board, SLFormation& formation, float fuelShare)
{
    formation.assignCrews();
    setFuelShare(board, formation, fuelShare);
    for (std::int32_t id : formation.getAllUnits())
        board.world.get(id)->getMen().setMood(1.0f);
    SLFormationFAH state;
    formation.getFAH(state);
    FormationCrewSummary crew;
    formation.getCrewSummary(crew);
    // The expected lists rest on these limits: low ammunition keeps its icon in each list, while
    // sufficient health and mood keep further problem icons out. A failure here leaves only the
    // helper, and the test goes on.
    ASSERT_LE(state.ammoFraction, 0.1f);
    ASSERT_GE(state.healthFraction, 0.5f);
    ASSERT_GE(crew.mood, 0.4f);
}
}

TEST(SLFishIcons, ordersAndProblemsGiveTheirIconsInTheTablesOrder)
{
    PanelBoard board;
    if (!board.available())
        GTEST_SKIP() << "no window";
    SLFormation& division = board.add(0, "Division_usa", 200, 300);
    // A twentieth of the fuel is low enough for the fuel icon; the tests that fill the tanks do
    // not expect it.
    makeFit(board, division, 0.05f);
    division.addAction(std::make_unique<QueuedOrder>("GoToPoint"), false);
    division.addAction(std::make_unique<QueuedOrder>("AttackBase"), false);
    board.panels().setShown(true, SLFishInfoManager::PK_ICONS);
    const SLFishIcons& icons = board.icons(division);
    // The attack was queued second but its icon comes first: the row follows the fixed table,
    // orders before problems, and not the queue.
    EXPECT_EQ((std::vector<std::string>{"SL/FishIcons_BaseAttack", "SL/FishIcons_GoToPoint", "SL/FishIcons_NoFuel",
                                        "SL/FishIcons_NoAmmo"}),
              iconMaterials(icons));
    const auto* first = dynamic_cast<const OgreExt::GuiElement*>(icons.getIcons()[0]);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(SLLevelHost::get()->getString("IDS_Icon_BaseAttack"), first->getToolTip());
    // Each icon takes 17 units, so four make 68, and the third one starts at 2 * 17 = 34.
    EXPECT_FLOAT_EQ(4 * 17.0f, icons.getElement()->getWidth());
    EXPECT_FLOAT_EQ(34.0f, icons.getIcons()[2]->getLeft());
}

TEST(SLFishIcons, theWidthNeverShrinksAndIconsOutOfUseHide)
{
    PanelBoard board;
    if (!board.available())
        GTEST_SKIP() << "no window";
    SLFormation& division = board.add(0, "Division_usa", 200, 300);
    makeFit(board, division, 0.05f);
    division.addAction(std::make_unique<QueuedOrder>("GoToPoint"), false);
    division.addAction(std::make_unique<QueuedOrder>("AttackBase"), false);
    board.panels().setShown(true, SLFishInfoManager::PK_ICONS);
    const SLFishIcons& icons = board.icons(division);
    ASSERT_EQ(4u, icons.getIconCount());
    // The tanks are filled before the orders stop, because it is the change of orders that
    // refreshes the row; in the other order the fuel icon could remain.
    makeFit(board, division, 1.0f);
    division.stop();
    EXPECT_EQ((std::vector<std::string>{"SL/FishIcons_NoAmmo"}), iconMaterials(icons));
    // The four icon elements stay in the list after three fall out of use; they are hidden and not
    // removed, and the width stays at 68.
    EXPECT_EQ(4u, icons.getIcons().size());
    EXPECT_TRUE(icons.getIcons()[0]->isVisible());
    for (std::size_t i = 1; i < icons.getIcons().size(); ++i)
        EXPECT_FALSE(icons.getIcons()[i]->isVisible()) << i;
    EXPECT_FLOAT_EQ(4 * 17.0f, icons.getElement()->getWidth());
}

TEST(SLFishIcons, aWayToBaseWithAnArrivalReportShowsTheReportIconAfterItsOwn)
{
    PanelBoard board;
    if (!board.available())
        GTEST_SKIP() << "no window";
    SLFormation& division = board.add(0, "Division_usa", 200, 300);
    makeFit(board, division, 1.0f);
    division.addAction(std::make_unique<QueuedOrder>("GoToPoint"), false);
    auto homeward = std::make_unique<GoToBaseAction>();
    // The report flag is what adds the second icon. It directly follows the icon of the way to
    // base, ahead of the other order's icon.
    homeward->setReport(true);
    division.addAction(std::move(homeward), false);
    board.panels().setShown(true, SLFishInfoManager::PK_ICONS);
    EXPECT_EQ((std::vector<std::string>{"SL/FishIcons_GoToBase", "SL/FishIconsBase_HaveUnformed",
                                        "SL/FishIcons_GoToPoint", "SL/FishIcons_NoAmmo"}),
              iconMaterials(board.icons(division)));
}

TEST(SLFishIcons, everyChangeOfTheOrdersShowsOnTheMarkerAtOnce)
{
    PanelBoard board;
    if (!board.available())
        GTEST_SKIP() << "no window";
    SLFormation& division = board.add(0, "Division_usa", 200, 300);
    makeFit(board, division, 1.0f);
    board.panels().setShown(true, SLFishInfoManager::PK_ICONS);
    const SLFishIcons& icons = board.icons(division);
    ASSERT_EQ((std::vector<std::string>{"SL/FishIcons_NoAmmo"}), iconMaterials(icons));

    // Each change is followed by the icons it must leave, before any
    // refresh of all panels.
    struct Step
    {
        const char* change;
        std::function<void()> apply;
        std::vector<std::string> icons;
    };
    // Kept so that a later step can name the order to remove. The formation owns the order, so the
    // pointer may be used only until that removal.
    SLFormationAction* attack = nullptr;
    // The steps build on one another: each starts from the orders and fuel the previous one left,
    // so they cannot be reordered or run alone.
    const Step steps[] = {
        {"an order at the back",
         [&] { division.addAction(std::make_unique<QueuedOrder>("GoToPoint"), false); },
         {"SL/FishIcons_GoToPoint", "SL/FishIcons_NoAmmo"}},
        {"an order in front",
         [&] {
             auto order = std::make_unique<QueuedOrder>("AttackBase");
             attack = order.get();
             division.addAction(std::move(order), true);
         },
         {"SL/FishIcons_BaseAttack", "SL/FishIcons_GoToPoint", "SL/FishIcons_NoAmmo"}},
        {"an order done", [&] { EXPECT_TRUE(division.removeAction(attack)); },
         {"SL/FishIcons_GoToPoint", "SL/FishIcons_NoAmmo"}},
        // The tanks ran low meanwhile: the next change shows that too.
        {"an order beside the queue",
         [&] {
             // Low fuel by itself does not redraw the row; the parallel order added next does.
             // That order brings no icon of its own, so only the fuel icon is new.
             setFuelShare(board, division, 0.05f);
             division.addParallelAction(std::make_unique<QueuedOrder>("Escort"));
         },
         {"SL/FishIcons_GoToPoint", "SL/FishIcons_NoFuel", "SL/FishIcons_NoAmmo"}},
        {"the queue cleared", [&] { division.clearActions(); }, {"SL/FishIcons_NoFuel", "SL/FishIcons_NoAmmo"}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.change);
        step.apply();
        EXPECT_EQ(step.icons, iconMaterials(icons));
    }
}
