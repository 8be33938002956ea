// The unit's logic step and its per-frame picture.  The order of the steps
// below is part of the lock-step state: peers must move, count and remove
// units alike.  Nothing in the graphics update draws random numbers or lets
// the camera reach state that the logic reads.

#include "ConfigValues.h"
#include "Log.h"
#include "NetClient.h"
#include "NetDebugInfo.h"
#include "ScriptContext.h"
#include "TLUnit.h"
#include "TLBombUnitPath.h"
#include "TLUnitController.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitMovableComponentManager.h"
#include "UnitMeshBatch.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <optional>

namespace
{
// A player's move order counts as reached this close to its point.
constexpr float USER_TARGET_REACHED = 300.0f;
// Units that sink this deep are finished.
constexpr float LOST_DEPTH = -1000.0f;
// The batched small meshes are drawn only this close to the camera.
constexpr float MESH_BATCH_RANGE = 400.0f;
// The shadow model never dips under the sea surface.
constexpr float SHADOW_MIN_HEIGHT = 2.0f;

std::optional<bool>& lodSwitchingOption()
{
    static std::optional<bool> disabled;
    return disabled;
}

bool lodSwitchingDisabled()
{
    std::optional<bool>& disabled = lodSwitchingOption();
    if (!disabled)
    {
        const TLUnitHost* host = TLUnitHost::get();
        disabled = getBoolValue(host != nullptr ? host->getConfigValue("TLevel.DisableLodSwitching") : AttributeRef(),
                                false);
    }
    return *disabled;
}

float cameraDistanceSq(const Ogre::Vector3& position)
{
    const TLUnitHost* host = TLUnitHost::get();
    const Ogre::Camera* camera = host != nullptr ? host->getMainCamera() : nullptr;
    return camera != nullptr ? camera->getDerivedPosition().squaredDistance(position) : 0.0f;
}
}

void TLUnit::setController(TLUnitController* controller)
{
    if (Controller != nullptr)
        Controller->_notifyRemove(this);
    Controller = controller;
    if (Controller != nullptr)
        Controller->_notifyAdd(this);
}

int TLUnit::popController()
{
    if (ControllerStack.empty())
        return 0;
    if (Controller != nullptr)
        Controller->_notifyRemove(this);
    // The restored controller has known the unit all along.
    Controller = ControllerStack.back();
    ControllerStack.pop_back();
    return 1;
}

bool TLUnit::update()
{
    if ((Flags & UF_INACTIVE) != 0)
        return true;
    ++LifetimeFramesCount;
    UnitIsCrashed = false;
    if ((Flags & UF_REMOVE) != 0)
        return false;
    if (!isCannon() && MovableComponents != nullptr)
        MovableComponents->update();
    // Setting the position during the controller's step may crash the unit.
    if (!UnitIsCrashed && Controller != nullptr)
    {
        Controller->update(this, UpdateInterval);
        if (IsUserTarget && getPosition().distance(getMovePosition()) < USER_TARGET_REACHED)
            IsUserTarget = false;
    }
    if (TimeToReloadBomb > 0)
        --TimeToReloadBomb;
    if (TimeToReloadTorpedo > 0)
        --TimeToReloadTorpedo;
    return graphUpdate();
}

bool TLUnit::isReachPoint(const Ogre::Vector3& point, float radius) const
{
    const float reach = radius < 0.0f ? BoundingRadius + 20.0f : radius;
    const Ogre::Vector3& position = getPosition();
    const float dx = position.x - point.x;
    const float dz = position.z - point.z;
    return dx * dx + dz * dz < reach * reach;
}

void TLUnit::forgetLodSwitchingOption() { lodSwitchingOption().reset(); }

bool TLUnit::isDeepUnderWater() const { return getPosition().y < -1.5f * BoundingRadius; }

std::int32_t TLUnit::chooseLodLevel(float distanceSq) const
{
    if (lodSwitchingDisabled() || (Flags & UF_FULL_DETAIL) != 0)
        return 0;
    if (distanceSq > Lod4DistanceSq || IsLod4Enabled)
        return 2;
    if (mLOD3Node != nullptr && distanceSq > Lod3DistanceSq)
        return 1;
    return 0;
}

