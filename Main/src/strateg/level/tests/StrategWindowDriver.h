#pragma once

// A player at the strategic windows of the staged game: the mouse moved,
// pressed, dragged and turned, keys struck and held round a click, text
// typed, all through SDL's event queue into the game's own input with the
// frames that bring them in, as the game's loop renders them; and what the
// player sees, a picture of the window with probes of its pixels.  Nothing
// the input would reach is called.

#include "StrategStagedGame.h"

#include "PlayerInput.h"

#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>

#include <OgreImage.h>
#include <OgreOverlayElement.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <set>
#include <string>
#include <tuple>

class StrategWindowDriver
{
public:
    // Pixels, the right and bottom edges excluded.
    struct Rect
    {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        int centreX() const { return (left + right) / 2; }
        int centreY() const { return (top + bottom) / 2; }
        int area() const { return std::max(0, right - left) * std::max(0, bottom - top); }
    };

    explicit StrategWindowDriver(StrategStagedGame& game)
        : mGame(game), mWidth(int(game.application->getWindow()->getWidth())),
          mHeight(int(game.application->getWindow()->getHeight())), mInput(mWidth, mHeight)
    {
    }

    // False when a frame asked the loop to end.
    bool frames(int count = 1) const
    {
        bool goesOn = true;
        for (int i = 0; i < count; ++i)
            goesOn = Ogre::Root::getSingleton().renderOneFrame() && goesOn;
        return goesOn;
    }

    // Where the element was drawn last; empty for null.
    Rect rectOf(const Ogre::OverlayElement* element) const
    {
        if (element == nullptr)
            return Rect();
        auto* shown = const_cast<Ogre::OverlayElement*>(element);
        const float left = shown->_getDerivedLeft() * float(mWidth);
        const float top = shown->_getDerivedTop() * float(mHeight);
        return {int(std::lround(left)), int(std::lround(top)),
                int(std::lround(left + shown->_getWidth() * float(mWidth))),
                int(std::lround(top + shown->_getHeight() * float(mHeight)))};
    }
    Rect rectOf(const std::string& name) const { return rectOf(element(name)); }
    static Ogre::OverlayElement* element(const std::string& name)
    {
        OgreExt::GuiElement* found = OgreExt::GuiManager::getSingleton().findGuiElement(name);
        return found != nullptr ? found->getOverlayElement() : nullptr;
    }

    bool moveTo(int x, int y) const
    {
        mInput.moveTo(x, y);
        return frames();
    }
    bool moveToCentre(const Ogre::OverlayElement* target) const
    {
        const Rect rect = rectOf(target);
        return moveTo(rect.centreX(), rect.centreY());
    }
    bool moveToCentre(const std::string& name) const { return moveToCentre(element(name)); }

    // A press and release at the point with the keys held round them (each
    // key pressed a frame before and let go a frame after).
    bool click(int x, int y, std::initializer_list<SDL_Scancode> held = {}, Uint8 button = SDL_BUTTON_LEFT) const
    {
        bool goesOn = moveTo(x, y);
        for (SDL_Scancode key : held)
            mInput.key(true, key);
        goesOn = frames() && goesOn;
        mInput.button(true, button);
        goesOn = frames() && goesOn;
        mInput.button(false, button);
        goesOn = frames() && goesOn;
        for (SDL_Scancode key : held)
            mInput.key(false, key);
        return frames() && goesOn;
    }
    bool clickCentre(const Ogre::OverlayElement* target, std::initializer_list<SDL_Scancode> held = {},
                     Uint8 button = SDL_BUTTON_LEFT) const
    {
        const Rect rect = rectOf(target);
        return click(rect.centreX(), rect.centreY(), held, button);
    }
    bool rightClickCentre(const Ogre::OverlayElement* target) const
    {
        return clickCentre(target, {}, SDL_BUTTON_RIGHT);
    }

    // Pressed at the start, moved there in `steps` frames, let go at the end.
    bool drag(int fromX, int fromY, int toX, int toY, int steps = 5) const
    {
        bool goesOn = moveTo(fromX, fromY);
        mInput.button(true, SDL_BUTTON_LEFT);
        goesOn = frames() && goesOn;
        for (int step = 1; step <= steps; ++step)
            goesOn = moveTo(fromX + (toX - fromX) * step / steps, fromY + (toY - fromY) * step / steps) && goesOn;
        mInput.button(false, SDL_BUTTON_LEFT);
        return frames() && goesOn;
    }

    bool wheel(int notches) const
    {
        mInput.wheel(notches);
        return frames();
    }

    // A key held for a frame, as the polled keys need it.
    bool press(SDL_Scancode key) const
    {
        mInput.key(true, key);
        const bool goesOn = frames();
        mInput.key(false, key);
        return frames() && goesOn;
    }

    // Keys struck and let go within the coming frame, as a fast typist's
    // editing keys arrive; nothing is rendered.
    void tap(SDL_Scancode key, std::size_t times = 1) const
    {
        for (std::size_t i = 0; i < times; ++i)
            mInput.tap(key);
    }

    // The text the window system makes of the keys struck, as it hands it
    // over, in pieces of its event's size.
    bool type(const std::string& text) const
    {
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        const std::size_t piece = sizeof(typed.text.text) - 1;
        for (std::size_t at = 0; at < text.size(); at += piece)
        {
            const std::string part = text.substr(at, piece);
            std::copy(part.begin(), part.end(), typed.text.text);
            typed.text.text[part.size()] = '\0';
            SDL_PushEvent(&typed);
        }
        return frames();
    }

    // Kept in the stage's screenshots folder as `name` for a look by eye.
    Ogre::Image savePicture(const std::string& name) const { return mGame.savePicture(name); }

    // Pixels within `tolerance` of the colour on every channel.
    static int countPixels(const Ogre::Image& picture, const Ogre::ColourValue& colour, const Rect& rect,
                           float tolerance = 0.05f)
    {
        int count = 0;
        forEachPixel(picture, rect, [&](const Ogre::ColourValue& seen) {
            if (std::abs(seen.r - colour.r) <= tolerance && std::abs(seen.g - colour.g) <= tolerance
                && std::abs(seen.b - colour.b) <= tolerance)
                ++count;
        });
        return count;
    }
    // How many different colours the rectangle holds: 1 for a flat fill.
    static int countColours(const Ogre::Image& picture, const Rect& rect)
    {
        std::set<std::tuple<int, int, int>> colours;
        forEachPixel(picture, rect, [&](const Ogre::ColourValue& seen) {
            colours.emplace(int(std::lround(seen.r * 255)), int(std::lround(seen.g * 255)),
                            int(std::lround(seen.b * 255)));
        });
        return int(colours.size());
    }

    int width() const { return mWidth; }
    int height() const { return mHeight; }

private:
    template <class Visit>
    static void forEachPixel(const Ogre::Image& picture, const Rect& rect, Visit visit)
    {
        for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, int(picture.getHeight())); ++y)
            for (int x = std::max(rect.left, 0); x < std::min(rect.right, int(picture.getWidth())); ++x)
                visit(picture.getColourAt(std::size_t(x), std::size_t(y), 0));
    }

    StrategStagedGame& mGame;
    int mWidth;
    int mHeight;
    PlayerInput mInput;
};
