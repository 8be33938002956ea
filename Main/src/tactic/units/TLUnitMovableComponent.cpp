/*
 * Builds a movable part of a unit from its "SPort" description and turns a state from -1 to 1 into
 * a turn, a slide or a change of visibility of its scene node. The constructor reads and checks
 * the numbers, setUnit enters the part in its unit's manager under the set name, and attachEntity
 * prepares the node that applyState later moves. Each applied state first passes through
 * motionFraction, which applies the delays or the timeline, and is then scaled by the minimum or
 * maximum value. Saving and loading carry the converted values and the timeline, not the
 * template's text.
 */
#include "TLUnitMovableComponent.h"

#include "TLTemplateNumbers.h"
#include "TLUnitMovableComponentManager.h"

#include "Log.h"
#include "OgreExt/Exception.h"
#include "OgreExt/NodeVisibility.h"
#include "StringUtils.h"
#include "TLUnit.h"
#include "ValueReaders.h"

#include <OgreEntity.h>
#include <OgreMath.h>
#include <OgreSceneNode.h>
#include <OgreStringConverter.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace
{
const char* const LABEL = "TLUnitMovableComponentManager::ComponentSet::Component::Component";

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Empty pieces are kept, so a caller can report them; an empty text gives no pieces at all.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    // getline gives nothing after a final separator, so that piece is added here: "1-" becomes "1"
    // and "", and parseTimeline can tell a missing function from a state alone.
    if (!text.empty() && text.back() == separator)
        parts.push_back(std::string());
    return parts;
}

// Text without a leading number reads as 0, and atof also accepts "inf" and "nan", which is why
// callers test for finite values.
float number(const std::string& text) { return static_cast<float>(std::atof(trimmed(text).c_str())); }

std::string childString(const ObjectAttributeRef& node, const std::string& name)
{
    const SharedRef<StringAttribute> value = getChildAttribute<StringAttribute>(node, name, false);
    return value ? value->readValue() : std::string();
}

// Stored floats may come as integers from hand-written templates.
float childFloat(const ObjectAttributeRef& node, const std::string& name, float fallback)
{
    const AttributeRef value = node ? node->getChild(name) : AttributeRef();
    if (value && value->typeCode() == ATTR_FLOAT)
        return static_cast<float>(static_cast<const FloatAttribute*>(value.get())->readValue());
    if (value && value->typeCode() == ATTR_INTEGER)
        return static_cast<float>(static_cast<const IntegerAttribute*>(value.get())->readValue());
    return fallback;
}


// Loading a missing vector gives zero, not the member's former value. Saving takes the old child
// out first, so a node that is saved into again holds the new vector in its place.
void bindVector(const ObjectAttributeRef& node, const std::string& name, Ogre::Vector3& member, bool loading)
{
    if (loading)
    {
        member = readVector3(getChildObject(node, name, false), Ogre::Vector3::ZERO);
        return;
    }
    node->removeChild(name);
    node->addChild(writeVector3(name, member));
}
}

TLUnitMovableComponent::TLUnitMovableComponent(const ObjectAttributeRef& port, const std::string& templateName)
    : TLUnitMeshComponent(port, templateName)
{
    const ObjectAttributeRef sport = getChildObject(port, "SPort", false);
    if (!sport)
        QM_THROW(4, "Movable component " + mName + " have not SPort !", LABEL);
    const std::string type = toLowerAscii(childString(sport, "PortMoType"));
    if (type == "rotate")
        mMotionType = MOTION_ROTATE;
    else if (type == "slide")
        mMotionType = MOTION_SLIDE;
    else if (type == "visibility")
        mMotionType = MOTION_VISIBILITY;
    else
        QM_THROW(4, "Unknown or undefined SPort move type: \"" + type + "\"!", LABEL);
    // Template angles are in degrees while applyState works in radians, so 90 is stored as about
    // 1.571. Slide and visibility values stay as written.
    const float factor = mMotionType == MOTION_ROTATE ? Ogre::Math::PI / 180.0f : 1.0f;
    mPivotPoint = readVector3(getChildObject(sport, "Point1", false), Ogre::Vector3::ZERO);
    // Only the direction from the first point to the second is kept: (1,0,0) and (1,0,4) give the
    // axis (0,0,1), and the distance of 4 has no effect on the motion.
    mAxis = (readVector3(getChildObject(sport, "Point2", false), Ogre::Vector3::ZERO) - mPivotPoint).normalisedCopy();
    mMinTransformValue = childFloat(sport, "PortMinValue", 0.0f) * factor;
    mMaxTransformValue = childFloat(sport, "PortMaxValue", 0.0f) * factor;
    // Equal limits are only logged; the part is still built.
    if (mMinTransformValue == mMaxTransformValue)
        logError(LABEL, "SPort max and min values are the same!!!");
    mSetName = childString(sport, "MovableSet");
    mFullTime = childFloat(sport, "FullTime", 1.0f);
    mDelayBefore = childFloat(sport, "DelayTime", 0.0f);
    mDelayAfter = childFloat(sport, "DelayAfterTime", 0.0f);
    // motionFraction divides by the full time, so zero must not remain here.
    if (mFullTime == 0.0f)
        mFullTime = 1.0f;
    // A timeline with at least one keyframe replaces the delays and the full time, both in
    // getTotalTime and in motionFraction.
    const std::string timeline = trimmed(childString(sport, "OptionalTimeline"));
    if (!timeline.empty())
        mTimeline = parseTimeline(timeline);
    // The check comes last because it needs the limits and the parsed timeline. The second point
    // is read again since mAxis holds only a direction.
    checkReach(readVector3(getChildObject(sport, "Point2", false), Ogre::Vector3::ZERO));
}

