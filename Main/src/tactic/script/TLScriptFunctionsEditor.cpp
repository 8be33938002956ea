// The map editor's functions: selecting, dragging, turning, cloning, making
// and removing the map's objects, and its rivers and forests.  They change
// the editing machine's map only; no network game runs in the editor.

#include "Log.h"
#include "LuaObject.h"
#include "LuaTableReaders.h"
#include "ScriptContext.h"
#include "TLForestBrushScriptClass.h"
#include "TLRiverManager.h"
#include "TLRiverScriptClass.h"
#include "TLScriptFunctions.h"
#include "TLScriptHost.h"
#include "TLSelectionMark.h"
#include "TLSelectionMarkManager.h"
#include "TLStaticObjectManager.h"
#include "TLStaticObjectScriptClass.h"
#include "TLTreeManager.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitScriptClass.h"
#include "TLUnitSelection.h"

#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <cmath>

namespace
{
// These names are compared with what getTypeName() returns, so each must match its objects' own
// type name letter for letter; a mismatch raises no error, the set simply comes back empty.
const char* const UNIT_TYPE = "TLUnit";
const char* const STATIC_OBJECT_TYPE = "StaticObject";
// Handed to clone() so that a copy does not stand inside its source: 5 along x and 5 along z is a
// shift of about 7.1, while a unit's 20 and 20 make about 28.3. The height part is zero in both.
const Ogre::Vector3 STATIC_CLONE_OFFSET(5, 0, 5);
const Ogre::Vector3 UNIT_CLONE_OFFSET(20, 0, 20);

// Callers get a vector of their own, empty when there is no mark manager, so they can loop over it
// without a null check and may change the marks while they do.
std::vector<TLTacticalObject*> markedObjects()
{
    return theTLSelectionMarkManager != nullptr ? theTLSelectionMarkManager->getMarkedObjects()
                                                : std::vector<TLTacticalObject*>();
}

// The marked objects of one type.  Collected before any is touched: a
// clone's new mark must not join the walk that made it.
std::vector<TLTacticalObject*> markedObjectsOfType(const std::string& type)
{
    // Keeps the order in which the manager lists the marks. The pointers are bare and own nothing,
    // so the list is good for the current call only.
    std::vector<TLTacticalObject*> found;
    for (TLTacticalObject* object : markedObjects())
        if (object->getTypeName() == type)
            found.push_back(object);
    return found;
}

// Runs the action on a list fixed beforehand. The action may mark or unmark objects, but it must
// not destroy one that is still waiting its turn, because the list would keep the dead pointer.
template <class Action>
void forMarkedOfType(const std::string& type, Action action)
{
    for (TLTacticalObject* object : markedObjectsOfType(type))
        action(*object);
}

// A NaN or an infinity would spread into every node it touched and stay in
// the saved map: such a number changes nothing.
bool isUsable(const char* function, float value)
{
    // False for NaN and for both infinities; zero, negative and very large finite numbers pass.
    if (std::isfinite(value))
        return true;
    logError(function, "the number is not finite: nothing changes");
    return false;
}

// The tests stop at the first bad component, so a vector such as (1, NaN, infinity) is refused
// with one log line instead of two.
bool isUsable(const char* function, const Ogre::Vector3& value)
{
    return isUsable(function, value.x) && isUsable(function, value.y) && isUsable(function, value.z);
}

// The node comes back under `parent` keeping where it stands in the world.
void rehang(Ogre::SceneNode& node, Ogre::SceneNode& parent)
{
    // The world pose has to be read while the node still hangs under its old parent, since it is
    // worked out through that parent. Scale is not carried over: a new parent with another scale
    // could change the object's size.
    const Ogre::Vector3 position = node._getDerivedPosition();
    const Ogre::Quaternion orientation = node._getDerivedOrientation();
    // Ogre refuses to add a child that still has a parent, so the old link is cut first. A node
    // without a parent goes straight to the new one.
    if (node.getParentSceneNode() != nullptr)
        node.getParentSceneNode()->removeChild(&node);
    parent.addChild(&node);
    // Ogre turns the world position back into one relative to the new parent: under an unturned,
    // unscaled parent at (100, 0, 0), a node standing at (130, 0, 0) gets the local position (30,
    // 0, 0). This works only once the node hangs under that parent.
    node._setDerivedPosition(position);
    node._setDerivedOrientation(orientation);
    // Brings the node and its children up to date at once, so that code which reads their world
    // pose before the next frame sees the new one.
    node._update(true, false);
}
}

