// The automatic deployment in the staged sample battle: the first creation
// within the limits, units set by their formation slots, planes parked or
// spread over the aircraft templates, the small-zone fallback, the units
// stored back, and the placer's list of what is still in stock.

#include "StagedPlacerFixture.h"
#include "TLSceneChecks.h"

#include "SLLevelHost.h"
#include "SLUnit.h"
#include "TLAirstripUnit.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLMessageLines.h"

#include "OgreExt/Exception.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/Math.h"
#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <OgreException.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{
const char* const CARRIER_PATH = "Ships.SampleCarrier.Prototype";

// The tests fill the placer's own maps and lists by hand and then call one step of the deployment
// at a time. waiting() prepares a record that is still in stock, for the creation and the units
// list; slotted() prepares a unit that is already in the battle, for the placement and the storing
// back.
class TacticLevelPlacerDeployTest : public StagedAttackingPlacerFixture
{
protected:
    void SetUp() override
    {
        StagedAttackingPlacerFixture::SetUp();
        // A fatal failure or a skip in the base set-up ends that function alone, so without this
        // check the lines below would use a battle that may not be there.
        if (HasFatalFailure() || IsSkipped())
            return;
        zone("Attack1", NEAR_ZONE.x, NEAR_ZONE.z, 1000.0f, 1000.0f);
        zone("Attack2", FAR_ZONE.x, FAR_ZONE.z, 1000.0f, 1000.0f);
        zone("Defend1", RIVAL_ZONE.x, RIVAL_ZONE.z, 1000.0f, 1000.0f);
        for (const Ogre::Vector3& centre : {NEAR_ZONE, FAR_ZONE, RIVAL_ZONE})
            ASSERT_LT(game.level->getTerrainHeight(centre.x, centre.z), -5.0f) << "the zones lie on the sea";
    }
    void TearDown() override
    {
        // The host may point at the titles member of this fixture, so it is taken out before the
        // fixture goes away. Tests that never called shownList() pass through here as well.
        SLLevelHost::install(nullptr);
        StagedAttackingPlacerFixture::TearDown();
    }
    // The units list shown, as the placer shows it, with the models' titles.
    QM::CListBoxGuiElementNew* shownList()
    {
        // The host has to be in place before the overlay is shown and the list is built, as the
        // rows take their titles through it.
        SLLevelHost::install(&titles);
        if (Ogre::Overlay* overlay = placer->getOverlay())
            overlay->show();
        return placer->mUnitsList;
    }
    // A record waiting for its creation, in the stock and the first
    // creation's list.
    SharedRef<DelayedUnitInfo> waiting(const std::string& name, const std::string& modification, int player,
                                       const std::string& unitClass)
    {
        SharedRef<DelayedUnitInfo> made(
            new DelayedUnitInfo(startingRecord(name, modification), static_cast<std::uint8_t>(player), newNode(player)));
        // The class is set by hand, and the placer goes by it: the first creation takes fighters
        // before cruisers, and the placement treats "Avianosec" differently from "Cruiser".
        made->mUnitClass = unitClass;
        placer->mDelayedUnitsByPlayer[player].emplace(modification, made);
        placer->changeUnitsQuantity(player, modification, 1);
        // The first creation's list gets the plain pointer while the map above holds the shared
        // reference. Clear the map only when this list is empty, as it is after
        // makeInitialDeploy().
        placer->mInitialUnits[static_cast<std::uint8_t>(player)].push_back(made.get());
        return made;
    }
    // A unit made from its record and waiting in the zone for its slot.
    TLUnit* slotted(const std::string& name, const std::string& modification, int player, int formation,
                    const std::string& zoneName, const Ogre::Vector3& slot, const std::string& unitClass = "Cruiser")
    {
        // The unit is loaded past the placer, so no stock is taken or added. That is why one unit
        // stored back later shows up as a stock of exactly 1.
        TLUnit* made = load(name, modification, player);
        if (made == nullptr)
            return nullptr;
        SharedRef<DelayedUnitInfo> record(
            new DelayedUnitInfo(startingRecord(name, modification), static_cast<std::uint8_t>(player), nullptr));
        // The record has to look used, since its unit is in the battle already; createdNames() and
        // the placer's creation go by this mark.
        record->mIsCreated = true;
        record->mUnitClass = unitClass;
        placer->mDelayedUnitsByPlayer[player].emplace(modification, record);
        SharedRef<UnitPlacement> placement(new UnitPlacement(made, zoneName));
        placement->mRelativePosition = slot;
        // Placements are keyed by formation and several may share a key, as Small1 and Small2 do
        // under 50.
        placer->mUnits.emplace(formation, placement);
        return made;
    }
    SharedRef<UnitPlacement> placementOf(const TLUnit* made) const { return placer->findUnitPlacement(made); }
    std::vector<std::string> createdNames(int player) const
    {
        std::vector<std::string> names;
        for (const auto& entry : placer->mDelayedUnitsByPlayer[player])
            if (entry.second->mIsCreated)
                names.push_back(entry.second->getUnitName());
        return names;
    }
    // The red line that tells the local player the unit went back.
    static StringW cannotPlaceLine(const TLUnit* made)
    {
        std::wstring visible;
        made->getVisibleName(visible, true);
        // The text has to match the placer's message letter for letter, because shown() compares
        // whole lines.
        return utf8ToUtf16("Unit ") + wideToUtf16(visible) +
               utf8ToUtf16(" cannot be set in its deployment area and goes back to the reserve");
    }
    // Visible names are the ships' class names: the lines are told apart
    // by how many there are.
    int shown(const StringW& line) const
    {
        int count = 0;
        // The log is searched for text and colour together. As ships of one class give equal
        // lines, callers compare counts or check that the lines are equal first.
        for (const TLMessage& record : game.level->getMessageLines().getLog())
            count += record.text == line && record.colour == Ogre::ColourValue::Red ? 1 : 0;
        return count;
    }
    static Ogre::Vector3 at(const TLUnit* made) { return made->getSceneNode()->getPosition(); }

