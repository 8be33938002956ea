// Mission scripts change the staged battle's look (fog, shadow colour, sky,
// sea, sun and light), build whole environments, set the weather and make
// explosions; Lua runs between frames as a mission script runs.

#include "StagedScriptFixture.h"
#include "TLSceneChecks.h"

#include "PGParameters.h"
#include "PGSurface.h"
#include "TLExplosionManager.h"
#include "TacticLevelModule.h"
#include "TreeValues.h"
#include "WeatherInfluence.h"

#include <OgreEntity.h>
#include <OgreLight.h>
#include <OgreSceneManager.h>
#include <OgreSubEntity.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
// The light a script sets with an empty table. A given field replaces only its own channel, so {r
// = 1} makes (1, 0.35, 0.34, 1).
const Ogre::ColourValue SCRIPT_LIGHT(0.35f, 0.35f, 0.34f, 1.0f);

::testing::AssertionResult sameColour(const Ogre::ColourValue& seen, const Ogre::ColourValue& expected)
{
    // All four channels count, alpha too. The small tolerance covers the way from Lua's doubles to
    // Ogre's floats.
    for (int k = 0; k < 4; ++k)
        if (std::abs(seen[k] - expected[k]) > 1e-5f)
            return ::testing::AssertionFailure() << seen << " instead of " << expected;
    return ::testing::AssertionSuccess();
}

// The tests change the look through Lua and read it back from up to three places: the script's own
// getters, the level module and the Ogre scene. A setter that reached only one of them would fail.
class TacticLevelEnvironmentScriptTest : public StagedScriptFixture
{
protected:
    TacticLevelModule& level() const { return *game.level; }
    Ogre::SceneManager& scene() const { return *game.level->getSceneManager(); }
    // Ogre's getLight throws for a name it does not know, so a missing sun ends the test with an
    // error and not with a null reference.
    Ogre::Light& sun() const { return *scene().getLight("TheSun"); }
    // Where a picture of the window goes: $QM_FOG_PICTURES when set, for a
    // look at it, else the installation's folder.
    std::string picture(const std::string& name) const
    {
        const char* folder = std::getenv("QM_FOG_PICTURES");
        return folder != nullptr ? std::string(folder) + "/" + name : game.installation.path(name).string();
    }
    // A Lua expression's value, read after the chunk ran.
    LuaObject value(const std::string& expression)
    {
        // The text is put after an equals sign, so it must be a single expression. Statements have
        // to be wrapped in a function that is called on the spot.
        script->run("staged_value = " + expression);
        return script->global("staged_value");
    }
    // The colour fields of a table that a function returned.
    static Ogre::ColourValue colourOf(const LuaObject& table)
    {
        return Ogre::ColourValue(float(table.getField("r").getNumber()), float(table.getField("g").getNumber()),
                                 float(table.getField("b").getNumber()), float(table.getField("a").getNumber()));
    }
};

// The battle with the advanced sea, whose settings the sea's functions set.
class TacticLevelSeaScriptTest : public TacticLevelEnvironmentScriptTest
{
protected:
    // The water setting has to be in the configuration before the base SetUp stages the battle. As
    // this touches the application ahead of the base, the display and the installation are checked
    // here first.
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        writeChildValue<IntegerAttribute>(getChildObject(game.application->getConfig(), "TLevel", true),
                                          "WaterTechnique", 2);
        TacticLevelEnvironmentScriptTest::SetUp();
    }
};
}

