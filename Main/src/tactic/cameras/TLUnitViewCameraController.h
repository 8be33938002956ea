#pragma once

#include "TLCameraController.h"
#include "TLUnitWatch.h"

#include <OgreVector.h>

// "CCUnitView": orbits one unit, the first of the local player's selection
// when it is activated, which it takes out of the selection.  W, S and the
// wheel change the distance (never nearer than the unit's bounding radius,
// never beyond 3000), A, D and the right mouse button carry the camera
// round the unit.  When the unit dies, or leaves the battle, the overview
// takes the view back.  Graphics only; main thread only.
class TLUnitViewCameraController : public TLCameraController
{
public:
    static constexpr const char* NAME = "CCUnitView";
    static constexpr float MAX_DISTANCE = 3000.0f;

    TLUnitViewCameraController(OgreExt::InputReader* input, Ogre::Camera* camera);

    // Deactivation forgets the unit, so every activation picks again.
    void _notifyActivated(bool activated) override;
    // Refused while the local player has nothing selected.
    bool _preActivate() override;
    void processFrameEvent(const Ogre::FrameEvent& event) override;
    std::string getName() const override { return NAME; }
    // The view belongs to the unit.
    void moveTo(float x, float y, float z) override;
    bool save(const ObjectAttributeRef& node) override;
    bool load(const ObjectAttributeRef& node) override;

    TLUnit* getUnit() const { return mUnit.get(); }

    // The camera's place relative to the unit.
    Ogre::Vector3 CameraOffset{100.0f, 100.0f, 100.0f};

private:
    void watch(TLUnit* unit);
    void giveViewBack();
    void zoom(float step);
    void keepDistance();
    void orbit(const Ogre::Vector3& move);

    TLUnitWatch mUnit;
    // A unit was taken: once the watch lets it go, the unit left the battle.
    bool mWatching = false;
};
