#include "TLNullUnitController.h"

#include "FlightTestScene.h"
#include "TLDynamicModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A flight model that records its steps and moves its aircraft up a metre.
class ClimbingModel : public TLDynamicModel
{
public:
    ClimbingModel() : TLDynamicModel("DMTestClimb") {}
    bool attachUnit(TLUnit*) override { return false; }
    bool flyTo(TLUnit*, const Ogre::Vector3&, std::int32_t) override { return true; }
    void updateUnit(TLUnit* unit, float dt) override
    {
        steps.push_back(dt);
        unit->setPosition(unit->getPosition() + Ogre::Vector3(0, 1, 0));
    }
    std::vector<float> steps;
};

using TLNullUnitControllerTest = FlightFixture;
}

TEST_F(TLNullUnitControllerTest, theFlightModelMovesTheUnitAndWithoutOneNothingMoves)
{
    TLNullUnitController null;
    ClimbingModel model;
    struct Case
    {
        const char* label;
        TLDynamicModel* model;
        float climbed;
        std::size_t steps;
    };
    // The recorded steps are not cleared between cases, so the case without a model has to come
    // first to find none.
    for (const Case& c : {Case{"without a model", nullptr, 0.0f, 0u}, Case{"with a model", &model, 1.0f, 1u}})
    {
        SCOPED_TRACE(c.label);
        TLUnit& plane = body(c.label, TLUnit::UF_IS_PLANE, Ogre::Vector3(5, 300, 7), Ogre::Vector3(90, 0, 0), &null);
        plane.DynamicModel = c.model;
        plane.setUpdateInterval(0.05f);
        EXPECT_TRUE(plane.update());
        EXPECT_EQ(Ogre::Vector3(5, 300 + c.climbed, 7), plane.getPosition());
        // Speed stays at 90 while x stays at 5: the controller itself does not turn speed into
        // movement.
        EXPECT_EQ(Ogre::Vector3(90, 0, 0), plane.Speed);
        ASSERT_EQ(c.steps, model.steps.size());
    }
    EXPECT_EQ(0.05f, model.steps.front());
}
