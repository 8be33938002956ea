/*
 * Checks how the manager builds formations from prototypes in the game parameters and how it sums
 * a prototype into a FormationTemplate without making formations. Both walk the same contents
 * lines, which name either unit types or child prototypes, and both must stop when prototypes nest
 * without end. Most tests start from the sample world, some after adding prototypes to its
 * parameters, and read back ids, counts and log lines. The last group saves a manager with a built
 * template and loads it into a second world, with the state of the random generator showing
 * whether the template was built again.
 */
#include "SLFormationSampleWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Adds "Formations.<name>" and its contents lines (name, child line?, count).
struct CreationLine
{
    const char* name;
    bool child;
    std::int32_t count;
};

// A prototype needs two entries under the same name: one in Formations, which makes it known, and
// one in FormationsContents, which holds its lines. Passing true to getChildObject creates the
// nodes that are not there yet.
void addCreationPrototype(SLFormationTestWorld& world, const std::string& name,
                          std::initializer_list<CreationLine> lines)
{
    getChildObject(getChildObject(world.host.params, "Formations", true), name, true);
    const ObjectAttributeRef contents =
        getChildObject(getChildObject(world.host.params, "FormationsContents", true), name, true);
    for (const CreationLine& line : lines)
    {
        const ObjectAttributeRef node = getChildObject(contents, line.name, true);
        writeChildValue<IntegerAttribute>(node, "Count", line.count);
        // ChildTable tells a child formation from a unit type; without it the line's name is read
        // as a unit type.
        if (line.child)
            writeChildValue<StringAttribute>(node, "ChildTable", "Formations");
    }
}

// Keeps the order of getChildren, so a comparison with its result checks the order of creation as
// well as the ids.
std::vector<std::int32_t> childIds(const SLFormation& formation)
{
    std::vector<std::int32_t> ids;
    for (const SLFormation* child : formation.getChildren())
        ids.push_back(child->getId());
    return ids;
}
}

// Fleet_usa: two divisions of three submarines, and three tankers of its own.
TEST(SLFormationManagerCreation, aPrototypeBuildsItsChildrenDepthFirstWithOrWithoutUnits)
{
    for (const bool withUnits : {true, false})
    {
        SCOPED_TRACE(withUnits);
        SLFormationSampleWorld world;
        // Takes id 0, so the fleet built below does not start at 0 and a result that ignored
        // earlier formations would show.
        world.formation("Fleet_usa");
        // With the last id at 0, n is 1: the fleet gets 1 and its divisions 2 and 3.
        const std::int32_t n = world.formations->getLastId() + 1;

        const std::int32_t id = world.formations->createFormation(SLFormationSampleWorld::USA, "Fleet_usa", withUnits);

        ASSERT_EQ(n, id);
        const SLFormation& fleet = world.made(id);
        EXPECT_EQ(n + 2, world.formations->getLastId());
        EXPECT_EQ((std::vector<std::int32_t>{n + 1, n + 2}), childIds(fleet));
        // The staff count is what the prototype calls for, so it is 3 even when no units are made;
        // only the units count depends on withUnits.
        EXPECT_EQ(3, fleet.getStaffCount());
        EXPECT_EQ(withUnits ? 3 : 0, fleet.getUnitsCount());
        for (const SLFormation* division : fleet.getChildren())
        {
            EXPECT_EQ("Division_usa", division->getFormationTypeName());
            EXPECT_EQ(id, division->getParentFormation());
            EXPECT_EQ(3, division->getStaffCount());
            EXPECT_EQ(withUnits ? 3 : 0, division->getUnitsCount());
        }
        // Derived values are computed on the way: all nine ships count.
        EXPECT_EQ(withUnits ? 9 : 0, fleet.getShipCount());
        // Runs over nothing when the formation was made without units.
        for (std::int32_t unitId : fleet.getUnitsId())
            EXPECT_EQ("Tanker", world.units->getTypeName(world.get(unitId)->getUnitTypeNumber()));
    }
}

