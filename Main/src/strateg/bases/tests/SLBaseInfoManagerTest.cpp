/*
 * Tests the manager that keeps a map flag for each base and estimates how wrong the user's
 * knowledge of a base may be. The estimation tests set up clock, distances, last battle and
 * commander in a zone world, then compare one error number per case. The flag tests use a base of
 * each player whose flags write to recorded elements, so visibility, placements and captions can
 * be read without a window; the last test repeats this on real Ogre overlays. A base gets its flag
 * when it is created, so recorders and overlays must be ready before the first base.
 */
#include "SLBaseInfoManager.h"

#include "FoundBaseAction.h"
#include "QMCC.h"
#include "SLBaseFlag.h"
#include "SLBaseFlagOverlay.h"
#include "SLBaseFlagTestSupport.h"
#include "SLBaseTestSupport.h"
#include "SLFormationPlayersTestSupport.h"
#include "SLOptionSource.h"
#include "SLPersonManager.h"
#include "SLPlayer.h"
#include "SampleGuiData.h"

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

namespace
{
// The zones' world after the campaign's start: the user (usa) owns the
// zones whose bases the zones' fake keeps, standing where `userBasesAt`
// puts them.  Real bases of the manager stand at (-1000, -1000) (there is
// no map).
struct EstimationWorld : BaseZoneWorld
{
    // The fake is installed last because a new base manager registers itself as the zones' bases.
    // In the other order it would replace the fake, and the positions set by userBasesAt() would
    // not be the ones consulted.
    EstimationWorld()
    {
        makeZones();
        ai->init();
        makeManager();
        // The user's bases are those of the zones' fake.
        SLZoneBases::install(&bases);
    }
    // Shifts the fake's bases along x only. The real bases share the y of -1000, so the argument
    // is the whole distance: 4800 gives (3800, -1000), which lies 4800 from (-1000, -1000).
    void userBasesAt(float distanceFromEnemy)
    {
        for (const auto& entry : bases.bases)
            bases.positions[entry.first] = Ogre::Vector2(-1000.0f + distanceFromEnemy, -1000.0f);
    }
};

// Both players over the formations' world, the user's base "A" and japan's
// base "B" with flags on recorded elements.
struct GroupWorld
{
    // Members are built in the order they are declared: the world, the players, then the recorder
    // on the global manager, which must exist by then. The bases are created in the body, after
    // the recorder, so that their flags get recorded elements.
    GroupWorld() : ai(makeFormationTestPlayers(world)), elements(*theSLBaseInfoManager)
    {
        users = &world.base("A");
        users->setOwner(0);
        others = &world.base("B");
        others->setOwner(1);
    }
    SLBaseInfoManager& manager() const { return *theSLBaseInfoManager; }
    // The base must still have its flag: the result of getFlag() is dereferenced unchecked, so
    // this cannot be used after the manager's clear().
    bool shown(const SLBase* base) const { return manager().getFlag(base->getId())->isShown(); }
    RecordedFlagElement& element(const SLBase* base) const { return elements.of(base->getId()); }

    BaseFormationWorld world;
    std::unique_ptr<SLMainAI> ai;
    RecordedFlagElements elements;
    SLBase* users = nullptr;
    SLBase* others = nullptr;
};

struct OptionsOf : SLOptionSource
{
    // Registers itself for as long as it lives. The destructor installs null instead of the
    // previous source, so two of these must not overlap.
    explicit OptionsOf(bool flags) : flagsOn(flags) { install(this); }
    ~OptionsOf() override { install(nullptr); }
    bool getOption(const std::string& name) const override { return name == "BaseFlagsOpt" && flagsOn; }
    bool flagsOn;
};
}

