/*
 * Checks how men pass between a base and a cruiser lying at it. Each test builds a CaptureWorld
 * with men placed ashore and aboard, makes one call that takes engineers or soldiers from the
 * base, then compares the counts on both sides. The value returned by those calls is the number of
 * men of the wanted kind now aboard, including those who were there before, not the number moved.
 */
#include "SLFormation.h"

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormationJoinTestSupport.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

namespace
{
constexpr int CAPTURE_SEAMEN = 0;
constexpr int CAPTURE_SOLDIERS = 2;
constexpr int CAPTURE_ENGINEERS = 3;
constexpr int CAPTURE_RECRUIT = 0;
constexpr int CAPTURE_VETERAN = 3;
constexpr int CAPTURE_ELITE = 4;

using CaptureCell = std::array<std::int32_t, 3>;   // kind, level, count

// A base, and a cruiser of 25 passenger places on it holding the men given.
struct CaptureWorld : SLJoinTestWorld
{
    explicit CaptureWorld(std::initializer_list<CaptureCell> ashore, std::initializer_list<CaptureCell> aboard)
    {
        // The passenger limit goes into the ship's parameters before holding() makes the cruiser
        // from them.
        writeChildValue<IntegerAttribute>(node("Ships.Cruiser"), "Passengers", 25);
        getChildObject(getChildObject(host.params, "Bases", true), "Midway", true);
        bases = std::make_unique<SLBaseManager>(node("Bases"));
        base = bases->getBase(bases->createBase("Midway"));
        for (const CaptureCell& cell : ashore)
            base->getMen().addMen(cell[0], cell[1], cell[2], 0.5f);
        cruiser = &holding("Division_usa", {"Ships.Cruiser"});
        for (const CaptureCell& cell : aboard)
            men().addMen(cell[0], cell[1], cell[2], 0.5f);
        cruiser->setBaseId(base->getId());
    }
    // The formations belong to the parent struct, which is destroyed after the members here.
    // Resetting them first lets them go while the base manager still exists.
    ~CaptureWorld() { formations.reset(); }

    SLMen& men() { return get(cruiser->getAllUnits()[0])->getMen(); }
    // Fills the base with seamen until `room` places are left.
    void leaveRoom(std::int32_t room)
    {
        // The room must not exceed the places still free, or the count passed would be negative.
        // The men ashore are already in, so they count against the capacity.
        base->getMen().addMen(CAPTURE_SEAMEN, CAPTURE_RECRUIT, base->getFreePeopleCapacity() - room, 0.5f);
    }

    std::unique_ptr<SLBaseManager> bases;
    SLBase* base = nullptr;
    SLFormation* cruiser = nullptr;
};
}

TEST(SLFormationCapture, engineersComeAboardBestFirstAndLeaveTheBase)
{
    CaptureWorld world({{CAPTURE_ENGINEERS, CAPTURE_RECRUIT, 10},
                        {CAPTURE_ENGINEERS, CAPTURE_VETERAN, 10},
                        {CAPTURE_ENGINEERS, CAPTURE_ELITE, 10}},
                       {{CAPTURE_ENGINEERS, CAPTURE_RECRUIT, 5}});

    // Both limits give 20 here: 30 engineers ashore less the 10 kept back, and 25 places less the
    // 5 taken. Ten elite and ten veterans fill them, so the recruits stay.
    EXPECT_EQ(25, world.cruiser->takeEngineersFromBase(false, 10));

    EXPECT_EQ(10, world.men().getMen(CAPTURE_ENGINEERS, CAPTURE_ELITE));
    EXPECT_EQ(10, world.men().getMen(CAPTURE_ENGINEERS, CAPTURE_VETERAN));
    EXPECT_EQ(10, world.base->getMen().getKindCount(CAPTURE_ENGINEERS));
    EXPECT_EQ(10, world.base->getMen().getMen(CAPTURE_ENGINEERS, CAPTURE_RECRUIT));
}

