// The explosions' script functions, called from Lua as mission scripts call
// them, over an explosion manager of their own.

#include "TLScriptFunctions.h"

#include "QMCC.h"
#include "TLExplosionManager.h"
#include "TLScriptTestSupport.h"
#include "TLUnitHost.h"
#include "TerrainTestEngine.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A network battle's host: every explosion is built, wherever it is.
class ExplosionsHost : public TLUnitHost
{
public:
    // The config member's own initializer has run by the time this body starts, so the switch can
    // be written straight into the tree that getConfigValue later searches by dotted path.
    ExplosionsHost()
    {
        config->getOrCreateByPath(AttributePath("TLevel.ExplosionsEnabled"), ATTR_BOOLEAN)->fromString("true");
    }
    AttributeRef getConfigValue(const std::string& path) const override { return config->findByDottedPath(path); }
    ObjectAttributeRef getGameParams() const override { return ObjectAttributeRef(); }
    bool isMainMenuActive() const override { return false; }
    bool isEditorMode() const override { return false; }
    double getDistanceScale() const override { return 1.0; }
    bool hasNetClient() const override { return true; }
    ObjectAttributeRef config = makeObjectAttribute("Config");
};

class TLScriptFunctionsExplosionsTest : public testing::Test
{
protected:
    // The host in place beforehand is remembered in the initializer list, before the body installs
    // this fixture's own, so that the destructor can put it back.
    TLScriptFunctionsExplosionsTest() : mPreviousHost(TLUnitHost::get())
    {
        // The host goes in first, so that the explosion manager built below finds the explosions
        // switched on if it asks for its configuration. The run settings are reset both here and
        // in the destructor, which keeps one test's blast from showing up in the next.
        TLUnitHost::install(&host);
        TLExplosionManager::resetRunSettings();
        // Two templates without any settings are enough: NuclearBomb for the blast reports and
        // Splash for an ordinary explosion.
        const AttributeRef templates = QMCC::parseText(
            "<?xml version=\"1.0\" ?><root><object name=\"Explosions\"><object name=\"NuclearBomb\" />"
            "<object name=\"Splash\" /></object></root>");
        explosions = std::make_unique<TLExplosionManager>(ObjectAttributeRef(templates),
                                                          engine.scene->getRootSceneNode());
        facade = std::make_unique<TLScriptFunctions>(nullptr);
    }
    ~TLScriptFunctionsExplosionsTest() override
    {
        // The facade and the explosions go while this fixture's host is still installed. Left to
        // the members' own destruction, they would go after this body, with the previous host
        // already back.
        facade.reset();
        explosions.reset();
        TLExplosionManager::resetRunSettings();
        TLUnitHost::install(mPreviousHost);
    }

    int run(const std::string& code) { return level.context->doString(code); }
    // The value of a Lua expression, as text ("nil" for nil).
    std::string value(const std::string& expression)
    {
        // EXPECT and not ASSERT, because gtest's fatal checks can't be used in a function that
        // returns a value. Each call overwrites the global "result".
        EXPECT_EQ(0, run("result = tostring (" + expression + ")")) << level.alerts();
        return globalText(*level.context, "result");
    }

    // The engine is declared first and so destroyed last: the explosions hang on its scene's root
    // node.
    TerrainTestEngine engine;
    ScriptLevelEnvironment level;
    ExplosionsHost host;
    std::unique_ptr<TLExplosionManager> explosions;
    std::unique_ptr<TLScriptFunctions> facade;

private:
    TLUnitHost* mPreviousHost;
};
}

TEST_F(TLScriptFunctionsExplosionsTest, beforeANuclearBlastNoneIsReported)
{
    // With no blast yet the position is still a table that scripts can index, with a height of
    // 100000 in it, so a script has to look at "was" before using the position.
    EXPECT_EQ("false", value("tl_get_last_pos_nuclear ().was"));
    EXPECT_EQ("100000", value("tl_get_last_pos_nuclear ().pos.y"));
    EXPECT_EQ("false", value("tl_is_nuclear_in_radius ({pos = {x = 0, y = 0, z = 0}, radius = 1e9}).was"));
    // Without a blast "hit" is absent and not false, even for a radius of 1e9.
    EXPECT_EQ("nil", value("tl_is_nuclear_in_radius ({pos = {x = 0, y = 0, z = 0}, radius = 1e9}).hit"));
}

