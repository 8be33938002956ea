/*
 * Checks how TLAISupervisor turns slot entries of a modification tree into units mounted on a
 * carrier, and how it places, names, upgrades and logs them. A test stores templates, builds a
 * tree in memory, hands it over as the default modification text, spawns a bare unit and then
 * applies a path of the tree to it. Some tests use the one call that spawns, places and builds
 * together. The host, the mission and the side trees are static state, so the fixture sets them
 * before a test and clears them after it. Templates and host marks must be ready before the unit
 * that needs them is made.
 */
#include "AINode.h"
#include "Geometry.h"
#include "OgreExt/Math.h"
#include "PathGridTestGround.h"
#include "QMCC.h"
#include "TLAISupervisor.h"
#include "UnitManagerTestSupport.h"

#include <OgreMaterialManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <set>

namespace
{
// The level as unit creation sees it: top-level units are made through the
// manager at the unit root, templates named in `ships` or `planes` make
// units of that kind, and the loading bar's steps are noted while shown.
class BuildTestHost : public ManagerTestHost
{
public:
    void createUnit(const std::string& templateName, const std::string& name, const Ogre::Vector3& position,
                    const std::string& extra) override
    {
        // Noted before the unit is made, so an attempt with an unknown template leaves an entry
        // too.
        created.push_back(templateName + ":" + name + ":" + extra);
        const TLUnitRef unit = theTLUnitManager->instantiate(root, templateName, name, true, extra);
        if (!unit)
            return;
        // The kind comes from the host's sets, looked up by template name at this moment, so a
        // test has to fill them before it creates the unit. The plane mark is added to the flag
        // bits and leaves the others as they are. A template may be in several sets at once, as
        // the ship that is also a plane is.
        unit->IsShip = ships.count(templateName) != 0;
        unit->IsGround = grounds.count(templateName) != 0;
        if (planes.count(templateName) != 0)
            unit->Flags |= TLUnit::UF_IS_PLANE;
        unit->setPosition(position);
    }
    void advanceLoadingProgress(float amount) override
    {
        // Steps that arrive while the bar is hidden are dropped here, so an empty list means that
        // nothing was shown.
        if (barVisible)
            progress.push_back(amount);
    }
    bool isNetworkPlay() const override { return network; }
    StringW getTacticalText(const std::string& key) const override
    {
        // A missing key answers with the key itself, whereas the strategic lookup below answers
        // with an empty text. The visible name test depends on this difference, because a template
        // without either text still has to show a name.
        const auto it = tacticalTexts.find(key);
        return it != tacticalTexts.end() ? utf8ToUtf16(it->second) : utf8ToUtf16(key);
    }
    StringW getStrategicText(const std::string& key) const override
    {
        const auto it = strategicTexts.find(key);
        return it != strategicTexts.end() ? utf8ToUtf16(it->second) : StringW();
    }

    bool hasTechnology(int player, const std::string& name) const override
    {
        return technologies.count({player, name}) != 0;
    }

    // Has to be set before a top-level unit is created, as createUnit passes it on unchecked. The
    // fixture's constructor does so.
    Ogre::SceneNode* root = nullptr;
    std::vector<std::string> created;
    std::set<std::string> ships, grounds, planes;
    // Pairs of player index and technology name, so one player's upgrade says nothing about
    // another's.
    std::set<std::pair<int, std::string>> technologies;
    bool barVisible = true;
    std::vector<float> progress;
    bool network = false;
    std::map<std::string, std::string> tacticalTexts, strategicTexts;
};

void setText(const ObjectAttributeRef& root, const std::string& path, const std::string& text)
{
    root->getOrCreateByPath(AttributePath(path), ATTR_STRING)->fromString(text);
}

void setVector(const ObjectAttributeRef& root, const std::string& path, const Ogre::Vector3& value)
{
    // The vector becomes three float attributes below the path, such as
    // "Ports.Bow.Transform.Translate.X". The cast below holds because the attribute is asked for
    // as ATTR_FLOAT. Setting the number directly also lets the tests store NaN and infinity
    // without writing them as text here.
    const char* names[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i)
        static_cast<FloatAttribute*>(
            root->getOrCreateByPath(AttributePath(path + "." + names[i]), ATTR_FLOAT).get())
            ->setValue(value[i]);
}

// Writes the two texts that describe a slot. With slots "Ships.Cruiser.Prototype.Slots" and slot
// "Bow" they land at "Ships.Cruiser.Prototype.Slots.Bow.Device" and the same path ending in
// ".Table". The slots of a device go straight below "SubUnits.<device>", without a "Slots" level.
void addSlot(const ObjectAttributeRef& tree, const std::string& slots, const std::string& slot,
             const std::string& device, const std::string& table)
{
    setText(tree, slots + "." + slot + ".Device", device);
    setText(tree, slots + "." + slot + ".Table", table);
}

// Keeps the order of the child list, so a comparison with the result checks the order of building
// as well as the names.
std::vector<std::string> childNames(const AINode& node)
{
    std::vector<std::string> names;
    for (const AINodeRef& child : node.getChildren())
        names.push_back(child->getName());
    return names;
}

class TLAISupervisorBuildTest : public UnitManagerFixture
{
protected:
    TLAISupervisorBuildTest()
    {
        // The host is installed and given its root before make() and before the first template is
        // stored, so whatever asks the host from then on meets this one and not a host left from
        // elsewhere.
        TLUnitHost::install(&builder);
        builder.root = unitRoot;
        TLAISupervisor::setCurrentMission("");
        TLAISupervisor::clearSideModifications();
        make();
        // These four are the plain devices that the slots mount. With their templates in place, a
        // part that is absent from a test was skipped by a rule and did not fail for want of a
        // template.
        storeTemplate("lamp");
        storeTemplate("gun");
        storeTemplate("radar_dish");
        storeTemplate("Vint_Fletcher");
    }
    ~TLAISupervisorBuildTest() override
    {
        // The AI nodes go first, while the manager in the base fixture is still alive. The host
        // has to be uninstalled here as well, since builder is a member and is destroyed right
        // after this body, before the base class is torn down.
        roots.clear();
        TLAISupervisor::setCurrentMission("");
        TLAISupervisor::clearSideModifications();
        TLUnitHost::install(nullptr);
    }

