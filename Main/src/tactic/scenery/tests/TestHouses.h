#pragma once

#include "QMCC.h"
#include "StaticGeometryTestSupport.h"
#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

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

    explicit TestHouses(TLUnitManager& units) : mUnits(units)
    {
        if (!Ogre::MeshManager::getSingleton().resourceExists(MESH))
            TestMeshes::makeBox(MESH, TestLayout::INTERLEAVED, Ogre::VES_BLEND_WEIGHTS, HALF_SIZE);
        addPrototype(PROTOTYPE);
        statics = std::make_unique<TLStaticObjectManager>();
    }
    ~TestHouses()
    {
        houses.clear();
        statics.reset();
    }
    TestHouses(const TestHouses&) = delete;
    TestHouses& operator=(const TestHouses&) = delete;

    // Another kind of house, filed under `houseTemplate` ("Hangar", "Port")
    // for the whole run; empty keeps the kind's record as it is.
    void addPrototype(const std::string& name, const std::string& houseTemplate = std::string())
    {
        const std::string body = std::string("<object name=\"Components\"><object name=\"Main\"><string name=\"Mesh\" "
                                             "value=\"") +
                                 MESH + "\"/></object></object>";
        mUnits.getTemplateStore()->removeChild(name);
        mUnits.getTemplateStore()->addChild(QMCC::parseText(treeText(name, body)));
        if (houseTemplate.empty())
            return;
        TLUnitManager::initBasicParamsForUnitFromFile(name, std::string());
        if (TLUnitTemplateInfo* info = TLUnitManager::getTemplateInfo(name))
            info->HouseTemplate = houseTemplate;
    }

    TLStaticObject& place(const Ogre::Vector3& at, const std::string& prototype = PROTOTYPE)
    {
        const std::string position = "<object name=\"Position\"><float name=\"X\" value=\"" + std::to_string(at.x) +
                                     "\"/><float name=\"Y\" value=\"" + std::to_string(at.y) +
                                     "\"/><float name=\"Z\" value=\"" + std::to_string(at.z) + "\"/></object>";
        const TLStaticObjectRef house =
            TLStaticObject::create(ObjectAttributeRef(QMCC::parseText(treeText(prototype, position))), false);
        statics->addObject(house);
        house->prepareGeometry();
        houses.push_back(house);
        return *house;
    }

    std::unique_ptr<TLStaticObjectManager> statics;
    std::vector<TLStaticObjectRef> houses;

private:
    static constexpr const char* MESH = "test_house_box";
    TLUnitManager& mUnits;
};
