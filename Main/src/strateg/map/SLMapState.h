#pragma once

#include <string>

// Base of the strategic map's input states.  The map has exactly one current
// state; the module hands it the presses and releases of the left and right
// mouse buttons and calls it once a frame.  Every handler answers with the
// next state (new, owned by the caller, which passes it to the map) or null
// to stay.  (cx, cy) is the cursor's offset from the screen centre in
// frustum units, as the map's picking takes it.  Main thread only.
class SLMapState
{
public:
    virtual ~SLMapState();

    // When the state becomes current; a returned state replaces it at once.
    virtual SLMapState* onEnter();
    virtual SLMapState* update();
    virtual std::string getName() const = 0;
    virtual SLMapState* onLeftRelease(float cx, float cy);
    virtual SLMapState* onRightRelease(float cx, float cy);
    virtual SLMapState* onLeftPress(float cx, float cy);
    virtual SLMapState* onRightPress(float cx, float cy);
};

// Who holds the map's current input state: the strategic map.
class SLMapInput
{
public:
    virtual ~SLMapInput() = default;
    // Null when there is none.
    virtual SLMapState* getState() const = 0;
    // Takes the state (null changes nothing and answers false), enters it,
    // and deletes the one it replaces.
    virtual bool setState(SLMapState* state) = 0;
};
