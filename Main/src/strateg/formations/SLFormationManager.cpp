/*
 * Keeps formations in a vector indexed by id and controls when each is freed. Destruction empties
 * the slot at once or, on request or while a StepGuard lives, marks the formation and queues its
 * id until destroyDelayedFormations runs. Loading takes two passes: load makes the shells from the
 * saved list, then loadFormations fills in records and derived values, so it must come second. The
 * constructor publishes the manager to scripts and to the lookup, and the destructor withdraws it
 * only after the formations are gone.
 */
#include "SLFormationManager.h"

#include "Log.h"
#include "SLFormation.h"
#include "SLFormationScriptClass.h"
#include "SLFormationTree.h"
#include "SLLevelHost.h"
#include "ScriptManager.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <OgreExt/Exception.h>

#include <OgreOverlayManager.h>

// Set by the constructor and null while no manager lives, so callers test it before use.
SLFormationManager* theSLFormationManager = nullptr;

namespace
{
const char* const FORMATION_MANAGER_LOAD = "SLFormationManager::load";

// The script functions answer for whichever manager lives when they are
// called: between two campaigns there is none, and they do nothing.
LuaObject getFormationForScript(std::int32_t id)
{
    return theSLFormationManager ? theSLFormationManager->getScriptFormation(id) : LuaObject();
}

void destroyFormationForScript(std::int32_t id, bool isDelay)
{
    if (theSLFormationManager)
        theSLFormationManager->destroyFormation(id, isDelay);
}

// On text that is no whole number `value` keeps what the caller put in it.
bool parseFormationNumber(const std::string& text, std::int32_t& value)
{
    int parsed = 0;
    if (!parseIntExact(text, parsed))
        return false;
    value = parsed;
    return true;
}
}

void logFormationMessage(const std::string& text)
{
    SLLevelHost::get()->logMessage(text);
}

// The depth is a count, so leaving an inner guard (2 to 1) still puts destructions off. The end of
// the last guard does not run the queue; destroyDelayedFormations must be called for that.
SLFormationManager::StepGuard::StepGuard(SLFormationManager& manager) : mManager(manager)
{
    ++mManager.mStepDepth;
}

SLFormationManager::StepGuard::~StepGuard()
{
    --mManager.mStepDepth;
}

SLFormationManager::SLFormationManager()
{
    // Published first, so that code reached while the script class and the tree are made can
    // already find the manager.
    theSLFormationManager = this;
    SLFormationLookup::install(this);
    mGameParams = SLLevelHost::get()->getGameParams();
    // Without a script manager there is no script class, and getScriptFormation then answers with
    // an empty object.
    if (ScriptManager* scripts = ScriptManager::getSingletonPtr())
        mScriptClass = std::make_unique<SLFormationScriptClass>(scripts->getCurrentContext());
    if (!SLLevelHost::get()->isMainMenuActive())
        createTreeView();
    registerFunctions();
    mLastId = -1;
}

// The campaign's windows need the tree, but a campaign set up without them
// plays on without it: a run with no overlay system at all shows nothing,
// and a missing list box is a fault of the data, told once.
void SLFormationManager::createTreeView()
{
    if (Ogre::OverlayManager::getSingletonPtr() == nullptr)
        return;
    try
    {
        OgreExt::ScopedSilentMode silent;
        // If the tree's constructor throws, the assignment never happens and the pointer stays
        // null, which users of the tree must test for.
        mFormationTree = std::make_unique<SLFormationTree>();
    }
    catch (const Ogre::Exception& error)
    {
        logError("SLFormationManager::SLFormationManager", error.getDescription());
    }
}

