/*
 * Checks how the marker manager creates, numbers, looks up, clears, saves and places the map's
 * markers. The tests build their own MarkerBoard, work through its fishes member and read results
 * back from the manager, the scene or the link lines, so no ids or scene nodes carry over between
 * tests. Ids come from one running count that outlives the markers: removing or clearing markers
 * does not lower it, and creating with a saved id or loading a saved count can move it. The later
 * tests depend on the exact order of create, clear and load calls.
 */
#include "SLFishManager.h"

#include "SLBattleFish.h"
#include "SLMarkerTestSupport.h"

#include <OgreMeshManager.h>

#include <gtest/gtest.h>

TEST(SLFishManager, markersAreBuiltByKindUnderNewIds)
{
    MarkerBoard board;
    struct Case
    {
        const char* kind;
        const char* key;
        bool formation;
        bool battle;
    };
    const Case cases[] = {
        {"formation", "usaSurface", true, false},
        {"battle", "Battle", false, true},
        {"flag", "Plain", false, false},
    };
    // Compared and then raised, so the three cases must get 0, 1 and 2 whatever their kind.
    std::int32_t expected = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const std::int32_t id = board.fishes->createFish(c.kind, c.key);
        EXPECT_EQ(expected++, id);
        SLFish* fish = board.fishes->getFish(id);
        ASSERT_NE(nullptr, fish);
        EXPECT_EQ(c.kind, fish->getKind());
        EXPECT_EQ(c.formation, dynamic_cast<SLFormationFish*>(fish) != nullptr);
        EXPECT_EQ(c.battle, dynamic_cast<SLBattleFish*>(fish) != nullptr);
    }
    // Id 1 is the battle marker in the middle. The second removal finds nothing and must do no
    // harm, and the next marker gets 3, not the freed 1.
    board.fishes->removeFish(1);
    EXPECT_EQ(nullptr, board.fishes->getFish(1));
    board.fishes->removeFish(1);
    EXPECT_EQ(3, board.fishes->createFish("flag", "Plain"));
    EXPECT_TRUE(Ogre::MeshManager::getSingleton().resourceExists("SL/VisibleRange", Ogre::RGN_DEFAULT));
    EXPECT_TRUE(Ogre::MeshManager::getSingleton().resourceExists("SL/Selection", Ogre::RGN_DEFAULT));
}

TEST(SLFishManager, aTypeWithoutAMeshMakesNoMarker)
{
    MarkerBoard board;
    // A failed creation returns -1, names the type in the log and leaves no half-built entry in
    // the list.
    EXPECT_EQ(-1, board.fishes->createFish("formation", "usaSubmarine"));
    EXPECT_TRUE(board.env.log.contains("usaSubmarine"));
    EXPECT_TRUE(board.fishes->getFishes().empty());
}

TEST(SLFishManager, clearingTakesEveryMarkerOffTheScene)
{
    MarkerBoard board;
    // Two formations of one owner on the same point force a marker aside, which gives the single
    // link line asserted below. They are Fish0 and Fish1, so the battle marker is Fish2.
    board.addFormation(0, 100, 100);
    board.addFormation(0, 100, 100);
    board.addMarker("battle", "Battle", 300, 300);
    ASSERT_EQ(1u, board.links(0)->getLineCount());
    board.fishes->clear();
    EXPECT_TRUE(board.fishes->getFishes().empty());
    for (const char* name : {"Fish0", "Fish0_Point", "Fish0_VRange", "Fish2"})
    {
        EXPECT_FALSE(board.scene->hasEntity(name)) << name;
        EXPECT_FALSE(board.scene->hasSceneNode(name)) << name;
    }
    EXPECT_EQ(0u, board.links(0)->getLineCount());
    // A count below three also fails, because the difference is then not zero.
    EXPECT_EQ(0u, board.host.mapRoot->numChildren() - 3);   // the three line batches' nodes stay
}