    // Makes the default tree the one the archives hold.
    void useDefaults(const ObjectAttributeRef& tree)
    {
        // The tree goes through its text form, so the build reads it as it would read a file, and
        // later changes to the tree object have no effect. The reset follows the new text so that
        // a second call within one test replaces the first tree.
        provider.resources["OEModifications.xml"] = QMCC::saveTreeToText(tree);
        TLAISupervisor::resetDefaultModifications();
    }
    // A carrier template with a port for each name, the port of index i at
    // (i, 2i, 3i) turned by 10i degrees about y.
    ObjectAttributeRef carrierTemplate(const std::string& name, const std::vector<std::string>& ports)
    {
        // Ships are not a kind of their own yet: the plain unit of the bomb
        // kind answers what the test host marks it as.
        const ObjectAttributeRef node = storeTemplate(name, builder.ships.count(name) != 0 ? "bomb" : "");
        for (std::size_t i = 0; i < ports.size(); ++i)
        {
            // Counting starts at one: the first port sits at (1, 2, 3) turned by 10 degrees, the
            // second at (2, 4, 6) turned by 20. No port is at the origin or unturned, so a part
            // left at the defaults can be told from one that was really mounted. Scale is not
            // written.
            const float f = static_cast<float>(i + 1);
            setVector(node, "Ports." + ports[i] + ".Transform.Translate", Ogre::Vector3(f, 2 * f, 3 * f));
            setVector(node, "Ports." + ports[i] + ".Transform.Rotate", Ogre::Vector3(0, 10 * f, 0));
        }
        // Handed back so that a test can overwrite parts of a port before a unit is made from the
        // template.
        return node;
    }
    // A ship of the template under a new root, not yet built.
    AINode* spawnShip(const std::string& templateName, const std::string& name, int player = 0)
    {
        // A root for each ship keeps the ships of one test apart in the AI tree. The list owns the
        // roots, so the returned node stays valid until roots is cleared.
        AINode* root = appendNewAINode(roots);
        AINode* node = TLAISupervisor::spawnUnit(root, nullptr, templateName, name, "");
        if (node == nullptr)
            return nullptr;
        TLUnit* unit = static_cast<TLUnit*>(node->getUnit());
        // The ship mark and the player are set by hand between the spawn and the build. They must
        // be in place before applyModification, which hands the player on to the mounted parts and
        // picks the side tree by it.
        unit->IsShip = true;
        unit->PlayerID = player;
        return node;
    }
    // Gives null for an unknown name, which the tests use to show that a part was not built. The
    // pointer does not keep the unit alive, so it must not be used after the manager is reset.
    TLUnit* unitNamed(const std::string& name) const { return manager->getUnit(name).get(); }

    BuildTestHost builder;
    AINodeList roots;
};
} // namespace

TEST_F(TLAISupervisorBuildTest, turretSlotsShareOneContainerAndTurretsGetTheirOwnSlots)
{
    // Two ports on the ship and one on the turret give two levels of mounting. Names grow along
    // the way: "Kirov" with slot "Bow" makes "KirovBow_turret", and its slot "Barrel" makes
    // "KirovBow_turretBarrel_sub_unit".
    carrierTemplate("cruiser", {"Bow", "Stern"});
    carrierTemplate("turret_gun", {"Barrel"});
    const ObjectAttributeRef tree = makeObjectAttribute("Modifications");
    addSlot(tree, "Ships.Cruiser.Prototype.Slots", "Bow", "turret_gun", "Turrets");
    addSlot(tree, "Ships.Cruiser.Prototype.Slots", "Stern", "turret_gun", "Turrets");
    addSlot(tree, "SubUnits.turret_gun", "Barrel", "gun", "Guns");
    useDefaults(tree);

    AINode* node = spawnShip("cruiser", "Kirov", 3);
    ASSERT_NE(nullptr, node);
    TLUnit* ship = TLAISupervisor::applyModification("Ships.Cruiser.Prototype", node, true, "");
    ASSERT_EQ(node->getUnit(), ship);

    // Both turrets hang below a single child of the ship's node, and that child carries no unit.
    // One container per slot would give two children here.
    ASSERT_EQ(1u, node->getChildren().size());
    const AINode& container = *node->getChildren().front();
    EXPECT_FALSE(container.hasUnit());
    EXPECT_EQ((std::vector<std::string>{"KirovBow_turret", "KirovStern_turret"}), childNames(container));
    struct Expected
    {
        const char* name;
        const char* slot;
        float at;
    };
    // The number is the factor of the port's place: 1 for Bow gives (1, 2, 3) and 10 degrees, 2
    // for Stern gives (2, 4, 6) and 20 degrees.
    for (const Expected& e : {Expected{"KirovBow_turret", "Bow", 1}, Expected{"KirovStern_turret", "Stern", 2}})
    {
        SCOPED_TRACE(e.name);
        TLUnit* turret = unitNamed(e.name);
        ASSERT_NE(nullptr, turret);
        EXPECT_EQ(ship, turret->Parent);
        EXPECT_EQ(3, turret->PlayerID);
        EXPECT_EQ(e.slot, turret->SlotName);
        const Ogre::Vector3 port(e.at, 2 * e.at, 3 * e.at);
        EXPECT_EQ(port, turret->getSceneNode()->getPosition());
        EXPECT_EQ(port, turret->PortOffset);
        // Compared within a hundredth of a degree, because the orientation is computed from the
        // angles and may differ in the last bits. The positions are copied small whole numbers and
        // can be compared exactly.
        EXPECT_TRUE(turret->getSceneNode()->getOrientation().equals(
            eulerDegreesToQuaternion(Ogre::Vector3(0, 10 * e.at, 0)), Ogre::Degree(0.01f)));
        EXPECT_EQ(Ogre::Vector3::UNIT_SCALE, turret->getSceneNode()->getScale());
        // The turret's own slot, from the device's sub-unit entry.
        TLUnit* barrel = unitNamed(std::string(e.name) + "Barrel_sub_unit");
        ASSERT_NE(nullptr, barrel);
        EXPECT_EQ(turret, barrel->Parent);
        EXPECT_TRUE(barrel->IsStvol);
        // The offset is relative to the turret, not to the ship. Barrel is the first port of its
        // own template, so the value is the same for both turrets. Player 3 has to reach this
        // second level too.
        EXPECT_EQ(Ogre::Vector3(1, 2, 3), barrel->PortOffset);
        EXPECT_EQ(3, barrel->PlayerID);
    }
    EXPECT_EQ(0, world.log.countContaining("don't find tport"));
}

