// Reinforcement waves in the staged sample battle: the area a wave comes
// into, the wrecks cleared out of the player's areas, a wave the limits
// skip, the wave of the sample fleet battle's computer side once its ships
// are sunk, and the minimap's buttons that tell the player a reserve waits.

#include "SampleBaseBattleStart.h"
#include "StagedPlacerFixture.h"
#include "TLDigestDifference.h"

#include "TLMessageLines.h"
#include "TLPlayerUnits.h"
#include "TLShip.h"

#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/Math.h"
#include "QMCC.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const char* const DESTROYER_PATH = "Ships.SampleDestroyer.Prototype";
const char* const CALL_LINE_TEXT = "The enemy calls in reinforcements";
constexpr int CALL_LINE = 30;
// Open water south-west, south-east and east of the sample island.
const Ogre::Vector3 AREA_A(-2000.0f, 0.0f, -2500.0f);
const Ogre::Vector3 AREA_B(2000.0f, 0.0f, -2500.0f);
const Ogre::Vector3 AREA_C(3500.0f, 0.0f, -1000.0f);
// Outside the three areas.
const Ogre::Vector3 ASIDE(0.0f, 0.0f, -3600.0f);

// The configuration's subtree of the battle, made when missing.
ObjectAttributeRef levelConfig(const TacticLevelModule& level)
{
    const AttributeRef found = level.getConfigValue("TLevel");
    return found && found->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(found) : ObjectAttributeRef();
}

class TacticLevelReinforcementsTest : public StagedAttackingPlacerFixture
{
protected:
    void SetUp() override
    {
        StagedAttackingPlacerFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // Player 1 defends: his areas are the "Defend…" ones, in name order.
        zone("Defend1", AREA_A.x, AREA_A.z, 600.0f, 600.0f);
        zone("Defend2", AREA_B.x, AREA_B.z, 600.0f, 600.0f);
        zone("Defend3", AREA_C.x, AREA_C.z, 600.0f, 600.0f);
    }
    // A unit of player 1 standing at the point.
    TLUnit* standing(const std::string& name, const std::string& modification, const Ogre::Vector3& at)
    {
        TLUnit* made = load(name, modification, 1);
        if (made != nullptr)
            placer->moveUnitTo(made, at, BattlePlacer::MODE_NO_COLLISION_TEST);
        return made;
    }
    std::vector<std::string> areaNames()
    {
        std::vector<TLArea*> areas;
        placer->getPlayerAreas(areas, 1);
        std::vector<std::string> names;
        for (const TLArea* area : areas)
            names.push_back(area->getName());
        return names;
    }
};
}

TEST_F(TacticLevelReinforcementsTest, theWaveComesIntoTheLastFreeAreaElseTheLastWithPlanesOnlyElseTheLast)
{
    ASSERT_EQ((std::vector<std::string>{"Defend1", "Defend2", "Defend3"}), areaNames());
    const Ogre::Vector3 centres[] = {AREA_A, AREA_B, AREA_C};
    struct Case
    {
        const char* label;
        const char* held[3];    // per area: "" free, "planes" or "ships"
        const char* chosen;
    };
    const Case cases[] = {
        {"all free", {"", "", ""}, "Defend3"},
        {"only the first free", {"", "ships", "ships"}, "Defend1"},
        {"only the first holds planes only", {"planes", "ships", "ships"}, "Defend1"},
        {"planes beside ships count as ships", {"planes", "ships", ""}, "Defend3"},
        {"every area holds ships", {"ships", "ships", "ships"}, "Defend3"},
    };
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::vector<TLUnit*> placed;
        for (std::size_t area = 0; area < 3; ++area)
        {
            const std::string held = c.held[area];
            if (held.empty())
                continue;
            const bool planes = held == "planes";
            TLUnit* made = standing("Unit_Held" + std::to_string(++number), planes ? FIGHTER_PATH : CRUISER_PATH,
                                    centres[area] + Ogre::Vector3(0.0f, planes ? 300.0f : 0.0f, 0.0f));
            ASSERT_NE(nullptr, made);
            placed.push_back(made);
        }
        // The previous case's choice must not stay by chance.
        placer->mActiveZoneNames[1] = "Attack1";
        placer->createReinforcementUnits(1);
        EXPECT_EQ(c.chosen, placer->getActiveZoneName(1));
        EXPECT_EQ(0, placer->mBattlePlacerMode);
        EXPECT_TRUE(placer->mUnits.empty());
        for (TLUnit* made : placed)
            placer->moveUnitTo(made, ASIDE + Ogre::Vector3(0.0f, made->getPosition().y, 0.0f),
                               BattlePlacer::MODE_NO_COLLISION_TEST);
    }
}

