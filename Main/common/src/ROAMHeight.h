#pragma once

#include <OgreImage.h>

#include <vector>

// A non-owning window on a height grid, anchored at one cell (a terrain
// patch's first cell); rows keep the grid's stride of size + 2.
struct ROAMHeightView
{
    const float* heights = nullptr;
    int size = 0;

    float at(int x, int z) const { return heights[z * (size + 2) + x]; }
};

// The float height grid of a square 8-bit grayscale image: what the terrain is
// drawn from, sampled for ground heights, scanned for the coast and covered by
// the AI path grid.  Heights are image units (0..255); the vertical scale lives
// in the terrain's scene node.  One sample of border on every side repeats the
// nearest edge sample, so `at(x, z)` is valid for x and z from -1 to size.
// Held by the terrain piece through SharedRef; main thread only.
class ROAMHeightMap
{
public:
    // Throws OgreExt::Exception 4 when the image is not 8-bit luminance or
    // not square.
    explicit ROAMHeightMap(Ogre::Image image);
    ROAMHeightMap(const ROAMHeightMap&) = delete;
    ROAMHeightMap& operator=(const ROAMHeightMap&) = delete;

    float at(int x, int z) const { return heights[z * (size + 2) + x]; }
    int stride() const { return size + 2; }
    ROAMHeightView getPatchView(int x, int z) const { return {&heights[z * (size + 2) + x], size}; }

    // Points at sample (0, 0) inside the grid.
    const float* heights = nullptr;
    int size = 0;

private:
    std::vector<float> mGrid;
};
