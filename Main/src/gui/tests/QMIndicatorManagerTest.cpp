/*
 * Runs QMIndicatorManager in a headless engine against a fake level whose answers each test sets.
 * The manager keeps indicators by name and gives each a billboard in a set shared by its material;
 * on an update it moves the pictures, counts down lifetimes and drops indicators whose unit is
 * gone. The fixture builds engine, scene and world before the manager and deletes the manager
 * before the scene, so a test that deletes the manager itself has to null the pointer. Extra
 * managers made in a test use the same scene.
 */
#include "HeadlessEngine.h"
#include "Log.h"
#include "QMIndicatorManager.h"

#include <OgreBillboard.h>
#include <OgreBillboardSet.h>
#include <OgreCamera.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
// The level as the indicators see it, every answer set by the test.
class FakeWorld : public QMIndicatorWorld
{
public:
    // An unknown unit leaves position untouched and returns false, which the manager takes as the
    // unit being gone.
    bool findUnitPosition(const std::string& unitName, Ogre::Vector3& position) const override
    {
        auto found = units.find(unitName);
        if (found == units.end())
            return false;
        position = found->second;
        return true;
    }
    bool isCalendarPaused() const override { return paused; }
    const Ogre::Camera* getControllerCamera() const override { return controllerCamera; }
    // Ids count up from 0 and are not handed out twice, so a mark left in blinkers can't be
    // mistaken for a newer one. -1 means that there is no minimap to mark.
    int addBlinker(const Ogre::Vector3&) override
    {
        if (!minimap)
            return -1;
        blinkers.insert(nextBlinker);
        return nextBlinker++;
    }
    void removeBlinker(int id) override { blinkers.erase(id); }
    StringW getText(const std::string& key) const override
    {
        return key == "IDS_KNOWN" ? utf8ToUtf16("Known text") : StringW();
    }

    std::map<std::string, Ogre::Vector3> units;
    bool paused = false;
    bool minimap = false;
    int nextBlinker = 0;
    std::set<int> blinkers;
    Ogre::Camera* controllerCamera = nullptr;
};

// Ogre's SceneManager is abstract, so this subclass supplies just the type name, kept static
// because a reference to it is returned.
class IndicatorScene : public Ogre::SceneManager
{
public:
    IndicatorScene() : Ogre::SceneManager("indicators") {}
    const Ogre::String& getTypeName() const override
    {
        static const Ogre::String TYPE = "IndicatorScene";
        return TYPE;
    }
};

class QMIndicatorManagerTest : public ::testing::Test
{
protected:
    QMIndicatorManagerTest()
    {
        // The materials must exist before indicators use them: one whose material is missing would
        // draw with Ogre's default material instead.
        for (const char* name : {"GUI/Indicator", "GUI/Transparent", "Fx/Arrow.Red"})
            Ogre::MaterialManager::getSingleton().createOrRetrieve(name, Ogre::RGN_DEFAULT);
        manager = new QMIndicatorManager(scene, "", 10.0f, 20.0f, &world);
    }
    // The manager goes first because its billboard sets live in the scene, and the scene goes
    // before the engine member is destroyed. Deleting a manager already nulled by a test does
    // nothing.
    ~QMIndicatorManagerTest() override
    {
        delete manager;
        delete scene;
    }

    std::size_t billboardSetCount() { return scene->getMovableObjects("BillboardSet").size(); }
    // Height of the picture above its indicator's point.
    float pictureHeight(const std::string& name)
    {
        // The indicator's position is the bare point, while the billboard also carries the height
        // and the bobbing, so the difference is what update added. The name must exist, as the
        // pointer is used unchecked.
        const QMIndicatorManager::Indicator* indicator = manager->getIndicator(name);
        return indicator->billboard->getPosition().y - indicator->position.y;
    }

    HeadlessEngine engine{true};
    Ogre::SceneManager* scene = new IndicatorScene();
    FakeWorld world;
    QMIndicatorManager* manager = nullptr;
};
}