// The air group is made together with its carrier, before the group's child formations. With the
// group at id 0, the air group gets 1 and the two divisions 2 and 3.
TEST(SLFormationManagerCreation, eachCarrierTakesItsAirGroupRightAfterIt)
{
    SLFormationSampleWorld world;
    const std::int32_t id = world.formations->createFormation(SLFormationSampleWorld::USA, "Cruiser_Group_usa", true);

    ASSERT_NE(-1, id);
    const SLFormation& group = world.made(id);
    ASSERT_EQ(1, group.getUnitsCount());
    const SharedRef<SLUnit> carrier = world.get(*group.getUnitsId().begin());
    EXPECT_EQ(id + 1, carrier->getAirgroupId());
    const SLFormation& airGroup = world.made(id + 1);
    EXPECT_EQ("Carrier_Fighter_Squadron_usa", airGroup.getFormationTypeName());
    // The link goes both ways: the carrier knows its air group's id and the air group knows its
    // carrier's id. The air group is also an ordinary child of the carrier's formation.
    EXPECT_EQ(carrier->getId(), airGroup.getCarrierId());
    EXPECT_EQ(id, airGroup.getParentFormation());
    EXPECT_EQ((std::vector<std::int32_t>{id + 1, id + 2, id + 3}), childIds(group));
    EXPECT_EQ(FK_CARRIER_GROUP, group.getKind());
}

// In the main menu the units are still made and listed in their formation, but the values summed
// over the children stay at zero.
TEST(SLFormationManagerCreation, theMainMenuLeavesDerivedValuesUncomputed)
{
    for (const bool mainMenu : {false, true})
    {
        SCOPED_TRACE(mainMenu);
        SLFormationSampleWorld world;
        world.host.mainMenu = mainMenu;
        // The path is set on the class and not on this world, so it would carry over to later
        // tests; the end of the loop sets it to another path.
        SLUnitManager::setUserModificationFile(QM_DATA_DIR "/arch0000/units/OEModifications.xml");

        const std::int32_t id = world.formations->createFormation(SLFormationSampleWorld::USA, "Fleet_usa", true);

        const SLFormation& fleet = world.made(id);
        EXPECT_EQ(3, fleet.getUnitsCount());
        EXPECT_EQ(mainMenu ? 0 : 9, fleet.getShipCount());
        // The list of all units is itself a derived value, so it is empty in the main menu
        // although the fleet holds three units of its own.
        EXPECT_EQ(mainMenu ? 0u : 9u, fleet.getAllUnits().size());
        SLUnitManager::setUserModificationFile("../data/units/OEModifications.xml");
    }
}

// The prototype is checked before an id is given out, so a failed call leaves the last id at -1
// and the next formation would still get 0.
TEST(SLFormationManagerCreation, anUnknownPrototypeTakesNoId)
{
    SLFormationSampleWorld world;
    for (const bool withUnits : {true, false})
    {
        EXPECT_EQ(-1, world.formations->createFormation(SLFormationSampleWorld::USA, "Fleet_atlantis", withUnits));
        EXPECT_EQ(-1, world.formations->getLastId());
    }
    // One error for each of the two calls, with and without units.
    EXPECT_EQ(2, world.env.log.count(
                     "ERROR: In function SLFormationManager::createFormation: Invalid prototype Fleet_atlantis"));
    // A null node is answered with -1 too.
    EXPECT_EQ(-1, world.formations->createFormationFromNode(ObjectAttributeRef()));
}