TEST(SLFormationCapture, onlyTheMenWhoFindAPlaceLeaveTheBase)
{
    CaptureWorld world({{CAPTURE_ENGINEERS, CAPTURE_ELITE, 30}}, {{CAPTURE_SEAMEN, CAPTURE_RECRUIT, 10}});

    // Seamen use up passenger places too: 25 - 10 leaves 15 for the 30 engineers.
    EXPECT_EQ(15, world.cruiser->takeEngineersFromBase(false, 0));

    EXPECT_EQ(15, world.base->getMen().getKindCount(CAPTURE_ENGINEERS));
}

TEST(SLFormationCapture, soldiersGoAshoreFirstAsFarAsTheBaseHasRoom)
{
    CaptureWorld world({{CAPTURE_ENGINEERS, CAPTURE_ELITE, 10}},
                       {{CAPTURE_SOLDIERS, CAPTURE_RECRUIT, 2}, {CAPTURE_SOLDIERS, CAPTURE_VETERAN, 3}});
    world.leaveRoom(3);

    // The order matters. The base has 3 places while its engineers are still there, so 2 recruits
    // and 1 veteran land, lowest level first. Had the ten engineers left before that, there would
    // have been room for the whole five.
    EXPECT_EQ(10, world.cruiser->takeEngineersFromBase(true, 0));

    EXPECT_EQ(2, world.base->getMen().getMen(CAPTURE_SOLDIERS, CAPTURE_RECRUIT));
    EXPECT_EQ(1, world.base->getMen().getMen(CAPTURE_SOLDIERS, CAPTURE_VETERAN));
    EXPECT_EQ(2, world.men().getKindCount(CAPTURE_SOLDIERS));
    EXPECT_EQ(0, world.base->getMen().getKindCount(CAPTURE_ENGINEERS));
}

TEST(SLFormationCapture, soldiersComeAboardWithNoneKeptBack)
{
    CaptureWorld world({{CAPTURE_SOLDIERS, CAPTURE_RECRUIT, 10},
                        {CAPTURE_SOLDIERS, CAPTURE_ELITE, 20},
                        {CAPTURE_ENGINEERS, CAPTURE_ELITE, 4}},
                       {{CAPTURE_SOLDIERS, CAPTURE_RECRUIT, 5}, {CAPTURE_ENGINEERS, CAPTURE_RECRUIT, 2}});

    // The 2 engineers go ashore first, which makes the base's 4 into 6 and leaves 25 - 5 = 20
    // places, just enough for the elite. With the engineers still aboard, 2 of the elite would
    // have stayed behind.
    EXPECT_EQ(25, world.cruiser->takeSoldiersFromBase(true));

    EXPECT_EQ(20, world.men().getMen(CAPTURE_SOLDIERS, CAPTURE_ELITE));
    EXPECT_EQ(0, world.base->getMen().getMen(CAPTURE_SOLDIERS, CAPTURE_ELITE));
    EXPECT_EQ(10, world.base->getMen().getMen(CAPTURE_SOLDIERS, CAPTURE_RECRUIT));
    EXPECT_EQ(6, world.base->getMen().getKindCount(CAPTURE_ENGINEERS));
}

TEST(SLFormationCapture, nobodyMovesAwayFromABaseOrWithFullPlaces)
{
    struct Case
    {
        const char* what;
        bool onBase;
        std::int32_t aboard;
    };
    const Case cases[] = {
        {"at sea", false, 5},
        {"every place taken by engineers", true, 25},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaptureWorld world({{CAPTURE_ENGINEERS, CAPTURE_ELITE, 30}, {CAPTURE_SOLDIERS, CAPTURE_RECRUIT, 5}}, {});
        world.men().addMen(CAPTURE_ENGINEERS, CAPTURE_RECRUIT, c.aboard, 0.5f);
        // The constructor has put the cruiser on the base; -1 takes it off again.
        if (!c.onBase)
            world.cruiser->setBaseId(-1);

        // With nobody moved, the result is still the number of engineers aboard, 5 or 25, and not
        // zero.
        EXPECT_EQ(c.aboard, world.cruiser->takeEngineersFromBase(true, 0));

        EXPECT_EQ(30, world.base->getMen().getKindCount(CAPTURE_ENGINEERS));
        EXPECT_EQ(5, world.base->getMen().getKindCount(CAPTURE_SOLDIERS));
    }
}
