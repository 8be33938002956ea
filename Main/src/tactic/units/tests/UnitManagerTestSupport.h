#pragma once

#include "OgreExt/Math.h"
#include "OgreExt/ResourceLookup.h"
#include "ResourceProvider.h"
#include "ScriptContext.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "UnitTestScene.h"

#include <OgreMeshManager.h>
#include <OgreResourceGroupManager.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <system_error>
#include <unistd.h>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

// The level as the unit manager sees it: besides the unit host's values a
// profile's difficulty, the cooperative flag and a script context.
class ManagerTestHost : public FakeUnitHost
{
public:
    bool getDifficulty(std::int32_t& value) const override
    {
        value = difficulty;
        return hasProfile;
    }
    bool isCooperativeGame() const override { return cooperative; }
    std::int32_t getMySidePlayerNum() const override { return mySide; }
    ScriptContext* getScriptContext() const override { return script.get(); }

    // Selection: a network game takes the commands when `network` is set.
    struct SentCommand
    {
        SelectionCommand command;
        std::int32_t player;
        std::string name;
    };
    bool sendSelectionCommand(SelectionCommand command, std::int32_t player, const std::string& name) override
    {
        if (network)
            sent.push_back({command, player, name});
        return network;
    }
    void addSelectionHandler(TLSelectionHandler* handler) override { handlers.push_back(handler); }
    void removeSelectionHandler(TLSelectionHandler* handler) override { removedHandlers.push_back(handler); }
    bool isOnlyDirectAction() const override { return onlyDirectAction; }
    bool isDeployMode(int player) const override { return player == deployingPlayer; }
    bool isLevelActivated() const override { return activated; }
    bool getDebugControlUnits() const override { return debugControls; }
    QMIndicatorManager* getIndicatorManager() const override { return indicators; }
    QMIndicatorManager* indicators = nullptr;
    bool isKeyDown(int keyCode) const override
    {
        for (int key : keysDown)
            if (key == keyCode)
                return true;
        return false;
    }
    void playSound2D(const std::string& name, float volume) override { sounds.push_back({name, volume}); }
    void onEditorSelectionChanged(bool selectionEmpty) override { editorSelectionEmpty.push_back(selectionEmpty); }

    // The network battle as enmity and the counters read it.
    bool hasNetClient() const override { return netClient; }
    bool isNetworkHost() const override { return netHost; }
    bool hasRunMissionScript() const override { return missionScriptRan; }
    std::int32_t getPlayerTeam(std::int32_t player) const override
    {
        const auto it = teams.find(player);
        return it != teams.end() ? it->second : 0;
    }
    std::int32_t getNetworkPlayerCount() const override { return networkPlayers; }
    // The computer players' control: the seats humans hold, the level's
    // switch, the base owner and the notices shown.
    bool isHumanPlayer(int player) const override { return humanPlayers.count(player) != 0; }
    std::int32_t getComputerPlayersSwitch() const override { return computerPlayersSwitch; }
    int getBaseOwner() const override { return baseOwner; }
    void showText(const std::string& key, int lineId) override { shownTexts.push_back({key, lineId}); }
    std::set<int> humanPlayers;
    std::int32_t computerPlayersSwitch = 1;
    int baseOwner = -1;
    std::vector<std::pair<std::string, int>> shownTexts;
    // The loading bar, shown while `loadingShown`.
    bool getLoadingProgress(float& value) const override
    {
        value = loading;
        return loadingShown;
    }
    void setLoadingProgress(float value) override { loading = value; }
    bool loadingShown = false;
    float loading = 0.0f;
    bool isNetworkPlay() const override { return networkPlay; }
    struct SentCounter
    {
        CounterCommand command;
        std::uint8_t slot;
        std::int32_t value;
    };
    bool sendCounterCommand(CounterCommand command, std::uint8_t slot, std::int32_t value) override
    {
        sentCounters.push_back({command, slot, value});
        return true;
    }
    // How a loaded battle makes its units again; none without a maker.
    TLUnit* createSavedUnit(const std::string& name, const std::string& templateName, std::int32_t player,
                            bool heldByAI) override
    {
        savedUnitsHeldByAI[name] = heldByAI;
        return savedUnitMaker ? savedUnitMaker(name, templateName, player) : nullptr;
    }
    std::function<TLUnit*(const std::string&, const std::string&, std::int32_t)> savedUnitMaker;
    // Whether each unit made again was to hang in an AI record, by name.
    std::map<std::string, bool> savedUnitsHeldByAI;
    // Units the level's way, under `unitParent`; none while it is null.
    void createUnit(const std::string& templateName, const std::string& name, const Ogre::Vector3& position,
                    const std::string& extra) override
    {
        if (theTLUnitManager == nullptr || unitParent == nullptr)
            return;
        if (const TLUnitRef unit = theTLUnitManager->instantiate(unitParent, templateName, name, true, extra))
            unit->setPosition(position);
    }
    Ogre::SceneNode* unitParent = nullptr;
    // How a map's layout makes its units; none without a maker.
    TLUnit* createMapUnit(const std::string& name, const std::string& prototype) override
    {
        return mapUnitMaker ? mapUnitMaker(name, prototype) : nullptr;
    }
    std::function<TLUnit*(const std::string&, const std::string&)> mapUnitMaker;
    bool netClient = false;
    bool netHost = false;
    bool missionScriptRan = false;
    std::map<std::int32_t, std::int32_t> teams;
    std::int32_t networkPlayers = 0;
    bool networkPlay = false;
    std::vector<SentCounter> sentCounters;

