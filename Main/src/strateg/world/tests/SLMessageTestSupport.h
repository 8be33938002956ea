/*
 * Stands in for the list widget and the level host with plain containers, so a test acts through
 * the interface and then reads the public fields. The list addresses its lines by index, and its
 * checked operations share one bounds test. The host fills a config tree in its constructor and
 * then makes itself the installed host; lookups are answered from that tree and from values the
 * test sets, while requests are appended to vectors in call order. Such a host has to outlive the
 * code that asks it, because its destructor uninstalls it.
 */
#pragma once

// What the message log's tests share: a list that records its lines and
// colours, and a module stand-in that records the camera, the tutorial flags
// and the sounds it is asked for and configures a strategic map of the
// sample board's measures (without its grid files).

#include "AttributePath.h"
#include "ConfigValues.h"
#include "ObjectAttribute.h"
#include "SLLevelHost.h"
#include "SLMessageList.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A message box a host was asked to open.
struct RecordedMessageBox
{
    StringW text;
    std::string picture;
    Ogre::ColourValue colour;
    bool centred;
};

class RecordingMessageList : public SLMessageList
{
public:
    struct Line
    {
        StringW text;
        // Unset: the list's own colour.
        std::optional<Ogre::ColourValue> colour;
    };

    int addItem(const StringW& text) override
    {
        lines.push_back({text, std::nullopt});
        return int(lines.size()) - 1;
    }
    // Existing lines move up by one index. Their colours move with them, since a colour is stored
    // inside its line.
    void insertFirst(const StringW& text) override { lines.insert(lines.begin(), Line{text, std::nullopt}); }
    void setItemColour(int index, const Ogre::ColourValue& colour) override
    {
        if (valid(index))
            lines[std::size_t(index)].colour = colour;
    }
    void removeItem(int index) override
    {
        if (valid(index))
            lines.erase(lines.begin() + index);
        // The selection is dropped when its index falls off the end. With three lines and index 2
        // selected, removing one leaves two lines and no selection; a selected index 0 stays 0
        // while lines remain.
        if (selected >= int(lines.size()))
            selected = -1;
    }
    void removeAll() override
    {
        lines.clear();
        selected = -1;
    }
    int getItemCount() const override { return int(lines.size()); }
    StringW getItem(int index) const override { return valid(index) ? lines[std::size_t(index)].text : StringW(); }
    int getSelectedIndex() const override { return selected; }
    // An index out of range clears the selection. The click handler is not called here; a test
    // that wants a click calls the stored `click` itself.
    void selectItem(int index) override { selected = valid(index) ? index : -1; }
    void showItem(int index) override { shown = index; }
    void setClickHandler(ClickHandler handler) override { click = std::move(handler); }

    bool valid(int index) const { return index >= 0 && index < int(lines.size()); }
    std::vector<StringW> texts() const
    {
        std::vector<StringW> all;
        for (const Line& line : lines)
            all.push_back(line.text);
        return all;
    }

    std::vector<Line> lines;
    int selected = -1;
    // The last index given to showItem, unchecked; removing lines does not reset it.
    int shown = -1;
    ClickHandler click;
};

class MessageRecordingHost : public SLLevelHost
{
public:
    MessageRecordingHost()
        : config(new ObjectAttribute("Config"))
    {
        // Key and value share one string and are split at the first blank: "Width 4096" sets
        // StrategLevel.StrategMap.Width to 4096.
        for (const char* key : {"Width 4096", "Height 2560", "GeoWidth 8000", "GeoHeight 5000", "PassMapWidth 64",
                                "PassMapHeight 40"})
        {
            const std::string entry = key;
            const std::size_t blank = entry.find(' ');
            setConfig("StrategLevel.StrategMap." + entry.substr(0, blank), ATTR_INTEGER, entry.substr(blank + 1));
        }
        for (const char* key : {"left 100", "top 60", "right -120", "bottom -20"})
        {
            const std::string entry = key;
            const std::size_t blank = entry.find(' ');
            setConfig("StrategLevel.StrategMap.GeographicBounds." + entry.substr(0, blank), ATTR_FLOAT,
                      entry.substr(blank + 1));
        }
        // Installed last, so the config tree is complete before other code can reach this host.
        install(this);
    }
    ~MessageRecordingHost() override { install(nullptr); }
    // A copy's destructor would uninstall the host while the original is still in use.
    MessageRecordingHost(const MessageRecordingHost&) = delete;
    MessageRecordingHost& operator=(const MessageRecordingHost&) = delete;

    AttributeRef getConfigValue(const std::string& path) const override
    {
        return findConfigValue(AttributeRef(config), path);
    }
    StringW getSpecText(const char* key) const override
    {
        // A key without a template gives an empty text, so a test sets just the templates it
        // needs.
        const auto found = templates.find(key);
        return found != templates.end() ? found->second : StringW();
    }
    void setTutorialFlag(const std::string& name, bool value) override { flags.emplace_back(name, value); }
    bool isMissionMode() const override { return missionMode; }
    void centerCameraOnGround(float x, float z) override { centred.emplace_back(x, z); }
    void playSoundFile(const std::string& file) override { sounds.push_back(file); }

    void setConfig(const std::string& path, int typeCode, const std::string& value)
    {
        // The attribute parses the text according to its type code, so integers and floats are
        // both passed as strings.
        config->getOrCreateByPath(AttributePath(path), typeCode)->fromString(value);
    }

    ObjectAttributeRef config;
    std::map<std::string, StringW> templates;
    bool missionMode = false;
    std::vector<std::pair<std::string, bool>> flags;
    std::vector<std::pair<float, float>> centred;
    std::vector<std::string> sounds;
};
