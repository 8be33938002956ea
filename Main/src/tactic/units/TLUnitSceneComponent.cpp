/*
 * Gives a part of a unit its place in the scene graph and looks after the particle systems that
 * hang there, above all its damage smoke. The node comes when the part is given to a unit: outside
 * air battles a mesh part shares its parent's node, while other parts create and own one. That
 * ownership decides whether showing and hiding move the node or only the effects, and whether the
 * destructor destroys it. Effect ports keep their systems in a map by name, and other kinds hand
 * the request to the unit. A health change picks the smoke template, and a restored save goes
 * through the same attaching and placing steps.
 */
#include "TLUnitSceneComponent.h"

#include "Log.h"
#include "OgreExt/Math.h"
#include "OgreExt/NodeBounds.h"
#include "OgreExt/ParticlePosition.h"
#include "OgreExt/ParticleSystems.h"
#include "QMCC.h"
#include "TLRepeatedLog.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include <OgreException.h>

#include <OgreParticleSystem.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <cmath>

namespace
{
// Ports are small; a fixed box keeps them from being culled while their
// effects grow past their meshes.
constexpr float PORT_BOX = 80.0f;
// Once the unit's DamageSmokeCount reaches 4, a part without smoke gets none, while one already
// smoking may still change its template.
constexpr int MAX_SMOKING_PARTS = 4;
const char* const SAVED_SMOKE = "Smoke";
const char* const SAVED_SMOKE_PLACE = "SmokePlace";

// A port without the attribute counts as visible.
bool portVisible(const ObjectAttributeRef& port)
{
    const SharedRef<BooleanAttribute> visible = getChildAttribute<BooleanAttribute>(port, "Visible", false);
    return !visible || visible->readValue();
}

// The limits are strict, so a value on a limit falls to the worse smoke: 60 gives the second
// template, 45 as well, and exactly 15 the fourth.
const char* smokeTemplate(float percent)
{
    if (percent > 60.0f)
        return "component_smoke1_plane";
    if (percent > 30.0f)
        return "component_smoke2_plane";
    if (percent > 15.0f)
        return "component_smoke3_plane";
    return "component_smoke4_plane";
}
}

TLUnitSceneComponent::TLUnitSceneComponent(const ObjectAttributeRef& port)
    : TLUnitComponent(port), mVisible(portVisible(port))
{
}

TLUnitSceneComponent::~TLUnitSceneComponent()
{
    setUnit(nullptr);
    // The effects go before the nodes, while the nodes they are attached to still exist.
    // destroyEffect leaves the map alone, which keeps this loop valid.
    for (auto& entry : mEffects)
        destroyEffect(entry.second.system, "TLUnitSceneComponent::~TLUnitSceneComponent");
    mEffects.clear();
    // The unit destroys only its own node, which leaves the nodes below it
    // in the scene; a part takes its own nodes with it.
    if (mOwnNode && mSceneNode != nullptr)
    {
        Ogre::SceneManager* scene = mSceneNode->getCreator();
        if (mAttachNode != nullptr && mAttachNode != mSceneNode)
            scene->destroySceneNode(mAttachNode);
        scene->destroySceneNode(mSceneNode);
    }
}

// Only an explicit boolean false turns the systems off. A missing host, a missing value or one of
// another type leaves them on, and the type check comes before the cast that depends on it.
bool TLUnitSceneComponent::particleSystemsEnabled()
{
    TLUnitHost* host = TLUnitHost::get();
    const AttributeRef value = host != nullptr ? host->getConfigValue("TLevel.ParticleSystemsEnabled") : AttributeRef();
    return !value || value->typeCode() != ATTR_BOOLEAN || static_cast<const BooleanAttribute*>(value.get())->readValue();
}

Ogre::SceneNode* TLUnitSceneComponent::parentAttachNode() const
{
    if (mParent != nullptr)
        return mParent->getAttachNode();
    return mUnit != nullptr ? mUnit->mUnitNode : nullptr;
}

void TLUnitSceneComponent::setUnit(TLUnit* unit)
{
    TLUnitComponent::setUnit(unit);
    // While mAttachParent is still null, createSceneNode below chooses it. Taking the unit away
    // with null leaves it unchanged.
    if (mAttachParent != nullptr && unit != nullptr)
        mAttachParent = mParent != nullptr ? mParent->getAttachNode() : unit->mRootUnitNode;
    if (unit != nullptr && mSceneNode == nullptr)
        createSceneNode();
}

