// A unit's node of a saved battle: its root's element, its plain fields
// bound to the node's keys, its place, controllers, orders, target, parts'
// health, movable sets and sub-units; and the links resolved by name once
// every unit exists again.  A saved battle is outside input: whatever the
// node holds, the load goes on with the defaults and says what it skipped.

#include "TLUnit.h"

#include "AINode.h"
#include "AIOrdersQueue.h"
#include "OgreExt/EngineUtil.h"
#include "SLMen.h"
#include "SavedKeys.h"
#include "StringUtils.h"
#include "TLUnitAmmo.h"
#include "TLPlaneUnitData.h"
#include "TLUnitComponent.h"
#include "TLUnitController.h"
#include "TLUnitControllerManager.h"
#include "TLPlayerUnits.h"
#include "TLUnitManager.h"
#include "TLUnitMovableComponentManager.h"
#include "TLUnitRecords.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include <OgreException.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
const char* const UNIT_SAVE = "TLUnit::save";
const char* const UNIT_LOAD = "TLUnit::load";
const char* const UNIT_LINKS = "TLUnit::resolveUnitLinks";

// Every flag bit a unit can carry; a saved word with others is no unit's.
constexpr std::uint32_t KNOWN_FLAGS = (TLUnit::UF_BIOLOGICAL_WARHEAD << 1) - 1;

// Where a sub-unit whose node the save lacks is put once it is set free.
const Ogre::Vector3 FREED_SUB_UNIT_PLACE(0.0f, 0.0f, -1000.0f);

// A saved orientation this close to unit length is the node's own, which the
// engine normalised when it was set.
constexpr float UNIT_TURN_TOLERANCE = 1e-4f;

// The engine normalises every orientation it is given, and normalising an
// already normalised quaternion may move its last bits: a loaded unit would
// turn a hair apart from the one that was saved and fly apart in the end.
// The node's own field is named through a class of its kind.
struct SavedTurnNodeAccess : Ogre::Node
{
    static void setExactly(Ogre::Node& node, const Ogre::Quaternion& orientation)
    {
        node.*(&SavedTurnNodeAccess::mOrientation) = orientation;
        node.needUpdate();
    }
};

// The plain keys of one node, bound one way or the other.
SavedKeys unitKeys(const ObjectAttributeRef& node, bool load) { return SavedKeys(node, load, UNIT_SAVE, UNIT_LOAD); }

// A list as the children "0", "1", ... of a new object `name`.
ObjectAttributeRef replaceList(const ObjectAttributeRef& node, const std::string& name)
{
    return SavedKeys(node, false, UNIT_SAVE, UNIT_LOAD).replaceList(name);
}

std::string indexName(std::size_t index) { return SavedKeys::indexName(index); }

// The text child `index` of a saved list, empty when missing or mistyped.
std::string listText(const ObjectAttributeRef& list, std::size_t index)
{
    return readChildValue<StringAttribute>(list, indexName(index), std::string(), false, UNIT_LOAD);
}

// The entries "0", "1", ... of a saved list of objects, each by its "Name".
using NamedEntry = std::pair<std::string, ObjectAttributeRef>;
std::vector<NamedEntry> namedEntries(const ObjectAttributeRef& list)
{
    std::vector<NamedEntry> entries;
    for (std::size_t i = 0; i < list->childCount(); ++i)
    {
        const ObjectAttributeRef entry = getChildObject(list, indexName(i), false);
        if (entry)
            entries.emplace_back(readChildValue<StringAttribute>(entry, "Name", std::string(), false, UNIT_LOAD), entry);
    }
    return entries;
}

// A gun's last shot target; one gone since counts as none.
TLUnit* shootTargetNamed(const std::string& name)
{
    if (name.empty() || theTLUnitManager == nullptr)
        return nullptr;
    return theTLUnitManager->getUnit(name).get();
}

TLUnitController* findController(const std::string& name)
{
    if (name.empty() || theTLUnitControllerManager == nullptr)
        return nullptr;
    return theTLUnitControllerManager->getController(name).get();
}

// The saved list object `name`; null (logged when mistyped) without one.
ObjectAttributeRef savedObject(const ObjectAttributeRef& node, const char* name)
{
    return objectChild(node, name, false, UNIT_LOAD);
}
}

