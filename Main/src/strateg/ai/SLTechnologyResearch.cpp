/*
 * Runs the timed side of a player's research. The minute counter drives update(), which first
 * refreshes the shop, then lets a computer player top up the queue, then takes the daily payment.
 * payResearch() lowers the remaining cost of the funded records; one whose cost is used up leaves
 * the queue and goes through finishResearch(), which sets its final status, lets waiting records
 * follow and informs the local player. Tree and queue refer to the same record objects, so a
 * status or cost written through one is seen through the other.
 */
#include "SLTechnology.h"

#include "SLEconomist.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMessageHandler.h"
#include "SLMessageManager.h"
#include "SLMinuteLoop.h"
#include "SLPlayer.h"
#include "SLRandom.h"
#include "TreeValues.h"

#include <algorithm>

namespace
{
const std::uint32_t TECHNOLOGY_DATE_PERIOD = 1500;
const std::uint32_t TECHNOLOGY_CHOICE_PERIOD = 2000;
// How many of the cheapest available technologies of a category the
// computer weighs; it takes the dearest of them.
const std::size_t TECHNOLOGY_SHORT_LIST = 3;

// The computer's queue grows to a length that follows the profile's
// difficulty: a short queue on the easy level.
std::size_t technologyQueueLimit()
{
    const SLLevelHost* host = SLLevelHost::get();
    if (!host->hasProfile())
        return 10;
    switch (host->getProfileDifficulty())
    {
    case 0:
        return 4;
    case 1:
        return 6;
    default:
        return 10;
    }
}
}

bool SLTechnology::isLocalPlayer() const
{
    // Also false while there is no main AI, and a finished technology is then not reported.
    return theSLMainAI != nullptr && theSLMainAI->getMyPlayerId() == mOwner.getPlayer().getId();
}

bool SLTechnology::isComputerPlayer() const
{
    return mOwner.isRunByComputer();
}

void SLTechnology::update(std::uint32_t minute)
{
    // The order counts in minutes that periods share: at minute 6000 (4 times 1500, 3 times 2000)
    // the shop is up to date before the computer picks, and a pick is already queued if the daily
    // payment falls in the same minute. Minute 0 meets every period.
    if (minute % TECHNOLOGY_DATE_PERIOD == 0)
    {
        reenableSpentTechnologies(minute);
        checkPurchaseDates();
    }
    if (minute % TECHNOLOGY_CHOICE_PERIOD == 0 && isComputerPlayer())
        chooseResearch();
    if (minute % SLMinuteLoop::MINUTES_PER_DAY == 0)
    {
        payResearch();
        SLLevelHost::get()->refillResearchQueue();
    }
}

