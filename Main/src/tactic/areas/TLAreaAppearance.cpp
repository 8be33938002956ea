/*
 * Holds what the appearances have in common: the colour with its packed form, the refusal of
 * primitives, and the dotting of a line. The add methods throw unless a subclass overrides them,
 * so a subclass overrides those for the primitives it accepts. addPointsAlongLine ends in addPoint
 * and therefore needs that override.
 */
#include "TLAreaAppearance.h"

#include "OgreExt/ColourPacking.h"
#include "OgreExt/Exception.h"

#include <algorithm>
#include <cmath>

// mColour is declared before mPackedColour, so it is already built when pack reads it.
TLAreaAppearance::TLAreaAppearance(TLAreaAppearanceFactory* factory)
    : mFactory(factory), mColour(), mPackedColour(OgreExt::ColourPacking::pack(mColour))
{
}

const std::string& TLAreaAppearance::getType() const
{
    return mFactory->getType();
}

void TLAreaAppearance::setColour(const Ogre::ColourValue& colour)
{
    mColour = colour;
    mPackedColour = OgreExt::ColourPacking::pack(colour);
}

void TLAreaAppearance::refuse(const char* what, const char* function) const
{
    QM_THROW(9, getType() + " area cannot be constructed from " + what + ".", function);
}

void TLAreaAppearance::addPoint(float, float)
{
    refuse("points", "TLAreaAppearance::addPoint");
}

void TLAreaAppearance::addLine(float, float, float, float)
{
    refuse("lines", "TLAreaAppearance::addLine");
}

void TLAreaAppearance::addTriangle(float, float, float, float, float, float)
{
    refuse("triangles", "TLAreaAppearance::addTriangle");
}

void TLAreaAppearance::addPointsAlongLine(float step, const Ogre::Vector2& a, const Ogre::Vector2& b)
{
    // A NaN from a script must not become a loop without end.
    const float count = std::min(std::floor(a.distance(b) / step + 0.5f), MAX_POINTS_PER_LINE);
    // Written as a negation because each comparison with NaN is false. std::min returns its first
    // argument when that is NaN, so swapping the arguments would yield the maximum instead.
    if (!(count >= 1.0f))
        return;
    const int points = static_cast<int>(count);
    // The spacing is stretched to fit whole steps: 120 units at step 50 give 2 points, 60 apart,
    // at 0 and 60. A line shorter than half a step gets none.
    const Ogre::Vector2 delta = (b - a) / count;
    for (int i = 0; i < points; ++i)
    {
        const Ogre::Vector2 p = a + delta * static_cast<float>(i);
        addPoint(p.x, p.y);
    }
}