TEST_F(TacticLevelReinforcementsTest, sunkShipsInThePlayersAreasGoUnderAndOutOfSightEverythingElseStays)
{
    TLUnit* sunk = standing("Unit_Sunk", DESTROYER_PATH, AREA_A);
    TLUnit* living = standing("Unit_Living", DESTROYER_PATH, AREA_A + Ogre::Vector3(150.0f, 0.0f, 0.0f));
    TLUnit* plane = standing("Unit_Plane", FIGHTER_PATH, AREA_A + Ogre::Vector3(0.0f, 300.0f, 150.0f));
    TLUnit* sunkOutside = standing("Unit_SunkOutside", DESTROYER_PATH, ASIDE);
    for (TLUnit* made : {sunk, living, plane, sunkOutside})
        ASSERT_NE(nullptr, made);
    sunk->makeMeDead(false, "test", -1, 0);
    sunkOutside->makeMeDead(false, "test", -1, 0);
    plane->makeMeDead(false, "test", -1, 0);
    // The sunk ship's parts are dead with it, and some are ship parts.
    std::vector<TLUnit*> parts;
    sunk->getAllSubUnits(parts, [sunk](const TLUnit& part) { return &part != sunk; });
    ASSERT_FALSE(parts.empty());
    for (TLUnit* part : parts)
        part->Flags |= TLUnit::UF_SHIP;

    auto* sunkShip = dynamic_cast<TLShip*>(sunk);
    auto* outsideShip = dynamic_cast<TLShip*>(sunkOutside);
    auto* livingShip = dynamic_cast<TLShip*>(living);
    ASSERT_NE(nullptr, sunkShip);
    ASSERT_NE(nullptr, outsideShip);
    ASSERT_NE(nullptr, livingShip);
    const Ogre::Vector3 sunkBase = sunkShip->getBasePosition();
    const Ogre::Vector3 outsideBase = outsideShip->getBasePosition();
    const Ogre::Vector3 livingBase = livingShip->getBasePosition();
    const Ogre::Vector3 planeAt = plane->getPosition();

    placer->hideWrecksInAreas(1);
    EXPECT_EQ(Ogre::Vector3(sunkBase.x, -100.0f, sunkBase.z), sunkShip->getBasePosition());
    EXPECT_FALSE(sunk->GlobalVisible);
    EXPECT_FALSE(sunk->IsVisible);
    EXPECT_EQ(outsideBase, outsideShip->getBasePosition());
    EXPECT_TRUE(sunkOutside->GlobalVisible);
    EXPECT_EQ(livingBase, livingShip->getBasePosition());
    EXPECT_TRUE(living->GlobalVisible);
    EXPECT_EQ(planeAt, plane->getPosition());
    EXPECT_TRUE(plane->GlobalVisible);
    for (const TLUnit* part : parts)
        EXPECT_TRUE(part->GlobalVisible) << part->getName();
    // Player 0's areas are the "Attack…" ones: nothing of his lies there.
    sunkShip->setBasePosition(sunkBase);
    sunk->setVisible(true);
    placer->hideWrecksInAreas(0);
    EXPECT_EQ(sunkBase, sunkShip->getBasePosition());
}

