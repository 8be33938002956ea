/*
 * Holds one side of the campaign and passes its minutes on to its economy and its armed forces.
 * update() runs the daily script first, then the economy, the forces and the report of enemy
 * activity. Saving and loading follow the same path: the player's own values, then the strategist
 * and the economist, then the general commander by name. A part that fails to save or load is
 * logged, and the rest still goes on.
 */
#include "SLPlayer.h"

#include "GameConsole.h"
#include "Log.h"
#include "SLMainAI.h"
#include "CargoHold.h"
#include "ByteGrid.h"
#include "SLEconomist.h"
#include "SLGridMap.h"
#include "SLLevelHost.h"
#include "SLMen.h"
#include "SLMinuteLoop.h"
#include "SLPerson.h"
#include "SLPersonManager.h"
#include "SLStrategMap.h"
#include "SLStrategist.h"
#include "SLTechnology.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "SLZone.h"
#include "SLZoneBases.h"
#include "SLZoneManager.h"
#include "ScriptManager.h"
#include "ValueText.h"

#include <cctype>

namespace
{
const char* const PLAYER_LOAD_FUNCTION = "SLPlayer::load";

// The daily script's failure goes to the log and to the console, as the
// campaign's designers watch it there.
void playerLogLine(const std::string& text)
{
    if (LogSink* sink = getLogSink())
        sink->write(text, 2);
    if (theGameConsole != nullptr)
        theGameConsole->println(text.c_str());
}

// Ids in ascending order, each followed by an underscore: zones 12 and 3 give "3_12_". load()
// splits this text again.
std::string playerZoneListText(const std::set<std::int32_t>& zones)
{
    std::string text;
    for (std::int32_t zone : zones)
        text += std::to_string(zone) + "_";
    return text;
}
}

SLPlayer::SLPlayer(std::uint8_t id, const ObjectAttributeRef& config) : mId(id), mConfig(config)
{
    // The strategist receives this player while it is still being built: the economist and the
    // danger map do not exist yet, so its constructor must not ask for them.
    mArmedForces = std::make_unique<SLStrategist>(
        *this, mConfig ? getChildObject(mConfig, "ArmedForces", false) : ObjectAttributeRef());
    mEconomist = std::make_unique<SLEconomist>(
        *this, mConfig ? getChildObject(mConfig, "Economics", false) : ObjectAttributeRef());
    // The danger map takes the size of the map's pass grid; without a strategic map it is 0 by 0.
    const ByteGrid* grid = theSLStrategMap != nullptr ? &theSLStrategMap->getPassGrid() : nullptr;
    mDangerMap = std::make_unique<SLDangerMap>(grid != nullptr ? grid->getWidth() : 0,
                                               grid != nullptr ? grid->getHeight() : 0);
}

SLPlayer::~SLPlayer()
{
    // The economist goes while the strategist still exists, and both go before the remaining
    // members, since both were given a reference to this player.
    mEconomist.reset();
    mArmedForces.reset();
}

std::string SLPlayer::getStrategy() const
{
    return mEconomist->getStrategy();
}

// Technologies are stored under the capital first letter of the player's name: for player usa,
// "sonar" is looked up as "U_sonar". Without a name there is no letter to build the key from, so
// the answer is false.
bool SLPlayer::hasTechnology(const std::string& name) const
{
    const std::string player = getName();
    if (player.empty())
        return false;
    const std::string prefix(1, char(std::toupper(static_cast<unsigned char>(player[0]))));
    return mEconomist->getTechnology().isResearched(prefix + "_" + name);
}

// The names belong to the main AI; without it the name is empty, and hasTechnology() relies on
// that.
std::string SLPlayer::getName() const
{
    return theSLMainAI != nullptr ? theSLMainAI->getPlayerName(mId) : std::string();
}

void SLPlayer::update(std::uint32_t minute)
{
    // With the AI switched off the daily script is skipped too, not just the economy and the
    // forces.
    if (!mAIEnabled)
        return;
    // True for minutes 1440, 2880 and so on; the script runs before the economy and the forces act
    // in that minute.
    if (minute % SLMinuteLoop::MINUTES_PER_DAY == 0)
        runGameScript();
    // -1 stands for no main zone: the economy then rests, while the forces go on.
    if (mMainZoneId != -1)
        mEconomist->update(minute);
    mArmedForces->update(minute);
    reportEnemyActivity(minute);
}

void SLPlayer::changeAllUnitsMood(float amount) const
{
    if (theSLUnitManager == nullptr)
        return;
    std::vector<SLUnitManager::UnitRef> units;
    theSLUnitManager->getAllUnits(units);
    for (const SLUnitManager::UnitRef& unit : units)
        unit->getMen().addMood(amount);
}

