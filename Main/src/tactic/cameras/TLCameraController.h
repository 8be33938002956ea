#pragma once

#include "ObjectAttribute.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

class TLUnit;

namespace Ogre
{
class Camera;
class SceneNode;
struct FrameEvent;
}

namespace OgreExt
{
class InputReader;
}

// One way of moving the battle's camera (the overview, a followed aircraft,
// free flight ...): a named strategy that the camera-controller manager
// activates and gives one frame per rendered frame while it is the active
// one.  Every controller also carries a chain of control points that the
// camera has to reach in turn, the first marked by an indicator, with a
// script run as each is reached and another after the last.  The manager
// owns the controllers; the camera and the input reader are the level's.
// Graphics only: no battle logic reads a controller.  Main thread only.
class TLCameraController
{
public:
    // Neither is owned; either may be null (the controller then moves
    // nothing, or reads no keys).
    TLCameraController(OgreExt::InputReader* input, Ogre::Camera* camera);
    TLCameraController(const TLCameraController&) = delete;
    TLCameraController& operator=(const TLCameraController&) = delete;

    // The manager calls it with false on the controller that stops being
    // active and with true on the one that becomes active.
    virtual void _notifyActivated(bool activated);
    // Asked before activation; false refuses it.
    virtual bool _preActivate() { return true; }
    // Removes the indicator of the first control point.
    virtual ~TLCameraController();
    // One frame of camera control; every controller's own frame runs the
    // base first, which tests the control points.
    virtual void processFrameEvent(const Ogre::FrameEvent& event);
    // The registration name ("CCFreeLook" ...).
    virtual std::string getName() const = 0;
    // Moves the view to a world position as the controller understands it.
    virtual void moveTo(float x, float y, float z) = 0;
    // A position to take at the next frame; only the overview camera acts on it.
    virtual void setPosForNextFrame(const Ogre::Vector3& position) { (void)position; }
    // The base keys into `node` itself; false for a null node.
    virtual bool save(const ObjectAttributeRef& node);
    virtual bool load(const ObjectAttributeRef& node);

    // The first point gets its indicator at once; later ones when they
    // become first.
    void addControlPoint(const Ogre::Vector3& position);
    const std::vector<Ogre::Vector3>& getControlPoints() const { return mControlPoints; }

    Ogre::Camera* getCamera() const { return mCamera; }
    OgreExt::InputReader* getInputReader() const { return mInput; }

    // A point counts as reached strictly inside this distance.
    float ControlRadius = 200.0f;
    // The indicator marking the first point; empty while none is shown.
    std::string CurrentIndicator;
    // Script texts, run in the level's script context.
    std::string ScriptForOnePoint;
    std::string ScriptForAllPoint;
    // The tick clock's milliseconds at the latest notification; 0 before it.
    std::uint32_t ActivationTime = 0;

protected:
    // What derived controllers save: the base keys into the child
    // "TLCameraController" of their node, their own keys beside it.
    bool saveBase(const ObjectAttributeRef& node);
    // Without the child the base state stays as it is (logged).
    bool loadBase(const ObjectAttributeRef& node);
    // The scene node the camera hangs on; null without a camera or node.
    Ogre::SceneNode* getCameraNode() const;
    bool isKeyDown(int keyCode) const;
    // The cockpit cameras steer with the mouse: the cursor waits hidden in
    // the middle of the screen, where the player finds it again.
    void centreCursor() const;
    // The configuration's "TLevel.Defaults" clip distances; a missing one
    // keeps the camera's own.
    void applyConfiguredClipDistances() const;
    // A vector key written afresh, or read with zero for whatever is missing
    // or is no place (logged under `function`).
    static void bindVectorKey(const ObjectAttributeRef& node, const std::string& name, Ogre::Vector3& value,
                              bool loading, const char* function);
    // A watched unit kept in a save by its name under "Unit", empty for none;
    // read back as the battle's unit of that name, null when none has it.
    static void saveUnitKey(const ObjectAttributeRef& node, const TLUnit* unit);
    static TLUnit* loadUnitKey(const ObjectAttributeRef& node, const char* function);

private:
    void loadActivationTime(const ObjectAttributeRef& node);
    void checkControlPoints();
    void markFirstControlPoint();
    void removeIndicator();
    static void runScript(const std::string& text);

    std::vector<Ogre::Vector3> mControlPoints;
    OgreExt::InputReader* mInput;
    Ogre::Camera* mCamera;
};
