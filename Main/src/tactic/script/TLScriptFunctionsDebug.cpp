// Development aids: the scene's node tree in the log, the test list box,
// and the building statistics of every tactical map.  They read and write
// files and logs only; nothing of them stays in the battle.

#include "Log.h"
#include "OverlayAccess.h"
#include "QMCC.h"
#include "QuillmarApplication.h"
#include "ScriptError.h"
#include "TLScriptFunctions.h"
#include "TLScriptHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"
#include "GuiTextLocalizer.h"

#include <OgreMovableObject.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace
{
// Three development commands for scripts, bound by name in bindDebugFunction: one logs the scene's
// node tree, one fills or empties a test list box, and one counts the static objects of the listed
// maps. The count walks the map list, loads each map's object tree and adds every object with a
// prototype to the map's counts and to a total for the run. A map's counts become a row in two
// text files and a saved tree; the total is saved after the last map. A ScriptError on the way
// ends the run before that total is written.
const char* const DUMP_NODE = "TLScriptFunctions::TestFunc::NodeDumper::_dump";
const char* const DUMP_TOTAL = "TLScriptFunctions::TestFunc::NodeDumper::dump";
const char* const BUILDING_INFO = "TLScriptFunctions::generateBuildingInfo";
const char* const COUNT_MAP = "GenerateBuildingInfo::operator`()'";
const char* const TEST_LIST = "TestList";

// Writes a node tree into the log and counts how many nodes have each
// number of children.
class NodeDumper
{
public:
    // The walk fills mCounts, so it has to come before the totals. Nothing here resets the counts:
    // a second call on the same dumper would add to them, which is why dumpSceneNodes uses a fresh
    // one.
    void dump(const Ogre::SceneNode& node)
    {
        dumpNode(node);
        logInfo(DUMP_TOTAL, "Dumping node count:");
        unsigned long total = 0;
        for (const auto& [children, nodes] : mCounts)
        {
            logInfo(DUMP_TOTAL, "\t" + std::to_string(children) + "\t" + std::to_string(nodes));
            // Each entry adds its children times its nodes. A root with 2 children, one of which
            // has 3 of its own, gives 2*1 + 3*1 = 5, the nodes below the root.
            total += children * nodes;
        }
        logInfo(DUMP_TOTAL, "Total nodes:" + std::to_string(total));
    }

private:
    void line(const std::string& text) const { logInfo(DUMP_NODE, mIndent + text); }
    // Works depth first, logging a node before its children. Each tab added to mIndent is popped
    // again on the way out, so the closing brace lines up with the node's opening line and the
    // next sibling starts at the same depth.
    void dumpNode(const Ogre::SceneNode& node)
    {
        line("Node \"" + node.getName() + "\"{");
        mIndent += '\t';
        // The comparison is exact: a transform that differs from identity by a rounding error does
        // not get the line.
        if (node.getPosition() == Ogre::Vector3::ZERO && node.getOrientation() == Ogre::Quaternion::IDENTITY &&
            node.getScale() == Ogre::Vector3::UNIT_SCALE)
            line("identity transform");
        if (node.numAttachedObjects() > 0)
        {
            line("Attached MovableObjects:");
            mIndent += '\t';
            for (const Ogre::MovableObject* object : node.getAttachedObjects())
                line("MovableObject \"" + object->getName() + "\"");
            mIndent.pop_back();
        }
        if (node.numChildren() > 0)
        {
            line("Child nodes:");
            // Childless nodes do not get here, so mCounts has no entry for 0.
            ++mCounts[node.numChildren()];
            mIndent += '\t';
            for (const Ogre::Node* child : node.getChildren())
                if (const auto* scene = dynamic_cast<const Ogre::SceneNode*>(child))
                    dumpNode(*scene);
            mIndent.pop_back();
        }
        mIndent.pop_back();
        line("}");
    }

    std::string mIndent;
    std::map<unsigned long, unsigned long> mCounts;
};
}

// Returns false, with nothing registered, when the name is none of those handled here.
bool TLScriptFunctions::bindDebugFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_test")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::dumpSceneNodes);
    else if (name == "add_to_test")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addToTest);
    else if (name == "generate_building_info")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::generateBuildingInfo);
    else
        return false;
    return true;
}

void TLScriptFunctions::dumpSceneNodes()
{
    Ogre::SceneManager* scene = mHost != nullptr ? mHost->getSceneManager() : nullptr;
    if (scene != nullptr)
        NodeDumper().dump(*scene->getRootSceneNode());
}

// A null key empties the list instead of adding to it. Without an element of that name and type
// the call does nothing.
void TLScriptFunctions::addToTest(const char* key)
{
    auto* list = dynamic_cast<QM::CListBoxGuiElementNew*>(findOverlayElement(TEST_LIST));
    if (list == nullptr)
        return;
    if (key == nullptr)
    {
        list->removeAll();
        return;
    }
    // The mission's own text wins over the interface text for the same key; a key that yields no
    // text from either adds no item.
    StringW text = mHost != nullptr ? mHost->getMissionText(key) : StringW();
    if (text.empty())
        text = getGuiText(key);
    if (!text.empty())
        list->addItem(text, -1);
}

