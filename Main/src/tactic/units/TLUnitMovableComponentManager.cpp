/*
 * Moves groups of parts that share a name and a common duration, stepping each group's current
 * state towards its target. Setting a target or a current state, adding a part or loading puts the
 * set on a list of restless sets, and only listed sets are worked on in update, until they reach
 * their target. Sets are created with their first part and deleted with their last one, while the
 * parts belong to others. The sorted list of sets, the restless list and the cached flight sets
 * all point to the same objects and have to change together.
 */
#include "TLUnitMovableComponentManager.h"

#include "BoundValues.h"
#include "TLUnitMovableComponent.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// Copied, not bound: a set can go while its unit's saved tree lives on.  A
// loaded value no state can have is logged and read as 0.
void exchangeState(const ObjectAttributeRef& node, const char* key, float& member, bool loading)
{
    const SharedRef<FloatAttribute> value = getChildAttribute<FloatAttribute>(node, key, true);
    if (!value)
        return;
    if (!loading)
        value->setValue(member);
    else if (BoundValuesDetail::fitsMember<float>(value->readValue()))
        member = static_cast<float>(value->readValue());
    else
    {
        logWarning("TLUnitMovableComponentManager::load", "'" + std::string(key) + "' holds " + value->toString()
                                                              + "; read as 0");
        member = 0.0f;
    }
}

// A set moves this share of its full time per logic step; tuned by eye on
// the landing gear, so a full swing takes a little longer than the full time.
constexpr float SET_STEP = 0.02f;
}

// Keeps the set and its parts on one common duration, so one state means the same moment for all
// of them. A part of length 2 joining a set of length 1 raises the set to 2 and extends the
// others; a shorter part is extended itself. A part already listed is refused, or it would be
// moved twice per update.
bool TLUnitMovableComponentManager::ComponentSet::add(TLUnitMovableComponent* part)
{
    if (std::find(mParts.begin(), mParts.end(), part) != mParts.end())
        return false;
    const float total = part->getTotalTime();
    if (total > mFullTime)
    {
        mFullTime = total;
        for (TLUnitMovableComponent* other : mParts)
            other->extendTo(total);
    }
    else if (total < mFullTime)
        part->extendTo(mFullTime);
    mParts.push_back(part);
    return true;
}

// The set's full time stays as it is, even if the longest part leaves, because the others were
// already extended to it.
bool TLUnitMovableComponentManager::ComponentSet::remove(TLUnitMovableComponent* part)
{
    const auto found = std::find(mParts.begin(), mParts.end(), part);
    if (found == mParts.end())
        return false;
    mParts.erase(found);
    return true;
}

TLUnitMovableComponent* TLUnitMovableComponentManager::ComponentSet::findComponent(const std::string& name) const
{
    for (TLUnitMovableComponent* part : mParts)
        if (part->mName == name)
            return part;
    return nullptr;
}

void TLUnitMovableComponentManager::ComponentSet::update()
{
    const float difference = mTargetState - mCurrentState;
    if (std::fabs(difference) > 0.0001f)
    {
        // A longer set moves in smaller steps: with a full time of 2 the step is 0.01, so going
        // from 0 to 1 takes about 100 updates.
        const float step = SET_STEP / mFullTime;
        // The last step lands on the target itself; adding a full step would overshoot and swing
        // back and forth around it.
        if (std::fabs(difference) < step)
            mCurrentState = mTargetState;
        else
            mCurrentState += difference > 0.0f ? step : -step;
    }
    else
    {
        mCurrentState = mTargetState;
        // A set at rest leaves its parts alone unless something was changed, as after loading,
        // when they need placing once although the state has no way to go.
        if (!mChanged)
            return;
    }
    mChanged = false;
    for (TLUnitMovableComponent* part : mParts)
        part->applyState(mCurrentState);
}

bool TLUnitMovableComponentManager::ComponentSet::bind(const ObjectAttributeRef& node, bool loading)
{
    exchangeState(node, "mTargetState", mTargetState, loading);
    exchangeState(node, "mCurrentState", mCurrentState, loading);
    exchangeState(node, "mSpeed", mSpeed, loading);
    exchangeState(node, "mFullTime", mFullTime, loading);
    // The parts' nodes do not yet show a loaded state, so the next update has to apply it even
    // when current and target agree.
    mChanged = true;
    return true;
}