    ModelTitles titles;
};

// Height is left out: a slot gives a place on the map, its x along x and its y along z, and planes
// fly at a height of their own.
void expectAtXZ(const Ogre::Vector3& expected, const Ogre::Vector3& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 0.01f);
    EXPECT_NEAR(expected.z, actual.z, 0.01f);
}
}

TEST_F(TacticLevelPlacerDeployTest, theFirstCreationTakesPlanesFirstAndStopsAtTheFirstLimit)
{
    // The run ends below the placer's limits of 30 and 10: at 16 planes or 6 ships for the local
    // player, at 25 or 8 for the other. With 40 planes the local player gets 16 and no ship, as
    // the run stops there; with 5 planes all are made and 6 of the 12 ships follow.
    struct Case
    {
        const char* label;
        int player;
        int planes;
        int planesMade;
        int shipsMade;
    };
    // Twelve ships wait beside the planes; limits 10 ships and 30 planes.
    const Case cases[] = {
        {"local player, the plane limit stops the run", 0, 40, 16, 0},
        {"another player, the plane limit stops the run", 1, 40, 25, 0},
        {"local player, planes run out, ships to their limit", 0, 5, 5, 6},
        {"another player, planes run out, ships to their limit", 1, 5, 5, 8},
    };
    ASSERT_EQ(10, placer->getMaxShipsInPlacer());
    ASSERT_EQ(30, placer->getMaxPlanesInPlacer());
    int run = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Units of earlier runs stay in the battle, and the placer refuses a record whose name is
        // taken, so each run needs names of its own.
        const std::string prefix = "Run" + std::to_string(run++) + "_";
        // Records and stock of an earlier run for the same player would otherwise be counted again
        // by createdNames() and getUnitsQuantity().
        placer->mDelayedUnitsByPlayer[c.player].clear();
        placer->mUnitsQuantityByPlayer[c.player].clear();
        // The ships are queued before the planes, so making planes first cannot come from the
        // order of the list.
        for (int i = 0; i < 12; ++i)
            waiting(prefix + "Ship" + std::to_string(i), CRUISER_PATH, c.player, "Cruiser");
        for (int i = 0; i < c.planes; ++i)
            waiting(prefix + "Plane" + std::to_string(i), FIGHTER_PATH, c.player, "Fighter");
        placer->makeInitialDeploy(c.player);
        int planes = 0;
        int ships = 0;
        for (const std::string& name : createdNames(c.player))
        {
            ASSERT_NE(nullptr, unit(name)) << name;
            (name.find("Plane") != std::string::npos ? planes : ships) += 1;
        }
        EXPECT_EQ(c.planesMade, planes);
        EXPECT_EQ(c.shipsMade, ships);
        // Each creation takes one from the stock: 40 planes less 16 made leaves 24.
        EXPECT_EQ(c.planes - c.planesMade, placer->getUnitsQuantity(c.player, FIGHTER_PATH));
        EXPECT_EQ(12 - c.shipsMade, placer->getUnitsQuantity(c.player, CRUISER_PATH));
        // The list is emptied even when the limit left records uncreated; those remain in the
        // stock.
        EXPECT_TRUE(placer->mInitialUnits[static_cast<std::uint8_t>(c.player)].empty());
    }
}

TEST_F(TacticLevelPlacerDeployTest, theSameSeedCreatesTheSameRecordsAndAnotherSeedOthers)
{
    const auto createdWith = [this](std::uint32_t seed, const std::string& prefix) {
        placer->mDelayedUnitsByPlayer[0].clear();
        for (int i = 0; i < 20; ++i)
            waiting(prefix + std::to_string(i), FIGHTER_PATH, 0, "Fighter");
        // The table is rebuilt right before the creation, after the records are made, so that
        // random numbers used earlier cannot change the choice.
        OgreExt::Math::buildRandTable(seed);
        placer->makeInitialDeploy(0);
        std::set<std::string> indexes;
        // Names differ between runs, so the prefix is cut off and the bare numbers are compared.
        for (const std::string& name : createdNames(0))
            indexes.insert(name.substr(prefix.size()));
        return indexes;
    };
    const std::set<std::string> first = createdWith(7, "A");
    // 16 of the 20 are made, so four must be left out and the seed decides which. With 16 records
    // or fewer, any seed would give the same set.
    ASSERT_EQ(16u, first.size());
    EXPECT_EQ(first, createdWith(7, "B"));
    EXPECT_NE(first, createdWith(12345, "C"));
}

