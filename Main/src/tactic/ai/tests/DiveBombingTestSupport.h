#pragma once

#include "AIOrdersFactory.h"
#include "OgreExt/Math.h"
#include "PlanDescription.h"
#include "SteeringTestSupport.h"
#include "TLUnitAmmo.h"
#include "TLUnitTemplateInfo.h"

#include <OgreMath.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A target whose motion, speed and kind the test sets.
class DiveTarget : public TLUnit
{
public:
    DiveTarget(const std::string& name, Ogre::SceneNode* root) : TLUnit(name, makeObjectAttribute("plain"), root) {}

    bool isMoving() const override { return moving; }
    float getSpeed() const override { return speed; }
    bool isShip() const override { return true; }

    bool moving = false;
    float speed = 0.0f;
};

// Dive bombers with nothing queued, their targets, and the synchronised
// table set up so that a chosen draw comes out as a test needs it.
class DiveBombingFixture : public SteeringFixture
{
protected:
    DiveBombingFixture() { orderKinds.registerAll(); }

    TLUnit& bomber(const std::string& name, const Ogre::Vector3& position,
                   const Ogre::Quaternion& orientation = Ogre::Quaternion::IDENTITY, float speed = 100.0f)
    {
        TLUnit& unit = steerable(name, position, orientation, speed);
        unit.getOrdersQueue()->clear(false);
        orders.erase(&unit);
        unit.Flags |= TLUnit::UF_IS_PLANE;
        unit.getAmmo()->CurrentAmmoType = TLUnitAmmo::AK_BOMB;
        return unit;
    }
    DiveTarget& target(const std::string& name, const Ogre::Vector3& position, bool moving = false)
    {
        auto* built = new DiveTarget(name, world.root());
        built->Flags = TLUnit::UF_UPDATEABLE | TLUnit::UF_SHIP;
        manager->add(TLUnitRef(built));
        built->mRootUnitNode->setPosition(position);
        built->moving = moving;
        return *built;
    }
    // Sets the effective pitch rate the dive's geometry reads.
    static void setPitchRate(TLUnit& unit, float rate) { unit.PlaneData->staticValues.handling.z = rate; }

    // Rebuilds the synchronised table from the first seed whose first
    // `draws` numbers pass `test`, and answers those numbers: the next draws
    // are then they.
    static std::vector<float> tableWhere(const std::function<bool(const std::vector<float>&)>& test, int draws)
    {
        for (std::uint32_t seed = 1; seed < 100000; ++seed)
        {
            const std::vector<float> numbers = peek(seed, draws);
            if (test(numbers))
                return numbers;
        }
        ADD_FAILURE() << "no table gives the draws asked for";
        return std::vector<float>(static_cast<std::size_t>(draws), 0.0f);
    }
    // The first `draws` numbers of the table of `seed`; the table is left
    // rebuilt from that seed.
    static std::vector<float> peek(std::uint32_t seed, int draws)
    {
        OgreExt::Math::buildRandTable(seed);
        std::vector<float> numbers;
        for (int i = 0; i < draws; ++i)
            numbers.push_back(OgreExt::Math::UnitRandom());
        OgreExt::Math::buildRandTable(seed);
        return numbers;
    }
    static int heightStep(float draw) { return static_cast<int>(draw * 5.0f) % 5; }
    static std::uint16_t drawsSince(std::uint16_t before)
    {
        return static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before);
    }

    AIOrdersFactory orderKinds;
};