void TLUnit::placeShadow()
{
    // The shadow node hangs under the scene's root: world values are its own.
    Ogre::Vector3 position = mRootUnitNode->_getDerivedPosition();
    position.y = std::max(position.y, SHADOW_MIN_HEIGHT);
    ShadowNode->setPosition(position);
    ShadowNode->setOrientation(mRootUnitNode->_getDerivedOrientation());
}

void TLUnit::runReachPointScript()
{
    if (ScriptOnReachPoint.empty() || !isReachPoint(ScriptReachPoint, ScriptReachRadius))
        return;
    // Cleared first: the script may set the next point of its own.
    const std::string script = ScriptOnReachPoint;
    ScriptOnReachPoint.clear();
    const TLUnitHost* host = TLUnitHost::get();
    if (ScriptContext* context = host != nullptr ? host->getScriptContext() : nullptr)
        context->doString(script);
}

void TLUnit::updateMeshBatch(float distanceSq, bool noLodSwitching)
{
    // A cockpit in view keeps the batch out until it is put back, and a
    // wreck keeps what its death left.
    if (MeshBatch->isHiddenForCockpit() || isDead())
        return;
    if (noLodSwitching || (GlobalVisible && distanceSq < MESH_BATCH_RANGE * MESH_BATCH_RANGE))
        MeshBatch->show();
    else
        MeshBatch->hide();
}

bool TLUnit::showsOrderLines() const
{
    const bool hiddenByOrder = (Flags & UF_TURN_IN_PLACE) != 0;
    const bool hiddenByManager = theTLUnitManager != nullptr && theTLUnitManager->HideOrderLines;
    return AlwaysShowOrderLines || (!hiddenByOrder && !hiddenByManager && isSelectedLocally());
}

void TLUnit::updateOrderLines()
{
    if (showsOrderLines())
        updateTargetLines();
    // The manager's direction display has drawn them in this step already.
    else if (Parent != nullptr || theTLUnitManager == nullptr || !theTLUnitManager->isDirectionDisplayOn())
    {
        removeMoveLine();
        removeAttackLine();
    }
}

bool TLUnit::graphUpdate()
{
    if ((Flags & UF_REMOVE) != 0)
        return false;
    ++GraphUpdateCount;
    const TLUnitHost* host = TLUnitHost::get();
    const bool paused = host != nullptr && host->isBattlePaused();
    if (isDead() && !paused)
    {
        if (--FramesToDestroy < 0)
        {
            if (NetDebugInfo::isActive())
                logWarning("TLUnit::graphUpdate", "TLUnit::graphUpdate mFramesToDestroy < 0");
            return false;
        }
    }
    else if (NotIntersectionTime != 0)
        --NotIntersectionTime;
    if (BombPath != nullptr && !paused)
        BombPath->fade();
    TimeSinceLastUpdate = 0.0f;
    const Ogre::Vector3 position = getPosition();
    refreshPicture();
    if (!isCannon())
    {
        runReachPointScript();
        updateOrderLines();
    }
    if (theNetClient != nullptr && mRootUnitNode != nullptr)
    {
        mRootUnitNode->_getDerivedPosition();
        mRootUnitNode->_getDerivedOrientation();
    }
    return position.y > LOST_DEPTH;
}

void TLUnit::refreshPicture()
{
    const bool noLodSwitching = lodSwitchingDisabled();
    const float distanceSq = cameraDistanceSq(getPosition());
    if (MeshBatch)
        updateMeshBatch(distanceSq, noLodSwitching);
    const bool deep = isDeepUnderWater();
    const bool hiddenUnderWater = deep && (Flags & (UF_TORPEDO | UF_DEPTH_CHARGE)) == 0;
    if (noLodSwitching || (GlobalVisible && !hiddenUnderWater && distanceSq < VisibilityRangeSq))
        updateVisibility();
    else
        hide();
    // A cockpit in use keeps the full model; cockpits join later.
    if ((Flags & UF_PLAYER_FLOWN) == 0 && mLOD4Node != nullptr)
        setLODLevel(chooseLodLevel(distanceSq));
    if (ShadowNode != nullptr && !deep)
        placeShadow();
    if (!SoundsByName.empty())
        updateSoundPositions();
}
