/*
 * Breaks a wing off a fighter and checks what becomes of the aircraft and of the wreck that takes
 * the part, first at the break itself and then across a save and a load. One fixture stores the
 * templates and builds fighters from them; a second, derived from it, adds helpers that break the
 * wing and build an empty wreck to load onto. The load tests write a unit to a node, load the node
 * onto another unit fresh from its template and compare the two, or spoil the node first and look
 * for the warning. Wreckage is found by its template name, and the position in the shared random
 * table serves both to count draws and to replay them.
 */
#include "AircraftTestSupport.h"
#include "OgreExt/Math.h"
#include "QMCC.h"
#include "TLUnitController.h"
#include "TLUnitSceneComponent.h"
#include "TreeValues.h"
#include "UnitSaveTestSupport.h"

#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A fighter of a body with a wing that leaves remains and shows its
// damaged mesh when it breaks off, made as the battle makes aircraft.
class AircraftBreakOffTest : public AircraftFixture
{
protected:
    AircraftBreakOffTest()
    {
        for (const char* mesh : {"ac_part.mesh", "ac_remains.mesh", "ac_damaged.mesh"})
            ensureMesh(mesh);
        const ObjectAttributeRef fighter = storeTemplate("bo_fighter", "air");
        // Passing true makes a child that is not there yet, so the path Components, Body,
        // SubComponents, LeftWing grows as it is walked. The keys used here become the names the
        // tests later hand to getComponent.
        const ObjectAttributeRef body = getChildObject(getChildObject(fighter, "Components", true), "Body", true);
        body->createChild(ATTR_STRING, "Type")->fromString("mesh");
        body->createChild(ATTR_STRING, "Mesh")->fromString("ac_part.mesh");
        const ObjectAttributeRef wing = getChildObject(getChildObject(body, "SubComponents", true), "LeftWing", true);
        wing->createChild(ATTR_STRING, "Type")->fromString("mesh");
        wing->createChild(ATTR_STRING, "Mesh")->fromString("ac_part.mesh");
        wing->createChild(ATTR_STRING, "Remains")->fromString("ac_remains.mesh");
        wing->createChild(ATTR_STRING, "Damaged")->fromString("ac_damaged.mesh");
        // Unlike the left wing, this one names no remains and no damaged mesh. It gives the body a
        // second part, so that a load can be tested for losing the right one of two.
        const ObjectAttributeRef right = getChildObject(getChildObject(body, "SubComponents", true), "RightWing", true);
        right->createChild(ATTR_STRING, "Type")->fromString("mesh");
        right->createChild(ATTR_STRING, "Mesh")->fromString("ac_part.mesh");
        // The wreck of a break-off is made from this template. No component is added to it here,
        // so a part found on a wreck has come from the break or from a load.
        storeTemplate("debris_unit");
    }
    TLUnit& fighter(const std::string& name)
    {
        const TLUnitRef unit = manager->instantiate(unitRoot, "bo_fighter", name, true);
        EXPECT_TRUE(unit);
        unit->setPosition(Ogre::Vector3(100, 800, 50));
        unit->Speed = Ogre::Vector3(200, 0, 0);
        return *unit;
    }
    // Walks the manager's own units, so wrecks made by a break and those built directly from the
    // template are both found. The pointers are borrowed: they hold only until the manager removes
    // the unit.
    std::vector<TLUnit*> debrisUnits() const
    {
        std::vector<TLUnit*> found;
        for (const auto& [name, unit] : manager->getUnits())
            if (unit->TemplateName == "debris_unit")
                found.push_back(unit.get());
        return found;
    }
};
} // namespace