TEST_F(QMIndicatorManagerTest, constructionMakesTheDefaultSetAndBecomesTheGlobalManager)
{
    EXPECT_EQ(manager, theQMIndicatorManager);
    Ogre::BillboardSet* set = manager->getBillboardSet("GUI/Indicator");
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(10.0f, set->getDefaultWidth());
    EXPECT_EQ(20.0f, set->getDefaultHeight());
    EXPECT_EQ(Ogre::BBT_ORIENTED_COMMON, set->getBillboardType());
    EXPECT_EQ(Ogre::Vector3::UNIT_Y, set->getCommonDirection());
    EXPECT_EQ(scene->getRootSceneNode(), set->getParentSceneNode());
    delete manager;
    manager = nullptr;
    EXPECT_EQ(nullptr, theQMIndicatorManager);
}

TEST_F(QMIndicatorManagerTest, emptyNamesAreGeneratedAndDistinct)
{
    const std::string first = manager->createIndicator(Ogre::Vector3::ZERO, "", 5, 0.12f, 0, "");
    const std::string second = manager->createIndicator(Ogre::Vector3::ZERO, "", 5, 0.12f, 0, "");
    EXPECT_NE(first, second);
    // Searching backwards from 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(0u, first.rfind("un", 0));
    EXPECT_EQ(0u, second.rfind("un", 0));
}

TEST_F(QMIndicatorManagerTest, baseHeightAndMaterialFollowTheRequest)
{
    struct Case
    {
        const char* material;
        float amplitude;
        float height;
        const char* setMaterial;
        float setWidth;
        float addHeight;
    };
    // The base is half the picture height plus the given height, or plus the amplitude if that
    // height is 0; in that case the bobbing never takes the picture lower than half its height
    // above the point. The 1 by 1 picture gives 0.5 + 5 = 5.5 and the arrow 10 + 2 = 12.
    const Case cases[] = {
        {"", 5, 0, "GUI/Indicator", 10, 15},     // half of 20, plus the amplitude
        {"", 5, 3, "GUI/Indicator", 10, 13},     // half of 20, plus the height
        {"No", 5, 0, "GUI/Transparent", 1, 5.5f}, // invisible 1 by 1 picture
        {"Fx/Arrow.Red", 2, 0, "Fx/Arrow.Red", 10, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.material);
        const std::string name = manager->createIndicator(Ogre::Vector3(1, 2, 3), c.material, c.amplitude, 0.12f,
                                                          c.height, "");
        const QMIndicatorManager::Indicator* indicator = manager->getIndicator(name);
        ASSERT_NE(nullptr, indicator);
        EXPECT_EQ(c.setMaterial, indicator->material);
        EXPECT_EQ(manager->getBillboardSet(c.setMaterial), indicator->set);
        EXPECT_EQ(c.setWidth, indicator->set->getDefaultWidth());
        EXPECT_FLOAT_EQ(c.addHeight, indicator->addHeight);
        EXPECT_FLOAT_EQ(c.addHeight, indicator->defAddHeight);
        // Until the first update the picture stands at the bare point; addHeight is only stored.
        EXPECT_EQ(Ogre::Vector3(1, 2, 3), indicator->billboard->getPosition());
        // -1 means no countdown here, and for the blinker that the world has no minimap.
        EXPECT_EQ(-1, indicator->updatesCountToDelete);
        EXPECT_EQ(-1, indicator->blinker);
    }
}

TEST_F(QMIndicatorManagerTest, aMissingMaterialDrawsPlainInsteadOfNothing)
{
    const std::string name = manager->createIndicator(Ogre::Vector3::ZERO, "No/Such/Material", 5, 0.12f, 0, "");
    const QMIndicatorManager::Indicator* indicator = manager->getIndicator(name);
    ASSERT_NE(nullptr, indicator);
    ASSERT_TRUE(indicator->set->getMaterial());
    EXPECT_EQ(Ogre::MaterialManager::getSingleton().getDefaultMaterial(false), indicator->set->getMaterial());
}

