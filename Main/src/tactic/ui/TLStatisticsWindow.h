#pragma once

#include "ModalOverlay.h"
#include "TLBattleLosses.h"

#include <string>
#include <utility>
#include <vector>

class TLUnit;

// The battle's statistics: it records every loss from the start of the
// battle (ships by name, aircraft by type, buildings and ground units by
// kind) and, when a mission script asks, shows the local side's losses and
// the others' in "TL/Statistics" until its OK button closes it.  The level
// makes it at activation and deletes it at deactivation; one instance,
// reached through theTLStatisticsWindow.  Main thread only.
class TLStatisticsWindow : public ModalOverlay
{
public:
    static constexpr const char* OVERLAY = "TL/Statistics";
    static constexpr const char* PLAYER_LOSSES = "TL/Statistics/PlayerLoses";
    static constexpr const char* ENEMY_LOSSES = "TL/Statistics/EnemyLoses";
    static constexpr const char* OK_BUTTON = "TL/Statistics/OK";
    static constexpr const char* MISSION_INFO = "TL/MissionInfo";

    using Reward = std::pair<std::string, std::string>;

    TLStatisticsWindow();
    ~TLStatisticsWindow() override;
    TLStatisticsWindow(const TLStatisticsWindow&) = delete;
    TLStatisticsWindow& operator=(const TLStatisticsWindow&) = delete;

    Ogre::Overlay* getOverlay() override;
    // Hides the window, hides the cursor again when it was hidden, resumes
    // a battle that ran when the window came, then runs the close script.
    void close(const std::string& command) override;
    // Fills both texts and shows the window modally; `closeScript` (Lua
    // code, may be empty) runs when it closes.
    virtual void showStatistics(const std::string& closeScript);
    bool isShown();

    // `cause` is one of TLLossCause.  Units other than aircraft, ships and
    // ground units are not recorded.
    void recordUnitLoss(const TLUnit& unit, int cause);
    // A destroyed building of the house template (its kind).
    void recordBuildingLoss(const std::string& houseTemplate, bool withCause);
    // Kept in order for the campaign; never shown.
    void addReward(const std::string& name, const std::string& text);
    void addKilledCommander(bool mySide, const StringW& rankAndName);

    StringW getLossesText(bool mySide) const;
    const TLBattleLosses& getLosses() const { return mLosses; }
    const std::vector<Reward>& getRewards() const { return mRewards; }

private:
    // The buildings belong to the local side's text when the local side
    // owns the battle's base, and to the others' text otherwise.
    static bool showsBuildings(bool mySide);
    static TLDamageTally countDamaged(bool mySide, bool withBuildings);

    TLBattleLosses mLosses;
    std::vector<Reward> mRewards;
    bool mCursorWasVisible = true;
    bool mWasPaused = false;
    std::string mCloseScript;
};

extern TLStatisticsWindow* theTLStatisticsWindow;
