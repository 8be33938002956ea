/*
 * Holds the players of a strategic campaign and drives them through time. Construction builds the
 * path finder, weather and script class, reads the configuration and binds the script functions;
 * scripts then create players, set their relationships and choose the local one before `init`
 * starts them all. After that each `update` hands a clock to the minute loop, which calls back
 * into the private steps for the players and the world. Player ids are dense, counting up from 0,
 * and the relationship table is indexed by them, so the player count and the table have to grow
 * together.
 */
#include "SLMainAI.h"

#include "ConfigValues.h"
#include "Log.h"
#include "QMCC.h"
#include "SLDateTime.h"
#include "SLEconomist.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLGridPathFinder.h"
#include "SLLevelHost.h"
#include "SLPlayer.h"
#include "SLPlayerScriptClass.h"
#include "SLStateDigest.h"
#include "SLStrategist.h"
#include "SLStrategMap.h"
#include "SLTechnology.h"
#include "SLWeatherManager.h"
#include "ScriptManager.h"
#include "StringUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

SLMainAI* theSLMainAI = nullptr;

namespace
{
const char* const MAIN_AI_CONSTRUCTOR = "SLMainAI::SLMainAI";
// 255 players take the ids 0 to 254, which leaves 255 free to mean NO_PLAYER.
const std::size_t MAIN_AI_MAX_PLAYERS = 255;

// The calendar as the minute loop reads it.
class MainAICalendarClock : public SLGameClock
{
public:
    explicit MainAICalendarClock(const SLDateTime& calendar) : mCalendar(calendar) {}
    std::int32_t getScale() const override { return mCalendar.getScale(); }
    double getGameDuration() const override { return mCalendar.getGameDuration(); }

private:
    // Not owned: the calendar must outlive the clock, which `update` makes as a temporary for a
    // single call.
    const SLDateTime& mCalendar;
};

ScriptContextRef mainAICurrentContext()
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    return scripts != nullptr ? scripts->getCurrentContext() : ScriptContextRef();
}
}

SLMainAI::SLMainAI()
{
    theSLMainAI = this;
    // The grid's address is taken once, here, so the strategic map has to exist before this object
    // for the finder to know any water.
    mPathFinder = std::make_unique<SLGridPathFinder>(theSLStrategMap != nullptr ? &theSLStrategMap->getPassGrid()
                                                                                 : nullptr);
    mWeather = SLWeatherManager::createForGame();
    if (const ScriptContextRef context = mainAICurrentContext())
        mScriptClass = std::make_unique<SLPlayerScriptClass>(context);
    SLLevelHost* host = SLLevelHost::get();
    const std::string configName = getStringValue(host->getConfigValue("StrategLevel.PlayersConfig"), "");
    if (configName.empty())
        logError(MAIN_AI_CONSTRUCTOR, "no players' configuration (StrategLevel.PlayersConfig)");
    else
    {
        const AttributeRef config = QMCC::restoreObject(configName);
        if (config && config->typeCode() == ATTR_OBJECT)
            mPlayersConfig = ObjectAttributeRef(config);
        else
            logError(MAIN_AI_CONSTRUCTOR, "cannot read the players' configuration '" + configName + "'");
    }
    readCountries();
    registerFunctions();
}

SLMainAI::~SLMainAI()
{
    // The script class goes while the players still exist. Players are destroyed while theSLMainAI
    // is still set, so their destructors can reach this object, but they find its path finder,
    // weather and relationships already gone.
    mScriptClass.reset();
    mRelationships.clear();
    mPathFinder.reset();
    mWeather.reset();
    mPlayers.clear();
    mCountries.clear();
    mPlayersConfig = ObjectAttributeRef();
    mPlayerNames.clear();
    if (theSLMainAI == this)
        theSLMainAI = nullptr;
}

void SLMainAI::readCountries()
{
    const ObjectAttributeRef countries = getChildObject(SLLevelHost::get()->getGameParams(), "Countrys", false);
    if (!countries)
        return;
    for (auto it = countries->childrenBegin(); it != countries->childrenEnd(); ++it)
    {
        // The default of -1 lies outside the accepted range, so an entry without a usable number
        // ends in the warning below and is skipped, while the rest are still read.
        const std::int32_t id = getIntValue(it->second, -1);
        if (id < 0 || id > 255)
        {
            logWarning(MAIN_AI_CONSTRUCTOR, "country '" + it->first + "' has no id from 0 to 255");
            continue;
        }
        // Keys are lower case to match the lookups; of two names that differ only in case, the
        // first one met keeps its id.
        mCountries.emplace(toLowerAscii(it->first), static_cast<std::uint8_t>(id));
    }
}

