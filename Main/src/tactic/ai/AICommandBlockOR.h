#pragma once

#include "AICommandBlock.h"

// Children side by side until the first of them finishes; the children
// after it are not updated in that step.  A block without children never
// finishes.
class AICommandBlockOR : public AICommandBlockParallel
{
public:
    int update() override;
    const std::string& getName() const override;
};
