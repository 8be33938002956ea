/*
 * Runs a player's economy from the strategic minute counter. The constructor fills the stock from
 * configuration, scaled by difficulty, and a new campaign then gets an income estimate to measure
 * its first period against. The minute step closes the day and the period before the zones,
 * production, technologies and statistics run, so what these book belongs to the new day and
 * period. Booked amounts raise the stock and the period's income together, and the change of
 * income between periods selects the strategy. Saving and loading use one shared set of child
 * names, so a change to one side needs the same change on the other.
 */
#include "SLEconomist.h"

#include "SLProduction.h"
#include "SLTechnology.h"
#include "ValueText.h"

#include "ConfigValues.h"
#include "Log.h"
#include "SLLevelHost.h"
#include "SLMinuteLoop.h"
#include "QMCC.h"
#include "SLPlayer.h"
#include "SLUnitManager.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "TreeValues.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
const char* const ECONOMIST = "SLEconomist";
const char* const SECTION = "Economist";
// The periods are in strategic minutes: 43200 is 30 days, 180 is three hours and 5000 is about
// three and a half days.
const std::uint32_t STRATEGY_PERIOD = 43200;
const std::uint32_t PRODUCTION_PERIOD = 180;
const std::uint32_t PURCHASE_PERIOD = 5000;
// A zone yields per minute; the first estimate counts 60 periods of a month.
const double ESTIMATE_MINUTES = 2592000.0;

void economistLogLine(const std::string& text)
{
    // Without a log sink the line is dropped.
    if (LogSink* sink = getLogSink())
        sink->write(text, 2);
}

float economistConfigFloat(const char* path, float fallback)
{
    return static_cast<float>(getFloatValue(SLLevelHost::get()->getConfigValue(path), fallback));
}

}

// The production queue receives this object while it is still being built: members declared after
// the queue, such as the technologies and the war profiles, do not exist yet, so its constructor
// must not reach for them.
SLEconomist::SLEconomist(SLPlayer& player, const ObjectAttributeRef& economics)
    : mPlayer(player), mConfig(economics), mProduction(std::make_unique<SLProduction>(*this))
{
    readStartAmounts(difficultyFactor());
    // This must follow the reading of the start amounts, or the first balance would count them as
    // earnings.
    mDayStart = mResources;
    const float maxCost = economistConfigFloat("StrategLevel.Economics.K_MaxCost", 0.0f);
    const float minTime = economistConfigFloat("StrategLevel.Economics.K_MinTime", 1.0f);
    // A maximum cost of 1 would divide by zero, so the factor then stays 0. With a maximum cost of
    // 3 and a minimum time of 0.5 it is (0.5 - 1) * 3 / (1 - 3) = 0.75.
    if (maxCost != 1.0f)
        mTimeCostFactor = (minTime - 1.0f) * maxCost / (1.0f - maxCost);
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    mTechnology = std::make_unique<SLTechnology>(
        *this, params ? objectChild(params, "Technology", false, "SLEconomist") : ObjectAttributeRef());
    readWarProfiles();
}

// The profile's own nation gets the factor, the other side its inverse.
float SLEconomist::difficultyFactor() const
{
    const SLLevelHost* host = SLLevelHost::get();
    if (!host->hasProfile())
        return 1.0f;
    float factor = 1.0f;
    switch (host->getProfileDifficulty())
    {
    case 0:
        factor = 5.0f;
        break;
    case 2:
        factor = 0.5f;
        break;
    default:
        break;
    }
    // Nation 1 matches the player named "usa" and nation 2 matches any other. At difficulty 0 the
    // matching player starts with 5 times the configured amounts and the opponent with 0.2 times;
    // at difficulty 2 the factors are 0.5 and 2.
    const std::int32_t nation = host->getProfileNation();
    const bool isUsa = mPlayer.getName() == "usa";
    if ((nation == 1 && isUsa) || (nation == 2 && !isUsa))
        return factor;
    return 1.0f / factor;
}

void SLEconomist::readStartAmounts(float factor)
{
    // The first of each pair is the configuration key, the second the resource it fills; only the
    // money has a different key, "Income".
    const std::pair<const char*, const char*> amounts[] = {
        {"Income", "Money"}, {"Iron", "Iron"}, {"Aluminium", "Aluminium"}, {"Oil", "Oil"}};
    for (const auto& [key, resource] : amounts)
    {
        const AttributeRef value = mConfig ? mConfig->getChild(key) : AttributeRef();
        if (!value)
            logWarning(ECONOMIST, "player '" + mPlayer.getName() + "' has no start amount '" + key + "'");
        mResources.getResource(resource) = static_cast<float>(getFloatValue(value, 0.0)) * factor;
    }
}

