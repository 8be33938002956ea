#pragma once

#include "AICommandBlock.h"

// Children side by side until every one has finished; each finished child
// is removed at once, as is a child whose start finds it done already.
// Orders steer a plane on several axes with it.
class AICommandBlockAND : public AICommandBlockParallel
{
public:
    int onEvent(int event) override;
    int update() override;
    const std::string& getName() const override;
};
