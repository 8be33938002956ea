/*
 * Tests the script calls that change what a formation's units carry: rack variants, ammunition by
 * percentage and the commander's place aboard. ArmsWorld writes small weights and templates into
 * the parameters, rebuilds the unit manager on them and makes one formation of two fighters, a
 * transport and a cruiser. Each case starts from a new world, runs one call through Lua and then
 * reads holds, loadouts and crews directly from the units.
 */
#include "CargoHold.h"
#include "SLAmmoLoadout.h"
#include "SLCargoTestSupport.h"
#include "SLEconomist.h"
#include "SLFormationScriptClass.h"
#include "SLMen.h"
#include "SLPerson.h"
#include "SLPersonManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Describes one port as an object in XML. Its rounds are spread over three axes, and with the
// other two fixed at 1 the number it takes is simply `count`: ten for the 20 mm port.
std::string armsRackPort(const std::string& name, int variant, const std::string& ammo, int count)
{
    return "<object name=\"" + name + "\"><integer name=\"Variant\" value=\"" + std::to_string(variant)
           + "\"/><string name=\"AmmoType\" value=\"" + ammo + "\"/><float name=\"NumbX\" value=\""
           + std::to_string(count) + "\"/><float name=\"NumbY\" value=\"1\"/><float name=\"NumbZ\" value=\"1\"/></object>";
}

// The fighter carries 100 of gun ammunition and racks of two bombs (1) or
// ten 20 mm rounds (2); the transport's template asks for 40 "Ammo" and 9
// shells.  Scripts reach the formation as "f".
struct ArmsWorld : CargoWorld
{
    // A fighter hold of `fighterHold` lets a refill put ammunition aboard.
    explicit ArmsWorld(float fighterHold = 0.0f)
    {
        if (fighterHold > 0.0f)
            writeChildValue<FloatAttribute>(node("Airplanes.Fighter"), "StoreCapacity", fighterHold);
        // Both ports sit on one rack and differ in variant, so choosing variant 1 or 2 decides
        // whether the fighter can take bombs or 20 mm rounds. The resource name starts with the
        // "QMU" value set on the model below.
        env.provider.resources["fighter_rack.qmu"] = "<root><object name=\"Rack\"><object name=\"Ports\">"
                                                     + armsRackPort("B1", 1, "Bomb", 2)
                                                     + armsRackPort("B2", 2, "Gun20", 10) + "</object></object></root>";
        writeChildValue<StringAttribute>(node("Airplanes.Fighter"), "QMU", "fighter");
        writeChildValue<FloatAttribute>(node("Airplanes.Fighter.Prototype"), "AmmoWeight", 100.0f);
        const ObjectAttributeRef ammos = getChildObject(host.params, "Ammos", true);
        // "Dud" has no weight on purpose: one test needs a kind that is known but cannot be loaded
        // by weight.
        const std::vector<std::pair<const char*, float>> weights = {
            {"Ammo", 1.0f}, {"Shell", 1.0f}, {"Bomb", 100.0f}, {"Gun20", 2.0f}, {"Dud", 0.0f}};
        for (const auto& [name, weight] : weights)
            writeChildValue<FloatAttribute>(getChildObject(ammos, name, true), "Weight", weight);
        // Only the two kinds that the percentage test adds get this flag. The refill test gives
        // the other two to the player through the economist's modifications.
        for (const char* name : {"Shell", "Bomb"})
            writeChildValue<BooleanAttribute>(getChildObject(ammos, name, false), "Production", true);
        // The manager is made anew after the parameters have their final values and before the
        // four units are created from them.
        units.reset();
        units = std::make_unique<SLUnitManager>();
        made = &placed(100.0f, 50.0f);
        // The order matters to the tests: index 0 and 2 are the fighters, 1 the transport and 3
        // the cruiser, and cases refer to units by these indices.
        for (const char* model : {"Airplanes.Fighter", "Ships.Transport", "Airplanes.Fighter", "Ships.Cruiser"})
            ids.push_back(unit(model));
        for (std::int32_t id : ids)
            made->addUnit(id, false);
        made->updateParams();
        get(ids[1])->getAmmoTemplate() = {{"Ammo", 40.0f}, {"Shell", 9.0f}};
        // The formation is the first one made in this world, so its id is 0.
        scripts.getCurrentContext()->doString("f = get_formation(0)");
    }
    ScriptContext& lua() { return *scripts.getCurrentContext(); }
    // The value travels through the Lua global "result". An expression that raises an error
    // assigns nothing, so the global then keeps what an earlier call left there.
    bool truth(const std::string& expression)
    {
        lua().doString("result = " + expression);
        return lua().getGlobal("result").getBoolean();
    }
    // Any k other than 0 means the second fighter, which stands at index 2 because the transport
    // lies between them.
    SLUnit& fighter(int k = 0) { return *get(ids[k == 0 ? 0 : 2]); }
    SLUnit& transport() { return *get(ids[1]); }
    CargoHold& hold() { return *transport().getCargoHold(); }

