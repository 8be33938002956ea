/*
 * Exercises how a level module turns environment XML into an ambient light, sun, sky, flares, fog
 * and clouds, and how weather, battle data and options choose and change them. The early tests
 * feed single sections to a build and read the results back from the module and the Ogre scene.
 * Later ones put battle data in the shell, activate the level, apply changed options and
 * deactivate again. Module, scene, log, options and file provider are shared within a test, so
 * loops clear or reset whatever an earlier case left before they check. Battle data and
 * environment files have to be in place before activation, because the environment is chosen and
 * read there.
 */
#include "TacticLevelModule.h"

#include "QMCC.h"
#include "TLEnvironmentTestSupport.h"
#include "TLCloudManager.h"
#include "TLCraterManager.h"
#include "TLIconManager.h"
#include "TLTerrainManager.h"
#include "TacticLevelModuleNetworkInfo.h"
#include "TreeValues.h"

#include "OgreExt/Exception.h"
#include "OgreExt/Math.h"
#include "OgreExt/ParticleSettings.h"

#include <OgreLight.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// An empty section is still a present one, so the light is built wholly from defaults instead of
// being reported as missing. The default direction (0, -5, -5) is compared after normalising,
// about (0, -0.707, -0.707), within a small tolerance because of float rounding.
TEST_F(TacticLevelEnvironmentTest, aLightSectionWithoutKeysGivesTheDefaultSun)
{
    build("<object name=\"Light\" />");
    EXPECT_EQ(Ogre::ColourValue(0.5f, 0.5f, 0.4f, 1.0f), module().getAmbientLight());
    EXPECT_EQ(Ogre::ColourValue(0.5f, 0.5f, 0.4f, 1.0f), scene().getAmbientLight());
    const Ogre::Vector3 expected = Ogre::Vector3(0.0f, -5.0f, -5.0f).normalisedCopy();
    EXPECT_TRUE(module().getLightDirection().positionEquals(expected, 1e-5f));
    EXPECT_TRUE(module().getReflectedLightDirection().positionEquals(expected, 1e-5f));
    EXPECT_EQ(Ogre::ColourValue(0.45f, 0.45f, 0.65f, 1.0f), module().getDiffuseLight());
    ASSERT_TRUE(scene().hasLight("TheSun"));
    const Ogre::Light* sun = scene().getLight("TheSun");
    EXPECT_EQ(Ogre::Light::LT_DIRECTIONAL, sun->getType());
    EXPECT_TRUE(sun->getDerivedDirection().positionEquals(expected, 1e-5f));
    EXPECT_EQ(Ogre::ColourValue(0.45f, 0.45f, 0.65f, 1.0f), sun->getDiffuseColour());
    EXPECT_FALSE(sun->getCastShadows());
    EXPECT_EQ(Ogre::SHADOWTYPE_NONE, scene().getShadowTechnique());
}

// Rows pair the keys of a Light section with the values expected afterwards. A bad value costs
// only its own key: the default takes its place and the rest of the light is still built.
TEST_F(TacticLevelEnvironmentTest, lightKeysAreReadAndHostileValuesKeepTheDefaults)
{
    const struct
    {
        std::string keys;
        Ogre::ColourValue ambient;
        Ogre::Vector3 direction;
        Ogre::Vector3 reflected;
        // Tells whether the build has to complain about Ambient. It is compared for equality, so
        // rows with a good or an absent Ambient also prove that no such line is logged.
        bool warned;
    } cases[] = {
        {colourXml("Ambient", 0.1f, 0.2f, 0.3f, 1.0f) +
             "<object name=\"Direction\"><float name=\"X\" value=\"3\" /><float name=\"Y\" value=\"-4\" />"
             "<float name=\"Z\" value=\"0\" /></object>",
         Ogre::ColourValue(0.1f, 0.2f, 0.3f, 1.0f), Ogre::Vector3(0.6f, -0.8f, 0.0f), Ogre::Vector3(0.6f, -0.8f, 0.0f),
         false},
        {"<object name=\"ReflectedDirection\"><float name=\"X\" value=\"0\" /><float name=\"Y\" value=\"-2\" />"
         "<float name=\"Z\" value=\"0\" /></object>",
         Ogre::ColourValue(0.5f, 0.5f, 0.4f, 1.0f), Ogre::Vector3(0.0f, -5.0f, -5.0f).normalisedCopy(),
         Ogre::Vector3(0.0f, -1.0f, 0.0f), false},
        // Beyond a float, zero length, and a section of the wrong kind.
        {"<object name=\"Ambient\"><float name=\"R\" value=\"1e300\" /></object>"
         "<object name=\"Direction\"><float name=\"X\" value=\"0\" /><float name=\"Y\" value=\"0\" />"
             "<float name=\"Z\" value=\"0\" /></object>",
         Ogre::ColourValue(0.5f, 0.5f, 0.4f, 1.0f), Ogre::Vector3(0.0f, -5.0f, -5.0f).normalisedCopy(),
         Ogre::Vector3(0.0f, -5.0f, -5.0f).normalisedCopy(), true},
        {"<string name=\"Ambient\" value=\"red\" /><float name=\"Direction\" value=\"1\" />",
         Ogre::ColourValue(0.5f, 0.5f, 0.4f, 1.0f), Ogre::Vector3(0.0f, -5.0f, -5.0f).normalisedCopy(),
         Ogre::Vector3(0.0f, -5.0f, -5.0f).normalisedCopy(), true},
    };
    // The first row shows the normalising: (3, -4, 0) has length 5 and becomes (0.6, -0.8, 0). It
    // names no ReflectedDirection, so the reflected light takes the main direction. The second row
    // shows that this works one way only: a ReflectedDirection of its own leaves the main
    // direction at its default.
    for (const auto& c : cases)
    {
        // Without this, a warning from an earlier row would still be found and upset the rows that
        // expect none.
        log().lines.clear();
        build("<object name=\"Light\">" + c.keys + "</object>");
        EXPECT_EQ(c.ambient, module().getAmbientLight()) << c.keys;
        EXPECT_TRUE(module().getLightDirection().positionEquals(c.direction, 1e-5f)) << c.keys;
        EXPECT_TRUE(module().getReflectedLightDirection().positionEquals(c.reflected, 1e-5f)) << c.keys;
        // A light's derived direction includes the orientation of the node it hangs on, so the
        // node tree is brought up to date before the direction is read.
        scene().getRootSceneNode()->_update(true, false);
        EXPECT_TRUE(scene().getLight("TheSun")->getDerivedDirection().positionEquals(c.direction, 1e-5f)) << c.keys;
        EXPECT_EQ(c.warned, log().contains("'Ambient' is")) << c.keys;
    }
}

