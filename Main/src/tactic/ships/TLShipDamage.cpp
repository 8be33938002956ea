// What happens to a ship between its first hit and the moment its wreck
// is gone: the light guns it loses, the crew's repairs, the fires on its
// fire ports, its death with the parts thrown off, the ways its hull goes
// down and what runs into the wreck.  Every synchronised draw here is part
// of the lock-step: peers light the same fires, throw off the same parts and
// sink along the same paths.  Only the sounds (rand) and the pictures may
// differ between machines, and nothing the logic reads depends on them.

#include "ConfigValues.h"
#include "Log.h"
#include "OgreExt/Math.h"
#include "OgreExt/ParticleSystems.h"
#include "QMCC.h"
#include "TLCannonUnit.h"
#include "TLShip.h"
#include "TLUnitControllerManager.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitMeshComponent.h"
#include "UnitMeshBatch.h"

#include <OgreCamera.h>
#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// A small share of the damage is mended per step: the crew's skill and mood
// times this, below half strength only.
constexpr float SHIP_REPAIR_RATE = 0.00001f;
constexpr float SHIP_REPAIR_LIMIT = 0.5f;
// No fire sound from a hull this deep.
constexpr float SHIP_BURN_SOUND_DEPTH = -5.0f;
// The sub-units of a wreck keep being stepped this often, to follow it.
constexpr float SHIP_WRECK_SUBUNIT_INTERVAL = 0.02f;
// Every mesh part of a dying ship shares one counter that starts here.
constexpr int SHIP_DESTROY_COUNTER = 777;
// At most this share of the parts above water is thrown off.
constexpr float SHIP_BLOW_OFF_SHARE = 0.4f;
constexpr float SHIP_PIECE_SPEED_LOW = 20.0f;
constexpr float SHIP_PIECE_SPEED_HIGH = 30.0f;
constexpr float SHIP_PIECE_TUMBLE = 290.0f;
constexpr float SHIP_PIECE_FIRE_CHANCE = 0.3f;
constexpr std::int32_t SHIP_GROUND_WRECK_FRAMES = 20;
constexpr std::int32_t SHIP_WRECK_FRAMES = 10;
// What runs into a sinking hull: aircraft, and projectiles that burst on it.
constexpr std::uint32_t SHIP_WRECK_COLLIDERS =
    TLUnit::UF_IS_PLANE | TLUnit::UF_TORPEDO | TLUnit::UF_DROPPED_ROUND | TLUnit::UF_DEPTH_CHARGE;
constexpr std::uint32_t SHIP_WRECK_PROJECTILES =
    TLUnit::UF_MISSILE | TLUnit::UF_TORPEDO | TLUnit::UF_DROPPED_ROUND | TLUnit::UF_DEPTH_CHARGE;
constexpr float SINKING_PI = 3.14159265f;
constexpr float SHIP_SINK_STEP = 0.01f;
constexpr float SHIP_SINK_FASTER = 0.0015f;
constexpr float SHIP_SWING_GROWTH = 0.001f;
constexpr float SHIP_SWING_LIMIT = 0.1f * SINKING_PI;
constexpr float SHIP_CAPSIZE_LATE = 0.7f * SINKING_PI;
constexpr float SHIP_CAPSIZE_LATE_SINK = 0.001f;
constexpr float SHIP_CAPSIZE_RATE = 0.025f;
constexpr float SHIP_CAPSIZE_SMALLEST = 0.005f * SINKING_PI;
constexpr float SHIP_CAPSIZE_SMALL_STEP = SINKING_PI * 0.0016666667f;
// Bubbles are only worth making this close to the camera in single play.
constexpr float SHIP_BUBBLE_CAMERA_RANGE = 4000.0f;
constexpr int SHIP_BUBBLE_TRIES = 9;
constexpr float SHIP_BUBBLE_DEPTH = -25.0f;
constexpr float SHIP_BUBBLE_SPREAD = 10.0f;
constexpr float SHIP_BIG_BUBBLE_CHANCE = 0.03f;
const char* const SHIP_DEATH_SCOPE = "TLShip::makeMeDead";
const char* const SHIP_WRECK_SCOPE = "TLShip::updateDeadShip";

// A sound of the configuration: its file stem and how many variants it has.
struct ShipSoundSetting
{
    std::string path;
    std::int64_t count = 0;
    float volume = 1.0f;
};

