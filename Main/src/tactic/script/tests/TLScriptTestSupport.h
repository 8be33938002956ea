#pragma once

#include "ScriptCompletionList.h"
#include "TLRepeatedLog.h"
#include "TLScriptHost.h"

#include <OgreRenderTarget.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <string>

// Each line a test makes comes a second after the last, so every call writes
// its line as the first of its kind would; the steady clock comes back after.
struct EveryRepeatWritten
{
    EveryRepeatWritten()
    {
        TLRepeatedLog::setClock([tick = std::uint32_t(0)]() mutable { return tick += 1000; });
    }
    ~EveryRepeatWritten() { TLRepeatedLog::setClock({}); }
    EveryRepeatWritten(const EveryRepeatWritten&) = delete;
    EveryRepeatWritten& operator=(const EveryRepeatWritten&) = delete;
};

// The console's completion list as it keeps names: the first help text wins.
struct RecordingCompletionList : ScriptCompletionList
{
    std::map<std::string, std::string> entries;
    void addAutocomplete(const std::string& name, const std::string& help) override { entries.emplace(name, help); }
    void removeAutocomplete(const std::string& name) override { entries.erase(name); }
    bool has(const std::string& name) const { return entries.count(name) != 0; }
};

// A render target without a render system: it keeps and fires its listeners.
class ListenerOnlyTarget : public Ogre::RenderTarget
{
public:
    ListenerOnlyTarget() { mName = "ListenerOnlyTarget"; }
    void copyContentsToMemory(const Ogre::Box&, const Ogre::PixelBox&, FrameBuffer) override {}
    bool requiresTextureFlipping() const override { return false; }
    bool isListening(const Ogre::RenderTargetListener* listener) const
    {
        return std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end();
    }
    long registrations(const Ogre::RenderTargetListener* listener) const
    {
        return std::count(mListeners.begin(), mListeners.end(), listener);
    }
};

// The tactical module as the facade sees it: directions start as the module
// makes them (+X for the attackers, -X for the defenders).
struct FakeScriptHost : TLScriptHost
{
    Ogre::Vector3 attackers = Ogre::Vector3::UNIT_X;
    Ogre::Vector3 defenders = Ogre::Vector3::NEGATIVE_UNIT_X;
    Ogre::RenderTarget* target = nullptr;
    Ogre::SceneManager* scene = nullptr;
    Ogre::SceneNode* unitRoot = nullptr;
    // The tactical level's text table.
    std::map<std::string, StringW> texts;

    Ogre::Vector3 getAttackersWithdrawingDirection() const override { return attackers; }
    void setAttackersWithdrawingDirection(const Ogre::Vector3& direction) override { attackers = direction; }
    Ogre::Vector3 getDefendersWithdrawingDirection() const override { return defenders; }
    void setDefendersWithdrawingDirection(const Ogre::Vector3& direction) override { defenders = direction; }
    Ogre::RenderTarget* getMainRenderTarget() const override { return target; }
    Ogre::SceneManager* getSceneManager() const override { return scene; }
    Ogre::SceneNode* getUnitRoot() const override { return unitRoot; }
    bool hasLevelText(const std::string& key) const override { return texts.count(key) != 0; }
    StringW getLevelText(const std::string& key) const override
    {
        const auto it = texts.find(key);
        return it != texts.end() ? it->second : utf8ToUtf16(key);
    }
    // The mission text table's texts.
    std::map<std::string, StringW> missionTexts;
    StringW getMissionText(const std::string& key) const override
    {
        const auto it = missionTexts.find(key);
        return it != missionTexts.end() ? it->second : StringW();
    }
    // The interface's scripts: an action panel's by action (script, keys)
    // while `hasActionPanel`, the movement menu's height script.
    bool hasActionPanel = true;
    std::map<std::string, std::pair<std::string, std::string>> actionScripts;
    std::string heightScript;
    void setActionScript(const std::string& action, const std::string& script, const std::string& keys) override
    {
        if (hasActionPanel)
            actionScripts[action] = {script, keys};
    }
    void setActionHeightScript(const std::string& script) override { heightScript = script; }
    // The battle's minimap, as clicks on it see it.
    const TLMinimapView* minimapView = nullptr;
    const TLMinimapView* getMinimapView() const override { return minimapView; }
    bool saveActionScripts(const ObjectAttributeRef& object) const override
    {
        if (!hasActionPanel)
            return false;
        for (const auto& [action, script] : actionScripts)
            getChildAttribute<StringAttribute>(getChildObject(object, action, true), "func", true)
                ->setValue(script.first);
        return true;
    }
    void loadActionScripts(const ObjectAttributeRef& object) override
    {
        if (!hasActionPanel || !object)
            return;
        for (auto it = object->childrenBegin(); it != object->childrenEnd(); ++it)
            actionScripts[it->first] = {getChildAttribute<StringAttribute>(ObjectAttributeRef(it->second), "func", true)
                                            ->readValue(),
                                        ""};
    }
};

#include "ScriptManager.h"
#include "ScriptTestSupport.h"

#include <memory>

// What every facade test needs besides the engine: the log and resources of
// the script tests, the completion list, the script manager and its current
// context, where the facade registers.
struct ScriptLevelEnvironment
{
    ScriptLevelEnvironment() : manager(std::make_unique<ScriptManager>()), context(manager->getCurrentContext())
    {
        setScriptCompletionList(&completions);
        captureAlerts(*context);
    }
    ~ScriptLevelEnvironment() { setScriptCompletionList(nullptr); }

    bool isNil(const std::string& name) const { return context->getGlobal(name).isNil(); }
    double number(const std::string& name) const { return context->getGlobal(name).getNumber(); }
    std::string alerts() const { return globalText(*context, "alerts"); }

    ScriptTestEnvironment env;
    RecordingCompletionList completions;
    std::unique_ptr<ScriptManager> manager;
    ScriptContextRef context;
};
