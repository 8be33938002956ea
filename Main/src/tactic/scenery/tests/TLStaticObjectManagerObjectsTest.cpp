/*
 * Checks what the manager does with a few objects placed by hand: filing them by name and cluster,
 * marking them by a frame on the screen, picking them with a ray, drawing them on a visit, and
 * moving, cloning and removing them. A test registers a prototype, places objects of it and, where
 * the view counts, sets the camera. It then reads the outcome from the manager's map, the
 * clusters' lists and buffers, and the lists the level keeps. The fixture's "objects" keeps
 * references to what was placed, in order of placing, and has to be emptied where an object or its
 * manager is to go.
 */
#include "StaticObjectTestSupport.h"

#include "OgreExt/Exception.h"
#include "TLSelectionMark.h"
#include "TLSelectionMarkManager.h"

#include <OgreRay.h>

#include <cmath>
#include <sstream>

namespace
{
// Screen coordinates in these tests run from -1 to 1 on both axes, so a frame from (-1, -1) to (1,
// 1) covers the whole view.
class TLStaticObjectManagerObjectsTest : public StaticObjectFixture
{
protected:
    // Three houses in a row along x on the ground, seen from above and
    // behind (+z), and a frame that holds only the middle one.
    // Three houses in a row along x inside one square of the tree, seen
    // from above and behind (+z), the middle one at the centre of the view.
    void threeHouses()
    {
        prototype("hut", mesh("live"));
        // Placed from left to right, so objects[0] is at x = 300, objects[1] at 500 and objects[2]
        // at 700.
        for (float x : {300.0f, 500.0f, 700.0f})
            place("hut", Ogre::Vector3(x, 0, 500));
        lookFrom(EYE, Ogre::Vector3(500, 0, 500));
    }
    // 600 behind the row and 300 above the ground. The middle house is sqrt(300 * 300 + 600 *
    // 600), about 670.8, away.
    static inline const Ogre::Vector3 EYE{500, 300, 1100};
    // A square frame about a point, with "half" as the distance from the centre to each side.
    static OgreExt::ScreenRect around(float x, float y, float half)
    {
        return OgreExt::ScreenRect::fromCorners(x - half, y - half, x + half, y + half);
    }
    // Projects the object's position and not its box. The check fails the test if the position
    // cannot be projected.
    Ogre::Vector2 onScreen(const TLStaticObject& object) const
    {
        Ogre::Vector2 screen;
        EXPECT_TRUE(OgreExt::ScreenProjection(*camera).project(object.getPosition(), screen));
        return screen;
    }
    // Reads the marks from the objects themselves, so it can be held against the manager's own
    // list of marks. Names come in the map's order.
    std::vector<std::string> selectedNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : statics->getObjects())
            if (entry.second->getSelectionMark() != nullptr)
                names.push_back(entry.first);
        return names;
    }
    // The mode is set before the manager is made again. Prototypes and objects from before have to
    // be set up anew afterwards.
    void setEditor(bool on)
    {
        level.editor = on;
        makeStatics();
    }
};
}

