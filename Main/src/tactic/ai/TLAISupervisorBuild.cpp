// Building a unit from its modification: the devices its slots put into the
// template's ports, its sonar and visible name, and the common creation of a
// unit under a node of its player's AI tree.
#include "TLAISupervisor.h"

#include "AINode.h"
#include "Geometry.h"
#include "Log.h"
#include "MemoryStats.h"
#include "QMCC.h"
#include "StringUtils.h"
#include "TLAIPathManager.h"
#include "TLAirUnit.h"
#include "TLPlaneUnitData.h"
#include "TLRepeatedLog.h"
#include "TLTemplateNumbers.h"
#include "TLUnit.h"
#include "TLUnitDisplayText.h"
#include "TLUnitHost.h"
#include "TLGroupManager.h"
#include "TLUnitManager.h"
#include "ValueReaders.h"
#include "OgreExt/EngineUtil.h"
#include "OgreExt/Math.h"

#include <OgreMaterialManager.h>
#include <OgreSceneNode.h>

#include <sstream>
#include <vector>

namespace
{
constexpr const char* BUILD_FUNCTION = "TLAISupervisor::buildUnit";
// Shares of the loading bar. A placed unit adds 0.01 + 0.02 + 0.9 = 0.93; each turret made adds
// 0.01 + 0.03 = 0.04 besides its own devices, and each plain device 0.03. A ship with two turrets
// and three plain devices thus adds at least 0.93 + 0.08 + 0.09 = 1.10.
constexpr float SPAWN_PROGRESS = 0.01f;
constexpr float SLOT_PROGRESS = 0.03f;
constexpr float PLACED_PROGRESS = 0.02f;
constexpr float BUILT_PROGRESS = 0.9f;
// An aircraft that is also flagged as a ship keeps an asked height above
// this; lower it sits on the water like any ship.
constexpr float SHIP_PLANE_MIN_HEIGHT = 20.0f;
// How far a new unit placed at a free point keeps from every other unit:
// an aircraft its own size and this margin, any other unit a fixed distance.
constexpr float FREE_PLANE_MARGIN = 30.0f;
constexpr float FREE_UNIT_RADIUS = 300.0f;

// A std::map keeps its elements in place when others are inserted. SlotBuilder relies on that: it
// holds a pointer to its carrier's table while the turrets it builds add tables of their own.
std::map<std::string, TLAISupervisor::DeviceTable>& deviceTables()
{
    static std::map<std::string, TLAISupervisor::DeviceTable> tables;
    return tables;
}

// "Ships.Fletcher.Late" gives three parts and an empty text none. Two dots in a row give an empty
// part between them, while a dot at the end adds nothing.
std::vector<std::string> splitAtDots(const std::string& text)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    std::string part;
    while (std::getline(in, part, '.'))
        parts.push_back(part);
    return parts;
}

// A null tree, a missing value and a value of another type all give the empty string, so callers
// can't tell them from a text that is really empty.
std::string textAt(const ObjectAttributeRef& tree, const std::string& path)
{
    if (!tree)
        return std::string();
    const AttributeRef& value = tree->findByPath(AttributePath(path));
    return value && value->typeCode() == ATTR_STRING ? static_cast<const StringAttribute*>(value.get())->readValue()
                                                      : std::string();
}

ObjectAttributeRef objectAt(const ObjectAttributeRef& tree, const std::string& path)
{
    if (!tree)
        return ObjectAttributeRef();
    const AttributeRef& value = tree->findByPath(AttributePath(path));
    return value && value->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(value) : ObjectAttributeRef();
}

// Only a boolean true skips building; without a host, without the value or with a value of another
// type, units are built as usual.
bool debugBuildSkipped()
{
    TLUnitHost* host = TLUnitHost::get();
    const AttributeRef value = host != nullptr ? host->getConfigValue("TLevel.GlobalDebugOptim") : AttributeRef();
    return value && value->typeCode() == ATTR_BOOLEAN && static_cast<const BooleanAttribute*>(value.get())->readValue();
}

void advanceProgress(float amount)
{
    if (TLUnitHost* host = TLUnitHost::get())
        host->advanceLoadingProgress(amount);
}

