// The ship camera's frame: the cockpit keys, the turret, fire and reload,
// and the row of cockpit buttons.

#include "TLShipCameraController.h"

#include "TLAimIndicator.h"
#include "TLShip.h"
#include "TLUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitHost.h"
#include "ValueReaders.h"

#include "OgreExt/Clock.h"
#include "OgreExt/InputReader.h"
#include "OgreExt/InputSystem.h"
#include "OgreExt/KeyCode.h"
#include "OgreExt/Math.h"

#include <OgreMaterialManager.h>
#include <OgreOverlayElement.h>
#include <OgrePass.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <cctype>

namespace
{
const std::uint32_t SHIP_KEY_GAP = 300;
const float SHIP_TURRET_MOUSE = 0.005f;
const float SHIP_SHAKE = 0.005f;
// A gun whose reload time is below this has stopped for good.
const float SHIP_STOPPED_RELOAD = -100.0f;
const int SHIP_LOOK_BUTTON = 2;
const char* const SHIP_BACKGROUND_OVERLAY = "TL/ShipCockpits/Background";
const char* const SHIP_BUTTON = "TL/ShipCockpits/Button";
const char* const SHIP_ACTIVE_BUTTON = "TL/ShipCockpits/ButtonActive";

std::uint32_t shipTicks()
{
    return OgreExt::Clock::getTickCount();
}

bool shipPaused()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && host->isBattlePaused();
}

bool shipInterfaceDisabled()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && host->isInterfaceDisabledByScript();
}

bool isDivingSubmarine(const TLUnit& unit)
{
    // A unit that is not a ship is never diving, and any submarine status other than SS_SURFACE
    // counts as diving.
    const auto* ship = dynamic_cast<const TLShip*>(&unit);
    return ship != nullptr && ship->isSubmarine() && ship->SubmarineStatus != TLShip::SS_SURFACE;
}

// Where the button of the keypad digit sits on the template's picture; the
// table may spell the template with a capital first letter.
Ogre::Vector3 buttonPlace(const ObjectAttributeRef& icons, std::string templateName, int digit)
{
    // Zero doubles as the sign for not found. The name is tried as given first, then with a
    // capital, as in "cruiser" and "Cruiser". If both fail the zero vector is returned and the
    // button goes to the overlay's origin.
    Ogre::Vector3 at = Ogre::Vector3::ZERO;
    for (int attempt = 0; attempt < 2 && at == Ogre::Vector3::ZERO && icons; ++attempt)
    {
        if (attempt == 1 && !templateName.empty())
            templateName[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(templateName[0])));
        const AttributeRef& entry = icons->getChild(templateName);
        const ObjectAttributeRef place =
            entry ? ObjectAttributeRef(ObjectAttributeRef(entry)->getChild(std::to_string(digit))) : ObjectAttributeRef();
        at = readVector3(place, Ogre::Vector3::ZERO);
    }
    return at;
}

void placeElement(Ogre::OverlayElement* element, const Ogre::Vector3& at)
{
    if (element != nullptr)
        element->setPosition(at.x, at.y);
}

void setPicture(const std::string& texture)
{
    Ogre::MaterialManager* materials = Ogre::MaterialManager::getSingletonPtr();
    const Ogre::MaterialPtr material = materials != nullptr ? materials->getByName("TL/Cockpits/Ship") : nullptr;
    if (!material || material->getNumTechniques() == 0 || material->getTechnique(0)->getNumPasses() == 0)
        return;
    // The texture is changed in the shared material itself, so every element drawn with that
    // material shows the new picture.
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    if (pass->getNumTextureUnitStates() != 0)
        pass->getTextureUnitState(0)->setTextureName(texture);
}
}