void TLUnit::serialize(const ObjectAttributeRef& node, int mode)
{
    if (!node)
        return;
    const bool load = mode == SERIALIZE_LOAD;
    serializeMotionKeys(node, load);
    serializeStateKeys(node, load);
    serializeCombatKeys(node, load);
    if (load)
        checkLoadedKeys();
}

// The keys keep the order a saved node lists them in: these three parts
// are one table cut where it changes theme.
void TLUnit::serializeMotionKeys(const ObjectAttributeRef& node, bool load)
{
    const SavedKeys keys = unitKeys(node, load);
    keys.text("TemplateName", TemplateName);
    keys.vector("Speed", Speed);
    keys.vector("Rotation", Rotation);
    keys.text("ScriptOnReachPoint", ScriptOnReachPoint);
    keys.vector("ScriptReachPoint", ScriptReachPoint);
    keys.real("ScriptReachRadius", ScriptReachRadius);
    keys.real("HeightOverLand", HeightOverLand);
    keys.flag("OnLand", OnLand);
    keys.real("RandomNumber", RandomNumber);
    keys.flag("TotalAnnih", TotalAnnih);
    keys.text("Name", Name);
    keys.text("IndicatorName", IndicatorName);
    keys.real("Experience", Experience);
    keys.real("Mood", Mood);
    keys.flag("AutoReloadGuns", AutoReloadGuns);
    keys.whole("ReloadCounter", ReloadCounter);
    keys.whole("CreateRack", CreateRack);
    keys.whole("TimeLastFire", TimeLastFire);
    keys.whole("GraphUpdateCount", GraphUpdateCount);
    keys.whole("Flags", Flags);
    keys.whole("FramesToDestroy", FramesToDestroy);
    keys.whole("NotIntersectionTime", NotIntersectionTime);
    keys.real("LastBombDistanceToExplo", LastBombDistanceToExplo);
    keys.text("BombRangeExplosionSFX", BombRangeExplosionSFX);
    keys.real("BombRangeExplosionRadius", BombRangeExplosionRadius);
    keys.real("BombRangeExplosionDamage", BombRangeExplosionDamage);
    keys.vector("PointAttack", PointAttack);
    keys.vector("Pos", MovePoint);
}

void TLUnit::serializeStateKeys(const ObjectAttributeRef& node, bool load)
{
    const SavedKeys keys = unitKeys(node, load);
    keys.whole("LifetimeFramesCount", LifetimeFramesCount);
    keys.flag("IsIntersectionUnit", IsIntersectionUnit);
    keys.flag("NeedUpdateFromBase", NeedUpdateFromBase);
    keys.vector("ShootPointCached", ShootPointCached);
    keys.real("UnitHeight", UnitHeight);
    keys.flag("IsUserTarget", IsUserTarget);
    keys.flag("UnitIsCrashed", UnitIsCrashed);
    keys.flag("UnitAlreadyShowGroundExplo", UnitAlreadyShowGroundExplo);
    keys.real("ProfessionalismPercent", ProfessionalismPercent);
    keys.real("TimeSinceLastUpdate", TimeSinceLastUpdate);
    keys.real("UpdateInterval", UpdateInterval);
    keys.flag("IsTarget", IsTarget);
    keys.text("ModifyName", ModifyName);
    keys.whole("ShootToOneTargetTimes", ShootToOneTargetTimes);
    keys.flag("IsFlashesEnabled", IsFlashesEnabled);
    keys.flag("IsTryFiringLastFrame", IsTryFiringLastFrame);
    keys.flag("IsFireOnBoard", IsFireOnBoard);
    // Past the count no part starts to smoke, and starting draws a number.
    keys.whole("DamageSmokeCount", DamageSmokeCount);
    keys.real("FuelPercent", FuelPercent);
    keys.real("MaxFuel", MaxFuel);
    keys.real("DFuel", DFuel);
    keys.real("CrSpeed", CrSpeed);
    keys.flag("ConcrettePathPointsSetClearWhenAttack", ConcrettePathPointsSetClearWhenAttack);
    keys.vector("InitialVelocityByDead", InitialVelocityByDead);
    keys.flag("GlobalVisible", GlobalVisible);
    keys.flag("IsVisible", IsVisible);
    keys.whole("PlayerID", PlayerID);
    keys.real("SpeedCoeff", SpeedCoeff);
}