// The part's node is placed, turned or slid by these numbers every step: a
// part that would leave the battle, or turn by no number, is refused whole.
void TLUnitMovableComponent::checkReach(const Ogre::Vector3& secondPoint) const
{
    using Part = TLUnit::TransformPart;
    // A slide moves the node by the values themselves, a turn by angles.
    const auto fits = [this](float value) {
        return mMotionType == MOTION_SLIDE ? TLTemplateNumbers::fitsLength(std::fabs(value)) : std::isfinite(value);
    };
    // A keyframe's state scales the motion.
    const float largest = largestState();
    // Without a timeline the motion still reaches fraction 1, so the factor is never below that: a
    // maximum of 10 is tested as 10, or as 15 with a largest state of 1.5. NaN is asked for by
    // name because it fails every comparison and would otherwise be replaced by 1.
    const float state = std::isnan(largest) || largest > 1.0f ? largest : 1.0f;
    const bool stateFits = fits(mMinTransformValue * state) && fits(mMaxTransformValue * state);
    // The first failing test names the field in the message. The timeline is blamed only when the
    // bare limits fit and their scaled values do not.
    const char* bad = !TLUnit::fitsTransform(Part::PLACE, mPivotPoint)   ? "SPort.Point1"
                      : !TLUnit::fitsTransform(Part::PLACE, secondPoint) ? "SPort.Point2"
                      : !fits(mMinTransformValue)                        ? "SPort.PortMinValue"
                      : !fits(mMaxTransformValue)                        ? "SPort.PortMaxValue"
                      : !stateFits                                       ? "SPort.OptionalTimeline"
                                                                         : nullptr;
    if (bad != nullptr)
        QM_THROW(4, std::string(bad) + " is no finite number or lies beyond the battle's limits; the part is left out",
                 LABEL);
}

float TLUnitMovableComponent::largestState() const
{
    float largest = 0.0f;
    for (const auto& entry : mTimeline)
    {
        // Returned at once, since std::max would keep the former largest value and lose a NaN.
        if (!std::isfinite(entry.second.mState))
            return entry.second.mState;
        largest = std::max(largest, std::fabs(entry.second.mState));
    }
    return largest;
}

// The manager holds plain pointers to parts, so the part has to leave its set before it dies, or
// the next update would call into freed memory.
TLUnitMovableComponent::~TLUnitMovableComponent()
{
    if (mUnit != nullptr && mUnit->MovableComponents != nullptr)
        mUnit->MovableComponents->removeComponent(mSetName, this);
    mTimeline.clear();
}

