#pragma once

#include "TLSimpleRenderable.h"

#include <OgreHardwareVertexBuffer.h>
#include <OgreVector.h>

#include <cstdint>
#include <vector>

class TLUnit;

namespace Ogre
{
class SceneNode;
}

// The fading ribbon behind a bomb in free fall that no aircraft dropped:
// the bomb's positions become a flat strip of quads whose corners lose
// opacity at every fade and vanish when their life is over.  How often the
// strip is faded and sent to the card follows the particle-emission
// setting, read once per run, so that weaker machines pay less; it changes
// only the picture, never the battle.  Hangs under the unit manager's
// effects node.  Main thread only.
class TLBombUnitPath : public TLSimpleRenderable
{
public:
    struct Vertex
    {
        Ogre::Vector3 position;
        std::uint32_t colour = 0;
        float u = 0.0f;
        float v = 0.0f;
        std::int32_t remaining = 0;
        std::int32_t lifetime = 0;
    };
    static constexpr std::uint8_t RENDER_QUEUE = 89;
    static constexpr int RENDER_PRIORITY = 100;
    // Spare vertices of a new card buffer, so that it is not made anew for
    // every quad.
    static constexpr std::size_t CAPACITY_SPARE = 60;

    // `lifetime` counts fade calls.  Needs the unit manager's effects node.
    TLBombUnitPath(TLUnit* owner, float minDistance, float halfWidth, std::int32_t lifetime);
    ~TLBombUnitPath() override;
    TLBombUnitPath(const TLBombUnitPath&) = delete;
    TLBombUnitPath& operator=(const TLBombUnitPath&) = delete;

    // A position nearer than the minimum distance to the last one is ignored.
    void addPoint(const Ogre::Vector3& point);
    // One graphics update of the bomb has passed.
    void fade();

    Ogre::Real getSquaredViewDepth(const Ogre::Camera* camera) const override;

    const std::vector<Vertex>& getVertices() const { return mVertices; }
    const std::vector<Ogre::Vector3>& getPoints() const { return mPoints; }
    std::int32_t getPeriod() const { return mPeriod; }
    std::size_t getCapacity() const { return mCapacity; }
    // What the card draws: the vertices of the last upload.
    std::size_t getUploadedCount() const;
    Ogre::SceneNode* getPathNode() const { return mNode; }
    // The period the emission setting gives.
    static std::int32_t periodFor(float emission);
    // Tests that change the setting make the next path read it again.
    static void forgetEmissionSetting();

private:
    void addQuad(const Ogre::Vector3& from, const Ogre::Vector3& to, float fadeFrom, float fadeTo);
    void rebuild();

    std::size_t mCapacity = 0;
    std::int32_t mPeriod = 2;
    std::int32_t mFadeCountdown = 2;
    std::int32_t mRebuildCountdown = 2;
    TLUnit* mOwner;
    Ogre::SceneNode* mNode = nullptr;
    std::vector<Ogre::Vector3> mPoints;
    std::vector<Vertex> mVertices;
    float mTotalLength = 0.0f;
    float mMinDistance;
    float mHalfWidth;
    std::int32_t mLifetime;
    Ogre::HardwareVertexBufferSharedPtr mBuffer;
};
