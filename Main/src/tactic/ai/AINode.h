#pragma once

#include "ScriptTarget.h"
#include "SharedRef.h"

#include <cstdint>
#include <string>
#include <vector>

class AINode;
class AIUnit;

using AINodeRef = SharedRef<AINode>;
using AINodeList = std::vector<AINodeRef>;

// One node of a player's AI tree: a unit's own node, or a named formation or
// container above such nodes.  Missions and the unit creator reach units and
// whole groups of units through it; the tree itself only names, searches,
// moves units and prunes nodes that lost their last unit.  A node owns its
// children; the player's record owns the roots.  Mission scripts keep nodes'
// script objects across the node's end (pruned, or the battle over), so a
// node answers for its own life.  Main thread only.
class AINode : public ScriptTarget
{
public:
    // Kept for the module's debug dump, which compares the two to spot trees
    // that were never released.
    static std::uint32_t mConstructorCalled;
    static std::uint32_t mDestructorCalled;

    AINode();
    // The unit (may be null) learns that this node now holds it.
    AINode(AINode* parent, AIUnit* unit);
    ~AINode();
    AINode(const AINode&) = delete;
    AINode& operator=(const AINode&) = delete;

    // A new node under this one, holding `unit` (may be null).
    AINode* addChild(AIUnit* unit);

    bool hasUnit() const { return mUnit != nullptr; }
    AIUnit* getUnit() const { return mUnit; }
    AINode* getParent() const { return mParent; }
    const AINodeList& getChildren() const { return mChildren; }

    // The unit's name while the node holds a unit, else the node's own.
    std::string getName() const;
    // Ignored while the node holds a unit: the unit's name wins.
    void setName(const std::string& name);

    // Depth first, this node before its children; null when nowhere.
    AINode* findNodeOfUnit(const AIUnit* unit);
    // The first node of `nodes` whose name is exactly `name`; null when none.
    static AINode* findChild(const AINodeList& nodes, const std::string& name);

    // The units that refer to `unit` hear that it goes; then `unit` leaves
    // this subtree and the nodes it left empty are erased.  True when this
    // node itself became empty through the removal, so the parent can erase
    // it in turn.
    bool removeUnit(AIUnit* unit);

    // Only the node's own hold on `unit` ends; nothing is pruned.  For a unit
    // that is destroyed while still in a tree.
    void releaseUnit(const AIUnit* unit);

    // While held, the node stays when its last unit goes: the placer keeps
    // it for the units it has yet to create into it.
    void setHold(bool hold) { mHold = hold; }
    bool isHeld() const { return mHold; }

    // Every unit of the subtree to the point; a unit's node stops there, so
    // units hanging below another unit keep their places.
    void assignPosition(double x, double y, double z);

private:
    friend void releaseAIUnit(AINodeList& roots, AIUnit* unit);
    friend void forgetAIUnit(AIUnit* unit);
    friend AINode* appendNewAINode(AINodeList& nodes);
    // removeUnit without telling anyone.
    bool dropUnit(AIUnit* unit);
    // The held unit stops firing and forgets the node.
    void letUnitGo();
    // Whether the node's tree is one of `roots`.
    bool isInRecord(const AINodeList& roots) const;
    // No unit here or anywhere below.
    bool holdsNoUnit() const;
    // Erases this node when no unit is left in its subtree, and then each
    // ancestor left with neither unit nor child; a root leaves `roots`.
    void pruneUpwards(AINodeList& roots);

    AIUnit* mUnit = nullptr;
    AINodeList mChildren;
    AINode* mParent = nullptr;
    // The list a root was made for (appendNewAINode); a record's list keeps
    // its place while it holds roots.
    AINodeList* mRecord = nullptr;
    std::string mName;
    bool mHold = false;
};

// A fresh empty node appended to `nodes` (a player's roots, usually).
AINode* appendNewAINode(AINodeList& nodes);
// Lets `unit` go from every tree of `roots` and erases the roots that the
// removal left empty, so that a long battle's record does not keep growing.
// A root that was empty before stays: its maker may be about to fill it.
void releaseAIUnit(AINodeList& roots, AIUnit* unit);
// Lets `unit` go from every node that holds it, without the stop of its fire
// and the word to its referrers that releaseAIUnit gives: for a unit made
// again from a save that the saved battle had already let go, whose firing
// and links the save holds.  A root left empty leaves the list it was made
// for (appendNewAINode).
void forgetAIUnit(AIUnit* unit);
// The node of `unit` in the first tree of `nodes` that holds it; null when none.
AINode* findAINodeOfUnit(const AINodeList& nodes, const AIUnit* unit);
