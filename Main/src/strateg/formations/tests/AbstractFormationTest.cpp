/*
 * Checks the base layer of formations, first alone and then with a marker on the map. The early
 * tests use a PlainFormation, with FormationHost answering for texts and the debug switch, and
 * cover defaults, names, placement and the saved section. The later ones use a MarkerBoard and
 * follow the marker, tied to the formation by its fish id, through showing, moving and removal.
 * Host or board is declared before a test's local formations and so outlives them.
 */
#include "AbstractFormation.h"

#include "Log.h"
#include "SLMapTestSupport.h"
#include "SLMarkerTestSupport.h"
#include "SLStrategMap.h"
#include "ScriptManager.h"
#include "ScriptTestSupport.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The first layer alone; the upper layers decide what a formation may do.
class PlainFormation : public AbstractFormation
{
public:
    using AbstractFormation::AbstractFormation;
    bool canPerform(std::uint32_t) const override { return false; }
    void setUserNameText(const std::string& name) { setUserName(utf8ToUtf16(name)); }
};

// The map's configuration, a few strategic texts and the debug switch.
class FormationHost : public MapConfigHost
{
public:
    StringW getString(const std::string& key) const override
    {
        const auto found = texts.find(key);
        // A missing key gives an empty text, which the display name cases use to reach the
        // fallback to the type name.
        return found == texts.end() ? StringW() : utf8ToUtf16(found->second);
    }
    StringW getText(const char* key) const override { return getString(key); }
    bool isDebugMode() const override { return debug; }

    std::map<std::string, std::string> texts = {{"IDS_TransUnitFormation", "Air transport"},
                                                {"Cruiser_Group", "Cruiser group"}};
    // Switched per case; with it on, display names carry the id instead of the number.
    bool debug = false;
};

ObjectAttributeRef formationType(const std::string& name)
{
    const ObjectAttributeRef type = makeObjectAttribute(name);
    writeChildValue<StringAttribute>(type, "FishType", "Group");
    return type;
}

// Collects log lines of level 2 and above while it lives, then puts the earlier sink back. Nested
// ones must go in reverse order of their making, as scopes ensure.
class LogLines : public LogSink
{
public:
    // The earlier sink has to be read before this one is installed, or the destructor would
    // restore the object being destroyed.
    LogLines() : mPrevious(getLogSink()) { setLogSink(this); }
    ~LogLines() override { setLogSink(mPrevious); }
    void write(const std::string& line, int level) override
    {
        if (level >= 2)
            lines.push_back(line);
    }
    std::vector<std::string> lines;

private:
    LogSink* mPrevious;
};
}

TEST(AbstractFormation, aNewFormationIsUnplacedVisibleAndIdle)
{
    FormationHost host;
    PlainFormation formation(formationType("Cruiser_Group_usa"));
    // The value -1000 on both axes stands for a formation not yet placed; the placement test
    // expects it again after a refused point.
    EXPECT_FLOAT_EQ(-1000.0f, formation.getPosX());
    EXPECT_FLOAT_EQ(-1000.0f, formation.getPosY());
    EXPECT_EQ(-1, formation.getFishId());
    EXPECT_EQ(0, formation.getTask());
    EXPECT_EQ(0, formation.getPrevTask());
    EXPECT_TRUE(formation.isVisible());
    EXPECT_TRUE(formation.isIdle());
    EXPECT_FALSE(formation.isTransporter());
    EXPECT_FALSE(formation.isTransportFormation());
    EXPECT_FLOAT_EQ(0.001f, formation.getSpeed());
    EXPECT_EQ(SLObject::NO_PLAYER, formation.getPlayerId());
    // The number starts at -1 and shows up in the name as it is. The country suffix is dropped
    // before the text is looked up, so "Cruiser_Group_usa" finds "Cruiser_Group".
    EXPECT_EQ(u"Cruiser group -1", formation.getDisplayName(true));
}

