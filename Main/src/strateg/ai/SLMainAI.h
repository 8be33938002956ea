#pragma once

#include "LuaObject.h"
#include "ObjectAttribute.h"
#include "SLMinuteLoop.h"
#include "ScriptTarget.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class SLGridPathFinder;
class SLPlayer;
class SLPlayerScriptClass;
class SLWeatherManager;

// The strategic game state of one campaign: the players (created by the
// campaign's scripts), their names and ids, the table of their relationships,
// the local player, the countries of the game parameters, the war flag and
// the minute loop that steps every player.  The module makes one when it
// creates a game and deletes it with the game; while it lives
// `theSLMainAI` reaches it.  Its script functions are registered in the
// script context current at construction and stay there: a call after the
// campaign ended is a Lua error, and the next campaign binds them anew.  Main
// thread only.
class SLMainAI : public ScriptTarget, private SLMinuteWork
{
public:
    static constexpr std::uint8_t NO_PLAYER = 255;
    enum Relationship : std::uint8_t
    {
        NEUTRAL = 0,
        ALLY = 1,
        ENEMY = 2,
        NO_RELATIONSHIP = 255
    };

    // Sets theSLMainAI; reads the players' configuration named by
    // "StrategLevel.PlayersConfig" and the countries of the game parameters
    // ("Countrys").
    SLMainAI();
    // Clears theSLMainAI when it is this one.
    ~SLMainAI() override;
    SLMainAI(const SLMainAI&) = delete;
    SLMainAI& operator=(const SLMainAI&) = delete;

    // The new player's script object (nil without a script context).  Names
    // count in lower case; a name given twice keeps its first id for lookups.
    // Refused (logged, nil) beyond 255 players.
    LuaObject createPlayer(const std::string& name);
    // Null for an id not below the player count.
    SLPlayer* getPlayer(std::int32_t id) const;
    SLPlayer* getPlayerByName(const std::string& name) const;
    // NO_PLAYER for a name no player has.
    std::uint8_t getPlayerId(const std::string& name) const;
    // The lower-case name; empty for an id no player has.
    std::string getPlayerName(std::int32_t id) const;
    std::uint8_t getPlayerCount() const { return mPlayerCount; }
    const std::map<std::uint8_t, std::unique_ptr<SLPlayer>>& getPlayers() const { return mPlayers; }
    // The formations' route rules over the map's pass grid (over no grid,
    // which closes every cell to ships, while there is no map).
    SLGridPathFinder* getPathFinder() const { return mPathFinder.get(); }
    // The map's clouds and cyclones; `theSLWeatherManager` reaches it too.
    SLWeatherManager* getWeather() const { return mWeather.get(); }
    // 255 for a name no country has.
    std::uint8_t getCountryId(const std::string& name) const;
    // The lower-case name; empty for an id no country has.
    std::string getCountryName(std::int32_t id) const;
    // The longest research, in days at full funding, that any player's tree
    // gives the technology (a name without prefix in each player's own
    // variant); 0 without players or when none has it.
    std::int32_t getMaxResearchDays(const std::string& technology) const;
    // What the economist of the player named like the country chooses among
    // the prototypes; empty when no player has the country's name.
    std::string getBestModification(std::uint8_t country, const std::vector<std::string>& prototypes,
                                    bool checkYear, bool checkAiYear) const;

    // NO_RELATIONSHIP when either id is NO_PLAYER, and (with a warning) when
    // either is no player's.
    std::uint8_t getRelationship(std::uint8_t a, std::uint8_t b) const;
    // "enemy" and "ally" exactly; any other word makes the pair neutral.
    // Nothing changes when either name is no player's.
    void setRelationship(const std::string& first, const std::string& second, const std::string& relation);
    void setMyPlayer(const std::string& name);
    bool isMyPlayer(const std::string& name) const;
    std::uint8_t getMyPlayerId() const { return mMyPlayerId; }
    SLPlayer* getMyPlayer() const { return getPlayer(mMyPlayerId); }
    void beginWar() { mIsWar = true; }
    bool isWar() const { return mIsWar; }
    bool isInit() const { return mIsInit; }
    bool isGameOver() const { return mGameOver; }
    float getMoneyRate() const { return mMoneyRate; }
    bool isLoseInvisibleEnemy() const { return mLoseInvisibleEnemy; }