// The two places are 5000 apart and fall into different clusters, so each cluster lists one
// object. The level is told of both in order of adding.
TEST_F(TLStaticObjectManagerObjectsTest, addObjectFilesTheObjectInItsClusterByNameAndAsABuilding)
{
    prototype("hut", mesh("live"));
    TLStaticObject& first = place("hut", Ogre::Vector3(100, 0, 100));
    TLStaticObject& second = place("hut", Ogre::Vector3(5100, 0, 100));
    EXPECT_EQ(&first, statics->getObject(first.getObjectName()));
    EXPECT_EQ(std::vector<TLStaticObject*>{&first}, first.getCluster()->getObjects());
    EXPECT_EQ(std::vector<TLStaticObject*>{&second}, second.getCluster()->getObjects());
    EXPECT_EQ((std::vector<TLStaticObject*>{&first, &second}), level.buildings);
    // Starts with a stray entry, which must be gone afterwards: the call replaces the content and
    // does not append.
    std::vector<Ogre::Vector3> positions{Ogre::Vector3(9, 9, 9)};
    statics->getObjectPositions(positions);
    std::vector<Ogre::Vector3> expected;
    for (const auto& entry : statics->getObjects())
        expected.push_back(entry.second->getPosition());
    EXPECT_EQ(expected, positions);
    EXPECT_EQ(2u, positions.size());

    // A second object under a taken name replaces the first everywhere.
    const ObjectAttributeRef description =
        ObjectAttributeRef(QMCC::parseText(treeText(first.getObjectName(), "<string name=\"OriginalPrototype\" "
                                                                           "value=\"hut\"/>")));
    // The description has no position, yet the new object lands in the same cluster as the first,
    // which makes the replacement there visible.
    const TLStaticObjectRef same = TLStaticObject::create(description, false);
    ASSERT_TRUE(same);
    statics->addObject(same);
    EXPECT_EQ(same.get(), statics->getObject(first.getObjectName()));
    // The old object can still be asked for its cluster because the fixture holds a reference to
    // it.
    EXPECT_EQ(std::vector<TLStaticObject*>{same.get()}, first.getCluster()->getObjects());
}

// A frame selects an object when its projected position lies inside. The frame used here reaches
// 0.05 to each side, too little to touch the neighbours.
TEST_F(TLStaticObjectManagerObjectsTest, aFrameAroundAnObjectSelectsItWithOneGreenMark)
{
    threeHouses();
    TLStaticObject& middle = *statics->getObject(objects[1]->getObjectName());
    const Ogre::Vector2 centre = onScreen(middle);
    statics->selectByRect(0, around(centre.x, centre.y, 0.05f), 0);
    ASSERT_EQ(std::vector<std::string>{middle.getObjectName()}, selectedNames());
    // The list must hold exactly one mark before its first entry is read.
    ASSERT_EQ(1u, statics->getSelectedMarks().size());
    TLSelectionMark* mark = middle.getSelectionMark();
    EXPECT_EQ(mark, statics->getSelectedMarks()[0]);
    EXPECT_EQ(&middle, mark->getOwner());
    // The mark hangs on the root of the units and not on the object, so it needs the object's
    // position set on its own node.
    EXPECT_EQ(unitRoot, mark->getNode()->getParentSceneNode());
    EXPECT_EQ(middle.getPosition(), mark->getNode()->getPosition());
    // Selecting again changes nothing: the object has its mark.
    statics->selectByRect(0, around(centre.x, centre.y, 0.05f), 0);
    // A second mark would leave one in the list that no object points to.
    EXPECT_EQ(1u, statics->getSelectedMarks().size());

    // Frames that catch nothing: degenerate, beside it, or the object
    // behind the camera.
    const OgreExt::ScreenRect misses[] = {OgreExt::ScreenRect::fromCorners(centre.x, -1, centre.x, 1),
                                          OgreExt::ScreenRect::fromCorners(-1, centre.y, 1, centre.y),
                                          around(centre.x + 0.5f, centre.y, 0.05f)};
    // The earlier selection is cleared, or the checks in the loop would find the old mark.
    statics->unselectAll(0);
    for (const OgreExt::ScreenRect& rect : misses)
    {
        statics->selectByRect(0, rect, 0);
        EXPECT_TRUE(selectedNames().empty());
        EXPECT_TRUE(statics->getSelectedMarks().empty());
    }
    // The camera stays where it is and turns to +z, away from the row. A point behind the camera
    // must not be caught, even by a frame over the whole view.
    lookFrom(EYE, EYE + Ogre::Vector3(0, 0, 600));
    statics->selectByRect(0, OgreExt::ScreenRect::fromCorners(-1, -1, 1, 1), 0);
    EXPECT_TRUE(selectedNames().empty());
}

