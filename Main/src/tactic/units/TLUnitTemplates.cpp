// The unit manager's templates: file names through the game parameters,
// loading once per run, the basic parameters and the building of units.

#include "TLUnitManager.h"

#include "ConfigValues.h"
#include "Log.h"
#include "QMCC.h"
#include "ScriptContext.h"
#include "StringUtils.h"
#include "TLAIPathManager.h"
#include "TLAirUnit.h"
#include "TLAirstripUnit.h"
#include "TLCannonUnit.h"
#include "TLDefaultUnit.h"
#include "TLMissileUnit.h"
#include "TLTorpedoUnit.h"
#include "TLProjectorUnit.h"
#include "TLRadarUnit.h"
#include "TLRepeatedLog.h"
#include "TLShip.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitTemplateInfo.h"

#include <map>
#include <memory>
#include <set>

namespace
{
// All three live for the whole run, across battles: a template's file, its
// failure and its basic parameters are found once.
std::map<std::string, std::map<std::string, std::string>>& fileNameCache()
{
    // The outer key is the template name with its first letter raised, the inner key the section
    // asked for, so one name may resolve differently per section.
    static std::map<std::string, std::map<std::string, std::string>> cache;
    return cache;
}

// Keyed by section and then by the name exactly as asked, so a name that failed under one section
// is still tried under another.
std::map<std::string, std::set<std::string>>& failedTemplates()
{
    static std::map<std::string, std::set<std::string>> failed;
    return failed;
}

// Units keep raw pointers to these entries. Holding each one through a unique_ptr keeps its
// address fixed whatever else is added to the map, and a pointer dies only when its entry is
// erased.
std::map<std::string, std::unique_ptr<TLUnitTemplateInfo>>& templateInfos()
{
    static std::map<std::string, std::unique_ptr<TLUnitTemplateInfo>> infos;
    return infos;
}

ObjectAttributeRef gameParams()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getGameParams() : ObjectAttributeRef();
}

// Only an object node counts as an entry. Empty params, an unknown path and a plain value there
// all give an empty reference, so callers need a single test.
ObjectAttributeRef gameParamEntry(const ObjectAttributeRef& params, const std::string& path)
{
    if (!params)
        return ObjectAttributeRef();
    const AttributeRef& found = params->findByPath(AttributePath(path));
    return found && found->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(found) : ObjectAttributeRef();
}

// A missing node, a missing child and a child that is not a string all read as an empty string;
// callers treat empty as "not given".
std::string childText(const ObjectAttributeRef& node, const std::string& name)
{
    const AttributeRef value = node ? node->getChild(name) : AttributeRef();
    return value && value->typeCode() == ATTR_STRING ? static_cast<const StringAttribute*>(value.get())->readValue()
                                                      : std::string();
}

// A given section is searched alone, with no fallback to the others. Without one, ships come
// before airplanes and airplanes before ammunition, and the first entry found wins when a name
// stands in several lists.
ObjectAttributeRef findTypeEntry(const ObjectAttributeRef& params, const std::string& upperName,
                                 const std::string& section)
{
    if (!section.empty())
        return gameParamEntry(params, section + "." + upperName);
    for (const char* prefix : {"Ships.", "Airplanes.", "Ammos."})
        if (ObjectAttributeRef entry = gameParamEntry(params, prefix + upperName))
            return entry;
    return ObjectAttributeRef();
}

// The file the game parameters name for the template; the name itself when
// they name none.
std::string templateFileOf(const ObjectAttributeRef& params, const std::string& name, const std::string& section)
{
    // Entries are looked up with a capital first letter, so "bomb_Jap_GP200" is sought as
    // "Bomb_Jap_GP200". The keys are tried in order and the first non-empty text is the file,
    // without folder prefix or extension, which readTemplateFile adds.
    if (const ObjectAttributeRef entry = findTypeEntry(params, TLUnitManager::upperFirst(name), section))
        for (const char* key : {"QMU", "QMU_File", "Mesh_or_QMU"})
        {
            const std::string file = childText(entry, key);
            if (!file.empty())
                return file;
        }
    return name;
}

