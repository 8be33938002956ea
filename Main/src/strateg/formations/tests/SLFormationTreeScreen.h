#pragma once

// The screen the formation manager's tree needs, made in code as the base
// window's overlay has it, for the layer's windowless GUI (GuiHeadless): the
// row template (the expand box, then the picture-with-text control whose
// text part holds the caption), the rename box's template and the list box
// "SL/Base/Tree" of 30-pixel rows.  Nothing is drawn.

#include "SLFormationTree.h"

#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>
#include <QMGuiCtrls/QuillmarGuiPlugin.h>

#include <OgreOverlayContainer.h>

inline QM::CListBoxGuiElementNew* makeFormationTreeScreen(float listWidth, float listHeight)
{
    QM::QuillmarGuiPlugin().initialise();
    auto& manager = OgreExt::GuiManager::getSingleton();
    auto pixels = [](OgreExt::GuiElement* gui, float left, float width, float height) {
        Ogre::OverlayElement* element = gui->getOverlayElement();
        element->setMetricsMode(Ogre::GMM_PIXELS);
        element->setPosition(left, 0);
        element->setDimensions(width, height);
        return element;
    };
    pixels(manager.createGuiElement("TextArea", "T/RowText", true), 0, 300, 16);
    auto* row = static_cast<Ogre::OverlayContainer*>(
        pixels(manager.createGuiElement("Panel", SLFormationTree::ROW_TEMPLATE, true), 0, 380, 30));
    row->addChild(pixels(manager.createGuiElement("CheckBox", "T/Row/Box", true), 4, 16, 16));
    Ogre::OverlayElement* caption = pixels(manager.createGuiElement("PictText", "T/Row/Caption", true), 30, 350, 28);
    caption->setParameter("text_element", "T/RowText");
    row->addChild(caption);
    pixels(manager.createGuiElement("TextBox", SLFormationTree::RENAME_TEMPLATE, true), 0, 200, 20);
    return dynamic_cast<QM::CListBoxGuiElementNew*>(
        pixels(manager.createGuiElement("ListBox", SLFormationTree::DEFAULT_CONTAINER), 0, listWidth, listHeight));
}