TEST_F(TLStaticObjectManagerObjectsTest, theMarkTakesTheObjectsOrientation)
{
    prototype("hut", mesh("live"));
    const Ogre::Quaternion turned(Ogre::Degree(40), Ogre::Vector3::UNIT_Y);
    // W and Y are enough, since a turn about the y axis has no X or Z part. For 40 degrees they
    // are cos 20 and sin 20.
    const ObjectAttributeRef description = ObjectAttributeRef(QMCC::parseText(treeText(
        "hut", vector("Position", {0, 0, 0}) + "<object name=\"Orientation\">" + number("W", turned.w) +
                   number("Y", turned.y) + "</object>")));
    const TLStaticObjectRef object = TLStaticObject::create(description, false);
    ASSERT_TRUE(object);
    statics->addObject(object);
    object->selectForPlayer(5);
    ASSERT_NE(nullptr, object->getSelectionMark());
    // Compared with a tolerance because the angle went through text.
    EXPECT_TRUE(object->getSelectionMark()->getNode()->getOrientation().equals(turned, Ogre::Radian(1e-5f)));
}

TEST_F(TLStaticObjectManagerObjectsTest, unselectingByFrameAndAllTakesOnlyMarksOfStaticObjects)
{
    threeHouses();
    // Unselecting while nothing is marked must do no harm.
    statics->unselectByRect(0, OgreExt::ScreenRect::fromCorners(-1, -1, 1, 1), 0);
    EXPECT_TRUE(statics->getSelectedMarks().empty());
    statics->selectByRect(0, OgreExt::ScreenRect::fromCorners(-1, -1, 1, 1), 0);
    EXPECT_EQ(3u, selectedNames().size());
    const Ogre::Vector2 centre = onScreen(*objects[0]);
    // The frame lies around the left house alone, so the other two keep their marks.
    statics->unselectByRect(0, around(centre.x, centre.y, 0.05f), 0);
    EXPECT_EQ((std::vector<std::string>{objects[1]->getObjectName(), objects[2]->getObjectName()}),
              selectedNames());
    EXPECT_EQ(2u, statics->getSelectedMarks().size());
    // Takes the marks off the objects and also empties the manager's list.
    statics->unselectAll(0);
    EXPECT_TRUE(selectedNames().empty());
    EXPECT_TRUE(statics->getSelectedMarks().empty());
}

