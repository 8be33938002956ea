#pragma once

#include "TLAreaAppearance.h"
#include "TLAreaRenderable.h"

// What the two drawn appearances share: their visibility is the renderable's,
// they hang on the area's node, and a colour change recolours every vertex
// without rebuilding the geometry.  Hidden until a mission shows them.
template <class Vertex>
class TLDrawnAreaAppearance : public TLAreaAppearance, public TLAreaRenderable<Vertex>
{
public:
    TLDrawnAreaAppearance(TLAreaAppearanceFactory* factory, const char* material, std::uint8_t group)
        : TLAreaAppearance(factory),
          TLAreaRenderable<Vertex>(material, group, Ogre::RenderOperation::OT_TRIANGLE_LIST, false)
    {
    }

    void markDirty() override { this->markVerticesDirty(); }
    void setVisible(bool visible) override { Ogre::MovableObject::setVisible(visible); }
    bool isVisible() const override { return this->getVisible(); }
    void attachToNode(Ogre::SceneNode* node) override { this->attachTo(node); }
    void setColour(const Ogre::ColourValue& colour) override
    {
        TLAreaAppearance::setColour(colour);
        this->recolour(getPackedColour());
    }
    void clear() override { this->clearVertices(Ogre::AxisAlignedBox::BOX_NULL); }
};