void SLMainAI::registerFunctions()
{
    const ScriptContextRef context = mainAICurrentContext();
    if (!context)
        return;
    using M = SLMainAI;
    // A call that does not fit its shape is a Lua error the script sees,
    // never a guess at what was meant.
    const auto shaped = [&context, this](const char* name, auto member, const char* shape) {
        // The shape string has to agree with the member's parameters: "s" stands for a string, "n"
        // for a number, "b" for a flag and "-" for no arguments. So "s s n n" fits the two strings
        // and two doubles of createFormationImpl.
        context->registerFunction(name, this, member, ScriptArgs{name, shape, 1});
        mFunctionNames.emplace_back(name);
    };
    shaped("sl_create_player", &M::createPlayerImpl, "s");
    shaped("sl_create_formation", &M::createFormationImpl, "s s n n");
    shaped("sl_set_relationship", &M::setRelationshipImpl, "s s s");
    shaped("sl_set_my_player", &M::setMyPlayerImpl, "s");
    shaped("sl_get_my_player_id", &M::getMyPlayerIdImpl, "-");
    shaped("sl_is_my_player", &M::isMyPlayerImpl, "s");
    shaped("sl_get_selected_zone", &M::getSelectedZoneImpl, "-");
    shaped("sl_pickup_zone", &M::pickupZoneImpl, "n n");
    shaped("sl_get_selected_formation", &M::getSelectedFormationImpl, "-");
    shaped("sl_is_update_count_true", &M::isUpdateCountTrueImpl, "n");
    shaped("sl_show_daily_profit", &M::showDailyProfitImpl, "s");
    shaped("sl_begin_war", &M::beginWarImpl, "-");
    shaped("sl_is_war", &M::isWarImpl, "-");
    shaped("sl_menuitem_to_make_main_base", &M::makeSelectedMainBaseImpl, "-");
    shaped("sl_get_near_free_zone", &M::getNearFreeZoneImpl, "-");
    // A missing zone name answers as an unknown one.
    shaped("sl_get_zone_player", &M::getZonePlayerImpl, "?s");
    shaped("sl_get_zone_center", &M::getZoneCentreImpl, "?s");
    shaped("sl_is_developed", &M::isDevelopedImpl, "s");
    shaped("sl_is_available_technology", &M::isAvailableTechnologyImpl, "s");
    shaped("sl_get_days_to_make_technology", &M::getDaysToMakeTechnologyImpl, "s");
    shaped("sl_get_count_units_with_sonar", &M::countUnitsWithSonarImpl, "-");
    shaped("sl_rt_task_about_sonars_show", &M::showSonarTaskImpl, "-");
    shaped("sl_rt_task_about_sonars_showed", &M::isSonarTaskShownImpl, "-");
    shaped("sl_set_lose_invisible_enemy", &M::setLoseInvisibleEnemyImpl, "b");
}

// Gives the player the next id, builds it from its section of the configuration, then rebuilds the
// relationship table one row and one column larger.
LuaObject SLMainAI::createPlayer(const std::string& name)
{
    // The guard also protects the 8-bit counter: one more increment at 255 would wrap it to 0 and
    // hand out ids already in use.
    if (mPlayers.size() >= MAIN_AI_MAX_PLAYERS)
    {
        logError("SLMainAI::createPlayer", "no room for the player '" + name + "': 255 players exist");
        return LuaObject();
    }
    // The id is the old count, which keeps ids without gaps and lets them serve as row and column
    // numbers.
    const std::uint8_t id = mPlayerCount++;
    const std::string lower = toLowerAscii(name);
    mPlayerNames.emplace(lower, id);
    const ObjectAttributeRef config = getChildObject(mPlayersConfig, lower, false);
    // The player's constructor must not ask for relationships: the count is already the new one
    // while the table still has its old size.
    SLPlayer* player = mPlayers.emplace(id, std::make_unique<SLPlayer>(id, config)).first->second.get();
    // Old pairs keep their codes; every pair with the new player starts
    // neutral, and the player is its own ally.
    const std::size_t count = mPlayerCount;
    const std::size_t oldCount = count - 1;
    std::vector<std::uint8_t> table(count * count, NEUTRAL);
    // The row length changes, so cells have to be moved one by one. Going from 2 players to 3, the
    // pair (1, 0) moves from 1 × 2 + 0 = 2 to 1 × 3 + 0 = 3.
    for (std::size_t row = 0; row < oldCount; ++row)
        for (std::size_t column = 0; column < oldCount; ++column)
            table[row * count + column] = mRelationships[row * oldCount + column];
    table[id * count + id] = ALLY;
    mRelationships.swap(table);
    return mScriptClass ? mScriptClass->makeScriptObject(player) : LuaObject();
}

