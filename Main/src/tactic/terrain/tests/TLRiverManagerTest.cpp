// The rivers of a battle by name, and their section of the map layout file.

#include "RiverTestFixture.h"

#include "QMCC.h"
#include "TreeValues.h"

#include <OgreSceneNode.h>

namespace
{
using TLRiverManagerTest = RiverTest;

// A tree's text as the writer gives it, or one object without the writer's frame.
ObjectAttributeRef parse(const std::string& text)
{
    // Text from the writer already has its root element and passes unchanged; a bare object is
    // wrapped first, so both kinds reach the parser in the same form.
    return ObjectAttributeRef(QMCC::parseText(text.find("<root>") != std::string::npos ? text
                                                                                         : "<root>" + text + "</root>"));
}

std::string text(const ObjectAttributeRef& tree)
{
    return QMCC::saveTreeToText(tree);
}
}

TEST_F(TLRiverManagerTest, riversAreFoundByNameAndHangOnTheRootWhileTheyExist)
{
    // The manager registers itself in the global pointer when it is made and clears it when it
    // goes, as checked at the end of this test.
    EXPECT_EQ(rivers.get(), theTLRiverManager);
    TLRiver* made = rivers->createRiver("Nile").get();
    EXPECT_EQ(made, rivers->createRiver("Nile").get()) << "a second create gives the same river";
    EXPECT_EQ(made, rivers->getRiver("Nile").get());
    EXPECT_EQ("Nile", made->getName());
    EXPECT_EQ(TLRiver::MATERIAL, made->getMaterial()->getName());
    EXPECT_EQ(30, made->getRenderQueueGroup());
    EXPECT_EQ(101, made->getRenderPriority());
    EXPECT_EQ(root, made->getParentSceneNode());
    EXPECT_TRUE(rivers->getRiver("nile").isNull()) << "names are exact";
    // No river has this name. The call must do nothing, and removing a real river must still work
    // after it.
    rivers->removeRiver("Volga");
    rivers->removeRiver("Nile");
    EXPECT_TRUE(rivers->getRiver("Nile").isNull());
    EXPECT_EQ(0u, root->numAttachedObjects());

    rivers->createRiver("A");
    rivers->createRiver("B");
    EXPECT_EQ(2u, root->numAttachedObjects());
    // Two rivers are still attached here, so this checks that the manager takes them off the root
    // itself, without removeRiver().
    rivers.reset();
    EXPECT_EQ(nullptr, theTLRiverManager);
    EXPECT_EQ(0u, root->numAttachedObjects());
}

TEST_F(TLRiverManagerTest, theEditorsRiversLeaveNothingInTheSceneWhenTheManagerGoes)
{
    // The fixture's own manager goes first, so that the baseline holds no trace of a manager.
    rivers.reset();
    // The first number covers scene nodes, the second billboard sets and objects attached to the
    // root. Comparing the pair catches a leftover of either kind.
    const auto count = [&] {
        return std::make_pair(engine.scene->getRootSceneNode()->numChildren() + root->numChildren(),
                              engine.scene->getMovableObjects("BillboardSet").size() + root->numAttachedObjects());
    };
    const auto before = count();
    // Set before the manager and its rivers are made, so that they see editor mode from the start.
    host.editorMode = true;
    rivers = std::make_unique<TLRiverManager>(root, &host);
    for (const char* name : {"A", "B"})
    {
        TLRiver& made = river(name, {{0, 0, 0}, {100, 0, 0}});
        // Selecting the river and asking for its render operation makes it do its editor and
        // drawing work, so whatever that creates is part of the clean-up being tested.
        made.select();
        Ogre::RenderOperation operation;
        made.getRenderOperation(operation);
    }
    // Without a change here, the equality after the reset would prove nothing.
    EXPECT_NE(before, count());
    rivers.reset();
    EXPECT_EQ(before, count());
}

