/*
 * Builds the scene node and drawable that mark a tactical object, and takes them down again. The
 * constructor picks the axes model or a billboard once; the later setters rely on that choice.
 * Mark and owner point at each other, so setOwner and the destructor both clear the owner's side.
 */
#include "TLSelectionMark.h"

#include "Log.h"
#include "QMCC.h"
#include "TLTacticalObject.h"
#include "TLUnitHost.h"

#include <OgreBillboardSet.h>
#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

TLSelectionMark::TLSelectionMark(Ogre::SceneNode* parentNode, const Ogre::Vector3& position,
                                 const std::string& materialName, float size)
    : mParentNode(parentNode)
{
    mNode = mParentNode->createChildSceneNode("SelMark_" + QMCC::makeUniqueNumberedName(), position);
    Ogre::SceneManager* scene = mNode->getCreator();
    mEditorMark = TLUnitHost::get() != nullptr && TLUnitHost::get()->isEditorMode();
    try
    {
        if (mEditorMark)
            mDrawable = scene->createEntity(QMCC::makeUniqueNumberedName(), "axes.mesh");
        else
        {
            Ogre::BillboardSet* set = scene->createBillboardSet(QMCC::makeUniqueNumberedName(), 1);
            // Stored before the calls that may throw, so a set whose material fails is still
            // attached below and destroyed with the mark.
            mDrawable = set;
            set->setDefaultDimensions(size, size);
            set->createBillboard(Ogre::Vector3::ZERO, Ogre::ColourValue::White);
            set->setMaterialName(materialName);
        }
    }
    catch (const Ogre::Exception& error)
    {
        // A mark that cannot be drawn must not stop the selection.
        logError("TLSelectionMark::TLSelectionMark", error.getDescription());
    }
    if (mDrawable != nullptr)
        mNode->attachObject(mDrawable);
}

TLSelectionMark::~TLSelectionMark()
{
    if (mDrawable != nullptr)
    {
        mNode->detachObject(mDrawable);
        mNode->getCreator()->destroyMovableObject(mDrawable);
    }
    try
    {
        // The parent is used here again, so it must outlive the mark.
        mParentNode->removeAndDestroyChild(mNode->getName());
    }
    catch (const Ogre::Exception&)
    {
        logError("TLSelectionMark::~TLSelectionMark", "cannot removeAndDestroyChild ()");
    }
    // Without this the owner would keep the address of a destroyed mark.
    if (mOwner != nullptr)
        mOwner->setSelectionMark(nullptr);
}

void TLSelectionMark::setMaterial(const std::string& materialName)
{
    if (mEditorMark || mDrawable == nullptr)
        return;
    try
    {
        // The cast holds because outside the editor the constructor stores nothing but a billboard
        // set.
        static_cast<Ogre::BillboardSet*>(mDrawable)->setMaterialName(materialName);
    }
    catch (const Ogre::Exception& error)
    {
        logError("TLSelectionMark::setMaterial", error.getDescription());
    }
}

void TLSelectionMark::setSize(float size)
{
    if (!mEditorMark && mDrawable != nullptr)
        static_cast<Ogre::BillboardSet*>(mDrawable)->setDefaultDimensions(size, size);
}

void TLSelectionMark::setOwner(TLTacticalObject* owner)
{
    // An owner that has since been linked to another mark keeps that link. Passing null ends here
    // with both sides unlinked.
    if (mOwner != nullptr && mOwner != owner && mOwner->getSelectionMark() == this)
        mOwner->setSelectionMark(nullptr);
    mOwner = owner;
    if (owner != nullptr)
        owner->setSelectionMark(this);
}
