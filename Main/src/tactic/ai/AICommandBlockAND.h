#pragma once

#include "AICommandBlock.h"

// Children side by side until every one has finished; each finished child
// is removed at once.  Orders steer a plane on several axes with it.
class AICommandBlockAND : public AICommandBlockParallel
{
public:
    int update() override;
    const std::string& getName() const override;
};
