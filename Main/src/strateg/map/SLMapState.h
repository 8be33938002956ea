#pragma once

#include <memory>
#include <string>

// One input state of the strategic map.  The module hands the current state
// every press and release of the left and right buttons, with the cursor's
// offset from the screen centre in frustum units, and calls it once a frame;
// each call answers with the state that replaces it, or null to stay.  The
// map owns the current state and deletes a state when it is replaced.  Main
// thread only.
class SLMapState
{
public:
    virtual ~SLMapState() = default;

    // Run when the state becomes current; a returned state replaces it at
    // once, without its own onEnter.
    virtual std::unique_ptr<SLMapState> onEnter() { return nullptr; }
    virtual std::unique_ptr<SLMapState> update() { return nullptr; }
    virtual std::string getName() const = 0;
    virtual std::unique_ptr<SLMapState> onLeftRelease(float cx, float cy)
    {
        (void)cx;
        (void)cy;
        return nullptr;
    }
    virtual std::unique_ptr<SLMapState> onRightRelease(float cx, float cy)
    {
        (void)cx;
        (void)cy;
        return nullptr;
    }
    virtual std::unique_ptr<SLMapState> onLeftPress(float cx, float cy)
    {
        (void)cx;
        (void)cy;
        return nullptr;
    }
    virtual std::unique_ptr<SLMapState> onRightPress(float cx, float cy)
    {
        (void)cx;
        (void)cy;
        return nullptr;
    }
};