// Null for a null node, for a node without a unit and for a unit that is not a TLUnit, so one
// check covers all three.
TLUnit* unitOf(const AINode* node)
{
    return node != nullptr ? dynamic_cast<TLUnit*>(node->getUnit()) : nullptr;
}

void setVisibleName(TLUnit& unit, const std::string& path)
{
    // The middle part names the template: "Ships.Fletcher.Late" looks up the text of "Fletcher". A
    // path of fewer than three parts leaves the visible name alone.
    const std::vector<std::string> parts = splitAtDots(path);
    if (parts.size() < 3)
        return;
    const std::string& templateName = parts[1];
    TLUnitHost* host = TLUnitHost::get();
    StringW text = host != nullptr ? host->getStrategicText(templateName) : StringW();
    if (text.empty())
    {
        // Templates whose campaign text is missing take a fixed name from
        // the tactical texts when they have one.
        text = utf8ToUtf16(templateName);
        // Without a host no text can be looked up, so the key itself is shown.
        if (const char* textKey = getFixedNameTextId(templateName))
            text = host != nullptr ? host->getTacticalText(textKey) : utf8ToUtf16(textKey);
    }
    unit.setVisibleName(utf16ToWide(text));
}

// The port of a slot on the carrier's template, with its transform.
struct Port
{
    // Null when the template has no port of the slot's name; the transform below then stays at its
    // defaults and nothing may be mounted.
    ObjectAttributeRef node;
    Ogre::Vector3 translate = Ogre::Vector3::ZERO;
    Ogre::Vector3 rotate = Ogre::Vector3::ZERO;
    Ogre::Vector3 scale = Ogre::Vector3::UNIT_SCALE;
};

// One part of a port's transform.  The engine stops the game on a node placed,
// turned or scaled by NaN or so far that its bounds overflow, so such a part
// is left at its default and logged; the device is still mounted.
Ogre::Vector3 readPortVector(const TLUnit& carrier, const Port& port, const std::string& slotName,
                             const char* part, TLUnit::TransformPart kind, const Ogre::Vector3& fallback)
{
    const Ogre::Vector3 value = readVector3(objectAt(port.node, std::string("Transform.") + part), fallback);
    if (TLUnit::fitsTransform(kind, value))
        return value;
    TLTemplateNumbers::logRefused(BUILD_FUNCTION, carrier.TemplateName, slotName, std::string("Transform.") + part,
                                  "the default is used");
    return fallback;
}

Port findPort(const TLUnit& carrier, const std::string& slotName)
{
    Port port;
    // The slot's name in the modification tree has to match the port's name in the template
    // exactly, as it becomes part of the path.
    port.node = objectAt(carrier.TemplateNode, "Ports." + slotName);
    if (!port.node)
        return port;
    using Part = TLUnit::TransformPart;
    port.translate = readPortVector(carrier, port, slotName, "Translate", Part::PLACE, Ogre::Vector3::ZERO);
    port.rotate = readPortVector(carrier, port, slotName, "Rotate", Part::TURN, Ogre::Vector3::ZERO);
    port.scale = readPortVector(carrier, port, slotName, "Scale", Part::SCALE, Ogre::Vector3::UNIT_SCALE);
    return port;
}

// Seats a device built for the port on its carrier.
void mount(TLUnit& device, const TLUnit& carrier, const Port& port)
{
    device.setPlayerId(carrier.PlayerID, true);
    if (Ogre::SceneNode* node = device.getSceneNode())
    {
        node->setPosition(port.translate);
        node->setOrientation(eulerDegreesToQuaternion(port.rotate));
        node->setScale(port.scale);
    }
    // Set outside the check above, so a device without a scene node still gets its offset and
    // limits.
    device.PortOffset = port.translate;
    device.loadPortLimits(port.node);
}

TLUnit* createSubUnit(TLUnit& carrier, const std::string& templateName, const std::string& name,
                      const std::string& table)
{
    TLUnitManager* manager = theTLUnitManager;
    if (manager == nullptr)
        return nullptr;
    // The manager wants its own handle of the carrier, which is found by name, so the carrier has
    // to be registered under its Name before any device is built for it.
    return manager->instantiateSubUnit(manager->getUnit(carrier.Name), templateName, name, true, table).get();
}

