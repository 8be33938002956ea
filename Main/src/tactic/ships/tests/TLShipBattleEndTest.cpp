// A script's value or any other holder outside the battle may keep a unit
// when the battle ends, and let it go only once the game's scene is gone.

#include "ShipTestSupport.h"
#include "UnitTestScene.h"

#include <OgreEntity.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
class TLShipBattleEndTest : public ShipFixture
{
protected:
    TLShipBattleEndTest() { UnitTestScene::makeMesh("BattleEndFarHull"); }

    // A ship with its far hull mirrored in the sea and a gun mounted on it,
    // in a battle of its own on `scene`.
    TLUnitRef shipWithGun(Ogre::SceneManager& scene, TLUnitRef& gun)
    {
        auto* ship = new TLShip("Held", makeObjectAttribute("TestShip"), scene.getRootSceneNode());
        const TLUnitRef ref(ship);
        ship->setTemplateParams(&info);
        ship->buildFromPrototype();
        ship->Lod4Entity = scene.createEntity("BattleEndFarHullEntity", "BattleEndFarHull");
        ship->createReflection();
        manager->add(ref);
        gun = TLUnitRef(new TLUnit("Held_Gun", makeObjectAttribute("plain"), ship->getSceneNode()));
        ship->addSubUnit(gun.get());
        manager->add(gun);
        return ref;
    }
};
}

TEST_F(TLShipBattleEndTest, aUnitHeldPastItsBattleLeavesTheSceneWithItAndIsDroppedSafelyAfterTheGame)
{
    struct Case
    {
        const char* held;
        bool gun;
    };
    for (const Case& c : {Case{"the ship", false}, Case{"its mounted gun", true}})
    {
        SCOPED_TRACE(c.held);
        manager.reset();
        auto* scene = new CountingSceneManager();
        const std::size_t nodes = scene->nodeCount();
        manager = std::make_unique<TLUnitManager>(params, scene, scene->getRootSceneNode());
        TLUnitRef gun;
        TLUnitRef held = shipWithGun(*scene, gun);
        if (c.gun)
            held = gun;
        gun = TLUnitRef();
        ASSERT_LT(nodes, scene->nodeCount());
        ASSERT_LT(0u, scene->objectCount("Entity"));

        // The battle ends: nothing of the held unit stays in its scene.
        manager.reset();
        EXPECT_EQ(nodes, scene->nodeCount());
        EXPECT_EQ(0u, scene->objectCount("Entity"));
        EXPECT_EQ(1, held.useCount()) << "nothing but the holder keeps it";

        // The game goes with its scene; the holder lets go afterwards.
        delete scene;
        held = TLUnitRef();
    }
}