ObjectAttributeRef readTemplateFile(const std::string& fileName)
{
    const AttributeRef tree = QMCC::restoreObject("res://" + fileName + ".qmu");
    return tree && tree->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(tree) : ObjectAttributeRef();
}

// A template without a script, or with a "Script" that is not text, is normal and passes silently.
// A missing context or a failing script is only logged; the template stays loaded either way.
void runTemplateScript(const ObjectAttributeRef& tree)
{
    const AttributeRef script = tree->getChild("Script");
    if (!script || script->typeCode() != ATTR_STRING)
        return;
    const std::string code = static_cast<const StringAttribute*>(script.get())->readValue();
    const TLUnitHost* host = TLUnitHost::get();
    ScriptContext* context = host != nullptr ? host->getScriptContext() : nullptr;
    if (context == nullptr)
    {
        logError("TLUnitManager::loadTemplate", "no script context to run the script of template '"
                                                    + tree->getName() + "'");
        return;
    }
    if (context->doString(code) != 0)
        logError("TLUnitManager::loadTemplate", "An error has occured while executing script " + code);
}

std::string configText(const std::string& path, const std::string& fallback)
{
    const TLUnitHost* host = TLUnitHost::get();
    return getStringValue(host != nullptr ? host->getConfigValue(path) : AttributeRef(), fallback);
}

// Gives an empty string when the template has no "Flags" or no "Type" in it, which kindOfType
// turns into KIND_DEFAULT.
std::string templateType(const ObjectAttributeRef& templateNode)
{
    return childText(getChildObject(templateNode, "Flags", false), "Type");
}
}

// The answer is kept until forgetTemplates, even when it is just the name because no entry was
// found. The game parameters must therefore be in place before the first call for a name.
std::string TLUnitManager::getTemplateFileName(const std::string& name, const std::string& section)
{
    const std::string upperName = TLUnitManager::upperFirst(name);
    std::map<std::string, std::string>& bySection = fileNameCache()[upperName];
    const auto cached = bySection.find(section);
    if (cached != bySection.end())
        return cached->second;
    const std::string result = templateFileOf(gameParams(), name, section);
    bySection[section] = result;
    return result;
}

// Tries the cheap answers first: a template already in mTemplates succeeds whatever section is
// given, and a name that failed before is refused without touching a file. Only then are files
// read, and either outcome is remembered.
bool TLUnitManager::loadTemplate(const std::string& name, const std::string& section)
{
    if (mTemplates->getChild(name))
        return true;
    if (name.empty())
        return false;
    std::set<std::string>& failed = failedTemplates()[section];
    if (failed.count(name) != 0)
        return false;
    const std::string fileName = getTemplateFileName(name, section);
    ObjectAttributeRef tree = fileName.empty() ? ObjectAttributeRef() : readTemplateFile(fileName);
    if (!tree)
        tree = readTemplateFile(toLowerAscii(name));
    if (!tree)
    {
        logError("TLUnitManager::loadTemplate", "Can't load unit '" + name + "'!");
        // From now on this name fails at once under this section, without another file read or
        // another error in the log, until forgetTemplates.
        failed.insert(name);
        return false;
    }
    // instantiate looks the template up again by the name it asked for, so the node must be filed
    // under that name and not under whatever the file calls its root.
    const ObjectAttributeRef templateNode(tree->share(&name));
    // The result can be ignored: it is false only for an empty name, which was turned away above.
    initBasicParamsForUnitFromFile(name, section);
    mTemplates->addChild(templateNode);
    // Runs after the node has joined mTemplates, so a script that asks for this same template
    // finds it instead of starting to load it again.
    runTemplateScript(templateNode);
    return true;
}

// Follows the same two file names as loadTemplate but records nothing, neither a name nor a
// failure. Each call reads and parses the file anew, so it is not meant for a frequent check. The
// empty section searches all three lists.
bool TLUnitManager::hasTemplateFile(const std::string& name, const ObjectAttributeRef& gameParams)
{
    if (name.empty())
        return false;
    // Outside a battle the cache of file names must not learn from params
    // that may not be the battle's: the file is looked up afresh.
    const std::string fileName = templateFileOf(gameParams, name, std::string());
    return readTemplateFile(fileName) || readTemplateFile(toLowerAscii(name));
}