TEST_F(TacticLevelPlacerDeployTest, unitsStandAtTheirZoneAndSlotOrAreLeftUnplaced)
{
    // Formation 11 has no parent, marked by -1, and formation 10 hangs below it. A unit's place is
    // the sum of its own slot and the positions up this chain.
    placer->mFormationsInfo[11] = SharedRef<FormationInfo>(new FormationInfo(0, -1, "Fleet"));
    placer->mFormationsInfo[11]->mRelativePosition = Ogre::Vector3(0.0f, -200.0f, 0.0f);
    placer->mFormationsInfo[10] = SharedRef<FormationInfo>(new FormationInfo(0, 11, "Division"));
    placer->mFormationsInfo[10]->mRelativePosition = Ogre::Vector3(100.0f, 50.0f, 0.0f);
    // Its own slot (30, 40) plus (100, 50) of formation 10 and (0, -200) of formation 11 gives
    // (130, -110), and the second number goes along z: 130 in x and -110 in z from the zone's
    // centre.
    TLUnit* slot = slotted("BySlot", CRUISER_PATH, 0, 10, "Attack1", {30.0f, 40.0f, 0.0f});
    // A slot 3000 from the centre is outside any of the 1000 by 1000 zones, so this ship cannot be
    // placed.
    TLUnit* outside = slotted("Outside", CRUISER_PATH, 0, 12, "Attack1", {3000.0f, 0.0f, 0.0f});
    TLUnit* carrier = slotted("Carrier", CARRIER_PATH, 0, 13, "Attack1", {-200.0f, 200.0f, 0.0f}, "Avianosec");
    TLUnit* byHand = slotted("ByHand", CRUISER_PATH, 0, 14, "Attack1", {200.0f, 200.0f, 0.0f});
    TLUnit* rival = slotted("Rival", CRUISER_PATH, 1, 15, "Defend1", {0.0f, 0.0f, 0.0f});
    for (TLUnit* made : {slot, outside, carrier, byHand, rival})
        ASSERT_NE(nullptr, made);
    // Marked as moved by hand, so the placement must leave it where it stands although its slot is
    // a good one.
    placementOf(byHand)->mIsMoved = true;
    const Ogre::Vector3 byHandAt = at(byHand);
    const Ogre::Vector3 rivalAt = at(rival);
    const Ogre::Vector3 outsideAt = at(outside);

    BattlePlacer::UnplacedLists unplaced;
    // The braces set the flags to false. Without them, the check that the rival's flag stays false
    // would mean nothing.
    BattlePlacer::PlacedFlags placed{};
    // The call is for player 0 alone, so the rival's unit neither moves nor sets its player's
    // flag.
    placer->tryToPlaceUnits(0, unplaced, placed);

    // Ships take their own zone farthest from the rival's, carriers keep theirs.
    expectAtXZ(FAR_ZONE + Ogre::Vector3(130.0f, 0.0f, -110.0f), at(slot));
    // The placement is rewritten together with the move, from "Attack1" as slotted() set it to the
    // zone the ship was taken to.
    EXPECT_EQ("Attack2", placementOf(slot)->mUnitZone);
    expectAtXZ(NEAR_ZONE + Ogre::Vector3(-200.0f, 0.0f, 200.0f), at(carrier));
    EXPECT_EQ("Attack1", placementOf(carrier)->mUnitZone);
    // A unit that cannot be placed is not moved at all; it is only put on its player's list.
    EXPECT_EQ(outsideAt, at(outside));
    EXPECT_EQ(byHandAt, at(byHand));
    EXPECT_EQ(rivalAt, at(rival));
    EXPECT_EQ(std::list<TLUnit*>{outside}, unplaced[0]);
    EXPECT_TRUE(placed[0]);
    EXPECT_FALSE(placed[1]);
    // The answer tells whether the unit was added, and a second call with the same unit leaves the
    // list as it is.
    EXPECT_TRUE(BattlePlacer::addUnplacedUnit(unplaced, slot));
    EXPECT_FALSE(BattlePlacer::addUnplacedUnit(unplaced, slot)) << "listed once";
}

TEST_F(TacticLevelPlacerDeployTest, aShipOnLandIsLeftUnplaced)
{
    // The same name is used again to lay this zone on land, in place of the one SetUp() put on the
    // sea.
    zone("Attack2", PLATEAU.x, PLATEAU.z, 400.0f, 400.0f);
    ASSERT_GT(game.level->getTerrainHeight(PLATEAU.x, PLATEAU.z), 0.0f);
    // A carrier is used because it keeps its own zone. A cruiser could be taken to another of the
    // player's zones and miss the land.
    TLUnit* ashore = slotted("Ashore", CARRIER_PATH, 0, 20, "Attack2", Ogre::Vector3::ZERO, "Avianosec");
    ASSERT_NE(nullptr, ashore);
    const Ogre::Vector3 before = at(ashore);
    BattlePlacer::UnplacedLists unplaced;
    BattlePlacer::PlacedFlags placed{};
    placer->tryToPlaceUnits(0, unplaced, placed);
    EXPECT_EQ(before, at(ashore));
    EXPECT_EQ(std::list<TLUnit*>{ashore}, unplaced[0]);
    // With nothing placed, the flag stays false, which is what later opens the small-zone fallback
    // for the player.
    EXPECT_FALSE(placed[0]);
}