void TLUnit::serializeCombatKeys(const ObjectAttributeRef& node, bool load)
{
    const SavedKeys keys = unitKeys(node, load);
    keys.real("EPR", EPR);
    keys.real("UnitRotateLeftRight", UnitRotateLeftRight);
    keys.flag("IsStvol", IsStvol);
    keys.flag("Lamp", Lamp);
    keys.flag("TorpedoAttackEnabled", TorpedoAttackEnabled);
    keys.whole("LastPlayerWhoMakeDamage", LastPlayerWhoMakeDamage);
    keys.whole("TimeToReloadTorpedo", TimeToReloadTorpedo);
    keys.whole("TimeToReloadBomb", TimeToReloadBomb);
    keys.real("TimeFiringCurrent", TimeFiringCurrent);
    keys.real("TimeReloadingCurrent", TimeReloadingCurrent);
    keys.real("TimeFiring", TimeFiring);
    keys.real("TimeReloading", TimeReloading);
    keys.whole("CountCadrsToDisableActiveSubunits", CountCadrsToDisableActiveSubunits);
    keys.real("FoolKoef", FoolKoef);
    keys.flag("FoolCannotMove", FoolCannotMove);
    keys.text("UntiStatusString", UntiStatusString);
    keys.flag("UnitWhoThrowBombIsAir", UnitWhoThrowBombIsAir);
    keys.whole("mUnitWhoThrowBombPlayerId", mUnitWhoThrowBombPlayerId);
    keys.text("UnitWhoThrowBomb", UnitWhoThrowBomb);
    keys.real("NewH", NewH);
    keys.vector("MissVector", MissVector);
}

// What no saved unit can hold: the values every other part of the battle
// relies on are set back to what a missing key gives, or kept.
void TLUnit::checkLoadedKeys()
{
    if ((Flags & ~KNOWN_FLAGS) != 0)
    {
        logWarning(UNIT_LOAD, "unit '" + Name + "': 'Flags' " + uintToString(Flags)
                                  + " holds bits no unit has; read as 0");
        Flags = 0;
    }
    if (PlayerID < -1 || PlayerID >= TLUnitManager::PLAYER_SLOTS)
    {
        logWarning(UNIT_LOAD, "unit '" + Name + "': 'PlayerID' " + intToString(PlayerID)
                                  + " names no player; read as -1");
        PlayerID = -1;
    }
}

bool TLUnit::save(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    if (!AIUnit::save(boundObjectChild(node, "AIUnit", UNIT_SAVE)))
        return false;
    serialize(node, SERIALIZE_SAVE);
    writeChildValue<BooleanAttribute>(node, "havemUnitAmmo", mUnitAmmo != nullptr);
    if (mUnitAmmo != nullptr)
        mUnitAmmo->saveAvailableBombs(node);
    node->removeChild("Position");
    node->addChild(writeVector3("Position", mRootUnitNode->getPosition()));
    node->removeChild("Orientation");
    node->addChild(writeQuaternion("Orientation", mRootUnitNode->getOrientation()));
    saveLists(node);
    if (OrdersQueue != nullptr && !OrdersQueue->saveAll(replaceList(node, "OrdersQueue")))
        return false;
    writeChildValue<StringAttribute>(node, "Target", Target != nullptr ? Target->getName() : std::string());
    writeChildValue<StringAttribute>(node, "Controller", Controller != nullptr ? Controller->getName() : std::string());
    writeChildValue<BooleanAttribute>(node, "ShootToOneTargetValid", ShootTarget == Target);
    // A gun still counts its hits on the unit it last fired at when its
    // target changed or went: without the name a loaded gun would take its
    // next shot at no target for a repeat.
    writeChildValue<StringAttribute>(node, "ShootTarget",
                                     ShootTarget != nullptr && ShootTarget != Target ? ShootTarget->getName()
                                                                                     : std::string());
    saveComponentsHealth(node);
    saveCrew(node);
    saveCarriedPart(node);
    if (MovableComponents != nullptr)
        MovableComponents->save(node);
    return saveSubUnits(node);
}