ObjectAttributeRef TLUnitManager::getTemplate(const std::string& name) const
{
    return getChildObject(mTemplates, name, false);
}

// Letter case does not matter: "Ship" and "SHIP" both give KIND_SHIP. An empty or unknown type is
// no error and becomes KIND_DEFAULT.
std::int32_t TLUnitManager::kindOfType(const std::string& type)
{
    struct TypeKind
    {
        const char* type;
        std::int32_t kind;
    };
    // Tested in this order; "unit" is the older spelling of "air".
    static const TypeKind KINDS[] = {
        {"ship", KIND_SHIP},         {"unit", KIND_AIR},           {"air", KIND_AIR},
        {"bomb", KIND_BOMB},         {"torpedo", KIND_TORPEDO},    {"cannon", KIND_CANNON},
        {"radar", KIND_RADAR},       {"projector", KIND_PROJECTOR}, {"missile", KIND_MISSILE},
        {"airstrip", KIND_AIRSTRIP}, {"catapulta", KIND_CATAPULT}, {"groundunit", KIND_GROUND_UNIT},
    };
    const std::string lower = toLowerAscii(type);
    for (const TypeKind& entry : KINDS)
        if (lower == entry.type)
            return entry.kind;
    return KIND_DEFAULT;
}

// Writes into the parameters shared by all units of the template, so the first ship or plane
// settles the sounds for the later ones, and a sound named by the template's file is kept. A
// plane's gun, for instance, reads "Loader.Media.SoundFX.USA.Plane.MachineGun" and falls back to
// "common/USA/Plane/Gun2".
void TLUnitManager::applyDefaultSounds(TLUnitTemplateInfo& info, std::int32_t kind)
{
    const char* side = nullptr;
    if (kind == KIND_SHIP)
        side = "Ship";
    else if (kind == KIND_AIR)
        side = "Plane";
    else
        return;
    const std::string key = std::string("Loader.Media.SoundFX.USA.") + side;
    const std::string folder = std::string("common/USA/") + side;
    if (info.EngineSound.empty())
        info.EngineSound = configText(key + ".NormalEngine", folder + "/Engine_normal");
    if (info.GunSound.empty())
        info.GunSound = kind == KIND_SHIP ? configText(key + ".AntiAir", folder + "/AntiAir")
                                          : configText(key + ".MachineGun", folder + "/Gun2");
}

// Creates the object for a kind and, for kinds that run on their own, enters it among the active
// units. Parts of a carrier are left out of that list. The unit is not usable yet: instantiate
// still has to give it parameters and build it.
TLUnitRef TLUnitManager::buildUnit(std::int32_t kind, const std::string& unitName,
                                   const ObjectAttributeRef& templateNode, Ogre::SceneNode* parent)
{
    switch (kind)
    {
    case KIND_BOMB: {
        TLUnitRef unit(new TLUnit(unitName, templateNode, parent));
        addActiveUnit(unit.get());
        return unit;
    }
    case KIND_CANNON:
        // A gun is updated by the unit that carries it, never on its own.
        return TLUnitRef(new TLCannonUnit(unitName, templateNode, parent));
    case KIND_RADAR:
        // Parts of their carrier: nothing aims at or collides with them alone.
        return TLUnitRef(new TLRadarUnit(unitName, templateNode, parent));
    case KIND_PROJECTOR:
        return TLUnitRef(new TLProjectorUnit(unitName, templateNode, parent));
    case KIND_DEFAULT:
        return TLUnitRef(new TLDefaultUnit(unitName, templateNode, parent));
    case KIND_SHIP: {
        auto* ship = new TLShip(unitName, templateNode, parent);
        // The reference takes hold of the new ship before addActiveUnit sees it; the plain pointer
        // stays only for calls that need the TLShip type.
        TLUnitRef unit(ship);
        addActiveUnit(ship);
        ship->createReflection();
        return unit;
    }
    case KIND_AIR: {
        auto* plane = new TLAirUnit(unitName, templateNode, parent);
        TLUnitRef unit(plane);
        addActiveUnit(plane);
        return unit;
    }
    case KIND_GROUND_UNIT: {
        auto* ship = new TLShip(unitName, templateNode, parent);
        TLUnitRef unit(ship);
        // Nothing moves a ground unit, so it is no obstacle to routes.
        ship->IsGround = true;
        if (theTLAIPathManager != nullptr)
            theTLAIPathManager->unregisterUnit(ship);
        addActiveUnit(ship);
        return unit;
    }
    case KIND_AIRSTRIP:
    case KIND_CATAPULT:
        // Aircraft land on it and fly through its rings; nothing hits it alone.
        return TLUnitRef(new TLAirstripUnit(unitName, templateNode, parent, kind == KIND_CATAPULT));
    case KIND_MISSILE: {
        TLUnitRef unit(new TLMissileUnit(unitName, templateNode, parent));
        addActiveUnit(unit.get());
        return unit;
    }
    case KIND_TORPEDO: {
        TLUnitRef unit(new TLTorpedoUnit(unitName, templateNode, parent));
        addActiveUnit(unit.get());
        return unit;
    }
    default:
        // The other kinds' classes are not part of the game yet.
        logError("TLUnitManager::instantiate", "template '" + templateNode->getName() + "' asks for unit kind "
                                                   + std::to_string(kind) + ", which cannot be built");
        return TLUnitRef();
    }
}

