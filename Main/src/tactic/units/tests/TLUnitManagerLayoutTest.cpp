/*
 * Exercises saving a battle's units to a layout file and restoring them from one. The fixture puts
 * a map unit maker into the host; a restore calls it for an entry it accepts, and the maker notes
 * the name, so a test can tell entries that were skipped from units that were refused. Layouts
 * come either from a real save or from text glued together by the fixture's helpers. Round-trip
 * tests drop the old units and manager and make a new manager before restoring, so what they then
 * find came from the file.
 */
#include "QMCC.h"
#include "TLRiverManager.h"
#include "TLUnitTemplateInfo.h"
#include "TreeValues.h"
#include "UnitSaveTestSupport.h"
#include "ValueReaders.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
class TLUnitManagerLayoutTest : public UnitSaveFixture
{
protected:
    TLUnitManagerLayoutTest()
    {
        // This template name becomes the key under which the manager's HouseIndex lists the units
        // made from the "House" prototype.
        house.HouseTemplate = "Barracks";
        // The level makes a map unit of the prototype it is asked for;
        // "Broken" stands for a prototype it cannot make.
        host.mapUnitMaker = [this](const std::string& name, const std::string& prototype) -> TLUnit* {
            // The name is noted before the refusal below, so an entry whose prototype cannot be
            // made still appears in the list.
            asked.push_back(name);
            if (prototype == "Broken")
                return nullptr;
            TLUnit& made = living(name, -1);
            // Saving writes TemplateName out as OriginalPrototype, so a unit made here and saved
            // again would name the same prototype.
            made.TemplateName = prototype;
            // Units of other prototypes get no template parameters here, which is why a "Tank"
            // does not turn up in HouseIndex.
            if (prototype == "House")
                made.setTemplateParams(&house);
            return &made;
        };
    }

    static std::string path(const std::string& name) { return (folder() / name).string(); }

    // The layout as the editor would have written it, from the text of its
    // objects.
    static void writeLayout(const std::string& name, const std::string& objects)
    {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before a restore opens it.
        std::ofstream(path(name)) << treeText("Units", objects);
    }

    // The extra text lands inside the same object, after the prototype. Nothing is escaped, so
    // names and values must not hold quotes or angle brackets.
    static std::string entry(const std::string& name, const std::string& prototype, const std::string& more = "")
    {
        return "<object name=\"" + name + "\"><string name=\"OriginalPrototype\" value=\"" + prototype + "\"/>" +
               more + "</object>";
    }

    // Names come in the order in which the node keeps its children. The expectations rely on that
    // order being alphabetical, not the order of creation or of the file.
    static std::vector<std::string> childNames(const ObjectAttributeRef& node)
    {
        std::vector<std::string> names;
        for (auto child = node->childrenBegin(); child != node->childrenEnd(); ++child)
            names.push_back(child->first);
        return names;
    }

    TLUnitTemplateInfo house;
    std::vector<std::string> asked;
};
}