// Param1 ends up in both density and start, and Param2 in end. The default of Param1 depends on
// the mode: 10000 for linear fog, 0.0001 for the two exponential ones. With Param1 500 and Param2
// 9000, density and start are 500 and end is 9000.
TEST_F(TacticLevelEnvironmentTest, fogModesAndTheirDefaults)
{
    const struct
    {
        std::string fog;
        Ogre::FogMode mode;
        float density;
        float start;
        float end;
        Ogre::ColourValue colour;
    } cases[] = {
        {"", Ogre::FOG_EXP2, 0.0001f, 0.0001f, 15000.0f, Ogre::ColourValue::White},
        {"<string name=\"Mode\" value=\"FOG_LINEAR\" />", Ogre::FOG_LINEAR, 10000.0f, 10000.0f, 15000.0f,
         Ogre::ColourValue::White},
        {"<string name=\"Mode\" value=\"FOG_EXP\" />", Ogre::FOG_EXP, 0.0001f, 0.0001f, 15000.0f,
         Ogre::ColourValue::White},
        {"<string name=\"Mode\" value=\"FOG_LINEAR\" /><float name=\"Param1\" value=\"500\" />"
         "<float name=\"Param2\" value=\"9000\" />" + colourXml("Colour", 0.2f, 0.3f, 0.4f, 1.0f),
         Ogre::FOG_LINEAR, 500.0f, 500.0f, 9000.0f, Ogre::ColourValue(0.2f, 0.3f, 0.4f, 1.0f)},
        // Hostile: wrong types, beyond a float, negative.
        {"<string name=\"Mode\" value=\"FOG_LINEAR\" /><string name=\"Param1\" value=\"far\" />"
         "<float name=\"Param2\" value=\"1e300\" />", Ogre::FOG_LINEAR, 10000.0f, 10000.0f, 15000.0f,
         Ogre::ColourValue::White},
        {"<float name=\"Param1\" value=\"-1\" /><object name=\"Colour\"><float name=\"G\" value=\"-1e308\" />"
         "</object>", Ogre::FOG_EXP2, 0.0001f, 0.0001f, 15000.0f, Ogre::ColourValue::White},
    };
    // The last two rows show that a value of the wrong type, too large for a float or negative
    // counts as absent. A Param1 of -1 therefore gives the 0.0001 of the default mode, and a
    // colour with one unusable channel stays white.
    for (const auto& c : cases)
    {
        build("<object name=\"Fog\">" + c.fog + "</object>");
        EXPECT_EQ(c.mode, scene().getFogMode()) << c.fog;
        EXPECT_FLOAT_EQ(c.density, scene().getFogDensity()) << c.fog;
        EXPECT_FLOAT_EQ(c.start, scene().getFogStart()) << c.fog;
        EXPECT_FLOAT_EQ(c.end, scene().getFogEnd()) << c.fog;
        EXPECT_EQ(c.colour, scene().getFogColour()) << c.fog;
    }
}

