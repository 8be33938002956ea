#pragma once

#include "ObjectAttribute.h"

#include <OgreVector.h>

#include <string>

class MovableFormation;

// One order a formation carries out over strategic time.  The formation's
// queue owns it, activates it when it becomes current and executes it every
// tenth counter minute; the types say what an order does.  Main thread only.
class SLFormationAction
{
public:
    // What `execute` answers.
    enum Result : int
    {
        KEEP_GOING = 0,
        FINISHED = 1,
        FAILED = 2
    };

    explicit SLFormationAction(MovableFormation* actor = nullptr) : mActor(actor) {}
    virtual ~SLFormationAction() = default;
    SLFormationAction(const SLFormationAction&) = delete;
    SLFormationAction& operator=(const SLFormationAction&) = delete;

    // Runs each time the action becomes the queue's current one.
    virtual void activate() {}
    // One turn; `counter` is the formation step's counter.  A Result.
    virtual int execute(unsigned int counter) = 0;
    virtual std::string getName() const = 0;
    // Writes "Name", "Actor", "IsDone" and "IsActivated"; the types add
    // their own parameters.
    virtual bool save(const ObjectAttributeRef& node) const;
    // Reads what `save` wrote except "Name".  An action that already has an
    // actor keeps it: the queue it is loaded into decides whose it is.
    virtual bool load(const ObjectAttributeRef& node);
    // The map point the action leads the formation to; false for none.
    virtual bool getGoalPosition(Ogre::Vector2& point) const;
    // Whether the formation will report when it arrives (a trip to a base
    // that hands over units); the marker's icons show it.
    virtual bool reportsArrival() const { return false; }

    MovableFormation* getActor() const { return mActor; }
    void setActor(MovableFormation* actor) { mActor = actor; }
    bool isDone() const { return mIsDone; }
    void setDone(bool done) { mIsDone = done; }
    bool isActivated() const { return mIsActivated; }
    void setActivated(bool activated) { mIsActivated = activated; }

protected:
    MovableFormation* mActor;
    bool mIsDone = false;
    bool mIsActivated = false;
};