// Missiles are rounds in flight and a mounted unit comes with its carrier:
// neither is a unit of the map.
TEST_F(TLUnitManagerLayoutTest, savingWritesEveryMapUnitsRecordAndLeavesMissilesAndMountedUnitsOut)
{
    TLUnit& ship = living("ship");
    ship.TemplateName = "SampleCruiser";
    ship.getSceneNode()->setPosition(100, 0, -50);
    ship.getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
    TLUnit& bunker = living("bunker");
    bunker.TemplateName = "SampleBunker";
    bunker.setBuilding(true);
    // Apart from this flag the unit is made like the others, so the flag is what keeps it out of
    // the file.
    living("missile").Flags |= TLUnit::UF_MISSILE;
    mounted(ship, "ship_gun");

    RecordingLogSink log;
    ASSERT_TRUE(manager->saveUnits(path("maps/two.svg")));
    const ObjectAttributeRef layout(loadTree(path("maps/two.svg")));
    ASSERT_TRUE(layout);
    EXPECT_EQ("Units", layout->getName());
    // Comparing the whole list also proves that "missile" and "ship_gun" are absent. The ship was
    // made first, yet "bunker" leads because the children are sorted.
    EXPECT_EQ((std::vector<std::string>{"bunker", "ship"}), childNames(layout));
    const ObjectAttributeRef saved = objectChild(layout, "ship", false, "test");
    EXPECT_EQ("SampleCruiser", readChildValue<StringAttribute>(saved, "OriginalPrototype", "", false, "test"));
    EXPECT_EQ(Ogre::Vector3(100, 0, -50), readVector3(objectChild(saved, "Position", false, "test"),
                                                      Ogre::Vector3::ZERO));
    // The rotation has gone through the file and back, so it is compared within a hundredth of a
    // degree instead of bit for bit.
    EXPECT_TRUE(readQuaternion(objectChild(saved, "Orientation", false, "test"), Ogre::Quaternion::IDENTITY)
                    .equals(ship.getOrientation(), Ogre::Degree(0.01f)));
    // The fallback passed here is the opposite of the expected value, so a missing IsBuilding
    // would fail the check instead of passing by default. The bunker's check below does the same
    // the other way round.
    EXPECT_FALSE(readChildValue<BooleanAttribute>(saved, "IsBuilding", true, false, "test"));
    EXPECT_TRUE(readChildValue<BooleanAttribute>(objectChild(layout, "bunker", false, "test"), "IsBuilding", false,
                                                 false, "test"));
    ASSERT_EQ(1, log.countContaining(" river (s) and ")) << ::testing::PrintToString(log.lines);
    for (const std::string& line : log.lines)
    {
        if (line.find(" river (s) and ") == std::string::npos)
            continue;
        // The time taken differs from run to run, so just the fixed start and the closing "ms" are
        // compared. The size test comes first because subtracting 2 from a shorter length would
        // wrap around.
        EXPECT_TRUE(line.rfind("0 river (s) and 0 static object (s) saved in ", 0) == 0 && line.size() > 2 &&
                    line.compare(line.size() - 2, 2, "ms") == 0)
            << line;
    }
}

TEST_F(TLUnitManagerLayoutTest, compressedAndPlainLayoutsBothReadBack)
{
    living("ship").TemplateName = "SampleCruiser";
    for (const bool compress : {false, true})
    {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        // The setting is changed between two saves of one manager, so it has to be read at each
        // save and not once when the manager is made.
        host.config->getOrCreateByPath(AttributePath("TLevel.UnitManager.CompressSVG"), ATTR_BOOLEAN)
            ->fromString(compress ? "true" : "false");
        const std::string file = path(compress ? "packed.svg" : "plain.svg");
        ASSERT_TRUE(manager->saveUnits(file));
        std::ifstream in(file, std::ios::binary);
        // A gzip stream begins with the bytes 0x1f 0x8b. The second byte is read after the first
        // has matched, which && guarantees.
        const bool gzip = in.get() == 0x1f && in.get() == 0x8b;
        EXPECT_EQ(compress, gzip);
        // The loader is not told which form the file has; it must find that out from the content.
        const ObjectAttributeRef layout(loadTree(file));
        ASSERT_TRUE(layout);
        EXPECT_EQ((std::vector<std::string>{"ship"}), childNames(layout));
    }
}