TEST(SLFishManager, anUpdatePlacesOnlyFormationMarkers)
{
    MarkerBoard board;
    SLFish& plain = board.addMarker("flag", "Plain", 100, 100);
    SLFish& battle = board.addMarker("battle", "Battle", 130, 100);
    MarkerFormation& formation = board.addFormation(0, 400, 400);
    // This moves the formation between the two fixed markers, 10 from one and 20 from the other,
    // closer than a marker's radius of 30. The update therefore has to put the marker elsewhere
    // and link it to the true point.
    ASSERT_TRUE(formation.setPosition(110, 100));
    board.fishes->update();
    EXPECT_EQ(Ogre::Vector2(100, 100), plain.getMapPosition());
    EXPECT_EQ(Ogre::Vector2(130, 100), battle.getMapPosition());
    const SLFormationFish& fish = board.fishOf(formation);
    EXPECT_TRUE(fish.isPlaced());
    EXPECT_NE(Ogre::Vector2(110, 100), fish.getMapPosition());
    EXPECT_NE(nullptr, fish.getLink());
}

TEST(SLFishManager, aLoadedFormationTakesBackItsSavedIdWhenNoMarkerHoldsIt)
{
    MarkerBoard board;
    // Uses up ids 0 to 2. The clear below frees them, but the last id stays 2, which is why the
    // second case gets 3.
    for (int i = 0; i < 3; ++i)
        board.fishes->createFish("formation", "usaSurface");
    board.fishes->clear();
    struct Case
    {
        const char* name;
        std::int32_t savedId;
        std::int32_t expected;
    };
    // In order on one board: the ids the earlier cases took are held.
    const Case cases[] = {
        {"a free id below the last", 1, 1},
        {"an id a marker holds", 1, 3},
        {"no saved id", -1, 4},
        {"a free id beyond the last", 9, 9},
        {"new ids go on above it", -1, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, board.fishes->createFish("formation", "usaSurface", c.savedId));
        ASSERT_NE(nullptr, board.fishes->getFish(c.expected));
        EXPECT_TRUE(board.scene->hasSceneNode("Fish" + std::to_string(c.expected)));
    }
    // The held ids are now 1, 3, 4, 9 and 10.
    EXPECT_EQ(5u, board.fishes->getFishes().size());
    EXPECT_EQ(10, board.fishes->getLastId());
}

TEST(SLFishManager, aLoadedCampaignNumbersItsNewMarkersOnFromTheSavedCount)
{
    struct Case
    {
        const char* what;
        std::int32_t madeBeforeTheLoad;
        bool saved;
        std::int32_t next;
    };
    // The campaign saved after its markers 0 to 3, the last of them gone.
    const Case cases[] = {
        {"more markers made before the load", 7, true, 4},
        {"fewer markers made before the load", 2, true, 4},
        {"an old save without the count", 7, false, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MarkerBoard board;
        for (int i = 0; i < 4; ++i)
            board.fishes->createFish("formation", "usaSurface");
        // The count is saved after marker 3 is gone, so it has to record the last id given out,
        // not the highest one alive; otherwise the next marker would be 3 instead of 4.
        board.fishes->removeFish(3);
        const ObjectAttributeRef root = makeObjectAttribute("Campaign");
        if (c.saved)
            board.fishes->saveLastId(root);
        board.fishes->clear();
        // With 7 this makes ids 4 to 6 before the load, so the count stands at 6 when the saved
        // one is read.
        for (int i = 4; i < c.madeBeforeTheLoad; ++i)
            board.fishes->createFish("formation", "usaSurface");
        board.fishes->clear();
        for (std::int32_t id : {0, 1, 2})
            board.fishes->createFish("formation", "usaSurface", id);

        // Loading comes after the markers took back ids 0 to 2. With a saved count the next id is
        // 4; without one the running count is kept and the next id is 7.
        board.fishes->loadLastId(root);
        EXPECT_EQ(c.next, board.fishes->createFish("formation", "usaSurface"));
    }
}
