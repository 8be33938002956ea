// The sub-unit tree of a unit: mounting, walking, flags and owner of the
// whole tree, and the class a unit counts as when targets are chosen.

#include "TLUnit.h"

#include "Log.h"
#include "TLGroupManager.h"
#include "TLPlayerUnits.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitPlayerSlots.h"
#include "TLUnitTemplateInfo.h"

#include <OgreException.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <array>

void TLUnit::addSubUnit(TLUnit* unit)
{
    if (unit == nullptr)
        return;
    // An airfield carried by another unit is picked through its carrier.
    if ((unit->Flags & UF_AIRSTRIP) != 0)
        unit->Flags &= ~UF_SELECTABLE;
    // A unit is listed once, by the one carrier it names: a unit going
    // leaves only that carrier's list, so a second entry, here or on a
    // carrier it left, would outlive it.  A modification applied again to
    // a unit that already carries its guns mounts the same guns again.
    if (unit->Parent != nullptr && unit->Parent != this)
    {
        std::vector<TLUnit*>& former = unit->Parent->SubUnits;
        former.erase(std::remove(former.begin(), former.end(), unit), former.end());
    }
    if (std::find(SubUnits.begin(), SubUnits.end(), unit) == SubUnits.end())
        SubUnits.push_back(unit);
    unit->setParent(this);
    unit->setPlayerId(getPlayerId(), true);
}

TLUnit* TLUnit::getSubUnit(const std::string& slotName) const
{
    if (slotName.empty())
        return nullptr;
    for (TLUnit* unit : SubUnits)
        if (unit != nullptr && unit->SlotName == slotName)
            return unit;
    return nullptr;
}

TLUnit* TLUnit::getTopParent() const
{
    TLUnit* top = Parent;
    while (top != nullptr && top->Parent != nullptr)
        top = top->Parent;
    return top;
}

TLUnit* TLUnit::getRootUnit(bool nullWhenTop)
{
    TLUnit* top = getTopParent();
    if (top != nullptr)
        return top;
    return nullWhenTop ? nullptr : this;
}

void TLUnit::removeSubUnit(TLUnit* unit)
{
    for (TLUnit* sub : SubUnits)
    {
        if (sub == nullptr || (unit != nullptr && sub != unit))
            continue;
        Ogre::SceneNode* node = sub->mRootUnitNode;
        if (node != nullptr && node->getParent() != nullptr)
        {
            try
            {
                node->getParent()->removeChild(node->getName());
            }
            catch (const Ogre::Exception&)
            {
                logError("TLUnit::removeSubUnit", " cannot remove child");
            }
        }
        sub->mRootNode = nullptr;
        sub->setParent(nullptr);
        // Only the unit mounted here leaves: one taken out of the battle
        // before may have passed its name to a unit built since.
        if (unit == nullptr && theTLUnitManager != nullptr &&
            theTLUnitManager->getUnit(sub->getNameRef()).get() == sub)
            theTLUnitManager->remove(sub->getNameRef());
    }
    if (unit == nullptr)
        SubUnits.clear();
    else
        SubUnits.erase(std::remove(SubUnits.begin(), SubUnits.end(), unit), SubUnits.end());
}

std::vector<TLUnit*>& TLUnit::getAllSubUnits(std::vector<TLUnit*>& list, const SubUnitTest& test)
{
    for (TLUnit* sub : SubUnits)
        if (sub != nullptr)
            sub->getAllSubUnits(list, test);
    if (test(*this))
        list.push_back(this);
    return list;
}

std::vector<TLUnit*> TLUnit::getAirstrips()
{
    std::vector<TLUnit*> airstrips;
    return getAllSubUnits(airstrips, [](const TLUnit& unit) { return (unit.Flags & UF_AIRSTRIP) != 0; });
}

void TLUnit::collectSubUnits(std::vector<TLUnit*>& list) const
{
    list.insert(list.end(), SubUnits.rbegin(), SubUnits.rend());
    for (const TLUnit* sub : SubUnits)
        if (sub != nullptr)
            sub->collectSubUnits(list);
}

void TLUnit::setFlags(std::uint32_t bits) { setFlagBits(bits, true); }

void TLUnit::resetFlags(std::uint32_t bits) { setFlagBits(bits, false); }

void TLUnit::setFlagBits(std::uint32_t bits, bool on)
{
    Flags = on ? (Flags | bits) : (Flags & ~bits);
    for (TLUnit* sub : SubUnits)
        if (sub != nullptr)
            sub->setFlagBits(bits, on);
}

bool TLUnit::hasFlagsInTree(std::uint32_t bits) const
{
    if ((Flags & bits) != 0)
        return true;
    return std::any_of(SubUnits.begin(), SubUnits.end(),
                       [bits](const TLUnit* sub) { return sub != nullptr && sub->hasFlagsInTree(bits); });
}

void TLUnit::setFoolKoef(float koef)
{
    FoolKoef = koef;
    for (TLUnit* sub : SubUnits)
        if (sub != nullptr)
            sub->setFoolKoef(koef);
}