namespace
{
// Building kinds, each a column of the per-kind file.
const char* const BUILDING_KINDS[] = {"Port",   "Airport", "Tank",          "Store",        "House", "Bunker",
                                      "Mine",   "Hospital", "Church",       "Defence",      "ShootingRange",
                                      "RadioStation", "Radar", "AAGun",     "AAMissile",    "Artillery"};
const char* const PROTOTYPES = "res://static_objectsFULL.xml";
const char* const PER_KIND_FILE = "AAAAAAA.txt";
const char* const PER_PROTOTYPE_FILE = "AAAAAAABBBBBBBB.txt";
const char* const ALL_OBJECTS_FILE = "CountAllObjects.xml";

// Gives an empty reference for a missing attribute as well as for one of another type, so callers
// need a single test before using the result as an object.
ObjectAttributeRef objectOf(const AttributeRef& attribute)
{
    return attribute && attribute->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(attribute) : ObjectAttributeRef();
}

// The node must not be empty. A missing child and a child that is itself an object both give an
// empty string.
std::string textOf(const ObjectAttributeRef& node, const std::string& name)
{
    const AttributeRef& child = node->getChild(name);
    return child && child->typeCode() != ATTR_OBJECT ? child->toString() : std::string();
}

// Adds one to the integer child; a missing child is made first when asked.
void countIn(const ObjectAttributeRef& counts, const std::string& name, bool create)
{
    AttributeRef child = counts->getChild(name);
    if (!child && create)
        child = counts->createChild(ATTR_INTEGER, name);
    // A child of another type is left alone. Without create, a name that is not yet a column is
    // dropped, which keeps the columns of a row fixed.
    if (child && child->typeCode() == ATTR_INTEGER)
    {
        auto* value = static_cast<IntegerAttribute*>(child.get());
        value->setValue(value->readValue() + 1);
    }
}

ObjectAttributeRef zeroCounts(const std::string& name, const std::vector<std::string>& columns)
{
    ObjectAttributeRef counts = makeObjectAttribute(name);
    for (const std::string& column : columns)
        counts->createChild(ATTR_INTEGER, column);
    return counts;
}

// The first column, then the counts' names or values, " , " between all.
void writeLine(std::ostream& out, const std::string& first, const ObjectAttributeRef& counts, bool names)
{
    // Traced with columns A and B holding 3 and 0: the header, whose first column is empty, reads
    // " , A , B", and the row of map M reads "M , 3 , 0".
    out << first << " ,";
    const char* gap = " ";
    for (auto it = counts->childrenBegin(); it != counts->childrenEnd(); ++it)
    {
        out << gap << (names ? it->first : it->second->toString());
        gap = " , ";
    }
    out << '\n';
}

// Counts the maps' static objects into both files and "AllBuildings".
class GenerateBuildingInfo
{
public:
    GenerateBuildingInfo(std::ostream& perKind, std::ostream& perPrototype)
        : mPerKind(perKind), mPerPrototype(perPrototype)
    {
    }
    const ObjectAttributeRef& allBuildings() const { return mAllBuildings; }

