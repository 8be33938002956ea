/*
 * Builds, fades and destroys the overlay elements that point out a unit: its icon panel, its arrow
 * and the arrow's text. The create calls choose map, template, base material and fog flag by the
 * unit's side and all end in createElement, which gives an element its own clone of the base
 * material and hangs it under mContainer. The remove calls end in removeElement, which destroys
 * the element at once or moves it to mFading. runFading has to be called again and again after
 * that, as each call takes one small step towards the element's destruction.
 */
#include "TLIconManager.h"

#include "QMCC.h"
#include "TLUnit.h"
#include "TLUnitHost.h"

#include "OgreExt/EngineCodes.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/MaterialUnits.h"

#include <OgreException.h>
#include <OgreMaterialManager.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreTextureUnitState.h>

#include <vector>

namespace
{
const char* const PANEL_TYPE = "Panel";

// The alpha operation's codes as the icon materials' scripts know them:
// modulate the texture by a manual factor.
constexpr int ALPHA_MODULATE = 4;
constexpr int SOURCE_MANUAL = 3;
constexpr int SOURCE_TEXTURE = 2;

// Without a unit host no unit counts as an enemy, and the create calls then choose the player's
// own look.
bool isEnemy(const TLUnit& unit)
{
    TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && host->arePlayersEnemies(host->getMyPlayerNum(), unit.getPlayerId());
}

// Null for an element without a material of its own, such as an arrow text, so callers test the
// result first.
Ogre::TextureUnitState* textureUnit(const std::string& material)
{
    return material.empty() ? nullptr
                            : OgreExt::firstTextureUnit(Ogre::MaterialManager::getSingleton().getByName(material));
}

void applyAlpha(Ogre::TextureUnitState& unit, float alpha)
{
    // The opacity drawn is the texture's alpha times `alpha`: a texel of 0.8 at alpha 0.5 shows at
    // 0.4. The last two arguments play no part while the second source is the texture.
    unit.setAlphaOperation(OgreExt::EngineCodes::blendOperation(ALPHA_MODULATE),
                           OgreExt::EngineCodes::blendSource(SOURCE_MANUAL),
                           OgreExt::EngineCodes::blendSource(SOURCE_TEXTURE), alpha, 1.0f, 0.0f);
}

// Template children are destroyed before their parent, which the GUI
// manager would leave registered.
void destroyTree(Ogre::OverlayElement* element)
{
    if (auto* container = dynamic_cast<Ogre::OverlayContainer*>(element))
    {
        // The pointers are copied first because removeChild changes the very map that getChildren
        // shows, which would break a loop running over it.
        std::vector<Ogre::OverlayElement*> children;
        for (const auto& child : container->getChildren())
            children.push_back(child.second);
        for (Ogre::OverlayElement* child : children)
        {
            container->removeChild(child->getName());
            destroyTree(child);
        }
    }
    // An element with a GUI wrapper has to go through the GUI manager, which knows it by that
    // wrapper; a plain overlay element goes straight back to the engine.
    if (OgreExt::GuiElement* gui = OgreExt::GuiElement::from(element))
        OgreExt::GuiManager::getSingleton().destroyGuiElement(gui);
    else
        Ogre::OverlayManager::getSingleton().destroyOverlayElement(element);
}
}

Ogre::OverlayElement* TLIconManager::Element::overlay() const
{
    return gui != nullptr ? gui->getOverlayElement() : nullptr;
}

TLIconManager::Element* TLIconManager::createIconPanel(const std::string& name, const TLUnit& unit)
{
    return createElement(mIconPanels, name, "VisibleIconContainer",
                         isEnemy(unit) ? "TL/GuiVisibleIcon/Panel/Enemy" : "TL/GuiVisibleIcon/Panel/Me",
                         "TL/GuiVisibleIcon/Panel", true);
}

TLIconManager::Element* TLIconManager::createArrow(const std::string& name, const TLUnit& unit)
{
    return createElement(mArrows, name, "ArrowIconElement", "TL/GuiVisibleIcon/Arrow/Panel",
                         isEnemy(unit) ? "TL/GuiVisibleIcon/Arrow/Panel/Enemy" : "TL/GuiVisibleIcon/Arrow/Panel/Me",
                         false);
}

TLIconManager::Element* TLIconManager::createArrowText(const std::string& name, const TLUnit& unit)
{
    return createElement(mArrowTexts, name, "VisibleTextElement",
                         isEnemy(unit) ? "TL/GuiVisibleIcon/Text/Enemy" : "TL/GuiVisibleIcon/Text/Me", "", false);
}