// The cases follow one sum. At 2400 the distance term is half of its third, 0.4 instead of 0.8, so
// 2.4 becomes 2.0; without a user base it drops out and 1.6 is left. A battle scales the whole:
// 4900 of 9800 minutes gives half of 2.4, which is 1.2.
TEST(SLBaseInfoManager, theErrorNarrowsNearTheUsersBasesAndAfterABattleThere)
{
    struct Case
    {
        const char* name;
        std::uint8_t owner;
        float userBaseDistance;   // negative: the user has no base
        std::int32_t minutesSinceBattle;   // negative: no battle
        float error;
    };
    // Default constants: a spread of 2.4, a third of it per term, the
    // distance term a third at 4800, battles counting for 9800 minutes.
    const Case cases[] = {
        {"a far base", 1, 4800.0f, -1, 2.4f},
        {"a base half as far", 1, 2400.0f, -1, 2.0f},
        {"the user without a base", 1, -1.0f, -1, 1.6f},
        {"right after a battle", 1, 4800.0f, 0, 0.0f},
        {"half the battle's time later", 1, 4800.0f, 4900, 1.2f},
        {"after the battle's time", 1, 4800.0f, 9801, 2.4f},
        {"the user's own base", 0, 4800.0f, -1, 0.0f},
    };
    // Must be larger than the 9800 minutes for which a battle counts, because a case without a
    // battle stores the time 0 and would otherwise look like a recent one.
    const std::int32_t now = 20000;
    for (const Case& c : cases)
    {
        EstimationWorld world;
        world.ai->setUpdateCount(now);
        // Without this call the fake's bases get no position from the test, which stands for a
        // user without a base.
        if (c.userBaseDistance >= 0.0f)
            world.userBasesAt(c.userBaseDistance);
        SLBase& base = world.base("Base2", c.owner);
        // The stored value is a moment, not an age: 4900 minutes ago becomes 20000 - 4900 = 15100.
        base.setLastBattleTime(c.minutesSinceBattle >= 0 ? now - c.minutesSinceBattle : 0);
        EXPECT_NEAR(c.error, theSLBaseInfoManager->getEstimationError(base), 1e-5f) << c.name;
    }
}

// An intellect of 50 halves the commander's third, from 0.8 to 0.4, so the error falls from 2.4 to
// 2.0. The commander of player 1 changes nothing, since the estimate is made for the user.
TEST(SLBaseInfoManager, theUsersGeneralCommanderNarrowsTheErrorByHisIntellect)
{
    struct Case
    {
        const char* name;
        std::uint8_t player;   // whose general commander he is; 255: nobody's
        float error;
    };
    // A far base: a third of the spread of 2.4 for each term, the
    // commander's term shrinking with his intellect of 50.
    const Case cases[] = {
        {"no general commander", SLBase::NO_PLAYER, 2.4f},
        {"the user's", 0, 2.0f},
        {"the computer player's", 1, 2.4f},
    };
    for (const Case& c : cases)
    {
        EstimationWorld world;
        world.userBasesAt(4800.0f);
        SLPersonManager persons(ObjectAttributeRef(QMCC::parseText(
            "<root><object name=\"Persons\"><object name=\"Halsey\"><integer name=\"Intellect\" value=\"50\"/>"
            "</object></object></root>")));
        if (c.player != SLBase::NO_PLAYER)
            world.ai->getPlayer(c.player)->appointGeneralCommander(persons.getPerson("Halsey"));
        SLBase& base = world.base("Base2", 1);
        EXPECT_NEAR(c.error, theSLBaseInfoManager->getEstimationError(base), 1e-5f) << c.name;
    }
}

// With extremes of 1 and 3 the spread is their sum, 4. The expected shares at the full error are 1
// - 4 * 1/4 = 0 and 1 + 4 * 3/4 = 4, so they are factors around 1.
TEST(SLBaseInfoManager, theRangesSharesComeFromTheConfiguredExtremes)
{
    BaseZoneWorld world;
    world.setConfig("StrategLevel.Strategist.EnemyInfoEstimationErrorLeftKMax", "1", ATTR_FLOAT);
    world.setConfig("StrategLevel.Strategist.EnemyInfoEstimationErrorRightKMax", "3", ATTR_FLOAT);
    world.setConfig("StrategLevel.Strategist.EnemyInfoEstimationErrorTConst", "100", ATTR_INTEGER);
    // Built after the three settings and used directly, so that the test does not depend on a
    // global manager made with other constants.
    const SLBaseInfoManager manager;
    // A spread of 4: a quarter of the error below, three quarters above.
    EXPECT_FLOAT_EQ(0.0f, manager.getLowShare(4.0f));
    EXPECT_FLOAT_EQ(4.0f, manager.getHighShare(4.0f));
    SLBase& base = world.base("Base2", 1);
    world.ai->setUpdateCount(150);
    // The battle is 50 of the configured 100 minutes old, so half of the spread of 4 remains.
    base.setLastBattleTime(100);
    EXPECT_FLOAT_EQ(2.0f, manager.getEstimationError(base));
}