// One pass over a modification's slots for the unit of `node`.
class SlotBuilder
{
public:
    SlotBuilder(AINode* node, TLUnit& unit, bool topLevel, const std::string& device)
        : mNode(node), mUnit(unit), mTopLevel(topLevel), mDevice(device)
    {
        // The entry is made here, before any slot is read, so a template counts as built even if
        // its slots hold nothing. Later units find it and leave mTable null; otherwise the
        // multimap would gain the same pairs with every unit, ten units with five guns each
        // leaving fifty.
        auto& tables = deviceTables();
        if (tables.count(unit.TemplateName) == 0)
            mTable = &tables[unit.TemplateName];
    }

    void build(const std::string& slotName, const ObjectAttributeRef& slot)
    {
        // The replacement reaches top-level slots only; a turret's slots are read from its own
        // entry in the tree.
        const std::string device = mDevice.empty() || !mTopLevel ? textAt(slot, "Device") : mDevice;
        // This one device is skipped like an empty slot, and before the port is looked up, so
        // neither reports a missing port.
        if (device.empty() || device == "Vint_Fletcher")
            return;
        const Port port = findPort(mUnit, slotName);
        if (!port.node)
        {
            TLRepeatedLog::error(BUILD_FUNCTION, mUnit.TemplateName + '\n' + slotName + '\n' + device,
                                 "!!! don't find tport: " + slotName + ", for device: " + device + " !!!");
            return;
        }
        // A replacing device is handled as a turret, whatever "Table" the slot itself names.
        const std::string table = mDevice.empty() ? textAt(slot, "Table") : std::string("Turrets");
        // Recorded before the kind decides what is built, so the table also lists the "AimSystems"
        // and "Engins" devices, for which no unit is made.
        if (mTable != nullptr)
            mTable->emplace(table, device);
        // A turret on a top-level unit becomes a unit with its own AI node and slots. Inside a
        // turret the same kind is built as a plain device, so turrets don't nest.
        if (mTopLevel && table == "Turrets")
            buildTurret(slotName, device, port);
        else if (table != "AimSystems" && table != "Engins")
            buildDevice(slotName, device, table, port);
    }

private:
    void buildTurret(const std::string& slotName, const std::string& device, const Port& port)
    {
        // All turrets of a unit share one child node that holds no unit itself. It is made with
        // the first turret, so a unit without turrets gets no extra child.
        if (mContainer == nullptr)
            mContainer = mNode->addChild(nullptr);
        // The name joins the carrier's name and the slot: unit "ship1" with slot "Gun01" gives
        // "ship1Gun01_turret". This keeps the turrets of one carrier apart.
        AINode* turretNode =
            TLAISupervisor::spawnUnit(mContainer, &mUnit, device, mUnit.Name + slotName + "_turret", "Turrets");
        TLUnit* turret = unitOf(turretNode);
        if (turret == nullptr)
            return;
        // Has to come before applyModification, which picks the tree by the turret's player; that
        // player is only taken over from the carrier here.
        mount(*turret, mUnit, port);
        turret->SlotName = slotName;
        advanceProgress(SLOT_PROGRESS);
        // With topLevel clear this reads the turret's slots from "SubUnits" and can't reach
        // buildTurret again, so the recursion ends after one level.
        TLAISupervisor::applyModification(device, turretNode, false, std::string());
    }

    void buildDevice(const std::string& slotName, const std::string& device, const std::string& table,
                     const Port& port)
    {
        // A plain device gets no AI node; it exists only as a sub-unit of its carrier.
        if (TLUnit* part = createSubUnit(mUnit, device, mUnit.Name + slotName + "_sub_unit", table))
        {
            mount(*part, mUnit, port);
            // The cockpits find the guns they stand for by it.
            part->SlotName = slotName;
            // A cannon mounted on a cannon counts whatever its table is; for any other pair the
            // table alone decides.
            part->IsStvol = (mUnit.isCannon() && part->isCannon()) || table == "Guns" || table == "Rifles";
            part->Lamp = table == "Lamps";
        }
        // Advanced even when the device could not be made, unlike for a turret.
        advanceProgress(SLOT_PROGRESS);
    }