// The controller stack, bottom first, without its empty entries (which the
// stack loses for good), and the enemies' names.
void TLUnit::saveLists(const ObjectAttributeRef& node)
{
    ControllerStack.erase(std::remove(ControllerStack.begin(), ControllerStack.end(), nullptr), ControllerStack.end());
    const ObjectAttributeRef stack = replaceList(node, "ControllerStack");
    for (std::size_t i = 0; i < ControllerStack.size(); ++i)
        writeChildValue<StringAttribute>(stack, indexName(i), ControllerStack[i]->getName());
    const ObjectAttributeRef enemies = replaceList(node, "EnemiesNames");
    for (std::size_t i = 0; i < EnemiesNames.size(); ++i)
        writeChildValue<StringAttribute>(enemies, indexName(i), EnemiesNames[i]);
}

// Each part's own health, in the order the parts are walked: without it a
// loaded unit would give every part the unit's health.
void TLUnit::saveComponentsHealth(const ObjectAttributeRef& node) const
{
    const ObjectAttributeRef parts = replaceList(node, "ComponentsHealth");
    std::size_t index = 0;
    for (auto part = componentsBegin(); part != componentsEnd(); ++part, ++index)
    {
        const ObjectAttributeRef entry(parts->createChild(ATTR_OBJECT, indexName(index)));
        writeChildValue<StringAttribute>(entry, "Name", (*part)->mName);
        writeChildValue<FloatAttribute>(entry, "Health", (*part)->mHealth);
        (*part)->saveDamagedLook(entry);
    }
}

bool TLUnit::saveSubUnits(const ObjectAttributeRef& node)
{
    const ObjectAttributeRef subUnits = boundObjectChild(node, "SubUnits", UNIT_SAVE);
    for (TLUnit* sub : SubUnits)
    {
        if (sub == nullptr)
            continue;
        const ObjectAttributeRef subNode = boundObjectChild(subUnits, sub->getName(), UNIT_SAVE);
        if (!sub->save(subNode))
        {
            logError(UNIT_SAVE, "sub-unit '" + sub->getName() + "' of '" + Name + "' could not be saved");
            return false;
        }
        writeChildValue<BooleanAttribute>(subNode, SAVED_AI_HELD, !sub->getAINodes().empty());
    }
    return true;
}

bool TLUnit::load(const ObjectAttributeRef& node)
{
    TargetLink = SharedRef<TLTargetLink>(new TLTargetLink());
    ObjectAttributeRef source = node;
    if (!source)
    {
        logError(UNIT_LOAD, "unit '" + getEngineName() + "' was given no node; it loads as empty");
        source = makeObjectAttribute();
    }
    const std::string ownName = Name;
    const std::int32_t ownPlayer = PlayerID;
    serialize(source, SERIALIZE_LOAD);
    moveToLoadedPlayer(ownPlayer);
    // The registry, the scene and every other unit know the unit by its name.
    if (Name != ownName)
    {
        logWarning(UNIT_LOAD, "unit '" + ownName + "' was given the saved name '" + Name + "'; it keeps its own");
        Name = ownName;
    }
    if (!AIUnit::load(boundObjectChild(source, "AIUnit", UNIT_LOAD)))
        return false;
    StrategicRecord = findUnitRecordOfPlayer(PlayerID, Name);
    if (readChildValue<BooleanAttribute>(source, "havemUnitAmmo", false, false, UNIT_LOAD))
        getAmmo()->loadAvailableBombs(source);
    reapplyVisibility();
    if (theTLUnitManager != nullptr)
    {
        if (IsIntersectionUnit)
            theTLUnitManager->addActiveUnit(this);
        else
            theTLUnitManager->removeActiveUnit(this);
    }
    loadPlacement(source);
    if (MovableComponents != nullptr)
        MovableComponents->load(source);
    loadControllerStack(source);
    loadEnemiesNames(source);
    if (!loadOrders(source))
        return false;
    Target = nullptr;
    TargetLink->TargetName = readChildValue<StringAttribute>(source, "Target", std::string(), false, UNIT_LOAD);
    loadCrew(source);
    loadController(source);
    ShootTarget = nullptr;
    TargetLink->ShootTarget = readChildValue<BooleanAttribute>(source, "ShootToOneTargetValid", false, false, UNIT_LOAD);
    TargetLink->ShootTargetName = readChildValue<StringAttribute>(source, "ShootTarget", std::string(), false, UNIT_LOAD);
    if (!loadSubUnits(source))
        return false;
    // Before the parts' health: the carried part is among them.
    loadCarriedPart(source);
    restoreHealthAfterLoad(source);
    return true;
}

