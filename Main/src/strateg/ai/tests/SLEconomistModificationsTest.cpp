/*
 * Checks how an economist builds its table of unit models and ammunition, how it picks a variant
 * from that table, and how the unit manager turns the pick into a unit. Each test loads parameters
 * and the editor's variants from strings, sets a calendar year and makes two players, the USA as
 * the local one and Japan as a computer player. Both economists are given the same editor tree, so
 * their tables differ by country. The calendar's year then limits which models and variants can be
 * chosen.
 */
#include "SLAITestSupport.h"

#include "QMCC.h"
#include "SLDateTime.h"
#include "SLEconomist.h"
#include "SLHelpers.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLRandom.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Cruisers of both countries: a new one of 1944 and one of 1941 for the USA,
// one of 1941 for Japan with variants for the computer player.
const char* const MODIFICATION_TEST_PARAMS =
    "<root><object name=\"GameParams\">"
    "<object name=\"UnitsType\"><object name=\"Cruiser\"><integer name=\"Num\" value=\"0\"/></object></object>"
    "<object name=\"UnitsByType\"><object name=\"0\">"
    "<object name=\"Baltimore\"><string name=\"ChildTable\" value=\"Ships\"/></object>"
    "<object name=\"Brooklyn\"><string name=\"ChildTable\" value=\"Ships\"/></object>"
    "<object name=\"Mogami\"><string name=\"ChildTable\" value=\"Ships\"/></object></object></object>"
    "<object name=\"Ships\">"
    "<object name=\"Baltimore\"><integer name=\"Country\" value=\"1\"/><integer name=\"Year\" value=\"44\"/>"
    "<integer name=\"Type\" value=\"0\"/></object>"
    "<object name=\"Brooklyn\"><integer name=\"Country\" value=\"1\"/><integer name=\"Year\" value=\"41\"/>"
    "<integer name=\"Type\" value=\"0\"/></object>"
    "<object name=\"Mogami\"><integer name=\"Country\" value=\"2\"/><integer name=\"Year\" value=\"41\"/>"
    "<integer name=\"Type\" value=\"0\"/></object>"
    "</object>"
    "<object name=\"Ammos\"><object name=\"Shell\"><integer name=\"Country\" value=\"3\"/>"
    "<boolean name=\"Production\" value=\"true\"/></object>"
    "<object name=\"Secret\"><integer name=\"Country\" value=\"2\"/><boolean name=\"Production\" value=\"true\"/></object>"
    "<object name=\"Old\"><integer name=\"Country\" value=\"1\"/><boolean name=\"Production\" value=\"false\"/></object>"
    "</object></object></root>";

// LCT5 has a variant here but no entry under Ships in the parameters, so the USA's table must
// leave it out. The digits after ai_ act as a two-digit year on the same scale as Year: in 1942,
// ai_43 is too late and ai_41 is not.
const char* const EDITOR_MODIFICATIONS =
    "<root><object name=\"OEModifications\"><object name=\"Ships\">"
    "<object name=\"Baltimore\"><object name=\"Prototype\"/><object name=\"ai_44\"/></object>"
    "<object name=\"Brooklyn\"><object name=\"Prototype\"/><object name=\"ai_41\"/><object name=\"ai_43\"/></object>"
    "<object name=\"Mogami\"><object name=\"Prototype\"/><object name=\"ai_41\"/><object name=\"ai_43\"/></object>"
    "<object name=\"LCT5\"><object name=\"Prototype\"/></object>"
    "</object></object></root>";

// Members are built in the order they are declared, so the world and the calendar exist before the
// constructor's body makes the manager and the players. They are destroyed in reverse: players
// first, then the manager, and the world last.
struct ModificationWorld
{
    explicit ModificationWorld(std::int32_t year) : calendar(1, 6, 1900 + year, 0, 0, 0)
    {
        // The parameters must be merged before the manager is made, because it learns the type
        // names at that moment and would not know Cruiser otherwise.
        QMCC::mergeTree(world.host.params, ObjectAttributeRef(QMCC::parseText(MODIFICATION_TEST_PARAMS)), true);
        manager = std::make_unique<SLUnitManager>();
        ai = std::make_unique<SLMainAI>();
        // The order of creation gives the ids: the USA is player 0 and Japan player 1. These
        // differ from the country numbers 1 and 2 that the parameters and the manager's calls use.
        ai->createPlayer("usa");
        ai->createPlayer("japan");
        ai->setMyPlayer("usa");
        const ObjectAttributeRef editor(QMCC::parseText(EDITOR_MODIFICATIONS));
        for (std::uint8_t id : {std::uint8_t(0), std::uint8_t(1)})
            ai->getPlayer(id)->getEconomist().buildModifications(editor);
    }
    SLEconomist& economist(std::uint8_t player) { return ai->getPlayer(player)->getEconomist(); }