TEST_F(TacticLevelReinforcementsTest, aLargeReserveThatTheLimitsWouldCutToATrickleWaitsWholeForTheNextCheck)
{
    // Twelve planes wait; no enemy plane on the map, so the plane limit is
    // the addend, 5, below the minimum of 10.
    const ObjectAttributeRef level = levelConfig(*game.level);
    ASSERT_TRUE(level);
    std::vector<SharedRef<DelayedUnitInfo>> waiting;
    for (int i = 0; i < 12; ++i)
    {
        const std::string name = "Unit_Reserve" + std::to_string(i);
        waiting.emplace_back(new DelayedUnitInfo(startingRecord(name, FIGHTER_PATH), 1, newNode(1)));
        waiting.back()->getUnitType();
        placer->mDelayedUnitsByPlayer[1].emplace(FIGHTER_PATH, waiting.back());
    }
    SharedRef<DelayedUnitInfo> ship(new DelayedUnitInfo(startingRecord("Unit_ReserveShip", DESTROYER_PATH), 1, newNode(1)));
    ship->getUnitType();
    placer->mDelayedUnitsByPlayer[1].emplace(DESTROYER_PATH, ship);
    for (const char* key : {"ReinfAirCoef", "ReinfAirCoefAdd", "ReinfMinPlanesCount"})
        level->removeChild(key);
    // The wave comes into the last free area, and its units deploy in the
    // player's area farthest from his rival's: the one out at sea here, wide
    // enough for the five planes' and the ship's slots, which stand 200
    // apart across the depth and in rows 320 apart.
    zone("Defend3", 6000.0f, -6000.0f, 1000.0f, 1000.0f);
    ASSERT_EQ(0, game.level->getUnitManager()->getPlayerUnits(0)->countUnits(true, false, false, false, false))
        << "the sample's player 0 has no plane";

    placer->createReinforcementUnits(1);
    EXPECT_FALSE(ship->mIsCreated) << "the ships wait with the planes";
    EXPECT_EQ(nullptr, unit("Unit_ReserveShip"));
    EXPECT_EQ(13, placer->countPlayerUnits(1, true, true));

    // A plane minimum the limit reaches lets the wave through.
    getChildAttribute<IntegerAttribute>(level, "ReinfMinPlanesCount", true)->setValue(5);
    placer->createReinforcementUnits(1);
    EXPECT_TRUE(ship->mIsCreated);
    EXPECT_NE(nullptr, unit("Unit_ReserveShip"));
    EXPECT_EQ(7, placer->countPlayerUnits(1, true, true)) << "five planes and the ship came";
    EXPECT_EQ("Defend3", placer->getActiveZoneName(1));
}

TEST_F(TacticLevelReinforcementsTest, theWavesShipsDeployInTheAreaChosenForItNotInTheFarthest)
{
    // Three areas wide enough for a destroyer's slot; the first, far out at
    // sea, is the player's area farthest from his rival's, and a wave picks
    // its area from the last.
    const Ogre::Vector3 farOut(6000.0f, 0.0f, -6000.0f);
    TLArea* farthest = zone("Defend1", farOut.x, farOut.z, 1000.0f, 1000.0f);
    zone("Defend2", AREA_B.x, AREA_B.z, 1000.0f, 1000.0f);
    zone("Defend3", AREA_A.x, AREA_A.z, 1000.0f, 1000.0f);
    ASSERT_NE(nullptr, farthest);
    std::vector<TLArea*> own;
    std::vector<TLArea*> rival;
    placer->getPlayerAreas(own, 1);
    placer->getPlayerAreas(rival, 0);
    ASSERT_FALSE(rival.empty());
    const auto distanceToRival = [&rival](const TLArea* area) {
        float sum = 0.0f;
        for (const TLArea* other : rival)
            sum += BattlePlacer::getAreaPosition(*area).distance(BattlePlacer::getAreaPosition(*other));
        return sum;
    };
    for (const TLArea* area : own)
        ASSERT_LE(distanceToRival(area), distanceToRival(farthest)) << area->getName();

    struct Case
    {
        const char* label;
        std::vector<Ogre::Vector3> held;   // where ships of the player stand
        const char* chosen;
    };
    const Case cases[] = {
        {"every area free", {}, "Defend3"},
        {"the last area holds ships", {AREA_A}, "Defend2"},
        {"only the farthest area is free", {AREA_A, AREA_B}, "Defend1"},
    };
    int number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::vector<TLUnit*> placed;
        for (const Ogre::Vector3& at : c.held)
        {
            placed.push_back(standing("Unit_Holder" + std::to_string(++number), CRUISER_PATH, at));
            ASSERT_NE(nullptr, placed.back());
        }
        const std::string name = "Unit_Wave" + std::to_string(++number);
        SharedRef<DelayedUnitInfo> ship(new DelayedUnitInfo(startingRecord(name, DESTROYER_PATH), 1, newNode(1)));
        ship->getUnitType();
        placer->mDelayedUnitsByPlayer[1].emplace(DESTROYER_PATH, ship);
        placer->mActiveZoneNames[1] = "Attack1";

        placer->createReinforcementUnits(1);
        EXPECT_EQ(c.chosen, placer->getActiveZoneName(1));
        TLUnit* made = unit(name);
        ASSERT_NE(nullptr, made);
        const TLArea* chosen = theTLAreaManager->getArea(c.chosen);
        ASSERT_NE(nullptr, chosen);
        EXPECT_TRUE(chosen->isInside(made->getPosition())) << made->getPosition();
        placed.push_back(made);
        for (TLUnit* moved : placed)
            placer->moveUnitTo(moved, ASIDE + Ogre::Vector3(float(++number) * 150.0f, 0.0f, 0.0f),
                               BattlePlacer::MODE_NO_COLLISION_TEST);
    }
}