void SLEconomist::init()
{
    // The table lives with the unit manager; a loaded campaign brings its own.
    if (theSLUnitManager != nullptr && !SLLevelHost::get()->isLoadedFromSave())
    {
        const AttributeRef editorTree = QMCC::restoreObject("res://OEModifications.xml", std::string(), true);
        buildModifications(editorTree && editorTree->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(editorTree)
                                                                               : ObjectAttributeRef());
    }
    // A loaded campaign brings its incomes, its day start and its balance:
    // estimating again would add the estimate to the saved income, and the
    // first balance would measure the loaded stock against the start amounts.
    if (SLLevelHost::get()->isLoadedFromSave())
        return;
    const std::vector<std::string> names = splitList(
        getStringValue(SLLevelHost::get()->getConfigValue("StrategLevel.Economics.ResourcesIds"), ""));
    for (std::int32_t zoneId : mHomeZones)
    {
        const std::shared_ptr<SLZone> zone =
            theSLZoneManager != nullptr ? theSLZoneManager->getZone(zoneId) : std::shared_ptr<SLZone>();
        if (!zone)
            continue;
        // The yields of all listed resources go into one sum without regard to kind, cut to a
        // whole number at each step. A yield of 0.25 a minute adds 0.25 * 2592000 = 648000.
        for (const std::string& name : names)
            if (zone->getResources().hasResource(name))
                mLastIncome = static_cast<std::int32_t>(zone->getResource(name) * ESTIMATE_MINUTES + mLastIncome);
    }
    // Besides giving the first balance, this makes the present stock the base for the next one.
    updateBalance();
}

void SLEconomist::update(std::uint32_t minute)
{
    // The balance is taken before the zones run, so the yield of the midnight minute counts for
    // the day that begins.
    if (minute % SLMinuteLoop::MINUTES_PER_DAY == 0)
        updateBalance();
    // The strategy switches only when income moved by more than 5 percent.
    if (minute % STRATEGY_PERIOD == 0)
        updateStrategy(5.0f);
    if (minute % PURCHASE_PERIOD == 0 && isRunByComputer())
        makePurchasePlan();
    // Zone numbers that the manager does not resolve are skipped.
    for (std::int32_t zoneId : mPlayer.getZones())
        if (const std::shared_ptr<SLZone> zone =
                theSLZoneManager != nullptr ? theSLZoneManager->getZone(zoneId) : std::shared_ptr<SLZone>())
            zone->update(*this, minute);
    if (minute % PRODUCTION_PERIOD == 0)
        runProduction(minute);
    mTechnology->update(minute);
    updateStatistics(minute);
}

// Orders draw for the strategic minutes since the last step.  Not the
// calendar's: every speed change ticks it once at the old speed, minutes
// the loop never runs, so a pause would buy production and a paused game
// would part from one that ran straight on.
void SLEconomist::runProduction(std::uint32_t minute)
{
    mProduction->update(double(minute));
    if (!isComputerPlayer())
        SLLevelHost::get()->refreshProductionPage();
}

void SLEconomist::updateBalance()
{
    // The difference must be taken before the day's start is overwritten. A stock that went from
    // 100 to 130 gives a balance of 30, and the next day is measured from 130.
    mDailyBalance = mResources.difference(mDayStart);
    mDayStart = mResources;
}

void SLEconomist::updateStrategy(float threshold)
{
    const std::int32_t change = mCurrentIncome - mLastIncome;
    if (change != 0)
    {
        // The tiny addend keeps the division finite when the last income was 0; any change then
        // far exceeds the threshold. From 1000 to 1060 is 6 percent, which passes a threshold of 5
        // and selects the offensive; a move to 1040 leaves the strategy alone. The absolute value
        // also covers a negative last income.
        const double ratio = std::fabs(change * 100.0 / (mLastIncome + 0.0000001));
        if (threshold < ratio)
            mStrategy = change > 0 ? OFFENSIVE : DEFENCE;
    }
    // The finished period becomes the reference for the next, which starts counting from 0. This
    // happens whether or not the strategy switched.
    mLastIncome = mCurrentIncome;
    mCurrentIncome = 0;
}

void SLEconomist::addStatistics(const std::string& name, float amount)
{
    // A name the stock lacks throws here, before any of the three totals has changed.
    mResources.getResource(name) += amount;
    // The income is cut toward zero at each booking: with 10 booked, a further 0.9 leaves it at
    // 10, while the stock and the month's row gain the full 0.9.
    mCurrentIncome = static_cast<std::int32_t>(std::trunc(static_cast<double>(mCurrentIncome) + amount));
    mCurrentMonth[0].getResource(name) += amount;
}

bool SLEconomist::hasResources(const SLEconomicResources& cost) const
{
    for (const auto& [name, amount] : cost.getAmounts())
    {
        // The name is tested first because the lookup throws for an unknown one; a resource the
        // stock lacks counts as 0. A stock below 0 fails even a cost of 0 for that resource.
        const float held = mResources.hasResource(name) ? mResources.getResource(name) : 0.0f;
        if (held < amount)
            return false;
    }
    return true;
}

SLEconomicResources* SLEconomist::getMonthStatistics(std::int32_t month, std::size_t row)
{
    if (row >= STATISTICS_ROWS || (month != 0 && month != 1))
        return nullptr;
    // The pointer leads into this object's own rows, so writing through it changes the statistics,
    // and it must not outlive the economist.
    return month == 0 ? &mPreviousMonth[row] : &mCurrentMonth[row];
}