void TLUnitSceneComponent::createSceneNode()
{
    const bool aircraft = theTLUnitManager != nullptr && theTLUnitManager->getCurrentKind() == TLUnitManager::KIND_AIR;
    if (mPortKind == PORT_MESH && !aircraft)
    {
        mOwnNode = false;
        mSceneNode = mAttachParent = parentAttachNode();
    }
    else
    {
        mOwnNode = true;
        // An effect port hangs under the root, not the unit node, so it stays in the scene when a
        // reduced model replaces the full one.
        mAttachParent = mPortKind == PORT_EFFECT ? mUnit->mRootUnitNode : parentAttachNode();
        // The parent's node name goes in front because Ogre wants node names unique in a scene:
        // under a node "a/b", a part "c" becomes "a/b/c".
        const std::string prefix = mParent != nullptr ? mAttachParent->getName() : mUnit->getEngineName();
        mSceneNode = mAttachParent->createChildSceneNode(prefix + "/" + mName);
        if (!isCreatingTerrainObject())
            OgreExt::NodeBounds::setAABB(mSceneNode, true, Ogre::Vector3(-PORT_BOX), Ogre::Vector3(PORT_BOX));
    }
    mLastAttachParent = mAttachParent;
    // setVisible acts only on a change, so a part that starts hidden has to be taken out here.
    if (!mVisible)
        onHide();
}

void TLUnitSceneComponent::onShow()
{
    // An owned node goes back under its attach parent with everything below it. A shared node also
    // serves the parent, so there only this part's effects are attached again.
    if (mOwnNode)
    {
        if (mUnit == nullptr)
            return;
        if (mSceneNode == nullptr)
            createSceneNode();
        if (mSceneNode->getParent() == nullptr && mAttachParent != nullptr)
            mAttachParent->addChild(mSceneNode);
        return;
    }
    for (auto& entry : mEffects)
        if (!entry.second.system->isAttached() && mSceneNode != nullptr)
            mSceneNode->attachObject(entry.second.system);
}

// Hiding unlinks and destroys nothing, so onShow can put the same node or the same effects back.
void TLUnitSceneComponent::onHide()
{
    if (mOwnNode)
    {
        if (mUnit == nullptr || mSceneNode == nullptr || mSceneNode->getParent() == nullptr)
            return;
        try
        {
            mSceneNode->getParent()->removeChild(mSceneNode->getName());
        }
        catch (const Ogre::Exception&)
        {
            logError("TLUnitSceneComponent::onHide", " !!!!!! cannot remove child ");
        }
        return;
    }
    for (auto& entry : mEffects)
        if (entry.second.system->getParentSceneNode() == mSceneNode && mSceneNode != nullptr)
            mSceneNode->detachObject(entry.second.system);
}

void TLUnitSceneComponent::setVisible(bool visible)
{
    if (mVisible && !visible)
    {
        mVisible = false;
        onHide();
    }
    else if (!mVisible && visible)
    {
        // Set before onShow, which may create the node: createSceneNode would hide the part again
        // if the flag were still false.
        mVisible = true;
        onShow();
    }
    // The children get the value even when this part's own state did not change.
    for (TLUnitComponent* child : mSubComponents)
        if (auto* scene = dynamic_cast<TLUnitSceneComponent*>(child))
            scene->setVisible(visible);
}

void TLUnitSceneComponent::setHealth(double value)
{
    // The base class takes the new health first, since the fraction is read from it; a fraction of
    // 0.45 becomes 45 percent.
    TLUnitComponent::setHealth(value);
    setDamagedSmokePercent(static_cast<float>(getHealthFraction() * 100.0));
}

