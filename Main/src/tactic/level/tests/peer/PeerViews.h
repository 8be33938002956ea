#pragma once

// The "views" part of the lock-step peer: the guest looks at the battle its
// own way while both machines fight the cooperative sample battle.  Its
// window is the smallest the game offers, it draws only every third frame
// (the others run the battle's step without bringing the scene up to date,
// as a game that is not shown does), and its overview camera goes to one
// unit after another, near enough to show their full models, and between
// them stands high over a corner of the sea, from where every unit shows
// its far model.  None of it may part the two machines.  What the guest
// looked at goes to standard error, so that the outputs stay comparable.

#include "TLGodViewCameraController.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include <OgreVector.h>
#include "TacticLevelModule.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace peer_views
{
class GuestViews
{
public:
    static constexpr int DRAWN_EVERY = 3;
    // Cycles between two changes of the camera.
    static constexpr std::int32_t LOOK_EVERY = 75;

    explicit GuestViews(TacticLevelModule& level) : mLevel(level) {}

    // Whether this frame is drawn.
    bool draws()
    {
        ++mFrames;
        const bool drawn = mFrames % DRAWN_EVERY == 0;
        mDrawn += drawn ? 1 : 0;
        return drawn;
    }
    // After the cycle: every LOOK_EVERY cycles the camera goes near the next
    // unit or to the corner, in turn.
    void look(std::int32_t cycle)
    {
        if (cycle <= 0 || cycle % LOOK_EVERY != 0)
            return;
        TLGodViewCameraController* overview = mLevel.getOverviewCamera();
        if (overview == nullptr)
            return;
        noteModels();
        ++mLooks;
        if (mLooks % 2 == 0)
        {
            overview->moveTo(CORNER_X, CORNER_HEIGHT, CORNER_Z);
            ++mCorners;
            return;
        }
        TLUnit* next = nextUnit();
        if (next == nullptr)
            return;
        const Ogre::Vector3 at = next->getPosition() + NEAR_OFFSET;
        overview->moveTo(at.x, at.y, at.z);
        mVisited += " " + next->getNameRef();
    }
    void writeEnd(std::ostream& out) const
    {
        out << "views: drawn " << mDrawn << " of " << mFrames << " frames; far models up to " << mMostFar
            << ", full models up to " << mMostFull << "; corner " << mCorners << " times; near" << mVisited
            << "\n";
    }

private:
    static constexpr float CORNER_X = -9000.0f;
    static constexpr float CORNER_Z = -9000.0f;
    static constexpr float CORNER_HEIGHT = 2500.0f;
    // Behind and above a unit, well inside its full model's distance.
    inline static const Ogre::Vector3 NEAR_OFFSET{0.0f, 120.0f, -250.0f};

    // How many units the last drawn frame showed at their far model and
    // how many at their full one, the most of each so far.
    void noteModels()
    {
        int far = 0;
        int full = 0;
        for (const TLUnit* unit : livingUnits())
            if (unit->mLOD4Node != nullptr)
            {
                far += unit->CurrentLodNode == unit->mLOD4Node ? 1 : 0;
                full += unit->CurrentLodNode == unit->mUnitNode ? 1 : 0;
            }
        mMostFar = std::max(mMostFar, far);
        mMostFull = std::max(mMostFull, full);
    }
    // The living top units by name.
    std::vector<TLUnit*> livingUnits() const
    {
        std::vector<TLUnit*> living;
        const TLUnitManager* units = mLevel.getUnitManager();
        if (units == nullptr)
            return living;
        for (const auto& entry : units->getUnits())
            if (entry.second && !entry.second->isDead() && entry.second->Parent == nullptr)
                living.push_back(entry.second.get());
        return living;
    }
    // One living unit after another, those with a far model first: the
    // camera near them shows their full one.
    TLUnit* nextUnit()
    {
        std::vector<TLUnit*> living = livingUnits();
        std::stable_partition(living.begin(), living.end(),
                              [](const TLUnit* unit) { return unit->mLOD4Node != nullptr; });
        if (living.empty())
            return nullptr;
        return living[static_cast<std::size_t>(mNext++) % living.size()];
    }

    TacticLevelModule& mLevel;
    int mFrames = 0;
    int mDrawn = 0;
    int mLooks = 0;
    int mCorners = 0;
    int mNext = 0;
    int mMostFar = 0;
    int mMostFull = 0;
    std::string mVisited;
};
} // namespace peer_views
