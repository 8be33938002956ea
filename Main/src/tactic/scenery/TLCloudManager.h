#pragma once

#include "TLCloud.h"
#include "TLSimpleRenderable.h"

#include <OgreHardwareVertexBuffer.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Ogre
{
class SceneManager;
class SceneNode;
class VertexData;
}

// The clouds of a battle, all drawn in one call: every puff is a quad of
// six vertices at the puff's centre whose corners the cloud material spreads
// towards the camera, so the geometry only has to be rewritten now and then
// (every fifth logic step) to wrap, fade and sort the clouds around the
// camera.  Reached through theTLCloudManager while the battle shows clouds.
// Picture only: every draw is a non-networked one.  Main thread only.
class TLCloudManager : public TLSimpleRenderable
{
public:
    static constexpr const char* ROOT_NODE_NAME = "CloudsRoot";
    static constexpr const char* DEFAULT_MATERIAL = "TL/Cloud";
    static constexpr std::size_t VERTEX_SIZE = 32;
    static constexpr std::size_t VERTICES_PER_PUFF = 6;
    static constexpr std::size_t INITIAL_CAPACITY = 16;
    static constexpr std::uint8_t RENDER_QUEUE = 55;
    static constexpr int RENDER_PRIORITY = 100;
    static constexpr std::uint32_t REBUILD_EVERY = 5;
    // No settings file may make more puffs than this in all: each costs 192
    // bytes of vertex buffer and its share of every rebuild's sort.
    static constexpr std::int64_t MAX_TOTAL_PUFFS = 100000;
    // Even clouds without puffs cost their wrap test at every rebuild.
    static constexpr std::int32_t MAX_CLOUDS = 10000;

    // Values 0 to 32767: the C library's generator cut to 15 bits; tests put
    // a fixed sequence in its place.
    using RandFunction = int (*)();

    // "CloudsRoot" is made below the scene's root node.
    explicit TLCloudManager(Ogre::SceneManager* scene);
    ~TLCloudManager() override;
    TLCloudManager(const TLCloudManager&) = delete;
    TLCloudManager& operator=(const TLCloudManager&) = delete;

    // An unknown material is logged and leaves the one set before.
    void setCloudMaterial(const std::string& name);
    void setNumberOfClouds(std::int32_t count) { mNumberOfClouds = count; }
    void setLuminosityCoeff(double luminosity) { mLuminosity = luminosity; }
    // Puffs per cloud; a maximum below the minimum is taken as it stands.
    void setCloudDensity(std::int32_t minimum, std::int32_t maximum);
    // Cloud radius; a maximum below the minimum is taken as it stands.
    void setCloudSize(double minimum, double maximum);

    // Replaces the clouds by the configured number of new ones and rebuilds.
    void createClouds();
    // One logic step: asks for a rebuild on every fifth step of the run.
    void update();
    // Every render of a step that asked for it rebuilds first.
    void getRenderOperation(Ogre::RenderOperation& op) override;
    // Queued while there are quads or a rebuild is due: clouds all out of
    // sight at the last rebuild must still get the render that brings them back.
    void _updateRenderQueue(Ogre::RenderQueue* queue) override;
    Ogre::Real getBoundingRadius() const override;
    // Wraps, fades and sorts the clouds around the main camera (the origin
    // without one) and writes the puffs back to front.
    void rebuildGeometry();

    bool needsRebuild() const { return mRebuild; }
    std::int32_t getNumberOfClouds() const { return mNumberOfClouds; }
    double getLuminosityCoeff() const { return mLuminosity; }
    std::int32_t getDensityMinimum() const { return mDensityMinimum; }
    std::int32_t getDensityRange() const { return mDensityRange; }
    double getSizeMinimum() const { return mSizeMinimum; }
    double getSizeRange() const { return mSizeRange; }
    const std::vector<std::unique_ptr<TLCloud>>& getClouds() const { return mClouds; }
    TLCloud& getCloud(std::size_t index) { return *mClouds[index]; }
    const std::vector<const TLCloudPuff*>& getDrawList() const { return mDrawList; }
    std::size_t getVertexCount() const { return mVertexCount; }
    std::size_t getVertexCapacity() const { return mCapacity; }
    const Ogre::HardwareVertexBufferSharedPtr& getVertexBuffer() const { return mBuffer; }
    // A cloud of its own for tests and tools: appended without a rebuild.
    TLCloud& addCloud(std::unique_ptr<TLCloud> cloud);

    // Null puts the C library's generator back.
    static void setRandFunction(RandFunction function);
    // The step counter belongs to the run; tests start each case from 0.
    static void resetRunCounter();

private:
    void declareVertices();
    Ogre::HardwareVertexBufferSharedPtr makeBuffer(std::size_t capacity) const;
    void reserveVertices(std::size_t needed);
    void addPuffQuad(const Ogre::Vector3& position, float u, float v, float size, float bottom, float top,
                     float alpha);
    void writeDrawList();

    Ogre::SceneManager* mScene;
    Ogre::SceneNode* mRootNode = nullptr;
    std::vector<std::unique_ptr<TLCloud>> mClouds;
    std::vector<const TLCloudPuff*> mDrawList;
    using PuffDepth = std::pair<float, const TLCloudPuff*>;
    std::vector<PuffDepth> mDepths;
    std::unique_ptr<Ogre::VertexData> mVertexData;
    Ogre::HardwareVertexBufferSharedPtr mBuffer;
    std::size_t mCapacity = INITIAL_CAPACITY;
    std::size_t mVertexCount = 0;
    unsigned char* mWritePointer = nullptr;
    bool mRebuild = false;
    std::int32_t mNumberOfClouds = 50;
    std::int32_t mDensityMinimum = 50;
    std::int32_t mDensityRange = 0;
    double mSizeMinimum = 1500.0;
    double mSizeRange = 0.0;
    double mLuminosity = 1.75;
};

extern TLCloudManager* theTLCloudManager;
