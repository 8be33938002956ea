/*
 * Plays the same staged campaign twice for 480 game hours and compares the values that
 * runFiveDayHours returns for them. The first run goes straight through and also shows that
 * research was finished and paid for. The second saves at hour 192, plays to the end, loads that
 * save into the same campaign and plays the same hours again. Both runs start through
 * startResearchCampaign, so they begin with the same queue.
 */
#include "StrategFiveDayCampaign.h"

#include "QMCC.h"
#include "SLEconomist.h"
#include "SLHelpers.h"
#include "SLPlayer.h"
#include "SLTechnology.h"

#include <string>
#include <vector>

// The sample campaign for twenty days while both sides research: the local
// player's queue as it set it, the computer's as it chooses it.  The runs
// must agree hour by hour, also across a save and a load.

namespace
{
using namespace fiveday;

constexpr int TWENTY_DAYS_HOURS = 20 * 24;
// Eight full days are 192 hours, so a run's list holds the time before the save at 0 to 191 and
// the rest from index 192.
constexpr int NINTH_DAY = 8 * 24;

SLTechnology& treeOf(const SLPlayer& player)
{
    return player.getEconomist().getTechnology();
}

::testing::AssertionResult startResearchCampaign(StrategStagedGame& game)
{
    const ::testing::AssertionResult started = startFiveDayCampaign(game, {7, 11});
    if (!started)
        return started;
    SLPlayer* local = theSLMainAI->getMyPlayer();
    if (local == nullptr)
        return ::testing::AssertionFailure() << "no local player";
    SLTechnology& tree = treeOf(*local);
    // Against the categories' order, so only the saved order brings it back.
    for (const char* name : {"Turbokomp", "ArmUP_1", "Radar"})
        tree.addToResearch(tree.findTechnology(name));
    // The loop above looks at no result, so a name that did not reach the queue is noticed only by
    // this count.
    if (tree.getQueue().size() != 3)
        return ::testing::AssertionFailure() << "the local player queued " << tree.getQueue().size() << " of 3";
    return ::testing::AssertionSuccess();
}

// Goes through the children of every category and counts the objects whose Status is
// STATUS_RESEARCHED; a child without a Status reads as -1.
int researchedCount(const SLPlayer& player)
{
    int count = 0;
    for (std::size_t k = 0; k < SLTechnology::CATEGORY_COUNT; ++k)
    {
        const ObjectAttributeRef category = treeOf(player).getCategory(k);
        // A null category leaves the iterator default-made, so the condition must test the
        // category before it compares iterators.
        for (auto it = category ? category->childrenBegin() : AttributeMap::const_iterator();
             category && it != category->childrenEnd(); ++it)
            if (it->second->typeCode() == ATTR_OBJECT
                && getIntAttribute(ObjectAttributeRef(it->second), "Status", -1) == SLTechnology::STATUS_RESEARCHED)
                ++count;
    }
    return count;
}

std::string researchCampaignText(const ObjectAttributeRef& tree)
{
    return QMCC::saveTreeToText(AttributeRef(tree));
}
}

TEST(StrategLevelModuleResearch, twentyDaysOfResearchRunAlikeTwiceAndAfterASaveOnTheNinthDay)
{
    std::vector<std::uint64_t> first;
    std::vector<std::uint64_t> head;
    std::vector<std::uint64_t> unsaved;
    std::vector<std::uint64_t> loaded;
    {
        FIVE_DAY_CAMPAIGN(game);
        ASSERT_TRUE(startResearchCampaign(game));
        first = runFiveDayHours(0, NINTH_DAY);
        // Paused and resumed where the other run saves: the save must change
        // nothing else.
        const std::int32_t speed = theSLDateTime->getScale();
        theSLDateTime->setTimeScale(0);
        theSLDateTime->setTimeScale(speed);
        const std::vector<std::uint64_t> rest = runFiveDayHours(NINTH_DAY, TWENTY_DAYS_HOURS);
        first.insert(first.end(), rest.begin(), rest.end());
        ASSERT_EQ(std::size_t(TWENTY_DAYS_HOURS), first.size());
        // Both sides finished research of their own.
        for (const auto& [id, player] : theSLMainAI->getPlayers())
            EXPECT_LT(0, researchedCount(*player)) << player->getName();
        EXPECT_LT(0.0f, theSLMainAI->getMyPlayer()->getEconomist().getMonthStatistics(1, 6)->getResource("Money"));
        game.deactivate();
    }
    {
        FIVE_DAY_CAMPAIGN(game);
        ASSERT_TRUE(startResearchCampaign(game));
        head = runFiveDayHours(0, NINTH_DAY);
        const std::int32_t speed = theSLDateTime->getScale();
        // Saved while paused, because a loaded game comes back paused and the two trees below
        // could not be equal otherwise.
        theSLDateTime->setTimeScale(0);
        const ObjectAttributeRef saved = game.campaign->saveAll();
        theSLDateTime->setTimeScale(speed);
        unsaved = runFiveDayHours(NINTH_DAY, TWENTY_DAYS_HOURS);

        game.campaign->loadAll(saved);
        // Compared before the speed is set again, as the new time scale would change the second
        // tree.
        EXPECT_EQ(researchCampaignText(saved), researchCampaignText(game.campaign->saveAll()));
        theSLDateTime->setTimeScale(speed);
        loaded = runFiveDayHours(NINTH_DAY, TWENTY_DAYS_HOURS);
        game.deactivate();
    }
    // The first run is cut at index 192 to match the second run's two lists; the last argument is
    // the hour at which the compared lists begin, and -1 means no difference.
    EXPECT_EQ(-1, firstDifferingHour(std::vector<std::uint64_t>(first.begin(), first.begin() + NINTH_DAY), head, 0));
    EXPECT_EQ(-1, firstDifferingHour(std::vector<std::uint64_t>(first.begin() + NINTH_DAY, first.end()), unsaved,
                                     NINTH_DAY));
    EXPECT_EQ(-1, firstDifferingHour(unsaved, loaded, NINTH_DAY));
}