    AINode* mNode;
    TLUnit& mUnit;
    bool mTopLevel;
    // A reference, so the caller's string has to outlive the builder; buildUnit keeps both within
    // one call.
    const std::string& mDevice;
    // Null unless this is the template's first build.
    TLAISupervisor::DeviceTable* mTable = nullptr;
    AINode* mContainer = nullptr;
};
} // namespace

TLUnit* TLAISupervisor::applyModification(const std::string& path, AINode* node, bool topLevel,
                                          const std::string& device)
{
    TLUnit* unit = unitOf(node);
    if (unit == nullptr)
        return nullptr;
    TLUnitHost* host = TLUnitHost::get();
    // The side trees are passed over in network play, and every unit is built from the default
    // tree.
    const bool networkPlay = host != nullptr && host->isNetworkPlay();
    if (!networkPlay)
        if (const ObjectAttributeRef side = getSideModifications(unit->getPlayerId()))
            if (buildUnit(side, path, node, topLevel, device))
                return unit;
    // The result is not needed: a unit without slots in this tree is still returned, only without
    // devices.
    buildUnit(getDefaultModifications(), path, node, topLevel, device);
    return unit;
}

bool TLAISupervisor::buildUnit(const ObjectAttributeRef& tree, const std::string& path, AINode* node, bool topLevel,
                               const std::string& device)
{
    // Stops before any change, so a skipped unit also gets no sonar range, visible name or
    // upgrades. applyModification then tries the default tree, which ends here as well.
    if (debugBuildSkipped())
        return false;
    TLUnit* unit = unitOf(node);
    if (unit == nullptr)
        return false;
    // Only the presence of a text counts. Its content is not read, so every unit with a sonar gets
    // the same range.
    if (!textAt(tree, path + ".Sonar").empty())
        unit->EnemySubmarinesVisibilityRange = SONAR_RANGE;
    // A unit mounted on another one gets no visible name of its own.
    if (unit->Parent == nullptr)
        setVisibleName(*unit, path);
    // The two layouts differ: "Ships.Fletcher.Late" reads "Ships.Fletcher.Late.Slots", while a
    // turret "Gun127" reads "SubUnits.Gun127", whose children are the slots themselves.
    const ObjectAttributeRef slots = objectAt(tree, topLevel ? path + ".Slots" : "SubUnits." + path);
    // A side tree without the slots upgrades the unit before the default
    // tree's run upgrades it again: such a unit gets its factors twice, as
    // every run multiplies.
    if (!slots)
    {
        unit->applyUpgrades();
        return false;
    }
    SlotBuilder builder(node, *unit, topLevel, device);
    for (auto it = slots->childrenBegin(); it != slots->childrenEnd(); ++it)
        if (it->second && it->second->typeCode() == ATTR_OBJECT)
            builder.build(it->first, ObjectAttributeRef(it->second));
    unit->applyUpgrades();
    return true;
}

AINode* TLAISupervisor::spawnUnit(AINode* parent, TLUnit* parentUnit, const std::string& templateName,
                                  const std::string& name, const std::string& table)
{
    if (parent == nullptr)
        return nullptr;
    TLUnit* unit = nullptr;
    if (parentUnit != nullptr)
        unit = createSubUnit(*parentUnit, templateName, name, table);
    else if (TLUnitManager* manager = theTLUnitManager)
    {
        // The host's call hands nothing back here, so the new unit is fetched by its name, which
        // therefore must not belong to another unit. It is made at the origin, and the caller has
        // to place it.
        if (TLUnitHost* host = TLUnitHost::get())
            host->createUnit(templateName, name, Ogre::Vector3::ZERO, table);
        unit = manager->getUnit(name).get();
    }
    AINode* node = unit != nullptr ? parent->addChild(unit) : nullptr;
    advanceProgress(SPAWN_PROGRESS);
    return node;
}

const TLAISupervisor::DeviceTable* TLAISupervisor::getDeviceTable(const std::string& templateName)
{
    // Looked up with find because operator[] would add an empty entry, and SlotBuilder would then
    // take the template as already built and never fill its table.
    const auto it = deviceTables().find(templateName);
    return it != deviceTables().end() ? &it->second : nullptr;
}

