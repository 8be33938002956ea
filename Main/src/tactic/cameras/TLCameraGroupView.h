#pragma once

#include "TLGroupView.h"

// What the battle's unit groups see of the cameras: a focus click turns the
// active controller's camera along the group's first unit and moves the
// controller behind it.  The campaign's formations are out of the battle's
// reach, so no formation name is known here.
class TLCameraGroupView : public TLGroupView
{
public:
    bool focusActiveCamera(const Ogre::Vector3& direction, const Ogre::Vector3& position) override;
    bool getFormationDisplayName(std::int32_t id, StringW& name) const override;
};