TEST_F(QMIndicatorManagerTest, pictureBobsAroundItsHeight)
{
    // The base is half of 20 plus 3, so 13. The angle moves on before the picture is placed: the
    // first update already gives sin(0.5) × 5 + 13, about 15.4.
    const std::string name = manager->createIndicator(Ogre::Vector3(0, 100, 0), "", 5, 0.5f, 3, "bob");
    EXPECT_FLOAT_EQ(0.0f, pictureHeight(name));
    for (int step = 1; step <= 8; ++step)
    {
        manager->update();
        EXPECT_NEAR(std::sin(0.5f * step) * 5.0f + 13.0f, pictureHeight(name), 1e-4f) << "update " << step;
    }
}

TEST_F(QMIndicatorManagerTest, lifetimeCountsUpdates)
{
    struct Case
    {
        int lifetime;
        bool independFromPause;
        bool paused;
        int updatesKept; // updates after which it still exists
    };
    // A lifetime of 3 survives two updates and goes at the third, while 1 and 0 both go at the
    // first. Zero does so even in a pause that would hold up a longer pause-independent lifetime.
    const Case cases[] = {
        {3, false, false, 2}, {1, false, false, 0}, {0, false, false, 0}, {0, true, true, 0},
        {3, false, true, 2},  // the pause matters only to pause-independent lifetimes
        {3, true, true, 10},  // the calendar is paused throughout
        {-1, false, false, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lifetime);
        world.paused = c.paused;
        manager->createIndicator(Ogre::Vector3::ZERO, "", 0, 0.1f, 0, "timed");
        manager->setLifetime("timed", c.lifetime, c.independFromPause);
        for (int i = 0; i < c.updatesKept; ++i)
            manager->update();
        EXPECT_NE(nullptr, manager->getIndicator("timed"));
        // 10 marks the cases that outlast the loop; their indicator has to be removed below
        // because the next case reuses the name.
        if (c.updatesKept < 10)
        {
            manager->update();
            EXPECT_EQ(nullptr, manager->getIndicator("timed"));
        }
        manager->removeIndicator("timed");
    }
}

TEST_F(QMIndicatorManagerTest, pauseIndependentLifetimeRunsOnOnceTheCalendarRuns)
{
    world.paused = true;
    manager->createIndicator(Ogre::Vector3::ZERO, "", 0, 0.1f, 0, "timed");
    manager->setLifetime("timed", 3, true);
    // These five updates must not count: the full 3 are still left when the calendar starts, so
    // two updates keep the indicator and the third removes it.
    for (int i = 0; i < 5; ++i)
        manager->update();
    world.paused = false;
    manager->update();
    manager->update();
    EXPECT_NE(nullptr, manager->getIndicator("timed"));
    manager->update();
    EXPECT_EQ(nullptr, manager->getIndicator("timed"));
}

TEST_F(QMIndicatorManagerTest, unitIndicatorFollowsItsUnitUntilItIsGone)
{
    world.units["Ship"] = Ogre::Vector3(50, 0, 70);
    // An amplitude of 0 takes out the bobbing, so the picture stands at a constant 10 + 4 = 14
    // above the unit.
    const std::string name = manager->createUnitIndicator("Ship", "", 0, 0.1f, 4);
    manager->update();
    const QMIndicatorManager::Indicator* indicator = manager->getIndicator(name);
    ASSERT_NE(nullptr, indicator);
    EXPECT_EQ(Ogre::Vector3(50, 0, 70), indicator->position);
    EXPECT_EQ(Ogre::Vector3(50, 14, 70), indicator->billboard->getPosition());
    world.units["Ship"] = Ogre::Vector3(60, 0, 80);
    manager->update();
    EXPECT_EQ(Ogre::Vector3(60, 14, 80), indicator->billboard->getPosition());
    world.units.clear();
    manager->update();
    EXPECT_EQ(nullptr, manager->getIndicator(name));
    EXPECT_EQ(0u, manager->getBillboardSet("GUI/Indicator")->getNumBillboards());
}

