#pragma once

#include "CameraWheelListener.h"
#include "TLCameraController.h"
#include "TLUnitListener.h"
#include "TLUnitWatch.h"
#include "TextConvert.h"

#include <OgreColourValue.h>
#include <OgreSimpleSpline.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

class TLUnit;

// "CCGodView": the battle's default view and the one every other view falls
// back to.  The player flies it with the arrows, Page Up and Down, Home and
// End, the screen edges and the wheel, and turns it with the middle button;
// it stays inside the battle zone, between 40 and 2500 high and 40 above
// the ground.  It may follow a unit from behind at a distance the wheel
// changes, and mission scripts fly it along spline paths of key positions
// and directions, which own it while they play.  Graphics only: nothing of
// the battle's logic reads it.  Main thread only.
class TLGodViewCameraController : public TLCameraController, public TLUnitListener
{
public:
    // One key of a camera path and the way from it to the next key.
    struct PathPoint
    {
        Ogre::Vector3 Position = Ogre::Vector3::ZERO;
        Ogre::Vector3 Direction = Ogre::Vector3::ZERO;
        std::uint32_t FrameCount = 1;
        std::int32_t CurrentFrame = 0;
        Ogre::Vector3 CurrentPosition = Ogre::Vector3::ZERO;
        Ogre::Vector3 CurrentDirection = Ogre::Vector3::ZERO;
    };

    TLGodViewCameraController(OgreExt::InputReader* input, Ogre::Camera* camera);
    ~TLGodViewCameraController() override;

    void _notifyActivated(bool activated) override;
    void processFrameEvent(const Ogre::FrameEvent& event) override;
    std::string getName() const override { return "CCGodView"; }
    // A y of 0 or below keeps the height.  Unless the frame itself asked
    // for it, one frame of 0.03 s runs at once so the limits apply now.
    void moveTo(float x, float y, float z) override;
    void setPosForNextFrame(const Ogre::Vector3& position) override { PosForNextFrame = position; }
    bool save(const ObjectAttributeRef& node) override;
    bool load(const ObjectAttributeRef& node) override;

    // The followed unit is being destroyed: the camera stays where it was.
    void onUnitRemoved(TLUnit* unit) override;

    // Null stops following; the unit already followed stops it too.
    void setFollowedUnit(TLUnit* unit);
    TLUnit* getFollowedUnit() const { return mFollowedUnit; }
    // Above the ground by 40, between 40 and 2500, inside the battle zone
    // (or anywhere under the debug controls).  A refusal for the zone
    // shows the red line when `showMessage`.
    bool isPositionAllowed(const Ogre::Vector3& position, bool showMessage) const;
    // The allowed height nearest to the camera's (brought into the zone
    // first); false, `out` untouched, when none lies within 2999.
    bool findAllowedPosition(Ogre::Vector3& out);
    void setPosition(const Ogre::Vector3& position);
    void moveToAllowedPosition();
    void lookAtFollowedUnitFromAllowedPosition();
    // The opening view of a battle fought at a campaign base: between the
    // map's first two static objects.  Any other battle keeps its view.
    void placeInitially();
    // The orbit description from the camera's position and `Origin`.
    void recalcParams();

    // Camera paths.
    void clearPathPoints();
    // The number of points afterwards.  A frame count of 0 counts as 1.
    std::size_t addPathPoint(const Ogre::Vector3& position, const Ogre::Vector3& direction, std::uint32_t frameCount);
    // Appends a copy of the first point whatever the flag, so the path
    // returns to its start.
    void setPathCycled(bool loop);
    // One frame of the path; true when it moved the camera.
    bool playPath();
    void setPositionAndDirection(const Ogre::Vector3& position, const Ogre::Vector3& direction);
    const std::vector<PathPoint>& getPathPoints() const { return mPathPoints; }
    bool hasPath() const { return !mPathPoints.empty(); }

    CameraWheelListener& getWheelListener() { return mWheel; }

    // The panel beside the cursor naming what lies under it
    // (TLGodViewCursorPanel.cpp).  The cursor is over one of the interface's
    // panels that hide the battle.
    bool isCursorOverPanels() const;
    // Null hides the panel.
    void showUnitInfo(TLUnit* unit);
    // At the end of every frame: the unit under the cursor, or with Ctrl the
    // building.
    void updateCursorTarget();

    // How much nearer than its bounding radius plus this the camera never
    // comes to a followed unit.
    static constexpr float FOLLOW_NEAREST_MARGIN = 15.0f;
    // The steepest the view looks up or down, and the widest angles a
    // followed unit's orbit keeps: 80 degrees, in radians.
    static constexpr float MAX_VIEW_ANGLE = 4.0f * 3.14159265f / 9.0f;

    Ogre::Vector3 Origin{0.0f, 300.0f, 0.0f};
    float Radius = 1500.0f;
    float AngleH = 0.3f;
    float AngleV = 0.3f;
    bool SmoothMove = false;
    float MinR = 100.0f;
    float NewCameraDistanceToUnit = 150.0f;
    // The zero vector: none.
    Ogre::Vector3 PosForNextFrame = Ogre::Vector3::ZERO;
    // The unit to follow from the next frame on; none once it is destroyed.
    TLUnitWatch TargetForNextFrame;
    bool IsNeededReprocess = false;
    std::int32_t CurrentPathPoint = -1;
    bool LoopPath = false;
    std::string FuncOnPathIsOver;

private:
    struct FrameInput;

    void releaseFollowedUnit();
    void followDirectly(TLUnit* unit);
    bool frameStart();
    void checkFollowedUnit();
    void followPreviewedUnit();
    FrameInput readFrameInput(const Ogre::FrameEvent& event) const;
    void searchHeight(const FrameInput& in);
    void scrollAtEdges(const FrameInput& in);
    void moveForward(const FrameInput& in);
    void tryMove(const Ogre::Vector3& step, bool showMessage);
    void turnWithMouse(const FrameInput& in);
    void turnLevel(Ogre::Degree yaw, Ogre::Degree pitch) const;
    void keepAllowedAfterMove(const FrameInput& in, const Ogre::Vector3& move);
    void keepBehindFollowedUnit(const FrameInput& in);
    void debugKeys() const;
    // The named building's position; zero when none is near enough.
    Ogre::Vector3 showBuildingInfo();
    void placeDebugLauncher(const Ogre::Vector3& position) const;
    void placeCursorPanel(const StringW& text, const Ogre::ColourValue& colour, float below);
    bool skipRequested() const;
    bool endPath();
    void interpolate(float u, Ogre::Vector3& position, Ogre::Vector3& direction) const;
    void bindKeys(const ObjectAttributeRef& node, bool loading);
    void savePath(const ObjectAttributeRef& node, bool loading);
    Ogre::Vector3 cameraPosition() const;
    Ogre::Vector3 cameraDirection() const;
    void putCamera(const Ogre::Vector3& position) const;

    CameraWheelListener mWheel;
    TLUnit* mFollowedUnit = nullptr;
    bool mPathMovedCamera = false;
    std::vector<PathPoint> mPathPoints;
    Ogre::SimpleSpline mPositionSpline;
    Ogre::SimpleSpline mDirectionSpline;
};

// Ends a debug line written into `stream`: its text stands in red in the
// battle's message log under `lineId`, replacing that line, and the stream
// starts empty again.
void flushMessageStream(std::ostringstream& stream, int lineId);