TEST_F(TLAISupervisorBuildTest, deviceSlotsAreFlaggedByTheirTableAndSkippedWhereNothingIsMounted)
{
    // The table name decides what becomes of a slot. The device "gun" is built as a barrel under
    // "Guns" and "Rifles" but not at all under "Engins", and "radar_dish" is built under "Radars"
    // but not under "AimSystems". An empty device builds nothing even under "Lamps".
    carrierTemplate("tender", {"Light", "Gun", "Rifle", "Sight", "Motor", "Screw", "Blank", "Mast"});
    const ObjectAttributeRef tree = makeObjectAttribute("Modifications");
    const std::string slots = "Ships.Tender.Prototype.Slots";
    addSlot(tree, slots, "Light", "lamp", "Lamps");
    addSlot(tree, slots, "Gun", "gun", "Guns");
    addSlot(tree, slots, "Rifle", "gun", "Rifles");
    addSlot(tree, slots, "Sight", "radar_dish", "AimSystems");
    addSlot(tree, slots, "Motor", "gun", "Engins");
    addSlot(tree, slots, "Screw", "Vint_Fletcher", "Props");
    addSlot(tree, slots, "Blank", "", "Lamps");
    addSlot(tree, slots, "Mast", "radar_dish", "Radars");
    useDefaults(tree);

    AINode* node = spawnShip("tender", "Tender");
    ASSERT_NE(nullptr, node);
    TLAISupervisor::applyModification("Ships.Tender.Prototype", node, true, "");

    struct Case
    {
        const char* slot;
        bool made;
        bool lamp;
        bool barrel;
    };
    const Case cases[] = {
        {"Light", true, true, false},  {"Gun", true, false, true},    {"Rifle", true, false, true},
        {"Sight", false, false, false}, {"Motor", false, false, false}, {"Screw", false, false, false},
        {"Blank", false, false, false}, {"Mast", true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        TLUnit* part = unitNamed(std::string("Tender") + c.slot + "_sub_unit");
        // An assertion rather than an expectation, as the checks after it read the part. For slots
        // that build nothing the null pointer is the expected result, and the loop moves on.
        ASSERT_EQ(c.made, part != nullptr);
        if (!part)
            continue;
        EXPECT_EQ(c.lamp, part->Lamp);
        EXPECT_EQ(c.barrel, part->IsStvol);
        EXPECT_EQ(unitNamed("Tender"), part->Parent);
    }
    // Devices hang on their carrier, not in the AI tree.
    EXPECT_TRUE(node->getChildren().empty());
}

TEST_F(TLAISupervisorBuildTest, aMissingPortIsLoggedAndTheOtherSlotsAreStillBuilt)
{
    // Only Aft has a port. Zenith is a turret slot, so it also shows that a turret without a port
    // leaves no empty container behind in the AI tree.
    carrierTemplate("sloop", {"Aft"});
    const ObjectAttributeRef tree = makeObjectAttribute("Modifications");
    addSlot(tree, "Ships.Sloop.Prototype.Slots", "Aft", "gun", "Guns");
    addSlot(tree, "Ships.Sloop.Prototype.Slots", "Fore", "lamp", "Lamps");
    addSlot(tree, "Ships.Sloop.Prototype.Slots", "Zenith", "turret_gun", "Turrets");
    useDefaults(tree);

    AINode* node = spawnShip("sloop", "Sloop");
    TLAISupervisor::applyModification("Ships.Sloop.Prototype", node, true, "");

    EXPECT_EQ(1, world.log.countContaining("!!! don't find tport: Fore, for device: lamp !!!"));
    EXPECT_EQ(1, world.log.countContaining("!!! don't find tport: Zenith, for device: turret_gun !!!"));
    EXPECT_NE(nullptr, unitNamed("SloopAft_sub_unit"));
    EXPECT_EQ(nullptr, unitNamed("SloopFore_sub_unit"));
    EXPECT_TRUE(node->getChildren().empty());
}

TEST_F(TLAISupervisorBuildTest, portsOfNoFiniteNumberOrPastTheLimitsMountTheirDeviceAtTheDefaultsAndAreLogged)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* part;
        Ogre::Vector3 value;
    };
    // One bad component spoils its whole vector: (NaN, 1, 2) ends as zero, not as (0, 1, 2). The
    // last two cases are finite floats, but they lie past the accepted limits and are treated, and
    // logged, in the same way.
    const Case cases[] = {
        {"Translate", {nan, 1, 2}},
        {"Rotate", {0, inf, 0}},
        {"Scale", {1, 1, -inf}},
        {"Scale", {nan, nan, nan}},
        {"Translate", {0, 3e38f, 0}},
        {"Scale", {3e36f, 1, 1}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.part) + " " + std::to_string(index));
        // A new template name for each case, "yawl0", "yawl1" and so on, keeps the cases from
        // sharing a template. The path needs the first letter in upper case, hence
        // "Ships.Yawl0.Prototype" for the template "yawl0".
        const std::string ship = "yawl" + std::to_string(index++);
        const ObjectAttributeRef carrier = carrierTemplate(ship, {"Mast"});
        setVector(carrier, std::string("Ports.Mast.Transform.") + c.part, c.value);
        const ObjectAttributeRef tree = makeObjectAttribute("Modifications");
        addSlot(tree, "Ships." + TLUnitManager::upperFirst(ship) + ".Prototype.Slots", "Mast", "lamp", "Lamps");
        useDefaults(tree);
        AINode* node = spawnShip(ship, ship);
        ASSERT_NE(nullptr, node);
        // Cleared after the spawn, so the single message counted at the end belongs to this case's
        // build.
        world.log.lines.clear();
        TLAISupervisor::applyModification("Ships." + TLUnitManager::upperFirst(ship) + ".Prototype", node, true, "");
        TLUnit* lamp = unitNamed(ship + "Mast_sub_unit");
        ASSERT_NE(nullptr, lamp);
        const Ogre::SceneNode& seat = *lamp->getSceneNode();
        // Only the part that was spoiled falls back to its default. A bad Rotate still leaves the
        // lamp at (1, 2, 3), and a bad Scale leaves both place and turn as the port gives them.
        // Scale is one in all the cases, either by default or by fallback.
        const bool translate = std::string(c.part) == "Translate";
        EXPECT_EQ(translate ? Ogre::Vector3::ZERO : Ogre::Vector3(1, 2, 3), seat.getPosition());
        EXPECT_EQ(Ogre::Vector3::UNIT_SCALE, seat.getScale());
        const Ogre::Quaternion turn = std::string(c.part) == "Rotate"
                                          ? Ogre::Quaternion::IDENTITY
                                          : eulerDegreesToQuaternion(Ogre::Vector3(0, 10, 0));
        EXPECT_TRUE(seat.getOrientation().equals(turn, Ogre::Degree(0.01f)));
        EXPECT_EQ(1, world.log.countContaining(std::string(c.part) + " is no finite number"));
    }
}