    // Handles one map per call. Both per-map trees are built anew before counting, while
    // mAllBuildings keeps growing across calls.
    void operator()(const ObjectAttributeRef& map)
    {
        const std::string name = map->getName();
        if (name == "Ocean")
            return;
        const ObjectAttributeRef prototypes = objectOf(QMCC::restoreObject(PROTOTYPES));
        if (!prototypes)
            logWarning(COUNT_MAP, "Cannot find Static_ObjectsFull.xml");
        std::vector<std::string> prototypeNames;
        if (prototypes)
            for (auto it = prototypes->childrenBegin(); it != prototypes->childrenEnd(); ++it)
                prototypeNames.push_back(it->first);
        // The columns are the prototype file's child names. If that file gives no object there are
        // no columns, and the map's row holds only its name.
        mPerPrototypeCounts = zeroCounts(name + "1", prototypeNames);
        mPerKindCounts = zeroCounts(name, std::vector<std::string>(std::begin(BUILDING_KINDS), std::end(BUILDING_KINDS)));
        countObjects(map, name);
        // The header takes its names from the first counted map's trees, so it can only be written
        // once those exist. A skipped "Ocean" does not use it up.
        if (mHeader)
        {
            writeLine(mPerKind, "", mPerKindCounts, true);
            writeLine(mPerPrototype, "", mPerPrototypeCounts, true);
            mHeader = false;
        }
        writeLine(mPerKind, name, mPerKindCounts, false);
        writeLine(mPerPrototype, name, mPerPrototypeCounts, false);
        QMCC::saveTree(std::string(TLScriptFunctions::BUILDING_INFO_FOLDER) + name + "_AllObjectsByType.xml",
                       mPerKindCounts);
    }

private:
    // A missing setting or "Objects" attribute throws and stops the whole run, but an object file
    // that fails to load only logs a warning: the map still gets its row, with nothing counted.
    void countObjects(const ObjectAttributeRef& map, const std::string& name)
    {
        const AttributeRef& folder = theQMApp != nullptr ? theQMApp->getConfigValue("TLevel.PathToSVG")
                                                         : nullAttributeRef();
        if (!folder)
            throw ScriptError("Can't find config option TLevel.PathToSVG");
        const AttributeRef& objects = map->getChild("Objects");
        if (!objects)
            throw ScriptError("Can't find \"Objects\" attribute for map " + name);
        // Plain joining, so the configured folder must end in its own separator: "maps/" and "x"
        // give "maps/x.svg".
        const std::string file = folder->toString() + objects->toString() + ".svg";
        const ObjectAttributeRef root = objectOf(loadTree(file));
        if (!root)
        {
            logWarning(COUNT_MAP, "Failed to load objects from " + file);
            return;
        }
        // Objects may sit directly under the root or inside "StaticObjects", so both levels are
        // counted. Children that name no prototype, as a mere container would, are passed over in
        // countObject.
        countChildren(root);
        if (const ObjectAttributeRef statics = objectOf(root->getChild("StaticObjects")))
            countChildren(statics);
    }
    void countChildren(const ObjectAttributeRef& node)
    {
        for (auto it = node->childrenBegin(); it != node->childrenEnd(); ++it)
            if (const ObjectAttributeRef object = objectOf(it->second))
                countObject(object);
    }
    void countObject(const ObjectAttributeRef& object)
    {
        std::string prototype = textOf(object, "Prototype");
        // "OriginalPrototype" stands in only when "Prototype" is absent; one that is present but
        // empty is still used.
        if (!object->getChild("Prototype"))
            prototype = textOf(object, "OriginalPrototype");
        if (!object->getChild("Prototype") && !object->getChild("OriginalPrototype"))
            return;
        // The run's total takes in any prototype it meets, even one missing from the prototype
        // file; the per-map count below accepts only existing columns.
        countIn(mAllBuildings, prototype, true);
        countIn(mPerPrototypeCounts, prototype, false);
        if (theTLUnitManager != nullptr)
            theTLUnitManager->loadTemplate(prototype, "");
        // The template is requested just before this lookup, as the building kind comes from its
        // info. An object without info, or with a HouseTemplate outside BUILDING_KINDS, still
        // counts by prototype but not by kind.
        if (const TLUnitTemplateInfo* info = TLUnitManager::getTemplateInfo(prototype))
            countIn(mPerKindCounts, info->HouseTemplate, false);
    }

    // Both streams belong to the caller and must outlive this object.
    std::ostream& mPerKind;
    std::ostream& mPerPrototype;
    ObjectAttributeRef mAllBuildings = makeObjectAttribute("AllBuildings");
    ObjectAttributeRef mPerKindCounts;
    ObjectAttributeRef mPerPrototypeCounts;
    bool mHeader = true;
};

// The map list the game reads its maps from.
ObjectAttributeRef readMapList()
{
    // Unlike the object folder, this setting may be missing: the default folder is then used. An
    // unreadable list gives an empty reference.
    const AttributeRef& folder = theQMApp != nullptr ? theQMApp->getConfigValue("TLevel.PathToMaps")
                                                     : nullAttributeRef();
    return objectOf(loadTree((folder ? folder->toString() : std::string("../data/maps/")) + "tlmaps.xml"));
}

// Truncates what an earlier run left under the same name. On failure it logs a warning and returns
// false.
bool openOutput(std::ofstream& out, const std::string& name)
{
    const std::string path = std::string(TLScriptFunctions::BUILDING_INFO_FOLDER) + name;
    out.open(path, std::ios::out | std::ios::trunc);
    if (!out)
        logWarning(BUILDING_INFO, "Cannot open file " + path);
    return bool(out);
}
}

// Both text files must open before any map is counted; if the first fails, the second is not
// tried. Without a map list the files are still created, but stay empty, and the total is saved
// with no counts.
void TLScriptFunctions::generateBuildingInfo()
{
    const ObjectAttributeRef maps = readMapList();
    // A failure to create the folder is not reported here; it shows when the files in it cannot be
    // opened.
    std::error_code ignored;
    std::filesystem::create_directories(BUILDING_INFO_FOLDER, ignored);
    std::ofstream perKind;
    std::ofstream perPrototype;
    if (!openOutput(perKind, PER_KIND_FILE) || !openOutput(perPrototype, PER_PROTOTYPE_FILE))
        return;
    GenerateBuildingInfo count(perKind, perPrototype);
    if (maps)
        for (auto it = maps->childrenBegin(); it != maps->childrenEnd(); ++it)
            if (const ObjectAttributeRef map = objectOf(it->second))
                count(map);
    perKind.close();
    perPrototype.close();
    QMCC::saveTree(std::string(BUILDING_INFO_FOLDER) + ALL_OBJECTS_FILE, count.allBuildings());
}
