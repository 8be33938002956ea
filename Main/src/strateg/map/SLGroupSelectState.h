#pragma once

#include "SLMapState.h"

#include <OgreVector.h>

namespace Ogre
{
class OverlayContainer;
}

// "GroupSelect": the selection frame dragged from a left press on empty
// map.  Each frame it selects the local player's formations inside the
// frame (adding to the selection while Shift is down); the left release
// hands the selection to "FishSelected".  Leaving plays the select sound of
// each kind of formation selected once.
class SLGroupSelectState : public SLMapState
{
public:
    static constexpr const char* NAME = "GroupSelect";
    static constexpr const char* FRAME_ELEMENT = "SL/SelectionFrame";
    static constexpr const char* FRAME_TEMPLATE = "SL/Templates/GUI/SelectionFrame";

    SLGroupSelectState(float cx, float cy);
    ~SLGroupSelectState() override;

    std::string getName() const override { return NAME; }
    SLMapState* update() override;
    SLMapState* onLeftRelease(float cx, float cy) override;

    const Ogre::Vector3& getStartPoint() const { return mStart; }

private:
    void createFrame();
    void destroyFrame();
    void placeFrame(const Ogre::Vector3& first, const Ogre::Vector3& second);
    SLMapState* step(float cx, float cy);

    Ogre::Vector3 mStart;
    Ogre::OverlayContainer* mFrame = nullptr;
};
