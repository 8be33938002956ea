/*
 * Keeps a player's profile as one attribute tree in memory and manages the save-game files beside
 * it. The constructor loads the tree or starts a new one, and the other methods read and change
 * its branches: options, saves and won missions. Option reads go through one template that
 * converts between stored types and adds missing keys, so even a read can change the tree. Changes
 * reach the disk only through save(), which some methods call themselves and others leave to the
 * caller. Save-game files are written and deleted at once, independently of the profile file,
 * after their paths are checked against the profile's folder.
 */
#include "Profile.h"

#include "ConfigValues.h"
#include "Log.h"
#include "QMCC.h"
#include "TreeValues.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
// Save-game keys come from one counter for the whole run.
int gSaveKeyCounter = 0;

// Paths written by the Windows game use "\".
std::string toSlashPath(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// Brings a folder into the form that parent_path() gives for a file inside it, so that the two can
// be compared. A trailing separator would spoil the comparison: "profiles/Bob/" has no file name,
// and its parent path is "profiles/Bob".
fs::path normalizedDirectory(const std::string& directory)
{
    fs::path path = fs::path(toSlashPath(directory)).lexically_normal();
    if (!path.has_filename() && path.has_parent_path())
        path = path.parent_path();
    return path;
}

// A save-game path read from the profile file is only trusted as a direct
// child of the profile's folder: a hand-edited or foreign file must not make
// the game overwrite or delete anything else.
bool isSaveFileOf(const std::string& path, const std::string& directory)
{
    // Normalizing comes first because it resolves ".." in the text: for the folder "p/Bob", the
    // path "p/Bob/../x.xml" becomes "p/x.xml", whose parent is "p", and is refused. An empty path
    // has no file name and is refused too.
    const fs::path file = fs::path(toSlashPath(path)).lexically_normal();
    return file.has_filename() && file.filename() != ".." && file.parent_path() == normalizedDirectory(directory);
}

bool pathExists(const std::string& path)
{
    // The error_code form reports a failed query as a status instead of throwing.
    std::error_code error;
    // A link counts as taken even when it points nowhere.
    return fs::exists(fs::symlink_status(path, error));
}

bool containsText(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}
}

Profile::Profile(const std::string& directory) : mDirectory(directory), mClock([] { return std::time(nullptr); })
{
    const std::string file = mDirectory + "/" + FILE_NAME;
    // The profile may exist only under its ".gz" name, so either file is reason enough to load;
    // loadTree is given the plain name in both cases.
    if (pathExists(file) || pathExists(file + ".gz"))
    {
        const AttributeRef tree = loadTree(file);
        if (tree && tree->typeCode() == ATTR_OBJECT)
            mTree = ObjectAttributeRef(tree);
        else
            logWarning("Profile::Profile", "'" + file + "' holds no profile: a new one is made");
    }
    // Reached without a tree both when there was no file and when the file held something other
    // than an object. The starting volume is written only here, so a loaded profile keeps its own.
    if (!mTree)
    {
        mTree = makeObjectAttribute("UserProfile");
        writeChildValue<FloatAttribute>(mTree, "SndFXVol", 70.0);
    }
    // Set after loading as well, so a profile folder that was moved or copied does not keep the
    // old path from its file.
    writeChildValue<StringAttribute>(mTree, "DirPath", mDirectory);
}

bool Profile::save() const
{
    const std::string file = mDirectory + "/" + FILE_NAME;
    if (QMCC::saveTree(file, mTree, true))
        return true;
    logError("Profile::save", "cannot write '" + file + "'");
    return false;
}

StringW Profile::getName() const
{
    return readChildValue<WideStringAttribute>(mTree, "Name", StringW(), true, "Profile::getName");
}

void Profile::setName(const StringW& name)
{
    writeChildValue<WideStringAttribute>(mTree, "Name", name);
}

// ---------------------------------------------------------------------------
// Options by key

ObjectAttributeRef Profile::userData()
{
    return writableChild<ObjectAttribute>(mTree, "UserData");
}

