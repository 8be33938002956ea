#include "TLUnitAmmo.h"
#include "TLTorpedoUnit.h"

#include "AINode.h"
#include "CargoHold.h"
#include "OgreExt/Exception.h"
#include "OgreExt/Math.h"
#include "QMCC.h"
#include "Log.h"
#include "TLAISupervisor.h"
#include "TLAirUnit.h"
#include "TLCannonUnit.h"
#include "TLCockpitRenderPass.h"
#include "TLMissileUnit.h"
#include "TLPlaneUnitData.h"
#include "TLRepeatedLog.h"
#include "TLUnit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitComponent.h"
#include "TLUnitControllerManager.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"
#include "TreeValues.h"

#include <OgreEntity.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

namespace
{
// Steps a ground launcher's missile keeps out of the collision checks.
constexpr std::int32_t GROUND_LAUNCH_CLEARANCE = 20;

bool isPilotedTemplate(const std::string& type)
{
    return type == "Ohka_11" || type == "Ohka_22" || type == "O11" || type == "O22";
}


// The missile's class by the text after the last "_" of its type name.
std::int32_t missileClassOfName(const std::string& name)
{
    const std::size_t cut = name.rfind('_');
    const std::string suffix = cut == std::string::npos ? name : name.substr(cut + 1);
    if (suffix == "I" || suffix == "GP" || suffix == "AA")
        return TLUnitAmmo::AK_MISSILE_IR;
    if (suffix == "SAR" || suffix == "ST" || suffix == "SR")
        return TLUnitAmmo::AK_MISSILE_RADAR;
    if (suffix == "P" || suffix == "R")
        return TLUnitAmmo::AK_MISSILE_PASSIVE;
    return TLUnitAmmo::AK_MISSILE;
}

// The "Flags"."Type" of the type's unit template as the battle holds it;
// empty without one (a type is never loaded just to be named).
std::string ammoTemplateType(const std::string& name)
{
    if (theTLUnitManager == nullptr)
        return std::string();
    const ObjectAttributeRef templateNode = theTLUnitManager->getTemplate(name);
    const ObjectAttributeRef flags = templateNode ? objectChild(templateNode, "Flags", false, "TLUnitAmmo::setCurrentType")
                                                  : ObjectAttributeRef();
    if (!flags)
        return std::string();
    return readChildValue<StringAttribute>(flags, "Type", std::string(), false, "TLUnitAmmo::setCurrentType");
}

// What an aircraft's torpedo runs when its ammunition entry leaves it open.
constexpr float DROPPED_TORPEDO_SPEED = 20.0f;
constexpr float DROPPED_TORPEDO_RANGE = 2.0f;

const TLUnitTemplateInfo& ownerInfo(const TLUnit& owner)
{
    const TLUnitTemplateInfo* info = owner.getTemplateParams();
    return info != nullptr ? *info : TLUnitManager::getDefaultTemplateInfo();
}
}

TLUnitAmmo::TLUnitAmmo(TLUnit* owner) : mOwner(owner) {}

TLUnitAmmo::~TLUnitAmmo() = default;

bool TLUnitAmmo::addAmmos(const std::map<std::string, std::int32_t>& ammos)
{
    for (const auto& [name, count] : ammos)
        availableBombs[name] += count;
    if (CurrentAvailableBomb.empty())
        selectNextType(true);
    recountTotal();
    return true;
}

void TLUnitAmmo::recountTotal() { MaximumAvailableBombsCount = getAmmoCount(std::string()); }

std::int32_t TLUnitAmmo::getAmmoCount(const std::string& name) const
{
    if (!name.empty())
    {
        const auto it = availableBombs.find(name);
        return it != availableBombs.end() ? it->second : 0;
    }
    std::int32_t sum = 0;
    for (const auto& entry : availableBombs)
        sum += entry.second;
    return sum;
}

std::int32_t TLUnitAmmo::getAvailableCount(const std::string& name) const
{
    if (name.empty())
        return 0;
    return isCampaignBattle() ? campaignAvailableCount(name) : getAmmoCount(name);
}

bool TLUnitAmmo::setCurrentType(const std::string& name)
{
    if (availableBombs.count(name) == 0)
        return false;
    CurrentAvailableBomb = name;
    const std::string type = ammoTemplateType(name);
    if (type == "missile")
        CurrentAmmoType = AK_MISSILE;
    else if (type == "bomb")
        CurrentAmmoType = AK_BOMB;
    else if (type == "torpedo")
        CurrentAmmoType = AK_TORPEDO;
    else if (name == "Ohka_11" || name == "Ohka_22")
        CurrentAmmoType = AK_PILOTED;
    return true;
}