TEST_F(QMIndicatorManagerTest, unitIndicatorWithoutAnyUnitManagerGoesAtTheFirstUpdate)
{
    QMIndicatorManager plain(scene, "", 10, 20);
    const std::string name = plain.createUnitIndicator("Ship", "", 0, 0.1f, 0);
    plain.update();
    EXPECT_EQ(nullptr, plain.getIndicator(name));
}

TEST_F(QMIndicatorManagerTest, aReusedNameLeavesOnePictureAndNoMark)
{
    // With a minimap each creation adds a mark, ids 0 and 1, so the second must take back the
    // first one's mark as well as its picture.
    world.minimap = true;
    manager->createIndicator(Ogre::Vector3::ZERO, "", 0, 0.1f, 0, "same");
    manager->createIndicator(Ogre::Vector3(1, 1, 1), "", 0, 0.1f, 0, "same");
    EXPECT_EQ(1u, manager->getBillboardSet("GUI/Indicator")->getNumBillboards());
    EXPECT_EQ(1u, world.blinkers.size());
    manager->removeIndicator("same");
    EXPECT_TRUE(world.blinkers.empty());
    manager->removeIndicator("never made");
}

TEST_F(QMIndicatorManagerTest, visibilityTogglesEveryPictureSet)
{
    manager->createIndicator(Ogre::Vector3::ZERO, "No", 0, 0.1f, 0, "a");
    EXPECT_TRUE(manager->isVisible());
    manager->setVisible(false);
    EXPECT_FALSE(manager->isVisible());
    EXPECT_FALSE(manager->getBillboardSet("GUI/Indicator")->getVisible());
    EXPECT_FALSE(manager->getBillboardSet("GUI/Transparent")->getVisible());
    manager->setVisible(true);
    EXPECT_TRUE(manager->isVisible());
}

TEST_F(QMIndicatorManagerTest, farPicturesGrowWithDistance)
{
    Ogre::Camera* camera = scene->createCamera("Player");
    Ogre::SceneNode* node = scene->getRootSceneNode()->createChildSceneNode();
    node->attachObject(camera);
    world.controllerCamera = camera;
    const std::string name = manager->createIndicator(Ogre::Vector3::ZERO, "", 0, 0.1f, 4, "far");
    const QMIndicatorManager::Indicator* indicator = manager->getIndicator(name);
    node->setPosition(600, 0, 0);
    manager->update();
    // At 600 away the picture grows by a tenth, from 10 × 20 to 11 × 22, and addHeight rises by
    // the 2 it gained in height. At 400 it falls back to the set's own size.
    EXPECT_FLOAT_EQ(11.0f, indicator->billboard->getOwnWidth());
    EXPECT_FLOAT_EQ(22.0f, indicator->billboard->getOwnHeight());
    EXPECT_FLOAT_EQ(indicator->defAddHeight + 2.0f, indicator->addHeight);
    node->setPosition(400, 0, 0);
    manager->update();
    EXPECT_FALSE(indicator->billboard->hasOwnDimensions());
    EXPECT_FLOAT_EQ(indicator->defAddHeight, indicator->addHeight);
}

TEST_F(QMIndicatorManagerTest, textByKeyFallsBackToTheKey)
{
    manager->createIndicator(Ogre::Vector3::ZERO, "", 0, 0.1f, 0, "t");
    manager->setTextByKey("t", "IDS_KNOWN");
    EXPECT_EQ(utf8ToUtf16("Known text"), manager->getIndicator("t")->text);
    manager->setTextByKey("t", "IDS_UNKNOWN");
    EXPECT_EQ(utf8ToUtf16("IDS_UNKNOWN"), manager->getIndicator("t")->text);
    EXPECT_EQ(0, manager->getIndicator("t")->vAlign);
}

