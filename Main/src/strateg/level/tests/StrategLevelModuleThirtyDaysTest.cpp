#include "StrategFiveDayCampaign.h"

#include "Profile.h"
#include "ProfileManager.h"

#include <cstdint>
#include <string>
#include <vector>

// The sample campaign left to itself for thirty days at the hardest
// difficulty, long enough for the computer player's random bonus to come:
// the run goes the same way twice and through a save made before it.

namespace
{
using namespace fiveday;

constexpr int BONUS_RUN_HOURS = 30 * 24;
// Under these seeds Japan's bonus first comes on the third day, after the
// hour the run is saved in.
constexpr FiveDaySeeds BONUS_SEEDS = {2, 1};
constexpr int BONUS_SAVE_HOUR = 2 * 24;

// The user plays the USA's arcade campaign at the hardest difficulty.
void chooseHardPilot(StrategStagedGame& game)
{
    ProfileManager& profiles = *game.application->getProfileManager();
    Profile* pilot = profiles.createProfile(u"Pilot", true);
    pilot->putUserValue("Nation", std::int32_t(1));
    pilot->putUserValue("Type", std::int32_t(1));
    pilot->putUserValue("Difficult", std::int32_t(2));
    profiles.setCurrentProfile(pilot);
}

// Notes the minutes in which Japan's bonus ran; the bonus itself runs as
// the strategist runs it.
struct JapansBonus
{
    JapansBonus()
    {
        SLStrategist::PlanningSteps steps = SLStrategist::setPlanningSteps({});
        previous = steps;
        steps.randomBonus = [this](SLStrategist& forces) {
            if (forces.getPlayer().getName() == "japan")
                minutes.push_back(theSLMainAI->getUpdateCount());
            forces.grantRandomBonus();
        };
        SLStrategist::setPlanningSteps(steps);
    }
    ~JapansBonus() { SLStrategist::setPlanningSteps(previous); }
    JapansBonus(const JapansBonus&) = delete;
    JapansBonus& operator=(const JapansBonus&) = delete;

    SLStrategist::PlanningSteps previous;
    std::vector<std::uint32_t> minutes;
};
}

TEST(StrategLevelModuleThirtyDays, japansBonusAtTheHardestDifficultyRunsAlikeTwiceAndThroughASaveBeforeIt)
{
    JapansBonus bonus;
    std::vector<std::uint64_t> straight;
    std::vector<std::uint32_t> bonusMinutes;
    {
        FIVE_DAY_CAMPAIGN(game);
        chooseHardPilot(game);
        ASSERT_TRUE(startFiveDayCampaign(game, BONUS_SEEDS));
        ASSERT_EQ(2, SLStrategist::getProfileDifficulty());
        // Never paused: the other run's pause to save must change nothing.
        straight = runFiveDayHours(0, BONUS_RUN_HOURS);
        bonusMinutes = bonus.minutes;
        EXPECT_EQ("", unexpectedErrors(game.log()));
        game.deactivate();
    }
    ASSERT_EQ(std::size_t(BONUS_RUN_HOURS), straight.size());
    ASSERT_FALSE(bonusMinutes.empty()) << "Japan's bonus never came";
    ASSERT_GT(bonusMinutes.front(), std::uint32_t(BONUS_SAVE_HOUR * 60)) << "the bonus came before the save";

    bonus.minutes.clear();
    FIVE_DAY_CAMPAIGN(game);
    chooseHardPilot(game);
    ASSERT_TRUE(startFiveDayCampaign(game, BONUS_SEEDS));
    StrategLevelModule& campaign = *game.campaign;
    const std::vector<std::uint64_t> before = runFiveDayHours(0, BONUS_SAVE_HOUR);
    EXPECT_EQ(-1, firstDifferingHour(std::vector<std::uint64_t>(straight.begin(), straight.begin() + BONUS_SAVE_HOUR),
                                     before, 0));
    EXPECT_TRUE(bonus.minutes.empty());
    const ObjectAttributeRef saved = pauseAndSave(campaign);
    const std::int32_t speed = theSLDateTime->getScale();
    const std::vector<std::uint64_t> again = runFiveDayHours(BONUS_SAVE_HOUR, BONUS_RUN_HOURS);
    const std::vector<std::uint64_t> rest(straight.begin() + BONUS_SAVE_HOUR, straight.end());
    EXPECT_EQ(-1, firstDifferingHour(rest, again, BONUS_SAVE_HOUR)) << "the second run parted from the first";
    EXPECT_EQ(bonusMinutes, bonus.minutes);

    bonus.minutes.clear();
    campaign.loadAll(saved);
    theSLDateTime->setTimeScale(speed);
    const std::vector<std::uint64_t> loaded = runFiveDayHours(BONUS_SAVE_HOUR, BONUS_RUN_HOURS);
    EXPECT_EQ(-1, firstDifferingHour(rest, loaded, BONUS_SAVE_HOUR)) << "the loaded run parted from the saved one";
    EXPECT_EQ(bonusMinutes, bonus.minutes);
    EXPECT_EQ("", unexpectedErrors(game.log()));
    game.deactivate();
}