// Mode names are case sensitive. The first build sets linear fog so that there is something to
// preserve: the lower case name of the second is only logged, and mode and start distance stay as
// they were. FOG_NONE, in contrast, is a known mode and actively removes the fog.
TEST_F(TacticLevelEnvironmentTest, anUnknownFogModeLeavesTheFogAndNoneSwitchesItOff)
{
    build("<object name=\"Fog\"><string name=\"Mode\" value=\"FOG_LINEAR\" /></object>");
    build("<object name=\"Fog\"><string name=\"Mode\" value=\"fog_linear\" /></object>");
    EXPECT_TRUE(log().has("ERROR: In function TacticLevelModule::createFog: Unknown fog mode 'fog_linear'!"));
    EXPECT_EQ(Ogre::FOG_LINEAR, scene().getFogMode());
    EXPECT_FLOAT_EQ(10000.0f, scene().getFogStart());
    build("<object name=\"Fog\"><string name=\"Mode\" value=\"FOG_NONE\" /></object>");
    EXPECT_EQ(Ogre::FOG_NONE, scene().getFogMode());
}

// Each row leaves out one of the four sections, and the last gives Light as a string, which counts
// as missing too. Flares are switched off in the XML, yet the sun node is still expected: it
// depends on the section being there, not on the flares being enabled.
TEST_F(TacticLevelEnvironmentTest, eachMissingSectionLogsItsLineAndTheOthersAreStillBuilt)
{
    const std::string light = "<object name=\"Light\" />";
    const std::string sky = "<object name=\"Sky\" />";
    const std::string flares = "<object name=\"LensFlares\"><boolean name=\"FlaresEnabled\" value=\"false\" />"
                               "</object>";
    const std::string fog = "<object name=\"Fog\" />";
    const struct
    {
        std::string sections;
        const char* missing;
    } cases[] = {
        {sky + flares + fog, "ERROR: In function TacticLevelModule::createLight: Failed to create lights!"},
        {light + flares + fog, "ERROR: In function TacticLevelModule::createSkies: Failed to create skies!"},
        {light + sky + fog,
         "WARNING: In function TacticLevelModule::createSunAndFlares: Failed to create lens flares!"},
        {light + sky + flares, "ERROR: In function TacticLevelModule::createFog: Failed to create fog!"},
        {"<string name=\"Light\" value=\"\" />" + sky + flares + fog,
         "ERROR: In function TacticLevelModule::createLight: Failed to create lights!"},
    };
    for (const auto& c : cases)
    {
        log().lines.clear();
        // Light and fog outlive a build: each case starts without.
        if (scene().hasLight("TheSun"))
        {
            // Destroying the node detaches the light, which is then destroyed by itself. The sky
            // is not reset here, so the row without a Sky section also shows that a build drops
            // the sky of the one before.
            scene().destroySceneNode("TheSunNode");
            scene().destroyLight("TheSun");
        }
        scene().setFog(Ogre::FOG_NONE);
        build(c.sections);
        EXPECT_EQ(1, log().count(c.missing)) << c.sections;
        // The lower case word in the expected message tells which section is absent. The four
        // checks compare presence with that, so one row proves both that the named part is missing
        // and that the other three exist.
        const std::string section = c.missing;
        EXPECT_EQ(section.find("lights") == std::string::npos, scene().hasLight("TheSun")) << c.sections;
        EXPECT_EQ(section.find("skies") == std::string::npos, scene().hasEntity("QMSkyDome")) << c.sections;
        EXPECT_EQ(section.find("lens flares") == std::string::npos, module().getSunNode() != nullptr) << c.sections;
        EXPECT_EQ(section.find("fog") == std::string::npos, scene().getFogMode() != Ogre::FOG_NONE) << c.sections;
    }
}

// The default file carries a red ambient of 0.3, which differs from the built-in (0.5, 0.5, 0.4)
// and so identifies it as the source. The module keeps the name that was asked for, not that of
// the default file.
TEST_F(TacticLevelEnvironmentTest, anUnreadableFileBuildsTheDefaultEnvironment)
{
    give("default.env", environmentXml("<object name=\"Light\">" + colourXml("Ambient", 0.3f, 0.0f, 0.0f, 1.0f) +
                                       "</object>"));
    // In turn: no text at all, XML cut off before its closing tags, well-formed XML whose
    // Environment is a string instead of an object, and 4096 opening brackets as a stress for the
    // parser.
    const std::string hostile[] = {"", "<?xml version=\"1.0\" ?><root><object name=\"Environment\">",
                                   "<?xml version=\"1.0\" ?><root><string name=\"Environment\" value=\"x\" /></root>",
                                   std::string(4096, '<')};
    for (const std::string& text : hostile)
    {
        log().lines.clear();
        give("broken.env", text);
        module().createEnvironment("res://broken.env");
        EXPECT_TRUE(log().has("ERROR: In function TacticLevelModule::createEnvironment: "
                              "Can't create environment from file res://broken.env!"));
        EXPECT_TRUE(log().has("TacticLevelModule::createEnvironment: Creating default environment."));
        EXPECT_EQ(Ogre::ColourValue(0.3f, 0.0f, 0.0f, 1.0f), module().getAmbientLight());
        EXPECT_EQ("res://broken.env", module().getEnvName());
    }
}