namespace
{
void saveEconomistRows(const ObjectAttributeRef& section, const char* name, const SLEconomist::MonthRows& rows)
{
    const ObjectAttributeRef node = getChildObject(section, name, true);
    // Rows are saved under their index, "0" to "9", so reordering the rows would change the
    // meaning of existing saves.
    for (std::size_t k = 0; k < rows.size(); ++k)
        rows[k].save(node, std::to_string(k));
}

void loadEconomistRows(const ObjectAttributeRef& section, const char* name, SLEconomist::MonthRows& rows)
{
    const ObjectAttributeRef node = getChildObject(section, name, false);
    if (!node)
        return;
    // A row absent from the save keeps what it held.
    for (std::size_t k = 0; k < rows.size(); ++k)
        rows[k].load(node, std::to_string(k));
}
}

bool SLEconomist::saveAll(const ObjectAttributeRef& section) const
{
    const ObjectAttributeRef node = getChildObject(section, SECTION, true);
    if (!node)
        return false;
    writeChildValue<StringAttribute>(node, "Strategy", mStrategy);
    writeChildValue<IntegerAttribute>(node, "LastIncome", mLastIncome);
    writeChildValue<IntegerAttribute>(node, "CurrentIncome", mCurrentIncome);
    // A failure from here on ends the save at once, but the values already written stay in the
    // node.
    if (!mResources.save(node, "Resources"))
    {
        economistLogLine("SLEconomist::saveAll () - can't save SLEconomicResources");
        return false;
    }
    mDayStart.save(node, "DayStart");
    mDailyBalance.save(node, "DailyBalance");
    writeChildValue<BooleanAttribute>(node, "MonthRolloverArmed", mMonthRolloverArmed);
    writeChildValue<IntegerAttribute>(node, "LastOilUpdate", static_cast<std::int32_t>(mLastOilUpdate));
    saveEconomistRows(node, "PrevBalance", mPreviousMonth);
    saveEconomistRows(node, "CurrentBalance", mCurrentMonth);
    if (!mTechnology->save(node))
    {
        economistLogLine("SLEconomist::saveAll () - can't save SLTechnology");
        return false;
    }
    if (!mProduction->save(node))
    {
        economistLogLine("SLEconomist::saveAll () - can't save SLProduction");
        return false;
    }
    return true;
}

bool SLEconomist::loadAll(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef node = section ? getChildObject(section, SECTION, false) : ObjectAttributeRef();
    if (!node)
        return false;
    // The present values serve as defaults, so a child missing from the save leaves its member
    // unchanged.
    mStrategy = readChildValue<StringAttribute>(node, "Strategy", mStrategy, false, "SLEconomist::loadAll");
    mLastIncome = readChildValue<IntegerAttribute>(node, "LastIncome", mLastIncome, false, "SLEconomist::loadAll");
    mCurrentIncome =
        readChildValue<IntegerAttribute>(node, "CurrentIncome", mCurrentIncome, false, "SLEconomist::loadAll");
    // The stock must load before the day's start, which falls back on it. If it fails, the
    // strategy and incomes have already been replaced, while the technologies and the production
    // queue are not read.
    if (!mResources.load(node, "Resources"))
    {
        economistLogLine("SLEconomist::loadAll () - can't load SLEconomicResources");
        return false;
    }
    // A save made before the day's start was kept starts the day from the
    // loaded stock.
    if (!mDayStart.load(node, "DayStart"))
        mDayStart = mResources;
    // The result is ignored: without this child the balance stays as it was.
    mDailyBalance.load(node, "DailyBalance");
    // An older save: the flag clear and the oil not yet recounted.
    mMonthRolloverArmed =
        readChildValue<BooleanAttribute>(node, "MonthRolloverArmed", false, false, "SLEconomist::loadAll");
    // The counter is saved as a signed integer, and the cast back restores the unsigned value.
    mLastOilUpdate = static_cast<std::uint32_t>(
        readChildValue<IntegerAttribute>(node, "LastOilUpdate", 0, false, "SLEconomist::loadAll"));
    loadEconomistRows(node, "PrevBalance", mPreviousMonth);
    loadEconomistRows(node, "CurrentBalance", mCurrentMonth);
    // A save without technologies still brings its production queue back.
    const bool technologyLoaded = mTechnology->load(node);
    if (!technologyLoaded)
        economistLogLine("SLEconomist::loadAll () - can't load SLTechnology");
    if (!mProduction->load(node))
    {
        economistLogLine("SLEconomist::loadAll () - can't load SLProduction");
        // The time of the last step is not known either: the first step
        // then counts one normal step, not the whole campaign so far.
        mProduction->setLastUpdate(std::numeric_limits<double>::quiet_NaN());
        return false;
    }
    // False here means that only the technologies failed; the stock, statistics and production
    // queue have been loaded.
    return technologyLoaded;
}