TEST(AbstractFormation, displayNames)
{
    struct Case { const char* type; const char* userName; bool debug; bool withNumber; const char16_t* name; };
    // The rules in order of precedence: an air transport shows its text alone, even with a user
    // name; a user name shows without a number; otherwise the type's text is followed by the
    // number if asked for. A type without a text shows its own name less the country suffix.
    const Case cases[] = {
        {"TransUnitFormation", "", false, true, u"Air transport"},
        {"TransUnitFormation", "Ferry", false, false, u"Air transport"},
        {"Cruiser_Group_usa", "Task Force", false, true, u"Task Force"},
        {"Cruiser_Group_usa", "", false, true, u"Cruiser group 12"},
        {"Cruiser_Group_usa", "", false, false, u"Cruiser group"},
        {"Cruiser_Group_usa", "", true, true, u"Cruiser group 5"},
        {"Destroyer_Group_usa", "", false, true, u"Destroyer_Group 12"},
        {"Convoy", "", false, false, u"Convoy"},
    };
    FormationHost host;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " / " + c.userName);
        host.debug = c.debug;
        PlainFormation formation(formationType(c.type));
        // Id and number differ so that the debug case, which expects 5, cannot pass by showing the
        // 12.
        formation.setId(5);
        formation.setNumber(12);
        formation.setUserNameText(c.userName);
        EXPECT_EQ(c.name, formation.getDisplayName(c.withNumber));
    }
}

TEST(AbstractFormation, taskNames)
{
    const char* const keys[] = {"IDS_FT_None",         "IDS_FT_Marsh",  "IDS_FT_Loading", "IDS_FT_Unloading",
                                "IDS_FT_EndLoading",   "IDS_FT_EndUnloading", "IDS_FT_Battle", "IDS_FT_Task",
                                "IDS_FT_FuelingInMarsh", "IDS_FT_FuelingFromEscort"};
    // The codes index the key list directly, so the order of the keys is part of what is checked.
    // The codes just outside either end, 10 and -1, give an empty name.
    for (std::int32_t code = 0; code < 10; ++code)
        EXPECT_EQ(keys[code], AbstractFormation::getTaskName(code)) << code;
    EXPECT_EQ("", AbstractFormation::getTaskName(10));
    EXPECT_EQ("", AbstractFormation::getTaskName(-1));
}

TEST(AbstractFormation, idleMeansNoTaskAndNoRole)
{
    struct Case { std::int32_t task; std::int32_t role; bool idle; };
    // A task alone or a role alone is enough to end idleness.
    const Case cases[] = {{0, 0, true}, {1, 0, false}, {0, 3, false}, {6, 2, false}};
    for (const Case& c : cases)
    {
        PlainFormation formation;
        formation.setTask(c.task);
        formation.setRole(c.role);
        EXPECT_EQ(c.idle, formation.isIdle()) << c.task << "/" << c.role;
    }
}