TEST_F(TacticLevelPlacerDeployTest, carrierPlanesParkOnTheLinkedDeckOrTheFirstFreeDeckOfTheShip)
{
    enum class Link
    {
        deck,
        hull,     // no airstrip
        catapult  // an airstrip that is no deck
    };
    // The numbers are the fighters in parking order. Linked to the hull, fighter 0 takes the first
    // deck, 1 the second, and 2 finds both taken and returns to the first. Linked to the catapult,
    // 2 goes to the catapult itself, since it is still free.
    struct Case
    {
        const char* label;
        Link link;
        std::vector<int> onFirstDeck;
        std::vector<int> onSecondDeck;
        std::vector<int> onCatapult;
    };
    // The catapult is an airstrip of the ship too: once the decks hold a
    // plane each, it is the first free one.
    const Case cases[] = {
        {"a deck that is no catapult takes them all", Link::deck, {0, 1, 2}, {}, {}},
        {"the ship's first free deck, all taken the first", Link::hull, {0, 2}, {1}, {}},
        {"the catapult's ship's first free airstrip", Link::catapult, {0}, {1}, {2}},
    };
    int run = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string prefix = "Run" + std::to_string(run++);
        TLUnit* carrier = loadTwoDeckCarrier(prefix + "Carrier");
        ASSERT_NE(nullptr, carrier);
        const std::vector<TLUnit*> decks = carrier->getAirstrips();
        ASSERT_EQ(2u, decks.size());
        // A basing type other than 0 marks a deck; the catapult below has 0, and this is how the
        // two kinds of airstrip are told apart.
        ASSERT_NE(0, static_cast<TLAirstripUnit*>(decks.front())->getBasingType());
        // Placements and links of the previous run would otherwise be worked through again with
        // its carrier.
        placer->mUnits.clear();
        placer->mAirgroupsLinks.clear();
        TLUnit* linked = c.link == Link::deck ? decks.front() : carrier;
        if (c.link == Link::catapult)
        {
            TLUnitManager& units = *game.level->getUnitManager();
            linked = units.instantiateSubUnit(units.getUnit(carrier->getName()), "sample_catapult",
                                              prefix + "Catapult", true)
                         .get();
            ASSERT_NE(nullptr, dynamic_cast<TLAirstripUnit*>(linked));
            ASSERT_EQ(0, static_cast<TLAirstripUnit*>(linked)->getBasingType());
            ASSERT_EQ(carrier, linked->getRootUnit(false));
            const std::vector<TLUnit*> strips = carrier->getAirstrips();
            // The catapult comes after both decks in the ship's airstrips, so the search for a
            // free one reaches it last.
            ASSERT_EQ((std::vector<TLUnit*>{decks[0], decks[1], linked}), strips);
        }
        placer->mAirgroupsLinks[30] = linked;
        placer->mFormationParents[30] = -1;
        placer->mFormationParents[31] = -1;
        // The fighters' formation 32 has no link of its own and reaches the linked unit through
        // its parent 30. Formation 31 has neither a link nor a parent.
        placer->mFormationParents[32] = 30;
        std::vector<TLUnit*> fighters;
        for (int i = 0; i < 3; ++i)
        {
            TLUnit* made = slotted(prefix + "Fighter" + std::to_string(i), FIGHTER_PATH, 0, 32, "Attack1",
                                   Ogre::Vector3::ZERO, "Fighter");
            ASSERT_NE(nullptr, made);
            fighters.push_back(made);
        }
        // Formation 31 is no part of the air group, and its plane is in one.
        TLUnit* loose =
            slotted(prefix + "Loose", FIGHTER_PATH, 0, 31, "Attack1", Ogre::Vector3::ZERO, "Fighter");
        ASSERT_NE(nullptr, loose);
        // The air group mark alone is not enough to park it: no linked unit is found from
        // formation 31, so the plane ends on the unplaced list.
        placer->findDelayedUnitInfo(loose)->mIsInAirgroup = true;

        BattlePlacer::UnplacedLists unplaced;
        BattlePlacer::PlacedFlags placed{};
        placer->tryToPlaceUnits(0, unplaced, placed);
        const auto parkedOn = [](TLUnit* deck) {
            std::vector<TLUnit*> parked;
            static_cast<TLAirstripUnit*>(deck)->collectParkedPlanes(parked, true, false);
            return parked;
        };
        const auto fightersNumbered = [&fighters](const std::vector<int>& numbers) {
            std::vector<TLUnit*> listed;
            for (int number : numbers)
                listed.push_back(fighters[static_cast<std::size_t>(number)]);
            return listed;
        };
        // The lists are compared in order, so a plane parked in the wrong turn fails as well as
        // one on the wrong deck.
        EXPECT_EQ(fightersNumbered(c.onFirstDeck), parkedOn(decks[0]));
        EXPECT_EQ(fightersNumbered(c.onSecondDeck), parkedOn(decks[1]));
        // In the hull run the linked unit is the carrier, and parkedOn() would cast it to an
        // airstrip it is not.
        if (c.link == Link::catapult)
        {
            EXPECT_EQ(fightersNumbered(c.onCatapult), parkedOn(linked));
        }
        for (TLUnit* fighter : fighters)
            EXPECT_TRUE(placementOf(fighter)->mOnCarrier) << fighter->getName();
        EXPECT_FALSE(placementOf(loose)->mOnCarrier);
        EXPECT_EQ(std::list<TLUnit*>{loose}, unplaced[0]);
        EXPECT_FALSE(placed[0]) << "parking places nothing by slot";
    }
}

