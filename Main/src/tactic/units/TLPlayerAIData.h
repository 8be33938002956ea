#pragma once

#include "AINode.h"

// What the tactical AI keeps for one player of a battle: the roots of the
// player's AI node trees, which own every node below them.  The tactical
// module makes one on first request and releases it at deactivation.
struct TLPlayerAIData
{
    AINodeList aiRoots;
};
