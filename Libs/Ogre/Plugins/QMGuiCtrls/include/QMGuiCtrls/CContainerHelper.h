#pragma once

#include <OgreExt/BorderPanelGuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/PanelGuiElement.h>

#include <OgreStringConverter.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// The common machinery of the controls that build their visible parts as child
// elements: parts made from overlay templates and named "<control>/<suffix>",
// a parameter dictionary per class with a hook for extra parameters, and a
// guarded `layout()` that runs before the engine computes the control's
// geometry, so the parts are placed before they compute their own.
//
// `Base` is the layer's panel or border panel.  Main thread only.
template <class Base>
class CContainerHelper : public Base
{
    static_assert(std::is_base_of_v<OgreExt::PanelGuiElement, Base>
                      || std::is_base_of_v<OgreExt::BorderPanelGuiElement, Base>,
                  "controls are built on the layer's panels");

public:
    explicit CContainerHelper(const Ogre::String& name) : Base(name) {}

    // The engine destroys template definitions without uninitialising them,
    // and the GUI manager does not know the parts made inside one: the parts
    // still alive go with the control.
    ~CContainerHelper() override
    {
        for (const auto& [part, life] : mTemplateParts)
            if (!life.expired())
                remove(part);
    }

    // Makes a part named "<this name>/<suffix>" from a template (or, without
    // one, of `typeName`), not cloneable, added to `parent` when given.  Inside
    // a template definition the part is a template itself, copied from its
    // template.  What the GUI manager raises (a taken name, an unknown type or
    // template) passes to the caller.
    Ogre::OverlayElement* create(const Ogre::String& templateName, const Ogre::String& typeName,
                                 const Ogre::String& suffix, Ogre::OverlayContainer* parent)
    {
        OgreExt::GuiManager& manager = OgreExt::GuiManager::getSingleton();
        const Ogre::String childName = this->getName() + "/" + suffix;
        Ogre::OverlayElement* child = nullptr;
        if (!this->isTemplate())
        {
            OgreExt::GuiElement* made = templateName.empty()
                ? manager.createGuiElement(typeName, childName, false)
                : manager.createGuiElementFromTemplate(templateName, "", childName, false);
            child = made->getOverlayElement();
        }
        else
        {
            Ogre::String type = typeName;
            Ogre::OverlayElement* source = nullptr;
            if (!templateName.empty())
            {
                source = manager.getGuiElement(templateName, true)->getOverlayElement();
                type = source->getTypeName();
            }
            OgreExt::GuiElement* made = manager.createGuiElementFromFactory(type, childName);
            made->setTemplate(true);
            child = made->getOverlayElement();
            mTemplateParts.erase(std::remove_if(mTemplateParts.begin(), mTemplateParts.end(),
                                                [](const auto& entry) { return entry.second.expired(); }),
                                 mTemplateParts.end());
            mTemplateParts.emplace_back(child, made->getLifeToken());
            if (source != nullptr)
                child->copyFromTemplate(source);
        }
        child->setCloneable(false);
        if (parent != nullptr)
            parent->addChild(child);
        return child;
    }

    // Removes and destroys the part, then clears the pointer; null does nothing.
    void destroy(Ogre::OverlayElement*& element)
    {
        if (element == nullptr)
            return;
        remove(element);
        element = nullptr;
    }

    // "0", "1", … for the controls of one base class.
    static Ogre::String getUniqueName() { return Ogre::StringConverter::toString(lNumber++); }

    // Runs `layout()` unless it is already running.
    void doLayout()
    {
        if (mInLayout)
            return;
        mInLayout = true;
        layout();
        mInLayout = false;
    }

    void _update() override
    {
        if (this->mGeomPositionsOutOfDate && !mInLayout)
            doLayout();
        Base::_update();
    }

    // A control without height has nothing to place; the engine's notice would
    // only make its parts recompute for nothing.
    void _positionsOutOfDate() override
    {
        if (this->getHeight() < 0.0001f)
            return;
        Base::_positionsOutOfDate();
    }

    bool isInLayout() const { return mInLayout; }

protected:
    void updatePositionGeometry() override
    {
        doLayout();
        Base::updatePositionGeometry();
    }

    // Detaches the part from its parent and destroys it (through its factory
    // when this control is a template, since the manager does not know it then).
    void remove(Ogre::OverlayElement* child)
    {
        if (Ogre::OverlayContainer* parent = child->getParent())
            parent->removeChild(child->getName());
        OgreExt::GuiManager& manager = OgreExt::GuiManager::getSingleton();
        OgreExt::GuiElement* gui = OgreExt::GuiElement::from(child);
        if (this->isTemplate())
            manager.destroyGuiElementFromFactory(gui);
        else
            manager.destroyGuiElement(gui, false);
    }

    // Switches to the class's dictionary; when this call created it, fills it
    // with the base panel's parameters and the `addParams` hook's.  True when
    // created: the caller then adds its own parameters.
    bool createParamDictionary(const Ogre::String& className)
    {
        if (!Ogre::StringInterface::createParamDictionary(className))
            return false;
        if constexpr (std::is_base_of_v<OgreExt::BorderPanelGuiElement, Base>)
            this->addBorderPanelParameters();
        else
            this->addPanelParameters();
        addParams(this->getParamDictionary());
        return true;
    }

    virtual void addParams(Ogre::ParamDictionary* /*dictionary*/) {}
    virtual void layout() {}

    bool mInLayout = false;

private:
    static inline std::uint32_t lNumber = 0;
    // Parts made while a template, each with its life token.
    std::vector<std::pair<Ogre::OverlayElement*, std::weak_ptr<const void>>> mTemplateParts;
};