    SLAITestWorld world;
    SLRandom random{3};
    SLDateTime calendar;
    std::unique_ptr<SLUnitManager> manager;
    std::unique_ptr<SLMainAI> ai;
};

// A missing flag gives false just like a flag that says false, so a false result does not show
// whether the variant is in the table at all.
bool isAvailableFlag(SLEconomist& economist, const std::string& path)
{
    const AttributeRef flag = getAttributeByPath<Attribute>(economist.getModifications(),
                                                            AttributePath(path + ".IsAvailable"), false);
    return flag && flag->toString() == "true";
}
}

TEST(SLEconomistModifications, TablesHoldTheCountrysModelsAndItems)
{
    ModificationWorld world(43);
    SLEconomist& usa = world.economist(0);
    const ObjectAttributeRef table = usa.getModifications();
    // The computer's variant is in the local player's table too; it is its flag that is held back,
    // as the checks further down show.
    EXPECT_TRUE(getAttributeByPath<ObjectAttribute>(table, AttributePath("Ships.Brooklyn.ai_43"), false));
    EXPECT_FALSE(getAttributeByPath<ObjectAttribute>(table, AttributePath("Ships.Mogami"), false));
    EXPECT_FALSE(getAttributeByPath<ObjectAttribute>(table, AttributePath("Ships.LCT5"), false));
    // An ammunition stands in the table as a model with a variant of its own name, hence
    // Shell.Shell. Shell, with country 3, reaches both players; Old is kept out because its
    // Production is false, and Secret because it is Japan's.
    EXPECT_TRUE(getAttributeByPath<ObjectAttribute>(table, AttributePath("Ammos.Shell.Shell"), false));
    EXPECT_FALSE(getAttributeByPath<ObjectAttribute>(table, AttributePath("Ammos.Old"), false));
    EXPECT_FALSE(getAttributeByPath<ObjectAttribute>(table, AttributePath("Ammos.Secret"), false));
    EXPECT_TRUE(getAttributeByPath<ObjectAttribute>(world.economist(1).getModifications(),
                                                    AttributePath("Ammos.Secret.Secret"), false));
    // The local player never gets the computer's variants.
    EXPECT_TRUE(isAvailableFlag(usa, "Ships.Brooklyn.Prototype"));
    EXPECT_FALSE(isAvailableFlag(usa, "Ships.Brooklyn.ai_43"));
    EXPECT_TRUE(isAvailableFlag(world.economist(1), "Ships.Mogami.ai_43"));
    // This asks whether the variant is in the table, not what its flag says: ai_43 gives true
    // although its flag was just found not to be true. An unknown variant and an unknown model
    // both give false.
    EXPECT_TRUE(usa.isModificationAvailable("Ships.Brooklyn.ai_43"));
    EXPECT_FALSE(usa.isModificationAvailable("Ships.Brooklyn.Missing"));
    EXPECT_FALSE(usa.isModificationAvailable("Ships.Nothing.Prototype"));
}

// Candidates are paths without a variant; the answer is a full path, or an empty string when
// nothing qualifies. With 43, Baltimore of 44 drops out and Brooklyn of 41 stays. For Mogami, 43
// gives ai_43, but in 42 that variant is too late and ai_41 does not displace the prototype.
TEST(SLEconomistModifications, ChooseTakesTheNewestEligibleVariant)
{
    struct Case
    {
        const char* what;
        std::int32_t year;
        std::uint8_t player;
        std::vector<std::string> prototypes;
        bool checkAiYear;
        const char* expected;
    };
    const Case cases[] = {
        {"a prototype of 1944 is skipped in 1943", 43, 0, {"Ships.Baltimore", "Ships.Brooklyn"}, true,
         "Ships.Brooklyn.Prototype"},
        {"the local player gets the prototype", 44, 0, {"Ships.Brooklyn"}, true, "Ships.Brooklyn.Prototype"},
        {"the computer's variant of the year wins", 43, 1, {"Ships.Mogami"}, true, "Ships.Mogami.ai_43"},
        {"an older variant loses to the prototype", 42, 1, {"Ships.Mogami"}, true, "Ships.Mogami.Prototype"},
        {"without the year check later variants count", 42, 1, {"Ships.Mogami"}, false, "Ships.Mogami.ai_43"},
        {"no prototypes", 43, 1, {}, true, ""},
        {"a prototype missing from the table is skipped", 43, 1, {"Ships.Brooklyn", "Ships.Mogami"}, true,
         "Ships.Mogami.ai_43"},
        {"only prototypes missing from the table", 43, 1, {"Ships.Brooklyn"}, true, ""},
        {"nothing of that year", 40, 0, {"Ships.Brooklyn"}, true, ""},
    };
    for (const Case& c : cases)
    {
        // The year is fixed when the world is made, so each case needs its own.
        ModificationWorld world(c.year);
        EXPECT_EQ(world.economist(c.player).chooseModification(c.prototypes, true, c.checkAiYear), c.expected)
            << c.what;
    }
}