void TLUnitSceneComponent::moveEffectsTo(bool useGiven, Ogre::SceneNode* node)
{
    if (!mEffects.empty())
    {
        // The given node is used for a reduced model; otherwise the effects return to the part's
        // own attach parent.
        Ogre::SceneNode* target = useGiven ? node : mAttachParent;
        mLastAttachParent = target;
        for (auto& entry : mEffects)
        {
            Ogre::SceneNode* holder = entry.second.system->getParentSceneNode();
            if (holder == nullptr || target == nullptr)
                continue;
            // The node holding the effect moves, not the system, and it must leave its old parent
            // before Ogre lets another take it. An effect attached to no node is passed over.
            if (holder->getParent() != nullptr)
                holder->getParent()->removeChild(holder->getName());
            target->addChild(holder);
        }
    }
    for (TLUnitComponent* child : mSubComponents)
        child->moveEffectsTo(useGiven, node);
}

Ogre::ParticleSystem* TLUnitSceneComponent::attachParticleSystem(const std::string& name,
                                                                 const std::string& templateName)
{
    if (!particleSystemsEnabled())
        return nullptr;
    if (mPortKind != PORT_EFFECT)
        return mUnit != nullptr
                   ? mUnit->attachParticleSystem(name, templateName, Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY)
                   : nullptr;
    const auto found = mEffects.find(name);
    // A name already in use returns the existing system, and the requested template is ignored.
    if (found != mEffects.end())
        return found->second.system;
    if (!OgreExt::ParticleSystems::hasTemplate(templateName))
    {
        TLRepeatedLog::error("TLUnitSceneComponent::attachParticleSystem", templateName,
                             "Can't load EPort's effect: " + templateName);
        return nullptr;
    }
    Ogre::ParticleSystem* system = OgreExt::ParticleSystems::createSystem(name, templateName);
    if (system == nullptr)
        return nullptr;
    if (mSceneNode != nullptr)
        mSceneNode->attachObject(system);
    mEffects[system->getName()] = Effect{system, templateName};
    return system;
}

// A failed detach is logged and the system is destroyed all the same. The caller must drop its map
// entry and any pointer to it.
void TLUnitSceneComponent::destroyEffect(Ogre::ParticleSystem* system, const std::string& label)
{
    try
    {
        if (system->isAttached())
            system->detachFromParent();
    }
    catch (const Ogre::Exception&)
    {
        logError(label.c_str(), "Cannot detach particle system!");
    }
    OgreExt::ParticleSystems::destroySystem(system);
}

bool TLUnitSceneComponent::detachParticleSystem(Ogre::ParticleSystem* system, const std::string& name)
{
    // With neither a system nor a name there is nothing to remove, which counts as success.
    if (system == nullptr && name.empty())
        return true;
    if (mUnit != nullptr && mUnit->detachParticleSystem(system, name))
        return true;
    auto found = mEffects.begin();
    // A given pointer decides alone; the name is compared only when there is none.
    for (; found != mEffects.end(); ++found)
        if (system != nullptr ? found->second.system == system : found->second.system->getName() == name)
            break;
    if (found == mEffects.end())
        return false;
    destroyEffect(found->second.system, "TLUnitSceneComponent::detachParticleSystem");
    mEffects.erase(found);
    return true;
}

// The prefix is matched against the template, not the system's name, so "component_smoke" finds
// all four smoke stages held here. The part keeps ownership of the systems.
std::vector<Ogre::ParticleSystem*> TLUnitSceneComponent::getParticleSystemsByPrefix(const std::string& prefix) const
{
    std::vector<Ogre::ParticleSystem*> systems;
    for (const auto& entry : mEffects)
        if (entry.second.templateName.compare(0, prefix.size(), prefix) == 0)
            systems.push_back(entry.second.system);
    return systems;
}

void TLUnitSceneComponent::removeDamagedSmoke(const std::string& label, const std::string& failure)
{
    if (mDamagedFlame != nullptr)
    {
        try
        {
            if (!detachParticleSystem(mDamagedFlame, mDamagedFlame->getName()))
                logError(label.c_str(), failure);
        }
        catch (const Ogre::Exception& error)
        {
            logError(label.c_str(), error.getFullDescription());
        }
    }
    // Cleared even if detaching failed, so the next smoke starts from a clean record and no stale
    // pointer is used.
    mDamagedFlame = nullptr;
    mDamagedSmokeTemplate.clear();
}