TEST_F(TLAISupervisorBuildTest, aDeviceThatMountsItsOwnTemplateEndsAfterOneLevel)
{
    // The turret's template carries itself as a turret and as a gun.
    builder.ships.insert("hydra");
    // The host's ship mark has to be there already, since carrierTemplate picks the kind of the
    // stored template by it.
    carrierTemplate("hydra", {"Head"});
    const ObjectAttributeRef tree = makeObjectAttribute("Modifications");
    addSlot(tree, "Ships.Hydra.Prototype.Slots", "Head", "hydra", "Turrets");
    addSlot(tree, "SubUnits.hydra", "Head", "hydra", "Guns");
    useDefaults(tree);

    AINode* node = spawnShip("hydra", "Hydra");
    ASSERT_NE(nullptr, node);
    TLAISupervisor::applyModification("Ships.Hydra.Prototype", node, true, "");
    TLUnit* turret = unitNamed("HydraHead_turret");
    ASSERT_NE(nullptr, turret);
    TLUnit* gun = unitNamed("HydraHead_turretHead_sub_unit");
    ASSERT_NE(nullptr, gun);
    EXPECT_EQ(turret, gun->Parent);
    // The gun is a "hydra" again and "SubUnits.hydra" has a slot for it, yet it gets no parts.
    // Slots are followed for the ship and for its turrets but not for a device mounted on a
    // turret, which ends the recursion at three units: ship, turret and gun.
    EXPECT_TRUE(gun->SubUnits.empty());
    EXPECT_EQ(3u, manager->getUnits().size());
}

TEST_F(TLAISupervisorBuildTest, modificationFilesTooDeepOrBrokenBuildNoSlotsAndLeaveTheShip)
{
    carrierTemplate("skiff", {"Bow"});
    // Twenty thousand nested objects, none of them closed: the reader must give up on such a text
    // without using up the stack.
    std::string deep = "<root>";
    for (int i = 0; i < 20000; ++i)
        deep += "<object name=\"Ships\">";
    const char* const files[] = {
        "<root><object name=\"Ships\"><object name=\"Skiff\">",
        "not a tree at all",
        "",
    };
    std::vector<std::string> texts(std::begin(files), std::end(files));
    texts.push_back(deep);
    for (const std::string& text : texts)
    {
        // Cut to sixty characters, since the deep text is 420006 characters long and would flood
        // the trace of a failure.
        SCOPED_TRACE(text.substr(0, 60));
        provider.resources["OEModifications.xml"] = text;
        // Called directly because these texts come from no tree, so useDefaults cannot supply
        // them.
        TLAISupervisor::resetDefaultModifications();
        // The lengths of the four texts differ, which makes the ship names unique within the one
        // manager: the empty text gives "Skiff0" and "not a tree at all" gives "Skiff17".
        const std::string name = "Skiff" + std::to_string(text.size());
        AINode* node = spawnShip("skiff", name);
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(node->getUnit(), TLAISupervisor::applyModification("Ships.Skiff.Prototype", node, true, ""));
        EXPECT_EQ(nullptr, unitNamed(name + "Bow_sub_unit"));
        EXPECT_TRUE(node->getChildren().empty());
    }
}

TEST_F(TLAISupervisorBuildTest, theDebugSwitchBuildsNothing)
{
    // No other test here uses this template name, so a device table found for it at the end could
    // only have been written by this test.
    carrierTemplate("quiet_cruiser", {"Bow", "Light"});
    storeTemplate("turret_gun");
    const ObjectAttributeRef tree = makeObjectAttribute("Modifications");
    addSlot(tree, "Ships.Quiet_cruiser.Prototype.Slots", "Bow", "turret_gun", "Turrets");
    addSlot(tree, "Ships.Quiet_cruiser.Prototype.Slots", "Light", "lamp", "Lamps");
    setText(tree, "Ships.Quiet_cruiser.Prototype.Sonar", "Active");
    useDefaults(tree);
    builder.config->getOrCreateByPath(AttributePath("TLevel.GlobalDebugOptim"), ATTR_BOOLEAN)->fromString("true");

    AINode* node = spawnShip("quiet_cruiser", "Quiet");
    // Both ways in are tried, the direct build with a tree and the one that looks the tree up. The
    // switch stops more than the slots: the sonar range stays at zero although the tree says
    // "Active", and neither a visible name nor a device table is set.
    EXPECT_FALSE(TLAISupervisor::buildUnit(tree, "Ships.Quiet_cruiser.Prototype", node, true, ""));
    TLAISupervisor::applyModification("Ships.Quiet_cruiser.Prototype", node, true, "");

    TLUnit* ship = unitNamed("Quiet");
    EXPECT_TRUE(node->getChildren().empty());
    EXPECT_TRUE(ship->SubUnits.empty());
    EXPECT_EQ(0.0f, ship->EnemySubmarinesVisibilityRange);
    EXPECT_TRUE(ship->VisibleName.empty());
    EXPECT_EQ(nullptr, TLAISupervisor::getDeviceTable("quiet_cruiser"));
}

