/*
 * Drives bases through Lua and checks what the script functions leave behind in formations, loose
 * units, stores and the log. The first tests set up a sample world, run one line of script on its
 * base and compare the outcome with the game parameters. A script call that refuses something
 * still succeeds as Lua, so the lists and the log are examined besides the return code. The last
 * two tests cut single functions out of the shipped campaign script and run them with small
 * replacements for the functions they call.
 */
#include "CargoHold.h"
#include "LuaObject.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLBaseSampleWorld.h"
#include "SLBaseScriptClass.h"
#include "SLHelpers.h"
#include "SLMen.h"
#include "ScriptContext.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

TEST(SLBaseScriptClass, startingForcesOfTheSampleBasesLieOnThemWithUnitsAndCrews)
{
    struct Case
    {
        const char* base;
        std::uint8_t owner;
        const char* player;
    };
    for (const Case& c : {Case{"PearlHarbor", 0, "usa"}, Case{"Yokosuka", 1, "japan"}})
    {
        SLBaseSampleWorld world;
        SLBase& base = world.base(c.base, c.owner);
        const std::int32_t wanted = world.countForces(c.player, c.base);
        // Without this guard a base that has no entry would pass the comparison below with 0
        // wanted and 0 created.
        ASSERT_GT(wanted, 0) << c.base << " has starting forces in the game parameters";
        EXPECT_EQ(0, world.lua().doString("base:create_forces()"));
        EXPECT_EQ(std::size_t(wanted), base.getFormations().size()) << c.base;
        for (SLFormation* formation : base.getFormations().getTargetsAs<SLFormation>())
        {
            EXPECT_EQ(base.getId(), formation->getBaseId());
            EXPECT_EQ(c.owner, formation->getPlayerId());
            ASSERT_FALSE(formation->getAllUnits().empty());
            for (std::int32_t id : formation->getAllUnits())
                EXPECT_GT(world.get(id)->getCrew(), 0);
        }
    }
}

TEST(SLBaseScriptClass, aStartingFormationWithoutUnitsIsDestroyedAndLogged)
{
    SLBaseSampleWorld world;
    const ObjectAttributeRef forces = getChildObject(
        getChildObject(world.host.params, "BaseStartingForces_usa_arcade", false), "PearlHarbor", false);
    ASSERT_TRUE(forces);
    while (forces->childCount() > 0)
        forces->removeChild(forces->childrenBegin()->first);
    // The only force left is a formation kind that ends up without units, with a count of 2. Both
    // formations are created and destroyed again, hence the two log lines expected below. The base
    // is made after this edit.
    writeChildValue<IntegerAttribute>(getChildObject(forces, "TransUnitFormation", true), "Count", 2);
    SLBase& base = world.base("PearlHarbor", 0);
    world.lua().doString("base:create_forces()");
    EXPECT_TRUE(base.getFormations().empty());
    EXPECT_EQ(2, world.env.log.count("SLDestroyFormation: SLBaseScriptClass::createForcesImpl()"));
    EXPECT_TRUE(world.env.log.contains("WARNING: In function create_forces: no unit of the formation "
                                       "'TransUnitFormation' is available"));
}

TEST(SLBaseScriptClass, unitsOfAModificationTheOwnerLacksAreRefusedWithAWarning)
{
    SLBaseSampleWorld world;
    SLBase& base = world.base("PearlHarbor", 0);
    // The refusal is no script error: doString still returns 0, and the warning is what tells of
    // the unavailable modification.
    EXPECT_EQ(0, world.lua().doString("base:add_units('Ships.SampleCruiser.NoSuchVariant', 2)"));
    EXPECT_TRUE(base.getUnformedUnits().empty());
    EXPECT_TRUE(world.env.log.contains(
        "WARNING: In function add_units: modification 'Ships.SampleCruiser.NoSuchVariant' is not available"));
}

TEST(SLBaseScriptClass, startingForcesNeedAnEntryForTheOwnerAndTheBase)
{
    struct Case
    {
        const char* base;
        std::uint8_t owner;
    };
    // Each case fails for another reason: the owner has no entry for this base, the base has no
    // entry at all for its owner's side, or there is no owner.
    for (const Case& c : {Case{"PearlHarbor", 1}, Case{"SampleBase", 0}, Case{"PearlHarbor", SLBase::NO_PLAYER}})
    {
        SLBaseSampleWorld world;
        SLBase& base = world.base(c.base, c.owner);
        EXPECT_EQ(0, world.lua().doString("base:create_forces()"));
        EXPECT_TRUE(base.getFormations().empty()) << c.base << " of " << int(c.owner);
        // A last id of -1 also rules out formations that were created and destroyed again, which
        // the empty list alone would not show.
        EXPECT_EQ(-1, world.formations->getLastId()) << c.base << " of " << int(c.owner);
    }
}