// Binds the entry if its name is one of those below and returns true; false means that nothing was
// registered and the name is still free for another binder. A new editor function needs its branch
// here or in bindEditorListFunction.
bool TLScriptFunctions::bindEditorFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_editor_select_by_type")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::editorSelectByType);
    else if (name == "tl_editor_group_yaw")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::editorGroupYaw);
    else if (name == "tl_editor_group_pitch")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::editorGroupPitch);
    else if (name == "tl_editor_group_roll")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::editorGroupRoll);
    else if (name == "tl_selection_drag_start")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::selectionDragStart);
    else if (name == "tl_selection_drag_move")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::selectionDragMove);
    else if (name == "tl_selection_drag_yaw")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::selectionDragYaw);
    else if (name == "tl_selection_drag_pitch")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::selectionDragPitch);
    else if (name == "tl_selection_drag_roll")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::selectionDragRoll);
    else if (name == "tl_selection_drag_end")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::selectionDragEnd);
    else if (name == "tl_clone_selection")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::cloneSelection);
    else if (name == "tl_create_static_object")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::createStaticObject);
    else if (name == "tl_remove_object")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::removeObject);
    else
        return false;
    return true;
}

// Works by the same contract as bindEditorFunction, for lists, rivers, forests, holding units and
// undo. Both undo names lead to the same member, so that member cannot tell which of the two a
// script called.
bool TLScriptFunctions::bindEditorListFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_get_selected_objects")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getSelectedObjects);
    else if (name == "tl_get_all_objects")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getAllObjects);
    else if (name == "tl_get_rivers")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getRivers);
    else if (name == "tl_get_river")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getRiver);
    else if (name == "tl_create_river")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::createRiver);
    else if (name == "tl_remove_river")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::removeRiver);
    else if (name == "tl_get_forests")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getForests);
    else if (name == "tl_get_forest")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getForest);
    else if (name == "tl_gui_editor_do_select_no_move")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::holdSelectedUnits);
    else if (name == "tl_gui_editor_do_select_can_move")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::releaseSelectedUnits);
    else if (name == "tl_editor_undo" || name == "tl_editor_undo_block")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::editorUndo);
    else
        return false;
    return true;
}

// Adds to what is selected: nothing here clears the earlier selection. The prototype must match in
// full, and a name that no object carries changes nothing.
void TLScriptFunctions::editorSelectByType(const std::string& prototype)
{
    if (theTLSelectionMarkManager == nullptr)
        return;
    // Gathered first so that no object is selected while the manager's own map is being walked;
    // selecting could touch the marks that the same manager keeps.
    std::vector<TLTacticalObject*> matching;
    for (const auto& [name, object] : theTLSelectionMarkManager->getObjects())
        if (object->getPrototypeName() == prototype)
            matching.push_back(object);
    const int player = getMyPlayer();
    for (TLTacticalObject* object : matching)
        object->selectForPlayer(player);
}

// The angle is in radians and turns the whole marked group about the vertical axis through its
// centre. With a quarter turn, about 1.5708, an object 10 along +x from the centre ends 10 along
// -z from it, itself turned by the same quarter.
void TLScriptFunctions::editorGroupYaw(float angle)
{
    if (isUsable("tl_editor_group_yaw", angle))
        turnMarkedGroup(Ogre::Quaternion(Ogre::Radian(angle), Ogre::Vector3::UNIT_Y));
}

// The x axis is that of the pivot made in turnMarkedGroup, which starts unturned under the scene's
// root. How the single objects face has no influence on it.
void TLScriptFunctions::editorGroupPitch(float angle)
{
    if (isUsable("tl_editor_group_pitch", angle))
        turnMarkedGroup(Ogre::Quaternion(Ogre::Radian(angle), Ogre::Vector3::UNIT_X));
}

// As with pitch, the axis is the pivot's own, here z, so objects that face different ways still
// tip together as one body.
void TLScriptFunctions::editorGroupRoll(float angle)
{
    if (isUsable("tl_editor_group_roll", angle))
        turnMarkedGroup(Ogre::Quaternion(Ogre::Radian(angle), Ogre::Vector3::UNIT_Z));
}

