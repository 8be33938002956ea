#pragma once

#include "SLPathCostModel.h"

#include <cstdint>
#include <vector>

// Best-first search over the pass grid with eight neighbours and a straight
// distance estimate, then the found path cut down to the cells where a
// straight line from the last kept cell stops being clear.  All per-cell
// memory is made once with the object; a search allocates nothing but the
// cells it appends.  A cell keeps the cost and parent it was first reached
// with, so a route need not be the cheapest: the formations' routes depend
// on exactly this order.  One search at a time.  Main thread only.
class SLGridPathSearch
{
public:
    // Sides of at most 65535 cells; `cellWidth` × `cellHeight` in map units.
    SLGridPathSearch(std::uint32_t width, std::uint32_t height, float cellWidth, float cellHeight);
    ~SLGridPathSearch() = default;
    SLGridPathSearch(const SLGridPathSearch&) = delete;
    SLGridPathSearch& operator=(const SLGridPathSearch&) = delete;

    // Appends the path to `out`, goal first, then every cell where the line
    // of sight breaks, start last; start = goal answers true and appends
    // nothing.  False for a start or goal outside the grid, a goal the model
    // forbids, or no route.  Every way out clears the model's overlay.
    bool search(const SLGridCell& start, const SLGridCell& goal, std::vector<SLGridCell>& out,
                SLPathCostModel& model);
    // Frees the per-cell memory; later searches answer false.
    void release();

    std::uint32_t getWidth() const { return mWidth; }
    std::uint32_t getHeight() const { return mHeight; }

private:
    struct Node
    {
        bool inList = false;
        float g = 0.0f;
        float h = 0.0f;
        float f = 0.0f;
        std::uint16_t x = 0xFFFF;
        std::uint16_t y = 0xFFFF;
        Node* parent = nullptr;
        Node* previous = nullptr;
        Node* next = nullptr;
    };

    bool isInside(const SLGridCell& cell) const;
    Node& nodeAt(std::uint16_t x, std::uint16_t y);
    void insertOpen(Node* node);
    Node* takeFirstOpen();
    void expand(Node& node, const SLGridCell& goal, SLPathCostModel& model);
    void buildPath(const Node& goal, std::vector<SLGridCell>& out, const SLPathCostModel& model) const;
    bool isLineClear(const Node& from, const Node& to, const SLPathCostModel& model) const;

    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
    float mCellWidth = 0.0f;
    float mCellHeight = 0.0f;
    std::vector<std::uint8_t> mReached;
    std::vector<Node> mNodes;
    Node* mOpen = nullptr;
};
