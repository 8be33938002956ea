#pragma once

#include "OgreExt/InputSystem.h"

#include <SDL.h>

#include <cmath>

// A player's keyboard and mouse for a test of the whole game: every press,
// release and motion goes into SDL's event queue, as the window system hands
// it over, and reaches the game through its own input system with the next
// frame.  The mouse moves the way the game reads it, by relative motion, so
// the cursor lands where the game's own mouse factor puts it.  Nothing is
// called in the game.  Main thread only.
class PlayerInput
{
public:
    // The window's size in pixels turns pixel targets into motion.
    PlayerInput(int width, int height) : mWidth(width), mHeight(height) {}

    void key(bool down, SDL_Scancode code) const
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        push(event);
    }
    // A key struck and let go within one frame.
    void tap(SDL_Scancode code) const
    {
        key(true, code);
        key(false, code);
    }

    // Typed characters as the window system hands over text: one event,
    // however many characters it holds (fewer than 32 bytes of UTF-8).
    void text(const char* utf8) const
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
        push(event);
    }

    void moveBy(int dx, int dy) const
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.xrel = dx;
        event.motion.yrel = dy;
        push(event);
    }
    // The motion that takes the cursor from where the game has it now to
    // the pixel (x, y), within a pixel.
    void moveTo(int x, int y) const
    {
        const OgreExt::InputSystem* input = OgreExt::InputSystem::getSingletonPtr();
        if (input == nullptr)
            return;
        const float coef = OgreExt::InputSystem::getMouseMoveCoef();
        const float dx = (float(x) + 0.5f) / float(mWidth) - input->getCursorX();
        const float dy = (float(y) + 0.5f) / float(mHeight) - input->getCursorY();
        moveBy(int(std::lround(dx * float(mWidth) / coef)), int(std::lround(dy * float(mHeight) / coef)));
    }
    void button(bool down, Uint8 which = SDL_BUTTON_LEFT) const
    {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = which;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        push(event);
    }

    // Positive notches turn the wheel away from the player.
    void wheel(int notches) const
    {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = notches;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        push(event);
    }

private:
    static void push(SDL_Event& event) { SDL_PushEvent(&event); }

    int mWidth;
    int mHeight;
};