TEST_F(TLAISupervisorBuildTest, sonarAndVisibleNamesComeFromTheModificationAndTheTexts)
{
    // Stored without ports, and the tree has no slots, so sonar and names are all that the build
    // can change here.
    for (const char* name : {"pushka_01", "Frigate", "Escort", "Sub"})
        storeTemplate(name);
    const ObjectAttributeRef tree = makeObjectAttribute("Modifications");
    setText(tree, "Ships.Sub.Prototype.Sonar", "Passive");
    setText(tree, "Ships.Frigate.Prototype.Sonar", "");
    useDefaults(tree);
    builder.tacticalTexts["IDS_NAME_PUSHKA1"] = "Coastal gun";
    builder.strategicTexts["Escort"] = "Escort of the line";

    struct Case
    {
        const char* templateName;
        const char* path;
        float sonar;
        const wchar_t* visibleName;
    };
    // A sonar text that is not empty gives a range of 3000, while an empty or absent one gives 0.
    // The name belongs to the middle part of the path: "PUSHKA_01" is found under the key
    // "IDS_NAME_PUSHKA1", "Escort" through the strategic text, and "Sub", which has neither text,
    // shows as itself.
    const Case cases[] = {
        {"Sub", "Ships.Sub.Prototype", 3000.0f, L"Sub"},
        {"Frigate", "Ships.Frigate.Prototype", 0.0f, L"Frigate"},
        {"pushka_01", "Ground.PUSHKA_01.Prototype", 0.0f, L"Coastal gun"},
        {"Escort", "Ships.Escort.Prototype", 0.0f, L"Escort of the line"},
        // Fewer than three parts name no template: no visible name.
        {"Frigate", "Frigate", 0.0f, L""},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        AINode* node = spawnShip(c.templateName, "unit" + std::to_string(index++));
        ASSERT_NE(nullptr, node);
        TLAISupervisor::applyModification(c.path, node, true, "");
        TLUnit* unit = static_cast<TLUnit*>(node->getUnit());
        EXPECT_EQ(c.sonar, unit->EnemySubmarinesVisibilityRange);
        EXPECT_EQ(std::wstring(c.visibleName), unit->VisibleName);
    }
}

TEST_F(TLAISupervisorBuildTest, sideTreesServeSinglePlayOnlyAndOnlyWhenTheyHoldTheSlots)
{
    carrierTemplate("cruiser", {"Light", "Gun"});
    const ObjectAttributeRef defaults = makeObjectAttribute("Modifications");
    addSlot(defaults, "Ships.Cruiser.Prototype.Slots", "Light", "lamp", "Lamps");
    useDefaults(defaults);
    // This tree is present but speaks of another ship, so player 0 has to fall through to the
    // default tree. The default mounts a lamp and the tree of side 1 a gun, which lets the part's
    // name tell which tree was used.
    const ObjectAttributeRef side0 = makeObjectAttribute("Player_0");
    setText(side0, "Ships.Other.Prototype.Sonar", "x");
    const ObjectAttributeRef side1 = makeObjectAttribute("Player_1");
    addSlot(side1, "Ships.Cruiser.Prototype.Slots", "Gun", "gun", "Guns");
    TLAISupervisor::setSideModifications(0, side0);
    TLAISupervisor::setSideModifications(1, side1);

    struct Case
    {
        const char* what;
        int player;
        bool network;
        const char* builtSlot;
    };
    const Case cases[] = {
        {"side 1, single play: its own tree", 1, false, "Gun"},
        {"side 0 without the slots: the default tree", 0, false, "Light"},
        {"player 2: the default tree", 2, false, "Light"},
        {"side 1, network play: the default tree", 1, true, "Light"},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set before the build, because the host is asked about network play while a unit is
        // built.
        builder.network = c.network;
        const std::string name = "ship" + std::to_string(index++);
        AINode* node = spawnShip("cruiser", name, c.player);
        TLAISupervisor::applyModification("Ships.Cruiser.Prototype", node, true, "");
        TLUnit* ship = unitNamed(name);
        // Exactly one part shows that a single tree supplied the slots. Had the side tree and the
        // default been merged, side 1 would carry both the gun and the lamp.
        ASSERT_EQ(1u, ship->SubUnits.size());
        EXPECT_EQ(name + c.builtSlot + "_sub_unit", ship->SubUnits.front()->Name);
    }
}

TEST_F(TLAISupervisorBuildTest, everyRunOverAModificationUpgradesTheUnit)
{
    carrierTemplate("upcruiser", {"Light"});
    const ObjectAttributeRef defaults = makeObjectAttribute("Modifications");
    addSlot(defaults, "Ships.Upcruiser.Prototype.Slots", "Light", "lamp", "Lamps");
    useDefaults(defaults);
    const ObjectAttributeRef side0 = makeObjectAttribute("Player_0");
    // The entry exists but has no slots, so the supervisor runs over it and then over the default
    // tree as well. That makes two runs for player 0 and one for player 1, whose tree has the
    // slots.
    setText(side0, "Ships.Upcruiser.Prototype.Sonar", "x");
    const ObjectAttributeRef side1 = makeObjectAttribute("Player_1");
    addSlot(side1, "Ships.Upcruiser.Prototype.Slots", "Light", "lamp", "Lamps");
    TLAISupervisor::setSideModifications(0, side0);
    TLAISupervisor::setSideModifications(1, side1);
    // All three players own the same technology, so a difference in armour can come only from the
    // number of runs.
    for (int player : {0, 1, 2})
        builder.technologies.insert({player, "ArmUP_1"});
    struct Case
    {
        const char* what;
        int player;
        float factor;
    };
    const Case cases[] = {
        {"side tree with the slots: one run", 1, 1.1f},
        {"side tree without them, then the default tree: two runs", 0, 1.1f * 1.1f},
        {"the default tree only", 2, 1.1f},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string name = "upship" + std::to_string(index++);
        AINode* node = spawnShip("upcruiser", name, c.player);
        TLUnit* ship = unitNamed(name);
        // Set between spawn and build, so the factor works on a known value: one run makes 11 of
        // it, two runs make 12.1.
        ship->Armour = 10.0f;
        TLAISupervisor::applyModification("Ships.Upcruiser.Prototype", node, true, "");
        EXPECT_FLOAT_EQ(10.0f * c.factor, ship->Armour);
    }
}

