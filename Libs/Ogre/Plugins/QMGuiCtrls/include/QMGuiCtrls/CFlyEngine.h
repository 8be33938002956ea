#pragma once

#include <OgreExt/MouseEvent.h>
#include <OgreExt/MouseListener.h>
#include <OgreExt/MouseMotionListener.h>

#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>

namespace QM
{
// A panel the user drags with the mouse: a press anywhere on it starts a move,
// every drag step moves it by the mouse's displacement (so the grabbed point
// stays under the mouse), the release ends it.  No limits: it may leave the
// screen.  `Base` is the layer's panel or border panel, `Derived` the final
// class, which supplies `ElementName`.  Main thread only.
template <class Base, class Derived>
class CFlyEngine : public Base, public OgreExt::MouseMotionListener, public OgreExt::MouseListener
{
public:
    explicit CFlyEngine(const Ogre::String& name) : Base(name, dictionaryName())
    {
        this->addMouseListener(this);
        this->addMouseMotionListener(this);
    }

    const Ogre::String& getTypeName() const override
    {
        static const Ogre::String typeName(Derived::ElementName);
        return typeName;
    }

    void move(Ogre::Real dx, Ogre::Real dy) { this->setPosition(this->getLeft() + dx, this->getTop() + dy); }
    void resize(Ogre::Real dw, Ogre::Real dh) { this->setDimensions(this->getWidth() + dw, this->getHeight() + dh); }

    bool isDragging() const { return mDragMode == 1; }

    void mousePressed(OgreExt::MouseEvent* event) override
    {
        if (event == nullptr)
            return;
        setMousePos(event);
        mDragMode = 1;
    }

    void mouseReleased(OgreExt::MouseEvent*) override
    {
        mDragMode = 0;
        refresh();
    }

    void mouseDragged(OgreExt::MouseEvent* event) override
    {
        if (event == nullptr)
            return;
        if (mDragMode == 1)
        {
            Ogre::Real x = event->getX();
            Ogre::Real y = event->getY();
            toPanelUnits(x, y);
            this->setPosition(this->getLeft() + x - mLastX, this->getTop() + y - mLastY);
            setMousePos(event);
        }
        refresh();
    }

protected:
    void setMousePos(OgreExt::MouseEvent* event)
    {
        mLastX = event->getX();
        mLastY = event->getY();
        toPanelUnits(mLastX, mLastY);
    }

private:
    // Event positions are screen fractions; pixel panels move in pixels.
    void toPanelUnits(Ogre::Real& x, Ogre::Real& y) const
    {
        if (this->getMetricsMode() != Ogre::GMM_PIXELS)
            return;
        const Ogre::OverlayManager& manager = Ogre::OverlayManager::getSingleton();
        x *= Ogre::Real(manager.getViewportWidth());
        y *= Ogre::Real(manager.getViewportHeight());
    }

    void refresh()
    {
        this->_positionsOutOfDate();
        this->_update();
    }

    static const char* dictionaryName()
    {
        static const Ogre::String name = Ogre::String("CClass") + Derived::ElementName;
        return name.c_str();
    }

    Ogre::Real mLastX = 0;
    Ogre::Real mLastY = 0;
    int mDragMode = 0;
};
}
