// The mission's script on a destroyed building, set through the level's
// script function and run by the staged island's houses.

#include "StagedScriptFixture.h"

#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using TacticLevelObjectDeathHookTest = StagedScriptFixture;
}

TEST_F(TacticLevelObjectDeathHookTest, theScriptHearsEachDestroyedBuildingOnceWithItsNameAndHouseTemplate)
{
    TLStaticObject& first = house("sample_isle_house_1");
    TLStaticObject& second = house("sample_isle_house_2");
    script->run("deaths = {} function on_obj (name, house) deaths[#deaths + 1] = name .. '|' .. house end "
                "tl_set_script_on_object_death ('on_obj')");
    first.applyDamage(1e6f);
    first.applyDamage(1e6f);
    EXPECT_TRUE(frames(3));
    script->run("check (#deaths == 1, 'deaths: ' .. #deaths) "
                "check (deaths[1] == '" + first.getObjectName() + "|" + first.getHouseTemplate() +
                "', 'heard ' .. tostring (deaths[1]))");
    EXPECT_TRUE(script->passed()) << script->failures();

    script->run("tl_set_script_on_object_death ()");
    EXPECT_EQ("", game.level->getStaticObjectManager()->getDestroyScript());
    second.applyDamage(1e6f);
    EXPECT_TRUE(frames(3));
    script->run("check (#deaths == 1, 'heard after clearing: ' .. #deaths)");
    EXPECT_TRUE(script->passed()) << script->failures();
}

// A bomb's blast on the island destroys the house it falls on: the hook
// hears that house once, however often the ruin is hit again, and never the
// house beyond the blast.
TEST_F(TacticLevelObjectDeathHookTest, aBlastThatDestroysAHouseRunsTheHookOnceForThatHouseAlone)
{
    TLStaticObject& struck = house("sample_isle_house_1");
    const TLStaticObject& spared = house("sample_isle_house_2");
    const float sparedHealth = spared.getHealth();
    script->run("blasted = {} function on_blast (name, house) blasted[#blasted + 1] = name .. '|' .. house end "
                "tl_set_script_on_object_death ('on_blast')");
    const float radius = 0.5f * struck.getPosition().distance(spared.getPosition());
    for (int blast = 0; blast < 2; ++blast)
    {
        units().makeGlobalBombExplosion(struck.getPosition(), radius, 1e6f, radius, true, nullptr, 0);
        EXPECT_TRUE(frames(2));
    }
    EXPECT_LE(struck.getHealth(), 0.0f);
    EXPECT_EQ(sparedHealth, spared.getHealth());
    script->run("check (#blasted == 1, 'heard ' .. #blasted .. ' deaths') "
                "check (blasted[1] == '" + struck.getObjectName() + "|" + struck.getHouseTemplate() +
                "', 'heard ' .. tostring (blasted[1]))");
    EXPECT_TRUE(script->passed()) << script->failures();
}
