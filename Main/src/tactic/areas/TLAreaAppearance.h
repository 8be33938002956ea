#pragma once

#include "ScriptTarget.h"

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>

namespace Ogre
{
class SceneNode;
}

class TLAreaAppearanceFactory;

// How an area looks on the map.  The area's shape feeds it with the
// primitives it accepts (getPrimitiveType) in the space of the area's node;
// an appearance that is handed a kind it cannot draw throws.  Owned by its
// area and destroyed through its own factory.  Scripts recolour it through
// its script object, which is why it is a script target.  Main thread only.
class TLAreaAppearance : public ScriptTarget
{
public:
    enum PrimitiveType
    {
        PT_NONE = 0,
        PT_POINTS = 1,
        PT_LINES = 2,
        PT_TRIANGLES = 3,
    };

    explicit TLAreaAppearance(TLAreaAppearanceFactory* factory);
    virtual ~TLAreaAppearance() = default;
    TLAreaAppearance(const TLAreaAppearance&) = delete;
    TLAreaAppearance& operator=(const TLAreaAppearance&) = delete;

    // The geometry goes to the card before the next frame that draws it.
    virtual void markDirty() = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    // Null detaches.
    virtual void attachToNode(Ogre::SceneNode* node) = 0;
    virtual void setColour(const Ogre::ColourValue& colour);
    virtual int getPrimitiveType() const = 0;
    virtual void clear() = 0;
    // Coordinates in the ground plane of the area's node (x, z).
    virtual void addPoint(float x, float z);
    virtual void addLine(float x1, float z1, float x2, float z2);
    virtual void addTriangle(float x1, float z1, float x2, float z2, float x3, float z3);

    // Points every `step` units from a towards b; b itself is left to the
    // next segment, so a closed border gets each corner once.  A line longer
    // than MAX_POINTS_PER_LINE steps gets that many points, spread wider: a
    // script's huge area must not become billions of squares.
    static constexpr float MAX_POINTS_PER_LINE = 4096.0f;
    // World units between the points of a dotted border.
    static constexpr float BORDER_POINT_STEP = 50.0f;
    void addPointsAlongLine(float step, const Ogre::Vector2& a, const Ogre::Vector2& b);

    TLAreaAppearanceFactory* getFactory() const { return mFactory; }
    const std::string& getType() const;
    const Ogre::ColourValue& getColour() const { return mColour; }
    // The colour in the byte order of the running render system.
    std::uint32_t getPackedColour() const { return mPackedColour; }

private:
    [[noreturn]] void refuse(const char* what, const char* function) const;

    TLAreaAppearanceFactory* mFactory;
    Ogre::ColourValue mColour;
    std::uint32_t mPackedColour;
};

// Makes and destroys the appearances of one type name.  Holds no state;
// owned by the area manager.
class TLAreaAppearanceFactory
{
public:
    virtual ~TLAreaAppearanceFactory() = default;
    virtual TLAreaAppearance* create() = 0;
    // Null is ignored.
    virtual void destroy(TLAreaAppearance* appearance) { delete appearance; }
    virtual const std::string& getType() const = 0;
};
