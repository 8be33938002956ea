// The weapon racks of TLPlaneUnitData: building them from the aircraft's
// rack structure file and weighing the load.
#include "TLPlaneUnitData.h"

#include "ConfigValues.h"
#include "Log.h"
#include "QMCC.h"
#include "SLAmmoLoadout.h"
#include "TLTemplateNumbers.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitComponent.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "ValueReaders.h"

#include <OgreMatrix3.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* RACK_BUILD = "TLPlaneUnitData::createWeaponRack";
constexpr const char* RACK_HULL = "Hull_Safe";
constexpr int RACK_KEY_NUMPAD_ENTER = 0x9C;
// More pieces along one axis, or more emitters, than any aircraft carries
// mean a broken file, not a load.
constexpr float RACK_MAX_PIECES_PER_AXIS = 100.0f;
constexpr std::int32_t RACK_MAX_EMITTER = 63;
// A piece's own moments about its centre, per kilogram, as a unit cube's.
constexpr float RACK_PIECE_OWN_INERTIA = 0.083333336f;
constexpr float RACK_TONNES_TO_KG = 1000.0f;

// Process-wide, as the variant rotation of every build has always been.
std::int32_t gRackRotation = 0;

// Empty while no TLUnitHost exists. rackAmmoRecord then has no table to look in, and its callers
// take their path for an unknown ammunition type.
ObjectAttributeRef rackGameParams()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getGameParams() : ObjectAttributeRef();
}

ObjectAttributeRef rackAmmoRecord(const std::string& type)
{
    // An empty result means different things to the callers: hangRackPort stops the build on it,
    // while finishRackLoad reads its weight and drag through rackNumber, which turns a missing
    // record into 0.
    return getChildObject(getChildObject(rackGameParams(), "Ammos", false), type, false);
}

// Rack files write variants and counts as text, integers or floats alike.
std::string rackText(const ObjectAttributeRef& node, const char* key)
{
    // A missing node, a missing key and a key that holds an object all read as empty text, so
    // callers need only one test for empty.
    const AttributeRef value = node ? node->getChild(key) : AttributeRef();
    return value && value->typeCode() != ATTR_OBJECT ? value->toString() : std::string();
}

double rackNumber(const ObjectAttributeRef& node, const char* key, double fallback)
{
    // The fallback answers for a missing node as well as for a missing key. Integers go through
    // their own reader and the remaining types through the float reader.
    const AttributeRef value = node ? node->getChild(key) : AttributeRef();
    if (!value)
        return fallback;
    if (value->typeCode() == ATTR_INTEGER)
        return getIntValue(value, 0);
    return getFloatValue(value, fallback);
}

bool isRackWeaponPort(const ObjectAttributeRef& port, const std::string& variant)
{
    // Variants are compared as text, so `variant` must be the plain decimal number std::to_string
    // writes. The holders' own ports carry another ConcreteType and are passed over here;
    // buildRackHolders fetches them by name.
    return rackText(port, "ConcreteType") == "BPort" && rackText(port, "Variant") == variant;
}

// A fault of the rack data: the log, and the debug overlay when it has the lines.
void reportRackFault(const std::string& name, const char* shortText, const std::string& text)
{
    // The log comes first and does not depend on the host, so a fault is recorded even when there
    // is no overlay to show it on.
    logError(RACK_BUILD, text);
    if (TLUnitHost* host = TLUnitHost::get())
    {
        host->setDebugText("TL/Debug/CMx", name);
        host->setDebugText("TL/Debug/CMx_", shortText);
    }
}

float rackPieceCount(const ObjectAttributeRef& port, const char* key)
{
    // A port that leaves the key out has one piece along that axis. A count of 250 is cut to 100,
    // while 0 or less is passed on unchanged and makes the loops of hangRackPort hang nothing.
    const float count = static_cast<float>(rackNumber(port, key, 1.0));
    if (count > RACK_MAX_PIECES_PER_AXIS)
    {
        logError(RACK_BUILD, "port '" + port->getName() + "': " + key + " " + rackText(port, key) + " is cut to "
                                 + std::to_string(static_cast<int>(RACK_MAX_PIECES_PER_AXIS)));
        return RACK_MAX_PIECES_PER_AXIS;
    }
    return count;
}

