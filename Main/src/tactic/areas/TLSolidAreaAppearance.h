#pragma once

#include "TLAreaAppearance.h"
#include "TLAreaRenderable.h"

// Fills the area with coloured triangles, a fan the shape emits.  Hidden
// until a mission shows it.
class TLSolidAreaAppearance : public TLAreaAppearance, public TLAreaRenderable<TLAreaColourVertex>
{
public:
    static constexpr const char* MATERIAL = "TL/Area/Solid";
    static constexpr std::uint8_t RENDER_GROUP = 22;

    explicit TLSolidAreaAppearance(TLAreaAppearanceFactory* factory);

    void markDirty() override { markVerticesDirty(); }
    void setVisible(bool visible) override { Ogre::MovableObject::setVisible(visible); }
    bool isVisible() const override { return getVisible(); }
    void attachToNode(Ogre::SceneNode* node) override { attachTo(node); }
    void setColour(const Ogre::ColourValue& colour) override;
    int getPrimitiveType() const override { return PT_TRIANGLES; }
    void clear() override { clearVertices(Ogre::AxisAlignedBox::BOX_NULL); }
    void addTriangle(float x1, float z1, float x2, float z2, float x3, float z3) override;
};

class TLSolidAppearanceFactory : public TLAreaAppearanceFactory
{
public:
    TLAreaAppearance* create() override { return new TLSolidAreaAppearance(this); }
    const std::string& getType() const override;
};
