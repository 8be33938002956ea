/*
 * Holds two path cost models, hands them out by index and publishes itself through a global
 * pointer.
 */
#include "SLGridPathFinder.h"

SLGridPathFinder* theSLGridPathFinder = nullptr;

SLGridPathFinder::SLGridPathFinder(const ByteGrid* passMap) : mFree(passMap), mPassMap(passMap)
{
    theSLGridPathFinder = this;
}

SLGridPathFinder::~SLGridPathFinder()
{
    // A finder made later may have taken the pointer over; then it stays.
    if (theSLGridPathFinder == this)
        theSLGridPathFinder = nullptr;
}

SLPathCostModel* SLGridPathFinder::getCostModel(std::int32_t index)
{
    if (index == 0)
        return &mFree;
    if (index == 1)
        return &mPassMap;
    return nullptr;
}
