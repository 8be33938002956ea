/*
 * Keeps a player's formations in two lists, one of them all and one of the roots that have no
 * parent, and carries them through creation, stepping, saving and loading. Each update plans first
 * and then runs one replaceable step over the roots. New formations come from the formation
 * manager and are linked into the lists here. Loading expects the listed formations to exist in
 * that manager already: it restores each from the strategist's section, works out the roots again
 * from their parents, and then reads the executed scripts and the tasks.
 */
#include "SLStrategist.h"

#include "Log.h"
#include "SLFishInfoManager.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLIdLists.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <optional>

namespace
{
const char* const STRATEGIST_SECTION = "Strategist";

// One step shared by all strategists, built on first use with a default that calls the formation's
// own update. It is handed out by reference so that setFormationStep can replace it.
SLStrategist::FormationStep& strategistFormationStep()
{
    static SLStrategist::FormationStep step = [](SLFormation& formation) { formation.update(); };
    return step;
}

// Every name is followed by a semicolon, so "a" and "b" give "a;b;". Loading splits on the same
// sign, so a name must not contain one.
std::string strategistScriptList(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + ";";
    return text;
}
}

// The previous step is returned so that the caller can put it back later. An empty step is allowed
// and makes stepRootFormations do nothing.
SLStrategist::FormationStep SLStrategist::setFormationStep(FormationStep step)
{
    FormationStep previous = std::move(strategistFormationStep());
    strategistFormationStep() = std::move(step);
    return previous;
}

void SLStrategist::registerFormation(SLFormation* formation, bool root)
{
    if (formation == nullptr)
        return;
    mFormations.link(formation);
    if (root)
        mRootFormations.link(formation);
}

// Leaves both lists, since a root is linked in each of them.
void SLStrategist::forgetFormation(SLFormation* formation)
{
    if (formation == nullptr)
        return;
    formation->detach(&mFormations);
    formation->detach(&mRootFormations);
}

bool SLStrategist::isLocal() const
{
    return theSLMainAI != nullptr && theSLMainAI->getMyPlayerId() == mPlayer.getId();
}

void SLStrategist::update(std::uint32_t minute)
{
    // Planning goes first, so a root formation it adds is stepped within the same update.
    stepPlanning(minute);
    stepRootFormations();
    // The panels' bars and icons follow the formations every 50 minutes.
    if (minute % 50 == 0 && theSLFishInfoManager != nullptr)
        theSLFishInfoManager->updateAll(true);
}

void SLStrategist::stepRootFormations()
{
    const FormationStep& step = strategistFormationStep();
    if (!step)
        return;
    // A step may end formations, its own or others'; they must outlive the
    // walk, so their end waits for the player's step to be over.
    std::optional<SLFormationManager::StepGuard> guard;
    // The optional lets the guard be made only when there is a manager and still be held until the
    // function returns, after the whole walk.
    if (theSLFormationManager != nullptr)
        guard.emplace(*theSLFormationManager);
    for (SLFormation* formation : mRootFormations.getTargetsAs<SLFormation>())
    {
        // An earlier step may have joined it to another tree or ended it.
        if (!mRootFormations.contains(formation) || formation->isDestroyed() || formation->getParentFormation() != -1)
            continue;
        step(*formation);
    }
}

// Returns null when the formation cannot be made. A position that is refused is only logged: the
// formation is still registered and returned, so a caller must not take its place on the map for
// granted.
SLFormation* SLStrategist::createFormation(const std::string& prototype, float x, float y)
{
    const std::uint8_t country = theSLMainAI != nullptr ? theSLMainAI->getCountryId(mPlayer.getName()) : 255;
    const std::int32_t id =
        theSLFormationManager != nullptr ? theSLFormationManager->createFormation(country, prototype, true) : -1;
    SLFormation* formation = theSLFormationManager != nullptr ? theSLFormationManager->getFormation(id) : nullptr;
    if (formation == nullptr)
    {
        logInfo("SLStrategist::createFormation", "Can't create formation " + prototype);
        return nullptr;
    }
    // Bit 0: made by the campaign, not formed by the player.
    formation->setProperties(formation->getProperties() | 1);
    formation->setPlayerId(mPlayer.getId());
    formation->createFish(0.0f);
    if (!formation->setPosition(x, y))
        logWarning("SLStrategist::createFormation", "formation " + formatInt(id) + " of '" + prototype
                                                        + "' cannot stand at (" + formatFloat(x) + ", "
                                                        + formatFloat(y) + "); it waits to be placed");
    // The local player's formations are shown; another player's only when they are marked visible
    // to the enemy.
    if (isLocal() || formation->getVisibleForEnemy() != 0)
        formation->show();
    else
        formation->hide();
    formation->updateParams();
    formation->updateZone();
    registerFormation(formation, formation->getParentFormation() == -1);
    return formation;
}

// The formation comes bare: the contents filling that completes new
// formations makes their children and units itself, and children made here
// as well would be counted twice and left without units.
SLFormation* SLStrategist::addNewFormation(const std::string& prototype)
{
    // The prototype must be found under "Formations" in the game parameters. Unlike
    // createFormation, this sets no position and updates neither parameters nor zone.
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    const ObjectAttributeRef prototypes = params ? getChildObject(params, "Formations", false) : ObjectAttributeRef();
    const ObjectAttributeRef node = prototypes ? getChildObject(prototypes, prototype, false) : ObjectAttributeRef();
    if (!node || theSLFormationManager == nullptr)
    {
        logError("SLStrategist::addNewFormation", "no formation prototype '" + prototype + "'");
        return nullptr;
    }
    SLFormation* formation = theSLFormationManager->createEmptyFormation(node);
    formation->setPlayerId(mPlayer.getId());
    formation->setPathProfile(MovableFormation::SEA_PATH_PROFILE);
    formation->createFish(0.0f);
    if (!isLocal() && formation->getVisibleForEnemy() == 0)
        formation->hide();
    registerFormation(formation, formation->getParentFormation() == -1);
    return formation;
}

