#pragma once

#include "TextConvert.h"

#include <OgreVector.h>

#include <cstdint>

// What the unit groups ask of the world beyond the units: the active camera
// controller, which a focus click moves, and the campaign's formations,
// whose names the group buttons show.  The cameras and the campaign install
// it; without one there is no active controller and no campaign.  Graphics
// and interface only, never logic.  Main thread only.
class TLGroupView
{
public:
    virtual ~TLGroupView() = default;

    // Turns the active controller's camera along `direction` and moves the
    // controller to `position`; false when no controller is active.
    virtual bool focusActiveCamera(const Ogre::Vector3& direction, const Ogre::Vector3& position) = 0;
    // False while the campaign has no formation manager; else true, with
    // the display name of formation `id` (empty when there is none).
    virtual bool getFormationDisplayName(std::int32_t id, StringW& name) const = 0;

    // Not owned; null removes the view.
    static void install(TLGroupView* view) { msView = view; }
    static TLGroupView* get() { return msView; }

private:
    static inline TLGroupView* msView = nullptr;
};
