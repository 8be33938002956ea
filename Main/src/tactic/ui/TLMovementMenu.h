#pragma once

#include "OgreExt/ActionListener.h"
#include "OgreExt/ScrollListener.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Ogre
{
class Overlay;
}
namespace OgreExt
{
class GuiElement;
class ScrollBarGuiElement;
}

class NetDataChunk;
class TLUnit;

// The small menu shown while the player holds Alt with units of his own
// selected: a bar for the speed, a bar for the flying height and three
// buttons that level, raise to the maximum or raise to a cruising speed.
// Every choice becomes a command (kind 14) for the units of the commanding
// player, run on every machine.  At most one exists; the level makes it
// when a battle starts and deletes it when the battle ends.  Main thread
// only.
class TLMovementMenu : public OgreExt::ActionListener, public OgreExt::ScrollListener
{
public:
    static constexpr std::uint16_t COMMAND_KIND = 14;
    static constexpr const char* OVERLAY = "TL/MovementMenu";
    static constexpr const char* HEIGHT_BAR = "TL/MovementMenu/ScrollBar/Height";
    static constexpr const char* SPEED_BAR = "TL/MovementMenu/ScrollBar/Velo";
    static constexpr const char* LEVEL_BUTTON = "TL/MovementMenu/Button/Level";
    static constexpr const char* MAX_BUTTON = "TL/MovementMenu/Button/Max";
    static constexpr const char* SELF_BUTTON = "TL/MovementMenu/Button/Self";
    enum SubKind : std::uint32_t
    {
        LEVEL_SPEED = 0,
        MAX_SPEED = 1,
        OWN_SPEED = 2,
        SET_HEIGHT = 3,
        SET_SPEED = 4
    };

    // Hidden; listens to its buttons and bars (logged when the overlays
    // lack one).
    TLMovementMenu();
    ~TLMovementMenu() override;
    TLMovementMenu(const TLMovementMenu&) = delete;
    TLMovementMenu& operator=(const TLMovementMenu&) = delete;

    static TLMovementMenu* get() { return msMenu; }

    // True: works the ranges out of the local player's selection and shows
    // the menu; false hides it.
    void update(bool show);
    void setRanges(float lowestSpeed, float currentSpeed, float highestSpeed, float lowHeight, float currentHeight,
                   float highHeight, float middleHeight, bool allShips, bool allSubmarines, bool allAircraft);
    bool isShown() const;
    // A global script function told of every new height band, on the
    // scrolling machine only; empty for none.
    void setHeightScript(const std::string& function) { mHeightScript = function; }
    const std::string& getHeightScript() const { return mHeightScript; }

    void actionPerformed(OgreExt::ActionEvent* event) override;
    void scrollPerformed(OgreExt::ScrollEvent* event) override;

    // The operations, each for `player` on the units of his selection that
    // he owns.
    static void letLevelVeloSelectedUnits(std::int32_t player);
    static void letMaxVeloSelectedUnits(std::int32_t player);
    static void letOwnVeloSelectedUnits(std::int32_t player);
    static void letSetHeightSelectedUnits(std::int32_t player, float height);
    static void letSetVeloSelectedUnits(std::int32_t player, float speed);

    // The payload of kind 14: the value's bits, then the sub-kind.
    static void writeCommand(NetDataChunk& chunk, std::uint8_t player, float value, std::uint32_t subKind);
    // What runs a received command; null with `error` for a payload no
    // sender writes (short, or a value that is no number).  A sub-kind
    // outside 0 to 4 runs nothing and logs nothing.
    static std::function<void()> onCommandFromNet(const NetDataChunk& chunk, std::string& error);

private:
    static std::vector<TLUnit*> ownedSelection(std::int32_t player);
    // The sender rule: nothing while the main menu shows the battle to a
    // client; the command layer otherwise, or at once without one.
    void issue(std::uint32_t subKind, float value);
    void showHeightControls(bool show);
    void setCaption(const char* element, float value);
    void placeHeightMark(float heightPosition, float currentHeight);

    Ogre::Overlay* mOverlay = nullptr;
    OgreExt::ScrollBarGuiElement* mHeightBar = nullptr;
    OgreExt::ScrollBarGuiElement* mSpeedBar = nullptr;
    std::vector<OgreExt::GuiElement*> mButtons;
    float mLowestSpeed = 200.0f;
    float mCurrentSpeed = 400.0f;
    float mHighestSpeed = 600.0f;
    float mLowHeight = 0.0f;
    float mHighHeight = 2000.0f;
    float mMiddleHeight = 0.0f;
    std::string mHeightScript;

    static inline TLMovementMenu* msMenu = nullptr;
};
