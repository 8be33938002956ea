#pragma once

#include "SLMapState.h"

#include <string>

// A state that knows only its name: what an order state ("ZoneCapture") is
// while it does not yet turn clicks into orders, so that the formation menu
// can already enter and leave it by name.
class SLNamedMapState : public SLMapState
{
public:
    explicit SLNamedMapState(std::string name) : mName(std::move(name)) {}

    std::string getName() const override { return mName; }

private:
    std::string mName;
};