std::int32_t TLUnitAmmo::selectNextType(bool onlyWithRounds)
{
    if (availableBombs.empty())
        return 0;
    auto start = availableBombs.find(CurrentAvailableBomb);
    if (CurrentAvailableBomb.empty() || start == availableBombs.end())
        start = availableBombs.begin();
    const auto qualifies = [onlyWithRounds](const std::pair<const std::string, std::int32_t>& entry) {
        return !onlyWithRounds || entry.second > 0;
    };
    auto found = std::find_if(std::next(start), availableBombs.end(), qualifies);
    if (found == availableBombs.end())
        found = std::find_if(availableBombs.begin(), start, qualifies);
    if (found == start)
        return 0;
    // The name is copied: setCurrentType assigns it to CurrentAvailableBomb.
    const std::string name = found->first;
    setCurrentType(name);
    return found->second;
}

std::int32_t TLUnitAmmo::getAmmoNameClass(bool computeClass) const
{
    if (CurrentAmmoType == AK_MISSILE && computeClass)
        return missileClassOfName(CurrentAvailableBomb);
    return CurrentAmmoType;
}

std::string TLUnitAmmo::findAvailableBombByType(std::int32_t kind) const
{
    if (kind != SK_TORPEDO && kind != SK_BOMB && kind != SK_DEEP_BOMB)
        QM_THROW(9, "Unknown ammo type.", "TLUnitAmmo::findAvailableBombByType");
    for (const auto& [name, count] : availableBombs)
    {
        if (count <= 0)
            continue;
        TLUnitManager::initBasicParamsForUnitFromFile(name, std::string());
        const TLUnitTemplateInfo* info = TLUnitManager::getTemplateInfo(name);
        if (info == nullptr)
            continue;
        const bool match = kind == SK_TORPEDO ? info->IsTorpedo : kind == SK_BOMB ? info->IsBomb : info->IsDeepBomb;
        if (match)
            return name;
    }
    return std::string();
}

float TLUnitAmmo::getAmmoFraction() const
{
    if (isCampaignBattle())
        return campaignAmmoFraction();
    if (MaximumAvailableBombsCount == 0)
        return 1.0f;
    return static_cast<float>(getAmmoCount(std::string())) / static_cast<float>(MaximumAvailableBombsCount);
}

std::string TLUnitAmmo::getGunAmmoName() const
{
    return isCampaignBattle() ? campaignGunAmmoName() : ownerInfo(*mOwner).BombUnitName;
}

TLUnit* TLUnitAmmo::dropAmmo(const std::string& name)
{
    // A volley releases one piece from each emitter group of the type; a
    // type hung on no rack still leaves one by one.
    int pieces = 1;
    if (TLPlaneUnitData* plane = mOwner->getPlaneData(); plane != nullptr && plane->salvo)
        pieces = std::max(1, plane->getAmmoPortCount(name));
    TLUnit* last = nullptr;
    for (int piece = 0; piece < pieces; ++piece)
    {
        auto entry = availableBombs.find(name);
        if (entry == availableBombs.end() || entry->second <= 0)
            break;
        TLUnit* made = dropUnit(name);
        if (made == nullptr)
            continue;
        last = made;
        entry = availableBombs.find(name);
        if (entry != availableBombs.end() && --entry->second == 0)
        {
            CurrentAmmoType = AK_NONE;
            CurrentAvailableBomb.clear();
        }
        // Only guns aim what they are handed; an aircraft's torpedo takes
        // its run from its ammunition, else from its own template.
        const bool bomb = (made->Flags & TLUnit::UF_DROPPED_ROUND) != 0;
        const bool deepOrTorpedo = (made->Flags & (TLUnit::UF_DEPTH_CHARGE | TLUnit::UF_TORPEDO)) != 0;
        if (bomb || (deepOrTorpedo && mOwner->isCannon()))
            mOwner->letsCannonThrowThisBomb(made, Ogre::Vector3::ZERO);
        else if (auto* torpedo = dynamic_cast<TLTorpedoUnit*>(made))
            if (!torpedo->takeRunFromAmmo(DROPPED_TORPEDO_SPEED, DROPPED_TORPEDO_RANGE))
                torpedo->setRun(ownerInfo(*made).TorpedoSpeed, ownerInfo(*made).TorpedoUnderWaterRange);
    }
    return last;
}