ShipSoundSetting readShipSound(const char* name, float defaultVolume)
{
    ShipSoundSetting setting;
    const TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr)
        return setting;
    const std::string node = std::string("Loader.Media.SoundFX.") + name;
    setting.path = getStringValue(host->getConfigValue(node + ".Path"), "");
    setting.count = getIntValue(host->getConfigValue(node + ".SndCount"), 0);
    setting.volume = static_cast<float>(getFloatValue(
        host->getConfigValue(std::string("Loader.Media.TacticLevelAttenuations.Misc.") + name), defaultVolume));
    return setting;
}

struct ShipSoundSettings
{
    bool read = false;
    ShipSoundSetting burn;
    ShipSoundSetting bubbles;
};

ShipSoundSettings& shipSoundSettings()
{
    static ShipSoundSettings settings;
    if (!settings.read)
    {
        settings.burn = readShipSound("ShipBurn", 1.0f);
        settings.bubbles = readShipSound("SinkingBubbles", 0.8f);
        settings.read = true;
    }
    return settings;
}

// One of the sound's variants, or empty when it has none.
std::string shipSoundFile(const ShipSoundSetting& setting)
{
    if (setting.path.empty() || setting.count <= 0)
        return std::string();
    // Which variant plays is for the ears only: the non-synchronised rand.
    return setting.path + "_" + std::to_string(std::rand() % setting.count + 1);
}

float shipSoundVolume(const ShipSoundSetting& setting)
{
    const TLUnitHost* host = TLUnitHost::get();
    return (host != nullptr ? host->getViewSoundAttenuation() : 1.0f) * setting.volume;
}

TLUnitController* shipGravity()
{
    if (theTLUnitControllerManager == nullptr)
        return nullptr;
    return theTLUnitControllerManager->getController("Gravity").get();
}

// Composed from the nodes' own places up the tree.  The engine's derived
// place of a node below the hull is only as fresh as the last drawn frame,
// and a battle drawn on other steps than another (a loaded one) would find
// its ports elsewhere and draw other numbers for its fires and bubbles.
Ogre::Vector3 steppedWorldPosition(const Ogre::Node* above, Ogre::Vector3 place)
{
    for (const Ogre::Node* at = above; at != nullptr; at = at->getParent())
        place = at->getOrientation() * (at->getScale() * place) + at->getPosition();
    return place;
}

// Where a fire port lies: an effect port hangs on a node of its own.
Ogre::Vector3 shipPortPosition(const TLUnitComponent& port)
{
    const auto* scene = dynamic_cast<const TLUnitSceneComponent*>(&port);
    if (scene != nullptr && scene->mOwnNode && scene->mSceneNode != nullptr)
    {
        // The port lies where its node hangs when shown at full detail,
        // below the node it is attached to: hidden, its node is taken off
        // the hull, and far from the camera its effects carry it to the far
        // model's node, which hangs on the hull only while that model shows.
        const Ogre::Node& node = *scene->mSceneNode;
        const Ogre::Node* above = scene->mAttachParent != nullptr ? scene->mAttachParent : node.getParent();
        return steppedWorldPosition(above, node.getPosition());
    }
    return port.getWorldPosition();
}

// The components' tree walked without the iterator's stack, which would be
// made anew on every step of every ship.
template <class Visit>
void forEachShipComponent(const std::vector<TLUnitComponent*>& list, Visit& visit)
{
    for (TLUnitComponent* component : list)
        if (component != nullptr)
        {
            visit(*component);
            forEachShipComponent(component->mSubComponents, visit);
        }
}
}

void TLShip::forgetSoundSettings() { shipSoundSettings().read = false; }

bool TLShip::isLightGun(const TLUnit& unit)
{
    const auto* gun = dynamic_cast<const TLCannonUnit*>(&unit);
    if (gun == nullptr)
        return false;
    // A turret is as heavy as its barrels; a gun without barrels is itself.
    const float barrels = gun->getMaxCaliber();
    return (barrels > 0.0f ? barrels : gun->mCaliber) <= LIGHT_GUN_CALIBRE;
}

void TLShip::countAntiAirGuns()
{
    AACount = 0;
    for (const TLUnit* sub : SubUnits)
        if (sub != nullptr && sub->Parent == this && isLightGun(*sub))
            ++AACount;
    if (AACount > 0)
        AANeedDamage = AAVitality / static_cast<float>(AACount);
}

