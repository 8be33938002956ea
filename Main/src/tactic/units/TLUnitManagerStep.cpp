// The manager's logic step and the paused battle's graphics frame.  Which
// units are visited, in which order, and when they leave are lock-step
// state: every peer must visit the same units in the same order and draw
// the same random numbers.

#include "NetDebugInfo.h"
#include "OgreExt/Math.h"
#include "TLAirstripUnit.h"
#include "TLGroupManager.h"
#include "TLPlayerUnits.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreSceneNode.h>

#include <algorithm>

namespace
{
constexpr std::uint32_t HEIGHT_TRACKED = TLUnit::UF_IS_PLANE | TLUnit::UF_TORPEDO | TLUnit::UF_DROPPED_ROUND |
                                         TLUnit::UF_DEPTH_CHARGE;
constexpr std::int32_t MAIN_RENDER_QUEUE = 50;
constexpr float VISIBILITY_CHANCE = 0.1f;

// The step walks hundreds of units whose objects lie far apart: asking for
// the lines the next visit starts from while this one runs overlaps their
// wait for memory with useful work.  Only a hint; it changes nothing read.
void prefetchForVisit(const TLUnit* unit)
{
    __builtin_prefetch(unit);
    __builtin_prefetch(&unit->Flags);
    __builtin_prefetch(&unit->TimeSinceLastUpdate);
    __builtin_prefetch(&unit->Parent);
    __builtin_prefetch(&unit->ShadowNode);
}

// The node's fields are protected; a member pointer named through a
// subclass reaches them on any node, only to say where they lie.
struct NodeFieldPlaces : Ogre::SceneNode
{
    static const void* updateFlags(const Ogre::Node& node)
    {
        // The update flags follow the name.
        return reinterpret_cast<const char*>(&(node.*(&NodeFieldPlaces::mName))) + sizeof(Ogre::String);
    }
    static const void* derivedPosition(const Ogre::Node& node) { return &(node.*(&NodeFieldPlaces::mDerivedPosition)); }
};

// The scene node, asked for its place first by most steps: the update flags
// and the derived place are what every unit's step reads of it.
void prefetchNodeOf(const TLUnit* unit)
{
    const Ogre::SceneNode* node = unit->getSceneNode();
    if (node == nullptr)
        return;
    __builtin_prefetch(NodeFieldPlaces::updateFlags(*node));
    __builtin_prefetch(NodeFieldPlaces::derivedPosition(*node));
}

// Places of scene nodes as the frame's update works them out, from the
// parent's; nothing of what is drawn (the boxes the frame culls by).  The
// engine keeps its one-node refresh to its subclasses; named through one,
// it is reached on any node.
struct NodePlaces : Ogre::SceneNode
{
    static void refreshOne(const Ogre::Node& node) { (node.*(&NodePlaces::_updateFromParent))(); }
    // The node and everything below it.
    static void refreshBelow(const Ogre::Node& node)
    {
        refreshOne(node);
        for (const Ogre::Node* child : node.getChildren())
            refreshBelow(*child);
    }
    // The chain below `top` down to `node`, which hangs somewhere below it;
    // `top` itself as far as the engine knows it moved.
    static void refreshDownTo(const Ogre::Node& top, const Ogre::Node& node)
    {
        if (&node == &top)
        {
            top._getDerivedOrientation();
            return;
        }
        if (node.getParent() != nullptr)
            refreshDownTo(top, *node.getParent());
        refreshOne(node);
    }
};

// What the step reads below an aircraft is its mounted units (guns, racks,
// stores) and what hangs below them; its own parts (control surfaces,
// markings, exhausts, trails) are read by the frame alone, and a part that
// breaks off brings its node up to date itself.  Aircraft come by the
// hundred, each with a few dozen nodes: refreshing those would be most of
// the step and most of the memory it reads.  The aircraft's own node is
// refreshed by the engine when it is asked for its place, as long as it
// hangs from the scene's root, which never moves.
void refreshAircraftPlaces(const TLUnit& aircraft, const Ogre::Node& node)
{
    const Ogre::Node* parent = node.getParent();
    if (parent != nullptr && parent->getParent() != nullptr)
        NodePlaces::refreshOne(node);
    for (const TLUnit* mounted : aircraft.SubUnits)
        if (const Ogre::SceneNode* below = mounted != nullptr ? mounted->getSceneNode() : nullptr)
        {
            NodePlaces::refreshDownTo(node, *below);
            for (const Ogre::Node* child : below->getChildren())
                NodePlaces::refreshBelow(*child);
        }
}

// The local player's groups panel follows the step; interface only.
void refreshLocalGroups(const TLUnitManager& manager)
{
    const TLUnitHost* host = TLUnitHost::get();
    const int player = host != nullptr ? host->getMyPlayerNum() : -1;
    if (player < 0 || player >= TLUnitManager::PLAYER_SLOTS)
        return;
    if (TLGroupManager* groups = manager.getPlayerGroupManager(player))
        groups->refresh();
}
}