TLUnit* TLUnitAmmo::dropUnit(const std::string& name)
{
    TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr || theTLUnitManager == nullptr || name.empty() || !takeReleaseStock(name))
        return nullptr;
    if (mOwner->mUnitNode != nullptr && mOwner->CurrentLodNode != mOwner->mUnitNode)
        mOwner->setLODLevel(0);
    const std::string unitName = QMCC::makeUniqueName(QMCC::NEXT_NAME);
    const bool piloted = name == "Ohka_11" || name == "Ohka_22";
    if (piloted)
        createPilotedBomb(name, unitName);
    else
        host->createUnit(name, unitName, mOwner->getPosition(), std::string());
    const TLUnitRef made = theTLUnitManager->getUnit(unitName);
    if (!made)
        return nullptr;
    TLUnit& projectile = *made;
    if (piloted)
        if (auto* pilotedBomb = dynamic_cast<TLAirUnit*>(&projectile))
            pilotedBomb->IsKamikadzeEnabled = true;
    projectile.setPlayerId(mOwner->PlayerID, false);
    projectile.Speed = launchVelocity(projectile);
    host->logUnitNetInfo(&projectile, "TLUnitAmmo::dropUnit");
    setProjectileFlags(projectile);
    TLPlaneUnitData* plane = mOwner->getPlaneData();
    if (plane == nullptr || !releaseFromRack(*plane, projectile, name))
        if (projectile.getSceneNode() != nullptr)
            projectile.getSceneNode()->setOrientation(mOwner->getOrientation());
    giveController(projectile, plane == nullptr);
    projectile.setUpdateInterval(0.02f);
    TLUnit* top = mOwner->getTopParent();
    projectile.setUnitWhoThrowBomb(top != nullptr ? top : mOwner);
    auto* missile = dynamic_cast<TLMissileUnit*>(&projectile);
    if (missile != nullptr && (mOwner->Flags & TLUnit::UF_PLAYER_FLOWN) != 0)
        launchPlayersMissile(*missile);
    leaveOwner(projectile);
    // A ground launcher's missile would meet the battery it leaves.
    const TLUnit* base = top != nullptr ? top : mOwner;
    if (missile != nullptr && mOwner->isCannon() && base->isGround())
        missile->setFlyNotIntersection(GROUND_LAUNCH_CLEARANCE);
    return &projectile;
}

void TLUnitAmmo::launchPlayersMissile(TLMissileUnit& missile) const
{
    const auto* plane = dynamic_cast<const TLAirUnit*>(mOwner);
    missile.launchAt(plane != nullptr ? plane->AimedUnit.get() : nullptr);
    // A missile that homes by itself leaves without a target.
    if (getAmmoNameClass(true) == AK_MISSILE_IR)
        missile.launchAt(nullptr);
}

bool TLUnitAmmo::releaseFromRack(TLPlaneUnitData& plane, TLUnit& projectile, const std::string& name) const
{
    const auto entry = plane.portGroups.find(name);
    if (entry == plane.portGroups.end() || entry->second.empty())
        return false;
    std::vector<std::vector<std::string>>& groups = entry->second;
    std::size_t fullest = 0;
    for (std::size_t i = 1; i < groups.size(); ++i)
        if (groups[i].size() > groups[fullest].size())
            fullest = i;
    std::vector<std::string>& group = groups[fullest];
    if (group.empty())
        return false;
    const std::string piece = group.front();
    // A piece whose part is gone leaves its group all the same, or every
    // later release would stop at it.
    group.erase(group.begin());
    plane.pieces.erase(piece);
    const TLUnitComponent* part = mOwner->getComponent(piece);
    Ogre::SceneNode* partNode = part != nullptr ? part->getSceneNode() : nullptr;
    Ogre::SceneNode* projectileNode = projectile.getSceneNode();
    if (partNode == nullptr || projectileNode == nullptr)
        return false;
    TLUnitHost* host = TLUnitHost::get();
    const TLUnitCockpitManager* cockpits = mOwner->getCockpitManager(false);
    // Only the machine whose player sits there draws the cockpit's view.
    if (cockpits != nullptr && cockpits->getCurrentIndex() != -1 && cockpits->isLocalPlayersUnit())
        leaveCockpitView(projectile, *partNode, host != nullptr ? host->getCockpitRenderPass() : nullptr);
    // The piece's place is read through the unit, whichever of its models
    // the camera's distance shows and whether or not a frame was drawn.
    if (partNode->getParent() != nullptr)
    {
        if (mOwner->getSceneNode() != nullptr)
            mOwner->getSceneNode()->_update(true, false);
        const TLNodePlace place = mOwner->getCurrentPlaceOf(*partNode);
        projectile.setPosition(place.position);
        projectileNode->setOrientation(place.orientation);
    }
    else
        projectileNode->setOrientation(mOwner->getOrientation());
    mOwner->hideComponentModel(piece, true);
    return true;
}