    SLFormation* made = nullptr;
    std::vector<std::int32_t> ids;
};
}

// The list is read as pairs of type and variant joined by dots. The answer tells only whether a
// pair was found: "Cruiser.2" gives true although it leaves both fighters on variant 1.
TEST(SLFormationScriptClass, racksNeedATypeAndVariantPairAndTheFirstPairOfATypeCounts)
{
    struct Case
    {
        const char* list;
        bool result;
        std::int32_t variant;
    };
    const std::vector<Case> cases = {
        {"x", false, 1},
        {"Fighter.2", true, 2},
        {"Fighter.2.Fighter.1", true, 2},
        {"Cruiser.2", true, 1},
    };
    for (const Case& c : cases)
    {
        ArmsWorld world;
        // Both fighters start on variant 1, so a change to 2 can only come from the script.
        world.fighter(0).setRackVariant(1, false);
        world.fighter(1).setRackVariant(1, false);
        EXPECT_EQ(c.result, world.truth(std::string("f:set_racks('") + c.list + "', false)")) << c.list;
        EXPECT_EQ(c.variant, world.fighter(0).getRackVariant()) << c.list;
        EXPECT_EQ(c.variant, world.fighter(1).getRackVariant()) << c.list;
        // The loadout has a variant of its own, which must follow the unit's or ammunition would
        // be loaded for the old rack.
        EXPECT_EQ(c.variant, world.fighter(0).getLoadout()->getVariant()) << c.list;
    }
}

// Changing racks and filling them are separate steps. Without the refill flag the new rack and the
// hold both stay empty; with it both fighters are supplied, and units that are not airplanes are
// left alone.
TEST(SLFormationScriptClass, newRacksAreFilledOnlyWhenARefillIsAsked)
{
    struct Case
    {
        bool refill;
        double heldGunAmmo;
        float roundsOnRack;
    };
    // Gun ammunition of 100 plus ten 20 mm rounds of weight 2 on rack 2.
    const std::vector<Case> cases = {{false, 0.0, 0.0f}, {true, 120.0, 10.0f}};
    for (const Case& c : cases)
    {
        // The hold of 1000 leaves room for the 120 that the refill case expects.
        ArmsWorld world(1000.0f);
        // Puts both kinds of ammunition among the modifications of player 0, who owns the
        // formation, so that the refill can draw on them.
        const ObjectAttributeRef allowed = world.ai->getPlayer(0)->getEconomist().getModifications();
        ASSERT_TRUE(allowed);
        for (const char* path : {"Ammos.Ammo.Ammo", "Ammos.Gun20.Gun20"})
            getAttributeByPath<ObjectAttribute>(allowed, AttributePath(path), true);
        EXPECT_TRUE(world.truth(std::string("f:set_racks('Fighter.2', ") + (c.refill ? "true" : "false") + ")"));
        for (int k : {0, 1})
        {
            SLUnit& fighter = world.fighter(k);
            EXPECT_EQ(2, fighter.getRackVariant()) << k;
            EXPECT_DOUBLE_EQ(c.heldGunAmmo, fighter.getCargoHold()->getAmount("Ammos", "Ammo")) << k;
            EXPECT_FLOAT_EQ(c.roundsOnRack, fighter.getLoadout()->getLoaded("Gun20")) << k;
        }
        // Its template asks for nine shells, so a refill that reached the transport would show
        // here.
        EXPECT_EQ(0, world.hold().getCount("Ammos", "Shell")) << "the transport is no airplane";
    }
}