std::int32_t rackEmitter(const ObjectAttributeRef& port)
{
    const double emitter = rackNumber(port, "AmmoEmitter", 0.0);
    // The test is written as a negated range so that a value that is no number fails it too. What
    // passes is cut to a whole index, 2.7 to 2, and the upper bound limits how far hangRackPort
    // grows the list of groups.
    if (!(emitter >= 0.0 && emitter <= RACK_MAX_EMITTER))
    {
        logError(RACK_BUILD, "port '" + port->getName() + "': AmmoEmitter " + rackText(port, "AmmoEmitter")
                                 + " is out of range; emitter 0 is used");
        return 0;
    }
    return static_cast<std::int32_t>(emitter);
}

// The template the rack's ports come from.
std::string rackTemplateName(const TLUnit& owner)
{
    // A template that names no structure file gets the default: the template "abc" looks for
    // "abc_rack". Loading, the marks on built parts and the fault messages all go through here, so
    // they agree on the name.
    return getStringValue(findConfigValue(owner.TemplateNode, "Racks.StructureFile"), owner.TemplateName + "_rack");
}

Ogre::Vector3 rackTransform(const ObjectAttributeRef& port, const char* part)
{
    // A port without the Transform part gives zero: no shift for Translate, no turn for Rotate.
    return readVector3(getChildObject(getChildObject(port, "Transform", false), part, false), Ogre::Vector3::ZERO);
}

// The field of the rack's port that would place a piece past the battle's
// limits or turn it by no number; null when every piece fits.
const char* rackPlacementFault(const Ogre::Vector3& first, const Ogre::Vector3& step, const float (&counts)[3],
                               const Ogre::Vector3& angles)
{
    using Part = TLUnit::TransformPart;
    // Only the two ends of each row are tested, since the pieces between them lie between the ends
    // on every axis. With a first x of 1.0, a StepX of 0.5 and 3 pieces, the last x is 1.0 + 2 *
    // 0.5 = 2.0. One piece or fewer adds no step.
    Ogre::Vector3 last = first;
    for (int axis = 0; axis < 3; ++axis)
        last[axis] += (counts[axis] > 1.0f ? counts[axis] - 1.0f : 0.0f) * step[axis];
    if (!TLUnit::fitsTransform(Part::PLACE, first))
        return "Transform.Translate";
    if (!TLUnit::fitsTransform(Part::PLACE, last))
        return "StepX, StepY or StepZ";
    return TLUnit::fitsTransform(Part::TURN, angles) ? nullptr : "Transform.Rotate";
}

// Where the carrier's node lies under the aircraft's unturned node, summed
// from the nodes' own transforms.  The difference of their world places
// would round by where the aircraft happens to be when the rack is hung, and
// a battle loaded from a save hangs it at another place than the battle that
// was saved did.
Ogre::Vector3 carrierOffset(const Ogre::SceneNode& aircraft, const Ogre::SceneNode& carrier)
{
    Ogre::Vector3 place = Ogre::Vector3::ZERO;
    // The walk goes up from the carrier and stops before the aircraft's node, so the aircraft's
    // own place and turn stay out of the sum.
    for (const Ogre::Node* node = &carrier; node != &aircraft; node = node->getParent())
    {
        // The chain ended without meeting the aircraft, so the carrier does not hang under it and
        // only the derived positions can relate the two. The sign is that of the normal result:
        // aircraft minus carrier.
        if (node == nullptr)
            return aircraft._getDerivedPosition() - carrier._getDerivedPosition();
        // Each pass takes the place from a node's own frame into its parent's: scale, turn, then
        // shift. A carrier at (0, -1, 0) under an unturned, unscaled node at (2, 0, 0) sums to (2,
        // -1, 0).
        place = node->getOrientation() * (node->getScale() * place) + node->getPosition();
    }
    // Negated because hangRackPort adds it to a place in the aircraft's frame to get one under the
    // carrier. With a carrier at (2, -1, 0) and an aircraft scale of 1, a piece meant for (2,
    // -1.5, 0) is set at (0, -0.5, 0).
    return -(aircraft._getDerivedScale() * place);
}