bool SLStrategist::save(const ObjectAttributeRef& parent) const
{
    if (!parent)
        return false;
    const ObjectAttributeRef section = makeObjectAttribute(STRATEGIST_SECTION);
    // The section joins the parent before it is filled, so a refusal ends the save with nothing
    // written into it.
    if (!parent->addChild(AttributeRef(section)))
    {
        logError("SLStrategist::save", "the player's section already holds a 'Strategist'");
        return false;
    }
    // A formation that fails to save is logged and the rest go on, so a true result does not mean
    // that each was saved whole.
    for (SLFormation* formation : mFormations.getTargetsAs<SLFormation>())
        if (!formation->save(section))
            logWarning("SLStrategist::save", "formation " + formatInt(formation->getId()) + " was not saved whole");
    // Only the full list is written. The roots need no list of their own, as restoreFormation
    // tells them by their missing parent.
    section->addChild(saveFormationIdList(mFormations, "Formations"));
    section->addChild(AttributeRef(new StringAttribute("ExecutedScripts", strategistScriptList(mExecutedScripts))));
    saveTasks(section);
    return true;
}

// Only ever hides: a formation that passes the test is left as it is.
void SLStrategist::showOrHide(SLFormation& formation) const
{
    if (!formation.isVisible() || (!isLocal() && formation.getVisibleForEnemy() == 0))
        formation.hide();
}

void SLStrategist::restoreFormation(SLFormation& formation, const ObjectAttributeRef& section)
{
    if (!formation.load(section))
        logWarning("SLStrategist::load", "formation " + formatInt(formation.getId()) + " has no whole record");
    // The saved marker belonged to the board before the load; the new one
    // takes its id back, so that the campaign saves again as it was saved.
    const std::int32_t savedFishId = formation.getFishId();
    formation.setFishId(-1);
    // Only a root gets a marker, its course and a place in its zone's list. A child keeps the
    // marker id of -1 set above and joins just the full list.
    if (formation.getParentFormation() == -1)
    {
        formation.createFish(0.0f, savedFishId);
        showOrHide(formation);
        formation.restoreCourse();
        // The zones must be in place by now, because a zone that is not found is passed over
        // without a message.
        if (formation.getZoneId() != -1 && theSLZoneManager != nullptr)
            if (const std::shared_ptr<SLZone> zone = theSLZoneManager->getZone(formation.getZoneId()))
                zone->getFormations().link(&formation);
        mRootFormations.link(&formation);
    }
    mFormations.link(&formation);
}

bool SLStrategist::load(const ObjectAttributeRef& parent)
{
    const ObjectAttributeRef section = parent ? getChildObject(parent, STRATEGIST_SECTION, false) : ObjectAttributeRef();
    if (!section)
        return false;
    std::set<int> ids;
    readIdListAttribute(section->getChild("Formations"), ids, "_");
    std::vector<SLFormation*> loaded;
    for (int id : ids)
    {
        SLFormation* formation = theSLFormationManager ? theSLFormationManager->getFormation(id) : nullptr;
        if (formation == nullptr)
        {
            logWarning("SLStrategist::load", "player " + formatInt(mPlayer.getId()) + " lists formation "
                                                 + formatInt(id) + ", which does not exist");
            continue;
        }
        restoreFormation(*formation, section);
        loaded.push_back(formation);
    }
    // Parameters are worked out in a second pass, once every listed formation has been read, so
    // that none is updated while others are still unrestored.
    for (SLFormation* formation : loaded)
        formation->updateParams();
    const SharedRef<StringAttribute> scripts = getChildAttribute<StringAttribute>(section, "ExecutedScripts", false);
    // Without this attribute the load ends with false before any task is read, while the
    // formations above stay restored and linked.
    if (!scripts)
        return false;
    for (const std::string& name : splitList(scripts->readValue(), ';'))
        mExecutedScripts.insert(name);
    // Tasks come after the formations because a capture task can be tied to one, as those from
    // launchCapture are.
    loadTasks(section);
    return true;
}

// Among the formation's own player's bases within range of `from`, picks the one nearest to `to`,
// or returns -1. With a range of 500, a base 300 from the start and 900 from the goal loses to one
// at 450 and 600, while one at 700 and 100 is out of reach.
std::int32_t SLStrategist::findRefuelBase(const SLFormation& formation, float range, const Ogre::Vector2& from,
                                          const Ogre::Vector2& to) const
{
    if (theSLBaseManager == nullptr)
        return -1;
    std::int32_t best = -1;
    float bestDistance = 100000.0f;
    for (const auto& [id, base] : theSLBaseManager->getBases())
    {
        if (base->getPlayerId() != formation.getPlayerId() || from.distance(base->getPosition()) > range)
            continue;
        const float distance = to.distance(base->getPosition());
        // On equal distances the base met first is kept. The starting value also acts as a limit:
        // a base 100000 or more from the goal is not chosen.
        if (distance < bestDistance)
        {
            best = id;
            bestDistance = distance;
        }
    }
    return best;
}
