#pragma once

// What a player's hands do in a running battle, through the same calls the
// interface makes: the tactical scripts' selection and order functions, a
// selection frame dragged with mouse events, and a click on a button of the
// action panel.  Used where a whole game runs, so that an order takes the
// path a real one takes (a network command in a network game).  WindowHands
// goes further: clicks, drags and keys enter through the window system's
// event queue and reach the game with its next frame, as a player's do.

#include "MouseEventScriptClass.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TLUIActionPanel.h"
#include "TLUserInterface.h"
#include "TacticLevelModule.h"

#include "PlayerInput.h"

#include "OgreExt/ButtonGuiElement.h"
#include "OgreExt/MouseEvent.h"

#include <OgreCamera.h>
#include <OgreRenderWindow.h>
#include <OgreVector.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace player_hands
{
inline void runScript(const std::string& code)
{
    ScriptManager::getSingleton().getCurrentContext()->doString(code);
}

// Where the point shows on the screen, 0..1 from the top left.
inline Ogre::Vector2 screenPlace(const Ogre::Camera& camera, const Ogre::Vector3& point)
{
    const Ogre::Vector3 clip = camera.getProjectionMatrix() * (camera.getViewMatrix() * point);
    return Ogre::Vector2((clip.x + 1.0f) * 0.5f, (1.0f - clip.y) * 0.5f);
}

// The selection frame's three handlers, called as the battle's mouse
// handlers call them: pressed at `from`, dragged, let go at `to`.  False
// when the game has no mouse events for its scripts.
inline bool dragSelectionFrame(const Ogre::Vector2& from, const Ogre::Vector2& to)
{
    if (theMouseEventScriptClass == nullptr)
        return false;
    const Ogre::Vector2 middle = (from + to) * 0.5f;
    const std::pair<const char*, Ogre::Vector2> steps[] = {
        {"tl_begin_selection", from}, {"tl_continue_selection", middle}, {"tl_end_selection", to}};
    for (const auto& [function, at] : steps)
    {
        OgreExt::MouseEvent event(nullptr, OgreExt::MouseEvent::MOUSE_PRESSED, 0, OgreExt::InputEvent::BUTTON0_MASK,
                                  at.x, at.y);
        const auto life = std::make_shared<int>(0);
        ScriptManager::getSingleton().getCurrentContext()->setGlobal(
            "event", theMouseEventScriptClass->makeEventObject(&event, life));
        runScript(std::string(function) + " (event)");
    }
    return true;
}

// The visible button of the action panel that does `action`, or null while
// the panel shows none (it follows the selection once the interface has
// been updated).
inline OgreExt::ButtonGuiElement* actionButton(const TacticLevelModule& level, const std::string& action)
{
    TLUserInterface* ui = level.getUserInterface();
    TLUIActionPanel* panel = ui != nullptr ? ui->getElementAs<TLUIActionPanel>("ActionPanel") : nullptr;
    if (panel == nullptr)
        return nullptr;
    for (int slot = 0; slot < TLUIActionPanel::SLOT_COUNT; ++slot)
    {
        OgreExt::ButtonGuiElement* button = panel->getGUIElement(slot);
        if (button != nullptr && button->isVisible() && panel->getButtonAction(button->getName()) == action)
            return button;
    }
    return nullptr;
}

// A left click on the button: pressed, released, clicked.
inline void click(OgreExt::ButtonGuiElement& button)
{
    for (int id : {OgreExt::MouseEvent::MOUSE_PRESSED, OgreExt::MouseEvent::MOUSE_RELEASED,
                   OgreExt::MouseEvent::MOUSE_CLICKED})
    {
        OgreExt::MouseEvent event(&button, id, 0, OgreExt::InputEvent::BUTTON0_MASK, 0.5f, 0.5f,
                                  OgreExt::InputEvent::BUTTON0_MASK, 1);
        button.processEvent(&event);
    }
}
// The staged game's mouse and keyboard at pixels of its window.  Between
// the steps of a drag, and before what a key does is looked at, the caller
// runs a frame.
class WindowHands
{
public:
    explicit WindowHands(const Ogre::RenderWindow& window) : mInput(int(window.getWidth()), int(window.getHeight()))
    {
    }

    void click(int x, int y, Uint8 button = SDL_BUTTON_LEFT) const
    {
        mInput.moveTo(x, y);
        mInput.button(true, button);
        mInput.button(false, button);
    }
    void press(int x, int y, Uint8 button = SDL_BUTTON_LEFT) const
    {
        mInput.moveTo(x, y);
        mInput.button(true, button);
    }
    void dragTo(int x, int y) const { mInput.moveTo(x, y); }
    // A motion of the mouse, as a view or a turret follows it.
    void moveBy(int dx, int dy) const { mInput.moveBy(dx, dy); }
    void release(Uint8 button = SDL_BUTTON_LEFT) const { mInput.button(false, button); }

    // Keys pressed in order and held, as for Ctrl+Shift+Z.
    void hold(std::initializer_list<SDL_Scancode> keys) const
    {
        for (const SDL_Scancode key : keys)
            mInput.key(true, key);
    }
    // Let go in the reverse order.
    void letGo(std::initializer_list<SDL_Scancode> keys) const
    {
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
            mInput.key(false, *it);
    }
    void tap(SDL_Scancode key) const { mInput.tap(key); }

private:
    PlayerInput mInput;
};
} // namespace player_hands
