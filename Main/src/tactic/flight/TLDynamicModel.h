#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <utility>

class TLUnit;

// A flight model: turns an aircraft's controls into motion.  One object per
// model for the whole battle, shared by every aircraft that flies it; the
// aircraft's own values live in its flight data.  Units keep plain pointers
// to the model; the model manager owns them.  Main thread only.
class TLDynamicModel
{
public:
    explicit TLDynamicModel(std::string name) : mName(std::move(name)) {}
    virtual ~TLDynamicModel() = default;
    TLDynamicModel(const TLDynamicModel&) = delete;
    TLDynamicModel& operator=(const TLDynamicModel&) = delete;

    virtual const std::string& getName() const { return mName; }
    // Readies the unit once this model has become its current one.
    virtual void prepareUnit(TLUnit* unit) { (void)unit; }
    // Gives the unit its flight data; false when it has them already.
    virtual bool attachUnit(TLUnit* unit) = 0;
    // One logic step of `dt` seconds for the aircraft.
    virtual void updateUnit(TLUnit* unit, float dt) = 0;
    // Sends the aircraft towards `point`; true once its orders are done.
    // `mode` is kept for callers that pass one; no model reads it.
    virtual bool flyTo(TLUnit* unit, const Ogre::Vector3& point, std::int32_t mode) = 0;

private:
    const std::string mName;
};
