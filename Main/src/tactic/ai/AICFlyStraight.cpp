/*
 * Steers an aircraft at a fixed world point, one step per update. The start event turns an offset
 * given in the aircraft's heading into that world point, so it must come before the first update.
 * A step then snaps onto the point if the next position lands close enough, or else moves along
 * the nose, tests whether the point was passed, and turns level by a limited angle. The start and
 * step stand apart from the virtual methods so that a derived command can move the point between
 * them.
 */
#include "AICFlyStraight.h"

#include "AIFlightGeometry.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

namespace G = AIFlightGeometry;

int AICFlyStraight::onEvent(int event)
{
    return event == EVENT_STARTED ? flyStraightStart() : ANSWER_CONTINUE;
}

// Overwrites the offset with a world point, so running it twice on a relative target would shift
// the point twice.
int AICFlyStraight::flyStraightStart()
{
    const Ogre::SceneNode* node = flightNode();
    if (node == nullptr)
        return ANSWER_CONTINUE;
    if (mActivateType == RELATIVE_TO_HEADING)
        mTargetPos = G::headingOnly(node->getOrientation()) * mTargetPos + node->getPosition();
    mPreviousLengthTargetSquared = node->getPosition().squaredDistance(mTargetPos);
    return ANSWER_CONTINUE;
}

int AICFlyStraight::update() { return flyStraightStep(); }

int AICFlyStraight::flyStraightStep()
{
    Ogre::SceneNode* node = flightNode();
    if (node == nullptr)
        return FINISHED;
    // The distance is squared, so this catches a next position within about 1.22 units of the
    // point.
    if (G::nextPosition(*node, *flightData()).squaredDistance(mTargetPos) < 1.5f)
    {
        node->setPosition(mTargetPos);
        return FINISHED;
    }
    // Must be read before flyOn moves the node. A point already behind gives false here, so it
    // does not count as passed and the turn below deals with it.
    const bool wasAhead = isPointAhead(*node);
    flyOn();
    mPreviousLengthTargetSquared = node->getPosition().squaredDistance(mTargetPos);
    // A step covers metres and a nose left a degree up after a climb rises
    // over the point, so the snap above can miss it; once the point drops
    // behind the wing line it has been passed, and turning back to it would
    // only circle it for good.
    if (wasAhead && !isPointAhead(*node))
        return FINISHED;
    const G::Vectors& v = G::compute(*node, G::LEVEL_FORWARD | G::LEVEL_SIDE | G::LEVEL_TO_POINT | G::UP, mTargetPos);
    // Upside down the wing on the right of the heading is the left one.
    const Ogre::Vector3 levelSide = v.up.y < 0.0f ? -v.levelSide : v.levelSide;
    // Negative when the point is to the right, which is also the sign of a right turn about the
    // world's up axis. A point 0.5 radians to the right gives -0.5; with a yaw rate of 0.4 the
    // turn is cut to -0.04. A point 0.3 to the left gives 0.3 and finishes below.
    const float c = -v.levelForward.angleBetween(v.levelToPoint).valueRadians()
                    * G::signOf(v.levelToPoint.dotProduct(levelSide));
    if (std::fabs(c) <= 0.001f)
        return RUNNING;
    if (c > 0.2f)
        return FINISHED;
    const float limit = 0.1f * G::flatTurnYawRate(*flightData());
    G::rotateInWorld(*node, G::signOf(c) * std::min(std::fabs(c), limit), Ogre::Vector3::UNIT_Y);
    return RUNNING;
}

bool AICFlyStraight::isPointAhead(const Ogre::SceneNode& node) const
{
    // A point exactly abeam gives 0 and still counts as ahead.
    const G::Vectors& v = G::compute(node, G::LEVEL_FORWARD | G::LEVEL_TO_POINT, mTargetPos);
    return v.levelForward.dotProduct(v.levelToPoint) >= 0.0f;
}

const std::string& AICFlyStraight::getName() const
{
    static const std::string NAME = "AICFlyStraight";
    return NAME;
}

bool AICFlyStraight::save(const ObjectAttributeRef& node) const
{
    if (!node)
        return false;
    // Removed first so that saving again into the same node does not leave two points.
    node->removeChild("TargetPos");
    node->addChild(writeVector3("TargetPos", mTargetPos));
    writeChildValue<FloatAttribute>(node, "PreviousLengthTargetSquared", mPreviousLengthTargetSquared);
    writeChildValue<IntegerAttribute>(node, "ActivateType", mActivateType);
    return saveJustFlyPart(node);
}

bool AICFlyStraight::load(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const char* where = "AICFlyStraight::load";
    mTargetPos = readVector3(objectChild(node, "TargetPos", false, where), Ogre::Vector3::ZERO);
    mPreviousLengthTargetSquared =
        static_cast<float>(readChildValue<FloatAttribute>(node, "PreviousLengthTargetSquared", 100000.0, false, where));
    // Without a stored type the point counts as a world point, so a start event leaves it where it
    // is.
    mActivateType = readChildValue<IntegerAttribute>(node, "ActivateType", WORLD_POINT, false, where);
    return true;
}