void TLUnitManager::update(float dt)
{
    NetDebugInfo scope("TLUnitManager::update");
    // Drawn in every step, editor or not: the visibility pass runs in about
    // one step in ten, the same steps on every machine.
    const float visibilityDraw = OgreExt::Math::UnitRandom();
    // Kinds may have changed between steps.
    mActiveAircraftReady = false;
    const bool editor = TLUnitHost::editorModeOn();
    if (visibilityDraw < VISIBILITY_CHANCE && !editor)
        updateVisibility();
    if (mUpdateList.empty())
        return;
    // Scripts and the placer move units without telling the grid.
    // A filing is short: the units it asks for ahead must be far enough
    // ahead for memory to answer in time.
    constexpr std::size_t FILING_AHEAD = 8;
    for (std::size_t i = 0; i < mUpdateList.size(); ++i)
    {
        if (i + FILING_AHEAD < mUpdateList.size())
            __builtin_prefetch(&mUpdateList[i + FILING_AHEAD]->GridEntry);
        if (i + FILING_AHEAD / 2 < mUpdateList.size())
            prefetchNodeOf(mUpdateList[i + FILING_AHEAD / 2].get());
        mUnitGrid.file(mUpdateList[i].get(), mUpdateList[i]->getPosition());
    }
    // The size is read again on every pass: units made during the step are
    // visited in it.
    for (std::size_t i = 0; i < mUpdateList.size();)
    {
        if (i + 2 < mUpdateList.size())
            prefetchForVisit(mUpdateList[i + 2].get());
        if (i + 1 < mUpdateList.size())
            prefetchNodeOf(mUpdateList[i + 1].get());
        if (visitUnit(i, dt, editor))
            ++i;
    }
    testIntersections();
    removeFinishedUnits();
    {
        NetDebugInfo trace("update AI");
        for (const auto& list : mPlayerUnits)
            if (list)
                list->tick(dt);
    }
    {
        NetDebugInfo trace("update groups");
        refreshLocalGroups(*this);
    }
    updateCursor();
}

bool TLUnitManager::visitUnit(std::size_t index, float dt, bool editor)
{
    // A copy: a unit removed during its own update lives until its visit ends.
    TLUnitRef unit = mUpdateList[index];
    if ((unit->Flags & TLUnit::UF_INACTIVE) != 0)
    {
        unit->ShootPointValid = false;
        unit->Speed = Ogre::Vector3::ZERO;
        if (unit->graphUpdate())
            return true;
    }
    if ((unit->Flags & TLUnit::UF_REMOVE) != 0)
    {
        NetDebugInfo trace("Removing unit");
        // The removal decides when the unit goes.
        unit.setNull();
        eraseRemovedUnit(index);
        return false;
    }
    unit->updateGunFlashes(dt);
    unit->updateGunLines();
    if (unit->UpdateInterval - unit->TimeSinceLastUpdate >= 0.0f)
        return true;
    if (unit->Parent == nullptr && unit->IsIntersectionUnit && unit->NotIntersectionTime == 0 &&
        unit->getPlayerId() >= 0)
        mIntersectionCandidates.push_back(unit);
    drawDirections(*unit);
    if (editor)
    {
        if ((unit->Flags & (TLUnit::UF_IS_PLANE | TLUnit::UF_SHIP)) != 0)
            unit->updateHeightOverLand();
        unit->graphUpdate();
        // Units get no step in the editor, but an airfield still moves its
        // aircraft along its strip.
        if ((unit->Flags & TLUnit::UF_AIRSTRIP) != 0)
            if (auto* airfield = dynamic_cast<TLAirstripUnit*>(unit.get()))
                airfield->updatePlanes();
        return true;
    }
    if ((unit->Flags & HEIGHT_TRACKED) != 0)
        unit->updateHeightOverLand();
    if (!unit->update())
    {
        NetDebugInfo trace("Preparing to remove unit");
        mFinishedUnits.push_back(unit);
        unit->removeMoveLine();
        unit->removeAttackLine();
        unit->clearGunLines();
        unit->setRenderQueue(MAIN_RENDER_QUEUE, false);
    }
    else if (unit->UnitIsCrashed)
        unit->makeMeDead(false, "TLUnitManager::update, unit->isUnitCrashed () == true", unit->getPlayerId(), 0);
    return true;
}

namespace
{
// What the visit of a unit flagged for removal does first: an inactive one
// is drawn, and may stay.
bool leavesAtVisit(const TLUnit& unit)
{
    return (unit.Flags & (TLUnit::UF_REMOVE | TLUnit::UF_INACTIVE)) == TLUnit::UF_REMOVE;
}
}