TEST_F(TLUnitManagerLayoutTest, restoringSkipsWhatIsNoMapUnitAndPlacesTheRest)
{
    living("taken").TemplateName = "SampleCruiser";
    // A prototype is deprecated by a true value, not by being listed: "OldGun" is dropped, while
    // "House" with false can still be made.
    provider.resources["deprecated.xml"] =
        treeText("Deprecated", "<boolean name=\"OldGun\" value=\"true\"/><boolean name=\"House\" value=\"false\"/>");
    // The first six entries must be dropped before the maker is asked: three for their names,
    // "old" for its deprecated prototype, "taken" because such a unit already stands, and
    // "no_prototype" for its empty prototype. "auto_named" shows that the reserved beginning is
    // "autoname" and not merely "auto".
    writeLayout("map.svg",
                entry("autoname7", "House") + entry("autoname", "House") + entry("Groups", "House") +
                    entry("old", "OldGun") + entry("taken", "House") + entry("no_prototype", "") +
                    entry("broken", "Broken") +
                    entry("barracks", "House",
                          "<object name=\"Position\"><float name=\"X\" value=\"10\"/><float name=\"Y\" value=\"2\"/>"
                          "<float name=\"Z\" value=\"-30\"/></object>"
                          "<object name=\"Orientation\"><float name=\"W\" value=\"0\"/><float name=\"X\" value=\"0\"/>"
                          "<float name=\"Y\" value=\"1\"/><float name=\"Z\" value=\"0\"/></object>"
                          "<boolean name=\"IsBuilding\" value=\"true\"/>") +
                    entry("auto_named", "Tank") + entry("shed", "House") +
                    "<object name=\"Forests\"><object name=\"f1\"/></object>");

    RecordingLogSink log;
    manager->restore(path("map.svg"));
    // The file holds broken, barracks, auto_named, shed in that order; the maker is asked
    // alphabetically. "broken" is in the list because it was asked for, though no unit came of it.
    EXPECT_EQ((std::vector<std::string>{"auto_named", "barracks", "broken", "shed"}), asked);
    EXPECT_EQ(1, log.countContaining("'broken'"));
    // Without a tree manager the forests are passed over, never made a unit.
    EXPECT_EQ(0, log.countContaining("'Forests'"));
    const TLUnitRef barracks = manager->getUnit("barracks");
    ASSERT_TRUE(barracks);
    EXPECT_EQ(Ogre::Vector3(10, 2, -30), barracks->getPosition());
    // The components are in the order W, X, Y, Z, so this is a half turn about the Y axis.
    EXPECT_TRUE(barracks->getOrientation().equals(Ogre::Quaternion(0, 0, 1, 0), Ogre::Degree(0.01f)));
    EXPECT_TRUE(barracks->isBuilding());
    // Neither the layout entry nor the maker above sets this value. It is the square of 3000,
    // ready to be compared with squared distances.
    EXPECT_EQ(9000000.0f, barracks->VisibilityRangeSq);
    const TLUnitRef shed = manager->getUnit("shed");
    ASSERT_TRUE(shed);
    // An entry without Position or IsBuilding is valid: the unit stands at the origin and is no
    // building.
    EXPECT_EQ(Ogre::Vector3::ZERO, shed->getPosition());
    EXPECT_FALSE(shed->isBuilding());
    // Both houses share one key, because the index goes by the house template and not by the unit.
    // "auto_named" has no house parameters and is missing here.
    EXPECT_EQ((std::map<std::string, std::vector<std::string>>{{"Barracks", {"barracks", "shed"}}}),
              manager->HouseIndex);
    // The unit that was there first wins: the layout's "House" entry of the same name has not
    // replaced or changed it.
    EXPECT_EQ("SampleCruiser", manager->getUnit("taken")->TemplateName);
}

TEST_F(TLUnitManagerLayoutTest, aLayoutWithoutMapUnitsOrWithoutAFileMakesNoUnit)
{
    // This is an entry the previous test restores without trouble, so an empty result comes from
    // the setting and not from the text.
    writeLayout("map.svg", entry("shed", "House"));
    host.config->getOrCreateByPath(AttributePath("TLevel.LoadUnitsFromMap"), ATTR_BOOLEAN)->fromString("false");
    manager->restore(path("map.svg"));
    EXPECT_TRUE(asked.empty());
    // The setting must be on again before the next restore; otherwise the absent file would never
    // be the reason that nothing is made.
    host.config->getOrCreateByPath(AttributePath("TLevel.LoadUnitsFromMap"), ATTR_BOOLEAN)->fromString("true");
    manager->restore(path("absent.svg"));
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(manager->getUnits().empty());
}