// Half of the transport's 40 is 20, and half of the fighter's 100 is 50. Both start above that, at
// 30 and 80, so the calls must take ammunition away as well as be able to add it.
TEST(SLFormationScriptClass, gunAmmunitionByPercentIsTheSameThroughBothMethods)
{
    for (const char* call : {"f:set_ammo_percent(50)", "f:set_special_ammo_percent('Ammo', 50)"})
    {
        ArmsWorld world;
        world.hold().add("Ammos", "Ammo", 30.0);
        world.fighter().setAirGunsAmmo(80.0f);
        world.lua().doString(std::string("result = ") + call);
        EXPECT_FLOAT_EQ(20.0f, float(world.hold().getAmount("Ammos", "Ammo"))) << call;
        EXPECT_FLOAT_EQ(50.0f, world.fighter().getAirGunsAmmo()) << call;
        // Only the special call has its answer checked; for the other just the effect counts.
        if (std::string(call).find("special") != std::string::npos)
        {
            EXPECT_TRUE(world.lua().getGlobal("result").getBoolean());
        }
    }
}

// An unknown name and a known kind of weight 0 are both refused, and the refusal leaves the hold
// as it was.
TEST(SLFormationScriptClass, specialAmmunitionNeedsAKnownKindWithWeight)
{
    ArmsWorld world;
    EXPECT_FALSE(world.truth("f:set_special_ammo_percent('Nothing', 50)"));
    EXPECT_FALSE(world.truth("f:set_special_ammo_percent('Dud', 50)"));
    EXPECT_EQ(0, world.hold().getCount("Ammos", "Dud"));
}

// The change is the wanted amount less what is there, cut toward zero. For shells at 10 percent
// that is 0.9 - 2 = -1.1, cut to -1, which leaves one; rounding down would give -2 and leave none.
// A call for one kind must not touch the other, which is why every case checks both.
TEST(SLFormationScriptClass, specialAmmunitionChangesHoldsAndLoadoutsTowardZero)
{
    struct Case
    {
        const char* call;
        std::int32_t shellsHeld;
        float bombsLoaded;
    };
    // Two shells held of nine wanted; one bomb of two on the rack.
    const std::vector<Case> cases = {
        {"f:set_special_ammo_percent('Shell', 50)", 4, 1.0f},   // 4.5 - 2 gives 2 more
        {"f:set_special_ammo_percent('Shell', 10)", 1, 1.0f},   // 0.9 - 2 gives 1 less
        {"f:set_special_ammo_percent('Bomb', 100)", 2, 2.0f},
        {"f:set_special_ammo_percent('Bomb', 0)", 2, 0.0f},
        {"f:set_special_ammo_percent('Bomb', 80)", 2, 1.0f},    // 1.6 - 1 gives nothing
    };
    for (const Case& c : cases)
    {
        ArmsWorld world;
        world.hold().addCount("Ammos", "Shell", 2);
        // Variant 1 is the rack with the bomb port, so it has to be chosen before a bomb can be
        // loaded.
        world.fighter().setRackVariant(1, false);
        world.fighter().getLoadout()->loadAmmo("Bomb", 1);
        // Stops the case if the starting load is wrong, since every expected bomb count is worked
        // out from this one bomb.
        ASSERT_FLOAT_EQ(1.0f, world.fighter().getLoadout()->getLoaded("Bomb"));
        EXPECT_TRUE(world.truth(c.call)) << c.call;
        EXPECT_EQ(c.shellsHeld, world.hold().getCount("Ammos", "Shell")) << c.call;
        EXPECT_FLOAT_EQ(c.bombsLoaded, world.fighter().getLoadout()->getLoaded("Bomb")) << c.call;
    }
}