SLPlayer* SLMainAI::getPlayer(std::int32_t id) const
{
    // The range is checked on the wide number, before the cast to 8 bits; otherwise 256 would turn
    // into player 0.
    if (id < 0 || id >= mPlayerCount)
        return nullptr;
    const auto found = mPlayers.find(static_cast<std::uint8_t>(id));
    return found != mPlayers.end() ? found->second.get() : nullptr;
}

SLPlayer* SLMainAI::getPlayerByName(const std::string& name) const
{
    const auto found = mPlayerNames.find(toLowerAscii(name));
    return found != mPlayerNames.end() ? getPlayer(found->second) : nullptr;
}

std::uint8_t SLMainAI::getPlayerId(const std::string& name) const
{
    const auto found = mPlayerNames.find(toLowerAscii(name));
    return found != mPlayerNames.end() ? found->second : NO_PLAYER;
}

// Searches the name table by value. A player created under a name already taken has no entry
// there, so its id gives an empty string.
std::string SLMainAI::getPlayerName(std::int32_t id) const
{
    for (const auto& [name, playerId] : mPlayerNames)
        if (playerId == id)
            return name;
    return std::string();
}

std::uint8_t SLMainAI::getCountryId(const std::string& name) const
{
    const auto found = mCountries.find(toLowerAscii(name));
    return found != mCountries.end() ? found->second : std::uint8_t(255);
}

std::string SLMainAI::getCountryName(std::int32_t id) const
{
    for (const auto& [name, countryId] : mCountries)
        if (countryId == id)
            return name;
    return std::string();
}

std::int32_t SLMainAI::getMaxResearchDays(const std::string& technology) const
{
    std::int32_t days = 0;
    for (const auto& [id, player] : mPlayers)
        days = std::max(days, player->getEconomist().getTechnology().getMinTime(technology));
    return days;
}

std::string SLMainAI::getBestModification(std::uint8_t country, const std::vector<std::string>& prototypes,
                                          bool checkYear, bool checkAiYear) const
{
    // Country and player are matched by name alone: the country's id gives its lower-case name,
    // and that name has to be a player's too.
    const SLPlayer* player = getPlayerByName(getCountryName(country));
    return player != nullptr ? player->getEconomist().chooseModification(prototypes, checkYear, checkAiYear)
                             : std::string();
}

std::uint8_t SLMainAI::getRelationship(std::uint8_t a, std::uint8_t b) const
{
    // Asked first so that NO_PLAYER is answered quietly; as 255 it is never below the player count
    // and would otherwise log a warning at each call.
    if (a == NO_PLAYER || b == NO_PLAYER)
        return NO_RELATIONSHIP;
    if (a >= mPlayerCount || b >= mPlayerCount)
    {
        logWarning("SLMainAI::getRelationship", "no player " + std::to_string(int(a >= mPlayerCount ? a : b)) + " of "
                                                    + std::to_string(int(mPlayerCount)));
        return NO_RELATIONSHIP;
    }
    // Row a, column b: with 3 players the pair (1, 2) is cell 1 × 3 + 2 = 5.
    return mRelationships[std::size_t(a) * mPlayerCount + b];
}

void SLMainAI::setRelationship(const std::string& first, const std::string& second, const std::string& relation)
{
    const std::uint8_t a = getPlayerId(first);
    const std::uint8_t b = getPlayerId(second);
    if (a == NO_PLAYER || b == NO_PLAYER)
        return;
    std::uint8_t code = NEUTRAL;
    if (relation == "enemy")
        code = ENEMY;
    else if (relation == "ally")
        code = ALLY;
    // Both mirrored cells get the code, so the answer does not depend on the order in which a pair
    // is asked for.
    mRelationships[std::size_t(a) * mPlayerCount + b] = code;
    mRelationships[std::size_t(b) * mPlayerCount + a] = code;
}

void SLMainAI::setMyPlayer(const std::string& name)
{
    // A name no player has leaves the game without a local player, since the lookup then gives
    // NO_PLAYER.
    mMyPlayerId = getPlayerId(name);
}

bool SLMainAI::isMyPlayer(const std::string& name) const
{
    return mMyPlayerId == getPlayerId(name);
}

void SLMainAI::update()
{
    if (mGameOver || theSLDateTime == nullptr)
        return;
    update(MainAICalendarClock(*theSLDateTime));
}

void SLMainAI::update(const SLGameClock& clock)
{
    if (mGameOver)
        return;
    // The loop decides from the clock which steps are due and runs them through the SLMinuteWork
    // methods this class overrides.
    mLoop.run(clock, *this);
}

