#pragma once

#include "GuiTestWindow.h"
#include "SampleUnitData.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>

#include <string>
#include <utility>

// The sample units drawn in a real window: the generated meshes with their
// material script, the units' archive and game parameters, and a fake host
// whose camera is the window's.  Make it once the window is available.
class UnitWindowScene
{
public:
    explicit UnitWindowScene(GuiTestWindow& window) : mWindow(window)
    {
        // Meshes an earlier test's engine lacked are here.
        TLUnitManager::forgetTemplates();
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(QM_UNIT_SAMPLES, "FileSystem", "General");
        Ogre::ResourceGroupManager::getSingleton().initialiseResourceGroup("General");
        useSampleUnitData(host, archives);
        TLUnitHost::install(&host);
        Ogre::Camera* camera = window.camera();
        camera->setNearClipDistance(1.0f);
        camera->setFarClipDistance(20000.0f);
        camera->setAspectRatio(float(window.width()) / float(window.height()));
        eye = window.sceneManager()->getRootSceneNode()->createChildSceneNode();
        // Looking down keeps the horizon level.
        eye->setFixedYawAxis(true);
        eye->attachObject(camera);
        host.camera = camera;
        // As in a battle, whose view leaves the ships' mirrored copies to the
        // water's reflection.
        window.sceneManager()->addSpecialCaseRenderQueue(61);
        window.sceneManager()->setSpecialCaseRenderQueueMode(Ogre::SceneManager::SCRQM_EXCLUDE);
    }
    ~UnitWindowScene()
    {
        TLUnitHost::install(nullptr);
        setResourceProvider(nullptr);
    }
    UnitWindowScene(const UnitWindowScene&) = delete;
    UnitWindowScene& operator=(const UnitWindowScene&) = delete;

    void look(const Ogre::Vector3& from, const Ogre::Vector3& at)
    {
        eye->setPosition(from);
        eye->lookAt(at, Ogre::Node::TS_WORLD);
    }

    // A "TLevel" switch of the configuration, read again by the units.
    void setOption(const std::string& name, bool value)
    {
        const ObjectAttributeRef level = getChildObject(host.config, "TLevel", true);
        static_cast<BooleanAttribute*>(level->getChildOrCreate(name, ATTR_BOOLEAN).get())->setValue(value);
        TLUnit::forgetMeshBatchOption();
        TLUnit::forgetLodSwitchingOption();
    }

    // The pixel at which a world point shows.
    std::pair<int, int> project(const Ogre::Vector3& point) const
    {
        const Ogre::Camera* camera = mWindow.camera();
        const Ogre::Vector3 ndc = camera->getProjectionMatrix() * camera->getViewMatrix() * point;
        return {int((ndc.x * 0.5f + 0.5f) * float(mWindow.width())),
                int((0.5f - ndc.y * 0.5f) * float(mWindow.height()))};
    }

    FakeUnitHost host;
    OgreResourceProvider archives;
    Ogre::SceneNode* eye = nullptr;

private:
    GuiTestWindow& mWindow;
};