namespace
{
// The sample fleet battle with room for one ship a side on the map: the
// computer's second destroyer waits in the placer after the start.
class TacticLevelFleetReinforcementsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
    }
    void TearDown() override { TLAISupervisor::registerUnitsInPlacer = false; }

    void start(std::uint32_t seed)
    {
        OgreExt::Math::buildRandTable(seed);
        QMCC::makeUniqueName(static_cast<int>(seed));
        const ObjectAttributeRef config = levelConfig(*game.level);
        ASSERT_TRUE(config);
        getChildAttribute<IntegerAttribute>(config, "MaxShipsInPlacer", true)->setValue(1);
        ASSERT_TRUE(startSampleFleetBattle(game, true));
        placer = game.level->getBattlePlacer();
        ASSERT_NE(nullptr, placer);
        ASSERT_EQ(1, placer->getMaxShipsInPlacer());
        ASSERT_EQ(1, placer->countPlayerUnits(1, false, true)) << "one destroyer waits";
        // The player ends his deployment; the battle runs.
        game.level->setDeployMode(0, false, false, false);
        ASSERT_FALSE(game.level->paused());
    }
    TLUnit* unit(const std::string& name) const { return game.level->getUnitManager()->getUnit(name).get(); }
    // The computer's destroyer on the map and the one still waiting.
    std::pair<TLUnit*, std::string> destroyers() const
    {
        for (const auto& [created, waiting] : {std::make_pair("Unit_Kagero", "Unit_Shiranui"),
                                               std::make_pair("Unit_Shiranui", "Unit_Kagero")})
            if (unit(created) != nullptr)
                return {unit(created), waiting};
        return {nullptr, std::string()};
    }
    // Logic steps until the reserve came or the time ran out; the seconds.
    float stepUntilTheWave(float seconds)
    {
        const float step = StagedGame::FRAME_MS / 1000.0f;
        float elapsed = 0.0f;
        while (elapsed < seconds && placer->countPlayerUnits(1, false, true) != 0)
        {
            if (!game.step())
                break;
            elapsed += step;
        }
        return elapsed;
    }
    int callLinesShown() const
    {
        int shown = 0;
        for (const TLMessage& record : game.level->getMessageLines().getLog())
            shown += record.text == utf8ToUtf16(CALL_LINE_TEXT) && record.lineId == CALL_LINE ? 1 : 0;
        return shown;
    }

    StagedGame game;
    BattlePlacer* placer = nullptr;
};
}