// The rows run one after another on the same scene, so each also shows that nothing is left of the
// fog before it: after the linear fog from 100 to 500, no fog puts start and end back to 0 and 1.
TEST_F(TacticLevelEnvironmentScriptTest, fogIsSetOnTheSceneAndReadBackByItsModesName)
{
    // The scene's fog comes first, then the table that tl_get_fog returns. Its two numbers depend
    // on the mode: start and end for linear fog, density and 0 for the others.
    struct Case
    {
        const char* call;
        Ogre::FogMode mode;
        Ogre::ColourValue colour;
        float density;
        float start;
        float end;
        const char* type;
        float param1;
        float param2;
    };
    // Colour fields that are missing count as 1, so {r = 0.5} gives (0.5, 1, 1, 1), and an empty
    // table or nil gives white.
    const Case cases[] = {
        {"tl_set_fog (FOG_LINEAR, {}, 100, 500)", Ogre::FOG_LINEAR, Ogre::ColourValue::White, 0.0f, 100.0f, 500.0f,
         "FOG_LINEAR", 100.0f, 500.0f},
        // No fog ignores its colour and numbers.
        {"tl_set_fog (FOG_NONE, {r = 0}, 3, 4)", Ogre::FOG_NONE, Ogre::ColourValue::White, 0.001f, 0.0f, 1.0f,
         "FOG_NONE", 0.001f, 0.0f},
        {"tl_set_fog (FOG_EXP2, {r = 0.5}, 0.002)", Ogre::FOG_EXP2, Ogre::ColourValue(0.5f, 1.0f, 1.0f, 1.0f), 0.002f,
         0.0f, 1.0f, "FOG_EXP2", 0.002f, 0.0f},
        // A missing number counts as 0.
        {"tl_set_fog (FOG_EXP, {g = 0.25, a = 0.5})", Ogre::FOG_EXP, Ogre::ColourValue(1.0f, 0.25f, 1.0f, 0.5f), 0.0f,
         0.0f, 1.0f, "FOG_EXP", 0.0f, 0.0f},
        {"tl_set_fog (FOG_LINEAR, nil, 50)", Ogre::FOG_LINEAR, Ogre::ColourValue::White, 0.0f, 50.0f, 0.0f,
         "FOG_LINEAR", 50.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        script->run(c.call);
        EXPECT_EQ(c.mode, scene().getFogMode());
        EXPECT_TRUE(sameColour(scene().getFogColour(), c.colour));
        EXPECT_FLOAT_EQ(c.density, scene().getFogDensity());
        EXPECT_FLOAT_EQ(c.start, scene().getFogStart());
        EXPECT_FLOAT_EQ(c.end, scene().getFogEnd());
        // Read in a chunk of its own, after the scene was checked, so the getter is held against
        // the same expected row.
        const LuaObject fog = value("tl_get_fog ()");
        EXPECT_EQ(c.type, fog.getField("type").getString());
        EXPECT_FLOAT_EQ(c.param1, float(fog.getField("param1").getNumber()));
        EXPECT_FLOAT_EQ(c.param2, float(fog.getField("param2").getNumber()));
        EXPECT_TRUE(sameColour(colourOf(fog), c.colour));
    }
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(frames(2));
}

// A wrong mode raises an error the script can catch, while a wrong colour is only logged. Neither
// may change a part of the fog.
TEST_F(TacticLevelEnvironmentScriptTest, aFogModeOutsideTheFourIsAScriptErrorAndTheFogStays)
{
    // Yellow from 100 to 500 differs from the scene's defaults in colour and in both distances, so
    // a reset would be seen as well as a change.
    script->run("tl_set_fog (FOG_LINEAR, {b = 0}, 100, 500)");
    // The modes run from 0 to 3: the values lie just above them, below them and further out, and
    // the last fits no integer type.
    for (const char* mode : {"7", "-1", "FOG_LINEAR + 1", "1e300"})
    {
        SCOPED_TRACE(mode);
        // expect_error calls the function with the arguments after it and hands back the error.
        // The true given to find makes it search for plain text, and "err and" keeps a missing
        // error from being indexed.
        script->run(std::string("local err = expect_error (tl_set_fog, ") + mode + ", {}, 1, 2) " +
                    "check (err and err:find ('fog mode', 1, true), 'refused: ' .. tostring (err))");
        EXPECT_EQ(Ogre::FOG_LINEAR, scene().getFogMode());
        EXPECT_TRUE(sameColour(scene().getFogColour(), Ogre::ColourValue(1.0f, 1.0f, 0.0f, 1.0f)));
        EXPECT_FLOAT_EQ(100.0f, scene().getFogStart());
        EXPECT_FLOAT_EQ(500.0f, scene().getFogEnd());
    }
    // A colour that is no number would wash the whole picture out: logged,
    // and the fog stays.
    script->run("tl_set_fog (FOG_EXP, {g = 0/0}, 0.1)");
    EXPECT_EQ(Ogre::FOG_LINEAR, scene().getFogMode());
    // The log is the one trace of this refusal: no Lua error is raised, so the script still counts
    // as passed.
    EXPECT_NE(std::string::npos, game.installation.log().find("the colour is no set of finite numbers"));
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelEnvironmentScriptTest, theShadowColourTakesWhiteForMissingFields)
{
    // The setter is a statement and value () takes an expression, hence the function called in
    // place.
    const LuaObject shadow = value("(function () tl_set_shadow_color ({r = 0.2}) return tl_get_shadow_color () end) ()");
    EXPECT_TRUE(sameColour(colourOf(shadow), Ogre::ColourValue(0.2f, 1.0f, 1.0f, 1.0f)));
    EXPECT_TRUE(sameColour(scene().getShadowColour(), Ogre::ColourValue(0.2f, 1.0f, 1.0f, 1.0f)));
    EXPECT_TRUE(script->passed()) << script->failures();
}

// One call has to reach several holders: the level keeps the value, the scene or the sun light
// shows it, and objects that cached their lights must look them up again.
TEST_F(TacticLevelEnvironmentScriptTest, lightsAreStoredSetOnTheSceneAndTheSunAndEveryObjectIsTold)
{
    // Kept because a missing field of a direction means the present one, unlike a colour's fixed
    // default. From (0, -0.6, -0.8), {y = -1} makes (0, -1, -0.8), which is normalised to about
    // (0, -0.781, -0.625).
    const Ogre::Vector3 before = level().getLightDirection();
    // Ogre's objects compare this counter with the one they last saw to learn that their list of
    // lights is out of date, so a higher count means that they are told.
    const auto dirtyBefore = scene()._getLightsDirtyCounter();
    script->run("tl_set_ambient_light ({}) tl_set_diffuse_light ({r = 1}) tl_set_light_direction ({y = -1})");
    EXPECT_TRUE(sameColour(scene().getAmbientLight(), SCRIPT_LIGHT));
    EXPECT_TRUE(sameColour(level().getAmbientLight(), SCRIPT_LIGHT));
    const Ogre::ColourValue diffuse(1.0f, 0.35f, 0.34f, 1.0f);
    EXPECT_TRUE(sameColour(level().getDiffuseLight(), diffuse));
    EXPECT_TRUE(sameColour(sun().getDiffuseColour(), diffuse));
    const Ogre::Vector3 wanted = Ogre::Vector3(before.x, -1.0f, before.z).normalisedCopy();
    EXPECT_TRUE(level().getLightDirection().positionEquals(wanted, 1e-5f)) << level().getLightDirection();
    // The scene graph hands the node's turn to the light in the next frame.
    ASSERT_TRUE(frames(1));
    EXPECT_TRUE(sun().getDerivedDirection().positionEquals(wanted, 1e-5f)) << sun().getDerivedDirection();
    EXPECT_GT(scene()._getLightsDirtyCounter(), dirtyBefore);

    // The first direction fixes z at 0. The second leaves z out and so keeps it: (3, 4, 0) has
    // length 5 and becomes (0.6, 0.8, 0).
    script->run("tl_set_reflected_sun_colour ({}) "
                "tl_set_reflected_light_direction ({x = 1, y = 0, z = 0}) "
                "tl_set_reflected_light_direction ({x = 3, y = 4})");
    EXPECT_TRUE(sameColour(level().getReflectedSunColour(), Ogre::ColourValue(1.16f, 1.05f, 0.7f, 1.0f)));
    EXPECT_TRUE(level().getReflectedLightDirection().positionEquals(Ogre::Vector3(0.6f, 0.8f, 0.0f), 1e-5f))
        << level().getReflectedLightDirection();
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(frames(2));
}

// A direction is normalised before it is stored, which needs a length that is finite and not zero.
TEST_F(TacticLevelEnvironmentScriptTest, aDirectionWithoutUsableLengthIsRefusedAndTheDirectionStays)
{
    const Ogre::Vector3 light = level().getLightDirection();
    const Ogre::Vector3 reflected = level().getReflectedLightDirection();
    // The three tables give a length of zero, an infinite one and one that is no number. One bad
    // field is enough, whatever the others are filled with.
    for (const char* table : {"{x = 0, y = 0, z = 0}", "{x = 1/0}", "{y = 0/0}"})
    {
        SCOPED_TRACE(table);
        script->run(std::string("tl_set_light_direction (") + table + ") tl_set_reflected_light_direction (" + table +
                    ")");
        EXPECT_EQ(light, level().getLightDirection());
        // The sun's derived direction is brought up to date by a frame, so without this one a
        // wrongly turned node could go unseen.
        ASSERT_TRUE(frames(1));
        EXPECT_TRUE(sun().getDerivedDirection().positionEquals(light, 1e-5f));
        EXPECT_EQ(reflected, level().getReflectedLightDirection());
    }
    // The refusal is logged and raises no error, so a mission script with a bad direction runs on.
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_NE(std::string::npos, game.installation.log().find("the direction has no usable length"));
}

// The dome can have several parts with a material each, and all of them have to change together.
TEST_F(TacticLevelEnvironmentScriptTest, theSkyDomeTakesAKnownMaterialOnEveryPartAndKeepsItsOwnForAnUnknownOne)
{
    ASSERT_TRUE(scene().hasEntity("QMSkyDome"));
    Ogre::Entity& dome = *scene().getEntity("QMSkyDome");
    // Joins the names of all parts as they are at the time of the call, so it can be used again
    // after each change.
    auto materials = [&dome]() {
        std::string names;
        for (const Ogre::SubEntity* part : dome.getSubEntities())
            names += part->getMaterialName() + " ";
        return names;
    };
    const std::string once = "SkyDome2 ";
    // Built from the dome's own number of parts: three parts would give "SkyDome2 SkyDome2
    // SkyDome2 ".
    std::string every;
    for (std::size_t i = 0; i < dome.getNumSubEntities(); ++i)
        every += once;
    script->run("tl_set_sky_dome_texture ('SkyDome2')");
    EXPECT_EQ(every, materials());
    script->run("tl_set_sky_dome_texture ('Test/NoSuchSky')");
    EXPECT_EQ(every, materials());
    EXPECT_NE(std::string::npos, game.installation.log().find("There is no material 'Test/NoSuchSky'"));
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(frames(2));
}

TEST_F(TacticLevelEnvironmentScriptTest, anEnvironmentFileRebuildsSkyLightAndHorizon)
{
    // The battle must begin with another environment, or the checks below could hold without the
    // call doing anything.
    ASSERT_NE("res://default.env", level().getEnvName());
    script->run("tl_create_environment ('res://default.env')");
    EXPECT_EQ("res://default.env", level().getEnvName());
    ASSERT_TRUE(scene().hasEntity("QMSkyDome"));
    EXPECT_EQ("SkyDome1", scene().getEntity("QMSkyDome")->getSubEntity(0)->getMaterialName());
    // Both parts are equal, so the normalised direction is about (0, -0.707, -0.707).
    const Ogre::Vector3 direction = Ogre::Vector3(0.0f, -5.0f, -5.0f).normalisedCopy();
    EXPECT_TRUE(level().getLightDirection().positionEquals(direction, 1e-5f));
    // The level has its direction at once, the light only after its node was updated in a frame.
    ASSERT_TRUE(frames(1));
    EXPECT_TRUE(sun().getDerivedDirection().positionEquals(direction, 1e-5f));
    EXPECT_NE(nullptr, level().getHorizon());
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(frames(3));
}

// The expected factors come from the same WeatherInfluence class, so this holds the way from the
// script's numbers to the battle and not the formula itself.
TEST_F(TacticLevelEnvironmentScriptTest, theWeatherSetsTheBattlesFactorsFromBothDistances)
{
    const std::string environment = level().getEnvName();
    script->run("tl_calc_weather (20, 10, false)");
    // The weather a script sets leaves the battle's environment as it is.
    EXPECT_EQ(environment, level().getEnvName());
    WeatherInfluence expected;
    // The third argument is worked out from the second distance, as the script passes no such
    // value of its own.
    expected.compute(20.0f, 10.0f, 10.0f < WeatherStrength::CLOUD_DISTANCE_LIMIT);
    const WeatherInfluence& seen = level().getWeatherInfluence();
    EXPECT_FLOAT_EQ(expected.shipCoefVelocity, seen.shipCoefVelocity);
    EXPECT_FLOAT_EQ(expected.airCoefVelocity, seen.airCoefVelocity);
    EXPECT_FLOAT_EQ(expected.shipCoefVisibility, seen.shipCoefVisibility);
    EXPECT_FLOAT_EQ(expected.shipCoefAngles, seen.shipCoefAngles);
    // Equal factors alone would also be found if the weather had no effect, so one of them must
    // differ from the neutral 1.
    EXPECT_NE(1.0f, seen.shipCoefVelocity) << "storm and rain this close slow the ships";
    EXPECT_TRUE(script->passed()) << script->failures();
}

// Explosions are counted against those already there. A splash is no nuclear explosion: after it
// the queries still find none.
TEST_F(TacticLevelEnvironmentScriptTest, explosionsAreMadeByNameAndTheLastNuclearOneIsFoundByDistance)
{
    look(*level().getCamera(), Ogre::Vector3(10.0f, 200.0f, 300.0f), Ogre::Vector3(10.0f, 0.0f, 0.0f));
    TLExplosionManager& explosions = *level().getExplosionManager();
    const std::size_t made = explosions.getExplosions().size();
    // Missing coordinates count as 0, which puts the splash at (10, 0, 0).
    script->run("tl_create_explosion ('WaterSplash', {x = 10})");
    ASSERT_EQ(made + 1, explosions.getExplosions().size());
    EXPECT_EQ(Ogre::Vector3(10.0f, 0.0f, 0.0f), explosions.getExplosions().back()->getPosition());

    // Before the first nuclear explosion the answer has was set to false and no hit field at all,
    // so a script should look at was first.
    script->run("local r = tl_is_nuclear_in_radius ({radius = 10}) "
                "check (r.was == false and r.hit == nil, 'before: was and no hit') "
                "check (tl_get_last_pos_nuclear ().was == false, 'before: no last position')");
    // The bomb is 1000 away along x and a radius of exactly 1000 misses it. With its height of 50
    // counted the distance would be about 1001.25, so the hit at 1001 shows that height is left
    // out.
    script->run("tl_create_explosion ('NuclearBomb', {x = 1000, y = 50}) "
                "check (tl_is_nuclear_in_radius ({radius = 1000}).hit == false, 'on the radius: no hit') "
                "check (tl_is_nuclear_in_radius ({radius = 1001}).hit == true, 'inside: a hit') "
                "local last = tl_get_last_pos_nuclear () "
                "check (last.was and last.pos.x == 1000 and last.pos.y == 50 and last.pos.z == 0, 'last position')");
    EXPECT_TRUE(script->passed()) << script->failures();
}

// A mission script does not know which sea the player's settings chose, so the same calls must
// pass on a level without sea parameters.
TEST_F(TacticLevelEnvironmentScriptTest, withoutAnAdvancedSeaTheSeaSettersChangeNothingAndRaiseNoError)
{
    ASSERT_EQ(nullptr, level().getSeaParameters());
    script->run("tl_set_sea_noise_strength (4) tl_set_sea_noise_scale (1) tl_set_sea_noise_falloff (1) "
                "tl_set_sea_noise_animspeed (1) tl_set_sea_noise_timemulti (1) tl_set_sea_proj_elevation (1) "
                "tl_set_sun_shininess (1) tl_set_sun_strength (1) tl_set_water_colour ({}) "
                "tl_set_sea_displace (false)");
    EXPECT_EQ(nullptr, level().getSeaParameters());
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(frames(2));
}

// Setters write into a parameter set that the level and the sea's surface share, so no second copy
// has to be kept in step.
TEST_F(TacticLevelSeaScriptTest, eachSeaSetterWritesItsEntryWhichTheSeaReadsNextFrame)
{
    ASSERT_NE(nullptr, level().getSeaParameters()) << game.installation.log();
    const PGParameters& sea = *level().getSeaParameters();
    // Addresses are compared here, not contents: what is read through sea below is what the
    // surface itself uses.
    ASSERT_EQ(&sea, level().getSeaSurface()->getParameters());
    struct Case
    {
        const char* function;
        PGParameters::Index entry;
        float value;
    };
    // No two values are alike, so a setter that wrote into another's entry would be found out.
    const Case cases[] = {
        {"tl_set_sea_noise_strength", PGParameters::P_STRENGTH, 4.0f},
        {"tl_set_sea_noise_scale", PGParameters::P_SCALE, 0.5f},
        {"tl_set_sea_noise_falloff", PGParameters::P_FALLOFF, 0.25f},
        {"tl_set_sea_noise_animspeed", PGParameters::P_ANIM_SPEED, 2.0f},
        {"tl_set_sea_noise_timemulti", PGParameters::P_TIME_MULTI, 3.0f},
        {"tl_set_sea_proj_elevation", PGParameters::P_ELEVATION, 9.0f},
        {"tl_set_sun_shininess", PGParameters::P_SUN_SHININESS, 50.0f},
        {"tl_set_sun_strength", PGParameters::P_SUN_STRENGTH, 6.0f},
    };
    // All setters run before the first check, so one that spoiled an entry set earlier shows too.
    // to_string writes six decimals, enough to give these values exactly.
    for (const Case& c : cases)
        script->run(std::string(c.function) + " (" + std::to_string(c.value) + ")");
    script->run("tl_set_sea_displace (false) tl_set_water_colour ({})");
    ASSERT_TRUE(frames(2));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.function);
        EXPECT_FLOAT_EQ(c.value, sea.getFloat(c.entry));
        // A number that is not finite would blow the waves up: refused.
        script->run(std::string(c.function) + " (1/0) " + c.function + " (0/0)");
        EXPECT_FLOAT_EQ(c.value, sea.getFloat(c.entry));
    }
    EXPECT_FALSE(sea.getBool(PGParameters::P_DISPLACE));
    // An empty table writes the water's own defaults, not white. WATER_COLOUR gives the entry for
    // each of red, green, blue and alpha in turn.
    const float defaults[] = {0.01f, 0.12f, 0.16f, 0.75f};
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(defaults[k], sea.getFloat(PGParameters::WATER_COLOUR[k])) << k;
    // Only blue is given, so red must read as its default 0.01 afterwards.
    script->run("tl_set_water_colour ({b = 0.5})");
    // Green alone is replaced in the sun's default colour, which gives (1.16, 0.5, 0.7, 1), and
    // (0, -2, 0) is normalised to (0, -1, 0).
    script->run("tl_set_reflected_sun_colour ({g = 0.5}) tl_set_reflected_light_direction ({x = 0, y = -2, z = 0})");
    // What the sea draws its next frame with.
    EXPECT_TRUE(sameColour(level().getSeaSurface()->getSunColour(), Ogre::ColourValue(1.16f, 0.5f, 0.7f, 1.0f)));
    EXPECT_EQ(Ogre::Vector3::NEGATIVE_UNIT_Y, level().getSeaSurface()->getSunDirection());
    EXPECT_FLOAT_EQ(0.5f, sea.getFloat(PGParameters::P_WATER_BLUE));
    EXPECT_FLOAT_EQ(0.01f, sea.getFloat(PGParameters::P_WATER_RED));
    EXPECT_TRUE(script->passed()) << script->failures();
}

