#pragma once

#include "TLAreaAppearance.h"

// An area that is never drawn (the battle zone, deployment zones): it takes
// no primitives, so its area builds no geometry and no minimap outline.
class TLInvisibleAreaAppearance : public TLAreaAppearance
{
public:
    explicit TLInvisibleAreaAppearance(TLAreaAppearanceFactory* factory) : TLAreaAppearance(factory) {}

    void markDirty() override {}
    void setVisible(bool) override {}
    bool isVisible() const override { return false; }
    void attachToNode(Ogre::SceneNode*) override {}
    int getPrimitiveType() const override { return PT_NONE; }
    void clear() override {}
};

class TLInvisibleAppearanceFactory : public TLAreaAppearanceFactory
{
public:
    TLAreaAppearance* create() override { return new TLInvisibleAreaAppearance(this); }
    const std::string& getType() const override;
};
