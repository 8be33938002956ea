#pragma once

#include "TLAreaAppearance.h"

#include <string>
#include <utility>
#include <vector>

// An appearance that takes whatever primitive type it is told to report and
// records what the shape hands it.
class RecordingAppearance : public TLAreaAppearance
{
public:
    RecordingAppearance(TLAreaAppearanceFactory* factory, int type) : TLAreaAppearance(factory), mType(type) {}

    void markDirty() override {}
    void setVisible(bool visible) override { mVisible = visible; }
    bool isVisible() const override { return mVisible; }
    void attachToNode(Ogre::SceneNode*) override {}
    int getPrimitiveType() const override { return mType; }
    void clear() override { points.clear(); }
    void addPoint(float x, float z) override { points.emplace_back(x, z); }

    std::vector<std::pair<float, float>> points;

private:
    int mType;
    bool mVisible = false;
};

// Counts the appearances it makes and destroys, so a test sees one made
// and never given back, or given back twice.
class RecordingAppearanceFactory : public TLAreaAppearanceFactory
{
public:
    RecordingAppearanceFactory(std::string type, int primitiveType, int* created, int* destroyed)
        : mType(std::move(type)), mPrimitiveType(primitiveType), mCreated(created), mDestroyed(destroyed)
    {
    }
    TLAreaAppearance* create() override
    {
        ++*mCreated;
        return new RecordingAppearance(this, mPrimitiveType);
    }
    void destroy(TLAreaAppearance* appearance) override
    {
        if (appearance != nullptr)
            ++*mDestroyed;
        delete appearance;
    }
    const std::string& getType() const override { return mType; }

private:
    std::string mType;
    int mPrimitiveType;
    int* mCreated;
    int* mDestroyed;
};
