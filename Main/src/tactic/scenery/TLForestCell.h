#pragma once

#include <OgreAxisAlignedBox.h>
#include <OgreMatrix4.h>
#include <OgreVector.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// One vertex of a forest's geometry and of its templates: the layout of the
// forest's vertex buffer (position at 0, texture coordinates at 12).
struct TLForestVertex
{
    float x, y, z;
    float u, v;
};
static_assert(sizeof(TLForestVertex) == 20, "the forest's buffer holds 20-byte vertices");

// One tree: where it stands and which of the shared tree transforms turns,
// tilts and scales it.
struct TLTreeInstance
{
    std::int32_t id;
    Ogre::Vector3 position;
    const Ogre::Matrix4* transform;
};

// A node of a forest's fixed grid over the whole battle area: a flat box
// (y from -0.5 to 0.5); a leaf keeps its trees, an inner cell four quarters.
// Leaves are 1000 wide, 128 × 128 of them over ±64,000.
class TLForestCell
{
public:
    static constexpr float AREA_HALF_SIZE = 64000.0f;
    static constexpr float LEAF_SIZE = 1000.0f;
    using Trees = std::vector<TLTreeInstance>;

    // The whole grid, every level made at once.
    static std::unique_ptr<TLForestCell> makeGrid();
    TLForestCell(float x0, float z0, float x1, float z1, TLForestCell* parent);

    // The leaf under (p.x, p.z), or null outside the grid.  The child that
    // held the point moves into the last slot, which the next search tries
    // first: searches come in runs over one area.
    TLForestCell* findLeaf(const Ogre::Vector3& p);

    // Depth first, children from the last slot to the first; a cell is
    // entered only when enter(box) says so, and every leaf reached goes to
    // visit(trees) (a leaf without trees too).
    template <class Enter, class Visit>
    void walk(const Enter& enter, const Visit& visit)
    {
        if (!enter(mBox))
            return;
        if (mLeaf)
        {
            visit(mTrees);
            return;
        }
        for (int slot = 3; slot >= 0; --slot)
            mChildren[static_cast<std::size_t>(slot)]->walk(enter, visit);
    }

    const Ogre::AxisAlignedBox& getBox() const { return mBox; }
    bool isLeaf() const { return mLeaf; }
    TLForestCell* getParent() const { return mParent; }
    TLForestCell* getChild(int slot) const { return mChildren[static_cast<std::size_t>(slot)].get(); }
    Trees& getTrees() { return mTrees; }

private:
    Ogre::AxisAlignedBox mBox;
    TLForestCell* mParent;
    bool mLeaf;
    std::array<std::unique_ptr<TLForestCell>, 4> mChildren;
    Trees mTrees;
};