void TLShip::damageAntiAir(float amount)
{
    if (NoDecAAVitalityNow || AAVitality <= 0.00001f || amount < 0.0f)
        return;
    AAVitality -= amount;
    while (AACount > 0 && AAVitality < static_cast<float>(AACount - 1) * AANeedDamage)
    {
        --AACount;
        for (TLUnit* sub : SubUnits)
            if (sub != nullptr && isLightGun(*sub))
            {
                freeSubUnitFromMe(sub);
                break;
            }
        RangeCirclesCountdown = 2;
    }
}

void TLShip::repairStep()
{
    const float rate = ProfessionalismPercent * Mood * SHIP_REPAIR_RATE;
    const float share = getHealthFraction();
    if (share < SHIP_REPAIR_LIMIT)
        setHealthFraction(share + rate);
    const double maxHealth = getMaxHealth();
    const double gain = maxHealth * rate;
    // Set directly: a part's setter would pull the hull down to the part.
    auto mend = [maxHealth, gain](TLUnitComponent& part) {
        if (part.mHealth < maxHealth * SHIP_REPAIR_LIMIT)
            part.mHealth += gain;
    };
    forEachShipComponent(Components, mend);
}

void TLShip::gatherFirePorts()
{
    if (mFirePortsGathered)
        return;
    mFirePortsGathered = true;
    mFirePorts = getComponentsByPrefix("EPortFire");
}

bool TLShip::disableSubmergedEmitters(Ogre::ParticleSystem* system)
{
    if (system == nullptr)
        return false;
    const Ogre::SceneNode* node = system->getParentSceneNode();
    if (node == nullptr)
        return false;
    const Ogre::Vector3& at = node->_getDerivedPosition();
    const Ogre::Quaternion& turn = node->_getDerivedOrientation();
    for (unsigned short i = 0; i < system->getNumEmitters(); ++i)
        if ((at + turn * system->getEmitter(i)->getPosition()).y < 0.0f)
        {
            OgreExt::ParticleSystems::setEnabled(system, false);
            return true;
        }
    return false;
}

void TLShip::lightFire(std::size_t portIndex)
{
    const float u = OgreExt::Math::UnitRandom();
    kindleFire(portIndex, u < 0.4f ? "component_smoke1" : u < 0.8f ? "component_smoke2" : "component_smoke3");
}

void TLShip::kindleFire(std::size_t portIndex, const std::string& smoke)
{
    Fire fire;
    fire.PortIndex = portIndex;
    fire.Smoke = smoke;
    if (portIndex < mFirePorts.size())
        if (auto* port = dynamic_cast<TLUnitSceneComponent*>(mFirePorts[portIndex]))
            fire.System = port->attachParticleSystem(port->mName + QMCC::makeUniqueNumberedName(), smoke);
    mFires.push_back(fire);
}

void TLShip::putOutFire(std::size_t index)
{
    const Fire fire = mFires[index];
    mFires.erase(mFires.begin() + static_cast<std::ptrdiff_t>(index));
    detachFireEffect(fire);
}

void TLShip::detachFireEffect(const Fire& fire)
{
    if (fire.System == nullptr || fire.PortIndex >= mFirePorts.size())
        return;
    if (auto* port = dynamic_cast<TLUnitSceneComponent*>(mFirePorts[fire.PortIndex]))
        port->detachParticleSystem(fire.System, fire.System->getName());
}

void TLShip::removeDrownedFires()
{
    bool counted = false;
    for (std::size_t i = 0; i < mFires.size();)
    {
        const Fire fire = mFires[i];
        // The port decides, not the effect: every machine knows where the
        // port is, while effects may be switched off or burn at their own pace.
        if (fire.PortIndex < mFirePorts.size() && shipPortPosition(*mFirePorts[fire.PortIndex]).y >= 0.0f)
        {
            ++i;
            continue;
        }
        if (!counted)
        {
            // The cap follows the ports still above water as the hull goes
            // down, so that drowned ports are not lit again.
            counted = true;
            std::int32_t above = 0;
            for (const TLUnitComponent* port : mFirePorts)
                above += shipPortPosition(*port).y > 0.0f ? 1 : 0;
            MaxFireCount = std::min(MaxFireCount, above);
        }
        mFires.erase(mFires.begin() + static_cast<std::ptrdiff_t>(i));
        if (fire.System != nullptr)
        {
            OgreExt::ParticleSystems::setEnabled(fire.System, false);
            mDrowningFires.push_back(fire);
        }
    }
}

