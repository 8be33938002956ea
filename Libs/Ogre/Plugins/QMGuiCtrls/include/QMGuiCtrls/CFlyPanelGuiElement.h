/*
 * Gives the drag behaviour of CFlyEngine to a plain and a bordered panel, and declares a factory
 * class for each. Each panel passes itself as `Derived`, so the engine reads its `ElementName` at
 * compile time.
 */
#pragma once

#include "QMGuiCtrls/CFlyEngine.h"

#include <OgreExt/BorderPanelGuiElement.h>
#include <OgreExt/GuiElementFactory.h>
#include <OgreExt/PanelGuiElement.h>

namespace QM
{
// "FlyPanel": a plain panel the user drags with the mouse.
class CFlyPanelGuiElement : public CFlyEngine<OgreExt::PanelGuiElement, CFlyPanelGuiElement>
{
public:
    // The engine returns this as the type name and prefixes it with "CClass" for the name given to
    // the base constructor, here "CClassFlyPanel".
    static constexpr char ElementName[] = "FlyPanel";
    explicit CFlyPanelGuiElement(const Ogre::String& name);
    ~CFlyPanelGuiElement() override;
};

// "FlyBorderPanel": a bordered panel the user drags with the mouse.
class CFlyBorderPanelGuiElement : public CFlyEngine<OgreExt::BorderPanelGuiElement, CFlyBorderPanelGuiElement>
{
public:
    static constexpr char ElementName[] = "FlyBorderPanel";
    explicit CFlyBorderPanelGuiElement(const Ogre::String& name);
    ~CFlyBorderPanelGuiElement() override;
};
}

// Both factories are in the global namespace, unlike the panels in QM.
class FlyPanelFactory : public OgreExt::GuiElementFactory
{
public:
    Ogre::OverlayElement* createGuiElement(const Ogre::String& name) override;
    const Ogre::String& getTypeName() const override;
};

class FlyBorderPanelFactory : public OgreExt::GuiElementFactory
{
public:
    Ogre::OverlayElement* createGuiElement(const Ogre::String& name) override;
    const Ogre::String& getTypeName() const override;
};
