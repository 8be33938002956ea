/*
 * Searches a cell grid best-first for a way from start to goal, adding the model's step costs to
 * the remaining distance. Nodes and reached flags are allocated once per grid and reused by later
 * searches; the open list is a sorted chain running through the nodes themselves. Each cell is
 * entered by the first route that reaches it and keeps that parent. The parents are then followed
 * back from the goal, with needless corners cut, so the path comes out goal first.
 */
#include "SLGridPathSearch.h"

#include <algorithm>
#include <cmath>

namespace
{
// Steps closer to 0 than this count as forbidden.
const float SEARCH_NO_STEP = 1.0f / 8388608.0f;
const int SEARCH_NEIGHBOURS = 8;
const int SEARCH_NEIGHBOUR_DX[SEARCH_NEIGHBOURS] = {0, -1, -1, -1, 0, 1, 1, 1};
const int SEARCH_NEIGHBOUR_DY[SEARCH_NEIGHBOURS] = {-1, -1, 0, 1, 1, 1, 0, -1};
const float SEARCH_LINE_STEP = 0.1f;
// Nodes store 16-bit coordinates; with sides of at most 65535 the value 65535, which a step left
// of 0 wraps to, lies outside.
const std::uint32_t SEARCH_MAX_SIDE = 0xFFFF;

bool isForbiddenSearchStep(float cost)
{
    return std::fabs(cost) <= SEARCH_NO_STEP;
}
}

SLGridPathSearch::SLGridPathSearch(std::uint32_t width, std::uint32_t height, float cellWidth, float cellHeight)
    : mWidth(std::min(width, SEARCH_MAX_SIDE)), mHeight(std::min(height, SEARCH_MAX_SIDE)), mCellWidth(cellWidth),
      mCellHeight(cellHeight), mReached(std::size_t(mWidth) * mHeight, 0), mNodes(std::size_t(mWidth) * mHeight)
{
}

void SLGridPathSearch::release()
{
    // Swapping with an empty vector frees the memory, which clear() need not do. With both sides 0
    // isInside fails, so a later search returns false.
    std::vector<std::uint8_t>().swap(mReached);
    std::vector<Node>().swap(mNodes);
    mOpen = nullptr;
    mWidth = 0;
    mHeight = 0;
}

bool SLGridPathSearch::isInside(const SLGridCell& cell) const
{
    return cell.x >= 0 && cell.y >= 0 && std::uint32_t(cell.x) < mWidth && std::uint32_t(cell.y) < mHeight;
}

SLGridPathSearch::Node& SLGridPathSearch::nodeAt(std::uint16_t x, std::uint16_t y)
{
    return mNodes[std::size_t(x) + std::size_t(y) * mWidth];
}

// Appends to `out` without clearing it, and for start equal to goal returns true adding nothing.
// Each exit clears the model's overlay, which therefore serves one search only.
bool SLGridPathSearch::search(const SLGridCell& start, const SLGridCell& goal, std::vector<SLGridCell>& out,
                              SLPathCostModel& model)
{
    if (!isInside(start) || !isInside(goal))
    {
        model.clearOverlay();
        return false;
    }
    if (start == goal)
    {
        model.clearOverlay();
        return true;
    }
    // Asks for a direct step to the goal, so that a goal the model forbids ends the search before
    // the grid is flooded.
    if (isForbiddenSearchStep(model.getStepCost(start, goal)))
    {
        model.clearOverlay();
        return false;
    }
    // Only the flags need a reset: a node's old values are overwritten before it joins the open
    // list.
    std::fill(mReached.begin(), mReached.end(), std::uint8_t(0));
    mOpen = nullptr;
    Node& first = nodeAt(std::uint16_t(start.x), std::uint16_t(start.y));
    first.x = std::uint16_t(start.x);
    first.y = std::uint16_t(start.y);
    first.g = 0.0f;
    first.h = gridCellDistance(start, goal);
    first.f = first.h;
    first.parent = nullptr;
    insertOpen(&first);
    mReached[std::size_t(start.x) + std::size_t(start.y) * mWidth] = 1;
    while (Node* node = takeFirstOpen())
    {
        if (node->x == goal.x && node->y == goal.y)
        {
            buildPath(*node, out, model);
            model.clearOverlay();
            return true;
        }
        expand(*node, goal, model);
    }
    model.clearOverlay();
    return false;
}