// The crew and the campaign's health as taken: without them a loaded battle
// would write another result into the campaign's record than the saved one.
void TLUnit::saveCrew(const ObjectAttributeRef& node) const
{
    writeChildValue<FloatAttribute>(node, "StrategicHealth", StrategicHealth);
    node->removeChild("Men");
    if (Men)
        Men->save(node);
}

void TLUnit::loadCrew(const ObjectAttributeRef& node)
{
    StrategicHealth =
        static_cast<float>(readChildValue<FloatAttribute>(node, "StrategicHealth", -1.0, false, UNIT_LOAD));
    if (!std::isfinite(StrategicHealth))
    {
        logWarning(UNIT_LOAD, "unit '" + Name + "': 'StrategicHealth' is no finite number; the record's own is used");
        StrategicHealth = -1.0f;
    }
    Men.reset();
    if (!node->getChild("Men"))
        return;
    // The saved mood is read with the crew; the unit's only stands in for a
    // crew that saved none.
    auto crew = std::make_unique<SLMen>(Mood);
    if (crew->load(node))
        Men = std::move(crew);
    else
        logWarning(UNIT_LOAD, "unit '" + Name + "': the saved 'Men' cannot be read; the unit has no crew");
}

// The player lists hold a unit under its owner: a unit that loads another
// owner moves from the built owner's list to the saved one's, or the list
// it leaves would keep it after the unit is gone.
void TLUnit::moveToLoadedPlayer(std::int32_t builtPlayer)
{
    if (PlayerID == builtPlayer || theTLUnitManager == nullptr)
        return;
    const std::int32_t loaded = PlayerID;
    if (!theTLUnitManager->getPlayerUnits(builtPlayer)->removeUnit(this))
        return;
    // A wreck of no player is kept in the last list, as its death put it
    // there.
    theTLUnitManager->getPlayerUnits(loaded)->addWithoutHandOver(this);
}

// Each visibility operation acts only when the field says the opposite of
// what it does: the field is turned round first, so the scene follows it.
void TLUnit::reapplyVisibility()
{
    const bool visible = IsVisible;
    IsVisible = !visible;
    if (visible)
    {
        IsVisible = true;
        setSceneVisible(true, Parent == nullptr);
    }
    else
        hide();
    if (!GlobalVisible)
    {
        GlobalVisible = true;
        hide();
        GlobalVisible = false;
    }
}

void TLUnit::loadPlacement(const ObjectAttributeRef& node)
{
    const Ogre::Vector3 position = readVector3(savedObject(node, "Position"), Ogre::Vector3::ZERO);
    if (fitsTransform(TransformPart::PLACE, position))
        mRootUnitNode->setPosition(position);
    else
    {
        logWarning(UNIT_LOAD, "unit '" + Name + "': 'Position' lies outside the battle; the unit stands at the origin");
        mRootUnitNode->setPosition(Ogre::Vector3::ZERO);
    }
    const Ogre::Quaternion saved = readQuaternion(savedObject(node, "Orientation"), Ogre::Quaternion::IDENTITY);
    const bool finite = std::isfinite(saved.w) && OgreExt::isFinite(Ogre::Vector3(saved.x, saved.y, saved.z));
    if (!finite || saved.Norm() < 1e-6f)
    {
        logWarning(UNIT_LOAD, "unit '" + Name + "': 'Orientation' is no turn; the unit is turned as made");
        mRootUnitNode->setOrientation(Ogre::Quaternion::IDENTITY);
        return;
    }
    if (std::fabs(saved.Norm() - 1.0f) > UNIT_TURN_TOLERANCE)
    {
        mRootUnitNode->setOrientation(saved);
        return;
    }
    SavedTurnNodeAccess::setExactly(*mRootUnitNode, saved);
}

void TLUnit::loadControllerStack(const ObjectAttributeRef& node)
{
    ControllerStack.clear();
    const ObjectAttributeRef stack = savedObject(node, "ControllerStack");
    const std::size_t count = stack ? stack->childCount() : 0;
    for (std::size_t i = 0; i < count; ++i)
        ControllerStack.push_back(findController(listText(stack, i)));
}

