#pragma once

// The "placer" part of the lock-step peer: a planner game of the sample
// fleet battle, grown to twelve ships and forty planes a side, in which both
// players deploy.  Every machine hands over the same tree with its own
// player as "MyPlayer", so the deployment at the start runs on each with the
// network game's limits.  The guest's player then works his placer as a
// player does: a destroyer row chosen and "add one" and "add all" clicked in
// one frame (the second command still carries the stock he saw), two of his
// destroyers selected and stored back, his selection turned in deploy mode.
// Every machine writes the same lines (what each side deployed, the stock,
// the turned ships' headings and the battle's digest after each command);
// what only the local player sees, his units list, goes to standard error.

#include "TLPlayerInterface.h"

#include "Attribute.h"
#include "BattlePlacer.h"
#include "BattlePlacerRecords.h"
#include "ObjectAttribute.h"
#include "QMCC.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TacticLevelModule.h"
#include "TextConvert.h"

#include "OgreExt/ButtonGuiElement.h"
#include "OgreExt/GuiManager.h"
#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace peer_placer
{
const char* const FLEET_BATTLE = QM_DATA_DIR "/modules/tl/sampleFleetBattle.xml";
const char* const DESTROYER = "Ships.SampleDestroyer.Prototype";

// Ships and planes waiting for each side: more of both than a network
// game's deployment lets in (8 and 35) for the first, whose planes stop the
// run before any ship; more ships alone for the second, whose ships then
// stand in the small formation of his area, none of his units having a
// formation slot there.
constexpr int SHIPS_PER_SIDE = 12;
constexpr int PLANES_OF_SIDE[] = {40, 0};
constexpr int DEPLOYING_PLAYERS = 2;

inline void addRecord(const ObjectAttributeRef& units, const std::string& name, const std::string& modification,
                      int player, int formation)
{
    const ObjectAttributeRef record = makeObjectAttribute(name);
    createChildAttribute(record, ATTR_STRING, "Modification")->fromString(modification);
    if (formation > 0)
        createChildAttribute(record, ATTR_INTEGER, "FormationId")->fromString(std::to_string(formation));
    createChildAttribute(record, ATTR_INTEGER, "PlayerId")->fromString(std::to_string(player));
    units->addChild(record);
}

// The fleet battle as the strategic level hands it to the machine of
// player `me`: the fleets filled up with cruisers and destroyers, and
// scouts flying alone for both sides.  Null when the sample is missing.
inline ObjectAttributeRef fleetBattleFor(int me)
{
    const ObjectAttributeRef info(QMCC::restoreObject(FLEET_BATTLE));
    if (!info || !getChildObject(info, "CommonInfo", false))
        return ObjectAttributeRef();
    getChildObject(info, "CommonInfo", false)->getChild("MyPlayer")->fromString("Player_" + std::to_string(me));
    const ObjectAttributeRef formations = getChildObject(info, "Formations", false);
    struct Fleet
    {
        int player;
        const char* formation;
        int formationId;
        const char* modification;
        int ships;    // in the sample already
    };
    for (const Fleet& fleet : {Fleet{0, "Formation_1", 1, "Ships.SampleCruiser.Prototype", 2},
                               Fleet{1, "Formation_3", 3, DESTROYER, 2}})
    {
        const std::string player = "Player_" + std::to_string(fleet.player);
        const ObjectAttributeRef units =
            getChildObject(getChildObject(getChildObject(formations, player, false), fleet.formation, false),
                           "Units", false);
        if (!units)
            return ObjectAttributeRef();
        for (int i = fleet.ships; i < SHIPS_PER_SIDE; ++i)
            addRecord(units, "Unit_" + player + "_Ship" + std::to_string(i), fleet.modification, fleet.player,
                      fleet.formationId);
        const ObjectAttributeRef scouts = getChildObject(getChildObject(info, "Scouts", true), player, true);
        scouts->removeChild("Unit_Scout");
        for (int i = 0; i < PLANES_OF_SIDE[fleet.player]; ++i)
            addRecord(scouts, "Unit_" + player + "_Scout" + std::to_string(i), "Airplanes.SampleFighter.Prototype",
                      fleet.player, 0);
    }
    return info;
}

class Deployers
{
public:
    static constexpr std::int32_t ADD_AT = 20;
    static constexpr std::int32_t SELECT_AT = 40;
    static constexpr std::int32_t STORE_AT = 50;
    static constexpr std::int32_t TURN_AT = 70;
    // Commands run some cycles after they were given.
    static constexpr std::int32_t SETTLED = 10;
    static constexpr float TURN_STEP = 0.4f;

    Deployers(TacticLevelModule& level, bool guest) : mLevel(level), mGuest(guest) {}

    // What this machine's player does after the cycle just run.
    bool play(std::int32_t cycle)
    {
        if (!mGuest)
            return true;
        if (cycle == ADD_AT)
        {
            // The second command carries the stock seen before the first runs.
            if (!chooseRow(DESTROYER))
                return false;
            std::cerr << "tactic_level_peer: add all sent with a stock of "
                      << placer().getUnitsQuantity(GUEST, DESTROYER) << std::endl;
            return press(BattlePlacer::ADD_BUTTON) && press(BattlePlacer::ADD_MULTI_BUTTON);
        }
        if (cycle == SELECT_AT || cycle == TURN_AT - SETTLED)
        {
            const std::vector<std::string> made = guestDestroyers();
            select(cycle == SELECT_AT ? std::vector<std::string>(made.end() - std::min<std::size_t>(2, made.size()),
                                                                  made.end())
                                      : made);
        }
        if (cycle == STORE_AT)
            return press(BattlePlacer::DELETE_BUTTON);
        if (cycle == TURN_AT)
            mLevel.sendRotateUnitsInDeployMode(true, false, TURN_STEP);
        return true;
    }

    // The lines both machines must write alike: each side's deployment once
    // it has run, and after each of the guest's commands the stock, his
    // destroyers' headings and the battle's digest.
    void write(std::ostream& output, std::int32_t cycle) const
    {
        if (cycle == ADD_AT + SETTLED || cycle == STORE_AT + SETTLED || cycle == TURN_AT - 1 ||
            cycle == TURN_AT + SETTLED)
            writeState(output, std::to_string(cycle));
    }
    void writeState(std::ostream& output, const std::string& label) const
    {
        for (int player = 0; player < DEPLOYING_PLAYERS; ++player)
            writeSide(output, label, player);
        output << label << " headings:";
        for (const std::string& name : guestDestroyers())
            output << " " << name << "=" << unit(name)->getOrientation().getYaw().valueRadians();
        output << "\n" << label << " digest:\n" << mLevel.battleDigest() << "\n";
    }

    // What this machine's own player sees: his units list, whenever it
    // changes.
    void look(std::int32_t cycle)
    {
        const std::string rows = listRows();
        if (rows == mShownRows)
            return;
        mShownRows = rows;
        std::cerr << "tactic_level_peer: units list after cycle " << cycle << ": " << rows << std::endl;
    }

private:
    static constexpr int GUEST = 1;

    BattlePlacer& placer() const { return *mLevel.getBattlePlacer(); }
    TLUnit* unit(const std::string& name) const { return mLevel.getUnitManager()->getUnit(name, false).get(); }

    // The units the player's records made, of a type (1 planes, 2 ships)
    // or of one modification, in the placer's order.
    std::vector<std::string> created(int player, std::int32_t type, const std::string& only = std::string(),
                                     bool standing = true) const
    {
        std::vector<std::string> names;
        for (const auto& [path, record] : placer().mDelayedUnitsByPlayer[static_cast<std::size_t>(player)])
            if (record->mIsCreated && record->getUnitType() == type && (only.empty() || path == only) &&
                (!standing || unit(record->getUnitName()) != nullptr))
                names.push_back(record->getUnitName());
        return names;
    }
    std::vector<std::string> guestDestroyers() const { return created(GUEST, 2, DESTROYER); }
    void writeSide(std::ostream& output, const std::string& label, int player) const
    {
        output << label << " player " << player << ": ships " << created(player, 2).size() << " planes "
               << created(player, 1).size() << " made " << created(player, 2, std::string(), false).size() << " "
               << created(player, 1, std::string(), false).size() << " stock";
        for (const auto& [path, count] : placer().mUnitsQuantityByPlayer[static_cast<std::size_t>(player)])
            output << " " << path << "=" << count;
        output << "\n";
    }

    std::string listRows() const
    {
        const QM::CListBoxGuiElementNew* list = placer().mUnitsList;
        std::string rows;
        for (int row = 0; list != nullptr && row < list->getItemCount(); ++row)
            rows += (row == 0 ? "" : "|") + utf16ToUtf8(list->getItem(row));
        return rows.empty() ? "-" : rows;
    }

    // The player clicks the row of the path in his units list.
    bool chooseRow(const std::string& path)
    {
        QM::CListBoxGuiElementNew* list = placer().mUnitsList;
        for (int row = 0; list != nullptr && row < list->getItemCount(); ++row)
            if (placer().mUnitsListKeys[list->getItem(row)] == path)
            {
                list->resetSelections();
                list->setSelectedItems({row});
                return true;
            }
        std::cerr << "tactic_level_peer: the units list has no row of " << path << ": " << listRows() << std::endl;
        return false;
    }
    static bool press(const char* name)
    {
        auto* button =
            dynamic_cast<OgreExt::ButtonGuiElement*>(OgreExt::GuiManager::getSingleton().findGuiElement(name));
        if (button == nullptr)
        {
            std::cerr << "tactic_level_peer: the placer shows no button " << name << std::endl;
            return false;
        }
        player_hands::click(*button);
        return true;
    }
    void select(const std::vector<std::string>& names)
    {
        const std::string me = std::to_string(mLevel.getMyPlayerNum());
        player_hands::runScript("tl_unselect_all (" + me + ")");
        for (const std::string& name : names)
            player_hands::runScript("tl_select_unit (" + me + ", '" + name + "')");
    }

    TacticLevelModule& mLevel;
    const bool mGuest;
    std::string mShownRows;
};
} // namespace peer_placer
