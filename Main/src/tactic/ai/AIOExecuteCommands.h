#pragma once

#include "AIOrder.h"

// An order whose creator fills its commands and which is finished when they
// are all done: the ships' stop, a plane's fixed manoeuvre, the straight
// flight of a plane the player stops flying.
class AIOExecuteCommands : public AIOrder
{
public:
    const std::string& getName() const override;
};
