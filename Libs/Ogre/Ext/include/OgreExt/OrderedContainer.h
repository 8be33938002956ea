#pragma once

#include "OgreExt/GuiElement.h"

#include <OgreOverlayContainer.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>

#include <algorithm>
#include <set>
#include <vector>

namespace OgreExt
{
// An engine container (`OgreBase` is Ogre::OverlayContainer or one of its
// subclasses) whose children keep the order in which they were added.  The
// engine keeps children in a map by name, so iteration, z-order and hit tests
// would follow the names; here the list decides: a later child draws over and
// is hit before an earlier one, and removing a child and adding it again moves
// it to the top.
//
// The engine also detaches children through a non-virtual path when it destroys
// every element, so the list is reconciled with the engine's map before each use.
template <class OgreBase>
class OrderedContainer : public OgreBase, public GuiElement
{
public:
    using ChildList = std::vector<Ogre::OverlayElement*>;

    explicit OrderedContainer(const Ogre::String& name) : OgreBase(name) {}

    Ogre::OverlayElement* getOverlayElement() override { return this; }
    Ogre::Overlay* getOverlay() override { return this->mOverlay; }
    bool isGeometryOutOfDate() const override { return this->mGeomPositionsOutOfDate; }

    // The engine's flag, seen by the event dispatcher too.
    bool isEnabled() const override { return OgreBase::isEnabled(); }
    bool isKeyEnabled() const override { return false; }

    using OgreBase::addChildImpl;
    void addChildImpl(Ogre::OverlayElement* element) override
    {
        OgreBase::addChildImpl(element);
        mOrdered.push_back(element);
        renumberFromRoot();
    }

    void removeChild(const Ogre::String& name) override
    {
        OgreBase::removeChild(name);
        reconcile();
    }

    // Null when there is no such child (the engine's `getChild` throws).
    Ogre::OverlayElement* findChild(const Ogre::String& name) const
    {
        auto it = this->mChildren.find(name);
        return it == this->mChildren.end() ? nullptr : it->second;
    }

    // The children in insertion order (the engine's `getChildren` is by name).
    const ChildList& getOrderedChildren() const
    {
        reconcile();
        return mOrdered;
    }
    std::size_t getNumChildren() const { return getOrderedChildren().size(); }
    // Null past the end.
    Ogre::OverlayElement* getChildAt(std::size_t index) const
    {
        const ChildList& children = getOrderedChildren();
        return index < children.size() ? children[index] : nullptr;
    }

    // Moves an existing child just before `before` in the list (so it draws
    // under it); `before` null or not a child moves it to the end.  False when
    // `child` is not a child.
    bool insertChildBefore(Ogre::OverlayElement* child, Ogre::OverlayElement* before)
    {
        reconcile();
        auto it = std::find(mOrdered.begin(), mOrdered.end(), child);
        if (it == mOrdered.end())
            return false;
        mOrdered.erase(it);
        auto at = std::find(mOrdered.begin(), mOrdered.end(), before);
        mOrdered.insert(at, child);
        renumberFromRoot();
        return true;
    }

    // Forgets every child at once, without detaching them one by one (the owner
    // destroys or reuses them itself).
    void _clearChildrenNoNotify()
    {
        this->mChildren.clear();
        this->mChildContainers.clear();
        mOrdered.clear();
    }

    bool isChildrenProcessEvents() const override { return this->mChildrenProcessEvents; }

    Ogre::ushort _notifyZOrder(Ogre::ushort newZOrder) override
    {
        Ogre::OverlayElement::_notifyZOrder(newZOrder);
        ++newZOrder;
        for (Ogre::OverlayElement* child : getOrderedChildren())
            newZOrder = child->_notifyZOrder(newZOrder);
        return newZOrder;
    }

    using GuiElement::findElementAt;
    using GuiElement::pickElementAt;
    Ogre::OverlayElement* findElementAt(Ogre::Real x, Ogre::Real y) override { return hitTest(x, y, false); }
    Ogre::OverlayElement* pickElementAt(Ogre::Real x, Ogre::Real y) override { return hitTest(x, y, true); }

