/*
 * Fills one shared panel with the hovered element's tooltip: the constructor finds the panel and
 * the text area, and each request sizes both to the text, shows the overlay and hands back the
 * panel.
 */
#include "CommonToolTip.h"

#include "Log.h"
#include "OverlayAccess.h"

#include <OgreExt/GuiElement.h>
#include <OgreExt/TextAreaGuiElement.h>

CommonToolTip::CommonToolTip(const std::string& panelMaterial) : mMaterialName(panelMaterial)
{
    mPanel = OgreExt::GuiElement::from(findOverlayElement("TL/CommonToolTip/Panel"));
    mText = dynamic_cast<OgreExt::TextAreaGuiElement*>(findOverlayElement("TL/CommonToolTip/Text"));
    if (!mPanel || !mText)
    {
        logError("CommonToolTip::CommonToolTip", "elements 'TL/CommonToolTip/Panel' and 'TL/CommonToolTip/Text' "
                 "are needed (a panel and a text area)");
        // Both are cleared even if one was found, because setText tests only mText and
        // getToolTipElement only mPanel.
        mPanel = nullptr;
        mText = nullptr;
        return;
    }
    try
    {
        mPanel->getOverlayElement()->setMaterialName(mMaterialName);
    }
    catch (const Ogre::Exception&)
    {
        // A missing material is not fatal: both pointers stay set, so tooltips are still laid out
        // and returned.
        logWarning("CommonToolTip::CommonToolTip", "no material '" + mMaterialName + "'");
    }
    mText->setWordWrapMode(true);
    mText->setAlignment(0);
}

void CommonToolTip::setText(const StringW& text)
{
    if (!mText)
        return;
    const Ogre::Real height = mText->getHeightBoxWithFixWidth(text, LAYOUT_WIDTH);
    mText->setLeft(TEXT_LEFT);
    mPanel->getOverlayElement()->setDimensions(PANEL_WIDTH, height);
    mText->setDimensions(PANEL_WIDTH, height);
    mText->setCaptionW(text);
}

OgreExt::GuiElement* CommonToolTip::getToolTipElement(OgreExt::GuiElement* source)
{
    if (!mPanel || !source)
        return nullptr;
    setText(source->getToolTip());
    showOverlayByName("TL/CommonToolTip");
    return mPanel;
}