TEST(SLBaseInfoManager, groupsShowTheUsersBasesOrAllAndHideOnlyWhileSomeGroupIsShown)
{
    GroupWorld world;
    SLBaseInfoManager& manager = world.manager();
    // Showing a flag directly marks no group as shown, so the following hide() has nothing to undo
    // and leaves the flag alone.
    manager.getFlag(world.others->getId())->show();
    manager.hide(SLBaseInfoManager::FLAGS, SLBaseInfoManager::ALL_BASES);
    EXPECT_TRUE(world.shown(world.others)) << "hiding while no group is shown";
    manager.getFlag(world.others->getId())->hide();

    manager.show(SLBaseInfoManager::FLAGS, SLBaseInfoManager::USER_BASES);
    EXPECT_TRUE(world.shown(world.users));
    EXPECT_TRUE(world.element(world.users).shown);
    EXPECT_FALSE(world.shown(world.others));
    // Groups add up as bits: showing all bases keeps the user's bit set, so both are in the mask
    // below.
    manager.show(SLBaseInfoManager::FLAGS, SLBaseInfoManager::ALL_BASES);
    EXPECT_TRUE(world.shown(world.others));
    EXPECT_EQ(SLBaseInfoManager::USER_BASES | SLBaseInfoManager::ALL_BASES, manager.getFlagGroups());
    manager.hide(SLBaseInfoManager::FLAGS, SLBaseInfoManager::OTHER_BASES);
    EXPECT_TRUE(world.shown(world.users));
    EXPECT_FALSE(world.shown(world.others));
    EXPECT_FALSE(world.element(world.others).shown);
}

// Two conditions are checked one after the other: a shown flag without a shown group is not
// placed, and with a group shown only the shown flag is.
TEST(SLBaseInfoManager, positionsAreUpdatedOnlyWhileAGroupIsShownAndOnlyForShownFlags)
{
    GroupWorld world;
    SLBaseInfoManager& manager = world.manager();
    manager.getFlag(world.users->getId())->show();
    const int placed = world.element(world.users).placements;
    manager.updatePositions();
    EXPECT_EQ(placed, world.element(world.users).placements);
    manager.show(SLBaseInfoManager::FLAGS, SLBaseInfoManager::USER_BASES);
    // Counted again after show(), because showing may place the element itself and only the
    // placement by updatePositions() is meant to be measured.
    const int users = world.element(world.users).placements;
    const int others = world.element(world.others).placements;
    manager.updatePositions();
    EXPECT_EQ(users + 1, world.element(world.users).placements);
    EXPECT_EQ(others, world.element(world.others).placements);
}

// Asking for the icons of all bases leaves the mask at 0, while the user's group is kept and
// removed normally. The flag mask stays 0 throughout, so the two kinds are tracked apart.
TEST(SLBaseInfoManager, iconGroupsAreKeptWithoutTheAllBasesGroup)
{
    GroupWorld world;
    SLBaseInfoManager& manager = world.manager();
    manager.show(SLBaseInfoManager::ICONS, SLBaseInfoManager::ALL_BASES);
    EXPECT_EQ(0, manager.getIconGroups());
    manager.show(SLBaseInfoManager::ICONS, SLBaseInfoManager::USER_BASES);
    EXPECT_EQ(SLBaseInfoManager::USER_BASES, manager.getIconGroups());
    manager.hide(SLBaseInfoManager::ICONS, SLBaseInfoManager::USER_BASES);
    EXPECT_EQ(0, manager.getIconGroups());
    EXPECT_EQ(0, manager.getFlagGroups());
}

// The ship count covers loose units and units in formations alike: one cruiser gives 1, the
// fleet's cruiser makes it 2, and removing both gives 0. The flag is hidden all the while, so
// captions must not wait for it to be shown.
TEST(SLBaseInfoManager, whatArrivesOrLeavesABaseIsCountedAgainOnItsFlagShownOrNot)
{
    GroupWorld world;
    const std::int32_t cruiser = world.world.unit("Ships.Cruiser");
    world.users->addUnformedUnit(cruiser);
    EXPECT_EQ("1", world.element(world.users).caption(SLBaseFlag::SHIPS_PATH));
    SLFormation& fleet = world.world.formation();
    fleet.addUnit(world.world.unit("Ships.Cruiser"), false);
    fleet.updateParams();
    world.users->addFormation(fleet.getId(), false);
    EXPECT_EQ("2", world.element(world.users).caption(SLBaseFlag::SHIPS_PATH));
    world.users->removeFormation(fleet.getId());
    world.users->removeUnformedUnit(cruiser);
    EXPECT_EQ("0", world.element(world.users).caption(SLBaseFlag::SHIPS_PATH));
    EXPECT_FALSE(world.element(world.users).shown);
}