Ogre::Quaternion rackRotation(const Ogre::Vector3& angles)
{
    Ogre::Matrix3 rotation;
    // The file's angles are degrees. The matrix is the product X * Y * Z, so a vector is turned
    // about Z first and about X last; another order would change any port that turns about more
    // than one axis.
    rotation.FromEulerAnglesXYZ(Ogre::Degree(angles.x), Ogre::Degree(angles.y), Ogre::Degree(angles.z));
    return Ogre::Quaternion(rotation);
}

// While the racks are built the aircraft is level and unturned, so that the
// pieces' places in its frame are their places under its node; whatever way
// the build ends, the aircraft turns back.
class RackBuildPose
{
public:
    explicit RackBuildPose(TLUnit& owner) : mNode(owner.getSceneNode())
    {
        if (mNode == nullptr)
            return;
        mSaved = mNode->getOrientation();
        mNode->setOrientation(Ogre::Quaternion::IDENTITY);
        // Derived transforms are brought up to date at once, because carrierOffset reads them
        // during the build and would otherwise see those of the turned aircraft.
        mNode->_update(true, false);
    }
    ~RackBuildPose()
    {
        if (mNode == nullptr)
            return;
        mNode->setOrientation(mSaved);
        mNode->_update(true, false);
    }
    RackBuildPose(const RackBuildPose&) = delete;
    RackBuildPose& operator=(const RackBuildPose&) = delete;

private:
    Ogre::SceneNode* mNode;
    Ogre::Quaternion mSaved = Ogre::Quaternion::IDENTITY;
};

// The player's cockpit is left while the racks are built, so that the new
// pieces are drawn as the rest of the aircraft when he enters it again.
class CockpitLeftForBuild
{
public:
    explicit CockpitLeftForBuild(TLUnit& owner) : mCockpits(owner.getCockpitManager(false))
    {
        // -1 stands both for no cockpit manager and for a player outside the cockpit. The
        // destructor tests only this index, so it must never be anything else while mCockpits is
        // null.
        mIndex = mCockpits != nullptr ? mCockpits->getCurrentIndex() : -1;
        if (mIndex != -1)
            mCockpits->setCurrentCockpit(-1);
    }
    ~CockpitLeftForBuild()
    {
        if (mIndex != -1)
            mCockpits->setCurrentCockpit(mIndex);
    }
    // A copy would enter the cockpit a second time when it is destroyed.
    CockpitLeftForBuild(const CockpitLeftForBuild&) = delete;
    CockpitLeftForBuild& operator=(const CockpitLeftForBuild&) = delete;

private:
    TLUnitCockpitManager* mCockpits;
    std::int32_t mIndex = -1;
};
}

std::int32_t TLPlaneUnitData::getRackRotation() { return gRackRotation; }

// The build raises the counter before using it, so after a restart the first build that asks for
// variant 0 gets variant 1.
void TLPlaneUnitData::restartRackRotation() { gRackRotation = 0; }

void TLPlaneUnitData::setRackRotation(std::int32_t rotation) { gRackRotation = rotation; }

ObjectAttributeRef TLPlaneUnitData::getFirstTemplateComponent(const std::string& templateName)
{
    if (theTLUnitManager == nullptr || !theTLUnitManager->loadTemplate(templateName, std::string()))
        return ObjectAttributeRef();
    const ObjectAttributeRef parts = getChildObject(theTLUnitManager->getTemplate(templateName), "Components", false);
    // Plain values among the children are passed over; only an object can describe a part.
    if (parts)
        for (auto child = parts->childrenBegin(); child != parts->childrenEnd(); ++child)
            if (child->second && child->second->typeCode() == ATTR_OBJECT)
                return ObjectAttributeRef(child->second);
    return ObjectAttributeRef();
}

std::int32_t TLPlaneUnitData::getAmmoPortCount(const std::string& type)
{
    // The count is the highest emitter index used plus one, since hangRackPort fills the list up
    // to that index: pieces on emitter 3 alone give 4.
    return static_cast<std::int32_t>(portGroups[type].size());
}

void TLPlaneUnitData::forgetRack()
{
    // The pieces on the hull hang on no holder of the build: they are hidden
    // one by one, or the old load would stay in sight.
    for (const auto& [name, piece] : pieces)
        owner->hideComponentModel(name, true);
    // This must come before the sets are cleared, as their names are the only way to find the
    // models to hide. The parts are hidden here, not taken out of the owner.
    for (const std::string& name : rackComponents)
        owner->hideComponentModel(name, true);
    rackComponents.clear();
    hullPieces.clear();
    portGroups.clear();
    hullTypes.clear();
    pieces.clear();
}