TEST_F(TacticLevelPlacerDeployTest, slotlessPlanesFillTheBattalionsOfTheFirstDivision)
{
    zone("Attack1", NEAR_ZONE.x, NEAR_ZONE.z, 2000.0f, 2000.0f);
    std::vector<TLUnit*> planes;
    // One plane is moved by hand, which leaves 30 for the template: 27 fill the first battalion
    // and three start the second.
    for (int i = 0; i < 31; ++i)
    {
        TLUnit* made = slotted("Spread" + std::to_string(i), FIGHTER_PATH, 0, 40, "Attack1", Ogre::Vector3::ZERO,
                               "Fighter");
        ASSERT_NE(nullptr, made) << i;
        // slotted() does not fill this list, and tryToPlaceAirplanes() takes its planes from it.
        placer->mPlanes.push_back(made);
        planes.push_back(made);
    }
    // Moved by hand: it keeps its place and takes no template slot.
    placementOf(planes.front())->mIsMoved = true;
    const Ogre::Vector3 byHandAt = at(planes.front());
    BattlePlacer::UnplacedLists unplaced;
    placer->tryToPlaceAirplanes(0, unplaced);
    EXPECT_EQ(byHandAt, at(planes.front()));
    // Battalion slots along x and across z, the second battalion 240 across.
    struct Slot
    {
        int plane;
        Ogre::Vector3 offset;
    };
    // As plane 0 takes no slot, plane 1 stands first and 27 last in the first battalion. Plane 28
    // opens the second at 240 across, and plane 30, its third, has the offset of plane 3 moved by
    // 240: (-30, 30) becomes (-30, 270).
    const Slot slots[] = {
        {1, {0.0f, 0.0f, 0.0f}},       {2, {-30.0f, 0.0f, -30.0f}}, {3, {-30.0f, 0.0f, 30.0f}},
        {9, {-90.0f, 0.0f, 90.0f}},    {27, {-270.0f, 0.0f, 90.0f}}, {28, {0.0f, 0.0f, 240.0f}},
        {30, {-30.0f, 0.0f, 270.0f}},
    };
    for (const Slot& s : slots)
    {
        SCOPED_TRACE(s.plane);
        expectAtXZ(NEAR_ZONE + s.offset, at(planes[static_cast<std::size_t>(s.plane)]));
        // The height is only held to a minimum, as the slots fix nothing but the place on the map.
        EXPECT_GE(at(planes[static_cast<std::size_t>(s.plane)]).y, 200.0f);
    }
    EXPECT_TRUE(unplaced[0].empty());
}

// Six divisions of six battalions of 27: the 973rd plane of a zone and
// player has no slot and is not moved.
TEST_F(TacticLevelPlacerDeployTest, aZoneTakesAtMost972SlotlessPlanesOfAPlayer)
{
    std::vector<TLUnit*> planes;
    // 6 * 6 * 27 = 972 slots, one fewer than the planes made. Index 971 is the 972nd plane and
    // takes the last slot; index 972 is left over.
    for (int i = 0; i < 973; ++i)
    {
        TLUnit* made = slotted("Many" + std::to_string(i), FIGHTER_PATH, 0, 41, "Attack1", Ogre::Vector3::ZERO,
                               "Fighter");
        ASSERT_NE(nullptr, made) << i;
        placer->mPlanes.push_back(made);
        planes.push_back(made);
    }
    const Ogre::Vector3 lastAt = at(planes.back());
    BattlePlacer::UnplacedLists unplaced;
    placer->tryToPlaceAirplanes(0, unplaced);
    // Division 6 stands 1800 behind, battalion 6 1200 across, unit 27 at (-270, 90).
    expectAtXZ(NEAR_ZONE + Ogre::Vector3(-2070.0f, 0.0f, 1290.0f), at(planes[971]));
    // The last slot is 2070 behind the centre of a 1000 by 1000 zone and is still used, so it is
    // the number of slots that leaves this plane out and not the zone's edge.
    EXPECT_EQ(lastAt, at(planes.back()));
    EXPECT_EQ(unplaced[0].end(), std::find(unplaced[0].begin(), unplaced[0].end(), planes.back()))
        << "not listed as unplaced either";
}

