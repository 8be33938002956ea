#include "SLEconomist.h"

#include "SLDateTime.h"
#include "SLFormation.h"
#include "SLLevelHost.h"
#include "SLMinuteLoop.h"
#include "SLPlayer.h"
#include "SLStrategist.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "ValueText.h"

namespace
{
const std::uint32_t FUEL_PERIOD = 60;
// The oil the panel shows follows the tanks at most this often.
const std::uint32_t OIL_RECOUNT_PERIOD = 60;
const std::size_t SHIPS_ROW = 2;
const std::size_t AIRCRAFT_ROW = 3;
}

// The local player's month: the rows roll over on the 1st, but only after a
// midnight of another day, so a campaign begun on the last day of a month
// keeps that day in the following month's rows.
void SLEconomist::updateMonth(std::uint32_t minute)
{
    if (minute % SLMinuteLoop::MINUTES_PER_DAY != 0 || isComputerPlayer() || theSLDateTime == nullptr)
        return;
    if (theSLDateTime->getDay() != 1)
    {
        mMonthRolloverArmed = true;
        return;
    }
    if (!mMonthRolloverArmed)
        return;
    mMonthRolloverArmed = false;
    mPreviousMonth = mCurrentMonth;
    mCurrentMonth = MonthRows();
}

std::pair<float, float> SLEconomist::collectFuelUsed()
{
    std::pair<float, float> used{0.0f, 0.0f};
    if (theSLUnitManager == nullptr)
        return used;
    for (const SLFormation* formation : mPlayer.getArmedForces().getFormations().getTargetsAs<SLFormation>())
        for (std::int32_t unitId : formation->getUnitsId())
            if (const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(unitId))
                (unit->getKind() == SLUnit::KIND_SHIP ? used.first : used.second) += unit->takeFuelUsed();
    return used;
}

void SLEconomist::bookFuelUsed()
{
    const auto [ships, aircraft] = collectFuelUsed();
    mCurrentMonth[SHIPS_ROW].getResource("Oil") += ships;
    mCurrentMonth[AIRCRAFT_ROW].getResource("Oil") += aircraft;
}

void SLEconomist::showDailyProfit() const
{
    std::string line = "Daily profit:";
    for (const auto& [name, amount] : mDailyBalance.getAmounts())
        line += "   " + name + ": " + formatFloat(amount);
    SLLevelHost::get()->logMessage(line);
}

void SLEconomist::recountOil(std::uint32_t minute)
{
    if (isComputerPlayer() || (mLastOilUpdate != 0 && minute - mLastOilUpdate <= OIL_RECOUNT_PERIOD))
        return;
    mLastOilUpdate = minute;
    mResources.getResource("Oil") = getTotalOil();
}

// Steps of the minute that keep the local player's statistics.
void SLEconomist::updateStatistics(std::uint32_t minute)
{
    updateMonth(minute);
    if (minute % FUEL_PERIOD == 0 && !isComputerPlayer())
        bookFuelUsed();
    recountOil(minute);
}
