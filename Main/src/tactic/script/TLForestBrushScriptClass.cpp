/*
 * Passes a script's calls on a forest brush to the live forest behind the table. Every method goes
 * through liveForest first, so a dead object ends in an error before any point is read or tree
 * touched. Brush size, tree number and least distance come from the forest's kind, while the tree
 * count comes from the forest itself.
 */
#include "TLForestBrushScriptClass.h"

#include "LuaTableReaders.h"
#include "ScriptError.h"

#include <OgreSphere.h>

TLForestBrushScriptClass::TLForestBrushScriptClass(const ScriptContextRef& context) : TLScriptClass(context)
{
    using C = TLForestBrushScriptClass;
    registerMethod("get_name", "-", &C::getName);
    registerMethod("get_brush_size", "-", &C::getBrushSize);
    registerMethod("get_num_trees", "-", &C::getNumTrees);
    registerMethod("get_min_dist", "-", &C::getMinDist);
    registerMethod("get_tree_count", "-", &C::getTreeCount);
    registerMethod("create_tree", "t", &C::createTree);
    registerMethod("create_trees", "t", &C::createTrees);
    registerMethod("remove_trees", "t", &C::removeTrees);
}

// The method's name is passed in only to open the error text.
TLForest& TLForestBrushScriptClass::liveForest(const LuaObject& self, const char* method)
{
    TLForest* forest = getPtr(self);
    if (forest == nullptr)
        throw ScriptError(std::string(method) + ": the object is no forest brush");
    return *forest;
}

std::string TLForestBrushScriptClass::getName(const LuaObject& self)
{
    return liveForest(self, "get_name").getKindName();
}

float TLForestBrushScriptClass::getBrushSize(const LuaObject& self)
{
    return liveForest(self, "get_brush_size").getKind().brushRadius;
}

int TLForestBrushScriptClass::getNumTrees(const LuaObject& self)
{
    return liveForest(self, "get_num_trees").getKind().brushTreeCount;
}

float TLForestBrushScriptClass::getMinDist(const LuaObject& self)
{
    return liveForest(self, "get_min_dist").getKind().minDistance;
}

int TLForestBrushScriptClass::getTreeCount(const LuaObject& self)
{
    return liveForest(self, "get_tree_count").getTreeCounter();
}

void TLForestBrushScriptClass::createTree(const LuaObject& self, const LuaObject& point)
{
    // Zero is the fallback for the point, so a table holding only x = 5 plants at (5, 0, 0).
    liveForest(self, "create_tree").addTree(readVector3FromTable(point, Ogre::Vector3::ZERO));
}

void TLForestBrushScriptClass::createTrees(const LuaObject& self, const LuaObject& point)
{
    liveForest(self, "create_trees").createTrees(readVector3FromTable(point, Ogre::Vector3::ZERO));
}

void TLForestBrushScriptClass::removeTrees(const LuaObject& self, const LuaObject& point)
{
    TLForest& forest = liveForest(self, "remove_trees");
    const Ogre::Vector3 centre = readVector3FromTable(point, Ogre::Vector3::ZERO);
    // A sphere, not an upright cylinder: with a brush radius of 10, a spot 12 above the point lies
    // outside even though its x and z match.
    forest.removeTreesInSphere(Ogre::Sphere(centre, forest.getKind().brushRadius));
}
