/*
 * Gives GUI elements the behaviour they share on top of the engine's overlay elements: events,
 * captions, tooltips, hit tests and a highlighted material. An element reaches its engine side
 * through getOverlayElement, and from() leads back by a dynamic cast, so null there means a plain
 * engine element. Tooltip and event settings are also string parameters: addGuiParameters
 * registers command objects that convert the text and call the ordinary setters, and
 * copyParameters carries values between elements by the same route. On destruction an element
 * reports to GuiSystem, which may still hold it as the tooltip.
 */
#include "OgreExt/GuiElement.h"

#include "OgreExt/Clock.h"
#include "OgreExt/GuiSystem.h"
#include "OgreExt/LayerLog.h"
#include "MaterialVariants.h"

#include <OgreMaterialManager.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgrePass.h>
#include <OgreStringConverter.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <cmath>

namespace OgreExt
{
namespace
{
// How far the lit look blends towards white at the brightest point.
constexpr float LIT_BLEND = 0.4f;

// The engine passes its parameter commands a StringInterface pointer as void*, so the cast back
// has to name that type first: with several bases, another one can lie at a different address. A
// target that is no GUI element gives null, which the commands read as an empty string and ignore
// on writing.
GuiElement* guiTarget(void* target)
{
    return GuiElement::from(dynamic_cast<Ogre::OverlayElement*>(static_cast<Ogre::StringInterface*>(target)));
}

const GuiElement* guiTarget(const void* target)
{
    return guiTarget(const_cast<void*>(target));
}

class CmdToolTip : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* target) const override
    {
        const GuiElement* element = guiTarget(target);
        return element ? WideText::toNarrow(element->getToolTip()) : Ogre::String();
    }
    void doSet(void* target, const Ogre::String& value) override
    {
        if (GuiElement* element = guiTarget(target))
            element->setToolTip(WideText::toWide(value));
    }
};

class CmdToolTipMode : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* target) const override
    {
        const GuiElement* element = guiTarget(target);
        return element ? Ogre::StringConverter::toString(element->getToolTipMode()) : Ogre::String();
    }
    void doSet(void* target, const Ogre::String& value) override
    {
        if (GuiElement* element = guiTarget(target))
            element->setToolTipMode(Ogre::StringConverter::parseInt(value));
    }
};

class CmdEventTransparent : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* target) const override
    {
        const GuiElement* element = guiTarget(target);
        return element ? Ogre::StringConverter::toString(element->isEventTransparent()) : Ogre::String();
    }
    void doSet(void* target, const Ogre::String& value) override
    {
        if (GuiElement* element = guiTarget(target))
            element->setEventTransparent(Ogre::StringConverter::parseBool(value));
    }
};

// Parameter dictionaries keep the addresses of these objects, so they must live as long as the
// dictionaries do.
CmdToolTip msCmdToolTip;
CmdToolTipMode msCmdToolTipMode;
CmdEventTransparent msCmdEventTransparent;

}

GuiElement::~GuiElement()
{
    // The system may be gone before the last elements are, hence the pointer check.
    if (GuiSystem* system = GuiSystem::getSingletonPtr())
        system->_notifyElementDestroyed(this);
}

GuiElement* GuiElement::from(Ogre::OverlayElement* element)
{
    return dynamic_cast<GuiElement*>(element);
}

const Ogre::OverlayElement* GuiElement::getOverlayElement() const
{
    // The cast selects the non-const overload; without it this function would call itself without
    // end.
    return const_cast<GuiElement*>(this)->getOverlayElement();
}

void GuiElement::processEvent(InputEvent* event)
{
    routeToTargets(event, this, this, this);
}

// Looks at the direct parent alone: a plain engine container there gives null, even if a GUI
// element lies further up.
EventElement* GuiElement::getEventParent() const
{
    return from(const_cast<Ogre::OverlayElement*>(getOverlayElement())->getParent());
}

GuiElement* GuiElement::getParentElement()
{
    return from(getOverlayElement()->getParent());
}

void GuiElement::setCaptionW(const StringW& caption)
{
    getOverlayElement()->setCaption(WideText::toDisplay(caption));
}

StringW GuiElement::getCaptionW() const
{
    return WideText::fromDisplay(getOverlayElement()->getCaption());
}

// GuiManager::adopt sets the flag; templates made by the engine directly are recognised by its
// template list. Templates and instances are named separately, so an instance may share a
// template's name and the pointer comparison tells them apart.
bool GuiElement::isTemplate() const
{
    if (mTemplate)
        return true;
    Ogre::OverlayManager* manager = Ogre::OverlayManager::getSingletonPtr();
    const Ogre::OverlayElement* self = getOverlayElement();
    if (manager == nullptr || !manager->hasOverlayElement(self->getName(), true))
        return false;
    return manager->getOverlayElement(self->getName(), true) == self;
}