// The fallback is tried once and announced, but with no default file either, the call ends without
// sky or sun. Callers therefore have to expect a null sky node after createEnvironment.
TEST_F(TacticLevelEnvironmentTest, withoutTheDefaultFileNothingIsBuilt)
{
    module().createEnvironment("res://missing.env");
    EXPECT_TRUE(log().has("TacticLevelModule::createEnvironment: Creating default environment."));
    EXPECT_EQ(nullptr, module().getSkyNode());
    EXPECT_FALSE(scene().hasLight("TheSun"));
}

// The forced name is given bare, without scheme or extension, and is reported back in the same
// form, while the file read is night.env. The blue ambient of 0.2 proves that the passed name was
// ignored.
TEST_F(TacticLevelEnvironmentTest, aForcedEnvironmentIsBuiltWhateverNameIsPassed)
{
    give("night.env", environmentXml("<object name=\"Light\">" + colourXml("Ambient", 0.0f, 0.0f, 0.2f, 1.0f) +
                                     "</object>"));
    give("test.env", environmentXml(ALL_SECTIONS));
    module().setForceEnvironment("night");
    module().createEnvironment("res://test.env");
    EXPECT_EQ(Ogre::ColourValue(0.0f, 0.0f, 0.2f, 1.0f), module().getAmbientLight());
    EXPECT_EQ("night", module().getEnvName());
    EXPECT_FALSE(log().contains("Can't create environment"));
}

// Building twice must replace and not add. Equal child counts under the root show that no node is
// left over, and the single light shows that the sun is reused or replaced.
TEST_F(TacticLevelEnvironmentTest, aSecondBuildLeavesOneSkyNodeAndOneSun)
{
    build(ALL_SECTIONS);
    const std::size_t nodes = scene().getRootSceneNode()->numChildren();
    build(ALL_SECTIONS);
    EXPECT_EQ(nodes, scene().getRootSceneNode()->numChildren());
    ASSERT_NE(nullptr, module().getSkyNode());
    EXPECT_EQ("QMSkyDomeNode", module().getSkyNode()->getName());
    EXPECT_EQ(1u, scene().getMovableObjects("Light").size());
}

// default.env is installed on purpose: a missing choice must lead to sunny1.env and not to the
// default file, and without an error about the file, since the replacement is made before anything
// is opened.
TEST_F(TacticLevelEnvironmentTest, theChoiceFallsBackToTheFirstSunnyFileWhenTheChosenOneIsMissing)
{
    for (const char* file : {"sunny1.env", "default.env", "sunset.env"})
        give(file, environmentXml(ALL_SECTIONS));
    const struct
    {
        float cloudsDist;
        int timeOfDay;
        const char* expected;
    } cases[] = {
        {25.0f, 3, "res://sunset.env"},
        {15.0f, 3, "res://sunny1.env"},   // cloudy night not installed
        {-1.0f, 7, "res://sunny1.env"},   // no such time of day
    };
    for (const auto& c : cases)
    {
        module().setWeather(-1.0f, c.cloudsDist, false, true, c.timeOfDay);
        EXPECT_EQ(c.expected, module().getEnvName()) << c.cloudsDist << ", " << c.timeOfDay;
        EXPECT_FALSE(log().contains("Can't create environment")) << c.cloudsDist << ", " << c.timeOfDay;
    }
}

namespace
{
// A battle handed over with the given common information.
ObjectAttributeRef handedOverBattle(const char* time, float cloudsDist)
{
    ObjectAttributeRef tree = makeObjectAttribute("BattleInfo");
    ObjectAttributeRef common = makeObjectAttribute("CommonInfo");
    tree->addChild(common);
    writeChildValue<StringAttribute>(common, "Time", time);
    writeChildValue<FloatAttribute>(common, "CloudsDist", cloudsDist);
    return tree;
}

bool isClearDay(const std::string& name)
{
    return name.size() == std::string("res://sunnyN.env").size() && name.rfind("res://sunny", 0) == 0 &&
           name[11] >= '1' && name[11] <= '5';
}
}