SLFormationManager::~SLFormationManager()
{
    mFormationTree.reset();
    mScriptClass.reset();
    // Formations go one by one in rising id order while the manager can still be found, because a
    // parent's end calls back to destroy its children. A child taken that way leaves an empty
    // slot, and the loop passes over it without effect.
    for (std::size_t id = 0; id < mFormations.size(); ++id)
    {
        std::unique_ptr<SLFormation> formation = std::move(mFormations[id]);
        formation.reset();
    }
    mFormations.clear();
    mNumbersMap.clear();
    mDelayedDestroy.clear();
    mGameParams = ObjectAttributeRef();
    // Withdrawn only if still the current one, so the end of an older manager does not unregister
    // a newer one.
    if (SLFormationLookup::get() == this)
        SLFormationLookup::install(nullptr);
    if (theSLFormationManager == this)
        theSLFormationManager = nullptr;
}

void SLFormationManager::registerFunctions()
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    if (!scripts)
        return;
    const ScriptContextRef context = scripts->getCurrentContext();
    context->registerFunction("get_formation", &getFormationForScript);
    context->registerFunction("sl_destroy_formation", &destroyFormationForScript);
}

SLFormation* SLFormationManager::getSlot(std::int32_t id) const
{
    // Both limits are tested because they can differ: the destructor clears the vector but leaves
    // mLastId as it was.
    if (id < 0 || id > mLastId || static_cast<std::size_t>(id) >= mFormations.size())
        return nullptr;
    return mFormations[static_cast<std::size_t>(id)].get();
}

SLFormation* SLFormationManager::getFormation(std::int32_t id) const
{
    SLFormation* formation = getSlot(id);
    // A formation waiting for destruction still sits in its slot, but is hidden here so that no
    // new work starts on it.
    return formation && !formation->isDestroyed() ? formation : nullptr;
}

TrackingTarget* SLFormationManager::findFormation(int id) const
{
    return getFormation(id);
}

SLFormation* SLFormationManager::createEmptyFormation(const ObjectAttributeRef& typeNode)
{
    // With mLastId at 4 the new id is 5 and the vector grows to 6 slots. Growing moves only the
    // owning pointers, so SLFormation pointers held elsewhere stay valid.
    const std::int32_t id = ++mLastId;
    mFormations.resize(static_cast<std::size_t>(mLastId) + 1);
    mFormations[static_cast<std::size_t>(id)] = std::make_unique<SLFormation>(id, typeNode);
    return mFormations[static_cast<std::size_t>(id)].get();
}

// Does not check the id, so callers must pass one from 0 to mLastId. An empty slot is allowed and
// nothing happens.
void SLFormationManager::deleteSlot(std::int32_t id)
{
    // The slot empties before the formation goes, so nothing its end reaches
    // finds it half destroyed.
    std::unique_ptr<SLFormation> formation = std::move(mFormations[static_cast<std::size_t>(id)]);
    formation.reset();
}

void SLFormationManager::destroyFormation(std::int32_t id, bool isDelay)
{
    if (id < 0 || id > mLastId)
    {
        logFormationMessage("destroyFormation(id, isDalay): Invalid id " + formatInt(id));
        return;
    }
    if (isDelay || mStepDepth > 0)
    {
        // A set, so a formation named twice is queued once. The mark makes getFormation return
        // null from now on, while getSlot still finds it.
        mDelayedDestroy.insert(id);
        if (SLFormation* formation = getSlot(id))
            formation->setDestroyed(true);
        return;
    }
    deleteSlot(id);
    logFormationMessage("Destroy formation " + formatInt(id));
}

void SLFormationManager::destroyChildNow(std::int32_t id)
{
    if (id < 0 || id > mLastId)
        return;
    // Taken off the queue as well, so that the next delayed pass does not handle and log it again.
    mDelayedDestroy.erase(id);
    deleteSlot(id);
    logFormationMessage("Destroy formation " + formatInt(id));
}