TEST_F(TLAISupervisorBuildTest, theDeviceTableOfATemplateIsWrittenOnItsFirstBuildOnly)
{
    carrierTemplate("monitor", {"Light", "Gun", "Sight"});
    const ObjectAttributeRef tree = makeObjectAttribute("Modifications");
    addSlot(tree, "Ships.Monitor.Prototype.Slots", "Light", "lamp", "Lamps");
    addSlot(tree, "Ships.Monitor.Prototype.Slots", "Sight", "radar_dish", "AimSystems");
    // The second modification of the same template names a table the first one lacks. If a later
    // build wrote to the table, "Guns" would turn up in it.
    addSlot(tree, "Ships.Monitor.Late.Slots", "Gun", "gun", "Guns");
    useDefaults(tree);

    TLAISupervisor::applyModification("Ships.Monitor.Prototype", spawnShip("monitor", "First"), true, "");
    TLAISupervisor::applyModification("Ships.Monitor.Late", spawnShip("monitor", "Second"), true, "");

    const TLAISupervisor::DeviceTable* table = TLAISupervisor::getDeviceTable("monitor");
    ASSERT_NE(nullptr, table);
    // The aiming device is listed although no unit is made for it, so the table follows the slots
    // of the modification and not the parts that were mounted.
    const TLAISupervisor::DeviceTable expected{{"AimSystems", "radar_dish"}, {"Lamps", "lamp"}};
    EXPECT_EQ(expected, *table);
    // The second build still mounted its own devices.
    EXPECT_NE(nullptr, unitNamed("SecondGun_sub_unit"));
}

TEST_F(TLAISupervisorBuildTest, aDeviceOverrideFillsEveryTopLevelSlotAsATurret)
{
    carrierTemplate("barge", {"Light"});
    carrierTemplate("turret_gun", {"Barrel"});
    const ObjectAttributeRef tree = makeObjectAttribute("Modifications");
    addSlot(tree, "Ships.Barge.Prototype.Slots", "Light", "lamp", "Lamps");
    addSlot(tree, "SubUnits.turret_gun", "Barrel", "gun", "Guns");
    useDefaults(tree);

    AINode* node = spawnShip("barge", "Barge");
    // The override changes the device and also the way it is mounted: the slot's table says
    // "Lamps", yet the part is named and built as a turret.
    TLAISupervisor::applyModification("Ships.Barge.Prototype", node, true, "turret_gun");

    TLUnit* turret = unitNamed("BargeLight_turret");
    ASSERT_NE(nullptr, turret);
    EXPECT_EQ("turret_gun", turret->TemplateName);
    // The turret's own slots keep what their modification says.
    EXPECT_NE(nullptr, unitNamed("BargeLight_turretBarrel_sub_unit"));
}

TEST_F(TLAISupervisorBuildTest, theLoadingBarAdvancesPerUnitAndSlotWhileShown)
{
    builder.ships.insert("cruiser");
    carrierTemplate("cruiser", {"Bow", "Light", "Dud", "Sight"});
    const ObjectAttributeRef tree = makeObjectAttribute("Modifications");
    addSlot(tree, "Ships.Cruiser.Prototype.Slots", "Bow", "turret_gun", "Turrets");
    addSlot(tree, "Ships.Cruiser.Prototype.Slots", "Light", "lamp", "Lamps");
    // The port exists but the template does not. The slot still advances the bar by 0.03, so the
    // sum of the steps does not depend on whether the devices can be made.
    addSlot(tree, "Ships.Cruiser.Prototype.Slots", "Dud", "no_such_device", "Lamps");
    addSlot(tree, "Ships.Cruiser.Prototype.Slots", "Sight", "radar_dish", "AimSystems");
    useDefaults(tree);
    storeTemplate("turret_gun");

    AINode* root = appendNewAINode(roots);
    ASSERT_NE(nullptr, TLAISupervisor::createDefaultUnitModification("Bar", "cruiser", 0, root, Ogre::Vector3::ZERO,
                                                                     false, "", ""));
    // Spawn of the ship, placing, spawn and slot of the turret, the lamp, the
    // device that failed, the finish; nothing for the aiming slot.
    const std::vector<float> expected{0.01f, 0.02f, 0.01f, 0.03f, 0.03f, 0.03f, 0.9f};
    EXPECT_EQ(expected, builder.progress);

    builder.progress.clear();
    builder.barVisible = false;
    ASSERT_NE(nullptr, TLAISupervisor::createDefaultUnitModification("Hidden", "cruiser", 0, root,
                                                                     Ogre::Vector3::ZERO, false, "", ""));
    EXPECT_TRUE(builder.progress.empty());
}