// The build runs in two passes over the structure file's ports. The first gathers the holders that
// the variant's weapon ports name and makes those the aircraft lacks; the second hangs the pieces
// on them, which needs the holders in place. `load` counts the ammunition hung on the way, and
// finishRackLoad turns it into the owner's ammunition and the masses.
bool TLPlaneUnitData::createWeaponRack(std::int32_t variant, const ObjectAttributeRef& record)
{
    if (owner == nullptr || owner->getSceneNode() == nullptr)
        return false;
    if (theTLUnitManager != nullptr)
        theTLUnitManager->setCurrentKind(TLUnitManager::KIND_AIR);
    // Declared before the RackBuildPose below and so destroyed after it: on every return the
    // aircraft is turned back first and the cockpit entered again last.
    const CockpitLeftForBuild cockpit(*owner);
    if (owner->mUnitNode != nullptr && owner->CurrentLodNode != owner->mUnitNode)
        owner->setLODLevel(0);
    hullHolder = false;

    const TLUnitHost* host = TLUnitHost::get();
    // With unit debugging on, holding the key sets the rotation to the variant now hung, so a
    // build asked for variant 0 repeats it instead of moving on.
    if (host != nullptr && host->getDebugControlUnits() && host->isKeyDown(RACK_KEY_NUMPAD_ENTER))
        gRackRotation = rackVariant;
    else
        ++gRackRotation;
    // The rotation has already moved, whichever variant was asked for. From a rotation of 2, a
    // request for 0 hangs variant 3, and a request for 5 hangs 5 but still leaves the rotation at
    // 3.
    if (variant == 0)
        variant = gRackRotation;
    rackVariant = variant;
    // A load hung on the hull alone has no holders to hide but must go too.
    if (!rackComponents.empty() || !pieces.empty())
        forgetRack();

    const std::string fileName = rackTemplateName(*owner);
    if (theTLUnitManager == nullptr || !theTLUnitManager->loadTemplate(fileName, std::string()))
        return false;
    const ObjectAttributeRef ports = getChildObject(theTLUnitManager->getTemplate(fileName), "Ports", false);
    const std::string variantText = std::to_string(variant);
    std::set<std::string> holders;
    if (ports)
        for (auto child = ports->childrenBegin(); child != ports->childrenEnd(); ++child)
            if (child->second && child->second->typeCode() == ATTR_OBJECT)
            {
                const ObjectAttributeRef port(child->second);
                const std::string holder = rackText(port, "PortHolder");
                // Several weapon ports may share a holder; the set keeps its name once, so that it
                // is built once.
                if (isRackWeaponPort(port, variantText) && !holder.empty())
                    holders.insert(holder);
            }

    // The pose must stand before the holders are made and last until the final piece is hung, as
    // the places of both are worked out in the level frame.
    RackBuildPose pose(*owner);
    const std::size_t holdersBefore = rackComponents.size();
    if (!buildRackHolders(ports, holders))
        return false;
    const bool madeHolder = rackComponents.size() != holdersBefore;

    // The old ammunition goes before the new is counted, so that finishRackLoad adds to an empty
    // load and not to what the former variant left.
    if (TLUnitAmmo* ammo = owner->getAmmo())
    {
        ammo->availableBombs.clear();
        ammo->CurrentAvailableBomb.clear();
        ammo->recountTotal();
    }
    // The holders are new nodes; their derived transforms must be current before hangRackPort
    // measures the carriers.
    owner->getSceneNode()->_update(true, false);
    std::map<std::string, std::int32_t> load;
    bool found = false;
    // A campaign's record hangs only what its loadout holds; without one the
    // variant is hung in full.
    SLAmmoLoadout loadout;
    SLAmmoLoadout* limit = record && loadout.load(record) ? &loadout : nullptr;
    if (ports)
        for (auto child = ports->childrenBegin(); child != ports->childrenEnd(); ++child)
            if (child->second && child->second->typeCode() == ATTR_OBJECT
                && isRackWeaponPort(ObjectAttributeRef(child->second), variantText))
                if (!hangRackPort(ObjectAttributeRef(child->second), load, found, limit))
                    return false;
    finishRackLoad(load);
    // An empty variant ends the rotation: the next aircraft asking for the
    // next variant starts again at the first.
    if (!madeHolder && !found)
        gRackRotation = 0;
    return true;
}