TEST_F(AircraftBreakOffTest, aWingBelowZeroHealthFallsAsDeadWreckage)
{
    TLUnit& plane = fighter("bo_a");
    TLUnitComponent* wing = plane.getComponent("LeftWing");
    ASSERT_NE(nullptr, wing);
    wing->mHealth = -5.0;
    // Read after the fighter is built and just before the break, so that only the break's draws
    // are counted. Of the nine expected, two go to the wreck's construction; the other seven are
    // three spin rates, two for the direction, one for the push and one for the delay.
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    wing->destroy(false);
    // The wreck's construction, three spin rates, the direction's angle and
    // deviation, the push and the removal delay.
    EXPECT_EQ(2 + 7, drawsSince(before));
    const std::vector<TLUnit*> debris = debrisUnits();
    ASSERT_EQ(1u, debris.size());
    TLUnit& wreck = *debris[0];
    EXPECT_NE(plane.Name, wreck.Name);
    EXPECT_TRUE(wreck.isDead());
    EXPECT_EQ(controllers->getController("Gravity").get(), wreck.getController());
    // Delay and spin come from the random table, so they are held to a range and not to a value:
    // 20 to 419 covers 400 whole steps, and each spin rate may reach 90 either way.
    EXPECT_GE(wreck.FramesToDestroy, 20);
    EXPECT_LE(wreck.FramesToDestroy, 419);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_LE(std::fabs(wreck.Rotation[axis]), 90.0f) << axis;
    // The component itself changes hands, not a copy of it: the pointer taken from the fighter
    // before the break now names the wreck as its unit, is found there under its old name, and is
    // no longer found on the fighter.
    EXPECT_EQ(&wreck, wing->mUnit);
    EXPECT_EQ(wing, wreck.getComponent("LeftWing"));
    EXPECT_EQ(nullptr, plane.getComponent("LeftWing"));
    EXPECT_NE(0u, wreck.Flags & TLUnit::UF_FULL_DETAIL);
    EXPECT_NE(0u, plane.Flags & TLUnit::UF_FULL_DETAIL);
    // An entity is named from its unit, two slashes and the part, so the remains and the fallen
    // wing can both be a LeftWing in the same scene.
    EXPECT_TRUE(world.scene->hasEntity(plane.Name + "//LeftWing")) << "the remains stay on the fighter";
    EXPECT_TRUE(world.scene->hasEntity(wreck.Name + "//LeftWing")) << "the wreck shows the damaged mesh";
}

// Every shot-down aircraft's body ends so: it is no fault to warn of.
TEST_F(AircraftBreakOffTest, aTopLevelPartStaysWithItsAircraftWithoutAWarning)
{
    TLUnit& plane = fighter("bo_b");
    TLUnitComponent* body = plane.getComponent("Body");
    ASSERT_NE(nullptr, body);
    // Health and call are the same as for the wing, so what differs is only that Body hangs from
    // no other part. It must then stay where it is and make no wreck.
    body->mHealth = -5.0;
    body->destroy(false);
    EXPECT_TRUE(debrisUnits().empty());
    EXPECT_EQ(0, world.log.countContaining("root component"));
    EXPECT_EQ(body, plane.getComponent("Body"));
}