// Turns the marked objects as one rigid body: they are hung under a temporary pivot at their mean
// position, the pivot is turned, and they are hung back where the turn left them. Two objects at x
// = 0 and x = 20 have their centre at 10, so a half yaw makes them change places.
void TLScriptFunctions::turnMarkedGroup(const Ogre::Quaternion& turn)
{
    Ogre::SceneManager* scene = mHost != nullptr ? mHost->getSceneManager() : nullptr;
    Ogre::SceneNode* unitRoot = mHost != nullptr ? mHost->getUnitRoot() : nullptr;
    // Objects without a scene node are left out here, both from the centre and from the turn; the
    // loops below dereference the node without asking again.
    std::vector<TLTacticalObject*> group;
    for (TLTacticalObject* object : markedObjects())
        if (object->getSceneNode() != nullptr)
            group.push_back(object);
    // Leaves before anything is changed. The test for an empty group also keeps the division below
    // from dividing by zero.
    if (scene == nullptr || unitRoot == nullptr || group.empty())
        return;
    Ogre::Vector3 centre = Ogre::Vector3::ZERO;
    for (TLTacticalObject* object : group)
        centre += object->getPosition();
    // The plain mean of the positions, in which a large object weighs no more than a small one.
    // Where many objects stand close together, the centre is drawn towards them.
    centre /= static_cast<Ogre::Real>(group.size());
    // Made without an orientation, so the turn below is about the root's axes.
    Ogre::SceneNode* pivot = scene->getRootSceneNode()->createChildSceneNode(centre);
    // Since rehang keeps the world pose, nothing moves yet; from here on the objects merely follow
    // the pivot.
    for (TLTacticalObject* object : group)
        rehang(*object->getSceneNode(), *pivot);
    pivot->rotate(turn, Ogre::Node::TS_LOCAL);
    // The children's world poses must include the turn before rehang reads them in the next loop.
    pivot->_update(true, false);
    for (TLTacticalObject* object : group)
    {
        Ogre::SceneNode& node = *object->getSceneNode();
        // Each object ends under the unit root, whatever its parent was before the turn. It has to
        // leave the pivot here, before the pivot is destroyed.
        rehang(node, *unitRoot);
        // A unit's mark hangs under the unit's own node and follows it
        // already; only a mark beside its object needs placing.
        TLSelectionMark* mark = object->getSelectionMark();
        // An object may have no mark, and a mark may have no node; both cases end as a null
        // pointer and skip the placing.
        Ogre::SceneNode* markNode = mark != nullptr ? mark->getNode() : nullptr;
        if (markNode != nullptr && markNode->getParentSceneNode() != &node)
        {
            // Set in world terms, because the mark's parent is not the object's and their local
            // coordinates need not agree.
            markNode->_setDerivedPosition(node._getDerivedPosition());
            markNode->_setDerivedOrientation(node._getDerivedOrientation());
        }
    }
    // By now the pivot has no children left. Destroyed any earlier, it would cut the objects still
    // under it loose from the scene.
    scene->destroySceneNode(pivot);
}

// Each drag call gathers the marked objects anew. A script should therefore keep the selection
// unchanged between start and end, or some object will get a beginDrag() without its endDrag(), or
// the other way round.
void TLScriptFunctions::selectionDragStart(const std::string& type)
{
    forMarkedOfType(type, [](TLTacticalObject& object) { object.beginDrag(); });
}

void TLScriptFunctions::selectionDragMove(const std::string& type, const LuaObject& vector)
{
    // Components missing from the table count as zero, so a table that gives only an x of 3 moves
    // the objects by (3, 0, 0).
    const Ogre::Vector3 delta = readVector3FromTable(vector, Ogre::Vector3::ZERO);
    // One unusable component refuses the whole move; the objects are not shifted along the
    // remaining axes.
    if (isUsable("tl_selection_drag_move", delta))
        forMarkedOfType(type, [&delta](TLTacticalObject& object) { object.translate(delta); });
}

// Every object is turned singly through its own yaw(), with no shared centre, unlike
// tl_editor_group_yaw, which also carries the objects around one.
void TLScriptFunctions::selectionDragYaw(const std::string& type, float angle)
{
    if (isUsable("tl_selection_drag_yaw", angle))
        forMarkedOfType(type, [angle](TLTacticalObject& object) { object.yaw(angle); });
}