// A hand-edited layout: whatever its values hold, the unit still comes,
// standing still at the origin rather than nowhere.
TEST_F(TLUnitManagerLayoutTest, valuesThatAreNoNumbersLeaveTheUnitAsMade)
{
    // Each value fails in its own way: 1e30 is a finite float but far beyond any usable position,
    // four zeros describe no rotation, "nan" is not a number, and IsBuilding is stored as an
    // integer where a boolean is read.
    writeLayout("map.svg",
                entry("wild", "Tank",
                      "<object name=\"Position\"><float name=\"X\" value=\"1e30\"/></object>"
                      "<object name=\"Orientation\"><float name=\"W\" value=\"0\"/><float name=\"Y\" value=\"0\"/>"
                      "<float name=\"X\" value=\"0\"/><float name=\"Z\" value=\"0\"/></object>"
                      "<object name=\"Speed\"><float name=\"X\" value=\"nan\"/></object>"
                      "<integer name=\"IsBuilding\" value=\"1\"/>"));
    manager->restore(path("map.svg"));
    const TLUnitRef wild = manager->getUnit("wild");
    ASSERT_TRUE(wild);
    EXPECT_EQ(Ogre::Vector3::ZERO, wild->getPosition());
    EXPECT_EQ(Ogre::Quaternion::IDENTITY, wild->getOrientation());
    EXPECT_EQ(Ogre::Vector3::ZERO, wild->Speed);
    // The integer 1 is not converted: a value of the wrong attribute type counts as absent, and
    // the unit keeps its own state.
    EXPECT_FALSE(wild->isBuilding());
}

// Targets may name units further on in the layout: they are found once the
// whole layout stands.
TEST_F(TLUnitManagerLayoutTest, targetsAndShootersAreFoundAmongTheRestoredUnits)
{
    // Units are made in alphabetical order, so "a_gun" exists before its target "z_ship" does.
    // Looking the name up while the gun is being made would find nothing.
    writeLayout("map.svg", entry("a_gun", "Gun",
                                 "<string name=\"mTargetName\" value=\"z_ship\"/>"
                                 "<string name=\"mUnitWhoThrowBomb\" value=\"z_ship\"/>"
                                 "<object name=\"Speed\"><float name=\"X\" value=\"3\"/></object>") +
                               entry("b_gun", "Gun", "<string name=\"mTargetName\" value=\"nobody\"/>") +
                               entry("z_ship", "Ship"));
    manager->restore(path("map.svg"));
    const TLUnitRef gun = manager->getUnit("a_gun");
    const TLUnitRef ship = manager->getUnit("z_ship");
    ASSERT_TRUE(gun);
    ASSERT_TRUE(ship);
    EXPECT_EQ(ship.get(), gun->Target.get());
    EXPECT_EQ(ship.get(), gun->UnitWhoThrowBombUnit);
    // The layout gives X alone; the components left out are read as 0.
    EXPECT_EQ(Ogre::Vector3(3, 0, 0), gun->Speed);
    // A target name that no unit bears leaves the target empty, and the unit itself is still made.
    EXPECT_EQ(nullptr, manager->getUnit("b_gun")->Target.get());
    EXPECT_FALSE(gun->TargetLink);
}

TEST_F(TLUnitManagerLayoutTest, theEditorReadsOnlyTheBuildingMark)
{
    // The flag must be set before the restore, which decides by it what to read from an entry.
    host.editor = true;
    // The gun carries a target and a speed that would be taken over outside the editor, so their
    // absence below is due to the editor flag.
    writeLayout("map.svg", entry("a_gun", "Gun",
                                 "<string name=\"mTargetName\" value=\"z_ship\"/>"
                                 "<object name=\"Speed\"><float name=\"X\" value=\"3\"/></object>"
                                 "<boolean name=\"IsBuilding\" value=\"true\"/>") +
                               entry("z_ship", "Ship"));
    manager->restore(path("map.svg"));
    const TLUnitRef gun = manager->getUnit("a_gun");
    ASSERT_TRUE(gun);
    EXPECT_TRUE(gun->isBuilding());
    EXPECT_EQ(Ogre::Vector3::ZERO, gun->Speed);
    EXPECT_EQ(nullptr, gun->Target.get());
}

