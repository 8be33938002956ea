/*
 * Drives a unit manager from a template name to a finished unit: the file name is looked up in the
 * game parameters, the template is read and stored, its type picks the class, and the unit gets
 * its parameter record and its parent. The fixture supplies the game parameters and configuration,
 * a provider that notes which resources were asked for, a log and a scene. Tests call make()
 * before they use the manager, while the static lookups need only the host's parameters. What is
 * read stays stored beyond one manager, so counts of reads and log lines hold only for template
 * names no other test has used. Positions in the random table and node counts serve as proof that
 * something was or was not built.
 */
#include "OgreExt/Math.h"
#include "TLDefaultUnit.h"
#include "TLProjectorUnit.h"
#include "TLRadarUnit.h"
#include "TLAirUnit.h"
#include "TLAirstripUnit.h"
#include "TLShip.h"
#include "TLTorpedoUnit.h"
#include "TLUnitTemplateInfo.h"
#include "UnitManagerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using TLUnitTemplatesTest = UnitManagerFixture;

// Creates the missing nodes along a dotted path such as "Ships.FnShip.QMU". A second call on the
// same path overwrites the value, which the tests of remembered results rely on.
void setText(const ObjectAttributeRef& root, const std::string& path, const std::string& value)
{
    root->getOrCreateByPath(AttributePath(path), ATTR_STRING)->fromString(value);
}

// The cast is unchecked, so the path must be new or already hold an integer.
void setInteger(const ObjectAttributeRef& root, const std::string& path, std::int32_t value)
{
    static_cast<IntegerAttribute*>(root->getOrCreateByPath(AttributePath(path), ATTR_INTEGER).get())->setValue(value);
}

// An empty type gives no Flags object at all rather than an empty Type, so the "" case stands for
// a template that says nothing of its kind.
std::string typed(const std::string& type)
{
    return type.empty() ? std::string() : "<object name=\"Flags\"><string name=\"Type\" value=\"" + type + "\"/></object>";
}
}

// Every test names its templates apart: file names, failures and basic
// parameters are remembered for the whole program.

