#pragma once

#include "DlgListener.h"
#include "ModalOverlay.h"

#include <memory>
#include <set>
#include <string>

class CreditsMenu;
class MainMenuModule;
class SelectGameTypeMenu;

// The main menu over the menu's background: New, Load, Option, Info,
// Credits and Exit, and the program's version.  It owns the dialogs its
// buttons open and listens to them: a dialog that closes with a start
// command closes the menu with it, which tells the module the level to
// start.  While the credits run, the other buttons do nothing.  Main thread
// only.
class MainMenu : public ModalOverlay, public DlgListener
{
public:
    static constexpr const char* OVERLAY = "MainMenu";
    static constexpr const char* NEW_BUTTON = "MainMenu/NewButton";
    static constexpr const char* LOAD_BUTTON = "MainMenu/LoadButton";
    static constexpr const char* SAVE_BUTTON = "MainMenu/SaveButton";
    static constexpr const char* OPTION_BUTTON = "MainMenu/OptionButton";
    static constexpr const char* INFO_BUTTON = "MainMenu/InfoButton";
    static constexpr const char* CREDITS_BUTTON = "MainMenu/CreditsButton";
    static constexpr const char* EXIT_BUTTON = "MainMenu/ExitButton";
    static constexpr const char* CREDITS_EXIT = "MainMenu/CreditsButtonExit";
    static constexpr const char* VERSION_TEXT = "MainMenu/CurrentVersion";
    static constexpr const char* PROFILE_TEXT = "MainMenu/CurrentProfile";
    static constexpr const char* VERSION = "1.6.3958";
    // The commands of the main menu's own keys (Escape and Enter).
    static constexpr const char* CLOSE_VISIBLE = "CloseVisibleWindow";
    static constexpr const char* OK_VISIBLE = "OkVisibleWindow";
    static constexpr const char* CONNECTION_FAILED = "MeetingRoom/ConnectionFailed";

    MainMenu();
    ~MainMenu() override;
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;

    void setModule(MainMenuModule* module) { mModule = module; }

    // ModalOverlay
    void actionPerformed(OgreExt::ActionEvent* event) override;
    Ogre::Overlay* getOverlay() override;
    // DlgListener: a dialog of the menu closed.
    void dialogClosed(const std::string& command) override;

    // Null until the credits were first shown.
    CreditsMenu* getCredits() const { return mCredits.get(); }
    bool areCreditsShown() const;
    // Null until New was first clicked.
    SelectGameTypeMenu* getGameTypeMenu() const { return mGameTypeMenu.get(); }
    // The text key of the network client's last error (none: connection lost).
    static std::string connectionFailureKey(int errorCode);

private:
    // True when the command was acted on.
    bool handleCommand(const std::string& command);
    void askExit();
    void showCredits();
    void showGameTypes();
    void closeCredits();
    void setBackTransparent(bool transparent);
    // A menu that comes with a later dialog: named in the log once.
    void notYetAvailable(const std::string& command);
    void reportConnectionFailure();
    static bool isBattleActivated();

    MainMenuModule* mModule = nullptr;
    std::unique_ptr<CreditsMenu> mCredits;
    std::unique_ptr<SelectGameTypeMenu> mGameTypeMenu;
    std::set<std::string> mReported;
};