bool TLPlaneUnitData::buildRackHolders(const ObjectAttributeRef& ports, const std::set<std::string>& holders)
{
    for (const std::string& holder : holders)
    {
        // The airframe's own parts, such as the hull, carry pieces under their own names and need
        // no holder. They get no entry in holderComponents, and hangRackPort then falls back on
        // the plain name.
        if (owner->getComponent(holder) != nullptr)
            continue;
        const ObjectAttributeRef port = getChildObject(ports, holder, false);
        if (!port)
        {
            reportRackFault(holder, "doesn't defined", holder + " port doesn't defined");
            return false;
        }
        const std::string carrier = rackText(port, "PortHolder");
        if (carrier.empty())
        {
            reportRackFault(holder, "holder empty!", "Holder for " + holder + " doesn't defined");
            return false;
        }
        logInfo(RACK_BUILD, "Trying rack component (DPort) create: " + holder);
        if (carrier == RACK_HULL)
            hullHolder = true;
        // The type is written into the port's node before the call because createComponent is
        // given that node to build from.
        getChildOrCreate(port, "ConcreteType", ATTR_STRING)->fromString("RPort");
        const std::string name = QMCC::makeUniqueName(QMCC::NEXT_NAME);
        if (TLUnitComponent* made = owner->createComponent(port, nullptr, name, true))
        {
            made->mGeneratedName = true;
            made->markBuiltFrom(rackTemplateName(*owner), "Ports." + holder);
            logInfo(RACK_BUILD, "DPort created: " + holder);
        }
        // The file's name for the holder leads to the generated one here. rackComponents holds
        // only the generated name, which is what forgetRack hides by.
        holderComponents[holder] = name;
        rackComponents.insert(name);
    }
    return true;
}

