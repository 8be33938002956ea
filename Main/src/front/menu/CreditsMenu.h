#pragma once

#include "ModalOverlay.h"

class DlgListener;

// The credits: the missions' credits text on a panel that moves up the
// screen until it has passed its top.  The main menu opens it; the main-menu
// module scrolls it every frame.  Main thread only.
class CreditsMenu : public ModalOverlay
{
public:
    static constexpr const char* OVERLAY = "CreditsMenu";
    static constexpr const char* MAIN_PANEL = "CreditsMenu/MainPanel";
    static constexpr const char* MOVE_PANEL = "CreditsMenu/MovePanel";
    static constexpr const char* TEXT = "CreditsMenu/Text1";
    // Where the moving panel starts, and how fast it climbs (per second).
    static constexpr float START_TOP = 100.0f;
    static constexpr float SPEED = 20.0f;
    // What the text's height counts as without a moving panel: no scroll
    // ends before the player leaves.
    static constexpr float MISSING_HEIGHT = 1200.0f;

    CreditsMenu();

    Ogre::Overlay* getOverlay() override;
    // Puts the credits text in and shows the dialog without a modal grab.
    virtual void showCredits(DlgListener* listener);
    void showMenu(DlgListener* listener);
    // Moves the panel up by the elapsed time; false once it is wholly above
    // its origin.
    bool scroll(float seconds);
    bool isShown();
    float getScrollTop() const { return mScrollTop; }

private:
    float mScrollTop = START_TOP;
};