void TLUnit::setPlayerId(std::int32_t player, bool registerUnit)
{
    if (player == PlayerID)
        return;
    // Orders given by the old owner are not the new owner's.
    stopAttackPosition(false);
    attackUnit(nullptr, false);
    TLUnitManager* manager = theTLUnitManager;
    if (registerUnit && manager != nullptr && (isShip() || (Flags & UF_IS_PLANE) != 0))
    {
        manager->getPlayerUnits(PlayerID)->removeUnit(this);
        TLGroupManager* oldGroups = manager->getPlayerGroupManager(PlayerID);
        const std::int32_t group = GroupID;
        if (oldGroups != nullptr && group >= 0)
            leaveGroup(oldGroups);
        // A list hands over any unit of another owner itself; the unit's
        // own id changes only after its sub-units have moved (below).
        const std::int32_t oldPlayer = PlayerID;
        PlayerID = player;
        manager->getPlayerUnits(player)->addUnit(this);
        PlayerID = oldPlayer;
        TLGroupManager* newGroups = manager->getPlayerGroupManager(player);
        if (newGroups != nullptr && group >= 0)
            setGroupID(newGroups, group);
    }
    for (TLUnit* sub : SubUnits)
        if (sub != nullptr)
            sub->setPlayerId(player, true);
    PlayerID = player;
    // Searches pass over units by the player their grid place notes.
    if (manager != nullptr)
        manager->getUnitGrid().notePlayer(this);
}

bool TLUnit::isMine() const
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && getPlayerId() == host->getMySidePlayerNum();
}

void TLUnit::setIsTarget(bool on)
{
    IsTarget = on;
    setFlagBits(UF_INACTIVE, on);
    setFlagBits(UF_UPDATEABLE, !on);
    if (!on)
        return;
    attackUnit(nullptr, true);
    stopAttackPosition(true);
}

namespace
{
// The seat of a unit that a player may fly or command; its owner while no
// seat table is installed.
std::int32_t seatPlayerOf(const TLUnit& unit)
{
    const TLUnitPlayerSlots* slots = TLUnitPlayerSlots::get();
    if (slots == nullptr)
        return unit.getPlayerId();
    return (unit.Flags & TLUnit::UF_IS_PLANE) != 0 ? slots->getPlanePlayerSlot(unit) : slots->getShipPlayerSlot(unit);
}
}

std::int32_t TLUnitPlayerSlots::planeSlotOf(const TLUnit& unit)
{
    return msSlots != nullptr ? msSlots->getPlanePlayerSlot(unit) : unit.getPlayerId();
}

std::int32_t TLUnit::getControllingPlayer() const
{
    const TLUnit* top = getTopParent();
    // A gun is manned from the seat of what carries it.
    if (isCannon() && top != nullptr)
        return seatPlayerOf(*top);
    const TLUnitPlayerSlots* slots = TLUnitPlayerSlots::get();
    if ((Flags & UF_PLAYER_FLOWN) != 0 && slots != nullptr)
        return slots->getPlanePlayerSlot(*this);
    return getPlayerId();
}

bool TLUnit::isControlledLocally() const
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr || !host->isNetworkPlay())
        return true;
    if (getPlayerId() != host->getMySidePlayerNum())
        return false;
    // Only a lobby's game seats players in particular aircraft and ships.
    if (!host->hasNetworkGameDescription())
        return true;
    if ((Flags & UF_IS_PLANE) != 0 && seatPlayerOf(*this) != host->getMyPlayerNum())
        return false;
    const TLUnit* top = getTopParent();
    if (isCannon() && top != nullptr && (top->Flags & UF_PLAYER_FLOWN) != 0)
        return seatPlayerOf(*top) == host->getMyPlayerNum();
    return true;
}

std::int32_t TLUnit::getUnitClass() const
{
    const TLUnitTemplateInfo* info = getTemplateParams();
    if (info == nullptr)
        return 0;
    struct IconClass
    {
        const char* icon;
        std::int32_t unitClass;
    };
    // Compared as written: the class follows the data's exact spelling.
    static const IconClass CLASSES[] = {
        {"Fighter", 0},   {"Bomber", 1},  {"Pikir", 1},    {"TorpedoBomber", 1}, {"Scout", 2},
        {"Cruiser", 5},   {"Esminec", 5}, {"Avianosec", 3}, {"Linkor", 4},       {"Submarine", 6},
        {"Transport", 7},
    };
    for (const IconClass& entry : CLASSES)
        if (info->Icon == entry.icon)
            return entry.unitClass;
    return 0;
}

void TLUnit::filterTargetsByPriority(const std::vector<TLUnit*>& candidates, std::vector<TLUnit*>& out) const
{
    if (candidates.empty())
        return;
    out.clear();
    if (isPriorityTargetsUniform())
        return;
    std::array<std::vector<TLUnit*>, PRIORITY_COUNT> buckets;
    for (TLUnit* candidate : candidates)
        buckets[static_cast<std::size_t>(candidate->getUnitClass())].push_back(candidate);
    const TLUnit* top = getTopParent();
    std::array<std::uint8_t, PRIORITY_COUNT> priorities{};
    (top != nullptr ? top : this)->getPriorityTargets(priorities.data());
    int level = *std::max_element(priorities.begin(), priorities.end());
    // The lowest priority lets every class through, so this ends.
    while (out.empty() && level >= 0)
    {
        for (std::size_t c = 0; c < buckets.size(); ++c)
            if (priorities[c] >= level)
                out.insert(out.end(), buckets[c].begin(), buckets[c].end());
        --level;
    }
}

void TLUnit::setSubUnitsUpdateInterval(float interval)
{
    for (TLUnit* sub : SubUnits)
        if (sub != nullptr)
            sub->UpdateInterval = interval;
}

void TLUnit::activateSubUnits()
{
    if (CountCadrsToDisableActiveSubunits <= 0)
        setSubUnitsUpdateInterval(0.02f);
    CountCadrsToDisableActiveSubunits = 50;
}

bool TLUnit::canAttackSubmarines() const
{
    for (const TLUnit* unit : SubUnits)
    {
        if (unit == nullptr || unit->isDead() || !unit->isCannon())
            continue;
        const TLUnitTemplateInfo* info = unit->getTemplateParams();
        if (info != nullptr && info->CanThrowDeepBomb)
            return true;
    }
    return false;
}