// The other fog tests read settings; this one reads the drawn picture, so it also covers materials
// that might ignore the scene's fog.
TEST_F(TacticLevelEnvironmentScriptTest, redLinearFogCoversTheViewAndLeavesItWhenSwitchedOff)
{
    // The interface is drawn over the scene without its fog and could cover a probed point.
    script->run("tl_disable_interface (true)");
    // The cursor away from both probes.
    pointAt(0.8f, 0.8f);
    lookDownOn(*level().getCamera(), PLATEAU, 400.0f);
    // Linear fog is half strength at 15 and full from 20 on, so whatever lies further off shows
    // the fog's colour alone.
    script->run("tl_set_fog (FOG_LINEAR, {r = 1, g = 0, b = 0}, 10, 20)");
    ASSERT_TRUE(frames(2));
    const Frame fogged(game.window());
    // The file is for looking at; the checks use the frame read above.
    game.window().writeContentsToFile(picture("redfog.png"));
    const Ogre::ColourValue red(1.0f, 0.0f, 0.0f);
    // Places are fractions of the window's width and height. The corner is probed as well as the
    // centre, so fog over only the middle of the view would not pass.
    const struct
    {
        const char* where;
        float x;
        float y;
    } probes[] = {{"the centre", 0.5f, 0.5f}, {"the top left corner", 0.02f, 0.02f}};
    for (const auto& probe : probes)
    {
        SCOPED_TRACE(probe.where);
        EXPECT_TRUE(shows(fogged.atScreen(probe.x, probe.y), red));
    }
    // The colour and the distances can be left out, as this mode ignores them.
    script->run("tl_set_fog (FOG_NONE)");
    ASSERT_TRUE(frames(2));
    const Frame clear(game.window());
    game.window().writeContentsToFile(picture("nofog.png"));
    for (const auto& probe : probes)
    {
        SCOPED_TRACE(probe.where);
        // The same places without fog must not be red, or the first half could have passed on the
        // scene's own colours.
        EXPECT_FALSE(shows(clear.atScreen(probe.x, probe.y), red));
    }
    EXPECT_TRUE(script->passed()) << script->failures();
}