// Two limits end the recursion: a prototype that is already being built is not entered again, and
// a chain of different prototypes ends after 16 levels. What was built up to there is kept, and
// the whole call logs one error however many lines ran into the limit.
TEST(SLFormationManagerCreation, nestingStopsAtTheGuardWithOneError)
{
    struct Case
    {
        const char* what;
        const char* prototype;
        // How many formations are made before the guard stops the descent.
        std::int32_t formations;
    };
    const Case cases[] = {
        {"a prototype that holds itself twice", "Loop_usa", 1},
        {"a loop through a child", "LoopA_usa", 2},
        {"a chain of twenty prototypes", "Chain0", 16},
    };
    for (const Case& c : cases)
        for (const bool withUnits : {true, false})
        {
            SCOPED_TRACE(std::string(c.what) + (withUnits ? " with units" : ""));
            SLFormationSampleWorld world;
            addCreationPrototype(world, "Loop_usa", {{"Loop_usa", true, 2}, {"Tanker", false, 1}});
            addCreationPrototype(world, "LoopA_usa", {{"LoopB_usa", true, 1}});
            // LoopB_usa asks for LoopA_usa three times, which would give three errors if each
            // refused child were reported.
            addCreationPrototype(world, "LoopB_usa", {{"LoopA_usa", true, 3}});
            // Chain0 holds Chain1 and so on up to Chain19, so no prototype repeats and only the
            // depth limit can stop it. The temporary string behind c_str() lives until the call
            // ends, which is as long as the line's name is used.
            for (int i = 0; i < 20; ++i)
                addCreationPrototype(world, "Chain" + std::to_string(i),
                                     {{("Chain" + std::to_string(i + 1)).c_str(), true, 1}});

            const std::int32_t id = world.formations->createFormation(SLFormationSampleWorld::USA, c.prototype, withUnits);

            EXPECT_EQ(0, id);
            // Ids start at 0, so the last id is one less than the number made: 15 for the chain of
            // twenty.
            EXPECT_EQ(c.formations - 1, world.formations->getLastId());
            int errors = 0;
            // The comparison with 0 counts only lines that begin with this text. The name in it is
            // the prototype asked for, not the nested one where the guard stopped.
            for (const std::string& line : world.env.log.lines)
                errors += line.find("ERROR: In function SLFormationManager::createFormation: the contents of '"
                                    + std::string(c.prototype) + "'")
                          == 0;
            EXPECT_EQ(1, errors);
        }
}

TEST(SLFormationManagerCreation, aMissingChildOrAirGroupPrototypeIsSkippedWithAWarning)
{
    SLFormationSampleWorld world;
    addCreationPrototype(world, "Ghostly_usa", {{"Ghost_usa", true, 2}, {"Carrier", false, 1}});
    // Points the sample carrier's model to an air group that has no prototype, so the carrier
    // itself can be made but its air group can't.
    writeChildValue<StringAttribute>(world.node("Ships.SampleCarrier"), "Airgroup", "Phantom_usa");

    const std::int32_t id = world.formations->createFormation(SLFormationSampleWorld::USA, "Ghostly_usa", true);

    // The formation is still the last one: neither the two ghosts nor the air group used up an id.
    EXPECT_EQ(id, world.formations->getLastId());
    EXPECT_EQ(1, world.made(id).getUnitsCount());
    EXPECT_EQ(1, world.made(id).getStaffCount());
    // Without an air group the carrier keeps -1.
    EXPECT_EQ(-1, world.get(*world.made(id).getUnitsId().begin())->getAirgroupId());
    EXPECT_TRUE(world.env.log.contains("'Ghost_usa', which the game parameters lack"));
    EXPECT_TRUE(world.env.log.contains("'Phantom_usa', which the game parameters lack"));
}

// Takes the prototype's node instead of a country and a name. The two divisions are made as
// children, but no units.
TEST(SLFormationManagerCreation, aNodeMakesAFormationWithoutUnits)
{
    SLFormationSampleWorld world;
    const std::int32_t id = world.formations->createFormationFromNode(world.node("Formations.Fleet_usa"));
    EXPECT_EQ(0, id);
    EXPECT_EQ(2, world.made(id).getChildsCount());
    EXPECT_EQ(0, world.made(id).getUnitsCount());
}