// Above 90 percent, or on a part that cannot be damaged, the smoke goes. Below that only aircraft
// smoke, and the smoke is replaced only when its template changes.
void TLUnitSceneComponent::setDamagedSmokePercent(float percent)
{
    const std::string label = "TLUnitSceneComponent::setDamagedSmokePercent";
    const std::string failure = "cannot detachParticleSystem (mDamagedFlame, mDamagedFlame->getName ())";
    if (percent > 90.0f || !mDamageable)
    {
        removeDamagedSmoke(label, failure);
        return;
    }
    if (!particleSystemsEnabled() || mUnit == nullptr || (mUnit->Flags & TLUnit::UF_IS_PLANE) == 0)
        return;
    if (mUnit->DamageSmokeCount >= MAX_SMOKING_PARTS && mDamagedFlame == nullptr)
        return;
    const std::string templateName = smokeTemplate(percent);
    // This comes before the template test: a drop from 15 to 10 keeps the fourth template and
    // returns below, but must still set the fire.
    if (percent < 15.0f)
        mUnit->IsFireOnBoard = true;
    if (templateName == mDamagedSmokeTemplate)
        return;
    removeDamagedSmoke(label, failure);
    if (!attachDamagedSmoke("damaged_flame_" + QMCC::makeUniqueNumberedName(-10000), templateName))
        return;
    if (!mHitBubbles.empty())
    {
        // Drawn from the synchronised stream: peers must place it alike.
        const auto index = static_cast<std::size_t>(OgreExt::Math::UnitRandom() * mHitBubbles.size());
        // The minimum guards the top end: with 4 bubbles a draw of 0.6 gives index 2, and a draw
        // of 1.0 would give 4 and is held at 3.
        placeDamagedSmoke(mHitBubbles[std::min(index, mHitBubbles.size() - 1)].centre);
    }
    if (mUnit->DamageSmokeCount < MAX_SMOKING_PARTS)
        ++mUnit->DamageSmokeCount;
}

bool TLUnitSceneComponent::attachDamagedSmoke(const std::string& name, const std::string& templateName)
{
    // Recorded before the attempt, so a template that could not be attached is not tried again at
    // every health change.
    mDamagedSmokeTemplate = templateName;
    mDamagedFlame = attachParticleSystem(name, templateName);
    placeDamagedSmoke(Ogre::Vector3::ZERO);
    return mDamagedFlame != nullptr;
}

void TLUnitSceneComponent::placeDamagedSmoke(const Ogre::Vector3& place)
{
    // Kept on the part because saveDamagedLook writes it out later.
    mDamagedSmokePlace = place;
    if (mDamagedFlame != nullptr)
        OgreExt::ParticlePosition::setSystemPosition(mDamagedFlame, place);
}

void TLUnitSceneComponent::saveDamagedLook(const ObjectAttributeRef& entry) const
{
    // A part without smoke writes no keys, and restoreDamagedLook reads the missing template as
    // empty and removes any smoke.
    if (mDamagedFlame == nullptr)
        return;
    writeChildValue<StringAttribute>(entry, SAVED_SMOKE, mDamagedSmokeTemplate);
    entry->addChild(writeVector3(SAVED_SMOKE_PLACE, mDamagedSmokePlace));
}

// The unit's count of smoking parts and its fire on board come back with
// its own keys: the smoke changes neither and draws nothing.
void TLUnitSceneComponent::restoreDamagedLook(const ObjectAttributeRef& entry)
{
    const char* const label = "TLUnitSceneComponent::restoreDamagedLook";
    const std::string templateName =
        readChildValue<StringAttribute>(entry, SAVED_SMOKE, std::string(), false, label);
    if (templateName == mDamagedSmokeTemplate)
        return;
    // The old smoke goes before the checks below, so a part saved without smoke ends up without it
    // even when particle systems are off.
    removeDamagedSmoke(label, "cannot detach the damage smoke");
    if (templateName.empty() || !particleSystemsEnabled() || mUnit == nullptr)
        return;
    // A missing place reads as the origin. One with a NaN or infinite coordinate has no finite
    // squared length and is replaced by the origin below.
    const Ogre::Vector3 place = readVector3(objectChild(entry, SAVED_SMOKE_PLACE, false, label), Ogre::Vector3::ZERO);
    // Named after its part, which is one of a kind in the battle.
    if (attachDamagedSmoke("damaged_flame_" + mUnit->getName() + "/" + mFullName, templateName))
        placeDamagedSmoke(std::isfinite(place.squaredLength()) ? place : Ogre::Vector3::ZERO);
}
