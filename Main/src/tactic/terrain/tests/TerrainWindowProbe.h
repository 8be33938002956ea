#pragma once

#include "GuiTestWindow.h"

#include <OgreCamera.h>

#include <utility>

// The pixel at which a world point shows in the window's camera.
inline std::pair<int, int> projectToWindow(const GuiTestWindow& window, const Ogre::Vector3& point)
{
    const Ogre::Camera* camera = window.camera();
    const Ogre::Vector3 ndc = camera->getProjectionMatrix() * camera->getViewMatrix() * point;
    return {int((ndc.x * 0.5f + 0.5f) * float(window.width())), int((0.5f - ndc.y * 0.5f) * float(window.height()))};
}