// Handles only the named type, so a mixed selection needs one call for each type. The group
// functions take all types together.
void TLScriptFunctions::selectionDragPitch(const std::string& type, float angle)
{
    if (isUsable("tl_selection_drag_pitch", angle))
        forMarkedOfType(type, [angle](TLTacticalObject& object) { object.pitch(angle); });
}

void TLScriptFunctions::selectionDragRoll(const std::string& type, float angle)
{
    if (isUsable("tl_selection_drag_roll", angle))
        forMarkedOfType(type, [angle](TLTacticalObject& object) { object.roll(angle); });
}

// Reaches the objects that are marked now, which need not be those that were marked when the drag
// began.
void TLScriptFunctions::selectionDragEnd(const std::string& type)
{
    forMarkedOfType(type, [](TLTacticalObject& object) { object.endDrag(); });
}

// Copies static objects and units, each with its own offset; marked objects of another type are
// passed over.
void TLScriptFunctions::cloneSelection()
{
    // Both sets are taken first: a clone takes the selection of its source.
    const std::vector<TLTacticalObject*> statics = markedObjectsOfType(STATIC_OBJECT_TYPE);
    const std::vector<TLTacticalObject*> units = markedObjectsOfType(UNIT_TYPE);
    for (TLTacticalObject* object : statics)
        object->clone(STATIC_CLONE_OFFSET);
    for (TLTacticalObject* object : units)
        object->clone(UNIT_CLONE_OFFSET);
}

// Without a manager it returns silently; a position that is not finite is logged and refused
// before the manager sees it.
void TLScriptFunctions::createStaticObject(const std::string& prototype, float x, float y, float z)
{
    const Ogre::Vector3 position(x, y, z);
    if (theTLStaticObjectManager == nullptr || !isUsable("tl_create_static_object", position))
        return;
    const TLStaticObjectManager::ObjectRef made =
        theTLStaticObjectManager->createStaticObject(prototype, position);
    // The manager may give back an empty reference, and then there is nothing to select. On
    // success the new object is marked, so that the drag functions can take hold of it at once.
    if (made)
        theTLStaticObjectManager->markSelected(made.get());
}

// A name does not tell which kind of object it belongs to, so both managers are asked. The first
// does not stop the second: a name known to both is passed to both.
void TLScriptFunctions::removeObject(const std::string& name)
{
    if (theTLStaticObjectManager != nullptr)
        theTLStaticObjectManager->removeObject(name);
    if (theTLUnitManager != nullptr)
        theTLUnitManager->remove(name);
}

// Picks the script class by the object's real C++ type. A null object fails both casts and gives
// nil, as does an object whose script class has not been set up.
LuaObject TLScriptFunctions::tacticalObjectScript(TLTacticalObject* object)
{
    if (auto* unit = dynamic_cast<TLUnit*>(object); unit != nullptr && mUnitClass)
        return mUnitClass->makeScriptObject(unit);
    if (auto* building = dynamic_cast<TLStaticObject*>(object); building != nullptr && mStaticObjectClass)
        return mStaticObjectClass->makeScriptObject(building);
    return LuaObject();
}

LuaObject TLScriptFunctions::tacticalObjectTable(const std::vector<TLTacticalObject*>& objects)
{
    // The unit class is needed even for a list of static objects, because the new table is made in
    // its context.
    if (!mUnitClass)
        return LuaObject();
    const LuaObject list = mUnitClass->getContext()->newTable();
    int key = 1;
    for (TLTacticalObject* object : objects)
    {
        const LuaObject script = tacticalObjectScript(object);
        // The key advances only when something is stored. If the second of three objects has no
        // script object, the list holds keys 1 and 2; a nil left in the middle would make Lua's
        // length operator unreliable.
        if (!script.isNil())
            list.setField(key++, script);
    }
    return list;
}

// With nothing marked, the script gets an empty table and can loop over it as usual; nil comes
// back only when the unit class is missing.
LuaObject TLScriptFunctions::getSelectedObjects()
{
    return tacticalObjectTable(markedObjects());
}

