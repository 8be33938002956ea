/*
 * One string fixed at construction answers for the type, object and prototype name alike, so these
 * three can't differ in a test; health reads as zero, and setting it or removing the object has no
 * effect.
 */
#pragma once

#include "TLTacticalObject.h"

#include <string>

// A tactical object that gives only what the interface leaves pure.
class TestObject : public TLTacticalObject
{
public:
    explicit TestObject(std::string objectName) : mObjectName(std::move(objectName)) {}

    const std::string& getTypeName() const override { return mObjectName; }
    const std::string& getObjectName() const override { return mObjectName; }
    const TLUnitTemplateInfo* getTemplateInfo() const override { return nullptr; }
    float getWeightedHealth() const override { return 0.0f; }
    void setHealthFraction(float) override {}
    void remove() override {}
    const std::string& getPrototypeName() const override { return mObjectName; }

private:
    std::string mObjectName;
};
