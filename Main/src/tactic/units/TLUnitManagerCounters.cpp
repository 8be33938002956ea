// Links between units, the losses of both sides and the frag and death
// counters, which network commands keep equal on every machine; the count
// of the local side's ships.

#include "Log.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <algorithm>

// Keeps the unit manager's running records: directed links between unit names, losses by template,
// and frags and deaths by player slot. A link is stored once under its source, and a source whose
// last link is removed loses its entry. Frags and deaths enter through sendFrag and sendDeath,
// which share sendCounter; it either sends a network command or falls back to addFrag and
// addDeath. These end in addCounter, which decides which slots receive the value.
void TLUnitManager::addLink(const std::string& from, const std::string& to)
{
    std::vector<std::string>& links = LinkBetweenUnits[from];
    if (std::find(links.begin(), links.end(), to) == links.end())
        links.push_back(to);
}

void TLUnitManager::removeLink(const std::string& from, const std::string& to)
{
    const auto it = LinkBetweenUnits.find(from);
    if (it == LinkBetweenUnits.end())
        return;
    std::vector<std::string>& links = it->second;
    links.erase(std::remove(links.begin(), links.end(), to), links.end());
    // An emptied list is dropped, so the map does not fill up with sources that link to nothing.
    if (links.empty())
        LinkBetweenUnits.erase(it);
}

void TLUnitManager::removeAllLinksFrom(const std::string& from) { LinkBetweenUnits.erase(from); }

// Links have a direction: one from A to B does not make B linked to A.
bool TLUnitManager::isLinked(const std::string& from, const std::string& to) const
{
    const auto it = LinkBetweenUnits.find(from);
    return it != LinkBetweenUnits.end() && std::find(it->second.begin(), it->second.end(), to) != it->second.end();
}

// Replaces the content of out, leaving it empty when the source has no links.
void TLUnitManager::getLinkedUnits(const std::string& from, std::vector<std::string>& out) const
{
    const auto it = LinkBetweenUnits.find(from);
    out = it != LinkBetweenUnits.end() ? it->second : std::vector<std::string>();
}

// The map is keyed by source, so the reverse question has to search all the lists.
void TLUnitManager::getUnitsLinkingTo(const std::string& to, std::vector<std::string>& out) const
{
    out.clear();
    for (const auto& [from, links] : LinkBetweenUnits)
        if (std::find(links.begin(), links.end(), to) != links.end())
            out.push_back(from);
}

// Counts planes and ships and ignores other units. Whatever does not belong to the local side,
// side 0 without a host, goes to the enemy's losses.
void TLUnitManager::addLoss(const TLUnit& unit)
{
    const bool plane = (unit.Flags & TLUnit::UF_IS_PLANE) != 0;
    if (!plane && !unit.isShip())
        return;
    const TLUnitHost* host = TLUnitHost::get();
    const std::int32_t side = host != nullptr ? host->getMySidePlayerNum() : 0;
    std::map<std::string, std::int32_t>& losses = unit.getPlayerId() == side ? PlayerLosses : EnemyLosses;
    ++losses[unit.TemplateName];
    // Both totals are created with the first loss, even the one that stays 0: a first lost ship
    // gives its template 1, Air 0 and Ship 1. The first reference stays valid because inserting
    // into a std::map moves no entries.
    std::int32_t& air = losses["Air"];
    std::int32_t& ship = losses["Ship"];
    // A ship that also counts as ground is listed under its template but adds to neither total.
    if (plane)
        ++air;
    else if (!unit.isGround())
        ++ship;
}

// Outside a cooperative game the value goes to one slot, and a slot out of range is ignored. In a
// cooperative game a value for side 0 is given to each human's slot, and other slots are ignored.
void TLUnitManager::addCounter(std::array<std::int32_t, PLAYER_SLOTS>& counters, std::int32_t slot,
                               std::int32_t value)
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr || !host->isCooperativeGame())
    {
        if (slot >= 0 && slot < PLAYER_SLOTS)
            counters[slot] += value;
        return;
    }
    // The humans of a cooperative game share side 0's score; description i
    // above 0 plays as player i + 1, past the computer's side 1.
    if (slot != 0)
        return;
    // The cap keeps the shifted index inside the array: the last description, PLAYER_SLOTS - 2,
    // lands in slot PLAYER_SLOTS - 1. With three humans, slots 0, 2 and 3 receive the value.
    const std::int32_t humans = std::min(host->getNetworkPlayerCount(), PLAYER_SLOTS - 1);
    for (std::int32_t description = 0; description < humans; ++description)
        counters[description == 0 ? 0 : description + 1] += value;
}

void TLUnitManager::addFrag(std::int32_t slot, std::int32_t value) { addCounter(Frags, slot, value); }

void TLUnitManager::addDeath(std::int32_t slot, std::int32_t value) { addCounter(Deaths, slot, value); }

// Numbers outside the ordinary slots, such as -1, read the last slot, the same one sendCounter
// writes them to.
std::int32_t TLUnitManager::getFrags(std::int32_t player) const
{
    return Frags[player >= 0 && player < PLAYER_SLOTS - 1 ? player : PLAYER_SLOTS - 1];
}

std::int32_t TLUnitManager::getDeaths(std::int32_t player) const
{
    return Deaths[player >= 0 && player < PLAYER_SLOTS - 1 ? player : PLAYER_SLOTS - 1];
}

// Settles the slot first, so that the command and the local count use the same one.
void TLUnitManager::sendCounter(bool frag, std::int32_t player, std::int32_t value)
{
    const std::int32_t slot = player >= 0 && player < PLAYER_SLOTS - 1 ? player : PLAYER_SLOTS - 1;
    TLUnitHost* host = TLUnitHost::get();
    const bool network = host != nullptr && host->hasNetClient() && !host->isMainMenuActive();
    if (network)
    {
        // The host alone speaks for every death, so that no kill counts twice.
        if (!host->isNetworkHost())
            return;
        const auto command = frag ? TLUnitHost::CounterCommand::ADD_FRAGS : TLUnitHost::CounterCommand::ADD_DEATH;
        // After a successful send the value is not added here, which would count it a second time
        // once the command is carried out. If sending fails, the host counts it locally.
        if (host->sendCounterCommand(command, static_cast<std::uint8_t>(slot), value))
            return;
    }
    if (frag)
        addFrag(slot, value);
    else
        addDeath(slot, value);
}

void TLUnitManager::sendFrag(std::int32_t player, std::int32_t value) { sendCounter(true, player, value); }

void TLUnitManager::sendDeath(std::int32_t player, std::int32_t value) { sendCounter(false, player, value); }

// Counts ships still in the fight: ground units, dead ships and those that have left the battle
// are excluded. Without a host the side is 0.
std::int32_t TLUnitManager::countMySideShips() const
{
    const TLUnitHost* host = TLUnitHost::get();
    const std::int32_t side = host != nullptr ? host->getMySidePlayerNum() : 0;
    return static_cast<std::int32_t>(std::count_if(mUnitsInNameOrder.begin(), mUnitsInNameOrder.end(),
                                                   [side](const TLUnit* unit) {
                                                       return unit->getPlayerId() == side && unit->isShip() &&
                                                              !unit->isGround() && !unit->isDead() &&
                                                              (unit->Flags & TLUnit::UF_LEFT_BATTLE) == 0;
                                                   }));
}
