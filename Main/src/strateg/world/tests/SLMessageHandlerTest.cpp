/*
 * Checks the action that can hang on a message: a kind, a map point and two numbers, which are
 * saved, loaded and carried out by makeWork. The action is never handed the objects it works on.
 * It reaches the host, the map and the scripts through global access, so a test creates those it
 * needs as locals before it calls makeWork. What happened is then read from the recording host,
 * the script globals or the indicator manager.
 */
#include "SLMessageHandler.h"

#include "HeadlessEngine.h"
#include "QMIndicatorManager.h"
#include "SLMessageTestSupport.h"
#include "SLStrategMap.h"
#include "ScriptManager.h"
#include "ScriptTestSupport.h"

#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

namespace
{
class MarkerScene : public Ogre::SceneManager
{
public:
    MarkerScene() : Ogre::SceneManager("markers") {}
    const Ogre::String& getTypeName() const override
    {
        static const Ogre::String TYPE = "MarkerScene";
        return TYPE;
    }
};

// The module stand-in with a real indicator manager on a scene of its own.
class MarkerHost : public MessageRecordingHost
{
public:
    MarkerHost()
    {
        // Made before the indicator manager; createOrRetrieve returns the existing material if
        // there already is one.
        Ogre::MaterialManager::getSingleton().createOrRetrieve("GUI/Indicator", Ogre::RGN_DEFAULT);
        indicators = std::make_unique<QMIndicatorManager>(scene.get(), "", 30.0f, 60.0f);
    }
    QMIndicatorManager* getIndicatorManager() const override { return indicators.get(); }

    // The member order matters: the engine comes up before the scene, and destruction runs in
    // reverse, so the indicator manager goes before the scene it points to and the engine goes
    // last.
    HeadlessEngine engine{true};
    std::unique_ptr<Ogre::SceneManager> scene = std::make_unique<MarkerScene>();
    std::unique_ptr<QMIndicatorManager> indicators;
};
}

TEST(SLMessageHandler, kindOfNameKnowsTheSixActions)
{
    struct Case { const char* name; std::int32_t kind; };
    // Names match exactly, case included: "Point" gives 0, the same as an unknown or empty name.
    const Case cases[] = {
        {"point", 1}, {"base_buildings", 2}, {"base_formations", 3}, {"base_store", 4},
        {"metropoly_upgrade", 5}, {"battle", 6}, {"", 0}, {"Point", 0}, {"none", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.kind, SLMessageHandler::kindOfName(c.name));
    }
}

TEST(SLMessageHandler, saveThenLoadGivesTheSameHandler)
{
    // Each value differs from what load gives for a missing one, so a field forgotten by save or
    // load makes the comparison fail.
    const SLMessageHandler saved(SLMessageHandler::KIND_BATTLE, 12.5f, -3.25f, 7, 42);
    const ObjectAttributeRef node(new ObjectAttribute("Han0"));
    saved.save(node);
    SLMessageHandler loaded;
    loaded.load(node);
    EXPECT_EQ(saved, loaded);
}

TEST(SLMessageHandler, loadGivesZeroForMissingValuesAndMinusOneForTheBattle)
{
    // Starts with other values in each field, because load must overwrite what is missing from the
    // node rather than keep the old value.
    SLMessageHandler loaded(SLMessageHandler::KIND_POINT, 1.0f, 2.0f, 3, 4);
    loaded.load(ObjectAttributeRef(new ObjectAttribute("Han0")));
    EXPECT_EQ(SLMessageHandler(0, 0.0f, 0.0f, 0, -1), loaded);
}

TEST(SLMessageHandler, pointCentresTheCameraAndSetsTheTutorialFlag)
{
    MessageRecordingHost host;
    // The map is not passed on; that it exists is what lets the point centre the camera.
    SLStrategMap map(nullptr, nullptr);
    SLMessageHandler(SLMessageHandler::KIND_POINT, 100.0f, 200.0f, -1, -1).makeWork(false);
    ASSERT_EQ(1u, host.centred.size());
    EXPECT_EQ(std::make_pair(100.0f, 200.0f), host.centred[0]);
    EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"is_log_right_click", true}}), host.flags);
}

TEST(SLMessageHandler, metropolyUpgradeOpensTheControlThenTheTechnologyPage)
{
    ScriptTestEnvironment env;
    MessageRecordingHost host;
    ScriptManager scripts;
    ScriptContext& context = *scripts.getCurrentContext();
    // Both functions append to one text, so the result proves the order as well as the calls.
    context.doString("calls = '' function sl_main_control_btn() calls = calls .. 'control ' end"
                     " function sl_metropoly_technology_btn() calls = calls .. 'technology' end");
    SLMessageHandler(SLMessageHandler::KIND_METROPOLY_UPGRADE, -1000.0f, -1000.0f, -1, -1).makeWork(false);
    EXPECT_EQ("control technology", globalText(context, "calls"));
    EXPECT_TRUE(host.centred.empty());
}

TEST(SLMessageHandler, kindsWithoutTheirWindowDoNothing)
{
    MessageRecordingHost host;
    // Leaves out 1 and 5, which act through the host and the scripts. 7 and -1 belong to no kind
    // and must be ignored like 0.
    for (std::int32_t kind : {0, 2, 3, 4, 6, 7, -1})
    {
        SCOPED_TRACE(kind);
        SLMessageHandler(kind, 1.0f, 2.0f, 3, 4).makeWork(true);
    }
    EXPECT_TRUE(host.centred.empty());
    EXPECT_TRUE(host.flags.empty());
}

TEST(SLMessageHandler, pointShowsAMarkerThatLivesFiftyUpdatesAlsoInPause)
{
    MarkerHost host;
    SLMessageHandler(SLMessageHandler::KIND_POINT, 100.0f, 200.0f, -1, -1).makeWork(false);
    ASSERT_EQ(1u, host.indicators->getIndicators().size());
    const QMIndicatorManager::Indicator& marker = *host.indicators->getIndicators().begin()->second;
    // The second coordinate of the point becomes z and the height is fixed at 50, so (100, 200) is
    // marked at (100, 50, 200). No map is needed for the marker.
    EXPECT_EQ(Ogre::Vector3(100.0f, 50.0f, 200.0f), marker.position);
    EXPECT_EQ(SLMessageHandler::MARKER_UPDATES, marker.updatesCountToDelete);
    EXPECT_FALSE(marker.independFromPause);
    EXPECT_TRUE(marker.text.empty());
}

TEST(SLMessageHandler, withoutAMapAPointLeavesTheCameraAlone)
{
    MessageRecordingHost host;
    SLMessageHandler(SLMessageHandler::KIND_POINT, 100.0f, 200.0f, -1, -1).makeWork(false);
    EXPECT_TRUE(host.centred.empty());
    // The tutorial flag is still set: only the camera depends on the map.
    EXPECT_EQ(1u, host.flags.size());
}
