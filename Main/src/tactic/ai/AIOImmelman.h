#pragma once

#include "AIOrder.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>

// A half loop with a half roll: type 0 pulls up over the top, type 1 rolls
// inverted and pulls through.  Between its attitude steps the aircraft's
// rotation rates go back to those it had when the manoeuvre began; when the
// order ends they are worked out afresh from its flight data.
class AIOImmelman : public AIOrderEx
{
public:
    AIOImmelman() = default;
    // Types other than 0 and 1 fly nothing.
    explicit AIOImmelman(std::int32_t type) : mType(type) {}

    bool registerStates() override;
    int onEvent(int event) override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    // Order function: the recorded rates back as base and effective rates.
    static bool restoreVelocity(AIOrder* order);

    float getInitialHeight() const { return mInitialHeight; }
    const Ogre::Vector3& getAngularVelocity() const { return mAngularVelocity; }
    std::int32_t getType() const { return mType; }

private:
    void start();

    float mInitialHeight = 0.0f;
    Ogre::Vector3 mAngularVelocity = Ogre::Vector3::ZERO;
    std::int32_t mType = 0;
};