TEST_F(TacticLevelFleetReinforcementsTest, theComputersSunkShipIsReplacedByItsReserveInItsAreaWithinACheck)
{
    start(5);
    const auto [onMap, waitingName] = destroyers();
    ASSERT_NE(nullptr, onMap);
    ASSERT_EQ(nullptr, unit(waitingName));
    // Two ships of the computer's side would weigh 8, under the threshold
    // of (30 + 4) / 2 = 17 already: the destroyer on the map fills the
    // wave's room of one ship until it sinks.
    onMap->makeMeDead(false, "test", -1, 0);
    // The check comes every 5 seconds, on the side's 2-second turns.
    const float waited = stepUntilTheWave(7.0f);
    TLUnit* reserve = unit(waitingName);
    ASSERT_NE(nullptr, reserve) << "after " << waited << " s";
    EXPECT_GE(waited, 5.0f);
    EXPECT_EQ(1, reserve->getPlayerId());
    EXPECT_EQ(0, placer->countPlayerUnits(1, false, true));
    EXPECT_EQ(1, callLinesShown());
    EXPECT_EQ(0, placer->mBattlePlacerMode);
    EXPECT_TRUE(placer->mUnits.empty());
    const TLArea* area = theTLAreaManager->getArea(placer->getActiveZoneName(1));
    ASSERT_NE(nullptr, area);
    EXPECT_EQ("Defend1", area->getName());
    // Only a unit made while the placer creates reinforcements is placed by
    // it: one the AI made outside the wave would stand where its record says.
    EXPECT_TRUE(area->isInside(reserve->getPosition())) << reserve->getPosition();
    game.level->setDeployModeFlag(0, false);
}

TEST_F(TacticLevelFleetReinforcementsTest, twoRunsWithTheSameSeedBringTheSameReserveToTheSamePlace)
{
    struct Outcome
    {
        std::string name;
        Ogre::Vector3 position;
        std::string digest;
    };
    const auto runWith = [this](std::uint32_t seed) {
        Outcome outcome;
        start(seed);
        const auto [onMap, waitingName] = destroyers();
        if (onMap == nullptr)
            return outcome;
        onMap->makeMeDead(false, "test", -1, 0);
        stepUntilTheWave(7.0f);
        if (TLUnit* reserve = unit(waitingName))
        {
            outcome.name = waitingName;
            outcome.position = reserve->getPosition();
        }
        outcome.digest = game.level->battleDigest();
        game.level->setDeployModeFlag(0, false);
        game.deactivate();
        return outcome;
    };
    const Outcome first = runWith(7);
    const Outcome second = runWith(7);
    ASSERT_FALSE(first.name.empty());
    EXPECT_EQ(first.name, second.name);
    EXPECT_EQ(first.position, second.position);
    EXPECT_EQ("", firstDifference(first.digest, second.digest));
}

namespace
{
const char* const MARKERS[] = {"TL/Main/Minimap/Reinforcement1", "TL/Main/Minimap/Reinforcement2"};

class TacticLevelReinforcementMarkersTest : public StagedPlacerFixture
{
protected:
    static bool lit(const char* name)
    {
        const OgreExt::GuiElement* marker = OgreExt::GuiManager::getSingleton().findGuiElement(name);
        return marker != nullptr && marker->isLighting();
    }
    // Logic steps until both markers read as asked; false when they never do.
    bool stepUntilMarkers(bool on)
    {
        // One frame in twenty draws low enough: 600 frames miss it by a
        // chance of 0.95^600.
        for (int i = 0; i < 600; ++i)
        {
            if (lit(MARKERS[0]) == on && lit(MARKERS[1]) == on)
                return true;
            if (!game.step())
                return false;
        }
        return false;
    }
};
}