// Tries the stored value in a fixed order: missing, not finite, exact type, then conversion. A
// value that cannot be used is answered with the default but stays in the tree as it was, so the
// warning comes again on the next read.
template <class A>
typename A::ValueType Profile::readUserValue(const std::string& key, const typename A::ValueType& defaultValue)
{
    const ObjectAttributeRef data = userData();
    const AttributeRef& child = data->getChild(key);
    if (!child)
    {
        // The default goes into the tree, so the next save() writes the key out and later reads
        // find it.
        putUserValue(key, defaultValue);
        return defaultValue;
    }
    // "nan" and "inf" parse as floats, but no option means them: a brightness
    // of NaN blacks out the gamma ramp, and one cast to an integer is undefined.
    if (child->typeCode() == ATTR_FLOAT && !std::isfinite(static_cast<const FloatAttribute*>(child.get())->readValue()))
    {
        logWarning("Profile::getUserValue",
                   "'" + key + "' is " + child->toString() + ", no finite number: the default is used");
        return defaultValue;
    }
    // The finite check has to stand before this line, because a float read as a float returns here
    // without any other test.
    if (child->typeCode() == A::TYPE_CODE)
        return static_cast<const A*>(child.get())->readValue();
    // Hand-edited files write 70 for 70.0 and 1 for true.
    double number = 0.0;
    bool numeric = true;
    switch (child->typeCode())
    {
    case ATTR_BOOLEAN: number = static_cast<const BooleanAttribute*>(child.get())->readValue() ? 1.0 : 0.0; break;
    case ATTR_INTEGER: number = static_cast<const IntegerAttribute*>(child.get())->readValue(); break;
    case ATTR_FLOAT: number = static_cast<const FloatAttribute*>(child.get())->readValue(); break;
    default: numeric = false; break;
    }
    // The branches are chosen at compile time because the numeric one would not compile for a
    // string type. Wide text accepts a narrow string but no number; a boolean takes any number
    // other than 0 as true, so 0.5 is true.
    if constexpr (std::is_same<typename A::ValueType, StringW>::value)
    {
        if (child->typeCode() == ATTR_STRING)
            return utf8ToUtf16(static_cast<const StringAttribute*>(child.get())->readValue());
    }
    else if constexpr (std::is_same<typename A::ValueType, bool>::value)
    {
        if (numeric)
            return number != 0.0;
    }
    else
    {
        // The range is tested before the cast because converting a double that does not fit an
        // integer is undefined. For a 32-bit option, 70.9 becomes 70, while 3000000000.0 is above
        // 2147483647 and gives the default. lowest() is used since min() of a floating type is its
        // smallest positive value.
        const bool fits = number >= static_cast<double>(std::numeric_limits<typename A::ValueType>::lowest())
                          && number <= static_cast<double>(std::numeric_limits<typename A::ValueType>::max());
        if (numeric && fits)
            return static_cast<typename A::ValueType>(number);
    }
    logWarning("Profile::getUserValue", "'" + key + "' is " + child->typeName() + ", not "
               + attributeTypeName(A::TYPE_CODE) + ": the default is used");
    return defaultValue;
}

bool Profile::getUserValue(const std::string& key, bool defaultValue)
{
    return readUserValue<BooleanAttribute>(key, defaultValue);
}

std::int32_t Profile::getUserValue(const std::string& key, std::int32_t defaultValue)
{
    return readUserValue<IntegerAttribute>(key, defaultValue);
}

double Profile::getUserValue(const std::string& key, double defaultValue)
{
    return readUserValue<FloatAttribute>(key, defaultValue);
}

StringW Profile::getUserValue(const std::string& key, const StringW& defaultValue)
{
    return readUserValue<WideStringAttribute>(key, defaultValue);
}

// Without this overload a u"..." literal would pick the bool version, because a pointer converts
// to bool more readily than to a string class. Null reads as empty text.
StringW Profile::getUserValue(const std::string& key, const char16_t* defaultValue)
{
    return getUserValue(key, StringW(defaultValue ? defaultValue : u""));
}

void Profile::putUserValue(const std::string& key, bool value)
{
    writeChildValue<BooleanAttribute>(userData(), key, value);
}

void Profile::putUserValue(const std::string& key, std::int32_t value)
{
    writeChildValue<IntegerAttribute>(userData(), key, value);
}

void Profile::putUserValue(const std::string& key, double value)
{
    writeChildValue<FloatAttribute>(userData(), key, value);
}

void Profile::putUserValue(const std::string& key, const StringW& value)
{
    writeChildValue<WideStringAttribute>(userData(), key, value);
}

// Takes literals away from the bool overload, as the matching getUserValue does.
void Profile::putUserValue(const std::string& key, const char16_t* value)
{
    putUserValue(key, StringW(value ? value : u""));
}

// True until setFirstEnterIn clears it; asking does not change the answer.
bool Profile::isFirstEnterIn(const std::string& name)
{
    return getUserValue("FirstEnterIn_" + name, true);
}