void GuiElement::setLighting(bool on, unsigned long periodMs)
{
    mLighting = on;
    mLightingPeriod = periodMs;
}

Ogre::OverlayElement* GuiElement::findElementAt(Ogre::Real x, Ogre::Real y, bool /*flag*/)
{
    return getOverlayElement()->findElementAt(x, y);
}

Ogre::OverlayElement* GuiElement::pickElementAt(Ogre::Real x, Ogre::Real y, bool /*flag*/)
{
    return pickElementAt(x, y);
}

// Answers for this element alone and does not descend to children; an event-transparent element
// gives null even inside its bounds.
Ogre::OverlayElement* GuiElement::pickElementAt(Ogre::Real x, Ogre::Real y)
{
    Ogre::OverlayElement* self = getOverlayElement();
    if (!self->isVisible() || mEventTransparent || !self->contains(x, y))
        return nullptr;
    return self;
}

// Hands back the argument itself when unlit or null, otherwise the lit copy. The result is a
// reference, so the pointer passed in must outlive its use.
const Ogre::MaterialPtr& GuiElement::materialToDraw(const Ogre::MaterialPtr& chosen) const
{
    if (!mLighting || !chosen)
        return chosen;
    // The copy is made again only when the source material's name changes; the blend below is set
    // on every lit call.
    if (!mLitMaterial || mLitSourceName != chosen->getName())
    {
        mLitMaterial = MaterialVariants::blendCopy(chosen, "/Lit");
        mLitSourceName = chosen->getName();
    }
    float factor = LIT_BLEND;
    if (mLightingPeriod > 0)
    {
        const unsigned long now = Clock::getTickCount();
        const double phase = double(now % mLightingPeriod) / double(mLightingPeriod);
        // A cosine pulse from 0 up to LIT_BLEND and back once per period. With a period of 1000
        // ms, 0 ms gives 0, 250 ms gives 0.2 and 500 ms gives 0.4. A period of 0 skips this and
        // keeps a steady 0.4.
        factor = LIT_BLEND * float(0.5 - 0.5 * std::cos(phase * 2.0 * M_PI));
    }
    MaterialVariants::setBlend(mLitMaterial, Ogre::ColourValue::White, factor);
    return mLitMaterial;
}

void GuiElement::copyParameters(const Ogre::OverlayElement* source, Ogre::OverlayElement* target)
{
    const Ogre::ParamDictionary* dictionary = source->getParamDictionary();
    if (dictionary == nullptr)
        return;
    for (const Ogre::ParameterDef& definition : dictionary->getParameters())
    {
        const Ogre::String& name = definition.name;
        const Ogre::String value = source->getParameter(name);
        const bool namesResource = Ogre::StringUtil::endsWith(name, "material") || name == "font_name"
            || name == "caption_font";
        // An empty resource name means the source has none set; skipping it leaves the target's
        // own material or font in place. Other empty values, such as a cleared caption, are
        // copied.
        if (value.empty() && namesResource)
            continue;
        // Caught per parameter, so one rejected value is logged and the rest are still copied.
        try
        {
            target->setParameter(name, value);
        }
        catch (const Ogre::Exception& e)
        {
            LayerLog::warning("GuiElement::copyParameters", "parameter '" + name + "' = '" + value + "' of '"
                                                                + target->getName() + "': " + e.getDescription());
        }
    }
}

bool GuiElement::hasParameter(const Ogre::ParamDictionary* dictionary, const Ogre::String& name)
{
    for (const Ogre::ParameterDef& definition : dictionary->getParameters())
        if (definition.name == name)
            return true;
    return false;
}

void GuiElement::addGuiParameters(Ogre::ParamDictionary* dictionary)
{
    dictionary->addParameter(Ogre::ParameterDef("tooltip", "The element's tooltip text (UTF-8).", Ogre::PT_STRING),
                             &msCmdToolTip);
    dictionary->addParameter(
        Ogre::ParameterDef("tooltip_mode", "0: tooltip below the cursor, 1: beside the element.", Ogre::PT_INT),
        &msCmdToolTipMode);
    dictionary->addParameter(
        Ogre::ParameterDef("event_transparent", "true: hit tests pass through the element itself.", Ogre::PT_BOOL),
        &msCmdEventTransparent);
}
}
