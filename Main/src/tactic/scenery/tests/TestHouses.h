#pragma once

#include "QMCC.h"
#include "StaticGeometryTestSupport.h"
#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"
#include "TLUnitManager.h"

#include <memory>
#include <string>
#include <vector>

// Buildings beside a test's unit manager: a static-object manager and houses
// of health 100 and durability 1 whose box reaches HALF_SIZE around their
// position.  The level's host must lend a unit root, whose scene holds the
// houses' mesh; the houses go before the unit manager does.
class TestHouses
{
public:
    static constexpr float HALF_SIZE = 10.0f;
    static constexpr const char* PROTOTYPE = "test_house";

    explicit TestHouses(TLUnitManager& units)
    {
        if (!Ogre::MeshManager::getSingleton().resourceExists(MESH))
            TestMeshes::makeBox(MESH, TestLayout::INTERLEAVED, Ogre::VES_BLEND_WEIGHTS, HALF_SIZE);
        const std::string body = std::string("<object name=\"Components\"><object name=\"Main\"><string name=\"Mesh\" "
                                             "value=\"") +
                                 MESH + "\"/></object></object>";
        units.getTemplateStore()->removeChild(PROTOTYPE);
        units.getTemplateStore()->addChild(QMCC::parseText(treeText(PROTOTYPE, body)));
        statics = std::make_unique<TLStaticObjectManager>();
    }
    ~TestHouses()
    {
        houses.clear();
        statics.reset();
    }
    TestHouses(const TestHouses&) = delete;
    TestHouses& operator=(const TestHouses&) = delete;

    TLStaticObject& place(const Ogre::Vector3& at)
    {
        const std::string position = "<object name=\"Position\"><float name=\"X\" value=\"" + std::to_string(at.x) +
                                     "\"/><float name=\"Y\" value=\"" + std::to_string(at.y) +
                                     "\"/><float name=\"Z\" value=\"" + std::to_string(at.z) + "\"/></object>";
        const TLStaticObjectRef house =
            TLStaticObject::create(ObjectAttributeRef(QMCC::parseText(treeText(PROTOTYPE, position))), false);
        statics->addObject(house);
        house->prepareGeometry();
        houses.push_back(house);
        return *house;
    }

    std::unique_ptr<TLStaticObjectManager> statics;
    std::vector<TLStaticObjectRef> houses;

private:
    static constexpr const char* MESH = "test_house_box";
};