namespace
{
// One function of the shipped campaign script, cut out of the file: the
// script's first lines call the map's functions, which a test lacks.
std::string shippedScriptFunction(const std::string& name)
{
    std::ifstream in(std::string(QM_DATA_DIR) + "/arch0000/scripts/sl_init.lua", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string script = text.str();
    // The search is literal: it needs the space before the parenthesis and takes the first `end`
    // at the start of a line as the function's last, so nested ends must be indented. Lines have
    // to end in a bare newline, or nothing matches.
    const std::size_t start = script.find("function " + name + " (");
    const std::size_t end = script.find("\nend\n", start);
    // The 5 is the length of "\nend\n", so the cut keeps the closing line and its newline: start
    // 100 and end 400 give 305 characters, and two results can be joined directly. A function that
    // is not found gives an empty string, which the tests assert against.
    return start == std::string::npos || end == std::string::npos ? std::string()
                                                                  : script.substr(start, end + 5 - start);
}
}

TEST(SLBaseScriptClass, theSampleCampaignFillsBothSampleBasesAndSetsTheirFormationsResting)
{
    SLBaseSampleWorld world;
    SLBase& usa = world.base("PearlHarbor", 0);
    SLBase& japan = world.base("Yokosuka", 1);
    // Home-country bases, as their zones make them in a campaign.
    usa.setMetropoly(true);
    japan.setMetropoly(true);
    // Taken before the script runs, because the script must give the computer's base its control
    // options and leave the user's base as it was.
    const std::int32_t userOptions = usa.getOptions();
    const std::string function = shippedScriptFunction("sl_give_sample_bases_forces");
    ASSERT_FALSE(function.empty());
    // An empty log_message is defined in the same chunk, since the campaign function logs through
    // it.
    ASSERT_EQ(0, world.lua().doString("function log_message(text) end " + function));
    ASSERT_EQ(0, world.lua().doString("sl_give_sample_bases_forces()"));

    for (SLBase* base : {&usa, &japan})
    {
        SCOPED_TRACE(base->getName());
        EXPECT_FALSE(base->getFormations().empty());
        EXPECT_EQ(2u, base->getUnformedUnits().size());
        EXPECT_EQ(40, base->getMen().getKindCount(3));
        EXPECT_FLOAT_EQ(5000.0f, float(base->getCargoStore(1)->getAmount("Resources", "Oil")));
        for (SLFormation* formation : base->getFormations().getTargetsAs<SLFormation>())
            EXPECT_NE(nullptr, formation->findParallelAction("Rest"));
    }
    EXPECT_EQ(userOptions, usa.getOptions()) << "the user's base keeps its options";
    EXPECT_EQ(SLBaseScriptClass::AI_CONTROL_OPTIONS, japan.getOptions() & SLBaseScriptClass::AI_CONTROL_OPTIONS);
}

// The sample campaign turns the USA's second division home once it stands at
// its far point.  A campaign loaded in a new session has none of the
// script's globals, so the division must be found by where it stands: here
// the script sees only formations and bases, as after such a load.
TEST(SLSampleCampaignScript, theFarDivisionIsFoundWhereItStandsAndSentHome)
{
    ScriptContext lua("Default");
    const std::string first = shippedScriptFunction("sl_first_formation");
    const std::string turnHome = shippedScriptFunction("sl_usa_turn_far_division_home");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(turnHome.empty());
    ASSERT_EQ(0, lua.doString(first + turnHome));
    // Id 2 is a gap; the ids go on past it.
    ASSERT_EQ(0, lua.doString(R"(
        function log_message (text) end
        sl_usa_far_point = {x = 3500, y = 800}
        sent = ""
        local function formation (id, x, y, player, resting)
            return {get_position = function (self) return {x = x, y = y} end,
                    on_base = function (self) return resting end,
                    get_player_id = function (self) return player end,
                    go_to_base = function (self, base) sent = sent .. id .. ">" .. base .. " " end}
        end
        local fleet = {[0] = formation (0, 3500, 800, 0, true), [1] = formation (1, 3400, 800, 0, false),
                       [3] = formation (3, 3501, 801, 1, false), [4] = formation (4, 3501, 800.5, 0, false)}
        function get_formation (id) return fleet[id] end
        function get_base (name)
            if name == "PearlHarbor" then
                return {get_id = function (self) return 7 end, get_player_id = function (self) return 0 end}
            end
        end
        sl_usa_turn_far_division_home ()
    )"));
    EXPECT_EQ("4>7 ", lua.getGlobal("sent").getString())
        << "only the home side's division at sea within 2 of the far point";

    // The same Lua state still holds the fleet and the earlier result, so `sent` is cleared and
    // get_base is replaced by one that returns nothing.
    ASSERT_EQ(0, lua.doString("sent = '' function get_base (name) end sl_usa_turn_far_division_home ()"));
    EXPECT_EQ("", lua.getGlobal("sent").getString()) << "without its home base nobody is sent";
}
