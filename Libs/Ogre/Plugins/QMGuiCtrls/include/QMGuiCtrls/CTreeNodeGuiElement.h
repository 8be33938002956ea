#pragma once

#include "QMGuiCtrls/CCmdString.h"
#include "QMGuiCtrls/CContainerHelper.h"

#include <OgreExt/ActionListener.h>
#include <OgreExt/PanelGuiElement.h>

namespace QM
{
// "TreeNode": a node of a tree view.  Its expand control, a check box made from
// the "ctrl_element" template, sits at the top left; while it is on, the node
// shows its other children stacked below it, indented by the control's width,
// and is as high as all of them; while off, it hides them and is as high as the
// control.  Main thread only.
class CTreeNodeGuiElement : public CContainerHelper<OgreExt::PanelGuiElement>, public OgreExt::ActionListener
{
public:
    static constexpr char TypeName[] = "TreeNode";

    explicit CTreeNodeGuiElement(const Ogre::String& name);
    // The expand control is one of the children: the engine destroys it.
    ~CTreeNodeGuiElement() override;

    const Ogre::String& getTypeName() const override;

    // Replaces the expand control by one made from the template (named
    // "<node>/<node>").  A template the manager cannot make leaves the node
    // without a control (logged).
    void setCtrlElementTemplate(const Ogre::String& templateName);
    Ogre::String getCtrlElementTemplate() const { return mCtrlTemplate; }
    Ogre::OverlayElement* getCtrlElement() const { return mCtrlElement; }

    // Only a check-box control that is on expands the node.
    bool isExpanded() const;
    // Sets the height the node has when expanded or not; the next layout
    // shows or hides the children.
    void expand(bool expanded);

    void actionPerformed(OgreExt::ActionEvent* event) override;

protected:
    void addParams(Ogre::ParamDictionary* dictionary) override;
    void layout() override;
    void cleanupCtrlElement();
    Ogre::Real calcHeight(bool expanded) const;
    bool isOuterElement(const Ogre::OverlayElement* element) const { return element != mCtrlElement; }

private:
    Ogre::String mCtrlTemplate;
    Ogre::OverlayElement* mCtrlElement = nullptr;

    static CCmdString<CTreeNodeGuiElement> msCmdCtrlElementTemplate;
};
}