namespace
{
// The rack, the kamikaze dive and the guns' reload that the scripts chose
// for the aircraft's template `key`.
void applyPlaneChoices(TLUnit* built, const std::string& key)
{
    if (built == nullptr)
        return;
    // emplace keeps a choice the scripts have made and otherwise stores the default. With 3 set
    // for "Zero" this gives 3; with nothing set it stores and gives 1. A variant of 0 or less
    // leaves the aircraft without a rack from here.
    const std::int32_t variant = TLAISupervisor::planeRackVariants().emplace(key, 1).first->second;
    if (variant > 0 && built->getPlaneData() != nullptr)
        built->getPlaneData()->createWeaponRack(variant, ObjectAttributeRef());
    if (TLAISupervisor::planeKamikazeFlags().emplace(key, false).first->second)
        if (auto* plane = dynamic_cast<TLAirUnit*>(built))
            plane->IsKamikadzeEnabled = true;
    if (TLAISupervisor::planeAutoReloadFlags().emplace(key, false).first->second)
        built->AutoReloadGuns = true;
}

// The two digits painted on the aircraft, from the synchronised table so
// that every machine paints (and counts draws) alike; never both 0.
void drawMarkingDigits(TLUnit& unit)
{
    // Cutting off the fraction gives 0 to 9, 7.8 becoming 7. The upper bound stays below 10 so
    // that no draw can give a number of two digits.
    const auto digit = [] { return static_cast<std::int32_t>(OgreExt::Math::RangeRandom(0.0f, 9.999f)); };
    const std::int32_t first = digit();
    std::int32_t second = digit();
    // Only the second digit is drawn again, so a first digit of 0 stays: 0 and 0 may become 0 and
    // 5.
    while (first == 0 && second == 0)
        second = digit();
    // The draws come before this check, so the shared stream moves on even for a unit that can't
    // store the digits.
    if (auto* plane = dynamic_cast<TLAirUnit*>(&unit))
        plane->MarkingDigits = {first, second};
}

void paintMarkings(TLUnit& unit)
{
    // Uses the country and the digits already stored in the unit, so both have to be set before
    // this is called.
    const auto* plane = dynamic_cast<const TLAirUnit*>(&unit);
    if (plane != nullptr)
        unit.setMarkings(TLAISupervisor::chooseLogoMaterial(unit.Country), plane->MarkingDigits[0],
                         plane->MarkingDigits[1]);
}
} // namespace

// From the local stream: the insignia is only seen.
std::string TLAISupervisor::chooseLogoMaterial(std::int32_t country)
{
    constexpr int LOGO_TRIES = 1000;
    constexpr std::int32_t JAPAN = 2;
    const std::string base = country == JAPAN ? "LogoJAP" : "LogoUSA";
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // A draw of 42.7 tries "LogoUSA42". Numbers without a material are simply drawn again, and the
    // limit on tries ends the search for a country that has no numbered variant.
    for (int i = 0; i < LOGO_TRIES; ++i)
    {
        const std::string candidate =
            base + std::to_string(static_cast<std::int32_t>(OgreExt::Math::RangeRandomNoNet(0.0f, 100.0f)));
        if (materials.resourceExists(candidate, Ogre::RGN_AUTODETECT))
            return candidate;
    }
    return base;
}

std::map<std::string, std::int32_t>& TLAISupervisor::planeRackVariants()
{
    static std::map<std::string, std::int32_t> variants;
    return variants;
}

std::map<std::string, bool>& TLAISupervisor::planeKamikazeFlags()
{
    static std::map<std::string, bool> flags;
    return flags;
}

std::map<std::string, bool>& TLAISupervisor::planeAutoReloadFlags()
{
    static std::map<std::string, bool> flags;
    return flags;
}

void TLAISupervisor::clearPlaneChoices()
{
    planeRackVariants().clear();
    planeKamikazeFlags().clear();
    planeAutoReloadFlags().clear();
}

