/*
 * Writes the attribute tree of a rotating port, builds a movable component from it, attaches that
 * to the unit and returns it for the test to inspect.
 */
#pragma once

#include "TLUnit.h"
#include "TLUnitMovableComponent.h"
#include "TLUnitMovableComponentManager.h"
#include "UnitTestScene.h"
#include "ValueReaders.h"

#include <OgreMeshManager.h>

#include <string>

// A part of the unit's movable set `set` ("wheels" for the gear) turning
// from 0 to `maxDegrees` about its hinge, its set standing at `state`.
inline TLUnitMovableComponent& addTestMovablePart(TLUnit& unit, const std::string& name, const std::string& set,
                                                  float state, const std::string& maxDegrees = "90")
{
    const std::string mesh = "ac_door.mesh";
    // The mesh is shared by name, so further parts reuse the one made for the first.
    if (!Ogre::MeshManager::getSingleton().resourceExists(mesh))
        UnitTestScene::makeMesh(mesh);
    const ObjectAttributeRef port = makeObjectAttribute(name);
    port->createChild(ATTR_STRING, "Mesh")->fromString(mesh);
    const ObjectAttributeRef sport = getChildObject(port, "SPort", true);
    sport->createChild(ATTR_STRING, "PortMoType")->fromString("rotate");
    // The limits are parsed from text, which is why `maxDegrees` is a string.
    sport->createChild(ATTR_FLOAT, "PortMinValue")->fromString("0");
    sport->createChild(ATTR_FLOAT, "PortMaxValue")->fromString(maxDegrees);
    sport->createChild(ATTR_STRING, "MovableSet")->fromString(set);
    sport->addChild(writeVector3("Point2", Ogre::Vector3::UNIT_X));
    auto* part = new TLUnitMovableComponent(port);
    unit.addComponent(part);
    // Current and target state get the same value after the part is attached, so the set starts at
    // rest: with 0.5 for both, no movement is pending.
    unit.MovableComponents->setCurrentState(set, state);
    unit.MovableComponents->setTargetState(set, state);
    return *part;
}