// The hour picks the time of day and the cloud distance may override it. At 19:30 a distance of 25
// leaves the sunset, while 15 turns it into a cloudy night. A negative distance means a clear sky,
// as in the sunrise row.
TEST_F(TacticLevelEnvironmentTest, activationBuildsTheEnvironmentItsHandedOverBattleCallsFor)
{
    giveEveryEnvironment(env);
    const struct
    {
        const char* time;
        float cloudsDist;
        const char* expected;
    } cases[] = {
        {"19:30", 25.0f, "res://sunset.env"},
        {"19:30", 15.0f, "res://cloudy_night.env"},
        {"7:30", -1.0f, "res://sunrise.env"},
        {"2:00", 10.0f, "res://rainy_night.env"},
        {"12:00", 20.0f, "res://cloudy.env"},
    };
    for (const auto& c : cases)
    {
        TacticLevelModule& level = module();
        // Has to be set before activate, which takes time and clouds from it.
        env.shell->interModuleData = handedOverBattle(c.time, c.cloudsDist);
        level.activate();
        EXPECT_EQ(c.expected, level.getEnvName()) << c.time << ", " << c.cloudsDist;
        EXPECT_NE(nullptr, level.getSkyNode()) << c.time << ", " << c.cloudsDist;
        level.deactivate();
    }
}

// Single play draws the clear day's sky from the synchronised table at
// activation: one draw more than a battle whose sky needs none.
TEST_F(TacticLevelEnvironmentTest, aClearDayBattleDrawsItsSkyOnceAtActivation)
{
    giveEveryEnvironment(env);
    TacticLevelModule& level = module();
    const auto drawsOfActivation = [&](const char* time) {
        env.shell->interModuleData = handedOverBattle(time, -1.0f);
        // Both measurements start from a table built with the same seed, so a difference in draws
        // comes from the hour alone.
        OgreExt::Math::buildRandTable(5);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        level.activate();
        const std::uint16_t after = OgreExt::Math::GetRandomPos();
        EXPECT_EQ(std::string(time) == "12:00", isClearDay(level.getEnvName())) << level.getEnvName();
        level.deactivate();
        return static_cast<int>(after) - static_cast<int>(before);
    };
    const int withDay = drawsOfActivation("12:00");
    const int withSunset = drawsOfActivation("19:30");
    // Activation may draw for other purposes too, so only the difference is fixed. If the sunset
    // activation took 4 draws, the noon one must take exactly 5, the extra one choosing among the
    // five sunny files.
    EXPECT_EQ(withSunset + 1, withDay);
}

// Every machine of a network battle builds the host's weather before the
// mission loads: time of day and cloudiness come from the game's settings.
TEST_F(TacticLevelEnvironmentTest, aNetworkBattleBuildsTheHostsWeather)
{
    giveEveryEnvironment(env);
    const struct
    {
        int type;
        int timeOfDay;
        int cloudiness;
        const char* expected;   // empty: nothing built
    } cases[] = {
        {NGT_COOPERATIVE, 3, 0, ""},                     // its mission brings its own
        {NGT_PLANNER, 3, 0, "res://sunset.env"},         // clouds at 21: clear
        {NGT_SIMULATOR, 1, 1, "res://cloudy_night.env"}, // clouds at 14.5
        {NGT_PLANNER, 0, 2, "res://cloudy_foggy.env"},   // clouds at 8
        {NGT_SIMULATOR, 2, 3, "res://rainy_night.env"},  // clouds at 1.5, sunrise counts as night
    };
    // One module serves all rows, so the cooperative row has to stay first: it expects an empty
    // name, which later rows would already have filled. The cloud distances in the table fall by
    // 6.5 for each weather index: 21, 14.5, 8 and 1.5.
    TacticLevelModule& level = module();
    for (const auto& c : cases)
    {
        NetGameDescription description;
        description.setGameType(c.type);
        description.setTimeOfDayIndex(c.timeOfDay);
        description.setWeatherIndex(c.cloudiness);
        TacticLevelModuleNetworkInfo info;
        info.setGameDescription(description);
        level.setNetworkInfo(info);
        OgreExt::ScopedSilentMode quiet;
        level.initFromNetworkInfo();
        EXPECT_EQ(c.expected, level.getEnvName()) << c.type << ", " << c.timeOfDay << ", " << c.cloudiness;
    }
}

namespace
{
bool asked(const LevelEnvironment& env, const std::string& name)
{
    const std::vector<std::string>& names = env.level.env.provider.asked;
    return std::find(names.begin(), names.end(), name) != names.end();
}

// What a rebuild would change in the scene.
struct SceneCounts
{
    // Copies the numbers at construction and keeps no reference to the scene, so an earlier
    // instance remains a record of the state before a change. Only direct children of the root
    // count as nodes.
    explicit SceneCounts(Ogre::SceneManager& scene)
        : nodes(scene.getRootSceneNode()->numChildren()),
          sets(scene.getMovableObjects("BillboardSet").size()),
          entities(scene.getMovableObjects("Entity").size()),
          lights(scene.getMovableObjects("Light").size())
    {
    }
    // Compares amounts, not identities: objects replaced one for one still count as equal, while
    // leftovers or losses show.
    bool operator==(const SceneCounts& other) const
    {
        return nodes == other.nodes && sets == other.sets && entities == other.entities && lights == other.lights;
    }
    std::size_t nodes;
    std::size_t sets;
    std::size_t entities;
    std::size_t lights;
};
}

