#pragma once

#include "DlgListener.h"
#include "ModalOverlay.h"

#include <OgreExt/MouseMotionListener.h>

class NewGameMenu;

#include <memory>
#include <set>
#include <string>

// The game-type menu that New opens: Single, Host, Join and Cancel, with a
// picture that shows what the button under the mouse leads to.  Single opens
// the new-game menu; hosting and joining open their own menus.  It listens
// to the menus it opens and passes every other closing command on to the
// main menu, which is how a start command reaches the main-menu module.
// The main menu makes it on first need and keeps it.  Main thread only.
class SelectGameTypeMenu : public ModalOverlay, public DlgListener, public OgreExt::MouseMotionListener
{
public:
    static constexpr const char* OVERLAY = "SelectGameType";
    static constexpr const char* SINGLE = "SelectGameType/Single";
    static constexpr const char* HOST = "SelectGameType/Host";
    static constexpr const char* JOIN = "SelectGameType/Join";
    static constexpr const char* CANCEL = "SelectGameType/Cancel";
    static constexpr const char* PICTURE = "SelectGameType/CoolPicture";

    SelectGameTypeMenu();
    ~SelectGameTypeMenu() override;
    SelectGameTypeMenu(const SelectGameTypeMenu&) = delete;
    SelectGameTypeMenu& operator=(const SelectGameTypeMenu&) = delete;

    // ModalOverlay
    void actionPerformed(OgreExt::ActionEvent* event) override;
    Ogre::Overlay* getOverlay() override;
    // DlgListener
    void dialogClosed(const std::string& command) override;
    // MouseMotionListener: the picture follows the button under the mouse.
    void mouseMoved(OgreExt::MouseEvent* event) override;

    // Null until Single was first clicked.
    NewGameMenu* getNewGameMenu() const { return mNewGameMenu.get(); }

private:
    void openSingle();
    // A menu that comes with a later version: named in the log once.
    void notYetAvailable(const std::string& command);

    std::unique_ptr<NewGameMenu> mNewGameMenu;
    std::set<std::string> mReported;
};