TEST(AbstractFormation, setPositionTakesOnlyPointsInAZone)
{
    ScriptTestEnvironment env;
    FormationHost host;
    MapFilesFolder files;
    ScriptManager scripts;
    // The grid has 64 by 40 cells of 64 points, so the map is 4096 by 2560 points. The value 255
    // means no zone.
    std::vector<std::uint8_t> zones(64 * 40, 255);
    zones[0] = 3;   // the cell (0, 0): map points 0 to 64 on both axes
    files.writeMap("StrategPassMap.map", mapGridFile(64, 40, std::vector<std::uint8_t>(64 * 40, 0)));
    files.writeMap("ZonesMap.map", mapGridFile(64, 40, zones));
    SLStrategMap map(nullptr, nullptr);
    struct Case { const char* what; float x; float y; bool placed; };
    // The point (1000, 1000) falls in cell (15, 15), which is on the map but in no zone. A y of
    // 2560 is 40 times 64, the first value past the last row.
    const Case cases[] = {
        {"in zone 3", 10.0f, 20.0f, true},
        {"in no zone", 1000.0f, 1000.0f, false},
        {"left of the map", -1.0f, 20.0f, false},
        {"below the map", 10.0f, 2560.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new formation for each case, so a refused point must leave the unplaced position and
        // not one from an earlier case.
        PlainFormation formation;
        EXPECT_EQ(c.placed, formation.setPosition(c.x, c.y));
        EXPECT_FLOAT_EQ(c.placed ? c.x : -1000.0f, formation.getPosX());
        EXPECT_FLOAT_EQ(c.placed ? c.y : -1000.0f, formation.getPosY());
    }
}

TEST(AbstractFormation, saveLoadRoundTripRestoresTheSection)
{
    PlainFormation saved(formationType("Cruiser_Group_usa"));
    saved.setNumber(4);
    saved.setFishId(9);
    saved.setTask(6);
    saved.setPrevTask(1);
    saved.setRole(2);
    saved.setProperties(0x30);
    saved.hide();
    saved.setTransporter(true);
    saved.setUserNameText("Force A");
    const ObjectAttributeRef first = makeObjectAttribute("MovableFormation");
    ASSERT_TRUE(saved.save(first));
    const ObjectAttributeRef section = getChildObject(first, "AbstractFormation", false);
    ASSERT_TRUE(section);
    // Written straight into the section, since setPosition needs a map with zones and this test
    // has none. Both values are exact in a float, so their text survives the round trip.
    writeChildValue<FloatAttribute>(section, "PosX", 120.5);
    writeChildValue<FloatAttribute>(section, "PosY", 64.25);

    PlainFormation loaded;
    ASSERT_TRUE(loaded.load(first));
    EXPECT_EQ(4, loaded.getNumber());
    EXPECT_EQ(9, loaded.getFishId());
    EXPECT_FLOAT_EQ(120.5f, loaded.getPosX());
    EXPECT_FLOAT_EQ(64.25f, loaded.getPosY());
    EXPECT_EQ(6, loaded.getTask());
    EXPECT_EQ(1, loaded.getPrevTask());
    EXPECT_EQ(2, loaded.getRole());
    EXPECT_EQ(0x30, loaded.getProperties());
    EXPECT_FALSE(loaded.isVisible());
    EXPECT_TRUE(loaded.isTransporter());
    EXPECT_EQ(u"Force A", loaded.getUserName());

    const ObjectAttributeRef second = makeObjectAttribute("MovableFormation");
    ASSERT_TRUE(loaded.save(second));
    const ObjectAttributeRef again = getChildObject(second, "AbstractFormation", false);
    ASSERT_TRUE(again);
    // The loop below walks only the first section, so without this count an extra child in the
    // second would go unnoticed.
    ASSERT_EQ(section->childCount(), again->childCount());
    for (auto child = section->childrenBegin(); child != section->childrenEnd(); ++child)
    {
        SCOPED_TRACE(child->first);
        const AttributeRef other = again->getChild(child->first);
        ASSERT_TRUE(other);
        // The type is compared as well as the text, because two attribute types can print the same
        // value.
        EXPECT_EQ(child->second->typeCode(), other->typeCode());
        EXPECT_EQ(child->second->toString(), other->toString());
    }
}

TEST(AbstractFormation, aSectionWithoutRoleLoadsRoleZero)
{
    PlainFormation saved;
    saved.setRole(5);
    const ObjectAttributeRef parent = makeObjectAttribute();
    ASSERT_TRUE(saved.save(parent));
    getChildObject(parent, "AbstractFormation", false)->removeChild("Role");
    PlainFormation loaded;
    // Set to something other than 0 first, to show that the load resets the role and does not just
    // leave the default.
    loaded.setRole(7);
    ASSERT_TRUE(loaded.load(parent));
    EXPECT_EQ(0, loaded.getRole());
}

TEST(AbstractFormation, loadWithoutTheSectionFailsAndKeepsTheMembers)
{
    LogLines log;
    PlainFormation formation;
    formation.setId(17);
    formation.setNumber(3);
    formation.setTask(1);
    const ObjectAttributeRef parent = makeObjectAttribute("MovableFormation");
    // One load from a parent without the section and one from a null node; each must fail and log
    // one line.
    EXPECT_FALSE(formation.load(parent));
    EXPECT_FALSE(formation.load(ObjectAttributeRef()));
    EXPECT_EQ(3, formation.getNumber());
    EXPECT_EQ(1, formation.getTask());
    // Looking for the section must not create it in the parent.
    EXPECT_EQ(0u, parent->childCount());
    ASSERT_EQ(2u, log.lines.size());
    EXPECT_NE(std::string::npos, log.lines[0].find("AbstractFormation::load"));
    EXPECT_NE(std::string::npos, log.lines[0].find("17"));
}

TEST(AbstractFormation, trackingKeyIsTheId)
{
    PlainFormation formation;
    formation.setId(42);
    EXPECT_EQ(42, formation.getTrackingKey());
}

// The marker comes from showing the formation, and showing it again returns the same one under the
// same id without adding another.
TEST(AbstractFormation, showingMakesTheMarkerOfTheOwnersTypeOnItsPosition)
{
    MarkerBoard board;
    MarkerFormation& formation = board.addFormation(1, 200, 250);
    ASSERT_NE(-1, formation.getFishId());
    const SLFormationFish& fish = board.fishOf(formation);
    EXPECT_EQ(formation.getId(), fish.getFormationId());
    EXPECT_EQ("j_Surface", fish.getBaseMaterialName());
    EXPECT_EQ(Ogre::Vector2(200, 250), fish.getMapPosition());
    // The map's y becomes the scene's z; the cone stands at height 5.
    EXPECT_EQ(Ogre::Vector3(200, 5, 250), fish.getPointNode()->getPosition());
    const std::int32_t id = formation.getFishId();
    EXPECT_EQ(&fish, formation.show());
    EXPECT_EQ(id, formation.getFishId());
    EXPECT_EQ(1u, board.fishes->getFishes().size());
}

TEST(AbstractFormation, theLocalPlayersFormationShowsItsRangeWhileTheOptionIsOn)
{
    struct Case
    {
        std::uint8_t player;
        bool option;
        bool shown;
    };
    // Player 0 is the local one here. Only that player's formation with the option on shows a
    // range, so neither condition is enough alone.
    const Case cases[] = {{0, true, true}, {0, false, false}, {1, true, false}, {1, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.player) + (c.option ? " with the option" : " without"));
        MarkerBoard board;
        board.map->setOption("VRangeOpt", c.option ? 1 : 0);
        MarkerFormation& formation = board.addFormation(c.player, 200, 200);
        EXPECT_EQ(c.shown, board.fishOf(formation).isRangeShown());
    }
}