// Re-applying options has two limits. Without a battle it succeeds and reads no file. With one it
// reads the environment file again, but leaves the scene's object counts alone unless a switch
// really changed.
TEST_F(TacticLevelEnvironmentTest, optionsAreReappliedOnlyToARunningBattleAndOnlyWhereTheyChanged)
{
    giveEveryEnvironment(env);
    give("sunset.env", environmentXml(std::string(ALL_SECTIONS) +
                                      "<object name=\"LensFlares\"><float name=\"k1\" value=\"100\" />"
                                      "<float name=\"k2\" value=\"0.5\" /></object>"));
    TacticLevelModule& level = module();
    setOption("OcclusionTest", false);
    env.level.env.provider.asked.clear();
    EXPECT_TRUE(level.applyOptions());
    EXPECT_TRUE(env.level.env.provider.asked.empty()) << "no battle, nothing to re-apply";

    env.shell->interModuleData = handedOverBattle("19:30", -1.0f);
    level.activate();
    ASSERT_EQ("res://sunset.env", level.getEnvName());
    const SceneCounts before(scene());
    // Activation has read sunset.env already, so the list is emptied to prove that applyOptions
    // asks for it by itself.
    env.level.env.provider.asked.clear();
    EXPECT_TRUE(level.applyOptions());
    EXPECT_TRUE(asked(env, "sunset.env"));
    EXPECT_TRUE(before == SceneCounts(scene()));
    EXPECT_FALSE(level.hasOcclusionQueries());

    // Switched on, the queries come and the flares stand wherever the sun is.
    level.getFlaresRootNode()->getParent()->removeChild(level.getFlaresRootNode());
    setOption("OcclusionTest", true);
    level.applyOptions();
    EXPECT_TRUE(level.hasOcclusionQueries());
    // The flares node was detached by hand above, so a parent here means that switching the
    // queries on has attached it again.
    EXPECT_NE(nullptr, level.getFlaresRootNode()->getParent());
    setOption("OcclusionTest", false);
    level.applyOptions();
    EXPECT_FALSE(level.hasOcclusionQueries());
    // Switching the queries off must take away whatever they added, which brings the counts back
    // to those recorded right after activation.
    EXPECT_TRUE(before == SceneCounts(scene()));
    level.deactivate();
}

// At 19:30 with clear sky the battle alone would call for sunset.env. Re-applying options has to
// follow the forced name instead, or the settings of a different environment would be mixed into
// the running one.
TEST_F(TacticLevelEnvironmentTest, optionsOfABattleWithAForcedEnvironmentReadTheForcedFile)
{
    giveEveryEnvironment(env);
    TacticLevelModule& level = module();
    level.setForceEnvironment("night");
    env.shell->interModuleData = handedOverBattle("19:30", -1.0f);
    level.activate();
    env.level.env.provider.asked.clear();
    level.applyOptions();
    EXPECT_TRUE(asked(env, "night.env"));
    EXPECT_FALSE(asked(env, "sunset.env"));
    level.deactivate();
}

TEST_F(TacticLevelEnvironmentTest, theOptionsSwitchTheBattlesSoundsCoastAndParticleThreads)
{
    giveEveryEnvironment(env);
    TacticLevelModule& level = module();
    env.shell->interModuleData = handedOverBattle("12:00", 15.0f);
    level.activate();
    // Going on, off and on again tests both directions of the switches. The pilots' voices run
    // opposite to the rest, so confusing them with another switch would fail.
    for (bool on : {true, false, true})
    {
        setOption("SFXBombUnitPathEnabled", on);
        setOption("PilotsVoicesEnabled", !on);
        setOption("UseMultithreading", on);
        setOption("ShowCoast", on);
        level.applyOptions();
        ASSERT_NE(nullptr, level.getTerrainManager());
        EXPECT_EQ(on, level.getTerrainManager()->isCoastShown());
        EXPECT_EQ(on, level.isBombPathEnabled());
        EXPECT_EQ(!on, level.arePilotsVoicesEnabled());
        EXPECT_EQ(on, OgreExt::ParticleSettings::isMultiThreadingEnabled());
    }
    // This setting is static and outlives the module, and the loop ends with it on. Without the
    // reset, threading would stay on for the tests that follow.
    OgreExt::ParticleSettings::setMultiThreadingEnabled(false);
    level.deactivate();
}

namespace
{
std::string cloudsXml(const std::string& keys)
{
    return "<object name=\"Clouds\">" + keys + "</object>";
}

// Puts the keys into a full environment text, parses that and picks out the Clouds object, so
// createClouds can be called directly without a file. Empty keys give an empty section, which is
// not the same as a null one.
ObjectAttributeRef cloudsSection(const std::string& keys)
{
    return getChildObject(ObjectAttributeRef(QMCC::parseText(environmentXml(cloudsXml(keys)))), "Clouds", false);
}

const char* const CLOUDS_FUNCTION = "TacticLevelModule::createClouds: ";
const char* const CLOUDS_WARNING = "WARNING: In function TacticLevelModule::createClouds: ";
}