// What the layout writes, the layout restores: a map saved and restored
// into an empty battle stands as it stood.
TEST_F(TLUnitManagerLayoutTest, aSavedLayoutRestoresItsUnitsWhereTheyStood)
{
    TLUnit& ship = living("ship");
    ship.TemplateName = "Ship";
    ship.getSceneNode()->setPosition(-700, 0, 1200);
    ship.getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(30), Ogre::Vector3::UNIT_Y));
    // A copy is taken now because the unit does not outlive the steps below; the ship reference
    // must not be used after them.
    const Ogre::Quaternion turn = ship.getOrientation();
    ASSERT_TRUE(manager->saveUnits(path("round.svg")));
    // The test's own references go first, then the manager, so that the restore meets an empty
    // battle. A "ship" still standing would make the entry be skipped as already taken.
    kept.clear();
    manager.reset();
    make();
    manager->restore(path("round.svg"));
    const TLUnitRef again = manager->getUnit("ship");
    ASSERT_TRUE(again);
    EXPECT_EQ("Ship", again->TemplateName);
    EXPECT_EQ(Ogre::Vector3(-700, 0, 1200), again->getPosition());
    EXPECT_TRUE(again->getOrientation().equals(turn, Ogre::Degree(0.01f)));
}

// The rivers travel in the map's layout beside its units and go back to
// their manager, not to the unit maker.
TEST_F(TLUnitManagerLayoutTest, theLayoutCarriesTheRiversBackToTheirManager)
{
    Ogre::MaterialManager::getSingleton().create(TLRiver::MATERIAL, "General");
    living("ship").TemplateName = "Ship";
    // The river manager is not passed to the unit manager anywhere in this test, so saving and
    // restoring have to find it by themselves.
    auto rivers = std::make_unique<TLRiverManager>(nullptr);
    for (const char* name : {"Nile", "Amazon"})
    {
        const SharedRef<TLRiver> river = rivers->createRiver(name);
        river->addPoint({0, 0, 0});
        river->addPoint({300, 5, -20});
    }
    rivers->getRiver("Nile")->setWidth(1, 40.0f);
    RecordingLogSink log;
    ASSERT_TRUE(manager->saveUnits(path("rivers.svg")));
    EXPECT_EQ(1, log.countContaining("2 river (s) and 0 static object (s) saved in "));
    // The text is taken while the first river manager lives; it is the yardstick for the restored
    // rivers at the end.
    const std::string written = QMCC::saveTreeToText(rivers->save());
    const ObjectAttributeRef layout(loadTree(path("rivers.svg")));
    ASSERT_TRUE(layout);
    // The rivers share a single section beside the units. It sorts before "ship" because capitals
    // come before small letters.
    EXPECT_EQ((std::vector<std::string>{"Rivers", "ship"}), childNames(layout));

    kept.clear();
    manager.reset();
    make();
    // The new river manager is built before the assignment destroys the old one, so both exist for
    // a moment. It must stand before the restore, which needs a manager to hand the rivers to.
    rivers = std::make_unique<TLRiverManager>(nullptr);
    manager->restore(path("rivers.svg"));
    // Comparing the saved text covers whatever a river writes about itself, without naming its
    // fields one by one.
    EXPECT_EQ(written, QMCC::saveTreeToText(rivers->save()));
    EXPECT_EQ((std::vector<std::string>{"ship"}), asked) << "the rivers' section is no map unit";
    EXPECT_EQ(0, log.countContaining("'Rivers'"));
}
