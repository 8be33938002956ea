#include "GoToBaseAction.h"
#include "SLFormation.h"

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormationAction.h"
#include "SLFormationPlayersTestSupport.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr std::uint8_t HOME_LOCAL = 0;
constexpr std::uint8_t HOME_COMPUTER = 1;

// Goes nowhere; it only names the base it was made for.
class GoHomeAction : public SLFormationAction
{
public:
    explicit GoHomeAction(std::int32_t baseId) : mBaseId(baseId) {}
    int execute(unsigned int) override { return KEEP_GOING; }
    // The base id is part of the name, so comparing order names also checks the destination: base
    // 1 gives GoToBase1.
    std::string getName() const override { return "GoToBase" + std::to_string(mBaseId); }

private:
    std::int32_t mBaseId;
};

// Two players and two bases: 0 of the local player, 1 of the computer's.
struct BasingWorld : SLFormationTestWorld
{
    BasingWorld()
    {
        ai = makeFormationTestPlayers(*this);
        const ObjectAttributeRef config = getChildObject(host.params, "Bases", true);
        getChildObject(config, "Midway", true);
        getChildObject(config, "Truk", true);
        bases = std::make_unique<SLBaseManager>(config);
        bases->getBase(bases->createBase("Midway"))->setOwner(HOME_LOCAL);
        bases->getBase(bases->createBase("Truk"))->setOwner(HOME_COMPUTER);
        previous = SLFormation::setGoHomeOrder(
            [](SLFormation&, std::int32_t baseId) { return std::make_unique<GoHomeAction>(baseId); });
    }
    ~BasingWorld()
    {
        SLFormation::setGoHomeOrder(previous);
        // Formations go first, while the bases and players still exist, then the bases, then the
        // players. Left to the language, the members of this struct would be destroyed before the
        // inherited formations.
        formations.reset();
        bases.reset();
        ai.reset();
    }
    SLFormation& formationOf(std::uint8_t owner, const char* model)
    {
        SLFormation& made = formation("");
        made.setOwner(owner);
        made.addUnit(unit(model), false);
        made.updateParams();
        made.setPosition(10.0f, 10.0f);
        return made;
    }

    std::unique_ptr<SLMainAI> ai;
    std::unique_ptr<SLBaseManager> bases;
    SLFormation::GoHomeOrder previous;
};
}

TEST(SLFormationBasing, enteringAnOwnBaseLaysTheFormationUpThere)
{
    BasingWorld world;
    SLFormation& formation = world.formationOf(HOME_LOCAL, "Ships.Cruiser");
    formation.setTask(FT_MARCH);
    SLBase& base = *world.bases->getBase(0);

    EXPECT_TRUE(formation.enterBase(0, false));

    EXPECT_EQ(0, formation.getBaseId());
    EXPECT_EQ(0, formation.getRegBaseId());
    EXPECT_EQ(FT_NONE, formation.getTask());
    EXPECT_EQ(base.getPosition().x, formation.getPosX());
    EXPECT_EQ(base.getPosition().y, formation.getPosY());
    EXPECT_FALSE(formation.isVisible());
    EXPECT_TRUE(base.getFormations().contains(&formation));
    // The second call is refused because the formation already lies on this base.
    EXPECT_FALSE(formation.enterBase(0, false));
}

TEST(SLFormationBasing, anEnemyBaseLeavesTheFormationAtSeaWithOneWarning)
{
    BasingWorld world;
    SLFormation& formation = world.formationOf(HOME_LOCAL, "Ships.Cruiser");
    formation.setTask(FT_MARCH);

    EXPECT_FALSE(formation.enterBase(1, false));
    // Asked a second time on purpose: both calls fail, but the log must hold the warning only
    // once.
    EXPECT_FALSE(formation.enterBase(1, false));

    EXPECT_EQ(-1, formation.getBaseId());
    EXPECT_EQ(-1, formation.getRegBaseId());
    EXPECT_EQ(FT_MARCH, formation.getTask());
    EXPECT_TRUE(formation.isVisible());
    EXPECT_FALSE(world.bases->getBase(1)->getFormations().contains(&formation));
    EXPECT_EQ(1, world.countLog("cannot fight for base 1"));
}

