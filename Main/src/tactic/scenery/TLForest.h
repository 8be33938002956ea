#pragma once

#include "ScriptTarget.h"
#include "TLBurningTree.h"
#include "TLForestCell.h"

#include <OgreHardwareVertexBuffer.h>
#include <OgreSimpleRenderable.h>
#include <OgreVertexIndexData.h>
#include <OgreSphere.h>

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Ogre
{
class Camera;
class SubEntity;
}

// What a tree kind gives its forest.
struct TLForestKind
{
    std::string name;
    std::string meshName;
    std::string materialName;
    float treeSize = 0.0f;
    float brushRadius = 0.0f;
    std::int32_t brushTreeCount = 0;
    float minDistance = 0.0f;
    float visibilityRange = 0.0f;
};

// Every tree of one kind drawn in one call: the kind's mesh is read once
// into template vertices, and each rebuild copies them, moved by each tree's
// shared transform and position, for the trees in view into one buffer.
// Trees are filed in a fixed grid so that planting, removal, blasts and the
// view each look only at the cells they touch.  The geometry follows the
// trees and the camera at the next render; it is rebuilt only when trees
// changed or the camera moved or turned enough.  While the tree manager's
// fireableTrees is on, a blast sets its trees alight instead of removing
// them; they vanish at the first render at or after their end step, or at
// the first render after the switch went off.  Needs theTLTreeManager (its
// transforms, root node and shadows) for its whole life.  Main thread only.
class TLForest : public Ogre::SimpleRenderable, public ScriptTarget
{
public:
    // Trees never stand at or below sea level.
    static constexpr float LOWEST_TREE = 1.1920929e-7f;
    // The editor drops a tree onto the terrain from this height.
    static constexpr float DROP_HEIGHT = 1000.0f;
    // The brush gives up after this many draws per tree it should plant.
    static constexpr int BRUSH_DRAWS_PER_TREE = 100;
    static constexpr float MOVE_FRACTION = 0.25f;
    static constexpr float TURN_COSINE = 0.9f;
    static constexpr float SHADOW_FRACTION = 0.5f;
    // A burning tree lasts this many logic steps (the upper end not drawn).
    static constexpr float BURN_STEPS_LEAST = 100.0f;
    static constexpr float BURN_STEPS_MOST = 1000.0f;
    // Its fire sits this part of the tree's size above its foot.
    static constexpr float FIRE_HEIGHT = 0.25f;
    static constexpr const char* SHADOW_MATERIAL = "Trees_Shadows";

    // Reads the mesh's templates; the engine exception 9 when a part of it
    // lacks positions or texture coordinates.
    explicit TLForest(const TLForestKind& kind);
    ~TLForest() override;
    TLForest(const TLForest&) = delete;
    TLForest& operator=(const TLForest&) = delete;

    // Plants one tree at p: refused at or below sea level or outside the
    // grid; in the editor dropped onto the terrain below first.  Trees
    // closer than the minimum distance make way.
    void addTree(const Ogre::Vector3& p);
    // The brush around c, which is expected on the terrain; rebuilds at once.
    void createTrees(const Ogre::Vector3& c);
    void removeTreesInSphere(const Ogre::Sphere& s);
    // The trees are measured from the ground point under the blast when
    // they vanish at once, from the blast's centre when they burn.
    void applyBlast(const Ogre::Sphere& s);
    // Every tree of the leaf inside s burns until a step drawn from now +
    // 100 … 999; a tree burning already keeps its end step.
    void igniteTreesInCell(TLForestCell::Trees& leaf, const Ogre::Sphere& s, std::int32_t now);
    void igniteTree(TLForestCell::Trees& leaf, const TLTreeInstance& tree, std::int32_t endStep);
    // The trees whose end step came, or all while burning is switched off,
    // leave their leaf; their effects are put out and kept for
    // `releaseSpentFires`, since the render that expires them may still
    // hold the effects in its queue.
    void expireBurningTrees();
    void rebuildIfDirty(bool force);
    // True (and the camera remembered) when it moved or turned enough since
    // the last rebuild it caused.
    bool needsRebuild(const Ogre::Camera& camera);
    void rebuildGeometry();

    void getRenderOperation(Ogre::RenderOperation& op) override;
    Ogre::Real getSquaredViewDepth(const Ogre::Camera* camera) const override;
    Ogre::Real getBoundingRadius() const override;

    const std::string& getKindName() const { return mKind.name; }
    const TLForestKind& getKind() const { return mKind; }
    std::int32_t getTreeCounter() const { return mTreeCounter; }
    // Every current tree's position, in the grid's walk order.
    std::vector<Ogre::Vector3> getTreePositions();
    std::size_t countTrees();
    const std::vector<TLForestVertex>& getTemplateVertices() const { return mTemplate; }
    const std::vector<TLForestVertex>& getShadowTemplateVertices() const { return mShadowTemplate; }
    std::uint32_t getCapacity() const { return mCapacity; }
    bool isDirty() const { return mDirty; }
    // What the last rebuild wrote, and how many rebuilds there were.
    std::size_t getTreesWritten() const { return mTreesWritten; }
    std::size_t getRebuildCount() const { return mRebuilds; }
    const Ogre::HardwareVertexBufferSharedPtr& getVertexBuffer() const { return mBuffer; }
    TLForestCell& getGrid() { return *mGrid; }
    const std::list<TLBurningTree>& getBurningTrees() const { return mBurning; }
    // Destroys the effects of the trees that burnt out; only outside a
    // render of the scene.
    void releaseSpentFires() { mSpentFires.clear(); }
    std::size_t countSpentFires() const { return mSpentFires.size(); }

private:
    void readTemplates();
    void readSubEntity(Ogre::SubEntity& subEntity);
    bool dropOntoTerrain(Ogre::Vector3& p) const;
    void growBuffer();
    void writeTreeVertices(const TLTreeInstance& tree, const Ogre::Vector3& eye, TLForestVertex*& out);

    TLForestKind mKind;
    std::vector<TLForestVertex> mTemplate;
    std::vector<TLForestVertex> mShadowTemplate;
    std::unique_ptr<TLForestCell> mGrid;
    std::int32_t mTreeCounter = 0;
    Ogre::VertexData mVertexData;
    Ogre::HardwareVertexBufferSharedPtr mBuffer;
    std::uint32_t mCapacity = 0;
    bool mDirty = true;
    Ogre::Vector3 mLastCameraPosition{666.0f, 666.0f, 666.0f};
    Ogre::Vector3 mLastCameraDirection = Ogre::Vector3::UNIT_Y;
    std::size_t mTreesWritten = 0;
    std::size_t mRebuilds = 0;
    std::list<TLBurningTree> mBurning;
    std::list<TLBurningTree> mSpentFires;
    std::set<std::int32_t> mBurningIds;
};