// The player sits in the aircraft: the piece drawn with the cockpit's view
// stays out of it, and the projectile that replaces it is drawn with it.
void TLUnitAmmo::leaveCockpitView(TLUnit& projectile, Ogre::SceneNode& part, TLCockpitRenderPass* pass)
{
    projectile.setRenderQueue(TLCockpitRenderPass::COCKPIT_QUEUE, false);
    if (pass == nullptr)
        return;
    for (const auto& entry : part.getAttachedObjects())
        if (entry->getMovableType() == "Entity")
            pass->removeEntity(static_cast<Ogre::Entity*>(entry));
}

void TLUnitAmmo::leaveOwner(TLUnit& projectile) const
{
    if (!mOwner->isCannon())
    {
        projectile.addDropUnitSpecialEffect(&projectile);
        return;
    }
    // A gun's round starts at its muzzle, along the barrel.
    projectile.setPosition(mOwner->addDropUnitSpecialEffect(&projectile));
    auto* gun = dynamic_cast<TLCannonUnit*>(mOwner);
    Ogre::SceneNode* barrel = gun != nullptr ? gun->getWeaponNode() : mOwner->getSceneNode();
    if (barrel != nullptr && projectile.getSceneNode() != nullptr)
        projectile.getSceneNode()->setOrientation(barrel->_getDerivedOrientation());
}

Ogre::Vector3 TLUnitAmmo::launchVelocity(TLUnit& projectile) const
{
    const Ogre::SceneNode* node = mOwner->getSceneNode();
    const Ogre::Quaternion turn = node != nullptr ? node->_getDerivedOrientation() : Ogre::Quaternion::IDENTITY;
    // An aircraft flown by its commands moves by its flight data and leaves
    // the unit's velocity as it was; its speed is what it flies at.
    const bool plane = (mOwner->Flags & TLUnit::UF_IS_PLANE) != 0;
    const float speed = plane ? mOwner->getSpeed() : mOwner->Speed.length();
    Ogre::Vector3 velocity = turn * Ogre::Vector3(speed, 0.0f, 0.0f);
    velocity.y = std::min(velocity.y, -2.0f);
    if (plane)
    {
        // A plane's sink rate joins with its flight data; without it the
        // plane holds its height.
        if (ownerInfo(*mOwner).Icon == "Bomber")
            projectile.MissVector = bomberScatter(velocity.y);
        return velocity;
    }
    float spread = 0.05f;
    const TLUnit* top = mOwner->getTopParent();
    if (top != nullptr && top->isShip() && !top->isGround())
        spread += 1.0f - TLUnitHost::get()->getWeatherFireFactor();
    velocity.x += OgreExt::Math::RangeRandom(-velocity.x * spread, velocity.x * spread);
    velocity.z += OgreExt::Math::RangeRandom(-velocity.z * spread, velocity.z * spread);
    return velocity;
}

Ogre::Vector3 TLUnitAmmo::bomberScatter(float verticalSpeed) const
{
    const Ogre::Vector3& position = mOwner->getPosition();
    const float ground = TLUnitHost::get()->getTerrainHeight(position.x, position.z);
    const float surface = ground > 0.0f ? ground : 0.0f;
    const float underRoot = verticalSpeed * verticalSpeed + 19.62f * (position.y - surface);
    const float fallTime =
        underRoot >= 0.0f ? (verticalSpeed + std::sqrt(underRoot)) * static_cast<float>(0.1019367991845056) : 0.0f;
    float spread = 50.0f;
    if (position.y > 500.0f && position.y < 2500.0f)
        spread = (position.y - 500.0f) * 0.025f + 50.0f;
    // Both draws are made whatever the height, so that every machine stays
    // at the same place of the table.
    const float drawZ = OgreExt::Math::RangeRandom(-spread, spread);
    const float drawX = OgreExt::Math::RangeRandom(-spread, spread);
    // At or below the surface the piece has no fall left to scatter over.
    if (!(fallTime > 0.0f))
        return Ogre::Vector3::ZERO;
    return Ogre::Vector3(std::clamp(drawX / fallTime, -spread, spread), 0.0f,
                         std::clamp(drawZ / fallTime, -spread, spread));
}