void Profile::setFirstEnterIn(const std::string& name, bool flag)
{
    setUserValue("FirstEnterIn_" + name, flag);
}

bool Profile::isLastUsed()
{
    return getUserValue("LastUsed", false);
}

void Profile::setLastUsed(bool flag)
{
    setUserValue("LastUsed", flag);
}

int Profile::getNation()
{
    return getUserValue("Nation", std::int32_t(0));
}

void Profile::setVideoMode(const std::string& module, const std::string& mode)
{
    setUserValue(module + "_VideoMode", utf8ToUtf16(mode));
}

std::string Profile::getVideoMode(const std::string& module)
{
    return utf16ToUtf8(getUserValue(module + "_VideoMode", StringW()));
}

void Profile::setVideoModeAspect(const std::string& module, float aspect)
{
    setUserValue(module + "_VideoModeAspect", static_cast<double>(aspect));
}

float Profile::getVideoModeAspect(const std::string& module)
{
    // The aspect is stored as a double. The default is the float 1.333f widened, so casting back
    // returns exactly that float.
    return static_cast<float>(getUserValue(module + "_VideoModeAspect", static_cast<double>(1.333f)));
}

// ---------------------------------------------------------------------------
// Save games

ObjectAttributeRef Profile::saves()
{
    return writableChild<ObjectAttribute>(mTree, "Saves");
}