// The settings are read in a fixed order: material, number, luminosity, density, size. The first
// missing one ends the reading: those before it stay applied, those after it keep their old
// values, and no cloud is made.
TEST_F(TacticLevelEnvironmentTest, cloudSettingsAreReadUpToTheFirstMissingOneAndFollowTheOption)
{
    const char* const cloudMaterial = "Test/Cloud";
    // The material manager is a singleton that can outlive a test, and Ogre throws when a name is
    // created twice.
    if (!Ogre::MaterialManager::getSingleton().resourceExists(cloudMaterial, Ogre::RGN_DEFAULT))
        Ogre::MaterialManager::getSingleton().create(cloudMaterial, Ogre::RGN_DEFAULT);
    const std::string material = "<string name=\"Material\" value=\"Test/Cloud\" />";
    const std::string count = "<integer name=\"NumberOfClouds\" value=\"3\" />";
    const std::string luminosity = "<float name=\"LuminosityCoeff\" value=\"1.25\" />";
    const std::string density = "<object name=\"CloudDensity\"><integer name=\"Min\" value=\"4\" />"
                                "<integer name=\"Max\" value=\"6\" /></object>";
    const std::string size = "<object name=\"CloudSize\"><float name=\"Min\" value=\"800\" />"
                             "<float name=\"Max\" value=\"900\" /></object>";
    TacticLevelModule& level = module();
    // Without a manager nothing past the first line is read.
    level.createClouds(cloudsSection(material + count));
    EXPECT_TRUE(log().has(std::string(CLOUDS_FUNCTION) + "TLCloudManager singleton does not exist. Clouds disabled."));
    level.createClouds(ObjectAttributeRef());
    EXPECT_TRUE(log().has("ERROR: In function TacticLevelModule::createClouds: Failed to create clouds!"));

    giveEveryEnvironment(env);
    // A clear noon picks one of several sunny files by a random draw, so all of them get the same
    // three clouds and the outcome doesn't depend on the draw.
    for (auto& file : env.level.env.provider.resources)
        if (file.first.find(".env") != std::string::npos)
            file.second = environmentXml(ALL_SECTIONS + cloudsXml(material + count + luminosity + density + size));
    setOption("ShowClouds", true);
    env.shell->interModuleData = handedOverBattle("12:00", -1.0f);
    level.activate();
    ASSERT_NE(nullptr, level.getCloudManager());
    EXPECT_EQ(3u, level.getCloudManager()->getClouds().size()) << "the environment's clouds";
    const struct
    {
        std::string keys;
        const char* warning;  // null: every setting is there
        std::size_t madeClouds;
        std::int32_t numberOfClouds;
        double luminosity;
        bool materialSet;
    } cases[] = {
        {material, "Cannot find 'NumberOfClouds' attribute!", 0, 50, 1.75, true},
        {"", "Cannot find 'Material' attribute!", 0, 50, 1.75, false},
        {material + count, "Cannot find 'LuminosityCoeff' attribute!", 0, 3, 1.75, true},
        {material + count + luminosity, "Cannot find 'CloudDensity' attribute!", 0, 3, 1.25, true},
        {material + count + luminosity + "<object name=\"CloudDensity\"><integer name=\"Min\" value=\"4\" /></object>",
         "Cannot find 'CloudDensity' attribute!", 0, 3, 1.25, true},
        {material + count + luminosity + density, "Cannot find 'CloudSize' attribute!", 0, 3, 1.25, true},
        // A setting of the wrong type is as good as missing.
        {material + "<string name=\"NumberOfClouds\" value=\"many\" />", "Cannot find 'NumberOfClouds' attribute!",
         0, 50, 1.75, true},
        {material + count + luminosity + density + size, nullptr, 3, 3, 1.25, true},
    };
    // For example, material and count alone store the number 3 but leave the luminosity at 1.75
    // and make no clouds. A CloudDensity with only Min is treated like a missing one, so both ends
    // of a range are required.
    for (const auto& c : cases)
    {
        // Off and on again: a new manager, made with the environment's clouds.
        setOption("ShowClouds", false);
        level.applyOptions();
        EXPECT_EQ(nullptr, level.getCloudManager());
        EXPECT_FALSE(scene().hasSceneNode("CloudsRoot"));
        setOption("ShowClouds", true);
        level.applyOptions();
        TLCloudManager* clouds = level.getCloudManager();
        ASSERT_NE(nullptr, clouds);
        ASSERT_EQ(3u, clouds->getClouds().size());
        // Back to a bare manager: no clouds, the default settings.
        clouds->setNumberOfClouds(0);
        // Run while the number is 0, this empties the list. Setting 50 first would create fifty
        // clouds. The values set afterwards differ from those in the XML, so it shows which
        // settings were really read.
        clouds->createClouds();
        clouds->setNumberOfClouds(50);
        clouds->setLuminosityCoeff(1.75);
        clouds->setMaterial(Ogre::MaterialManager::getSingleton().getDefaultMaterial());
        // Applying the options has just created clouds and logged similar lines, which would
        // satisfy the checks below without the direct call.
        log().lines.clear();
        level.createClouds(cloudsSection(c.keys));
        EXPECT_TRUE(log().has(std::string(CLOUDS_FUNCTION) + "Initializing TLCloudManager.")) << c.keys;
        if (c.warning != nullptr)
        {
            EXPECT_TRUE(log().has(CLOUDS_WARNING + std::string(c.warning))) << c.keys;
        }
        EXPECT_EQ(c.warning == nullptr,
                  log().has(std::string(CLOUDS_FUNCTION) + "TLCloudManager initialized. Creating clouds."))
            << c.keys;
        EXPECT_EQ(c.madeClouds, clouds->getClouds().size()) << c.keys;
        EXPECT_EQ(c.numberOfClouds, clouds->getNumberOfClouds()) << c.keys;
        EXPECT_DOUBLE_EQ(c.luminosity, clouds->getLuminosityCoeff()) << c.keys;
        // BaseWhite is the name of Ogre's default material, put in during the reset, so finding it
        // means that no material was taken from the keys.
        EXPECT_EQ(c.materialSet ? cloudMaterial : "BaseWhite", clouds->getMaterial()->getName()) << c.keys;
    }
    level.deactivate();
    EXPECT_EQ(nullptr, level.getCloudManager());
    EXPECT_FALSE(scene().hasSceneNode("CloudsRoot"));
}

