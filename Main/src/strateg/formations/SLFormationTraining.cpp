/*
 * Pays for and carries out one step of training for a formation's units. The money comes from the
 * owning player's economist, the oil and ammunition from the stores of the base where the root
 * formation stands. `trainUnits` reads the three balances into an array and `trainEachUnit` draws
 * that array down unit by unit. Afterwards `trainUnits` books the difference between before and
 * after, so the stores are touched once per call and not once per unit. `baseAllowsTraining` is a
 * separate check of whether a base has the buildings for an activity.
 */
#include "SLFormation.h"

#include "CargoHold.h"
#include "SLBase.h"
#include "SLBaseBuilder.h"
#include "SLBaseManager.h"
#include "SLEconomicResources.h"
#include "SLEconomist.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLUnit.h"

#include <algorithm>
#include <array>

namespace
{
// Money, oil and ammunition, as the expense table's columns.
using TrainingCosts = std::array<float, 3>;
constexpr std::size_t TRAINING_STATISTICS_ROW = 8;

// Sums expense × men taught × days over the kinds of men, once per column. With an expense of 2
// for a kind that has 10 men at level 0 and 5 at level 1, half a day adds 2 × 15 × 0.5 = 15.
TrainingCosts unitTrainingCosts(const SLMen& men, int training, float days)
{
    TrainingCosts costs{};
    for (int kind = 0; kind < SLMen::KINDS; ++kind)
    {
        // Only Recruits and Prepared men are taught.
        const float taught = static_cast<float>(men.getMen(kind, 0) + men.getMen(kind, 1));
        for (std::size_t column = 0; column < costs.size(); ++column)
            costs[column] += SLMen::getTrainingExpense(training, kind, static_cast<int>(column)) * taught * days;
    }
    return costs;
}
}

bool SLFormation::trainUnits(const std::string& training, float minutes)
{
    const SLFormation* root = getRootFormation();
    SLBase* base = root != nullptr && root->getBaseId() != -1 && theSLBaseManager != nullptr
                       ? theSLBaseManager->getBase(root->getBaseId())
                       : nullptr;
    // Without a base the result is false; the later early exits return true, though they too train
    // nobody and charge nothing.
    if (base == nullptr)
        return false;
    CargoHold* liquid = base->getCargoStore(CargoHold::LIQUID);
    CargoHold* dry = base->getCargoStore(CargoHold::DRY);
    if (liquid == nullptr || dry == nullptr)
        return true;
    const bool hasOil = liquid->find("Resources", "Oil") != nullptr;
    const bool hasAmmo = dry->find("Ammos", "Ammo") != nullptr;
    if (!hasOil && !hasAmmo)
        return true;
    SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(getPlayerId()) : nullptr;
    if (owner == nullptr)
        return true;
    const float moneyBefore = owner->getEconomist().getResources().getResource("Money");
    const float oilBefore = liquid->getAmount("Resources", "Oil");
    const float ammoBefore = dry->getAmount("Ammos", "Ammo");
    // Training may not start below the base's ammunition reserve: with a reserve of 100, a store
    // of 80 trains nobody, while exactly 100 does.
    if (base->getAmmoReserve() > ammoBefore)
        return true;
    // A working copy: the real balances stay as they are until all units have been handled, and
    // what was spent is before minus left.
    TrainingCosts left{moneyBefore, oilBefore, ammoBefore};
    const bool goesOn = trainEachUnit(training, minutes, left);
    const float moneySpent = moneyBefore - left[0];
    const float oilSpent = oilBefore - left[1];
    if (SLEconomicResources* statistics = owner->getEconomist().getMonthStatistics(1, TRAINING_STATISTICS_ROW))
    {
        statistics->getResource("Money") += moneySpent;
        if (hasOil)
            statistics->getResource("Oil") += oilSpent;
    }
    owner->getEconomist().getResources().getResource("Money") = left[0];
    liquid->take("Resources", "Oil", oilSpent);
    dry->take("Ammos", "Ammo", ammoBefore - left[2]);
    return goesOn;
}

bool SLFormation::trainEachUnit(const std::string& training, float minutes, std::array<float, 3>& left)
{
    // 1440 minutes make a day, so 720 minutes cost half a day's expense; `trainStep` below gets
    // the same time in hours, here 12.
    const float days = minutes * (1.0f / 1440.0f);
    const int index = SLMen::getTrainingIndex(training);
    const std::string status = "IDS_" + training + "Training";
    const bool everyone = training == "Battle";
    bool goesOn = false;
    for (const SharedRef<SLUnit>& unit : lookUpAllUnits())
    {
        if (!everyone && unit->getStatus() != status)
            continue;
        // Worked out before `trainStep`, so the step is charged for the men as they stood when it
        // began.
        const TrainingCosts costs = unitTrainingCosts(unit->getMen(), index, days);
        for (std::size_t column = 0; column < costs.size(); ++column)
            goesOn = goesOn || left[column] < costs[column];
        if (unit->getMen().trainStep(training, minutes * 0.016666668f))
            goesOn = true;
        else
            unit->setStatus("");
        // Clamped at zero, so the caller never books more than there was: with 5 left and a cost
        // of 8, the column ends at 0 and 5 counts as spent.
        for (std::size_t column = 0; column < costs.size(); ++column)
            left[column] = std::max(0.0f, left[column] - costs[column]);
    }
    return goesOn;
}

// Activities other than shooting and hard training pass without a look at the base, even when
// there is none. Those two need at least one shooting range, so a missing base refuses them.
bool SLFormation::baseAllowsTraining(std::int32_t baseId, std::uint32_t activity)
{
    if (activity != ActivityShootingTraining && activity != ActivityHardTraining)
        return true;
    const SLBase* base = theSLBaseManager != nullptr ? theSLBaseManager->getBase(baseId) : nullptr;
    if (base == nullptr || base->getBuilder().getBuildingCount("ShootingRange") <= 0)
        return false;
    // Hard training needs a range that has been upgraded at least once.
    return activity != ActivityHardTraining || base->getBuilder().getUpgradeLevel("ShootingRange") > 0;
}