TLUnit* TLAISupervisor::createDefaultUnitModification(const std::string& name, const std::string& templateName,
                                                      int player, AINode* parent, const Ogre::Vector3& position,
                                                      bool findFree, const std::string& modificationPath,
                                                      const std::string& device)
{
    std::vector<std::string> parts = splitAtDots(templateName);
    std::string modification = "Prototype";
    std::string unitTemplate = templateName;
    // "Ships.Fletcher.Late" gives template "Fletcher" and modification "Late". A bare "Fletcher"
    // takes both from modificationPath if that has three parts; otherwise it stays the template,
    // with modification "Prototype".
    if (parts.size() < 3)
        parts = splitAtDots(modificationPath);
    if (parts.size() > 2)
    {
        unitTemplate = parts[1];
        modification = parts[2];
    }
    MemoryStats stats;
    stats.restart();
    const std::string unitName = name.empty() ? QMCC::makeUniqueName() : name;
    AINode* node = spawnUnit(parent, nullptr, unitTemplate, unitName, std::string());
    TLUnit* unit = unitOf(node);
    if (unit == nullptr)
        return nullptr;
    // Name and player are set before the slots are built, because the modification lookups use
    // ModifyName in their path and the player to choose the tree.
    unit->ModifyName = modification;
    unit->setPlayerId(player, true);

    const bool plane = (unit->Flags & TLUnit::UF_IS_PLANE) != 0;
    float y = position.y;
    // A ship asked for at height 15 goes to 0. One that is also an aircraft keeps 50, but at
    // exactly 20 it still goes to 0.
    if (unit->isShip() && !(plane && position.y > SHIP_PLANE_MIN_HEIGHT))
        y = 0.0f;
    Ogre::Vector3 place(position.x, y, position.z);
    // Missions and scripts may write NaN, an infinity or a place whose bounds
    // overflow, which would put the unit nowhere: it stays where it was made.
    if (!OgreExt::isWithinWorld(place))
    {
        logError("TLAISupervisor::createDefaultUnitModification",
                 "unit '" + unitName + "': a position that is no finite number or lies beyond the battle's limits "
                                       "leaves it where it is");
        place = unit->getPosition();
    }
    unit->setPosition(place);
    if (findFree && theTLAIPathManager != nullptr)
    {
        const float radius = plane ? unit->BoundingRadius + FREE_PLANE_MARGIN : FREE_UNIT_RADIUS;
        const Ogre::Vector3 free = theTLAIPathManager->getFreePointForAddNewUnit(unit, place, radius);
        // Only x and z come from the search; the height settled above is kept.
        place = Ogre::Vector3(free.x, place.y, free.z);
        unit->setPosition(place);
    }
    // Written after the last possible move, so that it agrees with the position just set.
    unit->Pos = place;
    advanceProgress(PLACED_PROGRESS);

    // An empty templateName makes a unit without devices, even if modificationPath names some.
    if (!templateName.empty() && (unit->isShip() || plane))
    {
        // A ground unit passes isShip as well, so it is told apart only inside that case. For an
        // aircraft "zero" with no modification the path becomes "Airplanes.Zero.Prototype".
        const char* kind = unit->isShip() ? (unit->isGround() ? "Ground." : "Ships.") : "Airplanes.";
        const std::string path = kind + TLUnitManager::upperFirst(unitTemplate) + "." + modification;
        TLUnit* built = applyModification(modificationPath.empty() ? path : modificationPath, node, true, device);
        // An aircraft that is also flagged as a ship is left out here: it gets neither the rack
        // nor the other choices of the scripts.
        if (!unit->isShip())
        {
            if (theTLUnitManager != nullptr)
                theTLUnitManager->setCurrentKind(TLUnitManager::KIND_AIR);
            applyPlaneChoices(built, TLUnitManager::upperFirst(unitTemplate));
        }
    }
    advanceProgress(BUILT_PROGRESS);
    stats.report("TLAISupervisor::createDefaultUnitModification for " + unitTemplate);
    // Has to be set before the markings are painted, since the insignia is chosen by country.
    unit->Country = TLUnitManager::getUnitTypeCountry(unit->TemplateName);
    if (plane)
    {
        drawMarkingDigits(*unit);
        paintMarkings(*unit);
    }
    TLGroupManager::addUnitToAutoGroup(*unit);
    return unit;
}