void SLMainAI::init()
{
    for (const auto& entry : mPlayers)
        entry.second->init();
    if (mWeather)
        mWeather->warmUp();
    // The money display counts in the local player's own currency.
    mMoneyRate = getPlayerName(mMyPlayerId) == "usa" ? 1.0f : 4.0f;
    // Set last, so code run by the players' start-up or the weather's warm-up still sees isInit()
    // false.
    mIsInit = true;
}

void SLMainAI::onZoneOwnerChanged(std::int32_t zoneId, std::uint8_t ownerId)
{
    for (const auto& entry : mPlayers)
        entry.second->onZoneOwnerChanged(zoneId, ownerId);
}

void SLMainAI::runPlayers()
{
    for (const auto& [id, player] : mPlayers)
    {
        // Players step one after another in ascending id, so a later player already sees what
        // earlier ones did in the same pass.
        player->update(mLoop.getCount());
        // Formations emptied during the player's step die before the next
        // player's step looks at them.
        if (theSLFormationManager)
            theSLFormationManager->destroyDelayedFormations();
    }
}

// The markers blink and fade by strategic minutes, not by frames.
void SLMainAI::runWorld()
{
    if (mWeather)
        mWeather->update(mLoop.getCount());
    if (theSLStrategMap != nullptr)
        theSLStrategMap->updateMarkerLooks();
    // A debug game prints the state's digest once a strategic hour, so the
    // logs of two runs show the hour where they part.
    if (mLoop.getCount() % 60 == 0 && SLLevelHost::get()->isDebugMode())
        logInfo("SLMainAI::runWorld",
                "state digest " + SLStateDigest::toHex(SLStateDigest::compute(SLStateSources::current())));
}

LuaObject SLMainAI::createPlayerImpl(std::string name)
{
    return createPlayer(name);
}

LuaObject SLMainAI::createFormationImpl(std::string player, std::string prototype, double x, double y)
{
    SLPlayer* owner = getPlayerByName(player);
    if (owner == nullptr)
    {
        logWarning("sl_create_formation", "no player is called '" + player + "'");
        return LuaObject();
    }
    // A point no float can hold is no map point.
    const double limit = std::numeric_limits<float>::max();
    // The test is written as a negated "fits" because comparisons with NaN are false: NaN and
    // infinities are refused along with finite values too large for a float, and the casts below
    // stay defined.
    if (!(std::fabs(x) <= limit && std::fabs(y) <= limit))
    {
        logWarning("sl_create_formation", "the point of '" + prototype + "' is no map point");
        return LuaObject();
    }
    SLFormation* formation =
        owner->getArmedForces().createFormation(prototype, static_cast<float>(x), static_cast<float>(y));
    if (formation == nullptr || theSLFormationManager == nullptr)
        return LuaObject();
    // Crews are assigned before the script gets its handle, so a script never holds a new
    // formation that has not been through this step.
    formation->assignCrews();
    return theSLFormationManager->getScriptFormation(formation->getId());
}

void SLMainAI::setRelationshipImpl(std::string first, std::string second, std::string relation)
{
    setRelationship(first, second, relation);
}

void SLMainAI::setMyPlayerImpl(std::string name)
{
    setMyPlayer(name);
}

std::int32_t SLMainAI::getMyPlayerIdImpl()
{
    // A script gets 255 while no local player is set.
    return mMyPlayerId;
}

bool SLMainAI::isMyPlayerImpl(std::string name)
{
    return isMyPlayer(name);
}

// Lets a script act every n strategic minutes: with a divisor of 60 it answers true at minute 180
// and false at 190. At minute 0 every valid divisor answers true.
bool SLMainAI::isUpdateCountTrueImpl(double divisor)
{
    // Values outside the unsigned 32-bit range, and NaN, become 0 before the cast, which would be
    // undefined for them. Fractions are cut off: 2.9 counts as 2, and 0.5 becomes 0 and is refused
    // below, where the modulo would otherwise divide by zero.
    const auto n = static_cast<std::uint32_t>(divisor >= 0.0 && divisor < 4294967296.0 ? divisor : 0.0);
    if (n == 0)
    {
        logWarning("SLMainAI::isUpdateCountTrue", "a divisor of 0 (or outside the minute counter's range)");
        return false;
    }
    return mLoop.getCount() % n == 0;
}

void SLMainAI::beginWarImpl()
{
    beginWar();
}

bool SLMainAI::isWarImpl()
{
    return isWar();
}

void SLMainAI::showSonarTaskImpl()
{
    // Calling it again changes nothing; scripts read the flag back through isSonarTaskShownImpl.
    mSonarTaskShown = true;
}

bool SLMainAI::isSonarTaskShownImpl()
{
    return mSonarTaskShown;
}

void SLMainAI::setLoseInvisibleEnemyImpl(bool lose)
{
    // The flag starts out true, so a script has to call this to switch it off.
    mLoseInvisibleEnemy = lose;
}
