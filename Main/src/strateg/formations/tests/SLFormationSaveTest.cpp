/*
 * Checks that formations written to an attribute tree come back the same. The tests save a
 * formation or a whole manager, look at the keys of the section, sometimes edit the section as a
 * damaged or older save would have it, and load it into a shell built with the same id. Links to
 * children, escorts and remote parents are stored as ids, so the formations they name must be
 * alive when a section is loaded. The last test covers the separate record that is written for a
 * battle.
 */
#include "SLEnemyFinder.h"
#include "SLFormationSampleWorld.h"
#include "SLFuelManager.h"
#include "SLHelpers.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "SLScoutManager.h"
#include "SLStrategist.h"

#include <gtest/gtest.h>

namespace
{
// Saves into a fresh parent and returns the section named after the id, such as "Formation1" for
// id 1. The final false looks the child up without creating it, so a section that was not written
// comes back null.
ObjectAttributeRef savedFormationSection(const SLFormation& formation)
{
    const ObjectAttributeRef parent = makeObjectAttribute("Parent");
    EXPECT_TRUE(formation.save(parent));
    return getChildObject(parent, "Formation" + std::to_string(formation.getId()), false);
}

// Turning a whole tree into text lets two saves be compared in one check, whatever keys they hold.
std::string savedText(const ObjectAttributeRef& tree)
{
    return QMCC::saveTreeToText(AttributeRef(tree));
}
}

