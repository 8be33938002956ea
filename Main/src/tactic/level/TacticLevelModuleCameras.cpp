// What the battle's overview camera asks of the level: the minimap's view
// cone, the action buttons, the key binder's verdict on the current input
// and the camera itself, which the unit bar sends to a unit.

#include "TacticLevelModule.h"

#include "KeyBinder.h"
#include "TLCameraControllerManager.h"
#include "TLGodViewCameraController.h"
#include "TLScriptFunctions.h"
#include "TLUIAccess.h"
#include "TLUIMinimap.h"
#include "TLUnitManager.h"

void TacticLevelModule::setOverviewActive(bool active)
{
    if (mMinimap != nullptr)
        mMinimap->setFrustumVisible(active);
}

bool TacticLevelModule::isKeyEventHandled() const
{
    const KeyBinder* binder = KeyBinder::getSingletonPtr();
    return binder != nullptr && binder->isEventHandled();
}

TLGodViewCameraController* TacticLevelModule::getOverviewCamera() const
{
    if (mCCM == nullptr)
        return nullptr;
    return dynamic_cast<TLGodViewCameraController*>(mCCM->getController("CCGodView").get());
}

void TacticLevelModule::setGodViewTarget(TLUnit* unit)
{
    if (TLGodViewCameraController* overview = getOverviewCamera())
        overview->TargetForNextFrame = unit;
}

void TacticLevelModule::showActionButtons(bool show)
{
    const bool apply = show && theTLUnitManager != nullptr && theTLUnitManager->canCommandSelection();
    TLUIAccess::setShown(TLUIAccess::findElement("TL/Main/ActionButtons"), apply);
}

void TacticLevelModule::cancelSelectionFrame()
{
    if (mScriptFunctions != nullptr)
        mScriptFunctions->resetSelectionRectangle();
}
