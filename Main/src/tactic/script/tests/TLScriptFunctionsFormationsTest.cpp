/*
 * Checks the Lua functions that build plane formations: how many planes come out, where they
 * stand, which template and player each gets and how far each is told to move. The fixture gives
 * the facade a maker that builds a scripted unit for each plane asked for, adds it to the unit
 * manager and records it in a list. The tests then run a Lua call and compare its result with that
 * list, whose order is the order of making.
 */
#include "ControlTestUnits.h"
#include "UnitScriptTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

namespace
{
// Formations made from Lua with scripted planes standing in for the AI
// supervisor's.
class TLScriptFunctionsFormationsTest : public UnitScriptFixture
{
protected:
    TLScriptFunctionsFormationsTest()
    {
        facade->setFormationPlaneMaker([this](const std::string& templateName, std::int32_t player,
                                              const Ogre::Vector3& point) -> TLUnit* {
            // The name is the count of planes made so far, so the first three are f0, f1 and f2.
            // The local reference ends with this call; the raw pointers kept in the list rely on
            // the manager holding the unit.
            SharedRef<ScriptedUnit> plane(new ScriptedUnit("f" + std::to_string(made.size()),
                                                           makeObjectAttribute("hand_made"), unitRoot));
            plane->Flags = TLUnit::UF_UPDATEABLE | TLUnit::UF_IS_PLANE;
            plane->PlayerID = player;
            plane->TemplateName = templateName;
            plane->setPosition(point);
            manager->add(plane);
            made.push_back(plane.get());
            return plane.get();
        });
    }
    int number(const std::string& expression)
    {
        run("result = " + expression);
        return static_cast<int>(global("result").getNumber());
    }

    std::vector<ScriptedUnit*> made;
};
}

TEST_F(TLScriptFunctionsFormationsTest, anEmptyTableMakesPlayerZerosFormationAtTheOriginHeadingAlongX)
{
    // The names are joined in the order of the returned table, which shows that scripts get the
    // planes in the order they were made.
    run("planes = tl_add_triangle_planes('T', {})"
        " names = '' for _, u in ipairs(planes) do names = names .. u:get_name() .. ' ' end");
    ASSERT_EQ(3u, made.size());
    EXPECT_EQ("f0 f1 f2 ", global("names").getString());
    EXPECT_EQ(Ogre::Vector3::ZERO, made[0]->getPosition());
    // Along +X the wingmen sit 20 ahead and 20 to either side.
    EXPECT_TRUE(Ogre::Vector3(20, 0, 20).positionEquals(made[1]->getPosition(), 1e-3f) ||
                Ogre::Vector3(20, 0, -20).positionEquals(made[1]->getPosition(), 1e-3f));
    for (ScriptedUnit* plane : made)
    {
        EXPECT_EQ(0, plane->getPlayerId());
        EXPECT_FALSE(plane->kamikaze);
        ASSERT_EQ(1u, plane->relativeMoves.size());
        // Without dmove each plane gets a single move of 1000 along x, with a negative sign; the
        // romb below shows the same with dmove = 10 giving -10.
        EXPECT_TRUE(Ogre::Vector3(-1000, 0, 0).positionEquals(plane->relativeMoves[0], 1e-3f));
    }
}

TEST_F(TLScriptFunctionsFormationsTest, theParametersTemplatesAndKamikazeSettingReachEveryPlane)
{
    // Six groups of nine make 54 planes. kamikadze = 0 still switches the setting on, as 0 counts
    // as true in Lua.
    EXPECT_EQ(54, number("#tl_add_six_nine_planes('T1|T2|T3', {pid = 1, kamikadze = 0})"));
    std::map<std::string, int> byTemplate;
    for (ScriptedUnit* plane : made)
    {
        ++byTemplate[plane->TemplateName];
        EXPECT_TRUE(plane->kamikaze);
        EXPECT_EQ(1, plane->getPlayerId());
    }
    // One group of nine flies the first template, three the second and two the third: 9 + 27 + 18
    // = 54.
    EXPECT_EQ((std::map<std::string, int>{{"T1", 9}, {"T2", 27}, {"T3", 18}}), byTemplate);

    // Emptied so that index 0 is the romb's first plane and not one of the 54 before it.
    made.clear();
    EXPECT_EQ(4, number("#tl_add_romb_plane('R', {dist = 50, dmove = 10, pos = {x = 1, y = 2, z = 3}})"));
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), made[0]->getPosition());
    EXPECT_TRUE(Ogre::Vector3(-10, 0, 0).positionEquals(made[0]->relativeMoves[0], 1e-3f));
}

TEST_F(TLScriptFunctionsFormationsTest, aMissingTemplateIsLoggedAndMakesNothing)
{
    // The nine planes get nil here, and each other call names one template fewer than it needs,
    // such as two where six nines take three.
    const char* const calls[] = {
        "tl_add_nine_planes(nil, {})",
        "tl_add_two_triangle_and_pair('OnlyOne', {})",
        "tl_add_eight_nine_planes('A|B', {})",
        "tl_add_six_nine_planes('T1|T2', {pos = 'here'})",
    };
    for (const char* call : calls)
    {
        SCOPED_TRACE(call);
        run(std::string("result = ") + call);
        EXPECT_TRUE(global("result").isNil());
    }
    // Only the nine planes read a missing template; the others refuse it.
    EXPECT_EQ(LUA_ERRRUN, level.context->doString("result = tl_add_triangle_planes(nil, {})"));
    EXPECT_TRUE(made.empty());
}
