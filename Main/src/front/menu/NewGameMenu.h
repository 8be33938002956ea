#pragma once

#include "DlgListener.h"
#include "ModalOverlay.h"
#include "TextConvert.h"

#include <set>
#include <string>

namespace QM
{
class CListBoxGuiElementNew;
}

// The single-player set-up: one of five game types, a nation and a
// difficulty, stored in the current profile on Start.  A campaign starts at
// once; the other types open their own menus.  The chosen type also tells
// the main-menu module whether the mission list opens again after a mission.
// The game-type menu makes it on first need and keeps it.  Main thread only.
class NewGameMenu : public ModalOverlay, public DlgListener
{
public:
    static constexpr const char* OVERLAY = "NewGame";
    static constexpr const char* START = "NewGame/Start";
    static constexpr const char* CANCEL = "NewGame/Cancel";
    static constexpr const char* TYPE_LIST = "NewGame/GameTypeList";
    static constexpr const char* NATION_LIST = "NewGame/NationsList";
    static constexpr const char* PICTURE = "NewGame/GamePict";
    static constexpr const char* DESCRIPTION = "NewGame/Desc";
    static constexpr const char* FLAG = "NewGame/NationFlag";
    static constexpr const char* PLAYER_NAME = "NewGame/PlayerName";
    static constexpr const char* PLAYER_SHADOW = "NewGame/PlayerNameShadow";
    static constexpr const char* EASY = "NewGame/Level/Easy";
    static constexpr const char* MEDIUM = "NewGame/Level/Medium";
    static constexpr const char* HARD = "NewGame/Level/Hard";
    static constexpr int TYPE_COUNT = 5;

    NewGameMenu();
    ~NewGameMenu() override;
    NewGameMenu(const NewGameMenu&) = delete;
    NewGameMenu& operator=(const NewGameMenu&) = delete;

    // ModalOverlay
    void actionPerformed(OgreExt::ActionEvent* event) override;
    Ogre::Overlay* getOverlay() override;
    // DlgListener: a later menu's start command closes this menu with it.
    void dialogClosed(const std::string& command) override;

    // The controls as the current profile left them.
    void refreshFromProfile();
    // The choices into the current profile, and the nation's music.
    void storeChoices();
    // Presses the named level button and releases the other two.
    void selectDifficulty(const std::string& button);
    void enableNations(bool on);
    void enableDifficulty(bool on);
    void showNationFlag();

    int getGameType() const { return mGameType; }
    int getNation() const { return mNation; }
    int getDifficulty() const { return mDifficulty; }

private:
    void gameTypeChosen();
    void start();
    void fillNations();
    void notYetAvailable(const std::string& what);
    static QM::CListBoxGuiElementNew* listOf(const char* name);

    int mNation = 0;
    int mGameType = 0;
    int mDifficulty = 1;
    std::set<std::string> mReported;
};