TEST_F(QMIndicatorManagerTest, saveThenLoadRestoresEveryIndicator)
{
    world.units["Ship.1"] = Ogre::Vector3(1, 2, 3);
    manager->createIndicator(Ogre::Vector3(4, 5, 6), "Fx/Arrow.Red", 2, 0.3f, 7, "point.a");
    manager->setLifetime("point.a", 9, true);
    const std::string unitName = manager->createUnitIndicator("Ship.1", "No", 1, 0.2f, 0);
    manager->setText(unitName, utf8ToUtf16("Flagship"));
    // One update before saving moves the angle on from 0 and the lifetime from 9 to 8, so the save
    // has to carry running values and not just those given at creation.
    manager->update();
    manager->setMiniUpdate(true);
    const ObjectAttributeRef node = makeObjectAttribute("IndicatorManager");
    ASSERT_TRUE(manager->save(node));

    // The different default size shows that 10 and 20 really come from the save.
    QMIndicatorManager loaded(scene, "", 30, 60);
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(10.0f, loaded.getDefWidth());
    EXPECT_EQ(20.0f, loaded.getDefHeight());
    EXPECT_TRUE(loaded.getMiniUpdate());
    ASSERT_EQ(manager->getIndicators().size(), loaded.getIndicators().size());
    for (const auto& entry : manager->getIndicators())
    {
        SCOPED_TRACE(entry.first);
        const QMIndicatorManager::Indicator& before = *entry.second;
        const QMIndicatorManager::Indicator* after = loaded.getIndicator(entry.first);
        ASSERT_NE(nullptr, after);
        EXPECT_EQ(before.material, after->material);
        // The loaded manager has to point to its own set for the material, which it finds by the
        // saved name.
        EXPECT_EQ(loaded.getBillboardSet(before.material), after->set);
        EXPECT_FLOAT_EQ(before.curAngle, after->curAngle);
        EXPECT_FLOAT_EQ(before.amplitude, after->amplitude);
        EXPECT_FLOAT_EQ(before.addHeight, after->addHeight);
        EXPECT_FLOAT_EQ(before.dAngle, after->dAngle);
        EXPECT_EQ(before.unitName, after->unitName);
        EXPECT_EQ(before.position, after->position);
        EXPECT_FLOAT_EQ(before.defAddHeight, after->defAddHeight);
        EXPECT_EQ(before.text, after->text);
        EXPECT_EQ(before.vAlign, after->vAlign);
        EXPECT_EQ(before.updatesCountToDelete, after->updatesCountToDelete);
        EXPECT_EQ(before.independFromPause, after->independFromPause);
    }
}

TEST_F(QMIndicatorManagerTest, loadWithoutIndicatorsChangesOnlyTheAttributes)
{
    manager->createIndicator(Ogre::Vector3::ZERO, "", 0, 0.1f, 0, "kept");
    const ObjectAttributeRef node = makeObjectAttribute("IndicatorManager");
    // This manager has no indicators, so its save holds the default size 3 × 4 but nothing that
    // could replace the kept one.
    QMIndicatorManager other(scene, "", 3, 4);
    other.save(node);
    ASSERT_TRUE(manager->load(node));
    EXPECT_EQ(3.0f, manager->getDefWidth());
    EXPECT_EQ(1u, manager->getIndicators().size());
}

TEST_F(QMIndicatorManagerTest, destructionDestroysOnlyTheEmptySets)
{
    manager->createIndicator(Ogre::Vector3::ZERO, "Fx/Arrow.Red", 0, 0.1f, 0, "a");
    manager->createIndicator(Ogre::Vector3::ZERO, "", 0, 0.1f, 0, "b");
    // Something else drew into the arrow set: that set is the scene's to clear.
    Ogre::BillboardSet* shared = manager->getBillboardSet("Fx/Arrow.Red");
    // This billboard isn't the manager's, so the arrow set isn't empty after the manager has taken
    // its own away, while the default set is. The pointer stays valid for the checks below because
    // its set survives.
    shared->createBillboard(Ogre::Vector3::ZERO);
    ASSERT_EQ(2u, billboardSetCount());
    delete manager;
    manager = nullptr;
    EXPECT_EQ(1u, billboardSetCount());
    EXPECT_TRUE(scene->hasBillboardSet(shared->getName()));
    EXPECT_EQ(1u, shared->getNumBillboards());
}