// The formation's own flag and its marker's visibility have to change together.
TEST(AbstractFormation, hidingAndShowingGoThroughTheMarker)
{
    MarkerBoard board;
    MarkerFormation& formation = board.addFormation(0, 200, 200);
    formation.hide();
    EXPECT_FALSE(formation.isVisible());
    EXPECT_FALSE(board.fishOf(formation).isVisible());
    formation.show();
    EXPECT_TRUE(board.fishOf(formation).isVisible());
}

TEST(AbstractFormation, aMarkerIdThatNamesNoMarkerIsForgotten)
{
    MarkerBoard board;
    MarkerFormation& formation = board.addFormation(0, 200, 200);
    // No marker has this id. Hiding looks it up, finds nothing and resets the id to -1.
    formation.setFishId(42);
    formation.hide();
    EXPECT_EQ(-1, formation.getFishId());
    formation.setFishId(43);
    // A stale id must not pass for an existing marker: a new one is made and its id replaces 43.
    formation.createFish(0.0f);
    ASSERT_NE(-1, formation.getFishId());
    EXPECT_NE(43, formation.getFishId());
    EXPECT_NE(nullptr, board.fishes->getFish(formation.getFishId()));
}

TEST(AbstractFormation, aTypeWithoutAMarkerMeshLeavesTheFormationWithoutOne)
{
    MarkerBoard board;
    MarkerFormation formation(0, 0);
    writeChildValue<StringAttribute>(formation.getTypeNode(), "FishType", "Submarine");
    // This formation was not added through the board, so it is entered in the lookup by hand.
    board.lookup.formations[0] = &formation;
    ASSERT_TRUE(formation.setPosition(200, 200));
    // Without a mesh there is no marker to return, yet the formation itself still counts as
    // visible and the log names the missing type.
    EXPECT_EQ(nullptr, formation.show());
    EXPECT_EQ(-1, formation.getFishId());
    EXPECT_TRUE(formation.isVisible());
    EXPECT_TRUE(board.env.log.contains("usaSubmarine"));
}

