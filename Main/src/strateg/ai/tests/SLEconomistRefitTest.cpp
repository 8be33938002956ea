/*
 * Checks how an economist picks a ship variant, both when it orders new ships on its planning
 * minutes and when it refits existing units after research. RefitWorld supplies the parameters and
 * technologies, fixes the date and has both players build their modification tables from one
 * editor text. The tests then create cruisers, grant resources or pay for research, and read back
 * the production orders, the units' modifications and the log. The home-country AI and debug flags
 * of the host decide who is affected, so they must be set before the call under test.
 */
#include "SLTechnologyTestSupport.h"

#include "SLProduction.h"
#include "SLUnit.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Cruisers: Japan's Mogami with a computer variant of 1943 that carries a
// radar, and its Tone whose only variant needs a technology never
// researched; the USA's Brooklyn.  Japan researches the radar in a day for
// 10 money.
const char* const REFIT_PARAMS =
    "<object name=\"UnitsType\"><object name=\"Cruiser\"><integer name=\"Num\" value=\"0\"/>"
    "<string name=\"Kind\" value=\"Ships\"/></object></object>"
    "<object name=\"UnitsByType\"><object name=\"0\">"
    "<object name=\"Mogami\"><string name=\"ChildTable\" value=\"Ships\"/></object>"
    "<object name=\"Tone\"><string name=\"ChildTable\" value=\"Ships\"/></object>"
    "<object name=\"Brooklyn\"><string name=\"ChildTable\" value=\"Ships\"/></object></object></object>"
    "<object name=\"Ships\">"
    "<object name=\"Mogami\"><integer name=\"Country\" value=\"2\"/><integer name=\"Type\" value=\"0\"/></object>"
    "<object name=\"Tone\"><integer name=\"Country\" value=\"2\"/><integer name=\"Type\" value=\"0\"/></object>"
    "<object name=\"Brooklyn\"><integer name=\"Country\" value=\"1\"/><integer name=\"Type\" value=\"0\"/></object>"
    "</object>"
    "<object name=\"Guns\"><object name=\"radar_gun\"><string name=\"Technology\" value=\"J_Radar\"/></object>"
    "<object name=\"never_gun\"><string name=\"Technology\" value=\"J_Never\"/></object></object>";

// The device is pasted between adjacent string literals, so the argument must itself be a literal;
// a variable would not compile. The slot points into the Guns table, where the device names the
// technology it depends on.
#define REFIT_SLOT(device)                                                                                       \
    "<object name=\"Slots\"><object name=\"A\"><string name=\"Table\" value=\"Guns\"/><string name=\"Device\" " \
    "value=\"" device "\"/></object></object>"
#define REFIT_PRICE "<float name=\"Money\" value=\"120\"/>"

// Tone has no Prototype, so nothing of that model is open without J_Never. Brooklyn has two
// variants without slots, which lets a unit start on Old and still have another one to move to.
const char* const REFIT_EDITOR =
    "<root><object name=\"OEModifications\"><object name=\"Ships\">"
    "<object name=\"Mogami\"><object name=\"Prototype\">" REFIT_PRICE "</object>"
    "<object name=\"ai_43\">" REFIT_PRICE REFIT_SLOT("radar_gun") "</object></object>"
    "<object name=\"Tone\"><object name=\"ai_43\">" REFIT_PRICE REFIT_SLOT("never_gun") "</object></object>"
    "<object name=\"Brooklyn\"><object name=\"Prototype\">" REFIT_PRICE "</object>"
    "<object name=\"Old\">" REFIT_PRICE "</object></object>"
    "</object></object></root>";

// Each test makes its own world, because research, refits and edits of the tables change state
// that a later case would otherwise inherit.
struct RefitWorld : TechnologyWorld
{
    RefitWorld()
        : TechnologyWorld(technologyEntry("J_Radar", 2, 1, "", 10, 1) + technologyEntry("J_Never", 2, 1, "", 1000, 100),
                          REFIT_PARAMS)
    {
        // The date is set before the tables are built, so that both players' modifications are
        // made in a world already in 1943.
        setDate(1, 6, 1943);
        const ObjectAttributeRef editor(QMCC::parseText(REFIT_EDITOR));
        for (const char* player : {"usa", "japan"})
            economist(player).buildModifications(editor);
    }
    // Looks the path up in the player's own table. The tests compare the returned node by address
    // with a unit's modification, which proves that the unit points at that very node and not at
    // an equal one.
    ObjectAttributeRef variant(const char* player, const std::string& path)
    {
        return getAttributeByPath<ObjectAttribute>(economist(player).getModifications(), AttributePath(path), false);
    }
    // A cruiser of the player on that variant ("Ships.Mogami.Prototype").
    SLUnit& cruiser(const char* player, const std::string& path)
    {
        // The last part is the variant and the rest is the model: "Ships.Mogami.Prototype" gives
        // "Ships.Mogami".
        const std::string model = path.substr(0, path.rfind('.'));
        const std::int32_t id = units->createUnit(model, variant(player, path));
        SLUnit& unit = *units->getUnit(id);
        unit.setOwner(ai->getPlayerByName(player)->getId());
        return unit;
    }
    // The last day earned plenty of everything.
    void earn(const char* player)
    {
        // The balance is the change of stock between two updateBalance calls. The first call fixes
        // the starting stock and the second, after the million is added, makes the whole million
        // count as the day's earnings.
        SLEconomist& economist = this->economist(player);
        economist.updateBalance();
        for (const char* resource : {"Money", "Iron", "Aluminium", "Oil"})
            economist.getResources().getResource(resource) += 1.0e6f;
        economist.updateBalance();
    }
};
}