void TLUnit::loadEnemiesNames(const ObjectAttributeRef& node)
{
    const ObjectAttributeRef enemies = savedObject(node, "EnemiesNames");
    EnemiesNames.resize(enemies ? enemies->childCount() : 0);
    for (std::size_t i = 0; i < EnemiesNames.size(); ++i)
        EnemiesNames[i] = listText(enemies, i);
}

bool TLUnit::loadOrders(const ObjectAttributeRef& node)
{
    if (OrdersQueue == nullptr)
        return true;
    OrdersQueue->clear(false);
    const ObjectAttributeRef orders = savedObject(node, "OrdersQueue");
    if (!orders)
        return true;
    try
    {
        if (OrdersQueue->loadAll(orders))
            return true;
    }
    catch (const Ogre::Exception&)
    {
        // The queue has named the order it cannot make; the unit keeps the
        // orders before it.
    }
    logError(UNIT_LOAD, "unit '" + Name + "': its saved orders could not be loaded");
    return false;
}

// The controller current before the load waits on top of the loaded stack,
// unless it is the saved one: a unit made with its own controller (an
// airstrip's) had none waiting in the saved battle.
void TLUnit::loadController(const ObjectAttributeRef& node)
{
    TLUnitController* saved =
        findController(readChildValue<StringAttribute>(node, "Controller", std::string(), false, UNIT_LOAD));
    if (saved == Controller && saved != nullptr)
        return;
    ControllerStack.push_back(Controller);
    setController(saved);
}

bool TLUnit::loadSubUnits(const ObjectAttributeRef& node)
{
    const ObjectAttributeRef saved = savedObject(node, "SubUnits");
    if (!saved)
        return true;
    std::vector<TLUnit*> unsaved;
    for (TLUnit* sub : std::vector<TLUnit*>(SubUnits))
    {
        if (sub == nullptr)
            continue;
        const AttributeRef& child = saved->getChild(sub->getName());
        if (!child)
        {
            unsaved.push_back(sub);
            continue;
        }
        if (child->typeCode() != ATTR_OBJECT)
        {
            logWarning(UNIT_LOAD, "sub-unit '" + sub->getName() + "' of '" + Name + "' is saved as no object; "
                                  "it stays as it is");
            continue;
        }
        if (!sub->load(ObjectAttributeRef(child)))
            return false;
        // Built under its unit's node; a sub-unit the battle had let go
        // (a turret destroyed) leaves it again.  A save without the key
        // comes from before it: every sub-unit held.
        if (!readChildValue<BooleanAttribute>(ObjectAttributeRef(child), SAVED_AI_HELD, true, false, UNIT_LOAD))
            forgetAIUnit(sub);
    }
    // A sub-unit the save does not hold had left its unit before the save.
    for (TLUnit* sub : unsaved)
        leaveUnsavedSubUnit(sub);
    return true;
}

void TLUnit::leaveUnsavedSubUnit(TLUnit* sub)
{
    const std::string name = sub->getName();
    if (theTLUnitManager == nullptr || !theTLUnitManager->isLoadingUnits())
    {
        if (freeSubUnitFromMe(sub))
            sub->mRootUnitNode->setPosition(FREED_SUB_UNIT_PLACE);
        return;
    }
    // The saved battle saw it die: here it only leaves its carrier, or the
    // load would count the loss, tell the mission and draw its fall again.
    // Set loose before the save, it loads from its own node, which says
    // how it falls.
    if (!detachSubUnit(sub))
        return;
    // Gone before the save: a loaded battle must not have it back.
    if (!theTLUnitManager->holdsSavedUnit(name))
        theTLUnitManager->remove(name);
}