bool TLUnitMovableComponentManager::ComponentSet::save(const ObjectAttributeRef& node)
{
    bind(node, false);
    const ObjectAttributeRef parts = getChildObject(node, "MovableComponents", true);
    for (TLUnitMovableComponent* part : mParts)
        part->save(getChildObject(parts, part->mName, true));
    return true;
}

// Saved parts are matched by name to those the unit has now. Unknown names are skipped, and parts
// without saved data keep what they have.
bool TLUnitMovableComponentManager::ComponentSet::load(const ObjectAttributeRef& node)
{
    bind(node, true);
    const ObjectAttributeRef parts = getChildObject(node, "MovableComponents", false);
    if (!parts)
        return true;
    for (auto child = parts->childrenBegin(); child != parts->childrenEnd(); ++child)
    {
        // A saved battle is outside input: a part saved as no object is skipped.
        TLUnitMovableComponent* part = child->second->typeCode() == ATTR_OBJECT ? findComponent(child->first)
                                                                                : nullptr;
        if (part != nullptr)
            part->load(ObjectAttributeRef(child->second));
    }
    return true;
}

TLUnitMovableComponentManager::~TLUnitMovableComponentManager()
{
    // Sets go with their last part; the parts belong to the unit's model.
    mSets.clear();
    mRestlessSets.clear();
    mFlightSets.fill(nullptr);
}

// mSets is kept sorted by name, which this search relies on. The result is the place of the set,
// or the place where a new one must go to keep that order.
std::vector<TLUnitMovableComponentManager::NamedSet>::iterator TLUnitMovableComponentManager::lowerBound(
    const std::string& name)
{
    return std::lower_bound(mSets.begin(), mSets.end(), name,
                            [](const NamedSet& entry, const std::string& key) { return entry.first < key; });
}

std::vector<TLUnitMovableComponentManager::NamedSet>::const_iterator TLUnitMovableComponentManager::lowerBound(
    const std::string& name) const
{
    return std::lower_bound(mSets.begin(), mSets.end(), name,
                            [](const NamedSet& entry, const std::string& key) { return entry.first < key; });
}

TLUnitMovableComponentManager::ComponentSet* TLUnitMovableComponentManager::getComponentSet(
    const std::string& name) const
{
    const auto found = lowerBound(name);
    // The search may stop at the next greater name, so the name found has to be compared as well.
    return found != mSets.end() && found->first == name ? found->second : nullptr;
}

// The flag mirrors membership in the list, which saves a search and keeps a set from being listed
// twice and stepped twice in one update.
void TLUnitMovableComponentManager::markRestless(ComponentSet* set)
{
    if (set == nullptr || set->mListedRestless)
        return;
    set->mListedRestless = true;
    mRestlessSets.push_back(set);
}

// A step takes the current state to its target bit for bit, the sign of a
// zero too, and the flight models read that sign: a set whose current zero
// has the other sign than its target's still has a step to make.
bool TLUnitMovableComponentManager::isRestless(const ComponentSet& set) const
{
    return set.mChanged || set.mCurrentState != set.mTargetState
           || std::signbit(set.mCurrentState) != std::signbit(set.mTargetState);
}

// The result tells whether the set exists, not whether anything changed: repeating the present
// target also returns true.
bool TLUnitMovableComponentManager::setTarget(ComponentSet* set, float state)
{
    if (set == nullptr)
        return false;
    // The flight step repeats the same target every step; parts already at
    // rest there need not be set again, which in a large battle would touch
    // every part's scene node in every step.
    if (set->mTargetState == state)
        return true;
    set->mTargetState = state;
    set->mChanged = true;
    markRestless(set);
    return true;
}

bool TLUnitMovableComponentManager::setTargetState(const std::string& name, float state)
{
    return setTarget(getComponentSet(name), state);
}

// Uses the cached pointers and so needs no search by name in each step. A value outside the table,
// or a flight set this unit lacks, gives false.
bool TLUnitMovableComponentManager::setTargetState(FlightSet set, float state)
{
    const auto index = static_cast<std::size_t>(set);
    return index < mFlightSets.size() && setTarget(mFlightSets[index], state);
}