    void copyFromTemplate(Ogre::OverlayElement* templateElement) override
    {
        copyParameters(templateElement, this);
        this->mSourceTemplate = templateElement;
        if (!templateElement->isContainer())
            return;
        Ogre::OverlayManager& manager = Ogre::OverlayManager::getSingleton();
        for (Ogre::OverlayElement* child : childrenInOrder(static_cast<Ogre::OverlayContainer*>(templateElement)))
        {
            if (!child->isCloneable())
                continue;
            Ogre::OverlayElement* copy =
                manager.createOverlayElement(child->getTypeName(), this->mName + "/" + child->getName());
            copy->copyFromTemplate(child);
            this->addChild(copy);
        }
    }

    Ogre::OverlayElement* clone(const Ogre::String& instanceName) override
    {
        Ogre::OverlayElement* copy = Ogre::OverlayElement::clone(instanceName);
        Ogre::OverlayContainer* container = static_cast<Ogre::OverlayContainer*>(copy);
        for (Ogre::OverlayElement* child : getOrderedChildren())
            if (child->isCloneable())
                container->addChild(child->clone(instanceName));
        return copy;
    }

    // Children of any container, layer or engine, in drawing order.
    static ChildList childrenInOrder(Ogre::OverlayContainer* container)
    {
        if (auto* ordered = dynamic_cast<OrderedContainer*>(container))
            return ordered->getOrderedChildren();
        ChildList list;
        for (const auto& entry : container->getChildren())
            list.push_back(entry.second);
        std::stable_sort(list.begin(), list.end(), [](Ogre::OverlayElement* a, Ogre::OverlayElement* b) {
            return a->getZOrder() < b->getZOrder();
        });
        return list;
    }

protected:
    Ogre::OverlayElement* hitTest(Ogre::Real x, Ogre::Real y, bool tooltipMode)
    {
        if (!this->mVisible || !this->contains(x, y))
            return nullptr;
        if (tooltipMode || this->mChildrenProcessEvents)
        {
            const ChildList& children = getOrderedChildren();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
            {
                Ogre::OverlayElement* child = *it;
                if (!child->isVisible())
                    continue;
                Ogre::OverlayElement* hit = nullptr;
                GuiElement* guiChild = GuiElement::from(child);
                if (tooltipMode && guiChild != nullptr)
                    hit = guiChild->pickElementAt(x, y);
                else
                    hit = child->findElementAt(x, y);
                if (hit != nullptr)
                    return hit;
            }
        }
        return isEventTransparent() ? nullptr : this;
    }

    // After a re-add or relink the engine's z-orders are stale (it gives a new
    // child its parent's z + 1); number the whole overlay again.
    void renumberFromRoot()
    {
        Ogre::OverlayElement* root = this;
        while (root->getParent() != nullptr)
            root = root->getParent();
        if (this->mOverlay != nullptr && root->getParent() == nullptr)
        {
            const auto& tops = this->mOverlay->get2DElements();
            if (std::find(tops.begin(), tops.end(), root) != tops.end())
            {
                this->mOverlay->setZOrder(this->mOverlay->getZOrder());
                return;
            }
        }
        root->_notifyZOrder(root->getZOrder());
    }

    // Compares pointers only: an entry may point to an element already deleted.
    void reconcile() const
    {
        const auto& map = this->mChildren;
        std::set<const Ogre::OverlayElement*> present;
        for (const auto& entry : map)
            present.insert(entry.second);
        mOrdered.erase(std::remove_if(mOrdered.begin(), mOrdered.end(),
                                      [&present](Ogre::OverlayElement* child) { return present.count(child) == 0; }),
                       mOrdered.end());
        if (mOrdered.size() == map.size())
            return;
        for (const auto& entry : map)
            if (std::find(mOrdered.begin(), mOrdered.end(), entry.second) == mOrdered.end())
                mOrdered.push_back(entry.second);
    }

private:
    mutable ChildList mOrdered;
};
}
