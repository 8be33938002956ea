// What the local side's pilot sees of his carrier in the sample battle: the
// markers of the deck's landing rings astern.  Drawn in a real window and
// probed where the markers of the first ring stand.

#include "TLSampleFightSupport.h"

#include "AINode.h"
#include "TLAISupervisor.h"
#include "TLAirstripUnit.h"

#include <OgreBillboard.h>
#include <OgreBillboardSet.h>
#include <OgreRenderWindow.h>
#include <OgreSceneNode.h>

#include <string>

// Named apart: the test programs compile their sources in batches.
namespace airfield_rings
{
using namespace sample_fight;

constexpr std::uint32_t SEED = 42;
// The ring material's colour, as the battle's data gives it.
const Ogre::ColourValue RING_COLOUR(1.0f, 0.85f, 0.1f);

// Where marker `index` of the deck's markers stands in the world.
Ogre::Vector3 markerPoint(const TLAirstripUnit& deck, int index)
{
    return deck.toWorld(deck.RingBillboards->getBillboard(static_cast<unsigned int>(index))->getPosition());
}

TEST(TacticLevelAirfieldRings, theLocalCarriersFirstRingShowsItsMarkersAsternInTheRingColour)
{
    SKIP_WITHOUT_DISPLAY();
    SampleBattleRun battle(SEED);
    ASSERT_TRUE(battle.started());
    StagedGame& game = battle.game;
    ASSERT_TRUE(game.frame());
    // The sample carrier of the local side, away from the battle's ships.
    TLAISupervisor::createDefaultUnitModification("HomeCarrier", "SampleCarrier", 0,
                                                  appendNewAINode(game.level->getPlayerData(0).aiRoots),
                                                  Ogre::Vector3(1500, 0, -3000), false, "", "");
    ASSERT_TRUE(game.step());
    ASSERT_TRUE(game.step());
    TLUnitManager& units = *game.level->getUnitManager();
    TLAirstripUnit* deck = deckOf(units, "HomeCarrier");
    ASSERT_NE(nullptr, deck);
    ASSERT_EQ(4u, deck->LandingRings.size());
    ASSERT_NE(nullptr, deck->RingBillboards);
    // 64 + 51 + 38 + 25 markers; the first 64 are ring 0's.
    ASSERT_EQ(178, deck->RingBillboards->getNumBillboards());
    // What a pilot on his way down sees: the markers, which the airfield
    // hides while no one flies.
    deck->RingBillboards->setVisible(true);

    Ogre::Camera& camera = *game.level->getCamera();
    showModelsAlone(camera);
    // From further astern on the line of the rings, looking at ring 0.
    const Ogre::Vector3 ring0 = deck->getRingWorldCentre(0);
    const Ogre::Vector3 astern = (ring0 - deck->getRingWorldCentre(3)).normalisedCopy();
    look(camera, ring0 + astern * 220.0f, ring0);
    ASSERT_TRUE(game.frame());
    const Frame frame(game.window());
    int ringColoured = 0;
    for (int i = 0; i < 64; i += 8)
    {
        const Ogre::ColourValue seen = frame.at(camera, markerPoint(*deck, i));
        ringColoured += shows(seen, RING_COLOUR) ? 1 : 0;
        EXPECT_TRUE(shows(seen, RING_COLOUR)) << "marker " << i;
    }
    EXPECT_EQ(8, ringColoured);
    // Inside the ring, where no marker stands, the sky or the sea shows.
    EXPECT_FALSE(shows(frame.at(camera, ring0), RING_COLOUR));
    game.window().writeContentsToFile(picturePath(game, "landing_rings.png"));
    expectCleanEnd(battle.end());
}
}