TEST_F(AircraftBreakOffTest, twoRunsBreakOffAlike)
{
    std::vector<std::string> runs;
    for (int run = 0; run < 2; ++run)
    {
        // The table is rebuilt from the same seed for each run. Without this the second run would
        // draw from wherever the first one left off.
        OgreExt::Math::buildRandTable(5);
        TLUnit& plane = fighter("bo_run" + std::to_string(run));
        TLUnitComponent* wing = plane.getComponent("LeftWing");
        ASSERT_NE(nullptr, wing);
        wing->mHealth = -1.0;
        wing->destroy(false);
        const TLUnit* wreck = debrisUnits().back();
        std::ostringstream state;
        // The table position goes into the text as well, so two runs that end with the same motion
        // but drew a different count of numbers still differ. Names are left out, since the two
        // fighters are named differently.
        state << wreck->Speed << wreck->Rotation << wreck->FramesToDestroy << OgreExt::Math::GetRandomPos();
        runs.push_back(state.str());
        // With this wreck gone, the next run's debrisUnits() holds one unit again and back() is
        // sure to be the new one. It comes last because the removal ends the life of what the
        // pointer refers to.
        manager->remove(wreck->Name);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

namespace
{
// A fighter that lost its wing and the wreck that carries the wing, saved
// and loaded onto units built whole from their templates, as a loaded
// battle builds them.
class AircraftBrokenPartsSaveTest : public AircraftBreakOffTest
{
protected:
    // Returns the fighter; the wreck that took the wing stays in the manager, where debrisUnits()
    // finds it.
    TLUnit& wingless(const std::string& name)
    {
        TLUnit& plane = fighter(name);
        TLUnitComponent* wing = plane.getComponent("LeftWing");
        EXPECT_NE(nullptr, wing);
        wing->mHealth = -5.0;
        wing->destroy(false);
        return plane;
    }
    TLUnit& builtWreck(const std::string& name)
    {
        const TLUnitRef unit = manager->instantiate(unitRoot, "debris_unit", name, true);
        EXPECT_TRUE(unit);
        return *unit;
    }
    // Gives null both when the unit has no such part and when the part is no scene component, so
    // one check by the caller covers the two.
    static const TLUnitSceneComponent* scenePart(const TLUnit& unit, const char* name)
    {
        return dynamic_cast<const TLUnitSceneComponent*>(unit.getComponent(name));
    }
};
} // namespace

TEST_F(AircraftBrokenPartsSaveTest, aFighterThatLostItsWingLoadsWithoutItShowingTheRemains)
{
    TLUnit& saved = wingless("bp_saved");
    const ObjectAttributeRef node = writtenUnitNode(saved);
    TLUnit& loaded = fighter("bp_loaded");
    ASSERT_NE(nullptr, loaded.getComponent("LeftWing"));
    // Units and table position are noted once the second fighter stands, so that the load alone is
    // measured. It must take the wing off without going through a real break: that would add a
    // wreck and use up draws, shifting every random number after it.
    const std::size_t units = manager->getUnits().size();
    const std::uint16_t before = OgreExt::Math::GetRandomPos();
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(0, drawsSince(before));
    EXPECT_EQ(units, manager->getUnits().size()) << "the load made a wreck";
    EXPECT_EQ(nullptr, loaded.getComponent("LeftWing"));
    EXPECT_NE(nullptr, loaded.getComponent("Body"));
    EXPECT_TRUE(world.scene->hasEntity(loaded.Name + "//LeftWing")) << "the remains";
    // Saved again, the loaded fighter still knows what it lost.
    const ObjectAttributeRef again = writtenUnitNode(loaded);
    EXPECT_EQ(QMCC::saveTreeToText(getChildObject(node, "LostParts", false)),
              QMCC::saveTreeToText(getChildObject(again, "LostParts", false)));
}

namespace
{
// The wings named from the battle's running count, the left one first, as
// a rack's holders and pieces are named when it is hung: a load hangs them
// again under new names.
std::vector<std::string> nameWingsFromTheCount(TLUnit& plane)
{
    // The names are returned because the parts can no longer be looked up as LeftWing and
    // RightWing afterwards. A missing wing fails the test and leaves the list short, which is why
    // its size is checked before it is indexed.
    std::vector<std::string> names;
    for (const char* wing : {"LeftWing", "RightWing"})
    {
        TLUnitComponent* part = plane.getComponent(wing);
        EXPECT_NE(nullptr, part) << wing;
        if (part == nullptr)
            continue;
        part->rename(QMCC::makeUniqueName(QMCC::NEXT_NAME));
        part->mGeneratedName = true;
        names.push_back(part->mName);
    }
    return names;
}
} // namespace

// The first part the count named broke off; the loaded fighter, whose parts
// the count named anew, loses the same part and gives the other the saved
// name and health, whatever order its parts are walked in.
TEST_F(AircraftBrokenPartsSaveTest, aFighterThatLostAPartNamedFromTheCountLoadsWithoutItAndTheOtherKeepsItsName)
{
    TLUnit& saved = fighter("bp_made_saved");
    const std::vector<std::string> savedNames = nameWingsFromTheCount(saved);
    ASSERT_EQ(2u, savedNames.size());
    // A health unlike the built one marks the surviving wing, so that the check after the load
    // shows the saved record reached the right part.
    saved.getComponent(savedNames[1])->mHealth = 40.0;
    TLUnitComponent* lost = saved.getComponent(savedNames[0]);
    lost->mHealth = -5.0;
    lost->destroy(false);
    ASSERT_EQ(nullptr, saved.getComponent(savedNames[0]));
    const ObjectAttributeRef node = writtenUnitNode(saved);

    TLUnit& loaded = fighter("bp_made_loaded");
    // These wings get fresh names from the count, different from the saved ones, so the load
    // cannot find the lost part by looking up its saved name.
    const std::vector<std::string> builtNames = nameWingsFromTheCount(loaded);
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(0, world.log.countContaining("no part it can lose"));
    std::vector<std::string> parts;
    for (auto part = loaded.componentsBegin(); part != loaded.componentsEnd(); ++part)
        parts.push_back((*part)->mName);
    // The whole list is compared, order included: a wing left under its newly built name, or the
    // wrong wing taken off, would show here.
    EXPECT_EQ((std::vector<std::string>{"Body", savedNames[1]}), parts);
    const TLUnitComponent* kept = loaded.getComponent(savedNames[1]);
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(40.0, kept->mHealth);
    const ObjectAttributeRef again = writtenUnitNode(loaded);
    EXPECT_EQ(QMCC::saveTreeToText(getChildObject(node, "LostParts", false)),
              QMCC::saveTreeToText(getChildObject(again, "LostParts", false)));
}

TEST_F(AircraftBrokenPartsSaveTest, theWreckCarryingTheWingLoadsItWhereItWasAndFallsOnAsTheUnsavedOne)
{
    wingless("bp_carrier");
    ASSERT_EQ(1u, debrisUnits().size());
    // Bound before builtWreck adds a second unit of the same template, after which the list would
    // hold two.
    TLUnit& wreck = *debrisUnits()[0];
    // Ten steps carry the wreck away from the state the break gave it, so the load has a moved and
    // turned wreck to restore.
    for (int i = 0; i < 10; ++i)
        wreck.update();
    const ObjectAttributeRef node = writtenUnitNode(wreck);
    TLUnit& loaded = builtWreck("bp_wreck");
    ASSERT_EQ(nullptr, loaded.getComponent("LeftWing"));
    const std::size_t units = manager->getUnits().size();
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(units, manager->getUnits().size());
    const TLUnitSceneComponent* wing = scenePart(wreck, "LeftWing");
    const TLUnitSceneComponent* carried = scenePart(loaded, "LeftWing");
    ASSERT_NE(nullptr, wing);
    ASSERT_NE(nullptr, carried);
    // The pointers are compared, not the contents: both wings must refer to the same node of the
    // stored template.
    EXPECT_EQ(wing->getTemplateNode().get(), carried->getTemplateNode().get());
    EXPECT_EQ(wing->mHealth, carried->mHealth);
    EXPECT_EQ(wing->mSceneNode->_getDerivedPosition(), carried->mSceneNode->_getDerivedPosition());
    EXPECT_EQ(wing->mSceneNode->_getDerivedOrientation(), carried->mSceneNode->_getDerivedOrientation());
    EXPECT_TRUE(world.scene->hasEntity(loaded.Name + "//LeftWing")) << "the damaged mesh";

    // Each flies its own 200 steps from the same place in the table.
    const std::uint16_t start = OgreExt::Math::GetRandomPos();
    // The first wreck's path is recorded whole before the second one moves. Stepping them in turn
    // would share out the draws of the one table between them, and neither would see the numbers
    // it gets alone.
    std::vector<std::pair<Ogre::Vector3, Ogre::Quaternion>> unsaved;
    for (int i = 0; i < 200; ++i)
    {
        wreck.update();
        unsaved.emplace_back(wreck.getPosition(), wreck.getOrientation());
    }
    OgreExt::Math::SetRandomPos(start);
    for (int i = 0; i < 200; ++i)
    {
        loaded.update();
        ASSERT_EQ(unsaved[i].first, loaded.getPosition()) << "step " << i;
        ASSERT_EQ(unsaved[i].second, loaded.getOrientation()) << "step " << i;
    }
    // Two wrecks that both hung still would also agree at every step, so the fall itself is
    // checked.
    EXPECT_LT(loaded.getPosition().y, unsaved.front().first.y) << "the wreck falls";
}

// A saved battle is outside input: what names no part, or a part the data
// no longer hold, is skipped with one warning and the load goes on.
TEST_F(AircraftBrokenPartsSaveTest, brokenPartsTheLoadCannotUseAreSkippedWithOneWarning)
{
    // One way of spoiling a save: wreck chooses whether the wreck's or the fighter's node is
    // written, spoil alters it, and warned is a piece of the one log line expected.
    struct Case
    {
        const char* name;
        bool wreck;
        std::function<void(const ObjectAttributeRef&)> spoil;
        const char* warned;
    };
    // Both helpers pass false, so a record that is absent comes back empty and is not made on the
    // spot. Lost parts are kept under their index, hence "0" for the only one.
    const auto carried = [](const ObjectAttributeRef& node) { return getChildObject(node, "CarriedPart", false); };
    const auto lost = [](const ObjectAttributeRef& node) {
        return getChildObject(getChildObject(node, "LostParts", false), "0", false);
    };
    const Case cases[] = {
        {"the wing's template is gone", true,
         [&](const ObjectAttributeRef& n) { writeChildValue<StringAttribute>(carried(n), "Template", "gone"); },
         "cannot be built"},
        {"the template has no such part", true,
         [&](const ObjectAttributeRef& n) { writeChildValue<StringAttribute>(carried(n), "Part", "Body.Tail"); },
         "cannot be built"},
        {"the carried part is no object", true,
         [](const ObjectAttributeRef& n) {
             // The object is taken out first so that the same key can come back holding a string.
             n->removeChild("CarriedPart");
             writeChildValue<StringAttribute>(n, "CarriedPart", "LeftWing");
         },
         "'CarriedPart' is"},
        {"a lost part the fighter never had", false,
         [&](const ObjectAttributeRef& n) { writeChildValue<StringAttribute>(lost(n), "Name", "Tail"); },
         "no part it can lose"},
        {"a lost part that is no record", false,
         [](const ObjectAttributeRef& n) {
             const ObjectAttributeRef list = getChildObject(n, "LostParts", false);
             list->removeChild("0");
             writeChildValue<StringAttribute>(list, "0", "LeftWing");
         },
         "entry 0 is no part record"},
        {"the fighter's top part as lost", false,
         [&](const ObjectAttributeRef& n) { writeChildValue<StringAttribute>(lost(n), "Name", "Body"); },
         "no part it can lose"},
    };
    TLUnit& plane = wingless("bp_source");
    TLUnit& wreck = *debrisUnits()[0];
    int made = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so the damage done by one spoil never reaches the next.
        const ObjectAttributeRef node = writtenUnitNode(c.wreck ? wreck : plane);
        ASSERT_TRUE(c.wreck ? carried(node) : lost(node)) << "the save names no broken part";
        c.spoil(node);
        // The counter gives the six cases the names bp_spoilt0 to bp_spoilt5. The name is then put
        // into the saved record, which for a wreck is the node itself and for a fighter its
        // "TLUnit" child.
        const std::string name = "bp_spoilt" + std::to_string(made++);
        // Loaded under its own name, as a battle loads it.
        writeChildValue<StringAttribute>(c.wreck ? node : getChildObject(node, "TLUnit", false), "Name", name);
        TLUnit& loaded = c.wreck ? builtWreck(name) : fighter(name);
        const std::size_t units = manager->getUnits().size();
        // Set up only after the unit is built, so that the lines counted below are those of the
        // load.
        RecordingLogSink log;
        ASSERT_TRUE(loaded.load(node));
        EXPECT_EQ(units, manager->getUnits().size());
        ASSERT_EQ(1u, log.lines.size()) << testing::PrintToString(log.lines);
        EXPECT_EQ(1, log.countContaining(c.warned)) << log.lines[0];
        if (c.wreck)
            EXPECT_TRUE(loaded.Components.empty()) << "the wreck stays empty";
        else
            EXPECT_NE(nullptr, loaded.getComponent("Body"));
    }
}