TEST(SLFormationManagerCreation, templatesAreBuiltOnceAndSumTheirLines)
{
    SLFormationSampleWorld world;
    // Two squadrons of three fighters give 6. The unknown Zeppelin belongs to neither total, so
    // its four appear only in mUnitCounts.
    addCreationPrototype(world, "Wing_usa", {{"Fighter_Squadron_japan", true, 2}, {"Zeppelin", false, 4}});
    addCreationPrototype(world, "Escort", {{"Carrier", false, 2}});

    const FormationTemplate& wing = world.formations->getFormationTemplate("Wing_usa");
    EXPECT_EQ(6, wing.mAirplaneTotal);
    EXPECT_EQ(0, wing.mShipTotal);
    EXPECT_EQ(6, wing.mUnitCounts.at("Fighter"));
    // A unit type the game parameters lack counts only by name.
    EXPECT_EQ(4, wing.mUnitCounts.at("Zeppelin"));

    // Each carrier brings its air group's three fighters.
    const FormationTemplate& group = world.formations->getFormationTemplate("Cruiser_Group_usa");
    // One carrier and two divisions of three submarines make 7 ships.
    EXPECT_EQ(7, group.mShipTotal);
    EXPECT_EQ(3, group.mAirplaneTotal);
    EXPECT_EQ(6, group.mUnitCounts.at("Submarine"));

    // The cache answers the second call, even after the parameters changed.
    world.host.params->removeChild("FormationsContents");
    // The same address must come back although another template was built in between, so callers
    // may hold the reference while the cache grows.
    EXPECT_EQ(&wing, &world.formations->getFormationTemplate("Wing_usa"));
    EXPECT_EQ(6, world.formations->getFormationTemplate("Wing_usa").mAirplaneTotal);
    // Fleet_usa was not built before, so it finds no contents now. This shows that the parameters
    // are really gone and that the 6 above came from the cache.
    EXPECT_EQ(0, world.formations->getFormationTemplate("Fleet_usa").mShipTotal);
}

TEST(SLFormationManagerCreation, aTemplateTakesTheCountryFromTheLastPieceOfTheName)
{
    struct Case
    {
        const char* type;
        bool mainMenu;
        std::int32_t airplanes;
    };
    // "Escort" has no "_": the whole name is the country, which nobody is;
    // the main menu takes every name not of the USA for Japan's.  Japan's
    // carrier brings an air group of three fighters and a scout.
    const Case cases[] = {
        {"Escort_usa", false, 6}, {"Escort_japan", false, 8}, {"Escort", false, 0},
        {"Escort_usa", true, 6},  {"Escort", true, 8},
    };
    // Each type gets two carriers. A carrier of the USA brings three aircraft, which gives 6, and
    // one of Japan brings four, which gives 8. Without a known country there is no air group to
    // add, but the carriers still count as ships.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + (c.mainMenu ? " in the main menu" : ""));
        SLFormationSampleWorld world;
        world.host.mainMenu = c.mainMenu;
        addCreationPrototype(world, c.type, {{"Carrier", false, 2}});
        const FormationTemplate& escort = world.formations->getFormationTemplate(c.type);
        EXPECT_EQ(2, escort.mShipTotal);
        EXPECT_EQ(c.airplanes, escort.mAirplaneTotal);
    }
}

// The line that names the prototype itself adds nothing, so only its own tanker counts. The line's
// count of 2 does not double the error.
TEST(SLFormationManagerCreation, aTemplateThatHoldsItselfStopsWithOneError)
{
    SLFormationSampleWorld world;
    addCreationPrototype(world, "Loop_usa", {{"Loop_usa", true, 2}, {"Tanker", false, 1}});
    const FormationTemplate& loop = world.formations->getFormationTemplate("Loop_usa");
    EXPECT_EQ(1, loop.mShipTotal);
    int errors = 0;
    for (const std::string& line : world.env.log.lines)
        errors += line.find("SLFormationManager::getFormationTemplate: the contents of 'Loop_usa'") != std::string::npos;
    EXPECT_EQ(1, errors);
}

namespace
{
// The campaign's save of a sample world that has built the carrier group's
// template, and that template.
ObjectAttributeRef savedWithCarrierTemplate(FormationTemplate& built)
{
    const ObjectAttributeRef campaign = makeObjectAttribute("Campaign");
    SLFormationSampleWorld world;
    const std::uint64_t before = world.random.getState();
    // Copies the template, because the world and its cache are gone when this function returns.
    built = world.formations->getFormationTemplate("Cruiser_Group_usa");
    // The carrier's modification was drawn for: a loaded campaign must not
    // draw for it again.
    EXPECT_NE(before, world.random.getState());
    world.formations->save(campaign);
    return campaign;
}

// The saved "Templates" as text; empty when there are none.
std::string templatesText(const ObjectAttributeRef& campaign)
{
    // Passing false only looks the section up, so it may be null, and reading does not add an
    // empty section to the campaign.
    const ObjectAttributeRef section = getChildObject(campaign, SLFormationManager::SECTION, false);
    const AttributeRef templates = section ? section->getChild("Templates") : AttributeRef();
    return templates ? QMCC::saveTreeToText(templates) : std::string();
}

// Saves into a fresh campaign, so the text shows what the manager holds and nothing left from an
// earlier save.
std::string savedTemplates(const SLFormationManager& manager)
{
    const ObjectAttributeRef campaign = makeObjectAttribute("Campaign");
    manager.save(campaign);
    return templatesText(campaign);
}
}