    // Starts the campaign (new or loaded): every player's start-up, in
    // ascending id, ten minutes of weather at once, then the end-of-war
    // check is armed.
    void init();
    // Tells every player, in ascending id, that a zone changed hands.
    void onZoneOwnerChanged(std::int32_t zoneId, std::uint8_t ownerId);
    // Asks every player's defeat condition, in ascending id, whether the war
    // is over; a decided war shows its end text, sets the end music, pauses
    // the calendar and stops the minute loop for good.  Nothing in a mission
    // or before `init`.  An empty condition or a failing function is logged
    // and counts as no defeat.
    void checkOnEnd();
    // The government tasks' daily step, run right after the day's end check;
    // whoever keeps the tasks installs it (empty: none).
    using DailyStep = std::function<void()>;
    void setTasksDailyStep(DailyStep step) { mTasksDailyStep = std::move(step); }

    // One frame of the minute loop on the campaign's calendar (nothing
    // without one, or once the war is decided).
    void update();
    // The same on any clock.
    void update(const SLGameClock& clock);
    std::uint32_t getUpdateCount() const { return mLoop.getCount(); }
    // The minute counter as a loaded campaign or a test sets it.
    void setUpdateCount(std::uint32_t count) { mLoop.setCount(count); }
    double getLastUpdate() const { return mLoop.getAccount(); }

    // Writes "SLMainAI", "PlayersScript", the sonar-task flag and "Players"
    // into the save's root.
    bool save(const ObjectAttributeRef& root) const;
    // Re-creates the players from the save.  A save without "SLMainAI" or
    // whose "PlayersScript" is not in the form `save` writes fails (logged,
    // naming the section) before anything changes.
    bool load(const ObjectAttributeRef& root);
    // The script functions' names in the order they were registered (none
    // without a script context).
    const std::vector<std::string>& getFunctionNames() const { return mFunctionNames; }

    // The text that re-creates the players.
    std::string makePlayersScript() const;
    // The player names of a text of exactly `makePlayersScript`'s form (names
    // of letters, digits and "_"); false for any other text.
    static bool parsePlayersScript(const std::string& text, std::vector<std::string>& names);

private:
    void readCountries();
    void loadRelationships(const ObjectAttributeRef& section);
    void loadNextMinuteStep(const ObjectAttributeRef& section);
    void registerFunctions();
    void runPlayers() override;
    void runWorld() override;
    void runDay() override;
    std::string askDefeatCondition(const SLPlayer& player) const;
    void endWar(const SLPlayer& player, std::string key);

    LuaObject createPlayerImpl(std::string name);
    LuaObject createFormationImpl(std::string player, std::string prototype, double x, double y);
    void setRelationshipImpl(std::string first, std::string second, std::string relation);
    void setMyPlayerImpl(std::string name);
    std::int32_t getMyPlayerIdImpl();
    bool isMyPlayerImpl(std::string name);
    bool isUpdateCountTrueImpl(double divisor);
    void beginWarImpl();
    bool isWarImpl();
    void showSonarTaskImpl();
    bool isSonarTaskShownImpl();
    void setLoseInvisibleEnemyImpl(bool lose);
    LuaObject getSelectedZoneImpl();
    LuaObject pickupZoneImpl(double x, double y);
    LuaObject getSelectedFormationImpl();
    void showDailyProfitImpl(std::string player);
    void makeSelectedMainBaseImpl();
    LuaObject getNearFreeZoneImpl();
    std::int32_t getZonePlayerImpl(std::string zoneName);
    LuaObject getZoneCentreImpl(std::string zoneName);
    bool isDevelopedImpl(std::string technology);
    bool isAvailableTechnologyImpl(std::string technology);
    std::int32_t getDaysToMakeTechnologyImpl(std::string technology);
    std::int32_t countUnitsWithSonarImpl();

    std::uint8_t mPlayerCount = 0;
    std::map<std::string, std::uint8_t> mPlayerNames;
    std::map<std::uint8_t, std::unique_ptr<SLPlayer>> mPlayers;
    std::uint8_t mMyPlayerId = NO_PLAYER;
    std::vector<std::uint8_t> mRelationships;   // count × count, row-major
    ObjectAttributeRef mPlayersConfig;
    SLMinuteLoop mLoop;
    std::map<std::string, std::uint8_t> mCountries;
    std::unique_ptr<SLGridPathFinder> mPathFinder;
    std::unique_ptr<SLWeatherManager> mWeather;
    std::unique_ptr<SLPlayerScriptClass> mScriptClass;
    DailyStep mTasksDailyStep;
    std::vector<std::string> mFunctionNames;
    bool mGameOver = false;
    bool mIsWar = false;
    bool mIsInit = false;
    float mMoneyRate = 1.0f;
    bool mLoseInvisibleEnemy = true;
    bool mSonarTaskShown = false;
};

extern SLMainAI* theSLMainAI;