void TLUnitAmmo::createPilotedBomb(const std::string& name, const std::string& unitName) const
{
    // The piloted bomb is an aircraft of its own player, whose AI tree is
    // the one that holds its carrier.
    AINode* root = mOwner->getAINode();
    while (root != nullptr && root->getParent() != nullptr)
        root = root->getParent();
    if (root == nullptr)
    {
        TLRepeatedLog::warning("TLUnitAmmo::dropUnit", mOwner->TemplateName + '\n' + name,
                               "'" + mOwner->Name + "' belongs to no AI tree; it cannot release " + name);
        return;
    }
    TLAISupervisor::createDefaultUnitModification(unitName, name == "Ohka_11" ? "O11" : "O22", mOwner->PlayerID, root,
                                                  mOwner->getPosition(), false, std::string(), std::string());
}

void TLUnitAmmo::setProjectileFlags(TLUnit& projectile) const
{
    // A piloted bomb flies itself instead of falling as a bomb.
    if ((projectile.Flags & TLUnit::UF_IS_PLANE) != 0 && isPilotedTemplate(projectile.TemplateName))
    {
        projectile.resetFlags(TLUnit::UF_DROPPED_ROUND);
        return;
    }
    const TLUnitTemplateInfo* info = projectile.getTemplateParams();
    if (info == nullptr)
        return;
    if (info->IsDeepBomb)
        projectile.setFlags(TLUnit::UF_DEPTH_CHARGE);
    else if (info->IsBomb)
        projectile.setFlags(TLUnit::UF_DROPPED_ROUND);
}

namespace
{
// The projectile flags that choose a controller.
constexpr std::uint32_t GUIDED_TORPEDO_FLAG = TLUnit::UF_TORPEDO_MARK;

std::string controllerNameFor(std::uint32_t flags)
{
    if ((flags & TLUnit::UF_MISSILE) != 0)
        return "Missile";
    if ((flags & TLUnit::UF_TORPEDO) != 0)
        return (flags & GUIDED_TORPEDO_FLAG) != 0 ? "GuidedTorpedo" : "Torpedo";
    if ((flags & TLUnit::UF_DEPTH_CHARGE) != 0)
        return "DeepBomb";
    return "Gravity";
}

// A kind of motion the battle does not have yet falls like a bomb.
TLUnitController* releaseController(const std::string& name)
{
    if (theTLUnitControllerManager == nullptr)
        return nullptr;
    SharedRef<TLUnitController> controller = theTLUnitControllerManager->getController(name);
    if (!controller)
        controller = theTLUnitControllerManager->getController("Gravity");
    return controller.get();
}
}

void TLUnitAmmo::giveController(TLUnit& projectile, bool fallFirst) const
{
    // A piece of a unit without flight data falls from the moment it is
    // made; its own kind of motion takes over at once.
    if (fallFirst)
        projectile.setController(releaseController("Gravity"));
    // Piloted bombs are flown, not moved by a controller.
    if (isPilotedTemplate(projectile.TemplateName))
        return;
    projectile.setController(releaseController(controllerNameFor(projectile.Flags)));
}

void TLUnitAmmo::loadAmmoParameters(const ObjectAttributeRef& node)
{
    if (!node)
        return;
    TLUnitTemplateInfo* info = TLUnitManager::getTemplateInfo(mOwner->TemplateName);
    const char* function = "TLUnitAmmo::loadAmmoParameters";
    const double weight = readChildValue<FloatAttribute>(node, "Weight", -0.5, false, function);
    const double explosive = readChildValue<FloatAttribute>(node, "WeightExplosive", -0.5, false, function);
    const std::string type = readChildValue<StringAttribute>(node, "AmmoType", std::string(), false, function);
    // The template's record is shared by every unit of the template, and
    // the built-in defaults are never changed.
    if (info == nullptr)
    {
        OneWeight = ownerInfo(*mOwner).Weight;
        WeightExplosive = ownerInfo(*mOwner).ExploWeight;
        return;
    }
    if (weight >= 0.0)
        info->Weight = static_cast<float>(weight * 1000.0);
    OneWeight = info->Weight;
    if (explosive >= 0.0)
        info->ExploWeight = static_cast<float>(explosive * 1000.0);
    WeightExplosive = info->ExploWeight;
    if (type.empty())
        return;
    info->IsBomb = type == "Projectile" || type == "Bomb";
    info->IsTorpedo = type == "Torpedo";
    info->IsDeepBomb = type == "DeepCharge";
}