// Frees without looking at the step depth, so it belongs after the step, when no guard lives. If
// parent 3 and child 5 are both queued, the end of 3 takes 5 along, and 5 then finds an empty
// slot.
void SLFormationManager::destroyDelayedFormations()
{
    // A destruction may put off others (a parent's end reaches its children
    // at once, but units going down may name further formations); those wait
    // for the next pass.
    const std::set<std::int32_t> ids = std::move(mDelayedDestroy);
    // A moved-from set has no guaranteed content; clearing it makes sure that the next pass holds
    // only ids added from here on.
    mDelayedDestroy.clear();
    for (std::int32_t id : ids)
    {
        if (id >= 0 && id <= mLastId)
            deleteSlot(id);
        logFormationMessage("Destroy formation " + formatInt(id) + " with delay");
    }
}

// Frees at once, even within a step, so the caller's pointer is dead afterwards if the formation
// had no units. With 12 and its parent 8 empty and 8's parent 3 holding units, 12 and 8 go and 3
// stays.
void SLFormationManager::destroyEmptyFormationUp(SLFormation* formation)
{
    while (formation && formation->getAllUnits().empty())
    {
        // Parent and id are read before the slot is deleted, since `formation` is gone after that.
        // A parent already put off for destruction comes back as null and ends the climb.
        SLFormation* parent = getFormation(formation->getParentFormation());
        const std::int32_t id = formation->getId();
        if (mFormationTree)
            mFormationTree->removeRow(mFormationTree->findRow(mFormationTree->getRoot(), id, -1));
        deleteSlot(id);
        logFormationMessage("Destroy formation " + formatInt(id) + " - destroyEmptyFormationUp()");
        formation = parent;
    }
}

void SLFormationManager::assignNumber(SLFormation* formation, std::uint8_t key)
{
    if (!formation || formation->getNumber() != -1)
        return;
    // A new key starts at 0, so its first formation gets 1. Numbers are not handed back when a
    // formation goes.
    formation->setNumber(++mNumbersMap[key]);
}

LuaObject SLFormationManager::getScriptFormation(std::int32_t id) const
{
    SLFormation* formation = getSlot(id);
    if (!formation || !mScriptClass)
        return LuaObject();
    return mScriptClass->makeScriptObject(formation);
}

bool SLFormationManager::save(const ObjectAttributeRef& campaign) const
{
    const ObjectAttributeRef section = getChildObject(campaign, SECTION, true);
    // Stored apart from the list, so that ids of formations already gone are not given out again
    // after loading.
    writeChildValue<IntegerAttribute>(section, "LastId", mLastId);
    std::string formations;
    for (const std::unique_ptr<SLFormation>& formation : mFormations)
        if (formation)
        {
            // Pairs of type and id, such as "Corps/0/Squadron/3/"; a type name must therefore not
            // contain '/'. Formations waiting for destruction are listed too, since only the slot
            // is tested.
            formations += formation->getFormationTypeName() + "/" + formatInt(formation->getId()) + "/";
            // A unit's own transport has no player whose strategist would
            // write it.
            if (formation->getFormationTypeName() == TRANSPORT_PROTOTYPE)
                formation->save(section);
        }
    writeChildValue<StringAttribute>(section, "Formations", formations);
    std::string numbers;
    // Pairs of key and last number given: "2.7.5.1." means key 2 has reached 7 and key 5 has
    // reached 1.
    for (const auto& [key, number] : mNumbersMap)
        numbers += formatInt(key) + "." + formatInt(number) + ".";
    writeChildValue<StringAttribute>(section, "NumbersMap", numbers);
    saveTemplates(section);
    return true;
}

bool SLFormationManager::load(const ObjectAttributeRef& campaign)
{
    const ObjectAttributeRef section =
        campaign ? objectChild(campaign, SECTION, false, FORMATION_MANAGER_LOAD) : ObjectAttributeRef();
    if (!section)
        return false;
    const std::int32_t lastId = readChildValue<IntegerAttribute>(section, "LastId", -1, false, FORMATION_MANAGER_LOAD);
    // Checked before anything is changed, so a refused value leaves the manager as it was and
    // never sizes the vector. -1 is valid and gives no slots; 4 gives five.
    if (lastId < -1 || lastId > MAX_SAVED_ID)
    {
        logWarning(FORMATION_MANAGER_LOAD, std::string(SECTION) + ": 'LastId' " + formatInt(lastId)
                                               + " is out of range; no formations are made");
        return false;
    }
    mLastId = lastId;
    mFormations.clear();
    mFormations.resize(static_cast<std::size_t>(mLastId + 1));
    loadTemplates(section);
    if (readChildValue<StringAttribute>(section, "Formations", "", false, FORMATION_MANAGER_LOAD).empty())
        return true;
    loadFormationList(section);
    loadNumbers(section);
    return true;
}