void TLUnit::restoreHealthAfterLoad(const ObjectAttributeRef& node)
{
    if (Components.empty())
        return;
    const float health = getHealth();
    const ObjectAttributeRef saved = savedObject(node, "ComponentsHealth");
    if (!saved)
    {
        for (auto part = componentsBegin(); part != componentsEnd(); ++part)
            (*part)->setHealth(health);
        setHealth(health);
        return;
    }
    // A part the saved unit had lost is missing from the saved list: each
    // part takes the next saved entry of its name, so the rest still match.
    const std::vector<NamedEntry> entries = namedEntries(saved);
    std::vector<std::string> savedNames;
    for (const NamedEntry& entry : entries)
        savedNames.push_back(entry.first);
    takeSavedPartNames(savedNames);
    std::size_t next = 0;
    for (auto part = componentsBegin(); part != componentsEnd(); ++part)
    {
        std::size_t found = next;
        while (found < entries.size() && entries[found].first != (*part)->mName)
            ++found;
        if (found == entries.size())
            continue;
        next = found + 1;
        const ObjectAttributeRef& entry = entries[found].second;
        const double value = readChildValue<FloatAttribute>(entry, "Health", (*part)->mHealth, false, UNIT_LOAD);
        if (std::isfinite(value))
        {
            (*part)->restoreHealth(value);
            (*part)->restoreDamagedLook(entry);
        }
        else
            logWarning(UNIT_LOAD, "unit '" + Name + "': part '" + (*part)->mName + "' has no usable health");
    }
    setHealth(health);
}

// A part named from the battle's running count (a rack's holder or piece)
// is named anew when the unit is made again for a load; it takes the saved
// name the count gave it in the saved battle, or its health, its loss and
// every list that knows it by name would miss it.  The saved names of made
// parts are those no part of the template bears, the lost parts' among
// them; made parts and saved names pair in the order the count made them,
// since a rack is hung in one order every time, whatever the unit lost
// since.  When their numbers differ the made names stay.
void TLUnit::takeSavedPartNames(const std::vector<std::string>& savedNames)
{
    std::vector<std::string> lost;
    lost.swap(LostPartNamesToTake);
    std::vector<TLUnitComponent*> made;
    std::set<std::string> ownNames;
    for (auto part = componentsBegin(); part != componentsEnd(); ++part)
        if ((*part)->mGeneratedName)
            made.push_back(*part);
        else
            ownNames.insert((*part)->mName);
    if (made.empty())
        return;
    std::vector<std::string> taken;
    std::vector<std::string> named = savedNames;
    named.insert(named.end(), lost.begin(), lost.end());
    for (const std::string& name : named)
        if (ownNames.count(name) == 0)
            taken.push_back(name);
    if (made.size() != taken.size())
    {
        logWarning(UNIT_LOAD, "unit '" + Name + "': it has " + std::to_string(made.size()) + " made parts where the "
                                  "saved one had " + std::to_string(taken.size()) + "; they keep their new names");
        return;
    }
    // The count writes its names in base 36, a longer one coming later.
    const auto madeEarlier = [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    };
    std::sort(made.begin(), made.end(),
              [&madeEarlier](const TLUnitComponent* a, const TLUnitComponent* b) { return madeEarlier(a->mName, b->mName); });
    std::sort(taken.begin(), taken.end(), madeEarlier);
    // All at once: a new name may be one another part has just been given.
    std::map<std::string, std::string> renamed;
    for (std::size_t i = 0; i < made.size(); ++i)
        if (made[i]->mName != taken[i])
        {
            renamed[made[i]->mName] = taken[i];
            made[i]->rename(taken[i]);
        }
    if (PlaneData != nullptr && !renamed.empty())
        PlaneData->renameRackParts(renamed);
}

bool TLUnit::resolveUnitLinks()
{
    if (!AIUnit::resolveUnitLinks())
        return false;
    if (TargetLink)
    {
        const std::string& name = TargetLink->TargetName;
        TLUnit* target = !name.empty() && theTLUnitManager != nullptr ? theTLUnitManager->getUnit(name).get() : nullptr;
        if (target == this)
        {
            logWarning(UNIT_LINKS, "unit '" + Name + "' was saved aiming at itself; it has no target");
            target = nullptr;
        }
        else if (target == nullptr && !name.empty())
            logWarning(UNIT_LINKS, "unit '" + Name + "': its target '" + name + "' is gone");
        Target = target;
        ShootTarget = TargetLink->ShootTarget ? target : shootTargetNamed(TargetLink->ShootTargetName);
    }
    if (OrdersQueue != nullptr && !OrdersQueue->postLoad())
        logWarning(UNIT_LINKS, "unit '" + Name + "': its orders could not find what they refer to");
    TargetLink = SharedRef<TLTargetLink>();
    return true;
}
