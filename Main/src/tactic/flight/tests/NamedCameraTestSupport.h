#pragma once

#include "TLCameraController.h"

#include <string>
#include <utility>

// A camera that only answers to its name: what the controllers that switch
// the view need of one.
class NamedCamera : public TLCameraController
{
public:
    explicit NamedCamera(std::string name) : TLCameraController(nullptr, nullptr), mName(std::move(name)) {}
    std::string getName() const override { return mName; }
    void moveTo(float, float, float) override {}

private:
    std::string mName;
};
