#pragma once

#include "TLForestCell.h"

#include <OgreHardwareVertexBuffer.h>
#include <OgreSimpleRenderable.h>
#include <OgreVertexIndexData.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Ogre
{
class SceneNode;
}

// The shadows of the trees near the camera, of every forest in one draw
// call: each forest replaces its own list of flat shadow vertices whenever
// it rebuilds, and the buffer is rewritten at the next render after any
// list changed.  A forest contributes only once its first clear made its
// list.  The lists are kept by forest name; their order only decides the
// drawing order.  The buffer grows by doubling and never shrinks.  Owned by
// the tree manager; main thread only.
class TLTreeShadows : public Ogre::SimpleRenderable
{
public:
    static constexpr const char* MATERIAL = "Trees_Shadows";
    static constexpr std::uint8_t RENDER_QUEUE = 85;

    // Hangs itself on `root` (the forests' root node).
    explicit TLTreeShadows(Ogre::SceneNode* root);
    ~TLTreeShadows() override;
    TLTreeShadows(const TLTreeShadows&) = delete;
    TLTreeShadows& operator=(const TLTreeShadows&) = delete;

    // Empties the forest's list; a forest without one gets an empty list,
    // which changes nothing drawn.
    void clearForest(const std::string& forest);
    // Ignored for a forest without a list.
    void addVertex(const std::string& forest, const TLForestVertex& vertex);
    // Rewrites the buffer first when a list changed.
    void getRenderOperation(Ogre::RenderOperation& op) override;
    Ogre::Real getSquaredViewDepth(const Ogre::Camera* camera) const override;
    Ogre::Real getBoundingRadius() const override { return 0.0f; }

    // Null for a forest without a list.
    const std::vector<TLForestVertex>* getVertices(const std::string& forest) const;
    std::int32_t getCapacity() const { return mCapacity; }
    bool isDirty() const { return mDirty; }
    const Ogre::HardwareVertexBufferSharedPtr& getVertexBuffer() const { return mBuffer; }

private:
    void rebuild();
    void makeBuffer();

    std::map<std::string, std::vector<TLForestVertex>> mLists;
    Ogre::VertexData mVertexData;
    Ogre::HardwareVertexBufferSharedPtr mBuffer;
    std::int32_t mCapacity = 1;
    bool mDirty = false;
};