TEST(AbstractFormation, theHeadingTurnsANewMarkerAndAnOldOneIsOnlyReset)
{
    MarkerBoard board;
    MarkerFormation formation(0, 0);
    board.lookup.formations[0] = &formation;
    ASSERT_TRUE(formation.setPosition(200, 200));
    formation.createFish(Ogre::Math::HALF_PI);
    SLFormationFish& fish = board.fishOf(formation);
    // The mesh's own quarter turn, undone by a heading of a quarter.
    EXPECT_TRUE(Ogre::Quaternion::IDENTITY.equals(fish.getNode()->getOrientation(), Ogre::Degree(0.01f)));
    const std::int32_t id = formation.getFishId();
    // The marker already exists, so the heading of 1.0 is not applied. The marker goes back to the
    // mesh's own quarter turn and keeps its id.
    formation.createFish(1.0f);
    EXPECT_EQ(id, formation.getFishId());
    const Ogre::Quaternion quarter(Ogre::Degree(90), Ogre::Vector3::UNIT_Y);
    EXPECT_TRUE(quarter.equals(fish.getNode()->getOrientation(), Ogre::Degree(0.01f)));
}

TEST(AbstractFormation, movingTakesTheConeAlongAndGoingTakesTheMarkerAway)
{
    MarkerBoard board;
    MarkerFormation& formation = board.addFormation(0, 200, 200);
    const std::int32_t id = formation.getFishId();
    ASSERT_TRUE(formation.setPosition(300, 350));
    EXPECT_EQ(Ogre::Vector3(300, 5, 350), board.fishOf(formation).getPointNode()->getPosition());
    // The point is refused, so the cone must stay where the last accepted move put it.
    EXPECT_FALSE(formation.setPosition(600, 100));
    EXPECT_EQ(Ogre::Vector3(300, 5, 350), board.fishOf(formation).getPointNode()->getPosition());
    // Destroys the formation, which must take its marker and scene node along. The reference is
    // dead from here on, which is why the id was copied at the start.
    board.formations.clear();
    EXPECT_EQ(nullptr, board.fishes->getFish(id));
    EXPECT_FALSE(board.scene->hasSceneNode("Fish" + std::to_string(id)));
}

TEST(AbstractFormation, aMarkerMadeForALoadedPositionStaysThereWhenPlaced)
{
    MarkerBoard board;
    MarkerFormation saved(0, 0);
    ASSERT_TRUE(saved.setPosition(300, 350));
    const ObjectAttributeRef parent = makeObjectAttribute("Formation");
    ASSERT_TRUE(saved.save(parent));
    // A formation read back from a save gets its marker as the load makes
    // it, neither moved nor shown again before the markers are placed.
    MarkerFormation loaded(0, 0);
    // The lookup has to name the loaded formation and not the saved one before its marker is made.
    board.lookup.formations[0] = &loaded;
    ASSERT_TRUE(loaded.load(parent));
    loaded.createFish(0.0f);
    // The update places the markers; the position read from the save must hold through it.
    board.fishes->update();
    const SLFormationFish& fish = board.fishOf(loaded);
    EXPECT_EQ(Ogre::Vector2(300, 350), fish.getMapPosition());
    EXPECT_EQ(Ogre::Vector3(300, 5, 350), fish.getPointNode()->getPosition());
    EXPECT_TRUE(fish.isPlaced());
}

TEST(AbstractFormation, removingTheMarkerForgetsItsId)
{
    MarkerBoard board;
    MarkerFormation& formation = board.addFormation(0, 200, 200);
    const std::int32_t id = formation.getFishId();
    formation.removeFish();
    EXPECT_EQ(-1, formation.getFishId());
    EXPECT_EQ(nullptr, board.fishes->getFish(id));
    // A second removal, with the id already at -1, must pass without a marker to find.
    formation.removeFish();
}