    bool network = false;
    std::vector<SentCommand> sent;
    std::vector<TLSelectionHandler*> handlers;
    std::vector<TLSelectionHandler*> removedHandlers;
    bool onlyDirectAction = false;
    int deployingPlayer = -100;
    bool activated = true;
    bool debugControls = false;
    std::vector<int> keysDown;
    std::vector<std::pair<std::string, float>> sounds;
    std::vector<bool> editorSelectionEmpty;

    bool hasProfile = false;
    std::int32_t difficulty = 0;
    bool cooperative = false;
    std::int32_t mySide = 0;
    std::unique_ptr<ScriptContext> script = std::make_unique<ScriptContext>("units");
};

// ".qmu" trees out of a map, counting what is read.
class CountingProvider : public ResourceProvider
{
public:
    bool readResource(const std::string& name, std::string& bytes) override
    {
        asked.push_back(name);
        const auto it = resources.find(name);
        if (it == resources.end())
            return false;
        bytes = it->second;
        return true;
    }
    std::vector<std::string> readAllCopies(const std::string& name) override
    {
        std::string bytes;
        return readResource(name, bytes) ? std::vector<std::string>{bytes} : std::vector<std::string>();
    }
    int timesAsked(const std::string& name) const
    {
        int count = 0;
        for (const std::string& asked_ : asked)
            count += asked_ == name ? 1 : 0;
        return count;
    }

    std::map<std::string, std::string> resources;
    std::vector<std::string> asked;
};

// Where a piece of code left the synchronised table, counted from a fresh
// table of the seed (across the table's wrap).
inline int drawsSince(std::uint16_t before)
{
    return static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before);
}

// The text of a data tree whose top object is `name` with `body` inside.
inline std::string treeText(const std::string& name, const std::string& body)
{
    return "<?xml version=\"1.0\" ?><root><object name=\"" + name + "\">" + body + "</object></root>";
}

// A scene with the unit root, the markers' meshes, the host and provider
// installed, a folder of basic-parameter files in the common archives, and
// a unit manager.
class UnitManagerFixture : public ::testing::Test
{
protected:
    // Without `markerMeshes` the markers' meshes are left to the archives.
    explicit UnitManagerFixture(bool markerMeshes = true,
                                const HeadlessEngine::Options& engine = HeadlessEngine::Options())
        : world(engine)
    {
        // Each test brings its own archives: what an earlier test's engine
        // found missing may be there now.
        TLUnitManager::forgetTemplates();
        TLUnitHost::install(&host);
        setResourceProvider(&provider);
        for (const char* mesh : {"GUI/Empty", "GUI/EmptyZEnabled"})
            if (markerMeshes && !Ogre::MeshManager::getSingleton().resourceExists(mesh))
                UnitTestScene::makeMesh(mesh);
        unitRoot = world.root()->createChildSceneNode("UnitRoot");
        std::filesystem::create_directories(folder());
        OgreExt::addCommonArchiveEx(folder().string(), "FileSystem");
    }
    ~UnitManagerFixture() override
    {
        manager.reset();
        setResourceProvider(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder(), ignored);
    }

public:
    static std::filesystem::path folder()
    {
        // Test programs run side by side: each has its own folder.
        return std::filesystem::temp_directory_path() / ("qm_unit_manager_tests_" + std::to_string(::getpid()));
    }
    // A basic-parameter file the archives find by its bare name.
    static void writeParams(const std::string& fileName, const std::string& children)
    {
        std::ofstream(folder() / fileName) << "<?xml version=\"1.0\" ?><All>" << children << "</All>";
    }

protected:
    TLUnitManager& make()
    {
        manager = std::make_unique<TLUnitManager>(params, world.scene, unitRoot);
        return *manager;
    }
    // A template in the store, not read from any file.
    ObjectAttributeRef storeTemplate(const std::string& name, const std::string& type = std::string())
    {
        ObjectAttributeRef node = makeObjectAttribute(name);
        if (!type.empty())
            getChildObject(node, "Flags", true)->createChild(ATTR_STRING, "Type")->fromString(type);
        manager->getTemplateStore()->addChild(node);
        return node;
    }
    TLUnitRef unit(const std::string& name, std::uint32_t flags = TLUnit::UF_UPDATEABLE)
    {
        TLUnitRef built(new TLUnit(name, makeObjectAttribute("plain"), world.root()));
        built->Flags = flags;
        return built;
    }

    UnitTestScene world;
    ManagerTestHost host;
    CountingProvider provider;
    Ogre::SceneNode* unitRoot = nullptr;
    ObjectAttributeRef params = makeObjectAttribute("UnitManager");
    std::unique_ptr<TLUnitManager> manager;
};