TEST(SLEconomistModifications, UnitManagerCreatesTheCountrysBestCruiser)
{
    ModificationWorld world(43);
    const std::int32_t usa = world.manager->createUnitByType(1, "Cruiser");
    // A failed creation returns -1, which is no unit to look up, so the test must stop here in
    // that case.
    ASSERT_GE(usa, 0);
    // Baltimore is a cruiser of the same country, but its year 44 lies after 1943, which leaves
    // Brooklyn.
    EXPECT_EQ(world.manager->getUnit(usa)->getModelName(), "Brooklyn");
    EXPECT_EQ(world.manager->getUnit(usa)->getModification()->getName(), "Prototype");
    const std::int32_t japan = world.manager->createUnitByType(2, "Cruiser");
    ASSERT_GE(japan, 0);
    EXPECT_EQ(world.manager->getUnit(japan)->getModification()->getName(), "ai_43");
    EXPECT_EQ(world.manager->getModificationCount("Ships.Mogami.ai_43"), 1);
    EXPECT_EQ(world.manager->createUnitByType(1, "Battleship"), -1);
    EXPECT_TRUE(world.world.env.log.contains("SLUnitManager::createUnitByType(): Can't create unit with type Battleship"));
    EXPECT_EQ(world.manager->getBestModification(1, "Cruiser", true, true), "Ships.Brooklyn.Prototype");
}

// Results are appended, so the entry "old" must survive. The year plays no part: Baltimore of 44
// is listed in 1943. The paths end at the model, the form in which chooseModification takes its
// candidates.
TEST(SLEconomistModifications, TypedModificationsListTheTablesPrototypesOfTheType)
{
    struct Case
    {
        const char* kind;
        const char* type;
        bool ghost;
        std::vector<std::string> expected;
        // Part of a message, matched letter for letter, so rewording or respelling the message
        // breaks the case. Null skips the log checks; it does not demand an empty log.
        const char* logged;
    };
    const Case cases[] = {
        {"Ships", "Cruiser", false, {"old", "Ships.Baltimore", "Ships.Brooklyn"}, nullptr},
        {"Ships", "Cruiserz", false, {"old"}, "Invalid tyep Cruiserz"},
        {"Boats", "Cruiser", false, {"old"}, "Invalid kind Boats"},
        // A table the parameters do not cover adds nothing at all.
        {"Ships", "Cruiser", true, {"old"}, "Can't find Ships.Ghost in params."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " " + c.type + (c.ghost ? " with a ghost" : ""));
        ModificationWorld world(43);
        SLEconomist& usa = world.economist(0);
        // Makes the table and the parameters disagree. Baltimore and Brooklyn are still valid
        // here, yet the list must come back unchanged, never half filled.
        if (c.ghost)
            usa.getModifications()->getOrCreateByPath(AttributePath("Ships.Ghost.Prototype"), ATTR_OBJECT);
        std::vector<std::string> found{"old"};
        usa.getTypedModifications(found, c.kind, c.type);
        EXPECT_EQ(c.expected, found);
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(world.world.env.log.contains(c.logged));
            EXPECT_TRUE(world.world.env.log.contains("SLEconomist::getTypedModifications"));
        }
    }
}

// An item blocks a loadout if it is in production and the player's table lacks it, as Secret does
// for the USA but not for Japan. An empty loadout passes.
TEST(SLEconomistModifications, AmmunitionsAreAvailableUnlessOneMadeCannotBeBuilt)
{
    struct Case
    {
        std::uint8_t player;
        std::map<std::string, float> loadout;
        bool available;
    };
    const Case cases[] = {
        {0, {}, true},
        {0, {{"Ammo", 3.0f}, {"Shell", 5.0f}}, true},
        {0, {{"Shell", 5.0f}, {"Secret", 1.0f}}, false},
        {1, {{"Shell", 5.0f}, {"Secret", 1.0f}}, true},
        // Not made at all, or unknown: nothing to build.
        {0, {{"Old", 2.0f}, {"Nothing", 1.0f}}, true},
    };
    ModificationWorld world(43);
    for (const Case& c : cases)
    {
        std::string names;
        for (const auto& entry : c.loadout)
            names += entry.first + " ";
        EXPECT_EQ(c.available, world.economist(c.player).areAmmunitionsAvailable(c.loadout))
            << "player " << int(c.player) << ": " << names;
    }
}