bool TLPlaneUnitData::hangRackPort(const ObjectAttributeRef& port, std::map<std::string, std::int32_t>& load,
                                   bool& found, SLAmmoLoadout* limit)
{
    const std::string type = rackText(port, "AmmoType");
    const bool piloted = type == "Ohka_11" || type == "Ohka_22";
    const ObjectAttributeRef ammoRecord = rackAmmoRecord(type);
    if (!ammoRecord)
    {
        reportRackFault(type, "doesn't defined", type + " ammo type doesn't defined in DataBase");
        return false;
    }
    // A piloted missile shows the model of its pilot's aircraft.
    const std::string model = piloted ? std::string("ohka") : rackText(ammoRecord, "Mesh_or_QMU");
    if (piloted)
    {
        if (theTLUnitManager != nullptr)
        {
            theTLUnitManager->loadTemplate("O11", std::string());
            theTLUnitManager->loadTemplate("O22", std::string());
        }
    }
    else if (model.empty())
    {
        reportRackFault(type, "QMU !!", type + " QMU file doesn't defined in DataBase");
        return false;
    }
    const std::string holder = rackText(port, "PortHolder");
    if (holder.empty())
    {
        reportRackFault(port->getName(), "holder empty!", "Holder for " + port->getName() + " doesn't defined");
        return false;
    }
    // Holders made by the build are known by their generated names, the aircraft's own parts by
    // the name in the file, so the map is asked first.
    const auto made = holderComponents.find(holder);
    TLUnitComponent* carrier = owner->getComponent(made != holderComponents.end() ? made->second : holder);
    if (carrier == nullptr || carrier->getSceneNode() == nullptr)
    {
        reportRackFault(holder, "doesn't defined", "Component for " + holder + " doesn't exist");
        return false;
    }
    const bool onHull = holder == RACK_HULL;
    // One description serves every piece of the port; the pieces differ only in name and place.
    const ObjectAttributeRef shape = getFirstTemplateComponent(model);
    if (!shape)
    {
        reportRackFault(model, "reading error !", "Error reading " + model);
        return false;
    }
    logInfo(RACK_BUILD, "Trying rack component (BPort) create: " + shape->getName() + " from " + model);

    // A type with "Fuel" in its name is a drop tank. It is hung and listed like any other piece,
    // but it is neither held back by the loadout nor counted as ammunition.
    const bool fuel = type.find("Fuel") != std::string::npos;
    const Ogre::Vector3 first = rackTransform(port, "Translate");
    const Ogre::Vector3 step(static_cast<float>(rackNumber(port, "StepX", 0.0)),
                             static_cast<float>(rackNumber(port, "StepY", 0.0)),
                             static_cast<float>(rackNumber(port, "StepZ", 0.0)));
    const float counts[3] = {rackPieceCount(port, "NumbX"), rackPieceCount(port, "NumbY"),
                             rackPieceCount(port, "NumbZ")};
    const Ogre::Vector3 angles = rackTransform(port, "Rotate");
    // Checked before the first piece is made, so a port with a bad placement leaves nothing half
    // hung.
    if (const char* fault = rackPlacementFault(first, step, counts, angles))
    {
        TLTemplateNumbers::logRefused(RACK_BUILD, rackTemplateName(*owner), port->getName(), fault,
                                      "the rack is left out");
        return false;
    }
    const std::int32_t emitter = rackEmitter(port);
    const Ogre::Quaternion turn = rackRotation(angles);
    const Ogre::Vector3 offset = carrierOffset(*owner->getSceneNode(), *carrier->getSceneNode());
    // The pieces form a grid: NumbX 2, NumbY 1 and NumbZ 3 give 6, with Z running fastest. The
    // order matters, because each group keeps it and releases take from the front.
    for (float i = 0.0f; i < counts[0]; i += 1.0f)
        for (float j = 0.0f; j < counts[1]; j += 1.0f)
            for (float k = 0.0f; k < counts[2]; k += 1.0f)
            {
                // Asked again for every piece, since each one hung spends from the loadout. When
                // the loadout runs out in the middle of a port, the rest of that port's places
                // stay empty.
                if (limit != nullptr && !fuel && limit->getLoaded(type) < 1.0f)
                    continue;
                const Ogre::Vector3 position = first + Ogre::Vector3(i * step.x, j * step.y, k * step.z);
                const std::string name = QMCC::makeUniqueName(QMCC::NEXT_NAME);
                TLUnitComponent* piece = owner->createComponent(shape, carrier, name, true);
                if (piece == nullptr)
                    continue;
                piece->mGeneratedName = true;
                piece->markBuiltFrom(model, "Components." + shape->getName());
                if (limit != nullptr)
                    limit->spend(type, 1);
                logInfo(RACK_BUILD, "BPort created: " + port->getName());
                // Drop tanks count here too, so a variant of tanks alone is not taken for an empty
                // one that restarts the rotation.
                found = true;
                if (Ogre::SceneNode* node = piece->getSceneNode())
                {
                    // The node hangs under the carrier and needs the offset. The record kept in
                    // `pieces` below holds the place without it, in the aircraft's frame, where
                    // updateWeaponMass measures from the centre of gravity.
                    node->setPosition(position + offset);
                    node->setOrientation(turn);
                }
                pieces[name] = RackPiece{type, 0.0f, 0.0f, position};
                if (onHull)
                    hullPieces.insert(name);
                std::vector<std::vector<std::string>>& groups = portGroups[type];
                // The list grows to reach the emitter's index and never shrinks here. A first
                // piece on emitter 2 makes three groups, of which 0 and 1 stay empty until a port
                // uses them.
                if (groups.size() < static_cast<std::size_t>(emitter) + 1)
                    groups.resize(static_cast<std::size_t>(emitter) + 1);
                groups[static_cast<std::size_t>(emitter)].push_back(name);
                if (!fuel)
                    ++load[type];
                else
                {
                    extraFuel = static_cast<float>(rackNumber(ammoRecord, "WeightExplosive", 0.0));
                    owner->updateMaxFuel();
                }
            }
    // Noted by type, not by piece, because updateWeaponMass works out the drag from counts per
    // type.
    if (onHull)
        hullTypes.insert(type);
    return true;
}