// Spent Type-5 technologies come back after their "Activation" days only in
// the tree of the country named "no"; the shipped countries have none.
void SLTechnology::reenableSpentTechnologies(std::uint32_t minute)
{
    const ObjectAttributeRef shop = getCategory(PURCHASE_CATEGORY);
    if (!shop || theSLMainAI == nullptr)
        return;
    const std::int32_t country = theSLMainAI->getCountryId("no");
    const std::int64_t day = minute / SLMinuteLoop::MINUTES_PER_DAY;
    for (auto it = shop->childrenBegin(); it != shop->childrenEnd(); ++it)
    {
        if (it->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef record(it->second);
        // Counted in whole days: with "LastDisableTime" 100 and "Activation" 30 the record returns
        // at the first check on day 130 or later.
        if (getIntAttribute(record, "Country", -1) == country && getIntAttribute(record, "Status", -1) == STATUS_LOCKED
            && day - getIntAttribute(record, "LastDisableTime", 0) >= getIntAttribute(record, "Activation", 0))
            writeChildValue<IntegerAttribute>(record, "Status", STATUS_AVAILABLE);
    }
}

void SLTechnology::chooseResearch()
{
    // Each free place gets one random draw of a category. A draw that finds nothing available
    // still uses up its turn, so the queue may stay below the limit until a later call.
    for (std::size_t k = mQueue.size(), limit = technologyQueueLimit(); k < limit; ++k)
    {
        const ObjectAttributeRef category = getCategory(std::size_t(slRandom()) % CATEGORY_COUNT);
        std::vector<std::pair<float, ObjectAttributeRef>> available;
        // Without a category the iterator is an empty one, and testing the category first keeps it
        // from being compared or advanced.
        for (auto it = category ? category->childrenBegin() : AttributeMap::const_iterator();
             category && it != category->childrenEnd(); ++it)
        {
            if (it->second->typeCode() != ATTR_OBJECT)
                continue;
            const ObjectAttributeRef record(it->second);
            if (getIntAttribute(record, "Status", -1) == STATUS_AVAILABLE)
                available.emplace_back(getFloatAttribute(record, "MinTime", 0.0f), record);
        }
        if (available.empty())
            continue;
        std::stable_sort(available.begin(), available.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // The list ascends by "MinTime": from 10, 20, 30, 40 this takes 30, from 10, 20 it takes
        // 20. The check for an empty list above keeps the index from wrapping below zero.
        addToResearch(available[std::min(available.size(), TECHNOLOGY_SHORT_LIST) - 1].second);
    }
}

// Paid in whole days: a funded entry pays its full day however little is
// left.  The money is written back once, after the whole queue.
void SLTechnology::payResearch()
{
    float& stock = mOwner.getResources().getResource("Money");
    const float start = stock;
    float money = stock;
    for (std::size_t k = 0; k < mQueue.size();)
    {
        // Held as its own reference, because the erase below moves the next entry into this slot
        // while finishResearch() still needs the record.
        const ObjectAttributeRef record = mQueue[k];
        const float daily = getFloatAttribute(record, "_dCost", 0.0f);
        // An entry that is paused or too dear today does not block those behind it: with 50 left,
        // a daily cost of 80 is passed over and a later one of 40 is still paid.
        if (money < daily || getBoolAttribute(record, "Paused", false))
        {
            ++k;
            continue;
        }
        money -= daily;
        const float left = getFloatAttribute(record, "_cost", 0.0f) - daily;
        writeChildValue<FloatAttribute>(record, "_cost", double(left));
        // With "_cost" 250 and "_dCost" 100 the rest goes 150, 50, -50, so the record finishes on
        // its third paid day and has cost 300.
        if (left > 0.0f)
        {
            ++k;
            continue;
        }
        // The index stays as it is, since the next entry now sits at k.
        mQueue.erase(mQueue.begin() + std::ptrdiff_t(k));
        finishResearch(record);
    }
    stock = money;
    if (SLEconomicResources* row = mOwner.getMonthStatistics(1, 6))
        row->getResource("Money") += start - money;
}

void SLTechnology::finishResearch(const ObjectAttributeRef& record)
{
    // A Type-5 record is spent, not researched: it goes back to locked and stays in the shop, the
    // state reenableSpentTechnologies() looks for.
    if (getIntAttribute(record, "Type", 0) == std::int32_t(CATEGORY_COUNT))
        writeChildValue<IntegerAttribute>(record, "Status", STATUS_LOCKED);
    else
    {
        writeChildValue<IntegerAttribute>(record, "Status", STATUS_RESEARCHED);
        const ObjectAttributeRef shop = getCategory(PURCHASE_CATEGORY);
        // Compared by identity, so a different record of the same name stays in the shop.
        if (shop && shop->getChild(record->getName()).get() == record.get())
            shop->removeChild(record->getName());
    }
    // Must follow the status written above, which decides whether waiting records have their
    // ancestors.
    updateStatuses();
    SLLevelHost::get()->refreshTechnologyPage();
    if (isLocalPlayer())
        reportResearchDone(record);
}

void SLTechnology::reportResearchDone(const ObjectAttributeRef& record) const
{
    if (theSLMessageManager == nullptr)
        return;
    const SLMessageHandler handler(SLMessageHandler::KIND_METROPOLY_UPGRADE, -1000.0f, -1000.0f, -1, -1);
    theSLMessageManager->setHandler(handler);
    const StringW name = SLLevelHost::get()->getTextString(getStringAttribute(record, "Descript", ""));
    const StringW text = theSLMessageManager->fillText("IDS_MSG_OnResearchDone", name, StringW(), StringW(), StringW());
    theSLMessageManager->addLine(text, false);
    // A record without "Importand" counts as important.
    if (getBoolAttribute(record, "Importand", true))
        theSLMessageManager->showImportantMessages(text, handler);
}