TEST_F(TLUnitTemplatesTest, fileNameComesFromTheFirstGameParameterEntry)
{
    const ObjectAttributeRef& gp = host.gameParams;
    // With no section given, Ships comes before Airplanes and Airplanes before Ammos: FnShip is in
    // the first two and gives "ship_file", FnPlane is in the last two and gives "plane_only".
    setText(gp, "Ships.FnShip.QMU", "ship_file");
    setText(gp, "Airplanes.FnShip.QMU", "plane_file");
    setText(gp, "Airplanes.FnPlane.QMU", "plane_only");
    setText(gp, "Ammos.FnPlane.QMU", "ammo_file");
    setText(gp, "Ammos.FnAmmo.QMU", "ammo_only");
    setText(gp, "Ammos.FnSection.QMU", "section_ammo");
    setText(gp, "Ships.FnSection.QMU", "section_ship");
    // An empty QMU does not count as an answer; the search goes on to QMU_File in the same entry.
    setText(gp, "Ships.FnFile.QMU", "");
    setText(gp, "Ships.FnFile.QMU_File", "by_qmu_file");
    setText(gp, "Ships.FnMesh.Mesh_or_QMU", "by_mesh");
    // Here nothing follows the empty QMU, so the lookup falls back to the name as it was asked
    // for.
    setText(gp, "Ships.FnEmpty.QMU", "");
    struct Case
    {
        const char* name;
        const char* section;
        const char* file;
    };
    // "fnShip" reaches the entry FnShip although its first letter differs. A named section is not
    // widened to the others: FnSection is missing from Airplanes and comes back unchanged, though
    // Ships and Ammos both have it. The fallback keeps the caller's spelling, hence "fnEmpty" and
    // not "FnEmpty".
    const Case cases[] = {
        {"FnShip", "", "ship_file"},           {"fnShip", "", "ship_file"},
        {"FnPlane", "", "plane_only"},         {"FnAmmo", "", "ammo_only"},
        {"FnSection", "Ammos", "section_ammo"}, {"FnSection", "Airplanes", "FnSection"},
        {"FnFile", "", "by_qmu_file"},         {"FnMesh", "", "by_mesh"},
        {"fnEmpty", "", "fnEmpty"},            {"fnNowhere", "", "fnNowhere"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.file, TLUnitManager::getTemplateFileName(c.name, c.section)) << c.name << " / " << c.section;
    // Served from the cache once looked up, whatever the parameters say now.
    setText(gp, "Ships.FnShip.QMU", "changed");
    EXPECT_EQ("ship_file", TLUnitManager::getTemplateFileName("FnShip", ""));
}

TEST_F(TLUnitTemplatesTest, loadTemplateReadsEachTemplateOnce)
{
    make();
    // The file's name differs from the template's, so the test can tell the resource that is read
    // from the key the template is stored under.
    setText(host.gameParams, "Ships.LtCruiser.QMU", "lt_cruiser_file");
    provider.resources["lt_cruiser_file.qmu"] = treeText("Whatever", "");
    provider.resources["ltlower.qmu"] = treeText("Lower", "");

    EXPECT_TRUE(manager->loadTemplate("LtCruiser", ""));
    const ObjectAttributeRef cruiser = manager->getTemplate("LtCruiser");
    ASSERT_TRUE(cruiser);
    // The stored template bears the name it was asked by, not the "Whatever" written in its file.
    EXPECT_EQ("LtCruiser", cruiser->getName());
    EXPECT_TRUE(manager->loadTemplate("LtCruiser", ""));
    // The second load is answered from the store; a count of 2 would mean that the file was read
    // again.
    EXPECT_EQ(1, provider.timesAsked("lt_cruiser_file.qmu"));

    // No file of the name itself: its lower-case spelling.
    EXPECT_TRUE(manager->loadTemplate("LtLower", ""));
    // Only the last two requests are compared, because the provider's list still holds those of
    // LtCruiser. The exact spelling must come first.
    EXPECT_EQ((std::vector<std::string>{"LtLower.qmu", "ltlower.qmu"}),
              std::vector<std::string>(provider.asked.end() - 2, provider.asked.end()));
    EXPECT_FALSE(manager->loadTemplate("", ""));

    // A second manager finds the store as it was left.
    manager.reset();
    // The template is looked up before the new manager loads anything, so it can only come from
    // what the first manager left behind.
    EXPECT_TRUE(make().getTemplate("LtCruiser"));
    EXPECT_TRUE(manager->loadTemplate("LtCruiser", ""));
    EXPECT_EQ(1, provider.timesAsked("lt_cruiser_file.qmu"));
}

TEST_F(TLUnitTemplatesTest, aMissingTemplateIsTriedOncePerSection)
{
    make();
    EXPECT_FALSE(manager->loadTemplate("LtMissing", ""));
    EXPECT_EQ(1, world.log.countContaining("Can't load unit 'LtMissing'!"));
    // The number of requests so far is the mark to compare with: a remembered failure must add
    // none, while a try in another section must add some.
    const std::size_t reads = provider.asked.size();
    EXPECT_FALSE(manager->loadTemplate("LtMissing", ""));
    EXPECT_EQ(reads, provider.asked.size());
    EXPECT_EQ(1, world.log.countContaining("Can't load unit 'LtMissing'!"));
    // The section is part of what is remembered. The same name under "Ammos" is a new question, so
    // the provider is asked again and a second line is logged.
    EXPECT_FALSE(manager->loadTemplate("LtMissing", "Ammos"));
    EXPECT_LT(reads, provider.asked.size());
    EXPECT_EQ(2, world.log.countContaining("Can't load unit 'LtMissing'!"));
}

TEST_F(TLUnitTemplatesTest, theTemplatesScriptRunsOnceWhenItLoads)
{
    make();
    // The script counts its own runs in a Lua global: the first run turns nil into 1, and a second
    // would leave 2.
    provider.resources["lt_scripted.qmu"] =
        treeText("x", "<string name=\"Script\" value=\"lt_loads = (lt_loads or 0) + 1\"/>");
    provider.resources["lt_broken.qmu"] = treeText("x", "<string name=\"Script\" value=\"this is not lua\"/>");
    EXPECT_TRUE(manager->loadTemplate("lt_scripted", ""));
    EXPECT_TRUE(manager->loadTemplate("lt_scripted", ""));
    EXPECT_EQ(1.0, host.script->getGlobal("lt_loads").getNumber());
    // A script that fails does not fail its template: the load still succeeds, the template is
    // stored, and the error goes to the log.
    EXPECT_TRUE(manager->loadTemplate("lt_broken", ""));
    EXPECT_TRUE(manager->getTemplate("lt_broken"));
    EXPECT_EQ(1, world.log.countContaining("An error has occured while executing script this is not lua"));
}

TEST_F(TLUnitTemplatesTest, aRegisteredNameIsReturnedWithoutBuilding)
{
    make();
    storeTemplate("in_plain");
    storeTemplate("in_other", "bomb");
    const TLUnitRef first = manager->instantiate(world.root(), "in_plain", "InFirst", true);
    ASSERT_TRUE(first);
    const std::size_t nodes = world.scene->nodeCount();
    // Building a unit draws from the synchronised random table. An unchanged position, together
    // with an unchanged node count, shows that nothing was built and thrown away. An extra draw
    // would also shift the numbers of later units.
    const std::uint16_t position = OgreExt::Math::GetRandomPos();
    // The registered unit name wins over the template: "in_other" is a bomb, yet the first unit
    // comes back.
    EXPECT_EQ(first.get(), manager->instantiate(world.root(), "in_other", "InFirst", true).get());
    EXPECT_EQ(nodes, world.scene->nodeCount());
    EXPECT_EQ(position, OgreExt::Math::GetRandomPos());
}

TEST_F(TLUnitTemplatesTest, theKindComesFromTheTemplatesType)
{
    make();
    struct Case
    {
        const char* type;
        std::int32_t kind;
        bool built;
    };
    // Case does not matter, but the whole word must match: "SHIP" gives 0, while "ships" falls to
    // the default kind 3, as does a template without a type. "AIR" and "unit" both give 8.
    const Case cases[] = {
        {"Ship", 0, true}, {"SHIP", 0, true}, {"ship", 0, true}, {"ships", 3, true},
        {"AIR", 8, true},  {"unit", 8, true}, {"bomb", 1, true},  {"", 3, true},
        {"Torpedo", 2, true}, {"groundunit", 11, true}, {"Radar", 5, true}, {"projector", 6, true},
        {"Airstrip", 9, true}, {"Catapulta", 10, true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // A number of its own keeps each case's template apart in the store; a shared name would
        // bring back the first case's type.
        const std::string name = "kind_" + std::to_string(index++);
        const std::string body = typed(c.type);
        provider.resources[name + ".qmu"] = treeText(name, body);
        const std::size_t nodes = world.scene->nodeCount();
        const int errors = world.log.countContaining("cannot be built");
        const std::uint16_t position = OgreExt::Math::GetRandomPos();
        const TLUnitRef unit = manager->instantiate(world.root(), name, "Unit_" + name, true);
        EXPECT_EQ(c.kind, manager->getCurrentKind());
        EXPECT_EQ(c.built, static_cast<bool>(unit));
        EXPECT_EQ(c.built, static_cast<bool>(manager->getUnit("Unit_" + name)));
        if (c.built)
        {
            // Each unit draws twice from the synchronised table, a ship
            // five times more (its waves and its most fires).
            const bool ship = c.kind == 0 || c.kind == 11;
            // A torpedo draws its deaf window besides: one, three or four.
            const auto* torpedo = dynamic_cast<TLTorpedoUnit*>(unit.get());
            EXPECT_EQ(c.kind == 2, torpedo != nullptr);
            const int deafDraws = torpedo == nullptr                                      ? 0
                                  : torpedo->MalfunctionRange == TLTorpedoUnit::NEVER ? 1
                                  : torpedo->ReoperatingRange == TLTorpedoUnit::NEVER ? 3
                                                                                      : 4;
            // A ship moves the position by 7, a plain unit by 2, and a torpedo with both ranges
            // set by 2 + 4 = 6. The sum is cast back to 16 bits so that it wraps past 65535 as the
            // position does.
            EXPECT_EQ(static_cast<std::uint16_t>(position + (ship ? 7 : 2) + deafDraws), OgreExt::Math::GetRandomPos());
            EXPECT_EQ(ship, dynamic_cast<TLShip*>(unit.get()) != nullptr);
            EXPECT_EQ(c.kind == 11, unit->IsGround);
            const auto& active = manager->getActiveUnits();
            const bool plane = c.kind == 8;
            EXPECT_EQ(plane, dynamic_cast<TLAirUnit*>(unit.get()) != nullptr);
            // Ships, planes and torpedoes must be among the active units. The check is one-sided:
            // for the other kinds it demands nothing, and airfields are tested for absence further
            // down.
            const bool runs = ship || plane || torpedo != nullptr;
            EXPECT_TRUE(!runs || std::find(active.begin(), active.end(), unit.get()) != active.end());
            EXPECT_EQ(c.kind == 1 || c.kind == 2 || c.kind == 8 || ship, unit->IsIntersectionUnit);
            EXPECT_EQ(c.kind == 3, dynamic_cast<TLDefaultUnit*>(unit.get()) != nullptr);
            EXPECT_EQ(c.kind == 5, dynamic_cast<TLRadarUnit*>(unit.get()) != nullptr);
            EXPECT_EQ(c.kind == 6, dynamic_cast<TLProjectorUnit*>(unit.get()) != nullptr);
            const auto* airfield = dynamic_cast<TLAirstripUnit*>(unit.get());
            EXPECT_EQ(c.kind == 9 || c.kind == 10, airfield != nullptr);
            if (airfield != nullptr)
            {
                // Only a catapult knows its basing type from the start.
                EXPECT_EQ(c.kind == 10 ? 0 : 3, airfield->AirStripType);
                EXPECT_NE(0u, airfield->Flags & TLUnit::UF_AIRSTRIP);
                EXPECT_EQ(active.end(), std::find(active.begin(), active.end(), unit.get()));
            }
        }
        else
        {
            EXPECT_EQ(nodes, world.scene->nodeCount());
            EXPECT_EQ(position, OgreExt::Math::GetRandomPos());
            EXPECT_EQ(errors + 1, world.log.countContaining("cannot be built"));
            EXPECT_EQ(1, world.log.countContaining("template '" + name + "' asks for unit kind"));
        }
    }
}

TEST_F(TLUnitTemplatesTest, aBuiltUnitHoldsItsTemplatesRecordAndJoinsOnlyWhenAsked)
{
    make();
    writeParams("in_record.xml", "<Icon value=\"Cruiser\"/>");
    provider.resources["in_record.qmu"] = treeText("in_record", "");
    // With false as the last argument the unit is built but not registered: the caller's reference
    // holds it, and the manager does not find it by name.
    const TLUnitRef kept = manager->instantiate(world.root(), "in_record", "InKept", false);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(manager->getUnit("InKept"));
    const TLUnitTemplateInfo* info = TLUnitManager::getTemplateInfo("in_record");
    ASSERT_NE(nullptr, info);
    // The addresses are compared, not the contents: the unit must point at the record the manager
    // keeps rather than at a copy.
    EXPECT_EQ(info, kept->getTemplateParams());
    EXPECT_EQ("Cruiser", info->Icon);
    const TLUnitRef added = manager->instantiate(world.root(), "in_record", "InAdded", true);
    EXPECT_EQ(added.get(), manager->getUnit("InAdded").get());
    // A template without a record of its own shares the default one.
    storeTemplate("in_no_record");
    const TLUnitRef plain = manager->instantiate(world.root(), "in_no_record", "InPlain", false);
    EXPECT_EQ(&TLUnitManager::getDefaultTemplateInfo(), plain->getTemplateParams());
}

TEST_F(TLUnitTemplatesTest, aDroppedUnitLeavesTheIntersectionChecks)
{
    make();
    storeTemplate("in_bomb", "bomb");
    TLUnitRef bomb = manager->instantiate(world.root(), "in_bomb", "Dropped", false);
    // The bomb is active although it was not registered, so the two memberships are separate. This
    // list holds plain pointers and does not keep the unit alive.
    ASSERT_EQ(std::vector<TLUnit*>{bomb.get()}, manager->getActiveUnits());
    // Dropping the reference destroys the unit, which has to take itself off the list, or a
    // dangling pointer would stay there.
    bomb = TLUnitRef();
    EXPECT_TRUE(manager->getActiveUnits().empty());
}

TEST_F(TLUnitTemplatesTest, aMissingTemplateGivesNoUnit)
{
    make();
    EXPECT_FALSE(manager->instantiate(world.root(), "in_nowhere", "Nobody", true));
    EXPECT_EQ(1, world.log.countContaining("Cannot load unit template: in_nowhere"));
}

TEST_F(TLUnitTemplatesTest, subUnitsHangUnderTheirParentAndTakeItsPlayer)
{
    make();
    storeTemplate("in_hull");
    storeTemplate("in_turret");
    const TLUnitRef hull = manager->instantiate(world.root(), "in_hull", "Hull", true);
    // The player is set before the turret is made, so the check below holds whether the turret
    // copies the number or asks its parent.
    hull->PlayerID = 2;
    const TLUnitRef turret = manager->instantiateSubUnit(hull, "in_turret", "Turret", true);
    ASSERT_TRUE(turret);
    EXPECT_EQ(hull->getSceneNode(), turret->getSceneNode()->getParent());
    EXPECT_EQ(hull.get(), turret->Parent);
    // The link runs both ways, and the parent's list must hold the turret exactly once.
    EXPECT_EQ(std::vector<TLUnit*>{turret.get()}, hull->SubUnits);
    EXPECT_EQ(2, turret->getPlayerId());
}

TEST_F(TLUnitTemplatesTest, defaultSoundsFillOnlyWhatIsMissing)
{
    struct Case
    {
        std::int32_t kind;
        const char* engine;
        const char* gun;
    };
    // Ships and planes have built-in sounds of their own; the default kind gets none, and its
    // fields stay empty.
    for (const Case& c : {Case{TLUnitManager::KIND_SHIP, "common/USA/Ship/Engine_normal", "common/USA/Ship/AntiAir"},
                          Case{TLUnitManager::KIND_AIR, "common/USA/Plane/Engine_normal", "common/USA/Plane/Gun2"},
                          Case{TLUnitManager::KIND_DEFAULT, "", ""}})
    {
        SCOPED_TRACE(c.kind);
        TLUnitTemplateInfo info;
        TLUnitManager::applyDefaultSounds(info, c.kind);
        EXPECT_EQ(c.engine, info.EngineSound);
        EXPECT_EQ(c.gun, info.GunSound);
    }
    // A configured sound replaces the built-in gun sound, while an engine sound already in the
    // record is left alone.
    setText(host.config, "Loader.Media.SoundFX.USA.Plane.MachineGun", "guns/Twin");
    TLUnitTemplateInfo plane;
    plane.EngineSound = "own/Engine";
    TLUnitManager::applyDefaultSounds(plane, TLUnitManager::KIND_AIR);
    EXPECT_EQ("own/Engine", plane.EngineSound);
    EXPECT_EQ("guns/Twin", plane.GunSound);
    // The record remembers the choice for the template's later units.
    setText(host.config, "Loader.Media.SoundFX.USA.Plane.MachineGun", "guns/Other");
    TLUnitManager::applyDefaultSounds(plane, TLUnitManager::KIND_AIR);
    EXPECT_EQ("guns/Twin", plane.GunSound);
}

TEST_F(TLUnitTemplatesTest, countryOfAUnitType)
{
    setInteger(host.gameParams, "Ships.CtBoth.Country", 3);
    setInteger(host.gameParams, "Airplanes.CtBoth.Country", 4);
    setInteger(host.gameParams, "Airplanes.CtPlane.Country", 2);
    setText(host.gameParams, "Ships.CtNoValue.QMU", "x");
    struct Case
    {
        const char* type;
        std::int32_t country;
    };
    // CtBoth stands in two sections and Ships wins with 3 over the 4 in Airplanes. "ctPlane" still
    // finds CtPlane. An entry without a Country and a type without an entry both answer 1.
    for (const Case& c : {Case{"CtBoth", 3}, Case{"ctPlane", 2}, Case{"CtNoValue", 1}, Case{"CtNone", 1}})
        EXPECT_EQ(c.country, TLUnitManager::getUnitTypeCountry(c.type)) << c.type;
}

TEST_F(TLUnitTemplatesTest, canonicalTypeNameOfPlanesIsTheGameParametersSpelling)
{
    // A plane entry with an empty QMU must neither match nor end the search.
    setText(host.gameParams, "Airplanes.Zeta.QMU", "");
    setText(host.gameParams, "Airplanes.Fighter.QMU", "Cn_Fighter");
    setText(host.gameParams, "Ships.Boat.QMU", "CN_BOAT");
    struct Case
    {
        const char* templateName;
        std::uint32_t flags;
        const char* canonical;
    };
    // The template name is matched against the QMU values without regard to case, and the spelling
    // found there is returned. This holds for planes alone: without the flag "cn_fighter" stays as
    // it is, and CN_BOAT is not found for a plane because it stands under Ships. A name without a
    // match comes back unchanged.
    const Case cases[] = {
        {"cn_fighter", TLUnit::UF_IS_PLANE, "Cn_Fighter"},
        {"cn_fighter", 0, "cn_fighter"},
        {"cn_boat", TLUnit::UF_IS_PLANE, "cn_boat"},
        {"cn_other", TLUnit::UF_IS_PLANE, "cn_other"},
    };
    for (const Case& c : cases)
    {
        TLUnit unit("Cn", makeObjectAttribute(c.templateName), world.root());
        // The whole flag word is replaced after construction, so whatever the constructor set has
        // no part in the result.
        unit.Flags = c.flags;
        EXPECT_EQ(c.canonical, TLUnitManager::getCanonicalTypeName(unit)) << c.templateName;
    }
}
