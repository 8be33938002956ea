#include "ShipDamageTestSupport.h"
#include "TLCannonUnit.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Guns mounted on a ship as the battle builds them, laying all round.
class TLShipGunsTest : public ShipDamageFixture
{
protected:
    TLCannonUnit& mountAllRoundGun(TLShip& ship, const std::string& name)
    {
        TLCannonUnit& gun = mountGun(ship, name, 40.0f);
        gun.mNeedInitParams = false;
        ObjectAttributeRef slot = makeObjectAttribute("Slot");
        writeChildValue<FloatAttribute>(slot, "PortMinValueY", -179.0);
        writeChildValue<FloatAttribute>(slot, "PortMaxValueY", 179.0);
        writeChildValue<BooleanAttribute>(slot, "CanRotate", true);
        gun.loadPortLimits(slot);
        return gun;
    }
    TLUnit& addAircraft(const std::string& name, const Ogre::Vector3& at)
    {
        auto* plane = new TLUnit(name, makeObjectAttribute("GunsPlane"), unitRoot);
        const TLUnitRef ref(plane);
        plane->Flags = TLUnit::UF_IS_PLANE | TLUnit::UF_UPDATEABLE;
        plane->PlayerID = 1;
        plane->IsIntersectionUnit = true;
        plane->setTemplateParams(&gunInfo);
        plane->setPosition(at);
        manager->add(ref);
        return *plane;
    }
};
}

TEST_F(TLShipGunsTest, theShipsDeckGunsTakeAnAircraftAndItsBombThrowersDoNotAndNoneClearsThem)
{
    TLShip& ship = addShip("gunship", Ogre::Vector3(0, 0, 0));
    ship.PlayerID = 0;
    TLCannonUnit& deck = mountAllRoundGun(ship, "deck_gun");
    TLCannonUnit& thrower = mountAllRoundGun(ship, "bomb_thrower");
    thrower.mCanThrowBomb = true;
    thrower.mCanFireToAir = false;
    TLUnit& plane = addAircraft("gun_target", Ogre::Vector3(0, 200, 600));
    ship.setGunTarget(&plane);
    EXPECT_EQ(&plane, deck.Target);
    EXPECT_EQ(nullptr, thrower.Target);
    TLUnit& other = addAircraft("old_target", Ogre::Vector3(300, 200, 0));
    thrower.Target = &other;
    ship.setGunTarget(nullptr);
    EXPECT_EQ(nullptr, deck.Target);
    EXPECT_EQ(nullptr, thrower.Target);
}

TEST_F(TLShipGunsTest, aGunOfASubmergedSubmarineDropsItsTargetRestsCeasesAndHides)
{
    struct Case
    {
        const char* label;
        float depth;
        bool submerged;
    };
    const Case cases[] = {{"at periscope depth", -0.5f, false}, {"under water", -8.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLShip& boat = addShip(std::string("boat_") + c.label, Ogre::Vector3(0, c.depth, 0));
        boat.IsSubmarine = true;
        boat.PlayerID = 0;
        TLCannonUnit& gun = mountAllRoundGun(boat, std::string("deck_") + c.label);
        gun.mNeedInitParams = false;
        TLUnit& plane = addAircraft(std::string("plane_") + c.label, Ogre::Vector3(0, 200, 600));
        gun.Target = &plane;
        gun.mMyYAngle = 0.5f;
        EXPECT_TRUE(gun.update());
        EXPECT_EQ(c.submerged, gun.Target == nullptr);
        EXPECT_EQ(c.submerged, !gun.IsVisible);
        if (c.submerged)
        {
            EXPECT_LT(gun.mMyYAngle, 0.5f) << "turning back to rest";
        }
    }
}