TLUnitRef TLUnitManager::instantiate(Ogre::SceneNode* parent, const std::string& templateName,
                                     const std::string& unitName, bool add, const std::string& section)
{
    // Unit names are unique. A name already in use returns that unit as it is, and the template,
    // parent and add arguments are then ignored.
    if (TLUnitRef existing = getUnit(unitName))
        return existing;
    ObjectAttributeRef templateNode = getTemplate(templateName);
    if (!templateNode)
    {
        if (!loadTemplate(templateName, section))
        {
            // Asked again for every shell of a gun whose shell is missing.
            TLRepeatedLog::warning("TLUnitManager::instantiate", templateName,
                                   "Cannot load unit template: " + templateName);
            return TLUnitRef();
        }
        templateNode = getTemplate(templateName);
        if (!templateNode)
        {
            logWarning("TLUnitManager::instantiate", "Cannot get unit template: " + templateName);
            return TLUnitRef();
        }
    }
    // A refusal ends here, before any unit object exists, and the caller gets an empty reference.
    if (!offerTemplate(templateNode))
        return TLUnitRef();
    // A template can be present without parameters of its own; its units then read the common
    // defaults. Those are shared by every such template and must not be written, which is why the
    // sounds below are filled only when found is set.
    TLUnitTemplateInfo* found = getTemplateInfo(templateName);
    const TLUnitTemplateInfo* info = found != nullptr ? found : &getDefaultTemplateInfo();
    mCurrentKind = KIND_DEFAULT;
    mCurrentKind = kindOfType(templateType(templateNode));
    if ((mCurrentKind == KIND_SHIP || mCurrentKind == KIND_AIR) && found != nullptr)
        applyDefaultSounds(*found, mCurrentKind);
    const TLUnitRef unit = buildUnit(mCurrentKind, unitName, templateNode, parent);
    if (!unit)
        return TLUnitRef();
    // The parameters go in before the build, so that whatever buildFromPrototype runs can already
    // read them.
    unit->setTemplateParams(info);
    unit->buildFromPrototype();
    // The bool parameter hides the member function of the same name, hence the explicit this.
    if (add)
        this->add(unit);
    // Guns take their class parameters with their own kind.
    if (!unit->isCannon())
        unit->loadClassParams();
    return unit;
}

// Builds under the parent's scene node and then mounts through addSubUnit, which also hands the
// unit to the parent's player. If unitName already exists, that unit is moved here from its former
// carrier, not copied. The parent's list holds plain pointers, so a reference must be held
// elsewhere while the unit is mounted.
TLUnitRef TLUnitManager::instantiateSubUnit(const TLUnitRef& parent, const std::string& templateName,
                                            const std::string& unitName, bool add, const std::string& section)
{
    if (!parent)
        return TLUnitRef();
    const TLUnitRef unit = instantiate(parent->getSceneNode(), templateName, unitName, add, section);
    if (unit)
        parent->addSubUnit(unit.get());
    return unit;
}