TEST_F(TLScriptFunctionsExplosionsTest, aNuclearBlastIsReportedAndHitsWithinItsRadiusOnTheGround)
{
    ASSERT_EQ(0, run("tl_create_explosion ('NuclearBomb', {x = 100, y = 50})")) << level.alerts();
    // The script gave no z, so it reads as 0.
    EXPECT_EQ(Ogre::Vector3(100, 50, 0), explosions->getLastNuclearPosition());
    EXPECT_EQ(1u, explosions->getNuclearWaveCount());
    EXPECT_EQ("true", value("tl_get_last_pos_nuclear ().was"));
    EXPECT_EQ("100 50 0", value("tl_get_last_pos_nuclear ().pos.x .. ' ' .. tl_get_last_pos_nuclear ().pos.y .. "
                                "' ' .. tl_get_last_pos_nuclear ().pos.z"));
    struct Case
    {
        const char* params;
        const char* hit;
    };
    // Distances are measured from the blast at (100, 50, 0) in x and z. The first case is 30 away,
    // inside 31, although its height differs by 9949. The last case has neither position nor
    // radius and is no hit.
    const Case cases[] = {
        // Heights are left out of the distance.
        {"{pos = {x = 100, y = 9999, z = 30}, radius = 31}", "true"},
        // A distance equal to the radius is no hit.
        {"{pos = {x = 100, y = 0, z = 30}, radius = 30}", "false"},
        // A missing position is the origin, 100 away.
        {"{radius = 100.5}", "true"},
        {"{radius = 99.5}", "false"},
        {"{}", "false"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.params);
        // "was" tells that there has been a blast at all and stays true for the misses too; "hit"
        // alone depends on the radius.
        EXPECT_EQ("true", value(std::string("tl_is_nuclear_in_radius (") + c.params + ").was"));
        EXPECT_EQ(c.hit, value(std::string("tl_is_nuclear_in_radius (") + c.params + ").hit"));
    }
}

TEST_F(TLScriptFunctionsExplosionsTest, aScriptsExplosionIsMadeAtItsPositionWithMissingFieldsZero)
{
    ASSERT_EQ(0, run("tl_create_explosion ('Splash', {x = 7, z = -3})")) << level.alerts();
    ASSERT_EQ(1u, explosions->getExplosions().size());
    // The y left out of the table becomes 0, while the given x and z are kept.
    EXPECT_EQ(Ogre::Vector3(7, 0, -3), explosions->getExplosions().front()->getPosition());
    // With no position table at all the explosion is made at the origin, and it is added behind
    // the first one, hence back() below.
    ASSERT_EQ(0, run("tl_create_explosion ('Splash')")) << level.alerts();
    ASSERT_EQ(2u, explosions->getExplosions().size());
    EXPECT_EQ(Ogre::Vector3::ZERO, explosions->getExplosions().back()->getPosition());
}

TEST_F(TLScriptFunctionsExplosionsTest, withoutABattleTheFunctionsDoNothingAndReportNoBlast)
{
    // Destroying the manager is what ends the battle for the script functions. The facade stays,
    // so the Lua names can still be called.
    explosions.reset();
    // The call still succeeds for the script; the reason that nothing was made is found only in
    // the log.
    EXPECT_EQ(0, run("tl_create_explosion ('NuclearBomb', {x = 1})")) << level.alerts();
    EXPECT_TRUE(level.env.log.contains("no battle to make explosion 'NuclearBomb' in"));
    EXPECT_EQ("false", value("tl_get_last_pos_nuclear ().was"));
    EXPECT_EQ("false", value("tl_is_nuclear_in_radius ({radius = 5}).was"));
}