TEST_F(TLRiverManagerTest, aSaveWritesOwnWidthsOnlyAndRestoresToAnEqualTree)
{
    // Values such as 0.1f and 1e-7f are not exact in binary, so they come back equal only if the
    // writer keeps enough digits.
    TLRiver& nile = river("Nile", {{0.1f, 2, -3}, {100, 2.5f, 1e-7f}, {210.3f, 0, 7}});
    nile.setWidth(1, 60.25f);
    // 250 is also the river's default width, so this explicit width must be left out of the file
    // just like p0's.
    nile.setWidth(2, 250.0f);
    nile.setSegmentLength(33.3f);
    river("Amazon", {{-1, -2, -3}}).setDefaultWidth(12.5f);
    const ObjectAttributeRef saved = rivers->save();
    EXPECT_EQ("Rivers", saved->getName());

    const ObjectAttributeRef points = getChildObject(getChildObject(saved, "Nile", false), "Points", false);
    ASSERT_TRUE(points);
    EXPECT_EQ(3u, points->childCount());
    EXPECT_FALSE(getChildObject(points, "p0", false)->getChild("Width")) << "the default width is not written";
    EXPECT_EQ(60.25, readChildValue<FloatAttribute>(getChildObject(points, "p1", false), "Width", 0, false, ""));
    EXPECT_FALSE(getChildObject(points, "p2", false)->getChild("Width")) << "a width equal to the default";

    // Kept as text because the next line replaces the manager, and with it the river that nile
    // refers to. The restored river is therefore looked up anew below.
    const std::string written = text(saved);
    rivers = std::make_unique<TLRiverManager>(root, &host);
    rivers->restore(parse(written));
    // Comparing the second save with the first covers names, points, widths and segment lengths in
    // one step.
    EXPECT_EQ(written, text(rivers->save()));
    TLRiver& again = *rivers->getRiver("Nile");
    EXPECT_EQ(Ogre::Vector3(100, 2.5f, 1e-7f), again.getPoint(1)) << "floats come back exactly";
    EXPECT_EQ(60.25f, again.getWidth(1));
    EXPECT_EQ(33.3f, again.getSegmentLength());
    EXPECT_EQ(12.5f, rivers->getRiver("Amazon")->getDefaultWidth());
}

TEST_F(TLRiverManagerTest, restoringANameThatExistsAddsItsPointsToThatRiver)
{
    TLRiver& nile = river("Nile", {{0, 0, 0}, {100, 0, 0}});
    rivers->restore(parse("<object name=\"Rivers\"><object name=\"Nile\">"
                          "<float name=\"Width\" value=\"80\"/><float name=\"SegmentLength\" value=\"10\"/>"
                          "<object name=\"Points\">"
                          "<object name=\"p0\"><float name=\"X\" value=\"200\"/><float name=\"Width\" value=\"9\"/>"
                          "</object></object></object></object>"));
    // The saved p0 does not replace the existing first point. Points are appended, so it lands at
    // index 2 behind the two already there.
    ASSERT_EQ(3u, nile.getNumPoints());
    // Y and Z are absent from the saved point and are read as 0.
    EXPECT_EQ(Ogre::Vector3(200, 0, 0), nile.getPoint(2));
    EXPECT_EQ(9.0f, nile.getWidth(2)) << "the width goes with the point it was saved under";
    // The node's own Width becomes the river's default, and point 0, which has no width of its
    // own, follows it. Point 2 keeps its 9.
    EXPECT_EQ(80.0f, nile.getWidth(0));
    EXPECT_EQ(10.0f, nile.getSegmentLength());
}