TEST_F(TLAISupervisorBuildTest, createDefaultUnitModificationSplitsTheTemplateAndPlacesTheUnit)
{
    // Filled before the templates are stored, because carrierTemplate reads the ship marks. The
    // ground and plane marks are read when a unit is created, so they may follow later.
    builder.ships = {"SampleCruiser", "Hydro", "pillbox"};
    carrierTemplate("SampleCruiser", {"Lamp"});
    carrierTemplate("Hydro", {"Lamp"});
    carrierTemplate("pillbox", {"Lamp"});
    carrierTemplate("Fighter", {"Lamp"});
    carrierTemplate("Bunker", {"Lamp"});
    const ObjectAttributeRef tree = makeObjectAttribute("Modifications");
    // SampleCruiser has slots under "Refit" only. The case with the bare name therefore ends at
    // "Prototype" and gets no lamp.
    addSlot(tree, "Ships.SampleCruiser.Refit.Slots", "Lamp", "lamp", "Lamps");
    addSlot(tree, "Ships.Hydro.Prototype.Slots", "Lamp", "lamp", "Lamps");
    // A gun here and a lamp in the ship's entry tell which of the two was read for a template that
    // is both. Had the aircraft entry been used, the part would be marked as a barrel, which the
    // last check of the loop rules out.
    addSlot(tree, "Airplanes.Hydro.Prototype.Slots", "Lamp", "gun", "Guns");
    addSlot(tree, "Ground.Pillbox.Prototype.Slots", "Lamp", "lamp", "Lamps");
    addSlot(tree, "Airplanes.Fighter.Prototype.Slots", "Lamp", "lamp", "Lamps");
    addSlot(tree, "Ground.Bunker.Prototype.Slots", "Lamp", "lamp", "Lamps");
    useDefaults(tree);
    builder.grounds = {"pillbox", "Bunker"};
    builder.planes = {"Hydro", "Fighter"};
    // Country is read from the game parameters by template. The other templates have no entry and
    // come out as country 1.
    static_cast<IntegerAttribute*>(builder.gameParams->getOrCreateByPath(
                                       AttributePath("Ships.SampleCruiser.Country"), ATTR_INTEGER).get())
        ->setValue(2);

    struct Case
    {
        const char* what;
        const char* name;
        const char* templateName;
        const char* modificationPath;
        Ogre::Vector3 asked;
        const char* unitTemplate;
        const char* modification;
        float y;
        bool lampBuilt;
        int country;
    };
    // The height limit is strict: Hydro asked at 25 stays at 25, and asked at exactly 20 it goes
    // to 0. SampleCruiser asked at 50 goes to 0, as it is no plane. Bunker keeps its 3 and gets no
    // lamp although the tree has a ground entry for it, since it is neither ship nor plane.
    const Case cases[] = {
        {"full path", "A", "Ships.SampleCruiser.Refit", "", {10, 50, 20}, "SampleCruiser", "Refit", 0, true, 2},
        {"parts from the path", "B", "SampleCruiser", "Ships.SampleCruiser.Refit", {1, 5, 2}, "SampleCruiser",
         "Refit", 0, true, 2},
        {"bare name: the prototype", "C", "SampleCruiser", "", {0, 0, 0}, "SampleCruiser", "Prototype", 0, false, 2},
        // A ship that is also a plane is built as a ship only.
        {"ship and plane keeps a height above 20", "D", "Hydro", "", {3, 25, 4}, "Hydro", "Prototype", 25, true, 1},
        {"ship and plane at 20 sits on the water", "E", "Hydro", "", {3, 20, 4}, "Hydro", "Prototype", 0, true, 1},
        // A plane reads its aircraft entry.
        {"a plane keeps its height", "F", "Fighter", "", {0, 300, 0}, "Fighter", "Prototype", 300, true, 1},
        {"a ground ship reads the ground entry", "G", "pillbox", "", {7, 3, 9}, "pillbox", "Prototype", 0, true, 1},
        {"any other unit gets no modification", "H", "Bunker", "", {7, 3, 9}, "Bunker", "Prototype", 3, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        builder.progress.clear();
        AINode* root = appendNewAINode(roots);
        TLUnit* unit = TLAISupervisor::createDefaultUnitModification(c.name, c.templateName, 4, root, c.asked, false,
                                                                     c.modificationPath, "");
        ASSERT_NE(nullptr, unit);
        EXPECT_EQ(unit, unitNamed(c.name));
        EXPECT_EQ(c.unitTemplate, unit->TemplateName);
        EXPECT_EQ(c.modification, unit->ModifyName);
        EXPECT_EQ(4, unit->PlayerID);
        const Ogre::Vector3 place(c.asked.x, c.y, c.asked.z);
        // The scene position and the unit's own Pos have to agree, since placing the unit must set
        // both.
        EXPECT_EQ(place, unit->getPosition());
        EXPECT_EQ(place, unit->Pos);
        EXPECT_EQ(c.country, unit->Country);
        ASSERT_EQ(1u, root->getChildren().size());
        EXPECT_EQ(unit, root->getChildren().front()->getUnit());
        TLUnit* lamp = unitNamed(std::string(c.name) + "Lamp_sub_unit");
        EXPECT_EQ(c.lampBuilt, lamp != nullptr);
        EXPECT_FALSE(lamp && lamp->IsStvol);
    }
}

TEST_F(TLAISupervisorBuildTest, createDefaultUnitModificationNamesUnnamedUnitsAndLeavesTheTreeAloneOnFailure)
{
    storeTemplate("Buoy");
    AINode* root = appendNewAINode(roots);
    TLUnit* first = TLAISupervisor::createDefaultUnitModification("", "Buoy", 0, root, Ogre::Vector3::ZERO, false,
                                                                  "", "");
    TLUnit* second = TLAISupervisor::createDefaultUnitModification("", "Buoy", 0, root, Ogre::Vector3::ZERO, false,
                                                                   "", "");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_FALSE(first->Name.empty());
    EXPECT_NE(first->Name, second->Name);
    EXPECT_EQ(2u, root->getChildren().size());

    // The count of constructed nodes shows more than the child count can: an unknown template must
    // not even make a node that is dropped again. The last call fails for another reason, as its
    // template exists but it has no parent node.
    const std::uint32_t made = AINode::mConstructorCalled;
    EXPECT_EQ(nullptr, TLAISupervisor::createDefaultUnitModification("Ghost", "Ships.No_such.Prototype", 0, root,
                                                                     Ogre::Vector3::ZERO, false, "", ""));
    EXPECT_EQ(made, AINode::mConstructorCalled);
    EXPECT_EQ(2u, root->getChildren().size());
    EXPECT_EQ(nullptr, TLAISupervisor::createDefaultUnitModification("Orphan", "Buoy", 0, nullptr,
                                                                     Ogre::Vector3::ZERO, false, "", ""));
}

namespace
{
// Units of it join the manager's step, whose list the free-point search walks.
void makeUpdatable(const ObjectAttributeRef& unitTemplate)
{
    // Set on the template, so it has to be done before the units are made from it.
    getChildObject(unitTemplate, "Flags", true)->createChild(ATTR_BOOLEAN, "Updatable")->fromString("true");
}
}

TEST_F(TLAISupervisorBuildTest, createDefaultUnitModificationMovesToAFreePointOnlyWhenAsked)
{
    makeUpdatable(storeTemplate("Boat"));
    makeUpdatable(storeTemplate("Plane"));
    builder.ships = {"Boat"};
    builder.planes = {"Plane"};
    TLAIPathManager paths;
    struct Case { const char* what; const char* templateName; float apart; bool findFree; bool moves; };
    // Ships keep 300 apart, so 100 is too close and 301 is just enough. Aircraft need their
    // bounding radius and 30 more, which 100 satisfies and 20 does not. The second case is as
    // crowded as the first and shows that nothing moves without being asked.
    const Case cases[] = {
        {"ship beside a ship, asked to find a free point", "Boat", 100.0f, true, true},
        {"ship beside a ship, not asked", "Boat", 100.0f, false, false},
        {"ship 301 away", "Boat", 301.0f, true, false},
        {"aircraft 100 away keeps its size and 30 clear", "Plane", 100.0f, true, false},
        {"aircraft 20 away", "Plane", 20.0f, true, true},
    };
    int made = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The pairs start 1000 apart along x. Even the pair set 301 apart leaves 699 to the next
        // one, more than the 300 a ship keeps, so earlier cases do not disturb later ones.
        const Ogre::Vector3 first(1000.0f * float(made), 0.0f, 500.0f);
        const std::string name = "U" + std::to_string(made++);
        ASSERT_NE(nullptr, TLAISupervisor::createDefaultUnitModification(name + "a", "Boat", 0, appendNewAINode(roots),
                                                                         first, false, "", ""));
        const Ogre::Vector3 asked = first + Ogre::Vector3(c.apart, 400.0f, 0.0f);
        TLUnit* unit = TLAISupervisor::createDefaultUnitModification(name + "b", c.templateName, 0,
                                                                     appendNewAINode(roots), asked, c.findFree, "", "");
        ASSERT_NE(nullptr, unit);
        const Ogre::Vector3 at = unit->getPosition();
        EXPECT_EQ(at, unit->Pos);
        // Measured in the plane of x and z, leaving out the height of 400 that is asked for on top
        // of the first ship's zero.
        EXPECT_EQ(c.moves, Ogre::Vector2(at.x - asked.x, at.z - asked.z).length() > 0.0f);
        const float keep = std::string(c.templateName) == "Plane" ? unit->BoundingRadius + 30.0f : 300.0f;
        if (c.findFree)
        {
            EXPECT_GT(Ogre::Vector2(at.x - first.x, at.z - first.z).length(), keep);
        }
        EXPECT_EQ(asked.y, at.y);
    }
}