TEST_F(TacticLevelPlacerDeployTest, aPlayerWithNothingPlacedBySlotGetsTheSmallZoneSlots)
{
    // The fallback lays its slots around the centre of this zone and not around the zone of the
    // placement.
    placer->mActiveZoneNames[0] = "Attack1";
    // A slot 5000 off the centre is outside the zone, so the normal placement leaves both ships on
    // the list, sets no flag and the fallback has something to do.
    TLUnit* first = slotted("Small1", CRUISER_PATH, 0, 50, "Attack1", {5000.0f, 0.0f, 0.0f});
    TLUnit* second = slotted("Small2", CRUISER_PATH, 0, 50, "Attack1", {5000.0f, 0.0f, 0.0f});
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    BattlePlacer::UnplacedLists unplaced;
    BattlePlacer::PlacedFlags placed{};
    placer->tryToPlaceUnits(0, unplaced, placed);
    // Both must be on the list here, or the checks below would be looking at places that the
    // normal placement gave.
    ASSERT_EQ(2u, unplaced[0].size());
    placer->tryToPlaceUnitsInSmallFormationAndClearUnplaced(0, placed, unplaced);
    expectAtXZ(NEAR_ZONE + Ogre::Vector3(-225.0f, 0.0f, -75.0f), at(first));
    // The first slot is held: the collision test refuses it.
    EXPECT_NE(at(first), at(second));
    // Which free slot the second ship gets is left open; it only has to stay near the centre.
    EXPECT_TRUE(NEAR_ZONE.distance(at(second)) < 400.0f);
    // The fallback marks the records as deployed, so a ship it has placed does not go back to the
    // stock and brings no red line.
    EXPECT_TRUE(placer->findDelayedUnitInfo(first)->mIsDeployed);
    EXPECT_TRUE(placer->findDelayedUnitInfo(second)->mIsDeployed);
    EXPECT_EQ(0, shown(cannotPlaceLine(first)));
}

TEST_F(TacticLevelPlacerDeployTest, whatFindsNoPlaceGoesBackToTheStockWithALineForTheLocalPlayer)
{
    // The rows take two different ways back to the stock. With a unit placed by slot the fallback
    // is not tried, and the local player gets a line. With none placed the fallback tries its
    // slots, finds each of them on land, and stores the unit with an entry in the log but no line
    // on the screen.
    struct Case
    {
        const char* label;
        int player;
        bool placedBySlot;   // another unit of the player was placed by slot
        bool activeZoneAshore;
        int lines;
    };
    const Case cases[] = {
        {"local player, another placed by slot: no fallback", 0, true, false, 1},
        {"another player: no line", 1, true, false, 0},
        {"every small-zone slot ashore", 0, false, true, 0},
    };
    int run = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string name = "Stored" + std::to_string(run++);
        zone("Ashore", PLATEAU.x, PLATEAU.z, 600.0f, 600.0f);
        placer->mActiveZoneNames[static_cast<std::size_t>(c.player)] = c.activeZoneAshore ? "Ashore" : "Attack1";
        // run was raised when the name was made, so the formations are 61, 62 and 63, one for each
        // row.
        TLUnit* made = slotted(name, CRUISER_PATH, c.player, 60 + run, "Attack1", {5000.0f, 0.0f, 0.0f});
        ASSERT_NE(nullptr, made);
        // The line is put together now because it needs the unit's visible name, and the unit is
        // gone from the battle after the call.
        const StringW line = cannotPlaceLine(made);
        // The ships of the first and third rows give the same line, so the change is checked and
        // not the total. The stock is treated likewise, since the first row leaves a cruiser in
        // it.
        const int linesBefore = shown(line);
        const int stock = placer->getUnitsQuantity(c.player, CRUISER_PATH);
        BattlePlacer::UnplacedLists unplaced;
        BattlePlacer::PlacedFlags placed{};
        // Stands for another unit of the player that the normal placement has put in its slot; no
        // such unit is needed, as the fallback goes by the flag.
        placed[static_cast<std::size_t>(c.player)] = c.placedBySlot;
        BattlePlacer::addUnplacedUnit(unplaced, made);
        placer->tryToPlaceUnitsInSmallFormationAndClearUnplaced(static_cast<std::uint8_t>(c.player), placed,
                                                                 unplaced);
        EXPECT_EQ(nullptr, unit(name));
        // Storing back also drops the placement; a leftover entry would point to a unit that is no
        // longer in the battle.
        EXPECT_FALSE(placer->isUnitInPlacer(made));
        EXPECT_EQ(stock + 1, placer->getUnitsQuantity(c.player, CRUISER_PATH));
        EXPECT_EQ(c.lines, shown(line) - linesBefore);
    }
    // This entry comes from the fallback running out of slots, the way of the third row.
    EXPECT_NE(std::string::npos,
              game.installation.log().find("Store unit by posInFormation == (countUnitsInSmallFormation - 1)"));
}

