#include "AINode.h"

#include "AIUnit.h"

#include <algorithm>

std::uint32_t AINode::mConstructorCalled = 0;
std::uint32_t AINode::mDestructorCalled = 0;

AINode::AINode() { ++mConstructorCalled; }

AINode::AINode(AINode* parent, AIUnit* unit) : mUnit(unit), mParent(parent)
{
    if (unit)
        unit->addAINode(this);
    ++mConstructorCalled;
}

AINode::~AINode()
{
    // A unit that outlives its node must not point at freed memory.
    if (mUnit)
        mUnit->removeAINode(this);
    ++mDestructorCalled;
}

AINode* AINode::addChild(AIUnit* unit)
{
    AINode* node = new AINode(this, unit);
    mChildren.emplace_back(node);
    return node;
}

std::string AINode::getName() const { return mUnit ? mUnit->getName() : mName; }

void AINode::setName(const std::string& name)
{
    if (!mUnit)
        mName = name;
}

AINode* AINode::findNodeOfUnit(const AIUnit* unit)
{
    // Without the guard a null unit would match the first empty node.
    if (!unit)
        return nullptr;
    if (mUnit == unit)
        return this;
    for (const AINodeRef& child : mChildren)
        if (AINode* found = child->findNodeOfUnit(unit))
            return found;
    return nullptr;
}

AINode* AINode::findChild(const AINodeList& nodes, const std::string& name)
{
    for (const AINodeRef& node : nodes)
        if (node->getName() == name)
            return node.get();
    return nullptr;
}

bool AINode::removeUnit(AIUnit* unit)
{
    if (unit == nullptr)
        return false;
    unit->tellReferrersOfRemoval();
    return dropUnit(unit);
}

bool AINode::dropUnit(AIUnit* unit)
{
    bool changed = false;
    if (mUnit && mUnit == unit)
    {
        letUnitGo();
        changed = true;
    }
    for (auto it = mChildren.begin(); it != mChildren.end();)
    {
        if ((*it)->dropUnit(unit))
        {
            it = mChildren.erase(it);
            changed = true;
        }
        else
            ++it;
    }
    return changed && mChildren.empty() && !mUnit && !mHold;
}

void AINode::releaseUnit(const AIUnit* unit)
{
    if (mUnit == unit)
        mUnit = nullptr;
}

void AINode::assignPosition(double x, double y, double z)
{
    if (mUnit)
    {
        mUnit->assignPosition(x, y, z);
        return;
    }
    for (const AINodeRef& child : mChildren)
        child->assignPosition(x, y, z);
}

AINode* appendNewAINode(AINodeList& nodes)
{
    AINode* node = new AINode();
    node->mRecord = &nodes;
    nodes.emplace_back(node);
    return node;
}

namespace
{
void eraseNode(AINodeList& nodes, const AINode* node)
{
    const auto it =
        std::find_if(nodes.begin(), nodes.end(), [node](const AINodeRef& entry) { return entry.get() == node; });
    if (it != nodes.end())
        nodes.erase(it);
}
} // namespace

void AINode::letUnitGo()
{
    mUnit->fire(0, 0);
    mUnit->removeAINode(this);
    mUnit = nullptr;
}

bool AINode::isInRecord(const AINodeList& roots) const
{
    const AINode* root = this;
    while (root->mParent != nullptr)
        root = root->mParent;
    // A root made for a record says which; only one made otherwise is
    // looked for among the record's roots.
    if (root->mRecord != nullptr)
        return root->mRecord == &roots;
    return std::any_of(roots.begin(), roots.end(), [root](const AINodeRef& entry) { return entry.get() == root; });
}

bool AINode::holdsNoUnit() const
{
    return mUnit == nullptr && !mHold &&
           std::all_of(mChildren.begin(), mChildren.end(), [](const AINodeRef& child) { return child->holdsNoUnit(); });
}

void AINode::pruneUpwards(AINodeList& roots)
{
    // Below a unit's own node hang the containers made for its turrets: one
    // whose turret could not be made would keep the node, and with it the
    // root, for the rest of the battle.
    if (!holdsNoUnit())
        return;
    for (AINode* node = this;;)
    {
        AINode* parent = node->mParent;
        // The node goes with its entry: nothing of it is read after.
        eraseNode(parent != nullptr ? parent->mChildren : roots, node);
        if (parent == nullptr || !parent->mChildren.empty() || parent->mUnit != nullptr || parent->mHold)
            return;
        node = parent;
    }
}

void releaseAIUnit(AINodeList& roots, AIUnit* unit)
{
    // Only the units that refer to the one that goes and the branches of
    // the nodes that held it are visited.  A removal frame lets hundreds of
    // units go, and a walk of the whole record for each made a wave cost
    // the square of its size.
    if (unit == nullptr)
        return;
    unit->tellReferrersOfRemoval();
    // A copy: each release changes the unit's list.  The nodes of other
    // records keep the unit.
    std::vector<AINode*> holders;
    for (AINode* node : unit->getAINodes())
        if (node->isInRecord(roots))
            holders.push_back(node);
    // Lower holders first (a node below another took the unit after it): a
    // higher one still holds the unit, so no pruning below reaches it, and
    // none reaches a holder not yet released.
    for (auto it = holders.rbegin(); it != holders.rend(); ++it)
    {
        (*it)->letUnitGo();
        (*it)->pruneUpwards(roots);
    }
}

void forgetAIUnit(AIUnit* unit)
{
    if (unit == nullptr)
        return;
    const std::vector<AINode*> holders = unit->getAINodes();
    for (auto it = holders.rbegin(); it != holders.rend(); ++it)
    {
        AINode* node = *it;
        node->releaseUnit(unit);
        unit->removeAINode(node);
        const AINode* root = node;
        while (root->mParent != nullptr)
            root = root->mParent;
        if (root->mRecord != nullptr)
            node->pruneUpwards(*root->mRecord);
    }
}

AINode* findAINodeOfUnit(const AINodeList& nodes, const AIUnit* unit)
{
    for (const AINodeRef& node : nodes)
        if (AINode* found = node->findNodeOfUnit(unit))
            return found;
    return nullptr;
}