void SLGridPathSearch::expand(Node& node, const SLGridCell& goal, SLPathCostModel& model)
{
    const SLGridCell from{node.x, node.y};
    for (int k = 0; k < SEARCH_NEIGHBOURS; ++k)
    {
        // Unsigned 16-bit steps: one left of column 0 wraps far outside.
        const auto x = std::uint16_t(node.x + SEARCH_NEIGHBOUR_DX[k]);
        const auto y = std::uint16_t(node.y + SEARCH_NEIGHBOUR_DY[k]);
        if (x >= mWidth || y >= mHeight)
            continue;
        Node& neighbour = nodeAt(x, y);
        neighbour.x = x;
        neighbour.y = y;
        const SLGridCell to{x, y};
        const float step = model.getStepCost(from, to);
        if (isForbiddenSearchStep(step))
            continue;
        std::uint8_t& reached = mReached[std::size_t(x) + std::size_t(y) * mWidth];
        if (reached != 0)
            continue;
        neighbour.g = node.g + step;
        neighbour.parent = &node;
        neighbour.h = gridCellDistance(to, goal);
        neighbour.f = neighbour.g + neighbour.h;
        insertOpen(&neighbour);
        // Marked on entry to the list, not on leaving it, so a node is never chained twice; a
        // cheaper route found later is ignored.
        reached = 1;
    }
    node.inList = false;
    mReached[std::size_t(node.x) + std::size_t(node.y) * mWidth] = 1;
}

// Nodes of equal f leave in the order they came.
void SLGridPathSearch::insertOpen(Node* node)
{
    node->inList = true;
    Node* before = nullptr;
    Node* after = mOpen;
    // A new 5 among 3, 5, 5, 7 goes behind the second 5.
    while (after != nullptr && after->f <= node->f)
    {
        before = after;
        after = after->next;
    }
    node->previous = before;
    node->next = after;
    if (before != nullptr)
        before->next = node;
    else
        mOpen = node;
    if (after != nullptr)
        after->previous = node;
}

SLGridPathSearch::Node* SLGridPathSearch::takeFirstOpen()
{
    Node* node = mOpen;
    if (node == nullptr)
        return nullptr;
    mOpen = node->next;
    if (mOpen != nullptr)
        mOpen->previous = nullptr;
    node->next = nullptr;
    node->previous = nullptr;
    return node;
}

// Drops each node that a clear line from the anchor can skip. For goal D with parents C, B and
// start A: if D sees B but not A, C falls out, D is written, B becomes the anchor, and the result
// is D, B, A.
void SLGridPathSearch::buildPath(const Node& goal, std::vector<SLGridCell>& out, const SLPathCostModel& model) const
{
    const Node* anchor = &goal;
    const Node* through = goal.parent;
    if (through == nullptr)
    {
        out.push_back({anchor->x, anchor->y});
        return;
    }
    const Node* beyond = through->parent;
    while (beyond != nullptr)
    {
        if (!isLineClear(*anchor, *beyond, model))
        {
            out.push_back({anchor->x, anchor->y});
            anchor = through;
        }
        through = through->parent;
        beyond = through->parent;
    }
    out.push_back({anchor->x, anchor->y});
    out.push_back({through->x, through->y});
}

// Walks from one cell's centre to the other's in tenths of a cell along the
// longer axis; every cell passed must be open.
bool SLGridPathSearch::isLineClear(const Node& from, const Node& to, const SLPathCostModel& model) const
{
    float x = (float(from.x) + 0.5f) * mCellWidth;
    float y = (float(from.y) + 0.5f) * mCellHeight;
    const float dx = (float(to.x) + 0.5f) * mCellWidth - x;
    const float dy = (float(to.y) + 0.5f) * mCellHeight - y;
    float stepX = 0.0f;
    float stepY = 0.0f;
    int steps = 0;
    if (std::fabs(dy) <= std::fabs(dx))
    {
        stepX = std::copysign(SEARCH_LINE_STEP * mCellWidth, dx);
        // Both have the same sign, so the count is never negative and 0.5 rounds it: three cells
        // of width 10 give 30 steps of 1.
        steps = int(dx / stepX + 0.5f);
        stepY = steps != 0 ? dy / float(steps) : 0.0f;
    }
    else
    {
        stepY = std::copysign(SEARCH_LINE_STEP * mCellHeight, dy);
        steps = int(dy / stepY + 0.5f);
        stepX = steps != 0 ? dx / float(steps) : 0.0f;
    }
    if (steps <= 0)
        return false;
    for (int k = 0; k < steps; ++k)
    {
        x += stepX;
        y += stepY;
        if (!model.isPassable(std::int32_t(x / mCellWidth), std::int32_t(y / mCellHeight)))
            return false;
    }
    return true;
}