// Durations add up from zero, each keyframe being placed at the sum so far: "0;1-l2" gives state 0
// at time 0 and state 1 at time 2, reached linearly. A rejected keyframe does not advance the
// time, so the following ones count from the last one kept.
TLUnitMovableComponent::Timeline TLUnitMovableComponent::parseTimeline(const std::string& text)
{
    Timeline timeline;
    float time = 0.0f;
    for (const std::string& raw : split(text, ';'))
    {
        const std::string keyframe = trimmed(raw);
        if (keyframe.empty())
        {
            logError(LABEL, "Error parsing optional timeline: empty keyframe");
            continue;
        }
        const std::vector<std::string> parts = split(keyframe, '-');
        if (parts.size() > 3)
            logError(LABEL, "Error parsing optional timeline: to much keyframe parts for keyframe: \"" + keyframe
                                + "\"");
        if (parts.empty())
        {
            logError(LABEL, "Error parsing optional timeline: empty keyframe!!!");
            continue;
        }
        Keyframe frame;
        // A state alone has no duration and falls on the current time; the multimap allows several
        // keyframes there, which makes a jump.
        frame.mState = number(parts[0]);
        if (parts.size() == 2)
        {
            const std::string function = trimmed(parts[1]);
            if (function.empty())
            {
                logError(LABEL, "Error parsing optional timeline: wrong function value: \"" + parts[1] + "\"");
                continue;
            }
            const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(function[0])));
            if (letter != 'l' && letter != 'p' && letter != 'w')
            {
                logError(LABEL, "Error parsing optional timeline: wrong state value: \"" + parts[0] + "\"");
                continue;
            }
            const float step = number(function.substr(1));
            // The keyframes are ordered by their times: NaN has no place among them.
            if (!std::isfinite(time + step))
            {
                logError(LABEL, "Error parsing optional timeline: a time that is no finite number: \"" + parts[1] +
                                    "\"; the keyframe is left out");
                continue;
            }
            time += step;
            // The codes are read by motionFraction: 1 runs linearly, 2 with the square of the
            // time, 0 holds the former state until the keyframe's time.
            frame.mFunc = letter == 'l' ? 1 : letter == 'p' ? 2 : 0;
        }
        timeline.emplace(time, frame);
    }
    return timeline;
}

float TLUnitMovableComponent::getTotalTime() const
{
    if (!mTimeline.empty())
        return std::prev(mTimeline.end())->first;
    return mDelayBefore + mFullTime + mDelayAfter;
}

// Lengthens the rest at the end, never the motion itself, and never shortens. A part with a total
// of 2 extended to 3 gets 1 more of delay after, or a keyframe at 3 that repeats its last state.
void TLUnitMovableComponent::extendTo(float time)
{
    const float total = getTotalTime();
    if (time <= total)
        return;
    if (!mTimeline.empty())
        mTimeline.emplace(time, Keyframe{std::prev(mTimeline.end())->second.mState, 0});
    else
        mDelayAfter += time - total;
}

// The size of the state gives the moment within the total time, and its sign is put back on the
// result. With delays of 0.5 on both sides of a full time of 1, the total is 2: state 0.2 is
// moment 0.4 and gives 0, state 0.5 is moment 1 and gives 0.5, and from state 0.75 on the result
// is 1.
float TLUnitMovableComponent::motionFraction(float state) const
{
    const float sign = state < 0.0f ? -1.0f : 1.0f;
    const float t = std::fabs(state) * getTotalTime();
    if (mTimeline.empty())
    {
        if (t < mDelayBefore)
            return 0.0f;
        if (t > mDelayBefore + mFullTime)
            return sign;
        return sign * (t - mDelayBefore) / mFullTime;
    }
    // This finds the first keyframe strictly later than t. Of several at one time the last becomes
    // the previous one, and the divisor below cannot be zero.
    const auto next = mTimeline.upper_bound(t);
    // State 1 falls exactly on the last keyframe, which has no later one, and so ends here.
    if (next == mTimeline.end())
        return sign * std::prev(mTimeline.end())->second.mState;
    if (next == mTimeline.begin())
        return sign * next->second.mState;
    const auto previous = std::prev(next);
    const float u = (t - previous->first) / (next->first - previous->first);
    const float from = previous->second.mState;
    const float to = next->second.mState;
    // The later keyframe's function shapes the way to it. Halfway from 0 to 1 the linear one gives
    // 0.5, the squared one 0.25, and the default still 0.
    switch (next->second.mFunc)
    {
    case 1:
        return sign * (from + (to - from) * u);
    case 2:
        return sign * (from + (to - from) * u * u);
    default:
        return sign * (u == 1.0f ? to : from);
    }
}

void TLUnitMovableComponent::applyState(float state)
{
    // The small margin lets a state through that rounding took just past 1. Before the part has a
    // node there is nothing to move.
    if (std::fabs(state) > 1.001f || mSceneNode == nullptr)
        return;
    const float k = motionFraction(state);
    // Negative fractions run towards the minimum, whose own sign gives the direction: k = -0.5
    // with a minimum of -30 gives -15, not 15.
    const float value = k > 0.0f ? k * mMaxTransformValue : -k * mMinTransformValue;
    switch (mMotionType)
    {
    case MOTION_ROTATE:
        // The orientation and the position below are set outright, not added to, so repeated calls
        // with one state give the same pose and no error builds up.
        mSceneNode->setOrientation(Ogre::Quaternion(Ogre::Radian(value), mAxis));
        break;
    case MOTION_SLIDE:
        mSceneNode->setPosition(mPivotPoint + value * mAxis);
        break;
    default:
        // With a maximum of 1 the part shows only while k is above 0; a negative maximum reverses
        // this, so it shows at 0 and below.
        if ((k > 0.0f) != (mMaxTransformValue < 0.0f))
            OgreExt::NodeVisibility::Show(mSceneNode);
        else
            OgreExt::NodeVisibility::Hide(mSceneNode);
        break;
    }
}

