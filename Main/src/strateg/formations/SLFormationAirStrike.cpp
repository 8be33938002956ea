/*
 * Sends a formation's air groups at a target and brings them back afterwards. The order is first
 * checked against the state of its target. Then the groups that are free of problems and close
 * enough are detached from their parent, placed on the map as remote children and given an order
 * made for them. The old parent stays on record as the remote parent, and through it a group with
 * no actions left finds the root formation it has to join again.
 */
#include "SLFormation.h"

#include "JoinToFormationAction.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormationFish.h"
#include "SLMainAI.h"
#include "SLStrikeOrder.h"

#include <OgreSceneNode.h>

// The order's name picks the test. An attack whose order is not an SLStrikeOrder carries no target
// id to look up and counts as not worth it, while a name not listed here passes.
bool SLFormation::isStrikeWorthIt(const SLFormationAction& order) const
{
    const std::string name = order.getName();
    const auto* strike = dynamic_cast<const SLStrikeOrder*>(&order);
    if (name == "AttackBase")
    {
        const SLBase* base = strike != nullptr && theSLBaseManager != nullptr
                                 ? theSLBaseManager->getBase(strike->getTargetBaseId())
                                 : nullptr;
        return base != nullptr && base->getPlayerId() != mPlayerId;
    }
    if (name == "AttackFormation")
        return strike != nullptr && find(strike->getTargetFormationId()) != nullptr;
    // No battle is fought on the map yet, so none still exists.
    if (name == "GoToBattle")
        return false;
    return true;
}

void SLFormation::sendAirGroupsToTarget(const Ogre::Vector2& target, const SLFormationAction& order)
{
    if (!mIsAirAttackEnable || !isStrikeWorthIt(order))
        return;
    const auto* strike = dynamic_cast<const SLStrikeOrder*>(&order);
    std::vector<SLFormation*> groups;
    collectAirGroups(groups);
    for (SLFormation* group : groups)
    {
        // A group already out as a remote child is passed over, so it is not launched a second
        // time.
        if (group->getProblems() != 0 || group->isRemoteChild() || group->getLevel() <= 1)
            continue;
        // Only a third of the fuel range counts: a group with a range of 300 is sent at targets
        // within about 100.
        if (!isWithin(target, group->getFuelRange() * 0.33333334f))
            continue;
        group->launchAsRemoteChild();
        if (strike != nullptr)
            group->addAction(strike->makeForGroup(*group), false);
    }
}

void SLFormation::launchAsRemoteChild()
{
    SLFormation* parent = mParentFormation != -1 ? find(mParentFormation) : nullptr;
    if (parent == nullptr)
        return;
    float x = 0.0f;
    float y = 0.0f;
    // The position is read while the group still belongs to its parent and is written back after
    // the detaching, so it starts from where it stood.
    getPosition(x, y);
    setRemoteParent(parent);
    parent->detachChild(this);
    parent->updateRootParams();
    placeLaunchedGroup(Ogre::Vector2(x, y));
    // With the id at -1, a further call finds no parent and leaves at once.
    mParentFormation = -1;
}

void SLFormation::placeLaunchedGroup(const Ogre::Vector2& position)
{
    mPosX = position.x;
    mPosY = position.y;
    const bool local = theSLMainAI != nullptr && theSLMainAI->getMyPlayerId() == mPlayerId;
    // Another player's group that the enemy cannot see gets its position but no figure on the map.
    if (!local && mIsVisibleForEnemy == 0)
        return;
    if (SLFormationFish* fish = show())
    {
        fish->setPosition(position);
        fish->updateLook();
        // Airplanes climb off the deck across the carrier's heading.
        if (Ogre::SceneNode* node = fish->getNode())
            node->yaw(Ogre::Degree(90.0f));
    }
    mCourse = 0.0f;
    updateCourse();
}

void SLFormation::returnToRemoteParent()
{
    // Actions still queued keep the group out, so a strike is not broken off to go home.
    if (!mIsRemoteChild || (mTask != FT_NONE && mTask != FT_MARCH) || !mActions.empty())
        return;
    SLFormation* parent = getRemoteParent();
    SLFormation* root = parent != nullptr ? parent->getRootFormation() : nullptr;
    if (root == nullptr)
    {
        // With no root left to join, the link is dropped.
        setRemoteParent(nullptr);
        return;
    }
    addAction(std::make_unique<JoinToFormationAction>(this, root), false);
}