// Only a call that returns 0 leaves early. An absent context, an empty name, a global that is no
// function, a failed call and an exception all reach the warning at the end; the exception's text
// is logged besides.
void SLPlayer::runGameScript()
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    ScriptContext* context = scripts != nullptr ? scripts->getCurrentContext().get() : nullptr;
    if (context != nullptr && !mGameScript.empty())
    {
        const LuaObject function = context->getGlobal(mGameScript);
        try
        {
            if (function.isFunction() && context->callFunction(function) == 0)
                return;
        }
        catch (const std::exception& error)
        {
            logError("SLPlayer::update", std::string("the game script failed: ") + error.what());
        }
    }
    playerLogLine("WARNING: Invalid game script " + mGameScript);
}

bool SLPlayer::save(const ObjectAttributeRef& players) const
{
    const ObjectAttributeRef section = getChildObject(players, std::to_string(int(mId)), true);
    if (!section)
        return true;
    section->addChild(AttributeRef(new StringAttribute("DefeatCondition", mDefeatCondition)));
    section->addChild(AttributeRef(new IntegerAttribute("MainZoneId", mMainZoneId)));
    section->addChild(AttributeRef(new StringAttribute("GameScript", mGameScript)));
    section->addChild(AttributeRef(new BooleanAttribute("IsWar", mIsWar)));
    section->addChild(AttributeRef(new StringAttribute("EnemyZones", playerZoneListText(mEnemyZones))));
    // A failure here is only logged, so the economist and the commander are still written.
    if (!mArmedForces->save(section))
        playerLogLine("SLPlayer::save() - can't save SLStrategist");
    if (!mEconomist->saveAll(section))
        playerLogLine("SLPlayer::save() - can't save SLEconomist");
    // Only the name is stored. Without a commander the attribute is left out, and loading then
    // keeps the commander as it is.
    if (const SLPerson* commander = getGeneralCommander())
        section->addChild(AttributeRef(new StringAttribute("GeneralCommander", commander->getName())));
    return true;
}

// False only when there is no section, which SLMainAI::load() turns into a warning; failures of
// the parts below do not change the result.
bool SLPlayer::load(const ObjectAttributeRef& section)
{
    if (!section)
        return false;
    std::string defeat = mDefeatCondition;
    std::string script = mGameScript;
    std::string enemyZones;
    exchangeChildValue<StringAttribute>(section, "DefeatCondition", defeat, true);
    exchangeChildValue<IntegerAttribute>(section, "MainZoneId", mMainZoneId, true);
    exchangeChildValue<StringAttribute>(section, "GameScript", script, true);
    exchangeChildValue<BooleanAttribute>(section, "IsWar", mIsWar, true);
    exchangeChildValue<StringAttribute>(section, "EnemyZones", enemyZones, true);
    mDefeatCondition = defeat;
    mGameScript = script;
    // Cleared first, so the saved zones replace the present ones instead of joining them.
    mEnemyZones.clear();
    for (const std::string& piece : splitList(enemyZones))
    {
        std::int32_t zone = 0;
        // A piece that is no number costs a warning and is dropped; the other zones are kept.
        if (parseIntExact(piece, zone))
            mEnemyZones.insert(zone);
        else
            logWarning(PLAYER_LOAD_FUNCTION, "enemy zone '" + piece + "' of player " + std::to_string(int(mId))
                                        + " is no number");
    }
    if (!mArmedForces->load(section))
        playerLogLine("SLPlayer::load() - can't load SLStrategist");
    if (!mEconomist->loadAll(section))
        playerLogLine("SLPlayer::load() - can't load SLEconomist");
    loadGeneralCommander(section);
    return true;
}

// The commander keeps the rank he was saved with: the persons' own section
// brought it back already.
void SLPlayer::loadGeneralCommander(const ObjectAttributeRef& section)
{
    const SharedRef<StringAttribute> name = getChildAttribute<StringAttribute>(section, "GeneralCommander", false);
    if (!name)
        return;
    // The person is looked up by name, so the persons must be loaded before the players.
    SLPerson* person = theSLPersonManager != nullptr ? theSLPersonManager->getPerson(name->readValue()) : nullptr;
    if (person == nullptr)
        logWarning(PLAYER_LOAD_FUNCTION, "general commander '" + name->readValue() + "' of player "
                                             + std::to_string(int(mId)) + " is no person of the campaign");
    // An unknown name sets a null target in place of the former commander, whereas a missing
    // attribute returned above without touching it.
    mGeneralCommander.setTarget(person);
}
