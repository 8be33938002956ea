// The cockpit picture, the crew-place button and the ammunition panels
// around the plane camera's view.

#include "TLPlaneCameraController.h"

#include "Log.h"
#include "TLAimIndicator.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitCockpit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"
#include "ValueReaders.h"

#include "OgreExt/GuiElement.h"

#include <OgreMaterialManager.h>
#include <OgreOverlayElement.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <string>

namespace
{
// Keeps the overlay elements around the plane view in step with the local aircraft. The functions
// take the camera only to read its unit, icon table and compact mode, and write to overlay
// elements and a material found by name. Most missing pieces just end the update or hide the
// element. The ammo panels go through fillAmmoPanel, which decides from the ammunition name
// whether a panel shows at all.
const char* const AMMO_PANEL = "TL/Debug/WeaponTypePanel";
const int AMMO_PANELS = 3;

// The keypad digit that selects each cockpit id 0 to 10.
int keypadDigitOf(int cockpitId)
{
    static const int DIGITS[11] = {6, 4, 7, 1, 9, 3, 2, 8, 5, 0, 0};
    // Ids 9 and 10 both give 0, so a digit cannot always be turned back into an id. Outside 0 to
    // 10 the result is -1.
    return cockpitId >= 0 && cockpitId <= 10 ? DIGITS[cockpitId] : -1;
}

void setCaption(const std::string& name, const StringW& text)
{
    if (OgreExt::GuiElement* gui = OgreExt::GuiElement::from(TLAimIndicator::findElement(name)))
        gui->setCaptionW(text);
}

// A picture the data set lacks leaves the element as it was.
void setMaterial(const std::string& name, const std::string& material)
{
    Ogre::OverlayElement* element = TLAimIndicator::findElement(name);
    Ogre::MaterialManager* materials = Ogre::MaterialManager::getSingletonPtr();
    if (element == nullptr || materials == nullptr)
        return;
    // Checked first because Ogre's setMaterialName throws when the material does not exist.
    if (!materials->resourceExists(material))
    {
        logWarning("TLPlaneCameraController::fillAmmoPanel", "No material '" + material + "'");
        return;
    }
    element->setMaterialName(material);
}

StringW ammoTitle(const std::string& name)
{
    const TLUnitHost* host = TLUnitHost::get();
    const StringW text = host != nullptr ? host->getStrategicText(name) : StringW();
    // Falls back to the raw name, so a type without a translation still gets a title.
    return text.empty() ? utf8ToUtf16(name) : text;
}

// Hides the panel unless the aircraft carries the type.
void fillAmmoPanel(const TLUnit& aircraft, const std::string& panel, const std::string& name)
{
    Ogre::OverlayElement* element = TLAimIndicator::findElement(panel);
    const TLUnitAmmo* ammo = aircraft.findAmmo();
    // Tests for the entry, not its number, so a type with a count of 0 keeps its panel. An empty
    // name always hides it, which is how callers clear one.
    const bool carried = ammo != nullptr && !name.empty() && ammo->availableBombs.count(name) != 0;
    TLAimIndicator::setShown(element, carried);
    if (!carried)
        return;
    // Template data is loaded on first need. If that fails, the icon, count and title keep their
    // old content and only the background below is set.
    if (TLUnitManager::getTemplateInfo(name) == nullptr)
        TLUnitManager::initBasicParamsForUnitFromFile(name, "");
    if (const TLUnitTemplateInfo* info = TLUnitManager::getTemplateInfo(name))
    {
        setMaterial(panel + "In", "TL/Icon/Ammo/" + info->Icon);
        setCaption(panel + "Count", utf8ToUtf16(std::to_string(ammo->getAmmoCount(name))));
        setCaption(panel + "AmmoName", ammoTitle(name));
    }
    setMaterial(panel, name == ammo->CurrentAvailableBomb ? "QM/BP/plane_ammo_hl" : "QM/BP/plane_ammo_bgr");
}
}

void updateCockpitTexture(const TLPlaneCameraController& camera)
{
    const TLUnit* aircraft = camera.getLocalUnit();
    Ogre::MaterialManager* materials = Ogre::MaterialManager::getSingletonPtr();
    if (aircraft == nullptr || materials == nullptr)
        return;
    const Ogre::MaterialPtr material = materials->getByName("TL/Cockpits/Plane");
    if (!material || material->getNumTechniques() == 0 || material->getTechnique(0)->getNumPasses() == 0)
        return;
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    if (pass->getNumTextureUnitStates() == 0)
        return;
    // Alters the shared material, so whatever is drawn with it changes too.
    pass->getTextureUnitState(0)->setTextureName("cockpits_" + aircraft->TemplateName + ".png");
}

void updateCockpitButton(const TLPlaneCameraController& camera)
{
    const TLUnit* aircraft = camera.getLocalUnit();
    const ObjectAttributeRef& icons = camera.getIconTable();
    const ObjectAttributeRef entry =
        aircraft != nullptr && icons ? ObjectAttributeRef(icons->getChild(aircraft->TemplateName)) : ObjectAttributeRef();
    // Compact mode hides the background but not the button, which depends only on there being an
    // active cockpit.
    TLAimIndicator::setOverlayShown("TL/Cockpits/Background", !camera.IsInterfaceCompactMode && entry);
    Ogre::OverlayElement* button = TLAimIndicator::findElement("TL/Cockpits/ButtonActive");
    const TLUnitCockpit* cockpit = aircraft != nullptr ? aircraft->getActiveCockpit() : nullptr;
    TLAimIndicator::setShown(button, cockpit != nullptr);
    if (cockpit == nullptr || button == nullptr)
        return;
    // The icon table is keyed by keypad digit, not cockpit id: id 3 looks up "1".
    const std::string digit = std::to_string(keypadDigitOf(cockpit->id));
    const ObjectAttributeRef place = entry ? ObjectAttributeRef(entry->getChild(digit)) : ObjectAttributeRef();
    const Ogre::Vector3 at = readVector3(place, Ogre::Vector3::ZERO);
    button->setPosition(at.x, at.y);
}

void updateAmmoPanels(const TLPlaneCameraController& camera)
{
    const TLUnit* aircraft = camera.getLocalUnit();
    if (aircraft == nullptr)
        return;
    const TLUnitAmmo* ammo = aircraft->findAmmo();
    // Without ammunition this is an empty iterator that must not be compared or advanced; the ammo
    // test in the loop comes first for that reason.
    auto next = ammo != nullptr ? ammo->availableBombs.begin() : decltype(ammo->availableBombs.begin())();
    for (int i = 1; i <= AMMO_PANELS; ++i)
    {
        std::string name;
        // Takes the types in the container's order. With two types the third panel gets an empty
        // name and is hidden; a fourth type gets no panel.
        if (!camera.IsInterfaceCompactMode && ammo != nullptr && next != ammo->availableBombs.end())
            name = (next++)->first;
        fillAmmoPanel(*aircraft, AMMO_PANEL + std::to_string(i), name);
    }
    // The loop has just hidden all the panels in compact mode, so this must follow it to show the
    // selected type alone in the first.
    if (camera.IsInterfaceCompactMode && ammo != nullptr)
        fillAmmoPanel(*aircraft, std::string(AMMO_PANEL) + "1", ammo->CurrentAvailableBomb);
}