TEST_F(TacticLevelPlacerDeployTest, shipsWithoutASlotAreStoredBackBeforeThePlacement)
{
    // A slot of zero counts as none, so these ships have no place in a formation to go to.
    TLUnit* mine = slotted("NoSlotMine", CRUISER_PATH, 0, 70, "Attack1", Ogre::Vector3::ZERO);
    TLUnit* theirs = slotted("NoSlotTheirs", CRUISER_PATH, 1, 71, "Defend1", Ogre::Vector3::ZERO);
    TLUnit* plane = slotted("NoSlotPlane", FIGHTER_PATH, 0, 72, "Attack1", Ogre::Vector3::ZERO, "Fighter");
    ASSERT_NE(nullptr, mine);
    ASSERT_NE(nullptr, theirs);
    ASSERT_NE(nullptr, plane);
    placer->mUndeployedUnits = {mine, theirs, plane};
    const StringW line = cannotPlaceLine(mine);
    // Both ships give the same text, so the single line found below also shows that the rival's
    // ship brought none; otherwise there would be two.
    ASSERT_EQ(line, cannotPlaceLine(theirs)) << "both of one class";
    placer->removeUndeployed();
    EXPECT_EQ(nullptr, unit("NoSlotMine"));
    EXPECT_EQ(nullptr, unit("NoSlotTheirs"));
    EXPECT_EQ(plane, unit("NoSlotPlane"));
    EXPECT_EQ(1, shown(line)) << "only the local player's";
    // slotted() added nothing to the stock, so the 1 is the stored ship itself.
    EXPECT_EQ(1, placer->getUnitsQuantity(0, CRUISER_PATH));
    EXPECT_EQ(1, placer->getUnitsQuantity(1, CRUISER_PATH));
    // Planes are passed over and stay on the list and in the battle.
    EXPECT_EQ(std::list<TLUnit*>{plane}, placer->mUndeployedUnits);
}

TEST_F(TacticLevelPlacerDeployTest, theUnitsListShowsTheStockWithTitlesCountsAndTooltips)
{
    QM::CListBoxGuiElementNew* list = shownList();
    ASSERT_NE(nullptr, list);
    const SharedRef<DelayedUnitInfo> cruiser = waiting("Stock1", CRUISER_PATH, 0, "Cruiser");
    waiting("Stock2", CRUISER_PATH, 0, "Cruiser");
    waiting("Stock3", FIGHTER_PATH, 0, "Fighter");
    // Brings the fighters from 1 to 0. A modification with no stock gets no row, and neither does
    // the other player's destroyer, so the two cruisers share the one row left.
    placer->changeUnitsQuantity(0, FIGHTER_PATH, -1);
    waiting("Other", "Ships.SampleDestroyer.Prototype", 1, "Esminec");
    placer->buildUnitTypesList();
    ASSERT_EQ(1, list->getItemCount());
    const std::string caption = utf16ToUtf8(list->getItem(0));
    // The tree is used to look up the title next, so a missing one has to end the test here.
    ASSERT_TRUE(placer->mModificationsByPlayer[0]);
    const std::string title = utf16ToUtf8(makeModificationTitle(
        ObjectAttributeRef(ObjectAttributeRef(placer->mModificationsByPlayer[0])->findByDottedPath(CRUISER_PATH)),
        "SampleCruiser"));
    EXPECT_EQ("The SampleCruiser", title);
    EXPECT_EQ(0u, caption.find(title + ".")) << caption;
    // "2 pcs" has five characters, so finding it five from the end means that the caption ends
    // with the count. Dots fill the space between title and count.
    EXPECT_EQ(caption.size() - 5, caption.rfind("2 pcs")) << caption;
    EXPECT_NE(std::string::npos, caption.find("...")) << caption;
    // The row's text is the key that leads back to the modification path, so rows and keys have to
    // come from the same build of the list.
    EXPECT_EQ(CRUISER_PATH, placer->mUnitsListKeys[list->getItem(0)]);
    // Without the planner's menu: the title, the type's name, an empty line.
    const std::string hint = utf16ToUtf8(placer->mTypeHints[CRUISER_PATH]);
    EXPECT_EQ(0u, hint.find(" " + title + ". ")) << hint;
    // The first line break is also the last character, so nothing follows the title and the type's
    // name.
    EXPECT_EQ(hint.size() - 1, hint.find('\n')) << hint;

    // Shown rows take their tooltips when the list arranges them, as its
    // next update of the screen does.
    list->_update();
    // The row is looked up after the update, since it has no tooltip until the list has arranged
    // it.
    const OgreExt::GuiElement* row = OgreExt::GuiElement::from(list->getGuiElementByItemIndex(0));
    ASSERT_NE(nullptr, row);
    EXPECT_EQ(placer->mTypeHints[CRUISER_PATH], row->getToolTip());

    // A count gone below zero is fatal.
    placer->mUnitsQuantityByPlayer[0][CRUISER_PATH] = -1;
    EXPECT_THROW(placer->buildUnitTypesList(), Ogre::Exception);
    // Puts a valid count back, so that nothing after the test meets the negative one.
    placer->mUnitsQuantityByPlayer[0][CRUISER_PATH] = 2;
    (void)cruiser;
}