void TLPlaneUnitData::finishRackLoad(const std::map<std::string, std::int32_t>& load)
{
    TLUnitAmmo* ammo = owner->getAmmo();
    ammo->addAmmos(load);
    // Tanks never enter `load`, so a variant that hangs only tanks ends here as well, with no
    // ammunition selected.
    if (load.empty())
    {
        ammo->CurrentAmmoType = TLUnitAmmo::AK_NONE;
        return;
    }
    // The map is sorted, so the type selected is the first by name, whatever the order of the
    // ports.
    ammo->setCurrentType(load.begin()->first);
    for (const auto& [type, count] : load)
    {
        const ObjectAttributeRef record = rackAmmoRecord(type);
        // The record gives the weight in tonnes: 0.25 becomes 250 kilograms. A type without the
        // key weighs 0.
        pieceWeights[type] = static_cast<float>(rackNumber(record, "Weight", 0.0)) * RACK_TONNES_TO_KG;
        pieceEpr[type] = static_cast<float>(rackNumber(record, "EPR", 0.0));
    }
    // The pieces were hung with mass and drag 0 and get their values only now. A type without an
    // entry, such as a drop tank, keeps 0.
    for (auto& [name, piece] : pieces)
    {
        const auto weight = pieceWeights.find(piece.type);
        const auto epr = pieceEpr.find(piece.type);
        piece.mass = weight != pieceWeights.end() ? weight->second : 0.0f;
        piece.epr = epr != pieceEpr.end() ? epr->second : 0.0f;
    }
    // Last, because the moments need the mass of every piece.
    updateMassProperties(true);
}

float TLPlaneUnitData::updateWeaponMass(bool includeInertia)
{
    float mass = 0.0f;
    float drag = 0.0f;
    const TLUnitAmmo* ammo = owner != nullptr ? owner->getAmmo() : nullptr;
    // Mass and drag follow the ammunition counts, not the pieces in sight: 4 bombs of 250
    // kilograms give 1000. Without an owner or its ammunition both come out as 0.
    if (ammo != nullptr)
        for (const auto& [type, count] : ammo->availableBombs)
        {
            const auto weight = pieceWeights.find(type);
            const auto epr = pieceEpr.find(type);
            mass += static_cast<float>(count) * (weight != pieceWeights.end() ? weight->second : 0.0f);
            // Ammunition on the hull adds its weight but no drag.
            if (hullTypes.count(type) == 0)
                drag += static_cast<float>(count) * (epr != pieceEpr.end() ? epr->second : 0.0f);
        }
    staticValues.ammoMass = mass;
    staticValues.weaponsEpr = drag;
    if (includeInertia)
        for (const auto& [name, piece] : pieces)
        {
            // The moments are added to those already in staticValues, so the caller must set these
            // afresh and have the centre of gravity current before each call with
            // `includeInertia`. A piece of 100 kilograms at (0, -1, 3) from the centre adds (1 + 9
            // + 0.083) * 100, about 1008, to x, about 908 to y and about 108 to z.
            const Ogre::Vector3 d = piece.position - centreOfGravity;
            Ogre::Vector3& moments = staticValues.inertiaMoments;
            moments.x += (d.y * d.y + d.z * d.z + RACK_PIECE_OWN_INERTIA) * piece.mass;
            moments.y += (d.z * d.z + d.x * d.x + RACK_PIECE_OWN_INERTIA) * piece.mass;
            moments.z += (d.x * d.x + d.y * d.y + RACK_PIECE_OWN_INERTIA) * piece.mass;
        }
    return mass;
}

TLPlaneUnitData::RackCounts TLPlaneUnitData::countHungPieces() const
{
    RackCounts counts;
    // Empty groups are counted as 0 rather than left out, since a count's place in the list is its
    // emitter index. Groups of two, none and one piece give 2, 0, 1.
    for (const auto& [type, groups] : portGroups)
        for (const std::vector<std::string>& group : groups)
            counts[type].push_back(static_cast<std::int32_t>(group.size()));
    return counts;
}