// The manager exists only while a battle runs and the switch is on. The global pointer must follow
// the module's own one in both directions, or other code would hold a manager that has been
// destroyed.
TEST_F(TacticLevelEnvironmentTest, cratersComeAndGoWithTheirSwitchAndTheBattle)
{
    giveEveryEnvironment(env);
    TacticLevelModule& level = module();
    // Missing, the switch is off.
    env.shell->interModuleData = handedOverBattle("12:00", -1.0f);
    level.activate();
    EXPECT_EQ(nullptr, level.getCraterManager());
    EXPECT_FALSE(level.hasCraters());
    setOption("ShowCraters", true);
    level.applyOptions();
    TLCraterManager* craters = level.getCraterManager();
    ASSERT_NE(nullptr, craters);
    EXPECT_EQ(craters, theTLCraterManager);
    EXPECT_TRUE(level.hasCraters());
    level.applyOptions();
    EXPECT_EQ(craters, level.getCraterManager()) << "an unchanged switch keeps the manager";
    setOption("ShowCraters", false);
    level.applyOptions();
    EXPECT_EQ(nullptr, level.getCraterManager());
    EXPECT_EQ(nullptr, theTLCraterManager);
    level.deactivate();

    // The battle data set above still serves for this activation. With the switch off no manager
    // is made, and one that is on beforehand takes effect without a call to applyOptions.
    level.activate();
    EXPECT_EQ(nullptr, level.getCraterManager());
    level.deactivate();
    setOption("ShowCraters", true);
    level.activate();
    EXPECT_NE(nullptr, level.getCraterManager()) << "made with the battle";
    level.deactivate();
    EXPECT_EQ(nullptr, level.getCraterManager());
    EXPECT_EQ(nullptr, theTLCraterManager);
}

// The size is read at activation, so each row needs a fresh one. An absent key gives 50, 20 is
// taken as it is, and 0 is raised to 0.0001 so that the value can still be divided by.
TEST_F(TacticLevelEnvironmentTest, theIconsTakeTheirFarMarkerSizeFromTheOptions)
{
    giveEveryEnvironment(env);
    TacticLevelModule& level = module();
    env.shell->interModuleData = handedOverBattle("12:00", -1.0f);
    const ObjectAttributeRef tlevel = getChildObject(env.shell->config, "TLevel", true);
    const struct
    {
        const char* what;
        bool present;
        float value;
        float divisor;
    } cases[] = {
        {"absent", false, 0.0f, 50.0f},
        {"20", true, 20.0f, 20.0f},
        {"0", true, 0.0f, 0.0001f},
    };
    for (const auto& c : cases)
    {
        // Removes the key left by the row before, or by the configuration itself, so that "absent"
        // really is absent.
        tlevel->removeChild("FarIconKSize");
        if (c.present)
            getChildAttribute<FloatAttribute>(tlevel, "FarIconKSize", true)->setValue(c.value);
        level.activate();
        ASSERT_NE(nullptr, level.getIconManager()) << c.what;
        EXPECT_FLOAT_EQ(c.divisor, level.getIconManager()->getFarIconSize()) << c.what;
        level.deactivate();
    }
}