TEST_F(TacticLevelPlacerDeployTest, theSelectionOutlivesARebuildThatKeepsItsPaths)
{
    QM::CListBoxGuiElementNew* list = shownList();
    ASSERT_NE(nullptr, list);
    waiting("Sel1", CRUISER_PATH, 0, "Cruiser");
    waiting("Sel2", FIGHTER_PATH, 0, "Fighter");
    waiting("Sel3", CARRIER_PATH, 0, "Avianosec");
    placer->buildUnitTypesList();
    ASSERT_EQ(3, list->getItemCount());
    list->setSelectedItems({0, 2});
    // The selection is kept as modification paths and not as row numbers, which is what lets it
    // outlive a rebuild.
    placer->rememberSelectedTypes();
    EXPECT_EQ(2u, placer->mSelectedTypeKeys.size());
    placer->buildUnitTypesList();
    // Another row is selected first, so the restore has to replace the selection and not just add
    // to it.
    list->setSelectIndex(1);
    placer->restoreSelectedTypes();
    EXPECT_TRUE(list->isItemSelected(0));
    EXPECT_FALSE(list->isItemSelected(1));
    EXPECT_TRUE(list->isItemSelected(2));
    // The remembered paths are used up by the restore, so each rebuild needs its own call to
    // rememberSelectedTypes() before it.
    EXPECT_TRUE(placer->mSelectedTypeKeys.empty());

    // Neither path survives: the first row is selected.
    list->resetSelections();
    list->setSelectedItems({0});
    placer->rememberSelectedTypes();
    // With a stock of 0 the selected type loses its row in the next build, which leaves two rows
    // and nothing to restore.
    placer->mUnitsQuantityByPlayer[0][placer->mUnitsListKeys[list->getItem(0)]] = 0;
    placer->buildUnitTypesList();
    ASSERT_EQ(2, list->getItemCount());
    placer->restoreSelectedTypes();
    EXPECT_TRUE(list->isItemSelected(0));
    EXPECT_FALSE(list->isItemSelected(1));

    // A shown row without a tooltip is logged.
    placer->mTypeHints.clear();
    // The listener is called directly, as if the list had reported a change. With the hints
    // cleared, it finds none for the row shown and writes that to the log.
    placer->mUnitTypesListener.actionPerformed(nullptr);
    EXPECT_NE(std::string::npos, game.installation.log().find("Hint for " + placer->mUnitsListKeys[list->getItem(0)] +
                                                               " not found !!"));
}

// Both players' trees are read before any unit is made: a unit takes its
// slot from its own root formation's template (the sample fleet's rows stand
// 200 apart, the Japanese division's 210), not from the last root read.
TEST_F(TacticLevelPlacerDeployTest, aUnitTakesItsSlotFromItsOwnRootsTemplate)
{
    // An empty parent leaves "ParentFormation" out of the record, which makes the formation a
    // root, as 41 and 43 are.
    const auto formationRecord = [](const std::string& name, const std::string& parent,
                                    const std::string& templateName) {
        const ObjectAttributeRef made = makeObjectAttribute(name);
        if (!parent.empty())
            createChildAttribute(made, ATTR_STRING, "ParentFormation")->fromString(parent);
        createChildAttribute(made, ATTR_STRING, "Name")->fromString(templateName);
        return made;
    };
    placer->loadFormationTemplates(0, formationRecord("Formation_41", "", "Fleet_usa_41"));
    placer->loadFormationTemplates(0, formationRecord("Formation_42", "Formation_41", "Division_usa_42"));
    // The other player's root is read last on purpose: a placer that used the last root for every
    // unit would now take the Japanese template for the American one's ship.
    placer->loadFormationTemplates(1, formationRecord("Formation_43", "", "Division_japan_43"));
    placer->mActiveZoneNames[0] = "Attack1";
    const ObjectAttributeRef record = startingRecord("Unit_Slotted", CRUISER_PATH);
    // The 42 is the number in "Formation_42" and ties the unit to the division below the fleet 41.
    createChildAttribute(record, ATTR_INTEGER, "FormationId")->fromString("42");
    // waiting() would make its own record without the "FormationId", so the entry in the map and
    // the stock are set up here by hand.
    SharedRef<DelayedUnitInfo> waitingRecord(new DelayedUnitInfo(record, 0, newNode(0)));
    waitingRecord->mUnitClass = "Cruiser";
    placer->mDelayedUnitsByPlayer[0].emplace(CRUISER_PATH, waitingRecord);
    placer->changeUnitsQuantity(0, CRUISER_PATH, 1);
    // The placer takes the units made while a player deploys.
    game.level->setDeployModeFlag(0, true);
    const bool created = placer->createUnit(waitingRecord, -1, -1, 0);
    // The mode is ended before the result is asserted, so a failure cannot leave the level in it.
    game.level->setDeployModeFlag(0, false);
    ASSERT_TRUE(created);
    TLUnit* made = unit("Unit_Slotted");
    ASSERT_NE(nullptr, made);
    const SharedRef<UnitPlacement> placement = placementOf(made);
    // There is a placement because the unit was made in deploy mode; its slot is read next, so a
    // null one has to stop the test.
    ASSERT_TRUE(placement);
    // The -100 is half of the fleet's step of 200, where the Japanese step is 210.
    EXPECT_EQ(Ogre::Vector3(-100.0f, 0.0f, 0.0f), placement->mRelativePosition) << "the fleet's first slot";
}
