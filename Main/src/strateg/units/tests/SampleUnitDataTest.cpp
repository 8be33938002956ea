#include "GuiTextLocalizer.h"
#include "QMCC.h"
#include "SLHelpers.h"
#include "SLMen.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "SLUnit.h"
#include "SLUnitTestSupport.h"
#include "StringTable.h"
#include "TextTable.h"
#include "TrackedObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

namespace
{
// Reads the whole file in binary mode, so line ends and encoded text arrive unchanged. A file that
// cannot be opened gives an empty string and no error here; the failure shows up later, in
// whatever uses the text.
std::string readSampleFile(const std::string& path)
{
    std::ifstream in(std::string(QM_DATA_DIR) + "/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The counterpart of SLUnitTestWorld for the real sample data; it has no random stream of its own.
// The members are declared in the order they depend on each other, so the manager is destroyed
// before the host and the environment.
struct SampleUnitWorld
{
    SampleUnitWorld() : host(readSampleFile("arch0000/params/GameParams.xml"))
    {
        // Goes in before the manager is created, so the rack file is there whenever the manager
        // first asks for it.
        env.provider.resources["sample_fighter_rack.qmu"] = readSampleFile("arch0000/units/sample_fighter_rack.qmu");
        manager = std::make_unique<SLUnitManager>();
    }
    ScriptTestEnvironment env;
    SLUnitTestHost host;
    std::unique_ptr<SLUnitManager> manager;
};
}

TEST(SampleUnitData, FighterRackVariants)
{
    SampleUnitWorld world;
    // Asserted before the next line dereferences the pointer, so a missing rack ends the test
    // instead of crashing it.
    ASSERT_NE(world.manager->findRack("SampleFighter", 1), nullptr);
    EXPECT_EQ(*world.manager->findRack("SampleFighter", 1), (SLUnitManager::Rack{{"sample_bomb", 3.0f}}));
    ASSERT_NE(world.manager->findRack("SampleFighter", 2), nullptr);
    EXPECT_EQ(*world.manager->findRack("SampleFighter", 2), (SLUnitManager::Rack{{"DropFuelTank", 1.0f}}));
    // A variant number the rack file lacks gives null, not an empty rack or a neighbouring
    // variant.
    EXPECT_EQ(world.manager->findRack("SampleFighter", 7), nullptr);
}

TEST(SampleUnitData, SampleModelsBuildUnits)
{
    SampleUnitWorld world;
    const ObjectAttributeRef params = world.host.params;
    // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a lambda
    // that returns a unit. The path in the message tells which model failed.
    auto make = [&](const std::string& path) {
        const std::int32_t id = world.manager->createUnit(
            path, getAttributeByPath<ObjectAttribute>(params, AttributePath(path + ".Prototype"), false));
        EXPECT_GE(id, 0) << path;
        return world.manager->getUnit(id);
    };
    const SLUnitManager::UnitRef cruiser = make("Ships.SampleCruiser");
    // Compared with a tolerance because the speed is a float with a fractional value, which need
    // not match the literal bit for bit.
    EXPECT_NEAR(cruiser->getSpeed(), 55.56f, 0.001f);
    EXPECT_EQ(cruiser->getNameId(), "IDS_ShipName_Astoria");
    EXPECT_EQ(cruiser->getTypeClass(), "Warship");
    EXPECT_FLOAT_EQ(cruiser->getAmmoTemplate().at("sample_shell_HE"), 300.0f);
    EXPECT_TRUE(make("Ships.SampleTanker")->isTanker());
    EXPECT_TRUE(make("Ships.SampleTransport")->isTransport());
    EXPECT_EQ(make("Ships.SampleSubmarine")->getTypeClass(), "Submarine");
    const SLUnitManager::UnitRef fighter = make("Airplanes.SampleFighter");
    EXPECT_TRUE(fighter->isAirplane());
    EXPECT_FLOAT_EQ(fighter->getFuel(), 6.0f);
    EXPECT_EQ(world.manager->getUnitIconName("Ships.SampleCruiser"), "SL/Units/Icons_Cruiser");
}

TEST(SampleUnitData, ModificationFileHoldsThePrototypes)
{
    // Restored from the disk path itself, so this test needs neither a host nor a provider.
    const ObjectAttributeRef tree(QMCC::restoreObject(std::string(QM_DATA_DIR) + "/arch0000/units/OEModifications.xml"));
    ASSERT_TRUE(tree);
    for (const char* path : {"Ships.SampleCruiser.Prototype", "Ships.SampleTanker.Prototype",
                             "Ships.SampleTransport.Prototype",
                             "Ships.SampleSubmarine.Prototype", "Airplanes.SampleFighter.Prototype",
                             "Airplanes.SampleFighter.ai_43"})
        EXPECT_TRUE(getAttributeByPath<ObjectAttribute>(tree, AttributePath(path), false)) << path;
}

// The computer buys the types its war profiles want from the newest
// variant it may build: each such type has a prototype of the country, with
// its year, and a computer variant of 1943 in the modification file.
TEST(SampleUnitData, EveryTypeAProfileWantsHasADatedPrototypeWithAComputerVariant)
{
    SampleUnitWorld world;
    const ObjectAttributeRef params = world.host.params;
    const ObjectAttributeRef editor(QMCC::restoreObject(std::string(QM_DATA_DIR) + "/arch0000/units/OEModifications.xml"));
    const ObjectAttributeRef profiles = getChildObject(params, "WarProfile", false);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(profiles);
    // Finds the highest Num among the types. The profiles are measured against it, so a type added
    // to the parameters later also demands a new profile entry.
    std::int32_t greatestType = 0;
    const ObjectAttributeRef types = getChildObject(params, "UnitsType", false);
    for (auto type = types->childrenBegin(); type != types->childrenEnd(); ++type)
        greatestType = std::max(greatestType, getIntAttribute(ObjectAttributeRef(type->second), "Num", 0));
    const std::pair<const char*, std::int32_t> countries[] = {{"usa", 1}, {"japan", 2}};
    for (const auto& [player, country] : countries)
        for (const char* suffix : {"_A", "_D"})
        {
            const ObjectAttributeRef profile = getChildObject(profiles, std::string(player) + suffix, false);
            ASSERT_TRUE(profile) << player << suffix;
            // An entry for every type number, the greatest included.
            EXPECT_GT(std::int32_t(profile->childCount()), greatestType) << player << suffix;
            for (auto entry = profile->childrenBegin(); entry != profile->childrenEnd(); ++entry)
            {
                // An entry with no Amount, or with 0, is not wanted and needs no model behind it.
                if (getIntAttribute(ObjectAttributeRef(entry->second), "Amount", 0) <= 0)
                    continue;
                // Entries are named by their type number, so the key is converted to look the type
                // up; a name that does not start with a number would make std::stoi throw.
                const std::string type = world.manager->getTypeName(std::stoi(entry->first));
                ASSERT_FALSE(type.empty()) << player << suffix << " wants type " << entry->first;
                // Kind names the table in the parameters that holds the models of this type.
                const std::string kind = getStringAttribute(getChildObject(types, type, false), "Kind", "");
                bool offered = false;
                const ObjectAttributeRef models = getChildObject(params, kind, false);
                // When the table is missing, the condition tests models first, so the default
                // iterator is never compared. The loop then does not run, offered stays false and
                // the check below reports the type.
                for (auto model = models ? models->childrenBegin() : AttributeMap::const_iterator();
                     models && model != models->childrenEnd(); ++model)
                {
                    const ObjectAttributeRef node(model->second);
                    // A model lacking either attribute reads as -1 and matches no profile. The
                    // rest of the body therefore sees just the models of the wanted type that
                    // belong to this country.
                    if (getIntAttribute(node, "Type", -1) != std::stoi(entry->first)
                        || getIntAttribute(node, "Country", -1) != country)
                        continue;
                    // Every matching model must have a year, even after another one has already
                    // supplied the variant.
                    EXPECT_TRUE(node->getChild("Year")) << kind << "." << model->first;
                    // One variant is enough: once offered is true it stays true and the lookup is
                    // skipped. The model comes from the parameters, but its ai_43 variant is
                    // sought in the modification file.
                    offered = offered
                              || getAttributeByPath<ObjectAttribute>(editor,
                                                                     AttributePath(kind + "." + model->first + ".ai_43"),
                                                                     false);
                }
                EXPECT_TRUE(offered) << player << suffix << " wants " << type << " but has no variant ai_43 of it";
            }
        }
}

TEST(SampleUnitData, PersonsTwoPerCountryWithTheirTexts)
{
    SampleUnitWorld world;
    world.env.provider.resources["StrategLevel.st"] = readSampleFile("arch0000/gui/StrategLevel.st");
    world.env.provider.resources["StrategLevel.tt"] = readSampleFile("arch0000/gui/StrategLevel.tt");
    const StringTable strings("res://StrategLevel.st", false);
    const TextTable texts("res://StrategLevel.tt", false);
    SLPersonManager persons(getChildObject(world.host.params, "Persons", false));
    for (std::uint8_t country : {1, 2})
    {
        TrackedObject found;
        persons.collectByCountry(country, found);
        // The count is streamed as an int, because a std::uint8_t would print as a character.
        ASSERT_EQ(found.size(), 2u) << int(country);
        for (const SLPerson* person : found.getTargetsAs<SLPerson>())
        {
            SCOPED_TRACE(person->getName());
            for (const char* rating : {"Experience", "Charisma", "Mood", "Intellect"})
                EXPECT_GT(person->getRating(rating), 0) << rating;
            EXPECT_FALSE(getStringAttribute(person->getDataNode(), "Picture", "").empty());
            // Rank holds a key of the string table, not the text itself, so the key must exist
            // there.
            EXPECT_TRUE(strings.has(getStringAttribute(person->getDataNode(), "Rank", "")));
            // The person's name serves as the key of the text in the other table.
            EXPECT_FALSE(texts.getString(person->getName()).empty());
        }
    }
}

TEST(SampleUnitData, TextsOfStatusesNamesAndMessages)
{
    SampleUnitWorld world;
    world.env.provider.resources["StrategLevel.st"] = readSampleFile("arch0000/gui/StrategLevel.st");
    world.env.provider.resources["StrategLevel_Spec.st"] = readSampleFile("arch0000/gui/StrategLevel_Spec.st");
    world.env.provider.resources["StrategLevel.tt"] = readSampleFile("arch0000/gui/StrategLevel.tt");
    world.env.provider.resources["GUI.st"] = readSampleFile("arch0000/gui/GUI.st");
    const StringTable strings("res://StrategLevel.st", false);
    // Checks that the keys exist, not what they say, so the wording can change freely.
    for (const char* key : {"IDS_FT_None", "IDS_FT_Loading", "IDS_FT_Unloading", "IDS_Status_Loading_Unloading",
                            "IDS_ChangeAmmoStatus", "IDS_ChangeModificationStatus", "Rest", "IDS_TheoryTraining",
                            "IDS_ShootingTraining", "IDS_HardTraining", "IDS_Scouting", "IDS_ShipName_Astoria"})
        EXPECT_TRUE(strings.has(key)) << key;
    const StringTable messages("res://StrategLevel_Spec.st", false);
    // The messages must keep the %name% placeholder; without it there is no spot in the text for
    // the person's name.
    for (const char* key : {"IDS_MSG_OnPersonDeath", "IDS_MSG_OnPersonMissing"})
        EXPECT_NE(utf16ToUtf8(messages.get(key)).find("%name%"), std::string::npos) << key;
    EXPECT_TRUE(StringTable("res://GUI.st", false).has("BP_YEAR"));
    const TextTable texts("res://StrategLevel.tt", false);
    // The titles of the sample battles' models, which the battle placer's
    // list shows whether or not a campaign runs.
    const std::pair<const char*, const char*> titles[] = {{"SampleCruiser", "Sample cruiser"},
                                                          {"SampleCarrier", "Sample carrier"},
                                                          {"SampleDestroyer", "Sample destroyer"},
                                                          {"SampleFighter", "Sample fighter"}};
    for (const auto& [model, title] : titles)
        EXPECT_EQ(utf16ToUtf8(texts.getString(model)), title) << model;
}

TEST(SampleUnitData, CrewsTrainingModificationsAndCarrier)
{
    SampleUnitWorld world;
    // The host answers from this map and not from the data files, so the model's title has to be
    // supplied for the modification title checked below.
    world.host.texts = {{"SampleCruiser", "Sample cruiser"}};
    const ObjectAttributeRef params = world.host.params;
    // Takes the modification as well, so one model can be built as its prototype, a computer
    // variant or a custom one.
    auto make = [&](const std::string& path, const std::string& modification) {
        const std::int32_t id = world.manager->createUnit(
            path, getAttributeByPath<ObjectAttribute>(params, AttributePath(path + "." + modification), false));
        EXPECT_GE(id, 0) << path << "." << modification;
        return world.manager->getUnit(id);
    };
    const SLUnitManager::UnitRef cruiser = make("Ships.SampleCruiser", "Prototype");
    cruiser->assignCrew(true, 0, -1.0f);
    EXPECT_EQ(cruiser->getMen().getKindCount(2), 7);
    EXPECT_EQ(cruiser->getMen().getKindCount(3), 1);
    EXPECT_TRUE(cruiser->getMen().canTrain("Theory"));
    // A dated variant is titled by model and year. The expected text takes the word for the year
    // from getGuiText as well, so the check holds whatever that call gives in this environment.
    EXPECT_EQ(utf16ToUtf8(make("Ships.SampleCruiser", "Sample_ai43")->getModificationTitle()),
              "Sample cruiser (1943 " + utf16ToUtf8(getGuiText("BP_YEAR")) + ")");
    // This modification has a title of its own, which replaces the model's name and year
    // altogether.
    EXPECT_EQ(utf16ToUtf8(make("Ships.SampleCruiser", "Custom_1")->getModificationTitle()), "Sea Raven");

    const SLUnitManager::UnitRef carrier = make("Ships.SampleCarrier", "Prototype");
    EXPECT_FALSE(carrier->isAirplane());
    // Nothing has been put aboard yet, so the free places are the carrier's full number.
    EXPECT_EQ(carrier->getFreeAirplanePlaces(), 20);
    // The carrier names its air group by a key, which must lead to an entry under Formations.
    const std::string airgroup = carrier->getAirgroupTemplate();
    EXPECT_TRUE(getAttributeByPath<ObjectAttribute>(params, AttributePath("Formations." + airgroup), false))
        << airgroup;
    EXPECT_TRUE(getAttributeByPath<ObjectAttribute>(params, AttributePath("Formations.TransUnitFormation"), false));
}

// A saved unit names its table through the model's type; a sample ship
// whose model the type table does not list would vanish on load.
TEST(SampleUnitData, sampleShipsOfTheUsaSurviveASaveAndLoad)
{
    SampleUnitWorld world;
    // The prototypes come from the manager's own list of modifications, not from the parameter
    // tree.
    const ObjectAttributeRef ships = getChildObject(world.manager->getAvailableModifications(0), "Ships", true);
    const char* models[] = {"SampleCruiser", "SampleDestroyer", "SampleTanker", "SampleSubmarine", "SampleCarrier"};
    for (const char* model : models)
    {
        const ObjectAttributeRef prototype = getChildObject(getChildObject(ships, model, true), "Prototype", true);
        ASSERT_GE(world.manager->createUnit(std::string("Ships.") + model, prototype), 0) << model;
    }
    const ObjectAttributeRef root = makeObjectAttribute("Save");
    ASSERT_TRUE(world.manager->save(root));
    // Reset on its own line first: a plain assignment would construct the new manager while the
    // old one still lived. It also ensures that the units checked below come from the saved tree
    // and not from the old manager.
    world.manager.reset();
    world.manager = std::make_unique<SLUnitManager>();
    ASSERT_TRUE(world.manager->load(root));
    std::vector<SLUnitManager::UnitRef> units;
    world.manager->getAllUnits(units);
    // Must hold before the loop, which uses one index for both lists. A ship lost on load shows up
    // here as a smaller count.
    ASSERT_EQ(std::size(models), units.size());
    for (std::size_t i = 0; i < units.size(); ++i)
    {
        // Also checks the order: the loaded units must come back in the order in which they were
        // created.
        EXPECT_EQ(models[i], units[i]->getModelName());
        EXPECT_FALSE(units[i]->isAirplane()) << models[i];
    }
}

// The campaign builds its aircraft from the modification file, not from the
// parameters: a prototype there without a tank makes aircraft that fall from
// the sky on their first minute aloft.
TEST(SampleUnitData, sampleFighterOfTheModificationFileHasATank)
{
    SampleUnitWorld world;
    const ObjectAttributeRef tree(QMCC::restoreObject(std::string(QM_DATA_DIR) + "/arch0000/units/OEModifications.xml"));
    ASSERT_TRUE(tree);
    for (const char* variant : {"Airplanes.SampleFighter.Prototype", "Airplanes.SampleFighter.ai_43"})
    {
        const ObjectAttributeRef modification = getAttributeByPath<ObjectAttribute>(tree, AttributePath(variant), false);
        ASSERT_TRUE(modification) << variant;
        // The model path is the usual one, but the modification node comes from the file, so the
        // tank must be found in that node or in the model's parameters.
        const std::int32_t id = world.manager->createUnit("Airplanes.SampleFighter", modification);
        ASSERT_GE(id, 0) << variant;
        EXPECT_GT(world.manager->getUnit(id)->getMaxFuel(), 0.0f) << variant;
    }
}

// A base arms an aircraft through its hold: each of the sample side's
// strike aircraft has one, and it takes the whole loadout its rack wants.
TEST(SampleUnitData, sampleStrikeAircraftHaveRoomForTheirLoadout)
{
    SampleUnitWorld world;
    const ObjectAttributeRef params = world.host.params;
    for (const char* model : {"Airplanes.SampleFighter", "Airplanes.SampleHeavyBomber"})
    {
        SCOPED_TRACE(model);
        const std::int32_t id = world.manager->createUnit(
            model, getAttributeByPath<ObjectAttribute>(params, AttributePath(std::string(model) + ".Prototype"), false));
        ASSERT_GE(id, 0);
        const SLUnitManager::UnitRef unit = world.manager->getUnit(id);
        ASSERT_NE(nullptr, unit->getCargoHold());
        float loadout = 0.0f;
        // Sums the weight of the loadout. The amount of the entry Ammo is already a weight and is
        // added as it is; any other amount is a count, multiplied by the ammo's Weight. Three
        // bombs of weight 250 would add 750, while an Ammo entry of 120 adds 120.
        for (const auto& [name, amount] : unit->getAmmoTemplate())
            loadout += name == "Ammo" ? amount
                                      : amount * getFloatAttribute(getAttributeByPath<ObjectAttribute>(
                                                                       params, AttributePath("Ammos." + name), false),
                                                                   "Weight", 0.0f);
        // Without this check, an empty template or missing weights would give 0, and any hold
        // would pass the next line.
        EXPECT_GT(loadout, 0.0f);
        EXPECT_GE(unit->getCargoHold()->getCapacity(), loadout);
    }
}

// Every model of the modification file that the campaign can make carries a
// type, and the table by type must list it under that type: a model left out
// is logged as an error each time one is made.
TEST(SampleUnitData, everyModelOfTheModificationFileIsListedUnderItsType)
{
    SampleUnitWorld world;
    const ObjectAttributeRef params = world.host.params;
    const ObjectAttributeRef tree(QMCC::restoreObject(std::string(QM_DATA_DIR) + "/arch0000/units/OEModifications.xml"));
    ASSERT_TRUE(tree);
    std::int32_t made = 0;
    for (const char* kind : {"Ships", "Airplanes"})
    {
        const ObjectAttributeRef groups = getChildObject(tree, kind, false);
        ASSERT_TRUE(groups) << kind;
        for (auto group = groups->childrenBegin(); group != groups->childrenEnd(); ++group)
        {
            const std::string model = std::string(kind) + "." + group->first;
            const ObjectAttributeRef typeNode = getAttributeByPath<ObjectAttribute>(params, AttributePath(model), false);
            // Groups the parameters do not know, or know without a type, are passed over; the
            // count at the end keeps this from hiding an empty run.
            if (!typeNode || !typeNode->getChild("Type"))
                continue;
            SCOPED_TRACE(model);
            // Cleared for each model, so a message found below belongs to the unit made in this
            // round.
            world.env.log.lines.clear();
            const ObjectAttributeRef prototype = getChildObject(ObjectAttributeRef(group->second), "Prototype", false);
            ASSERT_TRUE(prototype);
            const std::int32_t id = world.manager->createUnit(model, prototype);
            ASSERT_GE(id, 0);
            ++made;
            // The table a model stands in must agree with what the unit says of itself: Airplanes
            // gives aircraft and Ships does not.
            EXPECT_EQ(std::string(kind) == "Airplanes", world.manager->getUnit(id)->isAirplane());
            EXPECT_FALSE(world.env.log.contains("is missing from \"UnitsByType\""));
        }
    }
    // Guards against a loop that skipped nearly everything and so checked nothing.
    EXPECT_GE(made, 10);
}

// An aircraft takes the rounds for its guns from the "AmmoWeight" of its
// modification: every variant of the fighter that the campaign builds must
// carry some, or it meets every enemy in the air unable to fire.
TEST(SampleUnitData, sampleFighterOfTheModificationFileArmsItsGuns)
{
    SampleUnitWorld world;
    const ObjectAttributeRef tree(QMCC::restoreObject(std::string(QM_DATA_DIR) + "/arch0000/units/OEModifications.xml"));
    const ObjectAttributeRef variants = getAttributeByPath<ObjectAttribute>(tree, AttributePath("Airplanes.SampleFighter"), false);
    ASSERT_TRUE(variants);
    // Walks every child of the fighter's group, so a variant added to the file is tested without a
    // change here.
    for (auto variant = variants->childrenBegin(); variant != variants->childrenEnd(); ++variant)
    {
        SCOPED_TRACE(variant->first);
        const std::int32_t id = world.manager->createUnit("Airplanes.SampleFighter", ObjectAttributeRef(variant->second));
        ASSERT_GE(id, 0);
        const SLUnitManager::UnitRef fighter = world.manager->getUnit(id);
        ASSERT_NE(nullptr, fighter->getCargoHold());
        // The rounds are read after this call, so the checks below see what refilling put aboard,
        // not the state the unit was created in.
        fighter->refill(false, true, true);
        // Rules out the case where both amounts are 0 and the comparison below would hold for an
        // unarmed fighter.
        EXPECT_GT(fighter->getAirGunsAmmo(), 0.0f);
        EXPECT_FLOAT_EQ(fighter->getAmmoWeight(), fighter->getAirGunsAmmo()) << "the hold takes its rounds in full";
    }
}
