/*
 * Checks SLBaseMarker, which puts a base's picture, its name label and a range ring on the
 * strategic map, against a real Ogre scene. The fixture builds the label manager, ring material
 * and map root first, then each test makes a marker from a Scene struct and reads back the nodes,
 * entities and label it left. Configuration values reach the marker through the installed level
 * host, not as arguments. A headless test covers a marker made without any scene.
 */
#include "SLBaseMarker.h"

#include "AttributePath.h"
#include "ObjectAttribute.h"
#include "SLLevelHost.h"
#include "Text3DTestSupport.h"

#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgreMesh.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
// The configuration's "StrategLevel" values the label reads.
class LabelConfigHost : public SLLevelHost
{
public:
    // The root tree is a member, so it is complete before install makes this host reachable, and
    // it still stands when the destructor takes the host out again.
    LabelConfigHost() { install(this); }
    ~LabelConfigHost() override { install(nullptr); }
    AttributeRef getConfigValue(const std::string& path) const override
    {
        // The final false keeps a lookup from creating the path, so a value that was not set comes
        // back as null and the marker has to use its own default.
        return getAttributeByPath<Attribute>(root, AttributePath(path), false);
    }
    void set(const std::string& path, const std::string& value, int type)
    {
        root->getOrCreateByPath(AttributePath(path), type)->fromString(value);
    }
    ObjectAttributeRef root{new ObjectAttribute("Config")};
};

// A window's scene with a map root and the 3-D labels.
class SLBaseMarkerTest : public Text3DWindowTest
{
protected:
    void SetUp() override
    {
        Text3DWindowTest::SetUp();
        // A skip in the base fixture only returns from its own SetUp, so it has to be tested here
        // before the scene is used. TearDown still runs after a skip, with labels empty.
        if (IsSkipped())
            return;
        labels = std::make_unique<Text3DManager>(scene, config());
        // The data's ring material; an entity given a missing one shows the
        // engine's default instead.
        Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
        if (!materials.resourceExists(SLBaseMarker::RANGE_MATERIAL, Ogre::RGN_DEFAULT))
            materials.create(SLBaseMarker::RANGE_MATERIAL, Ogre::RGN_DEFAULT);
        mapRoot = scene->getRootSceneNode()->createChildSceneNode("TestMapRoot");
    }
    void TearDown() override
    {
        // The labels were built on the base fixture's scene, so they go before that scene is torn
        // down.
        labels.reset();
        Text3DWindowTest::TearDown();
    }
    SLBaseMarker::Scene onMap(std::int32_t width, std::int32_t height, float objectScale = 1.0f) const
    {
        SLBaseMarker::Scene made;
        made.manager = scene;
        made.mapRoot = mapRoot;
        made.mapWidth = width;
        made.mapHeight = height;
        made.objectScale = objectScale;
        return made;
    }
    std::size_t entityCount() const { return scene->getMovableObjects("Entity").size(); }

    LabelConfigHost host;
    std::unique_ptr<Text3DManager> labels;
    Ogre::SceneNode* mapRoot = nullptr;
};
}

TEST(SLBaseMarkerHeadless, outsideAStrategicSceneNothingIsDrawnAndTheRingOperationsDoNothing)
{
    // A default Scene stands for no strategic scene. The calls below must neither fail nor leave
    // state behind: the picture name stays empty even after setPicture.
    SLBaseMarker marker("Midway", Ogre::Vector2(10, 10), u"Midway", SLBaseMarker::Scene());
    EXPECT_FALSE(marker.isDrawn());
    marker.showRange(62.0f);
    EXPECT_FALSE(marker.isRangeShown());
    marker.setPicture("SL/BasePict_usa");
    EXPECT_EQ("", marker.getPicture());
    marker.hideRange();
    marker.refreshRange(31.0f);
}

TEST_F(SLBaseMarkerTest, theMarkerAndTheRingStandOverTheBasesPointOfTheCentredMap)
{
    struct Case
    {
        std::int32_t width;
        std::int32_t height;
        Ogre::Vector2 point;
        float objectScale;
        Ogre::Vector3 marker;
    };
    // The map's measures are halved by whole cells: 513 gives 256.
    const Case cases[] = {{513, 513, {256, 300}, 1.0f, {0, 4, 44}},
                          {4096, 2560, {100, 2000}, 1.7f, {-1948, 4, 720}}};
    for (const Case& c : cases)
    {
        SLBaseMarker marker("Midway", c.point, u"Midway", onMap(c.width, c.height, c.objectScale));
        ASSERT_TRUE(marker.isDrawn());
        Ogre::SceneNode* node = marker.getMarkerNode();
        EXPECT_EQ(mapRoot, node->getParent());
        EXPECT_EQ("PictMidway", node->getName());
        EXPECT_EQ(c.marker, node->getPosition()) << c.width;
        EXPECT_EQ(Ogre::Vector3(c.objectScale), node->getScale());
        // The downcast is unchecked; it relies on the entity being the first object attached to
        // the node.
        const auto* picture = static_cast<const Ogre::Entity*>(node->getAttachedObject(0));
        EXPECT_EQ(SLBaseMarker::PICTURE_MESH, picture->getMesh()->getName());
        EXPECT_EQ(SLBaseMarker::MARKER_QUEUE, picture->getRenderQueueGroup());
        Ogre::SceneNode* ring = marker.getRangeNode();
        EXPECT_EQ("Midway_VRange", ring->getName());
        // The ring exists from construction but has no parent until showRange, so it is placed and
        // given its material while still out of the scene graph.
        EXPECT_EQ(nullptr, ring->getParent());
        EXPECT_EQ(Ogre::Vector3(c.marker.x, 2, c.marker.z), ring->getPosition());
        const auto* disc = static_cast<const Ogre::Entity*>(ring->getAttachedObject(0));
        EXPECT_EQ(SLBaseMarker::RANGE_QUEUE, disc->getRenderQueueGroup());
        EXPECT_EQ(SLBaseMarker::RANGE_MATERIAL, disc->getSubEntity(0)->getMaterialName());
    }
}