void TLShip::updateFireEffects()
{
    for (const Fire& fire : mFires)
        disableSubmergedEmitters(fire.System);
    // A drowned fire's smoke is left to clear before the effect goes.
    for (std::size_t i = 0; i < mDrowningFires.size();)
    {
        if (!OgreExt::ParticleSystems::isDisabledAndEmpty(mDrowningFires[i].System))
        {
            ++i;
            continue;
        }
        detachFireEffect(mDrowningFires[i]);
        mDrowningFires.erase(mDrowningFires.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void TLShip::updateFires()
{
    updateFireEffects();
    if (MaxFireCount == 0)
    {
        if (mFires.empty() || BasePos.y < SHIP_BURN_SOUND_DEPTH)
            stopBurnSound();
        return;
    }
    gatherFirePorts();
    const auto wanted =
        static_cast<std::size_t>(std::max(0.0f, 1.0f - getHealthFraction()) * static_cast<float>(MaxFireCount));
    removeDrownedFires();
    if (mFires.size() == wanted || static_cast<std::size_t>(MaxFireCount) < wanted)
        return;
    while (mFires.size() < wanted)
        lightFire(mFires.size());
    while (mFires.size() > wanted)
        putOutFire(mFires.size() - 1);
    updateBurnSound(wanted > 0);
}

void TLShip::stopBurnSound()
{
    const auto found = SoundsByName.find("Burn");
    if (found == SoundsByName.end() || found->second < 0)
        return;
    if (TLUnitHost* host = TLUnitHost::get())
        host->stopSound(found->second);
    found->second = -1;
}

void TLShip::updateBurnSound(bool wanted)
{
    if (!wanted || BasePos.y < SHIP_BURN_SOUND_DEPTH)
    {
        stopBurnSound();
        return;
    }
    std::int32_t& handle = SoundsByName["Burn"];
    TLUnitHost* host = TLUnitHost::get();
    if (handle >= 0 || host == nullptr)
        return;
    const ShipSoundSetting& burn = shipSoundSettings().burn;
    const std::string file = shipSoundFile(burn);
    if (!file.empty())
        handle = host->playSound3D(file, BasePos, true, shipSoundVolume(burn));
}

void TLShip::logDeathStage(const char* stage) const
{
    logInfo(SHIP_DEATH_SCOPE, std::string(stage) + Name + "  templ = " + TemplateName + " " +
                                  std::to_string(OgreExt::Math::GetRandomPos()));
}

void TLShip::hideMeshBatches()
{
    // The wreck and what it carries lose their batched small meshes.
    for (TLUnit* unit : SubUnits)
        if (UnitMeshBatch* batch = unit->getMeshBatch())
            batch->hide();
    if (MeshBatch)
        MeshBatch->hide();
}

void TLShip::makeMeDead(bool shatter, const std::string& reason, std::int32_t killer, std::int32_t cause)
{
    if (isDead())
        return;
    NoDecAAVitalityNow = true;
    TLUnit::makeMeDead(shatter, reason, killer, cause);
    const TLUnitHost* host = TLUnitHost::get();
    const bool logged = host != nullptr && host->hasNetClient() && host->isNetworkLogging();
    auto quenchFunnels = [](TLUnitComponent& part) {
        if (auto* scene = dynamic_cast<TLUnitSceneComponent*>(&part))
            for (Ogre::ParticleSystem* system : scene->getParticleSystemsByPrefix("Ship/Smoke/Funnel"))
                OgreExt::ParticleSystems::setEnabled(system, false);
    };
    forEachShipComponent(Components, quenchFunnels);
    disableBackTrail();
    disableForwardTrail();
    if (logged)
        logDeathStage("ship un = ");
    setSubUnitsUpdateInterval(SHIP_WRECK_SUBUNIT_INTERVAL);
    // The wreck sinks by its own rules, not by the fall its death gave it.
    setController(nullptr);
    hideMeshBatches();
    if (logged)
        logDeathStage("deadtype un = ");
    DeadType = static_cast<std::int32_t>(OgreExt::Math::RangeRandom(0.001f, 4.999f));
    if (logged)
        logDeathStage("components un = ");
    if (!Components.empty())
    {
        const auto counter = std::make_shared<int>(SHIP_DESTROY_COUNTER);
        auto destroy = [&counter](TLUnitComponent& part) {
            if (auto* mesh = dynamic_cast<TLUnitMeshComponent*>(&part))
                mesh->onDestroy(counter);
        };
        forEachShipComponent(Components, destroy);
    }
    if (logged)
        logDeathStage("deadshipexpl un = ");
    blowOffSubUnits(OgreExt::Math::UnitRandom() * SHIP_BLOW_OFF_SHARE);
    if (IsGround)
    {
        FramesToDestroy = SHIP_GROUND_WRECK_FRAMES;
        hideWreck();
    }
    if (logged)
        logDeathStage("end un = ");
}

void TLShip::blowOffSubUnits(float share)
{
    std::vector<TLUnit*> candidates;
    for (TLUnit* sub : SubUnits)
        if (sub != nullptr && sub->getPosition().y > 0.0f && (!sub->isCannon() || isLightGun(*sub)))
            candidates.push_back(sub);
    TLUnitController* gravity = shipGravity();
    if (gravity == nullptr)
        return;
    const auto thrown = static_cast<std::size_t>(share * static_cast<float>(candidates.size()));
    for (std::size_t i = 0; i < thrown && i < candidates.size(); ++i)
        if (freeSubUnitFromMe(candidates[i]))
            throwOffPiece(*candidates[i], gravity);
}

void TLShip::throwOffPiece(TLUnit& piece, TLUnitController* gravity)
{
    // Drawn one after the other: the order is part of the lock-step.
    const Ogre::Radian angle(2.0f * OgreExt::Math::UnitRandom());
    const Ogre::Vector3 direction =
        OgreExt::Math::randomDeviantSync(Ogre::Vector3::UNIT_Y, angle, Ogre::Vector3::UNIT_X);
    piece.Speed = direction * OgreExt::Math::RangeRandom(SHIP_PIECE_SPEED_LOW, SHIP_PIECE_SPEED_HIGH);
    const float z = OgreExt::Math::RangeRandom(-SHIP_PIECE_TUMBLE, SHIP_PIECE_TUMBLE);
    const float y = OgreExt::Math::RangeRandom(-SHIP_PIECE_TUMBLE, SHIP_PIECE_TUMBLE);
    const float x = OgreExt::Math::RangeRandom(-SHIP_PIECE_TUMBLE, SHIP_PIECE_TUMBLE);
    piece.Rotation = Ogre::Vector3(x, y, z);
    piece.setController(gravity);
    piece.attachParticleSystemAuto("component_smoke");
    if (OgreExt::Math::UnitRandom() < SHIP_PIECE_FIRE_CHANCE)
        piece.attachParticleSystemAuto("component_fire");
}

void TLShip::updateDeadShip()
{
    if (IsGround)
        return;
    if (BasePos.y < -BoundingRadius)
    {
        hideWreck();
        return;
    }
    FramesToDestroy = SHIP_WRECK_FRAMES;
    collideWreck();
    sinkStep();
}

void TLShip::hideWreck()
{
    // Hidden for good: the next picture update would show it again.
    hide(true);
    GlobalVisible = false;
}

void TLShip::collideWreck()
{
    if (theTLUnitManager == nullptr)
        return;
    // Kept between steps: a sinking hull allocates nothing per step.
    static std::vector<TLUnitRef> struck;
    struck.clear();
    const Ogre::Vector3& at = getPosition();
    for (const TLUnitRef& listed : theTLUnitManager->getUpdateList())
    {
        TLUnit* other = listed.get();
        if (other == nullptr || other == this || (other->Flags & SHIP_WRECK_COLLIDERS) == 0 || other->isDead())
            continue;
        const float reach = BoundingRadius + other->BoundingRadius;
        if (other->getPosition().squaredDistance(at) < reach * reach &&
            theTLUnitManager->areUnitsIntersecting(this, *other, 0.0f, Ogre::Vector3::ZERO, true))
            struck.push_back(listed);
    }
    // Collected first: an explosion may kill or remove what comes later.
    std::vector<TLUnitRef> acting;
    acting.swap(struck);
    for (const TLUnitRef& unit : acting)
    {
        if (unit->isDead())
            continue;
        if ((unit->Flags & SHIP_WRECK_PROJECTILES) != 0)
        {
            unit->bombMakeExploByWaterOrLand(true);
            unit->setFlags(UF_REMOVE);
        }
        else
            unit->makeMeDead(true, SHIP_WRECK_SCOPE, unit->getPlayerId(), 0);
    }
    acting.clear();
    struck.swap(acting);
}

void TLShip::sinkStep()
{
    switch (DeadType)
    {
    case 0:
    case 1:
    case 2:
        BasePos.y -= SHIP_SINK_STEP;
        spawnSinkingBubbles(0.3f, 3);
        for (float* swing : {&MaximumDAngle, &MaximumDZAngle})
        {
            if (*swing < SHIP_SWING_LIMIT)
                *swing += OgreExt::Math::RangeRandom(0.0f, SHIP_SWING_GROWTH);
            else
                BasePos.y -= SHIP_SINK_FASTER;
        }
        break;
    case 3:
        BasePos.y -= SHIP_SINK_STEP;
        spawnSinkingBubbles(0.3f, 2);
        break;
    case 4:
    {
        const float a = std::fabs(DeadShipWaveXAngle);
        BasePos.y -= SHIP_SINK_STEP;
        if (a >= SINKING_PI)
        {
            // Keel up: it goes down twice as fast.
            BasePos.y -= SHIP_SINK_STEP;
            spawnSinkingBubbles(0.3f, 2);
            break;
        }
        if (a > SHIP_CAPSIZE_LATE)
            BasePos.y -= SHIP_CAPSIZE_LATE_SINK;
        float step = a * SHIP_CAPSIZE_RATE;
        if (step < SHIP_CAPSIZE_SMALLEST)
            step = OgreExt::Math::RangeRandom(0.0f, SHIP_CAPSIZE_SMALL_STEP);
        DeadShipWaveXAngle += DeadShipWaveXAngle > 0.0f ? step : -step;
        spawnSinkingBubbles(0.2f, 1);
        break;
    }
    default:
        logInfo(SHIP_WRECK_SCOPE, "updateDeadShip error - unknown type");
        break;
    }
}

bool TLShip::findBubblePlace(Ogre::Vector3& place)
{
    const auto ports = static_cast<float>(mFirePorts.size());
    for (int attempt = 0; attempt < SHIP_BUBBLE_TRIES; ++attempt)
    {
        const auto index = static_cast<std::size_t>(OgreExt::Math::RangeRandom(0.001f, ports - 0.01f));
        const Ogre::Vector3 at = shipPortPosition(*mFirePorts[std::min(index, mFirePorts.size() - 1)]);
        // Ports near the surface are taken more often.
        if (at.y > SHIP_BUBBLE_DEPTH && at.y < 0.0f && OgreExt::Math::RangeRandom(-26.0f, 0.0f) < at.y)
        {
            place = at;
            return true;
        }
    }
    return false;
}

bool TLShip::bubblesWorthShowing() const
{
    TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr)
        return false;
    // Peers show them alike; on its own a machine skips the far ones.
    if (host->hasNetClient())
        return true;
    const Ogre::Camera* camera = host->getMainCamera();
    return camera == nullptr || camera->getDerivedPosition().distance(getPosition()) <= SHIP_BUBBLE_CAMERA_RANGE;
}

void TLShip::spawnSinkingBubbles(float chance, std::int32_t count)
{
    // The draws come whatever the camera sees: a battle saved and loaded
    // with the view elsewhere must draw the same numbers after.
    const bool shown = bubblesWorthShowing();
    if (OgreExt::Math::UnitRandom() > chance)
        return;
    gatherFirePorts();
    Ogre::Vector3 place;
    if (mFirePorts.empty() || !findBubblePlace(place))
        return;
    TLUnitHost* host = TLUnitHost::get();
    const ShipSoundSetting& bubbles = shipSoundSettings().bubbles;
    for (; count > 0; --count)
    {
        place.y = 0.0f;
        place.x += OgreExt::Math::RangeRandom(-SHIP_BUBBLE_SPREAD, SHIP_BUBBLE_SPREAD);
        place.z += OgreExt::Math::RangeRandom(-SHIP_BUBBLE_SPREAD, SHIP_BUBBLE_SPREAD);
        const bool big = OgreExt::Math::UnitRandom() < SHIP_BIG_BUBBLE_CHANCE;
        if (shown)
        {
            host->createExplosion(big ? "ShipDeadWaterBulbaBig" : "ShipDeadWaterBulba", place, 1.0f, Name, PlayerID,
                                  0.0f);
            const std::string file = shipSoundFile(bubbles);
            if (!file.empty())
                host->playSound3D(file, place, false, shipSoundVolume(bubbles));
        }
        if (!findBubblePlace(place))
            break;
    }
}