// The level gives the world point under the cursor and the manager sends the ray from the camera
// through it. The distance returned runs to the position of the object found, not to the point
// where the ray enters its box.
TEST_F(TLStaticObjectManagerObjectsTest, pickingFindsTheNearestLivingObjectOnTheRay)
{
    threeHouses();
    struct Case
    {
        const char* name;
        Ogre::Vector3 worldPoint;
        float distance;
        // Index into "objects", or -1 if nothing is to be picked.
        int object;
    };
    // The boxes reach 20 to each side, so y = 20 is on the middle roof and z = 520 on the right
    // house's front wall. For the right house the distance is sqrt(200 * 200 + 300 * 300 + 600 *
    // 600) = 700. A zero world point gives distance 0, while open ground gives NO_PICK_DISTANCE,
    // so a caller can tell the two apart.
    const Case cases[] = {
        {"no world under the point", Ogre::Vector3::ZERO, 0.0f, -1},
        {"the middle house's roof", Ogre::Vector3(500, 20, 500), EYE.distance(Ogre::Vector3(500, 0, 500)), 1},
        {"the right house's wall", Ogre::Vector3(700, 5, 520), EYE.distance(Ogre::Vector3(700, 0, 500)), 2},
        {"open ground", Ogre::Vector3(600, 0, 500), TLStaticObjectManager::NO_PICK_DISTANCE, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // This alone decides the ray: the screen point passed below is the same in each case.
        level.worldPoint = c.worldPoint;
        const TLStaticObjectManager::Pick pick = statics->pickObject(Ogre::Vector3(0.5f, 0.5f, 0));
        EXPECT_FLOAT_EQ(c.distance, pick.first);
        EXPECT_EQ(c.object < 0 ? nullptr : objects[static_cast<std::size_t>(c.object)].get(), pick.second);
    }
    // Looking along the row from its left end: the nearest of the houses.
    const Ogre::Ray row(Ogre::Vector3(-1000, 10, 500), Ogre::Vector3(3, 0, 0));
    // The ray runs at height 10 through all three boxes. Its direction has length 3, yet the
    // distance comes out in world units, about 1300.04, and not as a multiple of the direction.
    EXPECT_EQ(objects[0].get(), statics->pickObjectOnRay(row).second);
    EXPECT_FLOAT_EQ(Ogre::Vector3(-1000, 10, 500).distance(Ogre::Vector3(300, 0, 500)),
                    statics->pickObjectOnRay(row).first);
    // A destroyed house is never picked: the ray reaches the next.
    objects[0]->applyDamage(1000);
    EXPECT_EQ(objects[1].get(), statics->pickObjectOnRay(row).second);
    // Setting the health to zero directly has the same effect on picking as a death by damage.
    objects[1]->setHealthFraction(0.0f);
    EXPECT_EQ(objects[2].get(), statics->pickObjectOnRay(row).second);
}

// With a range of 1000, "near" is about 608 from the camera and is drawn. "far" is ahead but about
// 1404 away, and "behind" is within range at about 412 but outside the view.
TEST_F(TLStaticObjectManagerObjectsTest, theVisitDrawsOnlyObjectsInViewAndInRange)
{
    prototype("hut", mesh("live"), number("VisibilityRange", 1000));
    TLStaticObject& near = place("hut", Ogre::Vector3(1000, 0, 900));
    TLStaticObject& far = place("hut", Ogre::Vector3(1000, 0, 100));
    TLStaticObject& behind = place("hut", Ogre::Vector3(1000, 0, 1900));
    lookFrom(Ogre::Vector3(1000, 100, 1500), Ogre::Vector3(1000, 0, 0));
    // All three share a cluster, so the choice must be made for each object and not for the
    // cluster as a whole.
    for (TLStaticObject* object : {&near, &far, &behind})
        ASSERT_EQ(near.getCluster(), object->getCluster());
    // Only every fifth step visits.
    for (int step = 1; step < 5; ++step)
    {
        // Updates 1 to 4 leave the drawn list empty.
        statics->update();
        EXPECT_TRUE(drawn(near, TestMeshes::RED).empty()) << step;
    }
    statics->update();
    // The buffer equals the list of "near" exactly, so neither of the other two has added an
    // index.
    EXPECT_EQ(listed(near, 0, TestMeshes::RED), drawn(near, TestMeshes::RED));
    EXPECT_EQ(listed(near, 0, TestMeshes::BLUE), drawn(near, TestMeshes::BLUE));
    // The frame number is that of the visiting step, the fifth update.
    EXPECT_EQ(5u, near.getCluster()->getLastUsedFrame());
    EXPECT_TRUE(near.getCluster()->getPending().empty());

    // The camera turned away: nothing is written, the buffer keeps its list.
    lookFrom(Ogre::Vector3(1000, 100, 1500), Ogre::Vector3(3000, 100, 1500));
    // Five more updates, so that the last of them is a visit again.
    for (int step = 0; step < 5; ++step)
        statics->update();
    EXPECT_EQ(listed(near, 0, TestMeshes::RED), drawn(near, TestMeshes::RED));
    // The cluster counts as used at step 10 even though none of its objects was in view.
    EXPECT_EQ(10u, near.getCluster()->getLastUsedFrame());
}

// Outside the editor each of the three operations throws and names itself as the source. The
// refusal comes before any change, so position and box stay as they were.
TEST_F(TLStaticObjectManagerObjectsTest, editorMovesOnlyInEditorModeAndCarryTheGeometry)
{
    prototype("hut", mesh("live"));
    TLStaticObject& outside = place("hut", Ogre::Vector3(100, 0, 100));
    const Ogre::Vector3 before = outside.getPosition();
    for (const char* operation : {"setPosition", "setOrientation", "setPositionAndOrientation"})
    {
        SCOPED_TRACE(operation);
        // Both keep these values if nothing is thrown, and the checks after the block then fail.
        int number = 0;
        std::string source;
        try
        {
            const std::string name = operation;
            if (name == "setPosition")
                outside.setPosition(Ogre::Vector3(500, 0, 500));
            else if (name == "setOrientation")
                outside.setOrientation(Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
            else
                outside.setPositionAndOrientation(Ogre::Vector3(500, 0, 500), Ogre::Quaternion::IDENTITY);
        }
        catch (const Ogre::Exception& exception)
        {
            number = OgreExt::exceptionNumber(exception);
            source = exception.getSource();
            EXPECT_EQ("Static object transformations are allowed in editor mode only!!!",
                      exception.getDescription());
        }
        EXPECT_EQ(9, number);
        EXPECT_EQ(std::string("TLStaticObject::") + operation, source);
        EXPECT_EQ(before, outside.getPosition());
        // The box is still 100 - 20 = 80 at its lower side.
        EXPECT_EQ(Ogre::Vector3(80, -20, 80), outside.getBoundingBox().getMinimum());
    }
    // The references go before setEditor makes a new manager. "outside" must not be used after
    // this line.
    objects.clear();

    setEditor(true);
    prototype("hut", mesh("live"));
    TLStaticObject& moved = place("hut", Ogre::Vector3(100, 0, 100));
    TLStaticCluster* home = moved.getCluster();
    // Taken before the move, since the vertices stay in the buffers of the cluster where the
    // object was first placed.
    TLStaticRenderable* red = home->getRenderable(TestMeshes::material(TestMeshes::RED));
    moved.setPosition(Ogre::Vector3(2500, 0, 100));
    EXPECT_EQ(Ogre::Vector3(2500, 0, 100), moved.getPosition());
    // 2500 - 20 and 2500 + 20: the box moves along with the position.
    EXPECT_EQ(Ogre::Vector3(2480, -20, 80), moved.getBoundingBox().getMinimum());
    EXPECT_EQ(Ogre::Vector3(2520, 20, 120), moved.getBoundingBox().getMaximum());
    const std::vector<StaticVertex> copied = TestMeshes::readVertices(red->getImpl());
    // Follows the object's own indices into the old cluster's buffer. Each vertex must now be at
    // 2480 or beyond, with 1 of slack for rounding.
    for (std::int32_t index : listed(moved, 0, TestMeshes::RED))
        EXPECT_GE(copied[static_cast<std::size_t>(index)].position.x, 2479.0f);
    TLStaticCluster* next = statics->findCluster(moved.getPosition());
    // The move of 2400 leads into another cluster. The object changes to that cluster's list
    // although its vertices remain in the first one.
    EXPECT_NE(home, next);
    EXPECT_TRUE(home->getObjects().empty());
    EXPECT_EQ(std::vector<TLStaticObject*>{&moved}, next->getObjects());
}

TEST_F(TLStaticObjectManagerObjectsTest, aDragMovesTheGeometryByTheDragsTransform)
{
    setEditor(true);
    // In editor mode the manager enters itself with the level as the handler of selections.
    EXPECT_EQ(std::vector<TLSelectionHandler*>{statics.get()}, level.handlers);
    prototype("hut", mesh("live"));
    TLStaticObject& object = place("hut", Ogre::Vector3(100, 0, 100));
    // The drag works on a scene node of the object's own, so there has to be one.
    ASSERT_NE(nullptr, object.getSceneNode());
    // Moving and turning happen between beginDrag and endDrag, and the position, sphere and
    // vertices are checked once the drag has ended.
    object.beginDrag();
    object.translate(Ogre::Vector3(30, 0, -10));
    object.yaw(Ogre::Math::HALF_PI);
    object.endDrag();
    // 100 + 30 along x and 100 - 10 along z. The turn is about the object's own place and does not
    // shift it.
    EXPECT_TRUE(object.getPosition().positionEquals(Ogre::Vector3(130, 0, 90), 1e-3f));
    EXPECT_TRUE(object.getOrientation().equals(Ogre::Quaternion(Ogre::Radian(Ogre::Math::HALF_PI),
                                                                Ogre::Vector3::UNIT_Y),
                                               Ogre::Radian(1e-4f)));
    EXPECT_TRUE(object.getBoundingSphere().getCenter().positionEquals(Ogre::Vector3(130, 0, 90), 1e-3f));
    TLStaticRenderable* red = object.getCluster()->getRenderable(TestMeshes::material(TestMeshes::RED));
    const std::vector<StaticVertex> copied = TestMeshes::readVertices(red->getImpl());
    for (std::int32_t index : listed(object, 0, TestMeshes::RED))
    {
        const Ogre::Vector3 offset = copied[static_cast<std::size_t>(index)].position - Ogre::Vector3(130, 0, 90);
        // Each corner of the box is 20 * sqrt(2), about 28.28, from the new centre on the ground,
        // and a turn about the vertical axis keeps that distance. Vertices left behind or moved
        // twice would be off by far more than 0.01.
        EXPECT_NEAR(LIVE_SIZE * std::sqrt(2.0f), Ogre::Vector2(offset.x, offset.z).length(), 1e-2f);
    }
}

// The object that clone() is called on is the one that moves, from 100 to 105. The new object
// takes over its old place, so a caller's reference follows the moved one.
TEST_F(TLStaticObjectManagerObjectsTest, aCloneStaysWhileTheObjectMovesByTheOffset)
{
    setEditor(true);
    prototype("hut", mesh("live"));
    TLStaticObject& object = place("hut", Ogre::Vector3(100, 0, 100));
    object.clone(Ogre::Vector3(5, 0, 5));
    ASSERT_EQ(2u, statics->getObjects().size());
    EXPECT_EQ(Ogre::Vector3(105, 0, 105), object.getPosition());
    TLStaticObject* copy = nullptr;
    // The copy gets its name from the manager, so it is found as the entry that is not the
    // original.
    for (const auto& entry : statics->getObjects())
        if (entry.second.get() != &object)
            copy = entry.second.get();
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(Ogre::Vector3(100, 0, 100), copy->getPosition());
    EXPECT_EQ("hut", copy->getPrototypeName());
    EXPECT_EQ(Ogre::Vector3(80, -20, 80), copy->getBoundingBox().getMinimum());
    // The copy has geometry at once, with one entry for each of the two materials.
    EXPECT_EQ(2u, copy->getList(0).size());
}

// A removal has to reach each place that knows the object: listeners, name map, cluster, selection
// marks and the level's buildings.
TEST_F(TLStaticObjectManagerObjectsTest, removingAnObjectTellsItsListenersAndFreesItsPlaces)
{
    prototype("hut", mesh("live"));
    TLStaticObject& object = place("hut", Ogre::Vector3(100, 0, 100));
    struct Listener : TLStaticObjectListener
    {
        void objectRemoved(TLStaticObject*) override { ++removed; }
        int removed = 0;
    } listener;
    object.addListener(&listener);
    object.selectForPlayer(0);
    // Cluster and name are fetched beforehand, because the object may not be used after remove().
    TLStaticCluster* cluster = object.getCluster();
    const std::string name = object.getObjectName();
    // Drops the fixture's references, so the removal runs without them keeping the object alive.
    objects.clear();
    object.remove();
    EXPECT_EQ(1, listener.removed);
    EXPECT_EQ(nullptr, statics->getObject(name));
    EXPECT_TRUE(cluster->getObjects().empty());
    EXPECT_TRUE(statics->getSelectedMarks().empty());
    EXPECT_EQ(std::vector<std::string>{name}, level.removedBuildings);
    // The name is free by now, so a second removal does nothing and the listener is not told
    // again.
    statics->removeObject(name);
    EXPECT_EQ(1, listener.removed);
}

// The digest writes health as the bits of the float, read as a whole number. 100.0f has the bits
// 0x42C80000, which is 1120403456. Decimal text could round two different values to the same line.
TEST_F(TLStaticObjectManagerObjectsTest, theDigestHoldsEveryObjectsHealthBitsInNameOrder)
{
    prototype("hut", mesh("live"));
    std::vector<std::string> names;
    // Added out of name order, while the lines have to come sorted.
    for (const char* name : {"Mill", "Barn", "Kiln"})
    {
        const ObjectAttributeRef description = ObjectAttributeRef(
            QMCC::parseText(treeText(name, "<string name=\"OriginalPrototype\" value=\"hut\"/>")));
        const TLStaticObjectRef object = TLStaticObject::create(description, false);
        ASSERT_TRUE(object);
        statics->addObject(object);
    }
    std::ostringstream before;
    statics->writeDigest(before);
    EXPECT_EQ("static Barn 1120403456\nstatic Kiln 1120403456\nstatic Mill 1120403456\n", before.str());
    // The smallest change of health changes the line.
    statics->getObject("Kiln")->setHealthFraction(std::nextafter(100.0f, 0.0f));
    std::ostringstream after;
    statics->writeDigest(after);
    EXPECT_EQ("static Barn 1120403456\nstatic Kiln 1120403455\nstatic Mill 1120403456\n", after.str());
}

TEST_F(TLStaticObjectManagerObjectsTest, theEditorShowsAMissingMaterialAsTheDebugMapUnderItsName)
{
    setEditor(true);
    const Ogre::MeshPtr broken =
        TestMeshes::makeBox("broken", TestLayout::INTERLEAVED, Ogre::VES_BLEND_WEIGHTS, LIVE_SIZE);
    // Set before the prototype is registered, so objects made from it meet the missing name.
    broken->getSubMesh(0)->setMaterialName("Test/Missing");
    prototype("shed", mesh("broken"));
    // Without the debug map the object cannot be shown at all.
    const TLStaticObjectRef first = TLStaticObject::create(entry("shed", Ogre::Vector3(100, 0, 100)), false);
    ASSERT_TRUE(first);
    statics->addObject(first);
    try
    {
        first->prepareGeometry();
        // Reached only if nothing was thrown, which would mean the missing material went
        // unnoticed.
        ADD_FAILURE() << "prepared without the debug map";
    }
    catch (const Ogre::Exception& exception)
    {
        EXPECT_EQ(7, OgreExt::exceptionNumber(exception));
        EXPECT_EQ("Can't find material DEBUG/TestMap!!!", exception.getDescription());
    }
    // The engine forgets the missing name: the mesh and sub-mesh stand in.
    EXPECT_EQ(1, world.log.countContaining("Can't find material: broken#0"));

    Ogre::MaterialManager::getSingleton().create("DEBUG/TestMap", Ogre::RGN_DEFAULT);
    TLStaticObject& shown = place("shed", Ogre::Vector3(100, 0, 100));
    std::vector<std::string> materials;
    for (const SharedRef<TLSOIndexInfo>& info : shown.getList(0))
        materials.push_back(info->getMaterial()->getName());
    EXPECT_EQ((std::vector<std::string>{"broken#0", TestMeshes::BLUE}), materials);
    // A second object of the mesh takes the stand-in made for the first.
    TLStaticObject& again = place("shed", Ogre::Vector3(140, 0, 100));
    EXPECT_EQ(shown.getList(0)[0]->getMaterial(), again.getList(0)[0]->getMaterial());
}