// Compares names one entry after another, and the first match wins. The result refers to the entry
// in the tree, so what addSave writes through it changes the profile itself.
ObjectAttributeRef Profile::findSave(const StringW& name)
{
    const ObjectAttributeRef list = saves();
    for (auto it = list->childrenBegin(); it != list->childrenEnd(); ++it)
    {
        if (it->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef entry(it->second);
        if (readChildValue<WideStringAttribute>(entry, "Name", StringW(), true, "Profile::findSave") == name)
            return entry;
    }
    return ObjectAttributeRef();
}

std::string Profile::getSavePath(const StringW& name)
{
    const ObjectAttributeRef entry = findSave(name);
    if (!entry)
        return std::string();
    return toSlashPath(readChildValue<StringAttribute>(entry, "Path", std::string(), true, "Profile::getSavePath"));
}

StringW Profile::getSaveTime(const StringW& name)
{
    const ObjectAttributeRef entry = findSave(name);
    if (!entry)
        return StringW();
    return readChildValue<WideStringAttribute>(entry, "Time", StringW(), false, "Profile::getSaveTime");
}

StringW Profile::formatSaveTime(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    char text[128] = {};
    std::strftime(text, sizeof text, "%d/%m/%Y  %H:%M:%S", &local);
    return utf8ToUtf16(text);
}

// With no configuration object the answer is true, the same default that is passed on for the
// switch.
bool Profile::compressesSaves() const
{
    if (!mConfig || mConfig->typeCode() != ATTR_OBJECT)
        return true;
    return getSwitchValue(findConfigValue(mConfig, "Loader.CompressSave"), true);
}

// Returns the lowest free number: with save0.xml and save2.xml present it is save1.xml. Nothing is
// created here, so the name stays free only until a file is written. Empty when every number tried
// is taken.
std::string Profile::newSavePath() const
{
    // Bounded: a folder that cannot be listed must not hang the save.
    for (int i = 0; i < 100000; ++i)
    {
        const std::string path = mDirectory + "/save" + std::to_string(i) + ".xml";
        if (!pathExists(path))
            return path;
    }
    return std::string();
}

StringW Profile::addSave(const AttributeRef& tree, const StringW& name)
{
    static const char* const FUNCTION = "Profile::addSave";
    const ObjectAttributeRef list = saves();
    ObjectAttributeRef entry = findSave(name);
    const bool isNew = !entry;
    if (isNew)
    {
        std::string key;
        // The counter starts at 0 in each run, while a loaded profile already has keys, so taken
        // ones are passed over: with Save0 and Save1 stored, the first new entry becomes Save2.
        // This number is independent of the one in the file name.
        do
            key = "Save" + std::to_string(gSaveKeyCounter++);
        while (list->getChild(key));
        entry = ObjectAttributeRef(list->createChild(ATTR_OBJECT, key));
        writeChildValue<WideStringAttribute>(entry, "Name", name);
    }
    // The clock is read once, so that the text and the number describe the same moment.
    const std::time_t now = mClock();
    writeChildValue<WideStringAttribute>(entry, "Time", formatSaveTime(now));
    writeChildValue<IntegerAttribute>(entry, "TimeMini", static_cast<std::int32_t>(now));

    std::string path = readChildValue<StringAttribute>(entry, "Path", std::string(), false, FUNCTION);
    // A new entry has an empty path, which fails this check and so gets its file here without a
    // warning. An entry whose path passes is written over in the same file.
    if (!isSaveFileOf(path, mDirectory))
    {
        if (!path.empty())
            logWarning(FUNCTION, "'" + path + "' lies outside '" + mDirectory + "': a new file is used");
        path = newSavePath();
        writeChildValue<StringAttribute>(entry, "Path", path);
    }
    if (!path.empty() && QMCC::saveTree(toSlashPath(path), tree, compressesSaves()))
        return name;

    logError(FUNCTION, "cannot write the save game '" + utf16ToUtf8(name) + "' to '" + path + "'");
    // A new entry without its file would list a game that cannot be loaded.
    if (isNew)
        list->removeChildAttribute(entry);
    return StringW();
}

// The entry is removed even when its file is kept for lying outside the folder. The file goes at
// once, but the profile on disk lists the game until the caller runs save().
void Profile::deleteSave(const StringW& name)
{
    const ObjectAttributeRef entry = findSave(name);
    if (!entry)
        return;
    const std::string path = readChildValue<StringAttribute>(entry, "Path", std::string(), false, "Profile::deleteSave");
    if (isSaveFileOf(path, mDirectory))
        std::remove(toSlashPath(path).c_str());
    else if (!path.empty())
        logWarning("Profile::deleteSave", "'" + path + "' lies outside '" + mDirectory + "': the file is kept");
    saves()->removeChildAttribute(entry);
}

std::vector<StringW> Profile::listSaves()
{
    std::vector<StringW> names;
    const ObjectAttributeRef list = saves();
    for (auto it = list->childrenBegin(); it != list->childrenEnd(); ++it)
        if (it->second->typeCode() == ATTR_OBJECT)
            names.push_back(readChildValue<WideStringAttribute>(ObjectAttributeRef(it->second), "Name", StringW(),
                                                                true, "Profile::listSaves"));
    return names;
}

// ---------------------------------------------------------------------------
// Won missions

void Profile::addWonMission(const std::string& mission, std::int32_t value)
{
    if (mission.empty())
    {
        logWarning("Profile::addWonMission", "the mission has no name");
        return;
    }
    // A missing "Nation" is created by whichever method asks first: with 0 by getNation, with -1
    // here. Both values therefore have to count as side 1.
    int nation = getUserValue("Nation", std::int32_t(-1));
    if (nation == -1 || nation == 0 || containsText(mission, "trainmis") || containsText(mission, "tutorial"))
        nation = 1;
    // Side 1 has its own list, and any other number that is left shares the second one.
    const ObjectAttributeRef list = writableChild<ObjectAttribute>(mTree, nation == 1 ? "MissionsUSA" : "MissionsJap");
    const SharedRef<IntegerAttribute> entry = writableChild<IntegerAttribute>(list, mission);
    // A worse result never lowers the entry: with 3 stored, a value of 2 leaves 3.
    if (entry->readValue() < value)
        entry->setValue(value);
    save();
}

void Profile::getWonMissions(std::vector<std::string>& names, int nation, std::vector<std::int32_t>* values)
{
    const int own = getUserValue("Nation", std::int32_t(-1));
    // An explicit nation of 0 or -1 is mapped to side 1 just like an unset own nation, so a list
    // is looked up in either case.
    int side = nation == OWN_NATION ? own : nation;
    if (side == -1 || side == 0)
        side = 1;
    // Looks the list up without creating it; a side with no wins leaves both vectors as they were.
    const AttributeRef& list = mTree->getChild(side == 1 ? "MissionsUSA" : "MissionsJap");
    if (!list || list->typeCode() != ATTR_OBJECT)
        return;
    const ObjectAttribute& missions = static_cast<const ObjectAttribute&>(*list);
    for (auto it = missions.childrenBegin(); it != missions.childrenEnd(); ++it)
    {
        // A value is added for each name, so the two vectors match by index if they had the same
        // length before the call; neither is cleared here.
        if (values)
            values->push_back(it->second->typeCode() == ATTR_INTEGER
                                  ? static_cast<const IntegerAttribute*>(it->second.get())->readValue()
                                  : 1);
        names.push_back(it->first);
    }
}
