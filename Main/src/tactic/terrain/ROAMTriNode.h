#pragma once

class ROAMPatchStore;

// A corner of a terrain triangle: heightmap column and row.
struct ROAMPoint
{
    int x = 0;
    int z = 0;
};

// The integer midpoint of a hypotenuse (arithmetic shift, as the trees are cut).
inline ROAMPoint roamCentre(const ROAMPoint& a, const ROAMPoint& b)
{
    return {(a.x + b.x) >> 1, (a.z + b.z) >> 1};
}

// One triangle of a patch's binary triangle tree.  Its corners are not stored:
// they follow from the root's corners and the path down.  Neighbours are the
// triangles across the hypotenuse (base) and the two legs; null at the border.
struct ROAMTriNode
{
    ROAMTriNode* leftChild = nullptr;
    ROAMTriNode* rightChild = nullptr;
    ROAMTriNode* baseNeighbour = nullptr;
    ROAMTriNode* leftNeighbour = nullptr;
    ROAMTriNode* rightNeighbour = nullptr;
    // The pool the node came from; children always come from the same pool.
    ROAMPatchStore* store = nullptr;
};
