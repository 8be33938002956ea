#pragma once

// A battle's rivers without a window: the engine's software buffers, a
// "RiverRoot" node, a host that lends a camera and the editor mode, and the
// river's vertices read back as the strip holds them.

#include "TerrainTestEngine.h"
#include "TerrainTestHost.h"

#include "CoastVertex.h"
#include "Log.h"
#include "TLRiver.h"
#include "TLRiverManager.h"

#include <OgreCamera.h>

#include <memory>
#include <string>
#include <vector>

class RiverTest : public ::testing::Test
{
protected:
    RiverTest()
    {
        setLogSink(&log);
        Ogre::MaterialManager::getSingleton().create(TLRiver::MATERIAL, "General");
        root = engine.scene->getRootSceneNode()->createChildSceneNode("RiverRoot");
        rivers = std::make_unique<TLRiverManager>(root, &host);
    }
    ~RiverTest() override
    {
        rivers.reset();
        setLogSink(nullptr);
    }

    // A river through the points, in the order given.
    TLRiver& river(const std::string& name, const std::vector<Ogre::Vector3>& points)
    {
        TLRiver& made = *rivers->createRiver(name);
        for (const Ogre::Vector3& point : points)
            made.addPoint(point);
        return made;
    }

    // The strip as the engine would draw it: the operation's vertices.
    static std::vector<CoastVertex> strip(TLRiver& river)
    {
        Ogre::RenderOperation operation;
        river.getRenderOperation(operation);
        std::vector<CoastVertex> vertices(operation.vertexData->vertexCount);
        if (!vertices.empty())
            operation.vertexData->vertexBufferBinding->getBuffer(0)->readData(
                0, vertices.size() * sizeof(CoastVertex), vertices.data());
        return vertices;
    }

    static float alphaOf(const CoastVertex& vertex) { return float(vertex.colour >> 24) / 255.0f; }

    // A camera high above (x, z) looking straight down, north up.
    Ogre::Camera* cameraAbove(float x, float z, float height)
    {
        Ogre::Camera* camera = engine.scene->createCamera("RiverCamera");
        Ogre::SceneNode* node = engine.scene->getRootSceneNode()->createChildSceneNode();
        node->attachObject(camera);
        node->setPosition(x, height, z);
        node->lookAt(Ogre::Vector3(x, 0.0f, z), Ogre::Node::TS_WORLD, Ogre::Vector3::NEGATIVE_UNIT_Z);
        camera->setNearClipDistance(1.0f);
        camera->setFarClipDistance(100000.0f);
        camera->setAspectRatio(1.0f);
        host.camera = camera;
        return camera;
    }

    TerrainTestEngine engine;
    RecordingSink log;
    FakeHost host;
    Ogre::SceneNode* root = nullptr;
    std::unique_ptr<TLRiverManager> rivers;
};