// Each case gives the formation one thing or a pair of things, then checks both the keys written
// and what a shell loaded from them holds. Lists must be absent, not empty, when there is nothing
// to put in them.
TEST(SLFormationSave, theSectionWritesListsOnlyForWhatTheFormationHas)
{
    struct Case
    {
        const char* what;
        bool unit;
        bool child;
        bool commander;
        bool remoteParent;
    };
    const Case cases[] = {
        {"nothing", false, false, false, false},
        {"a unit", true, false, false, false},
        {"a child", false, true, false, false},
        {"a commander and a remote parent", false, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFormationSampleWorld world;
        SLPersonManager persons(world.node("Persons"));
        SLFormation& parent = world.formation("Fleet_usa");
        SLFormation& formation = world.formation("Division_usa");
        if (c.unit)
            formation.addUnit(world.unit("Ships.SampleTanker"), false);
        // Ids are given out in order: the parent is 0, the formation 1 and this child 2. The child
        // has no units, so the "Units" key stays tied to c.unit alone.
        SLFormation* child = c.child ? &world.child(formation, {}) : nullptr;
        if (c.commander)
            formation.getCommander().setTarget(persons.getPerson("Person_Halvard"));
        if (c.remoteParent)
            formation.setRemoteParent(&parent);

        const ObjectAttributeRef section = savedFormationSection(formation);

        ASSERT_TRUE(section);
        EXPECT_EQ(c.unit, bool(section->getChild("Units")));
        EXPECT_EQ(c.child, bool(section->getChild("ChildFormations")));
        if (child)
        {
            // Each id in the list is followed by an underscore, the last one too, so the single
            // child 2 is written as "2_".
            EXPECT_EQ(std::to_string(child->getId()) + "_", section->getChild("ChildFormations")->toString());
        }
        EXPECT_EQ(c.commander ? "Person_Halvard" : "", getStringAttribute(section, "Commander", ""));
        // Without a remote parent the key is still written, as -1. The default of -2 tells that
        // apart from a key that is missing.
        EXPECT_EQ(c.remoteParent ? parent.getId() : -1, getIntAttribute(section, "RemoteParentId", -2));
        EXPECT_TRUE(getChildObject(section, "MovableFormation", false));
        EXPECT_TRUE(getChildObject(section, "EnemyFinder", false));
        EXPECT_TRUE(getChildObject(section, "ScoutManager", false));

        // Loaded into a shell of the same id, the formation has what it had.
        const ObjectAttributeRef parentSection = makeObjectAttribute("Parent");
        parentSection->addChild(AttributeRef(section));
        // The shell is built directly and not through the manager, so the original with the same
        // id stays alive beside it and the two can be compared.
        SLFormation shell(formation.getId(), world.node("Formations.Division_usa"));
        ASSERT_TRUE(shell.load(parentSection));
        EXPECT_EQ(formation.getUnitsId(), shell.getUnitsId());
        EXPECT_EQ(c.child ? 1 : 0, shell.getChildsCount());
        EXPECT_EQ(c.commander, shell.getCommander().getTarget() != nullptr);
        EXPECT_EQ(c.remoteParent ? &parent : nullptr, shell.getRemoteParent());
        // The shell links the same living child as the original formation, so its links are
        // dropped by hand before it goes out of scope.
        shell.getChildFormations().unlinkAll();
    }
}

// A parent without the section and a null parent both make load() return false. A bad entry in the
// child list is milder: it is logged and skipped, and the load as a whole succeeds.
TEST(SLFormationSave, loadingNeedsTheSectionAndSkipsChildrenThatDoNotExist)
{
    SLFormationSampleWorld world;
    SLFormation& formation = world.formation("Division_usa");
    const ObjectAttributeRef parent = makeObjectAttribute("Parent");
    EXPECT_FALSE(formation.load(parent));
    EXPECT_FALSE(formation.load(ObjectAttributeRef()));

    formation.save(parent);
    const ObjectAttributeRef section = getChildObject(parent, "Formation0", false);
    // The list names the formation itself (0), an id no formation has (7) and a token that is no
    // number (x). None of them may become a child.
    writeChildValue<StringAttribute>(section, "ChildFormations", "0_7_x_");
    EXPECT_TRUE(formation.load(parent));
    EXPECT_EQ(0, formation.getChildsCount());
    EXPECT_TRUE(world.env.log.contains("names the child formation 7, which does not exist"));
    EXPECT_TRUE(world.env.log.contains("which holds it; the link is skipped"));
}

// The second formation (id 1) is a child of the first (id 0). Its saved list is changed to name 0,
// which would make each the child of the other; load() must refuse that link and still return
// true.
TEST(SLFormationSave, aLoopOfChildrenInADamagedSaveIsCut)
{
    SLFormationSampleWorld world;
    SLFormation& first = world.formation("Division_usa");
    SLFormation& second = world.child(first, {});
    const ObjectAttributeRef parent = makeObjectAttribute("Parent");
    second.save(parent);
    writeChildValue<StringAttribute>(getChildObject(parent, "Formation1", false), "ChildFormations", "0_");

    EXPECT_TRUE(second.load(parent));

    EXPECT_EQ(0, second.getChildsCount());
    // This call has to return. With the loop left in place, a walk down the children would never
    // reach an end.
    first.updateParams();
}

// Two later changes prove the copying: one to the formation after it was saved, one to the section
// after it was loaded. Neither may show on the other side.
TEST(SLFormationSave, theValuesAreCopiedBothWays)
{
    SLFormationSampleWorld world;
    ObjectAttributeRef parent = makeObjectAttribute("Parent");
    {
        SLFormation& formation = world.formation("Division_usa");
        formation.setStaffCount(7);
        formation.setBattleId(4);
        formation.setLastBattleTime(1234);
        formation.setCarrierId(9);
        formation.getFuelManager().setPreviousTask(3);
        formation.save(parent);
        // The section must still say 7 below, which shows that save() took the value and kept no
        // tie to the formation.
        formation.setStaffCount(1);
        // With the original destroyed, the loaded formation can have its values only from the
        // section.
        world.formations->destroyFormation(formation.getId(), false);
    }
    const ObjectAttributeRef section = getChildObject(parent, "Formation0", false);
    EXPECT_EQ(7, getIntAttribute(section, "StaffCount", -1));
    EXPECT_EQ(4, getIntAttribute(section, "BattleId", -1));
    EXPECT_EQ(1234, getIntAttribute(section, "LastBattleTime", -1));
    EXPECT_EQ(9, getIntAttribute(section, "CarrierId", -1));
    EXPECT_EQ(3, getIntAttribute(section, "FM_PreviousTask", -1));
    // A formation without a parent writes -1, and the default of 0 would expose a key that was not
    // written.
    EXPECT_EQ(-1, getIntAttribute(section, "ParentFormation", 0));

    SLFormation loaded(0, world.node("Formations.Division_usa"));
    ASSERT_TRUE(loaded.load(parent));
    // Changed after the load, so the loaded formation must keep 7 and not follow the tree to 2.
    writeChildValue<IntegerAttribute>(section, "StaffCount", 2);
    EXPECT_EQ(7, loaded.getStaffCount());
    EXPECT_EQ(3, loaded.getFuelManager().getPreviousTask());
}

// The index is saved under the formation's own section as "FM_BaseIndex". A save that lacks the
// key must still load, with the index at 0.
TEST(SLFormationSave, theUnitNextToFillUpOnABaseSurvivesASave)
{
    struct Case
    {
        const char* what;
        bool keyKept;
        std::int32_t loadedIndex;
    };
    for (const Case& c : {Case{"saved", true, 2}, Case{"an older save without it", false, 0}})
    {
        SCOPED_TRACE(c.what);
        SLFormationSampleWorld world;
        const ObjectAttributeRef parent = makeObjectAttribute("Parent");
        SLFormation& formation = world.formation("Division_usa");
        formation.getFuelManager().setBaseIndex(2);
        formation.save(parent);
        const ObjectAttributeRef section = getChildObject(parent, "Formation0", false);
        // Confirms that the key was written before one case removes it; otherwise that case would
        // prove nothing about a missing key.
        ASSERT_EQ(2, getIntAttribute(section, "FM_BaseIndex", -1));
        if (!c.keyKept)
            section->removeChild("FM_BaseIndex");

        SLFormation loaded(0, world.node("Formations.Division_usa"));
        ASSERT_TRUE(loaded.load(parent));
        EXPECT_EQ(c.loadedIndex, loaded.getFuelManager().getBaseIndex());
    }
}

// The formations escorting one at sea are the tanks it refuels from: a
// loaded game must know them before each escort next comes alongside, or
// the first refuelling after the load draws on other tanks.
TEST(SLFormationSave, theEscortsAFormationRefuelsFromSurviveASave)
{
    SLFormationSampleWorld world;
    const ObjectAttributeRef parent = makeObjectAttribute("Parent");
    SLFormation& formation = world.formation("Division_usa");
    SLFormation& escort = world.formation("Division_usa");
    // The escort has id 1 and stays alive in the manager, so the id in the save can be turned back
    // into this very object.
    formation.getFuelManager().getEscorts().link(&escort);
    formation.save(parent);

    SLFormation loaded(formation.getId(), world.node("Formations.Division_usa"));
    ASSERT_TRUE(loaded.load(parent));
    EXPECT_EQ(1u, loaded.getFuelManager().getEscorts().size());
    EXPECT_TRUE(loaded.getFuelManager().getEscorts().contains(&escort));
}

// Saves a tree, loads it into a new manager and saves it again; the two texts must match. The
// state lies in two places: the manager writes the formations that no player's forces hold, and
// the forces write their own. Both parts have to be saved and loaded for the links between them to
// come back.
TEST(SLFormationSave, aTreeSavedAndLoadedIntoAFreshManagerSavesTheSame)
{
    SLFormationSampleWorld world;
    SLStrategist& forces = world.ai->getPlayer(0)->getArmedForces();
    SLFormation& root = *forces.addNewFormation("Fleet_usa");
    root.setPosition(120.0f, 80.0f);
    world.child(root, {world.unit("Ships.SampleTanker"), world.unit("Ships.SampleTanker")});
    // Ids so far are 0 for the root, 1 for the child with two tankers and 2 for this one. The
    // transport made below gets 3.
    SLFormation& remote = world.child(root, {world.unit("Ships.SampleSubmarine")});
    remote.setRemoteParent(&root);
    root.setPlayerId(0);
    SLFormation& transport = world.formation("TransUnitFormation");
    transport.addUnit(world.unit("Ships.SampleTanker"), false);
    root.updateParams();
    transport.updateParams();
    // This link crosses from the forces' tree to a formation kept by the manager, so it tests that
    // an id is found across the two sections.
    root.getEnemyFinder().getFound().link(&transport);
    root.getScoutManager().setPeriod(300);

    const ObjectAttributeRef campaign = makeObjectAttribute("Campaign");
    const ObjectAttributeRef player = makeObjectAttribute("usa");
    world.formations->save(campaign);
    forces.save(player);
    const ObjectAttributeRef managerSection = getChildObject(campaign, "FormationManager", false);
    // Formation 3 belongs to no forces and so appears here. The root came from addNewFormation()
    // of the forces and must not be written twice.
    EXPECT_TRUE(getChildObject(managerSection, "Formation3", false));
    EXPECT_FALSE(getChildObject(managerSection, "Formation0", false));

    // Assigning a new manager directly would construct it while the old one was still alive, since
    // assignment destroys the old object last. Resetting first keeps the two from overlapping.
    world.formations.reset();
    world.formations = std::make_unique<SLFormationManager>();
    // The manager and its formations are restored before the forces, whose root names formation 3
    // among those it has found.
    ASSERT_TRUE(world.formations->load(campaign));
    ASSERT_TRUE(world.formations->loadFormations(campaign));
    ASSERT_TRUE(forces.load(player));

    const SLFormation& loaded = world.made(0);
    // Two tankers in child 1 and one submarine in remote child 2 make 3, though the root itself
    // holds no unit. The count is right straight after the load, without a call to updateParams()
    // here.
    EXPECT_EQ(3, loaded.getShipCount());
    EXPECT_EQ(1, world.made(3).getShipCount());
    EXPECT_EQ(2, loaded.getChildsCount());
    EXPECT_TRUE(world.made(2).isRemoteChild());
    EXPECT_EQ(&world.made(0), world.made(2).getRemoteParent());
    EXPECT_EQ(1u, loaded.getEnemyFinder().getFound().size());
    EXPECT_EQ(300, loaded.getScoutManager().getPeriod());
    const ObjectAttributeRef campaignAgain = makeObjectAttribute("Campaign");
    const ObjectAttributeRef playerAgain = makeObjectAttribute("usa");
    world.formations->save(campaignAgain);
    forces.save(playerAgain);
    // Any value lost, added or reordered by the load shows up as a difference here, including
    // those that have no check of their own above.
    EXPECT_EQ(savedText(campaign), savedText(campaignAgain));
    EXPECT_EQ(savedText(player), savedText(playerAgain));
}

// A root's record carries position and course, while a child's record leaves those out and names
// its parent instead. The parent's own record holds the child's nested under "Formations".
TEST(SLFormationSave, battleInfoGivesARootItsPlaceAndAChildItsParentByName)
{
    SLFormationSampleWorld world;
    // Filler formations take ids 0 to 2 so that the parent gets 3. The next loop takes 4 to 11,
    // leaving 12 for the root and 13 for the child, and so the names below tell the formations
    // apart.
    for (int i = 0; i < 3; ++i)
        world.formation();
    SLFormation& parent = world.formation("Fleet_usa");
    for (int i = 4; i < 12; ++i)
        world.formation();
    SLFormation& root = world.formation("Fleet_usa");
    root.setCourse(1.5f);
    SLFormation& child = world.child(parent, {world.unit("Ships.SampleTanker")});

    const ObjectAttributeRef rootRecord = root.writeBattleInfo();
    const ObjectAttributeRef childRecord = child.writeBattleInfo();

    EXPECT_EQ("Formation_12", rootRecord->getName());
    // The test gives the root no position, and -1000 is what the record then holds. The default of
    // 0 could not be mistaken for it.
    EXPECT_FLOAT_EQ(-1000.0f, getFloatAttribute(rootRecord, "GeoPosX", 0.0f));
    EXPECT_FLOAT_EQ(-1000.0f, getFloatAttribute(rootRecord, "GeoPosY", 0.0f));
    EXPECT_FLOAT_EQ(1.5f, getFloatAttribute(rootRecord, "Course", 0.0f));
    EXPECT_FALSE(rootRecord->getChild("ParentFormation"));
    EXPECT_EQ("Fleet_usa", getStringAttribute(rootRecord, "Name", ""));
    EXPECT_EQ(0u, getChildObject(rootRecord, "Formations", false)->childCount());
    EXPECT_EQ(0u, getChildObject(rootRecord, "Units", false)->childCount());

    EXPECT_EQ("Formation_3", getStringAttribute(childRecord, "ParentFormation", ""));
    for (const char* key : {"GeoPosX", "GeoPosY", "Course"})
        EXPECT_FALSE(childRecord->getChild(key)) << key;
    const ObjectAttributeRef units = getChildObject(childRecord, "Units", false);
    ASSERT_EQ(1u, units->childCount());
    // The unit was asked for by its type, and the record names the modification it has, the type's
    // "Prototype".
    EXPECT_EQ("Ships.SampleTanker.Prototype", getStringAttribute(getChildObject(units, "Unit_0", false),
                                                                  "Modification", ""));
    EXPECT_TRUE(getChildObject(getChildObject(parent.writeBattleInfo(), "Formations", false), "Formation_13", false));
}
