// Closing the placer in a network battle: every machine keeps the
// orientations its players chose, so nobody's units are turned.

#include "MoveRecordingUnit.h"
#include "TLLoopbackBattle.h"

#include "BattlePlacer.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLUnitManager.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
class TacticLevelNetworkPlacerClosingTest : public LoopbackBattleTest
{
protected:
    // Creates the area through the manager and updates its scene node by hand, so that the node's
    // derived transform is current although no frame has run since the move. With sides of 2000
    // and centres 6000 apart in z, the two zones used below cannot overlap.
    static TLArea* zone(const std::string& name, const Ogre::Vector3& at)
    {
        TLArea* area = theTLAreaManager->createArea(name, "Rectangular", "Invisible");
        area->setPosition(at);
        area->setDimensions(2000.0f, 2000.0f);
        area->getSceneNode()->_update(true, false);
        return area;
    }
};
}

TEST_F(TacticLevelNetworkPlacerClosingTest, closingTurnsNobodysUnits)
{
    TacticLevelModule& module = startGame(1, false);
    BattlePlacer* placer = module.getBattlePlacer();
    ASSERT_NE(nullptr, placer);
    // The zone names, the units' owners and the placement keys below all take the host to be
    // player 0 and the guest player 1.
    ASSERT_EQ(0, module.getMyPlayerNum());
    ASSERT_NE(nullptr, zone("NetworkPlanerPlayer_0", Ogre::Vector3(500.0f, 0.0f, 3000.0f)));
    ASSERT_NE(nullptr, zone("NetworkPlanerPlayer_1", Ogre::Vector3(-500.0f, 0.0f, -3000.0f)));
    TLUnit& mine = addRecordingShip(module.getUnitRoot(), "HostShip", 0, Ogre::Vector3(500.0f, 0.0f, 3000.0f));
    TLUnit& theirs = addRecordingShip(module.getUnitRoot(), "GuestShip", 1, Ogre::Vector3(-500.0f, 0.0f, -3000.0f));
    ASSERT_NE(nullptr, theirs.getSceneNode());
    module.setDeployMode(0, true, false, false);
    // Placements are entered directly, keyed by player number, each naming the zone that ends in
    // the same number.
    placer->mUnits.emplace(0, SharedRef<UnitPlacement>(new UnitPlacement(&mine, "NetworkPlanerPlayer_0")));
    placer->mUnits.emplace(1, SharedRef<UnitPlacement>(new UnitPlacement(&theirs, "NetworkPlanerPlayer_1")));
    // Held by value: a reference to the node's orientation would follow a turn, and the comparison
    // after closing could then never fail.
    const Ogre::Quaternion before = theirs.getSceneNode()->getOrientation();
    module.setDeployMode(0, false, false, false);
    EXPECT_TRUE(before.equals(theirs.getSceneNode()->getOrientation(), Ogre::Radian(0.0001f)));

    // The same group turns when asked to: the closing chose not to.
    placer->checkUnitOutOfZone(1, {&theirs}, 0.5f,
                               BattlePlacer::MODE_RELATIVE_TURN | BattlePlacer::MODE_NO_COLLISION_TEST);
    EXPECT_FALSE(before.equals(theirs.getSceneNode()->getOrientation(), Ogre::Radian(0.0001f)));
}
