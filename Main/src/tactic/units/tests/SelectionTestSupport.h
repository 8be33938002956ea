#pragma once

#include "TLSelectionListener.h"
#include "UnitManagerTestSupport.h"

#include <OgreCamera.h>
#include <OgreMaterialManager.h>

#include <string>

// Counts what it is told.
class CountingSelectionListener : public TLSelectionListener
{
public:
    void onSelectionChanged() override { ++calls; }
    int calls = 0;
};

// A unit manager with registered, selectable units and a camera at (0, 0,
// 100) looking down -z with a square 90-degree view: a point (x, y, 0)
// shows at (x / 100, y / 100) on the screen.
class SelectionFixture : public UnitManagerFixture
{
protected:
    SelectionFixture()
    {
        for (const char* name : {"TL/UnitSelection/Green", "TL/UnitSelection/Red", "TL/UnitSelection/White"})
            if (!Ogre::MaterialManager::getSingleton().resourceExists(name))
                Ogre::MaterialManager::getSingleton().create(name, Ogre::RGN_DEFAULT);
        make();
        manager->addSelectionListener(&listener);
        camera = world.scene->createCamera("Eye");
        camera->setAspectRatio(1.0f);
        camera->setFOVy(Ogre::Degree(90));
        camera->setNearClipDistance(1.0f);
        cameraNode = world.root()->createChildSceneNode();
        cameraNode->attachObject(camera);
        cameraNode->setPosition(0, 0, 100);
        cameraNode->_update(true, false);
        host.camera = camera;
    }

    // A registered, selectable unit of `player` at `position`, in the
    // rectangle tests' list.
    TLUnitRef place(const std::string& name, std::int32_t player, const Ogre::Vector3& position = Ogre::Vector3::ZERO,
                    std::uint32_t flags = TLUnit::UF_SELECTABLE)
    {
        TLUnitRef built = unit(name, flags | TLUnit::UF_UPDATEABLE);
        built->PlayerID = player;
        built->BoundingRadius = 2.0f;
        built->setPosition(position);
        manager->add(built);
        manager->addActiveUnit(built.get());
        return built;
    }
    bool inSelection(std::int32_t player, const std::string& name)
    {
        return static_cast<bool>(manager->getSelection(player).find(name));
    }

    CountingSelectionListener listener;
    Ogre::Camera* camera = nullptr;
    Ogre::SceneNode* cameraNode = nullptr;
};