TEST_F(TLAISupervisorBuildTest, shipsPlacedAtFreePointsOnTheIslandsCoastAreTheSameInEveryRun)
{
    SampleIslandPaths island(world.scene);
    makeUpdatable(storeTemplate("Boat"));
    builder.ships = {"Boat"};
    // A point of the coast: land to the west, sea to the east.
    const Ogre::Vector3 coast(2800.0f, 0.0f, 0.0f);
    // Proves the premise first: the point 300 to the west is blocked and the one 300 to the east
    // is free, so a search around the coast point has to turn down some candidates.
    ASSERT_FALSE(island.paths.isPointFree(coast - Ogre::Vector3(300.0f, 0.0f, 0.0f)));
    ASSERT_TRUE(island.paths.isPointFree(coast + Ogre::Vector3(300.0f, 0.0f, 0.0f)));
    std::vector<std::vector<Ogre::Vector3>> runs;
    std::vector<std::uint16_t> tablePositions;
    for (int run = 0; run < 2; ++run)
    {
        // Both runs start from the same table. The search may draw from it, so equal places need
        // equal draws, and the table position noted after each run shows that the number of draws
        // was equal as well.
        OgreExt::Math::buildRandTable(4711);
        std::vector<Ogre::Vector3> placed;
        for (int i = 0; i < 50; ++i)
        {
            // Fifty ships ask for the same point, so the search has to go further out as the room
            // fills up.
            TLUnit* ship = TLAISupervisor::createDefaultUnitModification(
                "R" + std::to_string(run) + "_" + std::to_string(i), "Boat", 0, appendNewAINode(roots), coast, true,
                "", "");
            ASSERT_NE(nullptr, ship);
            placed.push_back(ship->getPosition());
        }
        runs.push_back(placed);
        tablePositions.push_back(OgreExt::Math::GetRandomPos());
        // The nodes are cleared before their manager is replaced. The fresh manager leaves no ship
        // of the first run to take up room in the second, and the template is stored and flagged
        // anew for it.
        roots.clear();
        manager.reset();
        make();
        makeUpdatable(storeTemplate("Boat"));
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(tablePositions[0], tablePositions[1]);
    for (std::size_t i = 0; i < runs[0].size(); ++i)
    {
        EXPECT_TRUE(island.paths.isPointFree(runs[0][i])) << i;
        // Taking j below i checks each pair once, 1225 pairs for the fifty ships.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_GT(Ogre::Vector2(runs[0][i].x - runs[0][j].x, runs[0][i].z - runs[0][j].z).length(), 300.0f)
                << i << " and " << j;
    }
}

TEST_F(TLAISupervisorBuildTest, theInsigniaIsANumberedVariantOfTheCountrysBaseWhenTheGameHasOne)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // The material manager is a singleton that can outlive a test, so a base is created only if it
    // is not there yet.
    for (const char* name : {"LogoUSA", "LogoJAP"})
        if (!materials.resourceExists(name))
            materials.create(name, Ogre::RGN_DEFAULT);
    // Without numbered variants every try misses: the base alone.
    EXPECT_EQ("LogoUSA", TLAISupervisor::chooseLogoMaterial(1));
    EXPECT_EQ("LogoJAP", TLAISupervisor::chooseLogoMaterial(2));
    EXPECT_EQ("LogoUSA", TLAISupervisor::chooseLogoMaterial(0)) << "any other country wears the first base";
    // The single variant that exists, so a numbered result for country 1 can be no other name.
    // Country 2 still has none and keeps its base.
    materials.create("LogoUSA7", Ogre::RGN_DEFAULT);
    OgreExt::Math::buildRandTable(1);
    // Notes the first number of the table and then rebuilds the table, which puts it back at its
    // start. If the two choices below drew from it, the draw after them would give a later number
    // than this one.
    const float expected = OgreExt::Math::UnitRandom();
    OgreExt::Math::buildRandTable(1);
    EXPECT_EQ("LogoUSA7", TLAISupervisor::chooseLogoMaterial(1));
    EXPECT_EQ("LogoJAP", TLAISupervisor::chooseLogoMaterial(2));
    EXPECT_EQ(expected, OgreExt::Math::UnitRandom()) << "the choice draws nothing from the synchronised table";
    // Removed again because the materials are shared, and a test that expects the bare base for
    // country 1 would otherwise find this variant.
    materials.remove("LogoUSA7", Ogre::RGN_DEFAULT);
}