TEST(SLEconomistPurchases, theComputerPlansEvery5000MinutesAndTheUserOnlyUnderTheHomeCountryAI)
{
    struct Case
    {
        const char* player;
        bool homeCountryAI;
        std::uint32_t minute;
        const char* ordered;
    };
    // 5000 and 10000 are multiples of the interval and give an order; 4999 and 7500 are not and
    // give none. The flag changes the outcome for usa, while japan orders with or without it.
    // Mogami's Prototype is expected because the radar of ai_43 has not been researched here.
    const Case cases[] = {
        {"japan", false, 5000, "Ships.Mogami.Prototype"}, {"japan", false, 10000, "Ships.Mogami.Prototype"},
        {"japan", false, 4999, ""},                       {"japan", false, 7500, ""},
        {"usa", false, 5000, ""},                         {"usa", true, 5000, "Ships.Brooklyn.Prototype"},
        {"japan", true, 5000, "Ships.Mogami.Prototype"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.player) + " at " + std::to_string(c.minute)
                     + (c.homeCountryAI ? " with the home-country AI" : ""));
        RefitWorld world;
        world.host.homeCountryAI = c.homeCountryAI;
        SLEconomist& economist = world.economist(c.player);
        const ObjectAttributeRef profile = makeObjectAttribute("Profile");
        // The key "0" is the cruiser's type number from the parameters, so the profile asks for
        // one cruiser.
        writeChildValue<IntegerAttribute>(getChildObject(profile, "0", true), "Amount", 1);
        economist.addWarProfile(SLEconomist::DEFENCE, profile);
        world.earn(c.player);
        economist.update(c.minute);
        const SLProduction& production = economist.getProduction();
        // This has to be fatal: getOrder(0) below is only meaningful when an order exists.
        ASSERT_EQ(*c.ordered ? 1u : 0u, production.getOrderCount());
        if (*c.ordered)
        {
            EXPECT_EQ(c.ordered, production.getOrder(0)->getProductName());
        }
    }
}

TEST(SLEconomistPurchases, researchRefitsTheComputersUnitsToItsNewestVariantForFree)
{
    RefitWorld world;
    SLUnit& first = world.cruiser("japan", "Ships.Mogami.Prototype");
    SLUnit& second = world.cruiser("japan", "Ships.Mogami.Prototype");
    SLUnit& tone = world.cruiser("japan", "Ships.Tone.ai_43");
    SLUnit& user = world.cruiser("usa", "Ships.Brooklyn.Old");
    // Held from before the research, so that the later comparison can tell an untouched unit from
    // one given another node.
    const ObjectAttributeRef toneVariant = tone.getModification();

    world.money("japan") = 1000.0f;
    world.tree("japan").addToResearch(world.record("japan", "J_Radar"));
    // One payment completes the one-day research: 1000 less 10 leaves 990. The refits follow from
    // this call alone, and the unchanged 990 shows that two refitted cruisers cost nothing
    // although ai_43 has a price of 120.
    world.tree("japan").payResearch();

    EXPECT_EQ(990.0f, world.money("japan"));
    const ObjectAttributeRef newest = world.variant("japan", "Ships.Mogami.ai_43");
    EXPECT_EQ(newest.get(), first.getModification().get());
    EXPECT_EQ(newest.get(), second.getModification().get());
    EXPECT_EQ("ai_43", first.getModificationName());
    // Only the variant's name is compared.
    EXPECT_EQ(toneVariant.get(), tone.getModification().get());
    EXPECT_EQ("Old", user.getModificationName());

    // The user's own research leaves the user's units alone.
    world.economist("usa").aiMakeModificationsAfterResearchDone();
    EXPECT_EQ("Old", user.getModificationName());
    // Under the home-country AI they take the best the user may build.
    world.host.homeCountryAI = true;
    world.economist("usa").aiMakeModificationsAfterResearchDone();
    // The user's table offers Prototype beside Old, and with the flag set the same call that did
    // nothing before now moves the unit.
    EXPECT_EQ(world.variant("usa", "Ships.Brooklyn.Prototype").get(), user.getModification().get());
    EXPECT_FALSE(world.world.env.log.contains("Invalid modName"));
}

TEST(SLEconomistPurchases, aBestVariantMissingFromTheTableIsLoggedAndTheUnitKeepsItsOwn)
{
    RefitWorld world;
    SLUnit& user = world.cruiser("usa", "Ships.Brooklyn.Old");
    // In debug mode every prototype counts as buildable, in the table or not.
    world.host.debug = true;
    // Both flags are raised after the world is built. The tables are thus made without debug mode,
    // and only the choice of the best variant runs under it.
    world.host.homeCountryAI = true;
    // Only the table entry goes. The choice still names Prototype, the lookup then finds no node,
    // and the unit must stay on Old instead of receiving an empty modification.
    world.variant("usa", "Ships.Brooklyn")->removeChild("Prototype");
    world.economist("usa").aiMakeModificationsAfterResearchDone();
    EXPECT_EQ("Old", user.getModificationName());
    EXPECT_TRUE(world.world.env.log.contains("SLEconomist::aiMakeModificationsAfterResearchDone"));
    EXPECT_TRUE(world.world.env.log.contains("Invalid modName Ships.Brooklyn.Prototype"));
}