TEST_F(SLBaseMarkerTest, theLabelShowsTheNameInTheConfiguredSizeAndColourBlackAndFiveWithout)
{
    {
        // The inner block ends this marker before the second is made, since both name their nodes
        // after "Midway" and Ogre refuses two scene nodes of one name.
        SLBaseMarker marker("Midway", Ogre::Vector2(100, 100), u"Midway Atoll", onMap(512, 512));
        const Text3DLabel* label = labels->getLabel(marker.getLabelId());
        ASSERT_NE(nullptr, label);
        EXPECT_EQ(u"Midway Atoll", label->text);
        EXPECT_EQ(mapRoot, label->parentNode);
        EXPECT_EQ(Ogre::ColourValue::Black, label->params.colour);
        EXPECT_EQ(5.0f, label->params.charHeight);
        EXPECT_TRUE(label->shown);
    }
    // The values are set before the marker is built, because the label takes its colour and size
    // at construction.
    host.set("StrategLevel.SLBaseTextColor", "1 0.5 0", ATTR_STRING);
    host.set("StrategLevel.SLBaseTextSize", "9", ATTR_INTEGER);
    SLBaseMarker marker("Midway", Ogre::Vector2(100, 100), u"Midway", onMap(512, 512));
    const Text3DLabel* label = labels->getLabel(marker.getLabelId());
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(Ogre::ColourValue(1, 0.5f, 0), label->params.colour);
    EXPECT_EQ(9.0f, label->params.charHeight);
}

TEST_F(SLBaseMarkerTest, theRingHangsOnTheMapOnceAtItsRadiusAndOnlyAShownRingChanges)
{
    SLBaseMarker marker("Midway", Ogre::Vector2(100, 100), u"Midway", onMap(512, 512));
    Ogre::SceneNode* ring = marker.getRangeNode();
    marker.hideRange();
    EXPECT_EQ(nullptr, ring->getParent());
    marker.refreshRange(93.0f);
    EXPECT_FALSE(marker.isRangeShown());
    EXPECT_EQ(nullptr, ring->getParent());
    marker.showRange(62.0f);
    // A second showRange on a shown ring changes nothing: the scale stays at 62 / 31 = 2 instead
    // of going to 124 / 31 = 4. Only refreshRange resizes it, to 93 / 31 = 3.
    marker.showRange(124.0f);
    EXPECT_TRUE(marker.isRangeShown());
    EXPECT_EQ(mapRoot, ring->getParent());
    // Counting the children shows that the repeated call did not hang the ring on the map twice.
    EXPECT_EQ(1u, std::count(mapRoot->getChildren().begin(), mapRoot->getChildren().end(), ring));
    EXPECT_EQ(Ogre::Vector3(2, 1, 2), ring->getScale());
    marker.refreshRange(93.0f);
    EXPECT_EQ(mapRoot, ring->getParent());
    EXPECT_EQ(Ogre::Vector3(3, 1, 3), ring->getScale());
    marker.hideRange();
    EXPECT_EQ(nullptr, ring->getParent());
}

TEST_F(SLBaseMarkerTest, aMarkerThatGoesLeavesTheSceneAsItWasWhetherItsRingWasShownOrNot)
{
    for (bool ringShown : {false, true})
    {
        const std::size_t entities = entityCount();
        const std::size_t children = mapRoot->numChildren();
        {
            SLBaseMarker marker("Midway", Ogre::Vector2(100, 100), u"Midway", onMap(512, 512));
            if (ringShown)
                marker.showRange(31.0f);
            // The two entities are the picture and the ring's disc; the disc is there even when
            // the ring was never shown, so the destructor must also free a ring without a parent.
            EXPECT_EQ(entities + 2, entityCount());
        }
        EXPECT_EQ(entities, entityCount()) << ringShown;
        EXPECT_EQ(children, mapRoot->numChildren()) << ringShown;
        EXPECT_FALSE(scene->hasSceneNode("PictMidway"));
        EXPECT_FALSE(scene->hasSceneNode("Midway_VRange"));
        // Each pass makes one label, so the lookup uses id 1 and then id 2. It relies on a new
        // manager numbering from 1 and not giving an id out again.
        EXPECT_EQ(nullptr, labels->getLabel(1 + (ringShown ? 1 : 0))) << "the label stays";
    }
}