void TLUnitAmmo::updateExplosiveFactor()
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr)
        return;
    const std::int32_t player = mOwner->getPlayerId();
    if (host->hasTechnology(player, "RDX"))
        WeightExplosive *= 2.25f;
    else if (host->hasTechnology(player, "Amatol"))
        WeightExplosive *= 1.5f;
}

namespace
{
// One scalar key of the saved form: written when saving, read (a missing or
// mistyped key keeping the member) when loading.
template <class A, class M>
void bindAmmoValue(const ObjectAttributeRef& node, const std::string& name, M& member, bool loading)
{
    if (loading)
        member = static_cast<M>(readChildValue<A>(node, name, static_cast<typename A::ValueType>(member), false,
                                                  "TLUnitAmmo::loadAvailableBombs"));
    else
        writeChildValue<A>(node, name, static_cast<typename A::ValueType>(member));
}
}

void TLUnitAmmo::bindAttributes(const ObjectAttributeRef& node, bool loading)
{
    bindAmmoValue<FloatAttribute>(node, "AmmoWeight", AmmoWeight, loading);
    bindAmmoValue<FloatAttribute>(node, "OneWeight", OneWeight, loading);
    bindAmmoValue<FloatAttribute>(node, "WeightExplosive", WeightExplosive, loading);
    bindAmmoValue<StringAttribute>(node, "CurrentAvailableBomb", CurrentAvailableBomb, loading);
    bindAmmoValue<IntegerAttribute>(node, "MaximumAvailableBombsCount", MaximumAvailableBombsCount, loading);
    bindAmmoValue<IntegerAttribute>(node, "CurrentAmmoType", CurrentAmmoType, loading);
}

bool TLUnitAmmo::saveAvailableBombs(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    bindAttributes(node, false);
    if (!saveCargoStore(node))
        return false;
    node->removeChild("AvailableBombs");
    const ObjectAttributeRef bombs = objectChild(node, "AvailableBombs", true, "TLUnitAmmo::saveAvailableBombs");
    if (!bombs)
        return false;
    for (const auto& [name, count] : availableBombs)
        writeChildValue<IntegerAttribute>(bombs, name, count);
    return true;
}

bool TLUnitAmmo::loadAvailableBombs(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    bindAttributes(node, true);
    if (!loadCargoStore(node))
        return false;
    availableBombs.clear();
    const ObjectAttributeRef bombs = objectChild(node, "AvailableBombs", false, "TLUnitAmmo::loadAvailableBombs");
    if (!bombs)
        return true;
    for (auto it = bombs->childrenBegin(); it != bombs->childrenEnd(); ++it)
        if (it->second && it->second->typeCode() == ATTR_INTEGER)
            availableBombs[it->first] = static_cast<const IntegerAttribute*>(it->second.get())->readValue();
    return true;
}

float TLUnitAmmo::getCarriedBombsDamage(TLUnit* target)
{
    float damage = 0.0f;
    for (const auto& [type, count] : availableBombs)
    {
        // The piece is made as the battle would release it, so that the
        // bomb rules read the same values; it never joins the battle.
        AINode scratch;
        TLUnit* piece = TLAISupervisor::createDefaultUnitModification(
            std::string(), type, mOwner->PlayerID, &scratch, Ogre::Vector3::ZERO, false, std::string(), std::string());
        if (piece == nullptr)
            continue;
        const std::string pieceName = piece->Name;
        const auto dropPiece = [&scratch, piece, &pieceName] {
            scratch.removeUnit(piece);
            if (theTLUnitManager != nullptr)
                theTLUnitManager->remove(pieceName);
        };
        try
        {
            const TLUnitTemplateInfo* info = piece->getTemplateParams();
            if (info != nullptr && info->IsBomb && count != 0)
            {
                piece->Speed = mOwner->Speed;
                damage += TLMissileUnit::getDamageFromBombs(target, piece) * static_cast<float>(count);
            }
        }
        catch (...)
        {
            dropPiece();
            throw;
        }
        dropPiece();
    }
    return damage;
}
