#pragma once

#include "ObjectAttribute.h"
#include "SLObject.h"
#include "TextConvert.h"
#include "TrackingTarget.h"

#include <cstdint>
#include <string>

class SLFormationFish;

// Task codes of a formation ("Task", "PrevTask").
enum SLFormationTask : std::int32_t
{
    FT_NONE = 0,
    FT_MARCH = 1,
    FT_LOADING = 2,
    FT_UNLOADING = 3,
    FT_END_LOADING = 4,
    FT_END_UNLOADING = 5,
    FT_BATTLE = 6,
    FT_TASK = 7,
    FT_FUELING_IN_MARCH = 8,
    FT_FUELING_FROM_ESCORT = 9
};

// The first layer of every formation: its id and running number, its place
// on the map, its marker's id, its task and role, whether it is shown and
// whether it carries cargo, and its save section "AbstractFormation".  The
// movable and full formation layers build on it; only the formation manager
// creates and destroys formations.  Tracking references to a formation are
// cleared when it goes.  Main thread only.
class AbstractFormation : public TrackingTarget, public SLObject
{
public:
    static constexpr const char* SECTION = "AbstractFormation";
    static constexpr const char* TRANSPORT_TYPE = "TransUnitFormation";
    static constexpr float NO_POSITION = -1000.0f;

    // `typeNode` is the formation type's node in the game parameters; its
    // name is the type name.
    explicit AbstractFormation(const ObjectAttributeRef& typeNode = ObjectAttributeRef());
    // Takes the formation's marker off the board.
    ~AbstractFormation() override;

    // Shows the marker, made first when there is none; the local player's
    // formation shows its visible range too while the map's "VRangeOpt" is
    // on.  Null when no marker could be made.
    virtual SLFormationFish* show();
    virtual void hide();
    // A new "AbstractFormation" under `parent`; false (logged) without one.
    virtual bool save(const ObjectAttributeRef& parent) const;
    // False (logged, members unchanged) when `parent` has no section.
    virtual bool load(const ObjectAttributeRef& parent);

    // Copies the section's attributes between `node` and the members
    // (`reading`: into the members); a missing attribute is made with its
    // type's zero, which reading then takes.
    void bindAttributes(const ObjectAttributeRef& node, bool reading);

    // Off the map or outside every zone: false, nothing changes.  The
    // marker's cone follows at once.
    bool setPosition(float x, float y);
    // The marker of the owner's colours and the type's "FishType", turned by
    // `heading` (radians) and set on the formation's position; an existing
    // marker only gets its heading reset.  No marker (logged) when the marker
    // manager has no mesh for the type.  A loaded formation passes the marker
    // id it saved, which the new marker takes back when it is free.
    void createFish(float heading, std::int32_t savedFishId = -1);
    void removeFish();
    // The marker `FishId` names, or null; an id that names none is dropped.
    SLFormationFish* getFish();
    float getPosX() const { return mPosX; }
    float getPosY() const { return mPosY; }

    // The string-table key of a task code; empty for unknown codes.
    static std::string getTaskName(std::int32_t task);
    // The type's localised name, or the player's name for the formation;
    // `withNumber` adds the running number (the id in debug mode).
    StringW getDisplayName(bool withNumber) const;
    // No task and no role: free for the computer player's commander.
    bool isIdle() const { return mTask == FT_NONE && mRole == 0; }
    // The carrier's transport formation of airplanes carried as cargo.
    bool isTransportFormation() const;
    // The formation type's name (the type node's own name); empty without one.
    std::string getFormationTypeName() const;

    int getTrackingKey() const override { return mId; }

    std::int32_t getId() const { return mId; }
    void setId(std::int32_t id) { mId = id; }
    std::int32_t getNumber() const { return mNumber; }
    void setNumber(std::int32_t number) { mNumber = number; }
    std::int32_t getFishId() const { return mFishId; }
    void setFishId(std::int32_t fishId) { mFishId = fishId; }
    std::int32_t getTask() const { return mTask; }
    void setTask(std::int32_t task) { mTask = task; }
    std::int32_t getPrevTask() const { return mPrevTask; }
    void setPrevTask(std::int32_t task) { mPrevTask = task; }
    std::int32_t getRole() const { return mRole; }
    void setRole(std::int32_t role) { mRole = role; }
    float getSpeed() const { return mSpeed; }
    void setSpeed(float speed) { mSpeed = speed; }
    bool isSelected() const { return mSelected; }
    void setSelected(bool selected) { mSelected = selected; }
    bool isVisible() const { return mIsVisible; }
    bool isTransporter() const { return mIsTransporter; }
    void setTransporter(bool transporter) { mIsTransporter = transporter; }
    bool isDestroyed() const { return mDestroyed; }
    void setDestroyed(bool destroyed) { mDestroyed = destroyed; }
    std::int32_t getProperties() const { return mProperties; }
    void setProperties(std::int32_t properties) { mProperties = properties; }

protected:
    bool mIsVisible = true;
    std::int32_t mId = -1;
    std::int32_t mNumber = -1;
    float mPosX = NO_POSITION;
    float mPosY = NO_POSITION;
    std::int32_t mFishId = -1;
    std::int32_t mTask = FT_NONE;
    std::int32_t mPrevTask = FT_NONE;
    std::int32_t mRole = 0;
    float mSpeed = 0.001f;
    bool mSelected = false;
    bool mIsTransporter = false;
    bool mDestroyed = false;
    std::int32_t mProperties = 0;
};