TEST_F(TLRiverManagerTest, aNodeMissingValuesTakesTheDefaultsAndSkipsMissingPointsWithAWarning)
{
    // The body is the content of one river node; the numbers are the width, segment length and
    // point count expected after restoring it.
    struct Case { const char* what; const char* body; float width; float segmentLength; std::size_t points;
                  const char* warning; };
    // An absent or unusable width gives 250, and an absent or unusable segment length gives 25. In
    // the gap case three children mean that p0, p1 and p2 are looked up: p1 is absent, p3 lies
    // beyond the count, and so two points remain with one reported missing. A point object without
    // coordinates still counts as a point, as the first case shows.
    const Case cases[] = {
        {"no segment length", "<float name=\"Width\" value=\"80\"/>"
                              "<object name=\"Points\"><object name=\"p0\"/><object name=\"p1\"/></object>",
         80, 25, 2, "no 'SegmentLength'"},
        {"no width", "<float name=\"SegmentLength\" value=\"40\"/><object name=\"Points\"/>", 250, 40, 0,
         "no 'Width'"},
        {"a segment length of 0", "<float name=\"Width\" value=\"1\"/><float name=\"SegmentLength\" value=\"0\"/>",
         1, 25, 0, "unusable 'SegmentLength'"},
        {"a negative segment length", "<float name=\"Width\" value=\"1\"/>"
                                      "<float name=\"SegmentLength\" value=\"-5\"/>",
         1, 25, 0, "unusable 'SegmentLength'"},
        {"a width of the wrong type", "<string name=\"Width\" value=\"wide\"/>"
                                      "<float name=\"SegmentLength\" value=\"5\"/>",
         250, 5, 0, "unusable 'Width'"},
        {"a gap among the points", "<float name=\"Width\" value=\"1\"/><float name=\"SegmentLength\" value=\"5\"/>"
                                   "<object name=\"Points\"><object name=\"p0\"/><object name=\"p2\"/>"
                                   "<object name=\"p3\"/></object>",
         1, 5, 2, "1 point(s) missing"},
        {"a point that is no vector", "<float name=\"Width\" value=\"1\"/>"
                                      "<float name=\"SegmentLength\" value=\"5\"/>"
                                      "<object name=\"Points\"><integer name=\"p0\" value=\"3\"/></object>",
         1, 5, 0, "1 point(s) missing"},
        {"a point outside the world", "<float name=\"Width\" value=\"1\"/>"
                                      "<float name=\"SegmentLength\" value=\"5\"/><object name=\"Points\">"
                                      "<object name=\"p0\"><float name=\"X\" value=\"1e30\"/></object></object>",
         1, 5, 0, "1 point(s) missing"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Otherwise a warning from an earlier case could satisfy the checks below.
        log.lines.clear();
        // The cases share one manager, and restoring under a name already in use would add to that
        // river, so each case gets its own name.
        const std::string name = "R" + std::to_string(n++);
        rivers->restore(parse("<object name=\"Rivers\"><object name=\"" + name + "\">" + c.body +
                              "</object></object>"));
        const SharedRef<TLRiver> restored = rivers->getRiver(name);
        // Bad values do not cost the river itself: it must exist in every case, and the lines
        // below rely on it.
        ASSERT_TRUE(restored);
        EXPECT_EQ(c.width, restored->getDefaultWidth());
        EXPECT_EQ(c.segmentLength, restored->getSegmentLength());
        EXPECT_EQ(c.points, restored->getNumPoints());
        EXPECT_TRUE(log.contains(c.warning));
        EXPECT_TRUE(log.contains(name)) << "the warning names the river";
    }
}

TEST_F(TLRiverManagerTest, restoringSomethingElseThanRiversChangesNothing)
{
    // An empty reference must be accepted and leave the manager without rivers.
    rivers->restore(ObjectAttributeRef());
    // The child has a river's place and name but is a plain number, so it is reported and no river
    // is made.
    rivers->restore(parse("<object name=\"Rivers\"><float name=\"Nile\" value=\"3\"/></object>"));
    EXPECT_TRUE(rivers->getRivers().empty());
    EXPECT_TRUE(log.contains("'Nile' is no river"));
}