LuaObject TLScriptFunctions::getAllObjects()
{
    // Copied out of the manager's map so that marked and unmarked objects go through the same
    // table builder.
    std::vector<TLTacticalObject*> objects;
    if (theTLSelectionMarkManager != nullptr)
        for (const auto& [name, object] : theTLSelectionMarkManager->getObjects())
            objects.push_back(object);
    return tacticalObjectTable(objects);
}

namespace
{
// Keys 1, 2, ... in the map's (name) order, and "by_key" by name.
template <class Map, class Wrap>
LuaObject namedList(ScriptContext& context, const Map& items, Wrap wrap)
{
    const LuaObject list = context.newTable();
    const LuaObject byKey = context.newTable();
    int key = 1;
    for (const auto& [name, item] : items)
    {
        // Wrapped once and stored twice: for items "a" and "b", list[1] and list.by_key.a are the
        // same script object. Nothing is skipped here, so the wrapper should give a value for
        // every item, or the numbering gets a gap.
        const LuaObject script = wrap(item);
        list.setField(key++, script);
        byKey.setField(name, script);
    }
    // A string key, so it does not count towards the length of the numbered part. A script that
    // walks the table with pairs() does meet it, though.
    list.setField("by_key", byKey);
    return list;
}
}

LuaObject TLScriptFunctions::getRivers()
{
    if (!mRiverClass)
        return LuaObject();
    // Without a river manager the script still gets a list with an empty "by_key", so it can index
    // that without testing for nil. The wrapper is never called, as the map is empty.
    if (theTLRiverManager == nullptr)
        return namedList(*mRiverClass->getContext(), std::map<std::string, SharedRef<TLRiver>>(),
                         [](const SharedRef<TLRiver>&) { return LuaObject(); });
    return namedList(*mRiverClass->getContext(), theTLRiverManager->getRivers(),
                     [this](const SharedRef<TLRiver>& river) { return mRiverClass->makeScriptObject(river); });
}

LuaObject TLScriptFunctions::getRiver(const std::string& name)
{
    if (!mRiverClass || theTLRiverManager == nullptr)
        return LuaObject();
    // An empty reference means there is no such river, and the script gets nil to test for.
    const SharedRef<TLRiver> river = theTLRiverManager->getRiver(name);
    return river ? mRiverClass->makeScriptObject(river) : LuaObject();
}

LuaObject TLScriptFunctions::createRiver(const std::string& name)
{
    if (!mRiverClass || theTLRiverManager == nullptr)
        return LuaObject();
    return mRiverClass->makeScriptObject(theTLRiverManager->createRiver(name));
}

void TLScriptFunctions::removeRiver(const std::string& name)
{
    if (theTLRiverManager != nullptr)
        theTLRiverManager->removeRiver(name);
}

LuaObject TLScriptFunctions::getForests()
{
    // Unlike getRivers, this gives nil when the manager is missing, so a script has to test the
    // result before it loops.
    if (!mForestBrushClass || theTLTreeManager == nullptr)
        return LuaObject();
    return namedList(*mForestBrushClass->getContext(), theTLTreeManager->getForests(),
                     [this](const TLTreeManager::ForestRef& forest) {
                         return mForestBrushClass->makeScriptObject(forest.get());
                     });
}

LuaObject TLScriptFunctions::getForest(const std::string& name)
{
    if (!mForestBrushClass || theTLTreeManager == nullptr)
        return LuaObject();
    // The reference is held in a local until the script object has been made from its plain
    // pointer.
    const TLTreeManager::ForestRef forest = theTLTreeManager->getForest(name);
    return forest ? mForestBrushClass->makeScriptObject(forest.get()) : LuaObject();
}

void TLScriptFunctions::holdSelectedUnits()
{
    setSelectedUnitsStatus("JustStay");
}

// Sets "Default" whatever the units' status was before they were held; the earlier status is not
// remembered here.
void TLScriptFunctions::releaseSelectedUnits()
{
    setSelectedUnitsStatus("Default");
}

// Works on the unit manager's selection for this machine's player, not on the marks that the drag
// and group functions use. Static objects are therefore never touched.
void TLScriptFunctions::setSelectedUnitsStatus(const std::string& status)
{
    if (theTLUnitManager == nullptr)
        return;
    for (const auto& [name, unit] : theTLUnitManager->getSelection(getMyPlayer()).getMembers())
        unit->setStatusString(status);
}
