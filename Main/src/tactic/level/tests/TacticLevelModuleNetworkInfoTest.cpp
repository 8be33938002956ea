/*
 * Checks how TacticLevelModuleNetworkInfo turns a network game description and a list of player
 * descriptions into the values a battle asks for. The game tests fill a NetGameDescription, hand
 * it over with setGameDescription and compare the getters; refusals are caught as engine
 * exceptions and compared by number and text. The player tests grow the list through
 * _addPlayerDescription and count the payloads alive, so that sharing between copies and the
 * release of the last reference show up as a plain number.
 */
#include "TacticLevelModuleNetworkInfo.h"

#include "OgreExt/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace
{
// Sets the game type alone and leaves every other field as NetGameDescription starts it, so what
// the getters answer follows from the type.
TacticLevelModuleNetworkInfo infoOfType(int type)
{
    NetGameDescription description;
    description.setGameType(type);
    TacticLevelModuleNetworkInfo info;
    info.setGameDescription(description);
    return info;
}

// Runs `call` and answers the engine exception's number and description.
std::pair<int, std::string> engineFault(const std::function<void()>& call)
{
    // Lives until the function returns, so it covers the call and the handler alike.
    OgreExt::ScopedSilentMode quiet;
    try
    {
        call();
    }
    catch (const Ogre::Exception& error)
    {
        return {OgreExt::exceptionNumber(error), error.getDescription()};
    }
    // Number 0 with this text cannot match an expected fault, so a call that does not throw fails
    // the comparison with a readable message. Exceptions of other types pass through and fail the
    // test by themselves.
    return {0, "no exception"};
}

// Counts the payloads alive, so a test sees when the last holder let go.
class CountedPayload : public NetPlayerPayload
{
public:
    // Only this constructor counts up, so a payload has to be made with it and then shared through
    // references, as describedPlayer does.
    CountedPayload() { ++alive; }
    ~CountedPayload() override { --alive; }
    // Gives back the position it was given, which agrees with getSize() answering 0: no byte is
    // written or read.
    std::uint8_t* write(std::uint8_t* out) override { return out; }
    const std::uint8_t* read(const std::uint8_t* in, const std::uint8_t*) override { return in; }
    std::size_t getSize() override { return 0; }
    int getKind() const override { return NPK_FORCES; }
    static int alive;
};
int CountedPayload::alive = 0;

NetPlayerDescription describedPlayer(bool ai, std::int32_t team)
{
    NetPlayerDescription description;
    description.isAI = ai;
    description.team = team;
    description.payload = NetPlayerPayloadRef(new CountedPayload());
    return description;
}
}

TEST(TacticLevelModuleNetworkInfo, fragLimitComesFromItsTableInSimulatorGamesOnly)
{
    struct Case { int type; int index; std::uint16_t limit; };
    const Case cases[] = {{NGT_SIMULATOR, 7, 0}, {NGT_SIMULATOR, 0, 0}, {NGT_SIMULATOR, 2, 10},
                          {NGT_SIMULATOR, 6, 200}, {NGT_PLANNER, 2, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.index));
        NetGameDescription description;
        // The index is given while the type is simulator and the case's own type follows. The
        // planner case therefore carries index 2, which means a limit of 10 in a simulator game,
        // and must still answer 0.
        description.setGameType(NGT_SIMULATOR);
        description.setFragLimitIndex(c.index);
        description.setGameType(c.type);
        TacticLevelModuleNetworkInfo info;
        info.setGameDescription(description);
        EXPECT_EQ(c.limit, info.getFragLimit());
    }
}

TEST(TacticLevelModuleNetworkInfo, plannerAndSimulatorGamesReadMapWeatherAndTime)
{
    for (int type : {NGT_PLANNER, NGT_SIMULATOR})
    {
        SCOPED_TRACE(type);
        NetGameDescription description;
        description.setGameType(type);
        description.setMapName("isle");
        description.setTimeLimitIndex(3);
        description.setWeatherIndex(2);
        description.setTimeOfDayIndex(1);
        TacticLevelModuleNetworkInfo info;
        info.setGameDescription(description);
        EXPECT_EQ("isle", info.getBaseName());
        EXPECT_EQ(1200, info.getTimeToPlayInSeconds());
        // Both start at -5, which no index here uses, so an output left unwritten is noticed; the
        // different indexes 1 and 2 would show the two outputs swapped.
        std::int32_t timeOfDay = -5;
        std::int32_t weather = -5;
        EXPECT_TRUE(info.getWeatherParams(timeOfDay, weather));
        EXPECT_EQ(1, timeOfDay);
        EXPECT_EQ(2, weather);
        EXPECT_EQ(type == NGT_SIMULATOR ? "..\\data\\templates\\new_mis_network_sim.mis" : "",
                  info.getMissionFileName());
    }
}

TEST(TacticLevelModuleNetworkInfo, cooperativeGameHasItsMissionAndNoWeatherTimeOrMap)
{
    NetGameDescription description;
    description.setGameType(NGT_COOPERATIVE);
    description.setMissionName("sample_coop.mis");
    TacticLevelModuleNetworkInfo info;
    info.setGameDescription(description);
    // On a false answer the caller's variables must keep their values, here 9 and 8.
    std::int32_t timeOfDay = 9;
    std::int32_t weather = 8;
    EXPECT_FALSE(info.getWeatherParams(timeOfDay, weather));
    EXPECT_EQ(9, timeOfDay);
    EXPECT_EQ(8, weather);
    EXPECT_EQ(0, info.getTimeToPlayInSeconds());
    EXPECT_EQ("", info.getBaseName());
    EXPECT_EQ("sample_coop.mis", info.getMissionFileName());
}