TEST(SLBaseInfoManager, aNewBaseShowsItsFlagOnlyWhileTheMapShowsFlags)
{
    for (bool flagsOn : {false, true})
    {
        GroupWorld world;
        const OptionsOf options(flagsOn);
        world.manager().showNewBase(world.others->getId());
        EXPECT_EQ(flagsOn, world.shown(world.others));
        // No base has this id; the call has to return without touching a flag.
        world.manager().showNewBase(99);
    }
}

TEST(SLBaseInfoManager, theUsersFoundedBaseShowsItsFlagThroughTheFoundingAction)
{
    GroupWorld world;
    const OptionsOf options(true);
    // The setter returns the handler it replaces, so the current one is read by swapping in an
    // empty one and putting it straight back.
    const FoundBaseAction::NewBaseDisplay display = FoundBaseAction::setNewBaseDisplay({});
    FoundBaseAction::setNewBaseDisplay(display);
    ASSERT_TRUE(display);
    display(*world.users);
    EXPECT_TRUE(world.shown(world.users));
    EXPECT_TRUE(world.element(world.users).shown);
}

// Clearing the flags leaves the bases in place, and a base made afterwards still gets a flag.
// Clearing the base manager removes that flag together with its base.
TEST(SLBaseInfoManager, aBaseThatGoesTakesItsFlagAndClearingTakesEveryFlag)
{
    GroupWorld world;
    ASSERT_NE(nullptr, world.manager().getFlag(world.users->getId()));
    world.manager().clear();
    EXPECT_EQ(nullptr, world.manager().getFlag(world.users->getId()));
    EXPECT_EQ(nullptr, world.manager().getFlag(world.others->getId()));
    SLBase& base = world.world.base("C");
    // Copied now because the reference is no longer valid once the base manager is cleared.
    const std::int32_t id = base.getId();
    ASSERT_NE(nullptr, world.manager().getFlag(id));
    world.world.manager->clear();
    EXPECT_EQ(nullptr, world.manager().getFlag(id));
}

TEST(SLBaseInfoManager, flagsLieInTheirOverlayUntilTheyAreCleared)
{
    GuiTestWindow window;
    if (!window.available())
        GTEST_SKIP() << "no window";
    // The overlays must be loaded before a base is created, since its flag is put into one of
    // them.
    samplegui::load(window, {"Dialogs.overlay", "StrategLevel.overlay"});
    BaseFormationWorld world;
    const std::unique_ptr<SLMainAI> ai = makeFormationTestPlayers(world);
    SLBase& base = world.base("A");
    base.setOwner(0);
    base.addUnformedUnit(world.unit("Ships.Cruiser"));
    Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().getByName(SLBaseFlagOverlay::OVERLAY);
    ASSERT_NE(nullptr, overlay);
    Ogre::OverlayContainer* element = overlay->getChild("BaseFlag_" + std::to_string(base.getId()));
    ASSERT_NE(nullptr, element);
    EXPECT_FALSE(element->isVisible());
    theSLBaseInfoManager->show(SLBaseInfoManager::FLAGS, SLBaseInfoManager::ALL_BASES);
    EXPECT_TRUE(element->isVisible());
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    EXPECT_EQ("1", overlays.getOverlayElement(element->getName() + SLBaseFlag::SHIPS_PATH)->getCaption().asUTF8());
    // The number's width in the sample font, beside the icon's room.
    EXPECT_GT(overlays.getOverlayElement(element->getName() + SLBaseFlag::SHIPS_PATH)->getWidth(),
              SLBaseFlag::COUNT_ICON_ROOM);
    theSLBaseInfoManager->clear();
    EXPECT_EQ(nullptr, overlay->getChild("BaseFlag_" + std::to_string(base.getId())));
    // Checked apart from the overlay: in Ogre an element can leave its overlay and still be
    // registered with the overlay manager, where its name would stay taken. The name is built from
    // the id because the element pointer must not be used after clear().
    EXPECT_FALSE(overlays.hasOverlayElement("BaseFlag_" + std::to_string(base.getId())));
}
