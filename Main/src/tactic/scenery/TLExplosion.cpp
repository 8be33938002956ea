/*
 * Plays the timed effects of one explosion template on a scene node of its own. Effects wait in
 * mStartQueue, enter mEndQueue and mRunning together when due, move to mStopped once past their
 * end and are dropped when finished. Their times count in ticks from mStartTick. An effect may
 * still use the node while it is destroyed, as TLEEParticleSystem does, so effects are released
 * before the node.
 */
#include "TLExplosion.h"

#include "ConfigValues.h"
#include "Log.h"
#include "QMCC.h"
#include "TLExplosionManager.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <tuple>

namespace
{
const char* const DESTROY = "TLExplosion::~TLExplosion";
}

bool TLExplosion::LaterStart::operator()(const TLExplosionEffectRef& a, const TLExplosionEffectRef& b) const
{
    // std::priority_queue keeps the element that sorts last on top; comparing with "greater" puts
    // the earliest start there.
    return a->getStart() > b->getStart();
}

bool TLExplosion::LaterEnd::operator()(const TLExplosionEffectRef& a, const TLExplosionEffectRef& b) const
{
    // The endless flag is compared first: an effect ending at 500 comes before an endless one,
    // whatever end that one reports.
    return std::make_tuple(a->isEndless(), a->getEnd()) > std::make_tuple(b->isEndless(), b->getEnd());
}

TLExplosion::TLExplosion(const ObjectAttributeRef& templateTree, Ogre::SceneNode* parent,
                         const Ogre::Vector3& position, std::uint32_t startTick)
    : mStartTick(startTick), mPosition(position), mName(templateTree->getName())
{
    mNode = parent->createChildSceneNode("Explosion_" + QMCC::makeUniqueNumberedName(), position);
    mNode->setVisible(true, true);
    try
    {
        createEffects(templateTree);
    }
    catch (...)
    {
        // A fatal data error ends the game; it leaves no half-built node behind.
        releaseEffects();
        // No destructor runs for an object whose constructor throws, so its two steps are repeated
        // here.
        destroyNode();
        throw;
    }
}

TLExplosion::~TLExplosion()
{
    // Every explosion ends this way, hundreds a minute in a battle: nothing to log.
    releaseEffects();
    destroyNode();
}

void TLExplosion::createEffects(const ObjectAttributeRef& templateTree)
{
    const ObjectAttributeRef effects = getChildObject(templateTree, "Effects", false);
    if (!effects)
        return;
    for (auto it = effects->childrenBegin(); it != effects->childrenEnd(); ++it)
        createEffect(it->second);
}

void TLExplosion::createEffect(const AttributeRef& child)
{
    // A child that is not an object ends up without a type too, and is logged and left out like
    // one that lacks "Type".
    const ObjectAttributeRef description =
        child && child->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(child) : ObjectAttributeRef();
    const AttributeRef type = description ? description->getChild("Type") : AttributeRef();
    if (!type)
    {
        logError("TLExplosion::CreateEffect::operator`()'",
                 "ERROR: Type of explosion effect " + (child ? child->getName() : std::string()) + " is not defined!");
        return;
    }
    if (theTLExplosionManager == nullptr)
        return;
    const TLExplosionEffectRef effect = theTLExplosionManager->createEffect(type->toString(), description, *this);
    if (effect)
        mStartQueue.push(effect);
}

void TLExplosion::update(std::uint32_t tick)
{
    // Unsigned subtraction stays right when the tick counter wraps: start 4294967290 and tick 4
    // give 10. The tick must not lie before mStartTick, or the result becomes huge.
    const std::uint32_t elapsed = tick - mStartTick;
    // Starting comes first and stopping last, so an effect whose whole span was skipped still gets
    // its start, one update and its stop within this step.
    startDueEffects(elapsed);
    for (const TLExplosionEffectRef& effect : mRunning)
        effect->_notifyUpdate(elapsed);
    stopEndedEffects(elapsed);
    mStopped.erase(std::remove_if(mStopped.begin(), mStopped.end(),
                                  [](const TLExplosionEffectRef& effect) { return effect->isFinished(); }),
                   mStopped.end());
}

void TLExplosion::startDueEffects(std::uint32_t elapsed)
{
    while (!mStartQueue.empty() && mStartQueue.top()->getStart() <= elapsed)
    {
        // Held by a reference of its own, since pop drops the queue's.
        const TLExplosionEffectRef effect = mStartQueue.top();
        effect->_notifyStart();
        mStartQueue.pop();
        mEndQueue.push(effect);
        mRunning.push_back(effect);
    }
}

void TLExplosion::stopEndedEffects(std::uint32_t elapsed)
{
    // An effect still runs on its end tick: with start 100 and end 200 it starts at 100 and stops
    // at 201.
    while (!mEndQueue.empty() && mEndQueue.top()->getEnd() < elapsed)
    {
        const TLExplosionEffectRef effect = mEndQueue.top();
        effect->_notifyStop();
        mEndQueue.pop();
        const auto running = std::find(mRunning.begin(), mRunning.end(), effect);
        if (running != mRunning.end())
            mRunning.erase(running);
        mStopped.push_back(effect);
    }
}

bool TLExplosion::isEmpty() const
{
    // mRunning needs no test, as each running effect is in mEndQueue as well. A template without
    // effects is empty from the start.
    return mStartQueue.empty() && mEndQueue.empty() && mStopped.empty();
}

void TLExplosion::releaseEffects()
{
    // std::priority_queue has no clear, so an empty queue takes its place.
    mStartQueue = StartQueue();
    mEndQueue = EndQueue();
    mRunning.clear();
    mStopped.clear();
}

void TLExplosion::destroyNode()
{
    if (mNode == nullptr)
        return;
    try
    {
        mNode->removeAndDestroyAllChildren();
    }
    catch (const Ogre::Exception&)
    {
        logError(DESTROY, " cannot remove child");
    }
    // A separate try, so that trouble with the children does not keep the node itself from being
    // destroyed.
    try
    {
        if (Ogre::SceneNode* parent = mNode->getParentSceneNode())
            parent->removeChild(mNode->getName());
        mNode->getCreator()->destroySceneNode(mNode);
    }
    catch (const Ogre::Exception&)
    {
        logError(DESTROY, " cannot remove child");
    }
    mNode = nullptr;
}