void SLFormationManager::loadFormationList(const ObjectAttributeRef& section)
{
    const std::vector<std::string> pieces =
        splitList(readChildValue<StringAttribute>(section, "Formations", "", false, FORMATION_MANAGER_LOAD), '/');
    if (pieces.size() % 2 != 0)
        logWarning(FORMATION_MANAGER_LOAD, std::string(SECTION) + ": 'Formations' has an odd piece '"
                                               + pieces.back() + "'; it is skipped");
    const ObjectAttributeRef prototypes =
        mGameParams ? objectChild(mGameParams, "Formations", false, FORMATION_MANAGER_LOAD) : ObjectAttributeRef();
    // The bound i + 1 leaves out a last piece without a partner. If an id is listed twice, the
    // later entry replaces the earlier formation.
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2)
    {
        std::int32_t id = -1;
        if (!parseFormationNumber(pieces[i + 1], id) || id < 0 || id > mLastId)
        {
            logWarning(FORMATION_MANAGER_LOAD, std::string(SECTION) + ": formation '" + pieces[i] + "' has id '"
                                                   + pieces[i + 1] + "' outside 0 to 'LastId'; it is skipped");
            continue;
        }
        // Without game parameters the type node is null, but the formation is still made, so its
        // id keeps an object.
        const ObjectAttributeRef prototype =
            prototypes ? objectChild(prototypes, pieces[i], false, FORMATION_MANAGER_LOAD) : ObjectAttributeRef();
        mFormations[static_cast<std::size_t>(id)] = std::make_unique<SLFormation>(id, prototype);
    }
}

void SLFormationManager::loadNumbers(const ObjectAttributeRef& section)
{
    mNumbersMap.clear();
    const std::vector<std::string> pieces =
        splitList(readChildValue<StringAttribute>(section, "NumbersMap", "", false, FORMATION_MANAGER_LOAD), '.');
    if (pieces.size() % 2 != 0)
        logWarning(FORMATION_MANAGER_LOAD, std::string(SECTION) + ": 'NumbersMap' has an odd piece '"
                                               + pieces.back() + "'; it is skipped");
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2)
    {
        std::int32_t key = 0;
        std::int32_t number = 0;
        if (!parseFormationNumber(pieces[i], key) || !parseFormationNumber(pieces[i + 1], number))
        {
            logWarning(FORMATION_MANAGER_LOAD, std::string(SECTION) + ": numbering '" + pieces[i] + "."
                                                   + pieces[i + 1] + "' is no pair of numbers; it is skipped");
            continue;
        }
        mNumbersMap[static_cast<std::uint8_t>(key & 0xFF)] += number;
    }
}

// Records are all read before the first updateParams, so no formation derives its values from one
// not yet loaded. Neither call may create formations, as growing the vector would break the
// running loops.
bool SLFormationManager::loadFormations(const ObjectAttributeRef& campaign)
{
    const ObjectAttributeRef section =
        campaign ? objectChild(campaign, SECTION, false, FORMATION_MANAGER_LOAD) : ObjectAttributeRef();
    if (!section)
        return false;
    // A formation whose record lies with its player's strategist finds none
    // here and is left for that player's load.
    for (const std::unique_ptr<SLFormation>& formation : mFormations)
        if (formation)
            formation->load(section);
    for (const std::unique_ptr<SLFormation>& formation : mFormations)
        if (formation)
            formation->updateParams();
    return true;
}