// Changes only a leading a to z; names that start with a digit or a capital, and the empty name,
// come back unchanged.
std::string TLUnitManager::upperFirst(const std::string& name)
{
    std::string result = name;
    if (!result.empty() && result[0] >= 'a' && result[0] <= 'z')
        result[0] = static_cast<char>(result[0] - 'a' + 'A');
    return result;
}

// The first entry found decides, ships before airplanes. If it has no whole-number "Country" the
// answer is 1 at once, without a look at the other list; 1 is also the answer for a name in
// neither.
std::int32_t TLUnitManager::getUnitTypeCountry(const std::string& typeName)
{
    const std::string upperName = TLUnitManager::upperFirst(typeName);
    for (const char* prefix : {"Ships.", "Airplanes."})
        if (const ObjectAttributeRef entry = gameParamEntry(gameParams(), prefix + upperName))
        {
            const AttributeRef country = entry->getChild("Country");
            return country && country->typeCode() == ATTR_INTEGER
                       ? static_cast<const IntegerAttribute*>(country.get())->readValue()
                       : 1;
        }
    return 1;
}

// Returns the spelling the game parameters use: a plane whose TemplateName is "fighter" gives
// "Fighter" if an entry's "QMU" says so. Units that are neither plane nor ship, and those without
// a match, keep their own TemplateName.
std::string TLUnitManager::getCanonicalTypeName(const TLUnit& unit)
{
    const char* list = (unit.Flags & TLUnit::UF_IS_PLANE) != 0 ? "Airplanes" : unit.isShip() ? "Ships" : nullptr;
    const ObjectAttributeRef entries = list != nullptr ? getChildObject(gameParams(), list, false) : ObjectAttributeRef();
    if (!entries)
        return unit.TemplateName;
    for (auto it = entries->childrenBegin(); it != entries->childrenEnd(); ++it)
    {
        if (!it->second || it->second->typeCode() != ATTR_OBJECT)
            continue;
        const std::string qmu = childText(ObjectAttributeRef(it->second), "QMU");
        if (!qmu.empty() && compareNoCase(qmu, unit.TemplateName))
            return qmu;
    }
    return unit.TemplateName;
}

bool TLUnitManager::initBasicParamsForUnitFromFile(const std::string& templateName, const std::string& section)
{
    if (templateName.empty())
        return false;
    auto& infos = templateInfos();
    // The first load of a name stands; a later call with another section does not read again.
    if (infos.count(templateName) != 0)
        return true;
    auto info = std::make_unique<TLUnitTemplateInfo>();
    bool ok = info->load("res://" + templateName + ".xml");
    // The file named by the template itself has precedence over the one from the game parameters.
    // The second try fills the same object, so values read before the first one failed remain
    // unless this file sets them.
    if (!ok)
        ok = info->load("res://" + getTemplateFileName(templateName, section) + ".xml");
    if (ok)
        logInfo("TLUnitManager::initBasicParamsForUnitFromFile",
                "Basic params for template " + templateName + " loaded succesfully.");
    else
        logWarning("TLUnitManager::initBasicParamsForUnitFromFile", "Set default basic params for template " + templateName);
    // Stored even when no file could be read. The template then owns a private copy of the
    // defaults, into which applyDefaultSounds may write.
    infos[templateName] = std::move(info);
    return true;
}

// Destroys the parameter objects that units point to, so no unit built from them may be used
// afterwards. mTemplates is not touched here.
void TLUnitManager::forgetTemplates()
{
    fileNameCache().clear();
    failedTemplates().clear();
    templateInfos().clear();
    TLUnit::forgetKnownMissingMeshes();
}

// Null means that no load was tried for this exact name since the last forgetTemplates; a failed
// read still leaves an entry. The pointer is writable so that instantiate can fill in sounds.
TLUnitTemplateInfo* TLUnitManager::getTemplateInfo(const std::string& templateName)
{
    const auto it = templateInfos().find(templateName);
    return it != templateInfos().end() ? it->second.get() : nullptr;
}

const TLUnitTemplateInfo& TLUnitManager::getDefaultTemplateInfo()
{
    // Built on the first call from the member initialisers and never changed, so its address stays
    // good for the whole run, also across forgetTemplates.
    static const TLUnitTemplateInfo defaults;
    return defaults;
}
