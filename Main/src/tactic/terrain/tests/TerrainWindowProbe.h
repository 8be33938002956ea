#pragma once

#include "GuiTestWindow.h"
#include "TLTerrainHost.h"

#include <OgreCamera.h>

#include <utility>

// The pixel at which a world point shows in the window's camera.
inline std::pair<int, int> projectToWindow(const GuiTestWindow& window, const Ogre::Vector3& point)
{
    const Ogre::Camera* camera = window.camera();
    const Ogre::Vector3 ndc = camera->getProjectionMatrix() * camera->getViewMatrix() * point;
    return {int((ndc.x * 0.5f + 0.5f) * float(window.width())), int((0.5f - ndc.y * 0.5f) * float(window.height()))};
}

// A window for the terrain's drawing tests, with the image codec.
inline GuiTestWindow::Options terrainWindowOptions()
{
    GuiTestWindow::Options options;
    options.pluginFolder = QM_OGRE_PLUGIN_FOLDER;
    options.plugins = {"Codec_STBI"};
    return options;
}

// A battle that lends the terrain only its camera.
class TerrainWindowHost : public TLTerrainHost
{
public:
    explicit TerrainWindowHost(Ogre::Camera* camera) : mCamera(camera) {}
    Ogre::Camera* getMainCamera() const override { return mCamera; }
    AttributeRef getConfigValue(const std::string&) const override { return AttributeRef(); }

private:
    Ogre::Camera* mCamera;
};