// The person's "Type" picks the branch, and the first unit of that branch with room takes him. The
// sailor therefore passes over the transport at index 1 and boards the cruiser at index 3.
TEST(SLFormationScriptClass, aCommanderGoesAboardAUnitOfHisBranch)
{
    struct Case
    {
        const char* person;
        std::size_t unitIndex;
    };
    // The transport has no passenger places; the cruiser has.
    for (const Case& c : {Case{"Flyer", 0}, Case{"Sailor", 3}})
    {
        ArmsWorld world;
        const ObjectAttributeRef persons(new ObjectAttribute("Persons"));
        writeChildValue<StringAttribute>(getChildObject(persons, "Flyer", true), "Type", "Airplanes");
        writeChildValue<StringAttribute>(getChildObject(persons, "Sailor", true), "Type", "Ships");
        SLPersonManager manager(persons);
        SLBase& base = world.baseAt("Home", 100.0f, 50.0f, 0);
        // He starts on a base of the same owner at the formation's own position. Going aboard must
        // also take him off this base, or he would be listed in two places.
        base.getPersons().link(manager.getPerson(c.person));

        EXPECT_TRUE(world.truth(std::string("f:set_commander('") + c.person + "')")) << c.person;
        SLPerson& person = *manager.getPerson(c.person);
        // The link is kept on both sides: the person stores the unit's id and the unit lists the
        // person. Both have to change together.
        EXPECT_EQ(world.ids[c.unitIndex], person.getUnitId()) << c.person;
        EXPECT_TRUE(world.get(world.ids[c.unitIndex])->getPersons().contains(&person)) << c.person;
        EXPECT_FALSE(base.getPersons().contains(&person)) << c.person;
        world.lua().doString("name = f:get_commander_id()");
        EXPECT_EQ(c.person, world.lua().getGlobal("name").getString());
        EXPECT_FALSE(world.truth("f:set_commander('Nobody')"));
    }
}

// When no place is free one man leaves, and the kinds are tried in a fixed order. Each mix adds up
// to exactly seven, as in 1 + 1 + 5, so the aircraft is full and the commander cannot board unless
// somebody goes.
TEST(SLFormationScriptClass, aFullAircraftMakesRoomForItsCommanderInAFixedOrder)
{
    struct Case
    {
        std::vector<std::pair<int, std::int32_t>> men;   // kind, count
        int kindLosingOne;
    };
    // Seven passenger places: soldiers go first, then engineers, then the
    // other branch's crew (seamen), then the fighter's own pilots.
    const std::vector<Case> cases = {
        {{{2, 1}, {3, 1}, {0, 5}}, 2},
        {{{3, 2}, {0, 5}}, 3},
        {{{0, 3}, {1, 4}}, 0},
        {{{1, 7}}, 1},
    };
    for (const Case& c : cases)
    {
        ArmsWorld world;
        const ObjectAttributeRef persons(new ObjectAttribute("Persons"));
        writeChildValue<StringAttribute>(getChildObject(persons, "Flyer", true), "Type", "Airplanes");
        SLPersonManager manager(persons);
        SLMen& men = world.fighter().getMen();
        for (const auto& [kind, count] : c.men)
            men.addMen(kind, 0, count, 0.5f);
        // Counts taken before the call let the last loop check every kind, so a man taken from the
        // wrong kind, or more than one, is noticed.
        std::vector<std::int32_t> before;
        for (int kind = 0; kind < SLMen::KINDS; ++kind)
            before.push_back(men.getKindCount(kind));

        EXPECT_TRUE(world.truth("f:set_commander('Flyer')")) << c.kindLosingOne;
        EXPECT_EQ(world.ids[0], manager.getPerson("Flyer")->getUnitId());
        for (int kind = 0; kind < SLMen::KINDS; ++kind)
            EXPECT_EQ(before[std::size_t(kind)] - (kind == c.kindLosingOne ? 1 : 0), men.getKindCount(kind))
                << "kind " << kind << " when " << c.kindLosingOne << " should go";
    }
}
