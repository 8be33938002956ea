/*
 * Adding and removing a unit change the name-keyed map and also tell the unit which player did it,
 * while clearing and copying touch the map alone. Queries walk that map, so their results come out
 * in key order.
 */
#include "TLUnitSelection.h"

#include "TLUnit.h"
#include "TLUnitHost.h"

TLUnitSelection::TLUnitSelection(std::int32_t player) : mPlayerId(player) {}

TLUnitSelection::~TLUnitSelection() = default;

TLUnitSelection::TLUnitSelection(const TLUnitSelection& other) = default;

TLUnitSelection& TLUnitSelection::operator=(const TLUnitSelection& other) = default;

void TLUnitSelection::clear() { mUnits.clear(); }

void TLUnitSelection::add(const SharedRef<TLUnit>& unit)
{
    if (!unit)
        return;
    const TLUnitHost* host = TLUnitHost::get();
    const bool editor = host != nullptr && host->isEditorMode();
    // Only the storing is conditional; the call to select below runs for a refused airstrip too. A
    // different unit already held under the name is replaced.
    if ((unit->Flags & TLUnit::UF_AIRSTRIP) == 0 || editor)
        mUnits[unit->getNameRef()] = unit;
    unit->select(mPlayerId);
}

SharedRef<TLUnit> TLUnitSelection::find(const std::string& name) const
{
    const auto found = mUnits.find(name);
    return found != mUnits.end() ? found->second : SharedRef<TLUnit>();
}

void TLUnitSelection::remove(const std::string& name)
{
    const auto found = mUnits.find(name);
    if (found == mUnits.end())
        return;
    // The entry may hold the unit's last reference.
    const SharedRef<TLUnit> unit = found->second;
    unit->unselect(mPlayerId);
    mUnits.erase(found);
}

bool TLUnitSelection::hasUnitWithFlags(std::uint32_t mask) const
{
    for (const auto& [name, unit] : mUnits)
        if ((unit->Flags & mask) != 0)
            return true;
    return false;
}

void TLUnitSelection::getUnits(std::vector<SharedRef<TLUnit>>& out, std::int32_t player) const
{
    out.clear();
    const TLUnitHost* host = TLUnitHost::get();
    // Remapped before the filter, so in a cooperative game 100 also becomes 0 and yields side 0
    // alone, while 1 stays 1.
    if (host != nullptr && host->isCooperativeGame() && player != 1)
        player = 0;
    for (const auto& [name, unit] : mUnits)
        if (player == 100 || unit->getPlayerId() == player)
            out.push_back(unit);
}
