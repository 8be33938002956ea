#include "AINode.h"

#include "AIUnit.h"

std::uint32_t AINode::mConstructorCalled = 0;
std::uint32_t AINode::mDestructorCalled = 0;

AINode::AINode() { ++mConstructorCalled; }

AINode::AINode(AINode* parent, AIUnit* unit) : mUnit(unit), mParent(parent)
{
    if (unit)
        unit->setAINode(this);
    ++mConstructorCalled;
}

AINode::~AINode()
{
    // A unit that outlives its node must not point at freed memory.
    if (mUnit && mUnit->getAINode() == this)
        mUnit->setAINode(nullptr);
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
    bool changed = false;
    if (mUnit && mUnit == unit)
    {
        mUnit->fire(0, 0);
        mUnit->setAINode(nullptr);
        mUnit = nullptr;
        changed = true;
    }
    else if (mUnit)
        mUnit->onUnitRemoved(unit);
    for (auto it = mChildren.begin(); it != mChildren.end();)
    {
        if ((*it)->removeUnit(unit))
        {
            it = mChildren.erase(it);
            changed = true;
        }
        else
            ++it;
    }
    return changed && mChildren.empty() && !mUnit;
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
    nodes.emplace_back(node);
    return node;
}

void releaseAIUnit(AINodeList& roots, AIUnit* unit)
{
    // A unit told of the removal may touch the record: no iterator is kept.
    for (std::size_t i = 0; i < roots.size();)
    {
        const AINodeRef root = roots[i];
        if (root->removeUnit(unit) && i < roots.size() && roots[i] == root)
            roots.erase(roots.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

AINode* findAINodeOfUnit(const AINodeList& nodes, const AIUnit* unit)
{
    for (const AINodeRef& node : nodes)
        if (AINode* found = node->findNodeOfUnit(unit))
            return found;
    return nullptr;
}
