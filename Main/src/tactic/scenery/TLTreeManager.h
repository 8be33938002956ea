#pragma once

#include "ObjectAttribute.h"
#include "TLForest.h"
#include "TLObjectSource.h"
#include "TLTreeShadows.h"

#include <OgreMatrix4.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ogre
{
class SceneNode;
class Sphere;
}

// The forests of a battle, one per tree kind of "res://trees.xml", loaded
// on first need; the hundred tree transforms they all share; the layout's
// "Forests" section; map entries whose prototype is a kind's substitution
// planted as trees instead of made units; blasts handed to the forests.
// Trees are scenery: nothing here draws from the battle's synchronised
// random table and no battle logic reads a tree.  Made by the level while
// trees are shown, after the unit manager, whose object sources it joins;
// reached through theTLTreeManager.  Main thread only.
class TLTreeManager : public TLObjectSource
{
public:
    using ForestRef = std::shared_ptr<TLForest>;
    using Forests = std::map<std::string, ForestRef>;
    static constexpr const char* TREE_KINDS = "res://trees.xml";
    static constexpr const char* ROOT_NODE = "ForestsRoot";
    static constexpr const char* SECTION = "Forests";
    static constexpr int TRANSFORM_COUNT = 100;
    static constexpr std::int32_t VERSION = 2;
    static constexpr float SMALLEST_BLAST = 30.0f;
    static constexpr float LARGEST_BLAST = 60.0f;

    // Needs the unit host's unit root (the battle's scene).
    TLTreeManager();
    ~TLTreeManager() override;
    TLTreeManager(const TLTreeManager&) = delete;
    TLTreeManager& operator=(const TLTreeManager&) = delete;

    // The kind's forest, the kinds read first when none is; null for a name
    // that is no kind.
    ForestRef getForest(const std::string& name);
    void loadTreeKinds();
    // A kind lacking one of its eight keys makes no forest (one warning);
    // one whose mesh cannot be read neither (an error).
    void loadTreeKind(const ObjectAttributeRef& kind);
    // The forest of that name, made when there is none.
    ForestRef createForest(const TLForestKind& kind);

    // The layout's section: every kind, its trees as a binary block.
    ObjectAttributeRef save();
    void restoreFromObject(const ObjectAttributeRef& section);

    bool takeMapObject(const ObjectAttributeRef& description) override;
    bool takeTemplate(const ObjectAttributeRef&) override { return true; }

    // A blast's trees: a third of its power as the radius, within 30 … 60,
    // around its centre; its own radius is not used.
    void applyBlast(const Ogre::Sphere& blast, float power);
    // The burnt-out trees' effects go; called between frames, never while
    // the scene renders.
    void releaseSpentFires();
    static float blastRadius(float power);

    // Each forest's shadow vertices of its last rebuild; a forest adds only
    // after its first clear made its list.
    void addShadowVertex(const TLForest* forest, const TLForestVertex& vertex);
    void clearShadows(const TLForest* forest);
    // Null before the forest's first rebuild.
    const std::vector<TLForestVertex>* getShadowVertices(const TLForest* forest) const;
    TLTreeShadows& getShadows() const { return *mShadows; }

    const std::vector<Ogre::Matrix4>& getTransforms() const { return mTransforms; }
    Ogre::SceneNode* getRootNode() const { return mRoot; }
    const Forests& getForests() const { return mForests; }

    // Trees hit by a blast burn a while before they vanish.
    bool fireableTrees = false;

private:
    void makeTransforms();
    // Each child of the section that names a kind plants its trees, then its
    // forest is rebuilt at once.
    void restoreForests(const ObjectAttributeRef& section,
                        const std::function<void(const ObjectAttribute&, TLForest&)>& plant);
    void restoreOldForm(const ObjectAttributeRef& section);
    void restoreVersion2(const ObjectAttributeRef& section);
    static ObjectAttributeRef saveForest(TLForest& forest);

    std::vector<Ogre::Matrix4> mTransforms;
    Ogre::SceneNode* mRoot = nullptr;
    Forests mForests;
    Forests mSubstitutions;
    std::unique_ptr<TLTreeShadows> mShadows;
    // The kinds' file was read (some kinds may have made no forest).
    bool mKindsRead = false;
    bool mKindsMissingTold = false;
};

extern TLTreeManager* theTLTreeManager;