// The old unit's manager is left first, while mUnit still names that unit; the base class call
// therefore comes last. A null unit only takes the part out of its set.
void TLUnitMovableComponent::setUnit(TLUnit* unit)
{
    if (mUnit != nullptr && mUnit->MovableComponents != nullptr)
        mUnit->MovableComponents->removeComponent(mSetName, this);
    if (unit != nullptr && unit->MovableComponents != nullptr)
        unit->MovableComponents->addComponent(mSetName, this);
    TLUnitMeshComponent::setUnit(unit);
}

// Moves the node to the pivot and hangs the mesh on a child shifted back by the same amount. The
// mesh stays where it was, but turning the node now turns it about the pivot instead of the
// model's origin.
void TLUnitMovableComponent::attachEntity()
{
    if (mSceneNode == nullptr)
        return;
    mSceneNode->translate(mPivotPoint, Ogre::Node::TS_PARENT);
    mAttachNode = mSceneNode->createChildSceneNode(mSceneNode->getName() + "/junction/" + mName, -mPivotPoint);
    if (mEntity != nullptr)
        mAttachNode->attachObject(mEntity);
}

// One list of fields serves both directions, so saving and loading cannot drift apart. The limits
// are stored as converted, in radians for a turn, and loading must not apply the degree factor
// again.
void TLUnitMovableComponent::bindMotionDescription(const ObjectAttributeRef& node, bool loading)
{
    const SharedRef<IntegerAttribute> type = getChildAttribute<IntegerAttribute>(node, "mMotionType", true);
    if (type && loading)
        mMotionType = type->readValue();
    else if (type)
        type->setValue(mMotionType);
    exchangeChildValue<FloatAttribute>(node, "mMinTransformValue", mMinTransformValue, loading);
    exchangeChildValue<FloatAttribute>(node, "mMaxTransformValue", mMaxTransformValue, loading);
    exchangeChildValue<FloatAttribute>(node, "mDelayBefore", mDelayBefore, loading);
    exchangeChildValue<FloatAttribute>(node, "mFullTime", mFullTime, loading);
    exchangeChildValue<FloatAttribute>(node, "mDelayAfter", mDelayAfter, loading);
    bindVector(node, "mPivotPoint", mPivotPoint, loading);
    bindVector(node, "mAxis", mAxis, loading);
}

bool TLUnitMovableComponent::save(const ObjectAttributeRef& node)
{
    const ObjectAttributeRef timeline = getChildObject(node, "Timeline", true);
    for (const auto& entry : mTimeline)
    {
        // The keyframe's time is the child's name, which load reads back as a number.
        const ObjectAttributeRef frame = getChildObject(timeline, Ogre::StringConverter::toString(entry.first), true);
        getChildAttribute<FloatAttribute>(frame, "mState", true)->setValue(entry.second.mState);
        getChildAttribute<IntegerAttribute>(frame, "mFunc", true)->setValue(entry.second.mFunc);
    }
    bindMotionDescription(node, false);
    return true;
}

bool TLUnitMovableComponent::load(const ObjectAttributeRef& node)
{
    // The saved timeline replaces the template's even when the node holds none; the part then
    // moves by its delays and full time.
    mTimeline.clear();
    const ObjectAttributeRef timeline = getChildObject(node, "Timeline", false);
    if (timeline)
        for (auto child = timeline->childrenBegin(); child != timeline->childrenEnd(); ++child)
        {
            const ObjectAttributeRef frame(child->second);
            if (!frame || frame->typeCode() != ATTR_OBJECT)
                continue;
            const SharedRef<IntegerAttribute> func = getChildAttribute<IntegerAttribute>(frame, "mFunc", false);
            // A frame without a stored function gets 0 and so holds the former state until its
            // time.
            mTimeline.emplace(number(frame->getName()),
                              Keyframe{childFloat(frame, "mState", 0.0f), func ? func->readValue() : 0});
        }
    bindMotionDescription(node, true);
    return true;
}
