#pragma once

#include "QMGuiCtrls/CCmdReal.h"
#include "QMGuiCtrls/CCmdString.h"
#include "QMGuiCtrls/CContainerHelper.h"

#include <OgreExt/ActionListener.h>
#include <OgreExt/BorderPanelGuiElement.h>
#include <OgreExt/GuiElementFactory.h>
#include <OgreExt/MouseListener.h>
#include <OgreExt/WideText.h>

namespace QM
{
class CListBoxGuiElementNew;

// "ComboBox": a drop-down selector made of a text field, an expand button at
// its right edge and a list box that opens below it.  A left press on the field
// or the button opens or closes the list (an empty list never opens); choosing
// an item shows its caption, closes the list and hands the list's action event
// on to the combo box's own action listeners.  Losing the key focus closes the
// list.  While open, the list lies below the combo box's own area: the combo
// box's hit test asks it first, and the combo box moves in front of its
// siblings (the list must still lie inside the parent to be hit).
// Main thread only.
class CComboBoxGuiElement : public CContainerHelper<OgreExt::BorderPanelGuiElement>,
                            public OgreExt::ActionListener,
                            public OgreExt::MouseListener
{
public:
    static constexpr char TypeName[] = "ComboBox";

    class Factory : public OgreExt::GuiElementFactory
    {
    public:
        Ogre::OverlayElement* createGuiElement(const Ogre::String& name) override;
        const Ogre::String& getTypeName() const override;
    };

    explicit CComboBoxGuiElement(const Ogre::String& name);
    ~CComboBoxGuiElement() override;

    const Ogre::String& getTypeName() const override;
    void uninitialise() override;

    void setExpandButtonTypeName(const Ogre::String& templateName);
    void setTextFieldTypeName(const Ogre::String& templateName);
    // "<template>[ <items>]": the items fill the list and the first is chosen.
    void setListFieldTypeName(const Ogre::String& value);
    Ogre::String getExpandButtonTypeName() const { return mExpandTemplate; }
    Ogre::String getTextFieldTypeName() const { return mTextTemplate; }
    Ogre::String getListFieldTypeName() const { return mListTemplate; }
    void setExpandButtonWidth(Ogre::Real width);
    Ogre::Real getExpandButtonWidth() const { return mExpandWidth; }
    // Most rows the open list shows (cut to a whole number).
    void setListFieldHeight(Ogre::Real rows);
    Ogre::Real getListFieldHeight() const { return Ogre::Real(mListRows); }
    // The closed height (also the height of one list row).
    void setHeightFromOverlay(Ogre::Real height);
    Ogre::Real getHeightParameter() const { return getHeight(); }

    Ogre::OverlayElement* getExpandButton() const { return mExpandButton; }
    Ogre::OverlayElement* getTextField() const { return mTextField; }
    CListBoxGuiElementNew* getList() const { return mList; }
    bool isExpanded() const;

    // Items; without a list they do nothing and read as -1, empty or 0.
    int addItem(const OgreExt::StringW& text);
    OgreExt::StringW getItem(int index) const;
    void setItem(int index, const OgreExt::StringW& text);
    void removeItem(int index);
    void removeAll();
    int getItemCount() const;
    int getSelectIndex() const;
    void setSelectIndex(int index);
    OgreExt::StringW getSelectedCaption() const { return getItem(getSelectIndex()); }

    bool isKeyEnabled() const override { return true; }
    void changeKeyFocus(bool lost) override;
    void processEvent(OgreExt::InputEvent* event) override;
    Ogre::OverlayElement* findElementAt(Ogre::Real x, Ogre::Real y) override;
    Ogre::OverlayElement* pickElementAt(Ogre::Real x, Ogre::Real y) override;
    using CContainerHelper<OgreExt::BorderPanelGuiElement>::findElementAt;
    using CContainerHelper<OgreExt::BorderPanelGuiElement>::pickElementAt;

    // The engine clips a child's hit area to its parent's: while open, the
    // box's area reaches down over the list (within its own parent's).
    void _updateFromParent() override;

    void mousePressed(OgreExt::MouseEvent* event) override;
    void actionPerformed(OgreExt::ActionEvent* event) override;

protected:
    void addBaseParameters() override;
    void layout() override;

private:
    void doExpand(bool open);
    void setSelectedText();

    Ogre::String mExpandTemplate;
    Ogre::String mTextTemplate;
    Ogre::String mListTemplate;
    Ogre::OverlayElement* mExpandButton = nullptr;
    Ogre::OverlayElement* mTextField = nullptr;
    CListBoxGuiElementNew* mList = nullptr;
    Ogre::Real mExpandWidth = 0;
    Ogre::Real mClosedHeight = 0;
    int mListRows = 5;

    static CCmdString<CComboBoxGuiElement> msCmdExpandButton;
    static CCmdString<CComboBoxGuiElement> msCmdTextField;
    static CCmdString<CComboBoxGuiElement> msCmdListField;
    static CCmdReal<CComboBoxGuiElement> msCmdExpandButtonWidth;
    static CCmdReal<CComboBoxGuiElement> msCmdHeight;
    static CCmdReal<CComboBoxGuiElement> msCmdListFieldHeight;
};
}