void TLShipCameraController::processFrameEvent(const Ogre::FrameEvent& event)
{
    if (KeyTime == 0)
        KeyTime = shipTicks();
    TLCameraController::processFrameEvent(event);
    // The level activates the camera only after seating the player; a
    // frame without a unit has nothing to show.
    TLUnit* unit = getLocalUnit();
    if (unit == nullptr)
        return;
    // A diving submarine is given up before any key is read, so it can neither switch guns nor
    // fire. This runs every frame, and releaseSlot keeps it to one request.
    if (isDivingSubmarine(*unit))
    {
        releaseSlot(getLocalSlot());
        return;
    }
    centreCursor();
    readKeys(*unit);
    float dx = 0.0f;
    float dy = 0.0f;
    const OgreExt::InputReader* input = getInputReader();
    // The mouse moves the view only while this button is held; otherwise both values stay 0. With
    // a coefficient of 1, 50 units to the right give dx = -0.5. workCockpit tests the same button
    // to keep the turret still meanwhile.
    if (input != nullptr && input->getMouseButton(SHIP_LOOK_BUTTON))
    {
        const float k = OgreExt::InputSystem::getMouseMoveCoef() * 0.01f;
        dx = -static_cast<float>(input->getMouseRelativeX()) * k;
        dy = -static_cast<float>(input->getMouseRelativeY()) * k;
    }
    mGunSight->SightMode = hasDebugControls() ? TLAimIndicator::FULL : TLAimIndicator::INFORMATION_ONLY;
    // A lost gun's cockpit takes its node along, and in a network battle the
    // ship without guns stays seated until its release comes back: the
    // sight aims from the active cockpit, or from the ship.
    const TLUnitCockpit* active = unit->getActiveCockpit();
    mGunSight->AimingNode = active != nullptr ? active->getCameraNode() : unit->getSceneNode();
    mGunSight->update();
    if (TLUnitCockpit* cockpit = unit->getActiveCockpit())
        workCockpit(*unit, *cockpit, dx, dy);
    updateActiveButton();
}

void TLShipCameraController::readKeys(TLUnit& unit)
{
    // One accepted key blocks the next for 300 ms, so a held key steps through the guns instead of
    // racing. The unsigned difference stays right when the tick count wraps.
    if (shipPaused() || shipTicks() - KeyTime <= SHIP_KEY_GAP)
        return;
    // Keypad 1 to 9.
    static const int PAD_KEYS[] = {OgreExt::KC_NUMPAD1, OgreExt::KC_NUMPAD2, OgreExt::KC_NUMPAD3,
                                   OgreExt::KC_NUMPAD4, OgreExt::KC_NUMPAD5, OgreExt::KC_NUMPAD6,
                                   OgreExt::KC_NUMPAD7, OgreExt::KC_NUMPAD8, OgreExt::KC_NUMPAD9};
    const int slot = getLocalSlot();
    bool acted = false;
    // One action is taken per call: the lowest digit held wins, digits go before arrows and arrows
    // before Enter.
    for (int i = 0; i < 9 && !acted; ++i)
        if (isKeyDown(PAD_KEYS[i]))
        {
            // The key counts as used even when the ship has no such cockpit, so the waiting time
            // applies to it too.
            setActiveCockpit(slot, keypadCockpitId(i + 1), false);
            acted = true;
        }
    if (!acted && (isKeyDown(OgreExt::KC_RIGHT) || isKeyDown(OgreExt::KC_LEFT)))
    {
        // With both arrows down, Right wins and the next cockpit is chosen.
        setActiveCockpit(slot, NEXT_COCKPIT, !isKeyDown(OgreExt::KC_RIGHT));
        acted = true;
    }
    if (!acted && isKeyDown(OgreExt::KC_NUMPADENTER))
    {
        IsInterfaceCompactMode = !IsInterfaceCompactMode;
        acted = true;
    }
    if (!acted)
        return;
    KeyTime = shipTicks();
    TLUnitCockpit* cockpit = unit.getActiveCockpit();
    if (cockpit == nullptr)
        return;
    Ogre::SceneNode* node = unit.getSceneNode();
    // Outside a network battle the node is updated here, before the camera is placed by it. In a
    // network battle updateSlotCockpits does this in the logic step.
    if (!TLUnitHost::get() || !TLUnitHost::get()->isNetworkPlay())
        if (node != nullptr)
        {
            node->needUpdate(true);
            node->_update(true, false);
        }
    // Zero movement: these calls bring the cockpit and its view up to date after the key without
    // turning them.
    cockpit->updateCockpitOrientation(0.0f, 0.0f, 0);
    cockpit->placeCamera();
    cockpit->rotateView(0.0f, 0.0f, false);
}

