#pragma once

#include "NetGameDescription.h"
#include "NetPlayerDescription.h"

#include <cstdint>
#include <string>
#include <vector>

// The parameters of a network battle as the lobby left them: the game
// description and every player's description, copied out of the network
// client before activation.  It never refers back to the client, so it stays
// valid when players leave or the client goes.  Owned by the tactical module
// (TacticLevelModule::setNetworkInfo) until deactivation; main thread only.
// Payloads are shared with the copies they came from.
class TacticLevelModuleNetworkInfo
{
public:
    // The template mission every simulator game plays on its map.
    static constexpr const char* SIMULATOR_MISSION = "..\\data\\templates\\new_mis_network_sim.mis";

    // A simulator game of no players; the owner copies a description in.
    TacticLevelModuleNetworkInfo() = default;

    const NetGameDescription& getGameDescription() const { return mGameDescription; }
    void setGameDescription(const NetGameDescription& description) { mGameDescription = description; }
    int getGameType() const { return mGameDescription.getGameType(); }

    // The map of a planner or simulator game; empty otherwise.
    std::string getBaseName() const;
    // The simulator's template mission, the cooperative game's mission,
    // empty otherwise.
    std::string getMissionFileName() const;
    // Planner and simulator games: both outs set, true.  Cooperative: false,
    // outs untouched.  Throws the engine exception 9 for an invalid type.
    bool getWeatherParams(std::int32_t& timeOfDay, std::int32_t& weather) const;
    // 0 for no limit (and always in a cooperative game); throws like
    // getWeatherParams.
    std::int32_t getTimeToPlayInSeconds() const;
    // Simulator games only; 0 for no limit.
    std::uint16_t getFragLimit() const;
    // Simulator games: -1 for a neutral base, else player 0 owns it.  Throws
    // the engine exception 9 "Only for simulator." in any other game.
    std::int32_t getBasePlayer() const;

    unsigned getPlayerCount() const { return static_cast<unsigned>(mPlayers.size()); }
    // std::out_of_range past the players.
    const NetPlayerDescription& getPlayerDescriptionAt(unsigned index) const { return mPlayers.at(index); }
    // Engine exception 9 "Bad index." outside the players.
    const NetPlayerDescription& _getPlayerDescription(std::int32_t index) const;
    std::uint16_t getPlayerTeam(std::int32_t index) const;
    // Grows the list with empty descriptions up to the index; engine
    // exception 9 "Bad index." for a negative index.
    void _addPlayerDescription(std::int32_t index, const NetPlayerDescription& description);

private:
    std::vector<NetPlayerDescription> mPlayers;
    NetGameDescription mGameDescription;
    NetPlayerDescription mSpareDescription;
};
