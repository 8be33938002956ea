#pragma once

#include "CoastVertex.h"

#include <OgreVector.h>

#include <memory>
#include <string>

class TLSimpleRenderable;

namespace Ogre
{
class SceneNode;
class VertexData;
}

// One short wave rolling onto the beach: a quad from the sea towards the
// shore that plays the frames of its material's first texture unit once.  It
// waits while its timer is negative, is drawn with a clone of its material
// (so that every wave shows its own frame) and is finished after the last
// frame; its owner then deletes it.  Main thread.
class CoastWave
{
public:
    // The renderable hangs on `node` while shown; not owned.
    explicit CoastWave(Ogre::SceneNode* node);
    // Detaches and deletes the renderable, which takes the material clone along.
    ~CoastWave();
    CoastWave(const CoastWave&) = delete;
    CoastWave& operator=(const CoastWave&) = delete;

    // `speed` in frames per update; `width` across the shore.
    void init(const std::string& materialName, const Ogre::Vector3& shore, const Ogre::Vector3& seaward,
              const Ogre::Vector3& direction, float width, float speed);
    // Once per frame.
    void update();
    // False (and the wave finished) when the material does not exist.
    bool createRenderable();

    bool isFinished() const { return mFinished; }
    float getTimer() const { return mTimer; }
    void setTimer(float timer) { mTimer = timer; }
    TLSimpleRenderable* getRenderable() const { return mRenderable.get(); }
    const CoastVertex& getVertex(int index) const { return mVertices[index]; }

private:
    void destroyRenderable();

    bool mFinished = true;
    float mSpeed = 0.0f;
    float mTimer = 0.0f;
    std::unique_ptr<Ogre::VertexData> mVertexData;
    std::string mMaterialName;
    CoastVertex mVertices[6];
    std::unique_ptr<TLSimpleRenderable> mRenderable;
    Ogre::SceneNode* mNode;
};