void TLUnitManager::eraseRemovedUnit(std::size_t index)
{
    // A frame that removes a wave meets its units side by side in the list,
    // each carrier's mounted units right behind it, flagged only when the
    // carrier goes.  Each run leaves in turn, as the visits that follow
    // would let it leave, but the list closes its gap once: closing it after
    // each run, at the front of a long list, cost the square of its length.
    std::size_t start = index;
    std::size_t end = index + 1;
    for (;;)
    {
        while (end < mUpdateList.size() && leavesAtVisit(*mUpdateList[end]))
            ++end;
        releaseRun(start, end);
        if (end == mUpdateList.size() || !leavesAtVisit(*mUpdateList[end]))
            break;
        start = end++;
    }
    const auto at = [this](std::size_t i) { return mUpdateList.begin() + static_cast<std::ptrdiff_t>(i); };
    mUpdateList.erase(at(index), at(end));
}

void TLUnitManager::releaseRun(std::size_t start, std::size_t end)
{
    for (std::size_t i = start; i < end; ++i)
    {
        const TLUnitRef& unit = mUpdateList[i];
        // A unit of the same name may have taken the registry entry since;
        // it must not leave with the old one.
        if (getUnit(unit->getNameRef()).get() == unit.get())
            remove(unit->getNameRef());
        mUnitGrid.remove(unit.get());
    }
    // The entries stay, empty, until the gap closes.  The units go here and
    // may flag the units mounted on them: the run's first last, as when its
    // visit ended after the others had gone.
    std::vector<TLUnitRef> leaving;
    leaving.reserve(end - start);
    for (std::size_t i = start + 1; i < end; ++i)
        leaving.push_back(std::move(mUpdateList[i]));
    leaving.push_back(std::move(mUpdateList[start]));
    for (TLUnitRef& unit : leaving)
        unit.setNull();
}

void TLUnitManager::testIntersections()
{
    NetDebugInfo trace("checkUnitIntersection");
    // The engine refreshes a node that moved when it is asked for its place,
    // but not the nodes below it: a unit hanging under a carrier that moved
    // (a gun, a lamp, a tube on its ship) keeps its old place until a frame
    // is drawn.  Peers draw at different times, a game that is not drawn
    // never does, and a loaded battle builds them in place: refreshed in
    // every step with everything below it, whatever the order of the list,
    // so no step reads a place that depends on drawing.  Places only: the
    // boxes the frame culls by are the frame's to refresh, and the engine's
    // own update flags are left for it, so it still redraws what moved.
    for (TLUnit* unit : mActiveUnits)
        if (const Ogre::SceneNode* node = unit->getSceneNode())
        {
            if ((unit->Flags & TLUnit::UF_IS_PLANE) != 0)
                refreshAircraftPlaces(*unit, *node);
            else
                NodePlaces::refreshBelow(*node);
        }
    if (!mIntersectionCandidates.empty())
        prepareImpactScan();
    for (const TLUnitRef& unit : mIntersectionCandidates)
        if (mIntersectionTest)
            mIntersectionTest(*unit);
    mImpactScan.ready = false;
    mIntersectionCandidates.clear();
}

void TLUnitManager::removeFinishedUnits()
{
    // Moved out first: a unit's destructor may reach the manager.
    std::vector<TLUnitRef> finished;
    finished.swap(mFinishedUnits);
    for (const TLUnitRef& unit : finished)
    {
        const std::string name = unit->getNameRef();
        if (getUnit(name).get() != unit.get())
            continue;
        removeActiveUnit(unit.get());
        mUpdateList.erase(std::remove(mUpdateList.begin(), mUpdateList.end(), unit), mUpdateList.end());
        // Others ask the grid about units near them: it must not keep one that is gone.
        mUnitGrid.remove(unit.get());
        remove(name);
    }
}

void TLUnitManager::drawDirections(TLUnit& unit) const
{
    // A unit that shows its lines anyway draws them in its graphics update.
    if (unit.Parent == nullptr && isDirectionDisplayOn() && !unit.showsOrderLines())
        unit.updateTargetLines();
}

void TLUnitManager::onlyGraphUpdate()
{
    NetDebugInfo scope("TLUnitManager::onlyGraphUpdate");
    if (mUpdateList.empty())
        return;
    for (std::size_t i = 0; i < mUpdateList.size();)
    {
        if ((mUpdateList[i]->Flags & TLUnit::UF_REMOVE) != 0)
        {
            eraseRemovedUnit(i);
            continue;
        }
        const TLUnitRef unit = mUpdateList[i];
        unit->updateGunLines();
        drawDirections(*unit);
        unit->graphUpdate();
        ++i;
    }
    refreshLocalGroups(*this);
    // The paused battle still shows what a click would do.
    updateCursor();
}