// Returns a pointer to the entry inside `map`, or null when the container, the material or the
// template is missing. The pointer is good only until the element is removed, even if it is still
// fading.
TLIconManager::Element* TLIconManager::createElement(ElementMap& map, const std::string& name,
                                                     const std::string& prefix, const std::string& templateName,
                                                     const std::string& baseMaterial, bool noFog)
{
    if (mContainer == nullptr)
        return nullptr;
    Ogre::MaterialPtr base;
    if (!baseMaterial.empty())
    {
        // Looked up before the element is made, so that a missing material leaves nothing to undo.
        base = Ogre::MaterialManager::getSingleton().getByName(baseMaterial);
        if (!base)
            return nullptr;
    }
    Element made;
    try
    {
        made.gui = OgreExt::GuiManager::getSingleton().createGuiElementFromTemplate(
            templateName, "", prefix + QMCC::makeUniqueNumberedName());
    }
    catch (const Ogre::Exception&)
    {
        return nullptr;
    }
    if (made.gui == nullptr)
        return nullptr;
    if (base)
    {
        // Opacity and rotation are written into the material itself. With a shared one, fading a
        // single icon would fade every icon of that look.
        Ogre::MaterialPtr clone = base->clone(baseMaterial + QMCC::makeUniqueNumberedName());
        // Overrides the scene's fog with none, so a panel keeps its colours in foggy weather; the
        // density and range values have no effect in this mode.
        if (noFog)
            clone->setFog(true, Ogre::FOG_NONE, Ogre::ColourValue::White, 0.001f, 0.0f, 1.0f);
        made.material = clone->getName();
        made.overlay()->setMaterialName(made.material);
    }
    mContainer->addChild(made.overlay());
    // The assignment replaces an entry of the same name without destroying its overlay, so an
    // earlier element has to be removed before its name is used again.
    return &(map[name] = made);
}

bool TLIconManager::removeIconPanel(const std::string& name, bool destroyNow)
{
    return removeElement(mIconPanels, name, destroyNow);
}

bool TLIconManager::removeArrow(const std::string& name, bool destroyNow)
{
    return removeElement(mArrows, name, destroyNow);
}

bool TLIconManager::removeArrowText(const std::string& name, bool destroyNow)
{
    return removeElement(mArrowTexts, name, destroyNow);
}

// The entry leaves the map in both cases, so the name is free for a new element while the old one
// still fades. False means there was nothing to remove.
bool TLIconManager::removeElement(ElementMap& map, const std::string& name, bool destroyNow)
{
    auto found = map.find(name);
    if (mContainer == nullptr || found == map.end())
        return false;
    if (destroyNow)
        destroyElement(found->second);
    else
        mFading.push_back(found->second);
    map.erase(found);
    return true;
}

void TLIconManager::removeAll(const std::string& name, bool destroyNow)
{
    // A unit may have just some of the three elements, so a failed removal is no error here.
    removeIconPanel(name, destroyNow);
    removeArrow(name, destroyNow);
    removeArrowText(name, destroyNow);
}

void TLIconManager::destroyElement(const Element& element)
{
    Ogre::OverlayElement* overlay = element.overlay();
    if (overlay == nullptr)
        return;
    // Taken off its parent first, or the container would keep a pointer to a destroyed child.
    if (Ogre::OverlayContainer* parent = overlay->getParent())
        parent->removeChild(overlay->getName());
    destroyTree(overlay);
    // Removed after the element that draws with it. The name is that of the clone, so the base
    // material stays for later elements.
    if (!element.material.empty())
        Ogre::MaterialManager::getSingleton().remove(element.material);
}

void TLIconManager::runFading()
{
    for (auto it = mFading.begin(); it != mFading.end();)
    {
        Ogre::OverlayElement* overlay = it->overlay();
        Ogre::ColourValue colour = overlay != nullptr ? overlay->getColour() : Ogre::ColourValue::ZERO;
        // One hundredth per call: an element at full opacity lasts about 100 calls, so the fade's
        // length in seconds depends on how often this runs.
        colour.a -= 0.01f;
        if (overlay == nullptr || colour.a < 0.0f)
        {
            destroyElement(*it);
            it = mFading.erase(it);
            continue;
        }
        overlay->setColour(colour);
        // The overlay colour alone does not fade a panel's picture, so its material gets the same
        // alpha.
        if (overlay->getTypeName() == PANEL_TYPE)
        {
            setElementAlpha(*it, colour.a);
            auto* container = dynamic_cast<Ogre::OverlayContainer*>(overlay);
            if (container != nullptr && !container->getChildren().empty())
            {
                // Just the first child follows the panel; its red, green and blue are kept and the
                // alpha alone is replaced.
                Ogre::OverlayElement* text = container->getChildren().begin()->second;
                Ogre::ColourValue textColour = text->getColour();
                textColour.a = colour.a;
                text->setColour(textColour);
            }
        }
        ++it;
    }
}

void TLIconManager::setElementAlpha(const Element& element, float alpha)
{
    if (Ogre::TextureUnitState* unit = textureUnit(element.material))
        applyAlpha(*unit, alpha);
}

// Turns the texture inside the element, not the element itself, so the arrow's rectangle and the
// position worked out for it stay valid at any angle.
void TLIconManager::setArrowLook(const Element& element, float alpha, float angleDegrees)
{
    Ogre::TextureUnitState* unit = textureUnit(element.material);
    if (unit == nullptr)
        return;
    applyAlpha(*unit, alpha);
    unit->setTextureRotate(Ogre::Degree(angleDegrees));
}