TEST(SLFormationManagerCreation, aLoadedManagerKeepsTheSavedTemplatesAndDrawsNothingForThem)
{
    FormationTemplate built;
    const ObjectAttributeRef campaign = savedWithCarrierTemplate(built);
    SLFormationSampleWorld world;
    ASSERT_TRUE(world.formations->load(campaign));
    // Read after the load, so it measures only what getFormationTemplate draws. An unchanged state
    // means the saved template was used.
    const std::uint64_t before = world.random.getState();
    const FormationTemplate& loaded = world.formations->getFormationTemplate("Cruiser_Group_usa");
    EXPECT_EQ(before, world.random.getState());
    EXPECT_EQ(built.mShipTotal, loaded.mShipTotal);
    EXPECT_EQ(built.mAirplaneTotal, loaded.mAirplaneTotal);
    EXPECT_EQ(built.mUnitCounts, loaded.mUnitCounts);
    // Makes sure the comparison below is not between two empty strings.
    EXPECT_NE("", templatesText(campaign));
    EXPECT_EQ(templatesText(campaign), savedTemplates(*world.formations));
}

// An entry whose unit counts are missing or of the wrong type is dropped and built again on
// demand. An entry with only a damaged total is kept, and that total reads as 0.
TEST(SLFormationManagerCreation, aDamagedSavedTemplateIsBuiltAgainOrReadAsFarAsItGoes)
{
    struct Case
    {
        const char* what;
        // Damages the saved "Cruiser_Group_usa" entry of "Templates".
        std::function<void(const ObjectAttributeRef&)> damage;
        bool builtAgain;
        std::int32_t shipTotal;
    };
    const Case cases[] = {
        {"no unit counts", [](const ObjectAttributeRef& entry) { entry->removeChild("UnitCounts"); }, true, 7},
        {"unit counts that are text",
         [](const ObjectAttributeRef& entry) {
             // The old attribute goes first, so the name is left with the text value only.
             entry->removeChild("UnitCounts");
             writeChildValue<StringAttribute>(entry, "UnitCounts", "3");
         },
         true, 7},
        {"a ship total that is text",
         [](const ObjectAttributeRef& entry) {
             entry->removeChild("ShipTotal");
             // The text "7" is not converted to a number, which is why this case expects 0.
             writeChildValue<StringAttribute>(entry, "ShipTotal", "7");
         },
         false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FormationTemplate built;
        const ObjectAttributeRef campaign = savedWithCarrierTemplate(built);
        const ObjectAttributeRef templates =
            getChildObject(getChildObject(campaign, SLFormationManager::SECTION, false), "Templates", false);
        ASSERT_TRUE(templates);
        c.damage(getChildObject(templates, "Cruiser_Group_usa", false));
        SLFormationSampleWorld world;
        ASSERT_TRUE(world.formations->load(campaign));
        EXPECT_TRUE(world.env.log.contains("SLFormationManager::load"));
        const std::uint64_t before = world.random.getState();
        const FormationTemplate& loaded = world.formations->getFormationTemplate("Cruiser_Group_usa");
        // Building the template draws a modification for the carrier, so a changed state proves
        // that it was built again.
        EXPECT_EQ(c.builtAgain, before != world.random.getState());
        EXPECT_EQ(c.shipTotal, loaded.mShipTotal);
        // Holds in both outcomes: the counts are either computed anew from the same parameters or
        // read from the undamaged part of the entry.
        EXPECT_EQ(built.mUnitCounts, loaded.mUnitCounts);
    }
}