void TLPlaneUnitData::restoreRack(std::int32_t variant, const RackCounts& hung)
{
    const char* const where = "TLPlaneUnitData::restoreRack";
    if (owner == nullptr)
        return;
    // Variant 0 names no rack of its own, and passing it on would draw the next of the rotation;
    // the rack that is built stays and only its pieces are thinned out.
    if (variant != rackVariant && variant != 0)
    {
        // The load already counts what is left: a rebuild must neither fill
        // it up again nor move the rotation the other aircraft continue.
        const std::int32_t rotation = gRackRotation;
        TLUnitAmmo* ammo = owner->getAmmo();
        const std::map<std::string, std::int32_t> counts = ammo->availableBombs;
        const std::string current = ammo->CurrentAvailableBomb;
        const std::int32_t kind = ammo->CurrentAmmoType;
        if (!createWeaponRack(variant, ObjectAttributeRef()))
            logWarning(where, "aircraft '" + owner->getNameRef() + "': rack variant " + std::to_string(variant)
                                  + " could not be hung in full");
        // The build has raised the rotation, or set it to 0 for an empty variant, and has replaced
        // the ammunition and the selected type. All are put back even when it failed, and the
        // total is counted again only once the old counts are in.
        gRackRotation = rotation;
        ammo->availableBombs = counts;
        ammo->CurrentAvailableBomb = current;
        ammo->CurrentAmmoType = kind;
        ammo->recountTotal();
    }
    for (auto& [type, groups] : portGroups)
    {
        const auto saved = hung.find(type);
        for (std::size_t i = 0; i < groups.size(); ++i)
        {
            // A type or group the save does not list keeps nothing: all its pieces are taken off.
            const bool listed = saved != hung.end() && i < saved->second.size();
            const std::int32_t keep = listed ? saved->second[i] : 0;
            // The sign is tested first, as a negative number cast to an unsigned size would become
            // huge.
            if (keep < 0 || static_cast<std::size_t>(keep) > groups[i].size())
            {
                logWarning(where, "aircraft '" + owner->getNameRef() + "': group " + std::to_string(i) + " of '"
                                      + type + "' holds no " + std::to_string(keep) + " pieces; it stays as built");
                continue;
            }
            // Of a group of 4 with 1 left, the first 3 go and the last built stays.
            takeOffRack(groups[i], groups[i].size() - static_cast<std::size_t>(keep));
        }
    }
    // The loop above sees only what is built, so saved types or groups without a rack have to be
    // looked for from the other side.
    for (const auto& [type, counts] : hung)
    {
        const auto built = portGroups.find(type);
        if (built == portGroups.end() || counts.size() > built->second.size())
            logWarning(where, "aircraft '" + owner->getNameRef() + "': no rack of it holds the saved '" + type
                                  + "' groups; ignored");
    }
}

// A name missing from `renamed` stays as it is. Every container that holds part names must be
// changed here together, or a piece would be found in one and not in another.
void TLPlaneUnitData::renameRackParts(const std::map<std::string, std::string>& renamed)
{
    const auto nameOf = [&renamed](const std::string& name) {
        const auto found = renamed.find(name);
        return found != renamed.end() ? found->second : name;
    };
    for (std::set<std::string>* names : {&rackComponents, &hullPieces})
    {
        // The renamed set is built beside the old one. Each name is thus looked up exactly once,
        // even when one part's new name is another part's old one.
        std::set<std::string> now;
        for (const std::string& name : *names)
            now.insert(nameOf(name));
        names->swap(now);
    }
    std::map<std::string, RackPiece> hung;
    for (const auto& [name, piece] : pieces)
        hung[nameOf(name)] = piece;
    pieces.swap(hung);
    // Only the generated names change; the keys are the holders' names in the structure file,
    // which later lookups still use.
    for (auto& entry : holderComponents)
        entry.second = nameOf(entry.second);
    // Names are replaced in place, so each group keeps its order and the next piece to be released
    // stays the same.
    for (auto& type : portGroups)
        for (std::vector<std::string>& group : type.second)
            for (std::string& name : group)
                name = nameOf(name);
}

// The first `count` pieces of the group go as releases take them, without
// the projectile.
void TLPlaneUnitData::takeOffRack(std::vector<std::string>& group, std::size_t count)
{
    // `count` must not exceed the size of the group. The names are erased from it only after the
    // loop, so the indices stay valid while the pieces are hidden.
    for (std::size_t i = 0; i < count; ++i)
    {
        // Once out of `pieces`, it no longer adds its moments in updateWeaponMass. The ammunition
        // counts are not touched here.
        pieces.erase(group[i]);
        owner->hideComponentModel(group[i], true);
    }
    group.erase(group.begin(), group.begin() + static_cast<std::ptrdiff_t>(count));
}