void TLShipCameraController::workCockpit(TLUnit& unit, TLUnitCockpit& cockpit, float dx, float dy)
{
    (void)unit;
    const OgreExt::InputReader* input = getInputReader();
    const bool looking = input != nullptr && input->getMouseButton(SHIP_LOOK_BUTTON);
    // A pause stops reloading and turning the turret, while the camera is still placed and the
    // view can still be moved.
    if (!shipPaused())
    {
        if (isKeyDown(OgreExt::KC_R))
            sendReload();
        // Moving the mouse 100 units to the right turns the turret by -100 * 0.005 = -0.5.
        if (cockpit.hasTurret && !looking && input != nullptr)
            cockpit.updateCockpitOrientation(-static_cast<float>(input->getMouseRelativeX()) * SHIP_TURRET_MOUSE,
                                             -static_cast<float>(input->getMouseRelativeY()) * SHIP_TURRET_MOUSE, 0);
    }
    cockpit.update();
    // Placed after the turret has turned and the cockpit has been updated, so the camera uses this
    // frame's position.
    cockpit.placeCamera();
    const TLUnit* gun = cockpit.substitutedUnit;
    bool fire = (isKeyDown(OgreExt::KC_SPACE) && !shipInterfaceDisabled()) || (input != nullptr && input->getMouseButton(0));
    // Only a positive reload time holds fire here; a negative one lets the order through to
    // setFire.
    if ((gun != nullptr && gun->TimeReloadingCurrent > 0.0f) || shipPaused())
        fire = false;
    // Passed on every frame, false included, so letting go of the trigger also reaches the
    // cockpit.
    cockpit.setFire(fire);
    // A gun at -150 is below the limit, so the trigger does not shake its view.
    const bool shake = fire && !(gun != nullptr && gun->TimeReloadingCurrent < SHIP_STOPPED_RELOAD);
    if (cockpit.kind == TLUnitCockpit::GUNNER)
    {
        // Without a shake the factor is 0 and so are both offsets. The draws depend on the local
        // picture's frames, so they must not come from the synchronised stream, which would then
        // differ between machines.
        const float s = shake ? SHIP_SHAKE : 0.0f;
        cockpit.shakeTurret(OgreExt::Math::SymmetricRandomNoNet() * s, OgreExt::Math::SymmetricRandomNoNet() * s);
    }
    cockpit.rotateView(dx, dy, hasDebugControls() && isKeyDown(OgreExt::KC_SLASH));
}

// Not run every frame: it has to be called again whenever the local ship or its set of cockpits
// changes.
void TLShipCameraController::updateCockpitButtons() const
{
    const TLUnit* unit = getLocalUnit();
    if (unit == nullptr)
        return;
    setPicture("cck_ship_" + unit->TemplateName + ".png");
    const TLUnitCockpitManager* cockpits = const_cast<TLUnit*>(unit)->getCockpitManager(false);
    for (int id = FIRST_GUN_ID; id <= LAST_GUN_ID; ++id)
    {
        // The buttons are named by digit, not by id: id 12 belongs to digit 4 and so to
        // "TL/ShipCockpits/Button4".
        const int digit = keypadDigitOf(id);
        Ogre::OverlayElement* button = TLAimIndicator::findElement(SHIP_BUTTON + std::to_string(digit));
        // Without a manager every button is hidden.
        const bool has = cockpits != nullptr && cockpits->findCockpit(id) >= 0;
        TLAimIndicator::setShown(button, has);
        if (has)
            placeElement(button, buttonPlace(mIcons, unit->TemplateName, digit));
    }
}

void TLShipCameraController::updateActiveButton() const
{
    // Set again on each call, which is how a switch of the compact mode takes effect on the next
    // frame.
    TLAimIndicator::setOverlayShown(SHIP_BACKGROUND_OVERLAY, !IsInterfaceCompactMode);
    const TLUnit* unit = getLocalUnit();
    const TLUnitCockpit* cockpit = unit != nullptr ? unit->getActiveCockpit() : nullptr;
    // Stays -1 without a unit or an active cockpit, or for an id outside the keypad, and the
    // marker is then hidden.
    const int digit = cockpit != nullptr ? keypadDigitOf(cockpit->id) : -1;
    Ogre::OverlayElement* button = TLAimIndicator::findElement(SHIP_ACTIVE_BUTTON);
    TLAimIndicator::setShown(button, digit > 0);
    // A positive digit implies a cockpit and therefore a unit, so the unit can be read here
    // without another test.
    if (digit > 0)
        placeElement(button, buttonPlace(mIcons, unit->TemplateName, digit));
}