TEST_F(TacticLevelReinforcementMarkersTest, bothButtonsLightWhileTheLocalSidesReserveMayComeAndGoDarkWithout)
{
    for (const char* name : MARKERS)
    {
        const OgreExt::GuiElement* marker = OgreExt::GuiManager::getSingleton().findGuiElement(name);
        ASSERT_NE(nullptr, marker) << name;
        EXPECT_FALSE(marker->isLighting()) << name;
    }
    TLUnitManager& units = *game.level->getUnitManager();
    ASSERT_LT(units.countMySideShips(), placer->getMaxShipsInPlacer());
    SharedRef<DelayedUnitInfo> ship(new DelayedUnitInfo(startingRecord("Unit_Waiting", CRUISER_PATH), 0, nullptr));
    ship->getUnitType();
    placer->mDelayedUnitsByPlayer[0].emplace(CRUISER_PATH, ship);
    EXPECT_TRUE(stepUntilMarkers(true));
    const OgreExt::GuiElement* marker = OgreExt::GuiManager::getSingleton().findGuiElement(MARKERS[0]);
    EXPECT_EQ(500u, marker->getLightingPeriod());

    // The side's ships fill the placer's room: the reserve cannot come.
    placer->mMaxShipsCount = units.countMySideShips();
    EXPECT_TRUE(stepUntilMarkers(false));
    placer->mMaxShipsCount = units.countMySideShips() + 1;
    EXPECT_TRUE(stepUntilMarkers(true));
    // Nothing waits.
    ship->mIsCreated = true;
    EXPECT_TRUE(stepUntilMarkers(false));
}

// A mission's own screen may leave either button out: the battle goes on,
// and the button that is there still tells the player.
TEST_F(TacticLevelReinforcementMarkersTest, aMissingButtonIsPassedOverAndTheOtherStillLights)
{
    struct Case
    {
        const char* title;
        std::vector<const char*> destroyed;
        const char* kept;
    };
    // In turn: the second case finds the first button gone already.
    const Case cases[] = {
        {"the first gone", {MARKERS[0]}, MARKERS[1]},
        {"both gone", {MARKERS[0], MARKERS[1]}, nullptr},
    };
    SharedRef<DelayedUnitInfo> ship(new DelayedUnitInfo(startingRecord("Unit_Waiting", CRUISER_PATH), 0, nullptr));
    ship->getUnitType();
    placer->mDelayedUnitsByPlayer[0].emplace(CRUISER_PATH, ship);
    ASSERT_TRUE(game.level->canCallReinforcements());
    OgreExt::GuiManager& gui = OgreExt::GuiManager::getSingleton();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        for (const char* name : MARKERS)
            if (OgreExt::GuiElement* marker = gui.findGuiElement(name))
                marker->setLighting(false, 0);
        for (const char* name : c.destroyed)
            if (gui.findGuiElement(name) != nullptr)
                gui.destroyGuiElement(name);
        for (const char* name : c.destroyed)
            ASSERT_EQ(nullptr, gui.findGuiElement(name)) << name;
        if (c.kept != nullptr)
        {
            // One frame in twenty draws low enough: 600 miss it by a chance
            // of 0.95^600.
            int step = 0;
            while (step < 600 && !lit(c.kept) && game.step())
                ++step;
            EXPECT_TRUE(lit(c.kept)) << c.kept;
            continue;
        }
        for (int step = 0; step < 600; ++step)
            ASSERT_TRUE(game.step()) << "step " << step;
    }
    EXPECT_TRUE(game.frame());
    EXPECT_EQ(std::string::npos, game.installation.log().find("Minimap/Reinforcement"));
}

TEST_F(TacticLevelReinforcementMarkersTest, theLocalSidesShipCountLeavesOutTheSunkTheGoneAndOtherPlayers)
{
    const TLUnitManager& units = *game.level->getUnitManager();
    const std::int32_t before = units.countMySideShips();
    TLUnit* sunk = load("Unit_Own1", CRUISER_PATH, 0);
    TLUnit* gone = load("Unit_Own2", CRUISER_PATH, 0);
    TLUnit* asleep = load("Unit_Own3", CRUISER_PATH, 0);
    TLUnit* rival = load("Unit_Rival", CRUISER_PATH, 1);
    for (TLUnit* made : {sunk, gone, asleep, rival})
        ASSERT_NE(nullptr, made);
    EXPECT_EQ(before + 3, units.countMySideShips());
    sunk->makeMeDead(false, "test", -1, 0);
    EXPECT_EQ(before + 2, units.countMySideShips());
    gone->Flags |= TLUnit::UF_LEFT_BATTLE;
    EXPECT_EQ(before + 1, units.countMySideShips());
    // A ship put to sleep still fights for its side.
    asleep->Flags |= TLUnit::UF_INACTIVE;
    EXPECT_EQ(before + 1, units.countMySideShips());
}
