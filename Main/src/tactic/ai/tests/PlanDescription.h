#pragma once

#include "AICommandValues.h"
#include "AICommandsQueue.h"
#include "ObjectAttribute.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// The commands of a plan as short texts, read from their saved form, so that
// a test compares a plan with the list of commands and arguments it must be:
// "AICFlyPitchTo -50/1" is a pitch to -50 degrees of activation type 1,
// "OR[AICJustFly; AICComponentMove bays 1]" a block of two.
namespace PlanDescription
{
// Rounded to 0.01 so that sums of floats compare by their text.
inline std::string number(double value)
{
    char text[32];
    const double rounded = std::round(value * 100.0) / 100.0;
    std::snprintf(text, sizeof(text), "%g", rounded == 0.0 ? 0.0 : rounded);
    return text;
}

inline std::string vector(const Ogre::Vector3& v)
{
    return "(" + number(v.x) + "," + number(v.y) + "," + number(v.z) + ")";
}

inline std::string value(const ObjectAttributeRef& node, const std::string& name)
{
    const AttributeRef child = node ? node->getChild(name) : AttributeRef();
    return child ? child->toString() : std::string("?");
}

inline std::string numberAt(const ObjectAttributeRef& node, const std::string& name)
{
    return number(AICommandValues::getFloat(node, name, 0.0, "PlanDescription"));
}

inline Ogre::Vector3 vectorAt(const ObjectAttributeRef& node, const std::string& name)
{
    return AICommandValues::getVector(node, name, "PlanDescription");
}

inline std::string describe(const ObjectAttributeRef& entry, const std::string& kind);

// "OR[...]" for a block that ends with its first child, "AND[...]" for one
// that waits for every child.
inline std::string describeBlock(const ObjectAttributeRef& entry, const std::string& kind)
{
    const ObjectAttributeRef children = getChildObject(entry, "Commands", false);
    std::string text = kind + "[";
    for (int i = 0; children && children->getChild(std::to_string(i)); ++i)
    {
        const ObjectAttributeRef child = getChildObject(children, std::to_string(i), false);
        text += (i > 0 ? "; " : "") + describe(child, value(child, "Type"));
    }
    return text + "]";
}

inline std::string describe(const ObjectAttributeRef& entry, const std::string& kind)
{
    const ObjectAttributeRef roll = getChildObject(entry, "AICRollTo", false);
    const ObjectAttributeRef pitch = getChildObject(entry, "AICPitchTo", false);
    const ObjectAttributeRef straight = getChildObject(entry, "AICFlyStraight", false);
    if (kind == "AICFlyRollTo")
        return kind + " " + numberAt(roll, "RollAngleTarget") + "/" + value(roll, "HackParam");
    if (kind == "AICFlyPitchTo")
        return kind + " " + numberAt(pitch, "PitchAngleTarget") + "/" + value(pitch, "ActivateType");
    if (kind == "AICDiveClimb")
        return kind + " " + numberAt(entry, "TargetHeight") + "/" + value(entry, "ActivateType");
    if (kind == "AICFlatRotateToPoint")
        return kind + " " + vector(vectorAt(entry, "TargetPos"));
    if (kind == "AICFlyStraight")
        return kind + " " + vector(vectorAt(entry, "TargetPos")) + "/" + value(entry, "ActivateType");
    if (kind == "AICFlyStraightCorrecting")
        // The offset as given stays in the straight flight's point until
        // the command starts.
        return kind + " " + value(entry, "TargetUnit") + " " + vector(vectorAt(straight, "TargetPos"))
               + "/" + value(straight, "ActivateType") + "/" + numberAt(entry, "SpeedCoef");
    if (kind == "AICMoveToOrientation")
        return kind + " " + vector(vectorAt(entry, "mTargetPos"));
    if (kind == "AICComponentMove")
        return kind + " " + value(entry, "ComponentName") + " " + numberAt(entry, "TargetValue");
    if (kind == "AICPassToOrder")
        return kind + " " + value(entry, "Func");
    if (kind == "AICDropBomb")
        return kind + " " + value(entry, "QuantityToDrop") + "/" + value(entry, "DropsDelay") + "/"
               + value(entry, "Bombtorp");
    if (kind == "AICSpeedChange")
        return kind + " " + numberAt(entry, "TargetSpeed") + "/" + numberAt(entry, "TargetCondition") + "/"
               + numberAt(entry, "Acceleration") + "/" + value(entry, "ActivateType");
    if (kind == "AICommandBlockOR")
        return describeBlock(entry, "OR");
    if (kind == "AICommandBlockAND")
        return describeBlock(entry, "AND");
    return kind;
}

// Every command of the queue, front first.
inline std::vector<std::string> of(const AICommandsQueue& queue)
{
    const ObjectAttributeRef saved = makeObjectAttribute("Plan");
    std::vector<std::string> plan;
    if (!queue.saveAll(saved))
        return {"<not saved>"};
    const ObjectAttributeRef commands = getChildObject(saved, "Commands", false);
    for (int i = 0; commands && commands->getChild(std::to_string(i)); ++i)
    {
        const ObjectAttributeRef entry = getChildObject(commands, std::to_string(i), false);
        plan.push_back(describe(entry, value(entry, "CommandType")));
    }
    return plan;
}
}