TEST(SLFormationBasing, anIdleComputerFormationQueuesItsWayToItsHomeBase)
{
    BasingWorld world;
    // The order the game makes, not the test's stand-in.
    const SLFormation::GoHomeOrder standIn = SLFormation::setGoHomeOrder(world.previous);
    SLFormation& formation = world.formationOf(HOME_COMPUTER, "Ships.Cruiser");
    formation.setRegBaseId(1);

    formation.updateBasing();

    // An empty queue has no last element to read, so it is turned into null here and caught by the
    // assertion below.
    const auto* homeward = formation.getActions().empty()
                               ? nullptr
                               : dynamic_cast<const GoToBaseAction*>(formation.getActions().back());
    // Comes before the assertion, which leaves the test at once when it fails.
    SLFormation::setGoHomeOrder(standIn);
    ASSERT_NE(nullptr, homeward);
    EXPECT_EQ(1, homeward->getBaseId());
}

TEST(SLFormationBasing, whichIdleFormationsHeadHome)
{
    struct Case
    {
        const char* what;
        std::uint8_t owner;
        const char* model;
        std::int32_t home;
        bool busy;
        std::vector<std::string> queue;
    };
    // With a home of its own, a local formation heads back by itself if it flies but not if it is
    // naval, while the computer's naval formation does go. A home of -1 means none is registered.
    const Case cases[] = {
        {"a local air formation", HOME_LOCAL, "Airplanes.Fighter", 0, false, {"GoToBase0"}},
        {"a local naval formation", HOME_LOCAL, "Ships.Cruiser", 0, false, {}},
        {"a computer naval formation", HOME_COMPUTER, "Ships.Cruiser", 1, false, {"GoToBase1"}},
        {"a computer naval formation without a home", HOME_COMPUTER, "Ships.Cruiser", -1, false, {}},
        // The computer has no other base to go to.
        {"a computer naval formation whose home was taken", HOME_COMPUTER, "Ships.Cruiser", 0, false, {}},
        {"a busy computer formation", HOME_COMPUTER, "Ships.Cruiser", 1, true, {"Busy"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BasingWorld world;
        SLFormation& formation = world.formationOf(c.owner, c.model);
        formation.setRegBaseId(c.home);
        if (c.busy)
            formation.addAction(std::make_unique<GoHomeAction>(-1), false);
        // The busy formation must keep just the order it had, which was made with base -1 and so
        // is named GoToBase-1.
        const std::vector<std::string> expected =
            c.busy ? std::vector<std::string>{"GoToBase-1"} : c.queue;

        formation.updateBasing();

        EXPECT_EQ(expected, world.orders(formation));
    }
}

TEST(SLFormationBasing, formationsInABattleOrBelowARootStayWhereTheyAre)
{
    for (const bool child : {false, true})
    {
        SCOPED_TRACE(child);
        BasingWorld world;
        SLFormation& formation = world.formationOf(HOME_COMPUTER, "Ships.Cruiser");
        // A home base is registered in both passes, as in the case above that heads home, so the
        // empty queue must come from the battle or the parent.
        formation.setRegBaseId(1);
        if (child)
            world.formation("").attachChild(&formation);
        else
            formation.setBattleId(3);

        formation.updateBasing();

        EXPECT_EQ(0u, formation.getActionCount());
    }
}

TEST(SLFormationBasing, anInvalidPositionIsCorrectedToTheHomeBase)
{
    BasingWorld world;
    SLFormation& formation = world.formationOf(HOME_COMPUTER, "Ships.Cruiser");
    formation.setRegBaseId(1);
    formation.setPosition(-5.0f, 3.0f);

    // One call does all the steps: it moves the formation to the position of its registered base,
    // logs this once, and still queues the way home.
    formation.updateBasing();

    const Ogre::Vector2& base = world.bases->getBase(1)->getPosition();
    EXPECT_EQ(base.x, formation.getPosX());
    EXPECT_EQ(base.y, formation.getPosY());
    EXPECT_EQ(1, world.countLog("Invalid position corrected! Formation: " + std::to_string(formation.getId())));
    EXPECT_EQ((std::vector<std::string>{"GoToBase1"}), world.orders(formation));
}