// The order of the names must match the values of FlightSet, since those serve as index here and
// in mFlightSets. The strings are static because a reference is returned.
const std::string& TLUnitMovableComponentManager::nameOf(FlightSet set)
{
    static const std::string NAMES[] = {"ailerons", "rudders", "elevators", "bays", "wheels"};
    static const std::string NONE;
    const auto index = static_cast<std::size_t>(set);
    return index < std::size(NAMES) ? NAMES[index] : NONE;
}

// Has to run after each creation or deletion of a set, or the table would miss a new set or keep
// pointing to a deleted one.
void TLUnitMovableComponentManager::findFlightSets()
{
    for (std::size_t i = 0; i < mFlightSets.size(); ++i)
        mFlightSets[i] = getComponentSet(nameOf(static_cast<FlightSet>(i)));
}

// Jumps without passing through the states between, but leaves the target alone. With a full time
// of 1, a current state of 1 and a target of 0, the next update already shows 0.98; to stay there,
// the target must be set too.
bool TLUnitMovableComponentManager::setCurrentState(const std::string& name, float state)
{
    ComponentSet* set = getComponentSet(name);
    if (set == nullptr)
        return false;
    set->mCurrentState = state;
    set->mChanged = true;
    markRestless(set);
    return true;
}

float TLUnitMovableComponentManager::getCurrentState(const std::string& name) const
{
    const ComponentSet* set = getComponentSet(name);
    // An unknown set reads as 0, the same as a set in its middle position.
    return set != nullptr ? set->mCurrentState : 0.0f;
}

void TLUnitMovableComponentManager::addComponent(const std::string& setName, TLUnitMovableComponent* part)
{
    auto place = lowerBound(setName);
    if (place == mSets.end() || place->first != setName)
    {
        // Inserting moves the entries of the vector but not the sets, which are allocated singly,
        // so pointers held in the other lists stay valid.
        place = mSets.emplace(place, setName, new ComponentSet());
        findFlightSets();
    }
    place->second->add(part);
    // The list makes the next update look at the set, so the new part can be brought to the set's
    // state.
    markRestless(place->second);
}

// Must not be called while update runs, because it may shorten the list being walked. False means
// that the set is unknown or the part is not in it.
bool TLUnitMovableComponentManager::removeComponent(const std::string& setName, TLUnitMovableComponent* part)
{
    const auto found = lowerBound(setName);
    if (found == mSets.end() || found->first != setName || !found->second->remove(part))
        return false;
    if (found->second->mParts.empty())
    {
        // The set leaves the restless list before it is deleted, or the next update would step a
        // freed object. Its states go with it; a later set of the same name starts anew.
        mRestlessSets.erase(std::remove(mRestlessSets.begin(), mRestlessSets.end(), found->second),
                            mRestlessSets.end());
        delete found->second;
        mSets.erase(found);
        findFlightSets();
    }
    return true;
}

void TLUnitMovableComponentManager::update()
{
    std::size_t kept = 0;
    for (ComponentSet* set : mRestlessSets)
    {
        set->update();
        // Sets still moving are packed to the front of the same list. Writing never overtakes
        // reading, since at most one entry is kept per entry read: if the second of three comes to
        // rest, the third moves into its place and the list is cut to two.
        if (isRestless(*set))
            mRestlessSets[kept++] = set;
        else
            set->mListedRestless = false;
    }
    mRestlessSets.resize(kept);
}

bool TLUnitMovableComponentManager::save(const ObjectAttributeRef& node)
{
    const ObjectAttributeRef sets = getChildObject(node, "MovableComponentsSets", true);
    for (auto& entry : mSets)
        entry.second->save(getChildObject(sets, entry.first, true));
    return true;
}

// Only sets that the unit's parts have already created are filled, so the parts must be added
// before loading. A missing node or branch is no failure and leaves the states as they are.
bool TLUnitMovableComponentManager::load(const ObjectAttributeRef& node)
{
    if (!node)
        return true;
    const ObjectAttributeRef sets = getChildObject(node, "MovableComponentsSets", false);
    if (!sets)
        return true;
    for (auto child = sets->childrenBegin(); child != sets->childrenEnd(); ++child)
        if (ComponentSet* set = child->second->typeCode() == ATTR_OBJECT ? getComponentSet(child->first) : nullptr)
        {
            set->load(ObjectAttributeRef(child->second));
            // Loading may leave a set short of its target, and its parts still have to be placed;
            // without the listing, update would pass it over.
            markRestless(set);
        }
    return true;
}