TEST(TacticLevelModuleNetworkInfo, invalidGameTypeIsRefusedByWeatherAndTime)
{
    // An invalid type throws only where weather or time is asked for; the names come back empty
    // and the frag limit 0.
    const TacticLevelModuleNetworkInfo info = infoOfType(NGT_INVALID);
    std::int32_t a = 0;
    std::int32_t b = 0;
    EXPECT_EQ(std::make_pair(9, std::string("Unknown network game type")),
              engineFault([&] { info.getWeatherParams(a, b); }));
    EXPECT_EQ(std::make_pair(9, std::string("Unknown network game type")),
              engineFault([&] { info.getTimeToPlayInSeconds(); }));
    EXPECT_EQ("", info.getBaseName());
    EXPECT_EQ("", info.getMissionFileName());
    EXPECT_EQ(0, info.getFragLimit());
}

TEST(TacticLevelModuleNetworkInfo, basePlayerIsTheSimulatorsOnly)
{
    NetGameDescription description;
    description.setGameType(NGT_SIMULATOR);
    TacticLevelModuleNetworkInfo info;
    info.setGameDescription(description);
    EXPECT_EQ(0, info.getBasePlayer());
    description.setNeutralBase(true);
    info.setGameDescription(description);
    EXPECT_EQ(-1, info.getBasePlayer());
    for (int type : {NGT_PLANNER, NGT_COOPERATIVE})
    {
        SCOPED_TRACE(type);
        const TacticLevelModuleNetworkInfo other = infoOfType(type);
        EXPECT_EQ(std::make_pair(9, std::string("Only for simulator.")),
                  engineFault([&] { other.getBasePlayer(); }));
    }
}

TEST(TacticLevelModuleNetworkInfo, addingPastTheEndFillsTheGapWithEmptyDescriptions)
{
    TacticLevelModuleNetworkInfo info;
    // Index 5 in an empty list makes its size 6, with slots 0 to 4 filled by default descriptions.
    info._addPlayerDescription(5, describedPlayer(true, 3));
    ASSERT_EQ(6u, info.getPlayerCount());
    for (unsigned index = 0; index < 5; ++index)
    {
        SCOPED_TRACE(index);
        const NetPlayerDescription& empty = info.getPlayerDescriptionAt(index);
        EXPECT_FALSE(empty.isAI);
        EXPECT_EQ(0, empty.team);
        EXPECT_FALSE(empty.payload);
    }
    EXPECT_TRUE(info.getPlayerDescriptionAt(5).isAI);
    EXPECT_EQ(3, info.getPlayerTeam(5));
    // The valid indexes are 0 to 5, so -1 and 6 lie just outside. The underscored methods refuse
    // with engine exception 9, getPlayerDescriptionAt with std::out_of_range.
    EXPECT_EQ(std::make_pair(9, std::string("Bad index.")), engineFault([&] { info._getPlayerDescription(-1); }));
    EXPECT_EQ(std::make_pair(9, std::string("Bad index.")), engineFault([&] { info._getPlayerDescription(6); }));
    EXPECT_EQ(std::make_pair(9, std::string("Bad index.")),
              engineFault([&] { info._addPlayerDescription(-1, NetPlayerDescription()); }));
    EXPECT_THROW(info.getPlayerDescriptionAt(6), std::out_of_range);
}

TEST(TacticLevelModuleNetworkInfo, copiesSharePayloadsAndTheLastReleaseDeletesThem)
{
    ASSERT_EQ(0, CountedPayload::alive);
    {
        TacticLevelModuleNetworkInfo first;
        first._addPlayerDescription(0, describedPlayer(false, 1));
        first._addPlayerDescription(1, describedPlayer(true, 2));
        EXPECT_EQ(2, CountedPayload::alive);
        // Assigns the object to itself through a second name: an assignment that emptied its list
        // before copying would end with no players.
        const TacticLevelModuleNetworkInfo& itself = first;
        first = itself;
        EXPECT_EQ(2u, first.getPlayerCount());
        EXPECT_EQ(2, first.getPlayerTeam(1));
        EXPECT_EQ(2, CountedPayload::alive);
        {
            TacticLevelModuleNetworkInfo copy;
            copy = first;
            EXPECT_EQ(first.getPlayerDescriptionAt(1).payload.get(), copy.getPlayerDescriptionAt(1).payload.get());
            // Replacing one player's description lets go of his old payload
            // only where the copy held the last reference.
            copy._addPlayerDescription(0, describedPlayer(false, 4));
            // Two payloads held by `first` and the new one of `copy`; the inner scope's end takes
            // the count back to 2.
            EXPECT_EQ(3, CountedPayload::alive);
        }
        EXPECT_EQ(2, CountedPayload::alive);
        // Player 0 is replaced by his own description, so his payload must outlive the release of
        // the old reference.
        first._addPlayerDescription(0, first.getPlayerDescriptionAt(0));
        EXPECT_EQ(2, CountedPayload::alive);
        // A default description has no payload, so the last reference to player 0's goes and the
        // count falls from 2 to 1.
        first._addPlayerDescription(0, NetPlayerDescription());
        EXPECT_EQ(1, CountedPayload::alive);
    }
    EXPECT_EQ(0, CountedPayload::alive);
}
