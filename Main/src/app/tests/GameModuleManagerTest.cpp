/*
 * Runs the manager against fake frame services, a fake render driver and scripted modules, and
 * checks its behaviour mostly through one shared journal of strings. Fixture wires the parts
 * together: start() lets the driver render, the driver calls frameStarted() and frameEnded() back
 * on the manager, and the manager calls the services and the current module, which append their
 * entries in turn. Tests steer a run through hooks that request a switch or shut the manager down.
 * A module has to be activated before start(), and some hook has to end the run, or only the
 * driver's frame cap stops it.
 */
#include "GameModuleManager.h"

#include "FrameDriver.h"
#include "FrameServices.h"
#include "Log.h"
#include "PeriodicCallback.h"

#include "OgreExt/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Everything the manager does, in order, as one journal.
using Journal = std::vector<std::string>;

// Puts the level in front of the text, so that one string comparison checks both, as in "1
// GameModuleManager::addModule: ...".
class RecordingSink : public LogSink
{
public:
    void write(const std::string& line, int level) override { lines.push_back(std::to_string(level) + " " + line); }
    std::vector<std::string> lines;
};

// Each service writes its entry before it runs its hook. A shutdown from inside a hook therefore
// still leaves that service's own entry as the last trace of the frame.
class FakeServices : public FrameServices
{
public:
    explicit FakeServices(Journal& journal) : journal(journal) {}
    void setVideoMode(const std::string& mode) override { journal.push_back("video " + mode); }
    void applyUserOptions(bool) override { journal.push_back("options"); }
    void removeAllTimers() override { journal.push_back("timers"); }
    void captureInput() override { journal.push_back("input"); }
    void updateKeyTracker(float) override { journal.push_back("tracker"); }
    void updateKeyBinder() override
    {
        journal.push_back("binder");
        if (onKeyBinder)
            onKeyBinder();
    }
    void tickTransitions(float) override { journal.push_back("transitions"); }
    void updateMedia(float) override { journal.push_back("media"); }
    void updateGuiTimers(float, bool paused) override
    {
        // The paused flag becomes part of the entry, so tests can count paused and running frames
        // apart, or both together with the prefix "gui timers".
        journal.push_back(paused ? "gui timers paused" : "gui timers running");
        if (onTimers)
            onTimers();
    }

    Journal& journal;
    std::function<void()> onKeyBinder;
    std::function<void()> onTimers;
};

// Renders frames through the manager like the engine's loop, with a cap so a
// fault cannot hang the test.
class FakeDriver : public FrameDriver
{
public:
    explicit FakeDriver(Journal& journal) : journal(journal) {}
    void renderFrames() override
    {
        journal.push_back("render");
        // Every frame gets the same quarter-second times, which keeps runs independent of the real
        // clock.
        Ogre::FrameEvent event{0.25f, 0.25f};
        for (int frame = 0; frame < 100; ++frame)
        {
            // A false from either call ends the loop at once. After a false from frameStarted(),
            // frameEnded() is not called for that frame.
            if (!manager->frameStarted(event))
                return;
            if (!manager->frameEnded(event))
                return;
        }
        journal.push_back("frame cap reached");
    }
    void hideSystemCursor() override {}
    void clearVisibleParticles() override {}
    bool particlesFrameStarted(const Ogre::FrameEvent&) override
    {
        journal.push_back("particles");
        // Always true, so the particles never end the loop themselves and a stop can only come
        // from the manager's own decision.
        return true;
    }
    bool particlesFrameEnded(const Ogre::FrameEvent&) override
    {
        journal.push_back("particles end");
        return true;
    }
    void holdParticles() override { journal.push_back("particles held"); }
    void particlesDeviceLost() override { journal.push_back("particles lost"); }
    void particlesDeviceRestored() override { journal.push_back("particles restored"); }

    Journal& journal;
    // Set after construction, because the manager's constructor already needs the driver. It must
    // point to the manager before renderFrames() runs.
    GameModuleManager* manager = nullptr;
};

// Runs `framesToRun` frames, then switches to `next` the way real modules do:
// in the frame after the request, activate and return false.
class TestModule : public GameModule
{
public:
    TestModule(const std::string& name, Journal& journal) : GameModule(SharedRef<Ogre::Root>(), name), journal(journal)
    {
    }
    // Counts over all instances and tests in the process, so a test has to compare with an earlier
    // reading instead of with zero.
    ~TestModule() override { ++destroyed; }

    void activate() override
    {
        journal.push_back("activate " + mName);
        // Restarting the count makes onFrame see 1 again on each visit, which the switching test
        // relies on when it returns to the menu.
        frames = 0;
    }
    void deactivate() override { journal.push_back("deactivate " + mName); }
    bool frameStarted(const Ogre::FrameEvent&) override
    {
        journal.push_back("frame " + mName);
        ++frames;
        // The hook runs before the request is looked at. A switch requested inside the hook is
        // carried out in this same call, while one requested elsewhere waits for the module's next
        // frame.
        if (onFrame)
            onFrame(frames);
        if (switchRequested)
        {
            // Cleared before the switch, or the module would leave again in the first frame of its
            // next visit.
            switchRequested = false;
            // An empty name stands for the default module. The false that follows ends the
            // driver's loop, so that start() can go on with the module just requested.
            GameModuleManager::getSingletonPtr()->activate(nextName.empty() ? g_DefaultModuleName : nextName);
            return false;
        }
        return true;
    }
    void deactivateOnNextFrame(const std::string& name) override
    {
        switchRequested = true;
        nextName = name;
    }
    bool paused() override { return isPaused; }
    bool isActive() const override { return activeFlag; }
    bool countsGuiTimers() const override { return ownTimers; }
    void _onDeviceLost() override { journal.push_back("lost " + mName); }

    Journal& journal;
    std::function<void(int)> onFrame;
    int frames = 0;
    bool isPaused = false;
    // Deliberately untouched by activate() and deactivate(), so tests can tell this flag from
    // being current in the manager.
    bool activeFlag = false;
    bool ownTimers = false;
    bool switchRequested = false;
    std::string nextName;
    static int destroyed;
};
int TestModule::destroyed = 0;

// Notes the manager's frame count at each call. The action runs after that, so a callback that
// removes others has already recorded its own run.
class CountingCallback : public PeriodicCallback
{
public:
    explicit CountingCallback(std::uint32_t period) : PeriodicCallback(period) {}
    void onPeriod() override
    {
        frames.push_back(GameModuleManager::getSingletonPtr()->getFrameCount());
        if (action)
            action();
    }
    std::vector<std::uint32_t> frames;
    std::function<void()> action;
};

struct Fixture
{
    Fixture() : services(journal), driver(journal), manager(driver, services)
    {
        driver.manager = &manager;
        // The sink is global to the process. It is set only after the manager is built, so lines
        // logged during construction do not reach it.
        setLogSink(&sink);
    }
    // This body runs before the members are destroyed, so the global pointer is gone before the
    // sink it points to.
    ~Fixture() { setLogSink(nullptr); }

    // Returns the reference with its concrete type, so a test can set hooks and flags on a module
    // that is already registered.
    SharedRef<TestModule> add(const std::string& name)
    {
        SharedRef<TestModule> module(new TestModule(name, journal));
        manager.addModule(module);
        return module;
    }
    // "MainMenu", which shuts the manager down in its frame `lastFrame`.
    SharedRef<TestModule> addMenuEndingAt(int lastFrame)
    {
        SharedRef<TestModule> menu = add("MainMenu");
        // Frame numbers start at 1, so addMenuEndingAt(2) gives two module frames. The shutdown
        // happens inside the last one, after its "frame" entry is written.
        menu->onFrame = [this, lastFrame](int frame) {
            if (frame == lastFrame)
                manager.shutdown();
        };
        return menu;
    }
    void runMenu()
    {
        manager.activate("MainMenu");
        manager.start();
    }
    // Entries of the journal that start with `prefix`.
    Journal only(const std::string& prefix) const
    {
        // Matches at the start of an entry only: "activate" does not pick up "deactivate
        // MainMenu", but "frame" picks up "frame cap reached" as well as "frame MainMenu".
        Journal result;
        for (const std::string& entry : journal)
            if (entry.compare(0, prefix.size(), prefix) == 0)
                result.push_back(entry);
        return result;
    }

    // The declaration order matters. The services and the driver hold references to the journal,
    // and the manager is given both of them, so it comes last and is destroyed first.
    Journal journal;
    RecordingSink sink;
    FakeServices services;
    FakeDriver driver;
    GameModuleManager manager;
};
}

TEST(GameModuleManager, registersAndLooksUpModulesByName)
{
    Fixture f;
    f.add("MainMenu");
    SharedRef<TestModule> strateg = f.add("StrategLevel");
    f.add("TacticLevel");
    EXPECT_EQ(f.manager.getModule("StrategLevel").get(), strateg.get());
    EXPECT_TRUE(f.manager.getModule("Editor").isNull());

    // A second module under a known name takes the place of the first, and its registration is
    // logged like any other.
    SharedRef<TestModule> replacement = f.add("StrategLevel");
    EXPECT_EQ(f.manager.getModule("StrategLevel").get(), replacement.get());
    EXPECT_EQ(f.sink.lines.back(), "1 GameModuleManager::addModule: Game module 'StrategLevel' registered");
}

// The flag is the module's own: being current in the manager does not set it.
TEST(GameModuleManager, flaggedActiveAnswersTheRegisteredModulesOwnFlag)
{
    Fixture f;
    // An unregistered name answers false here, whereas activate() throws for it.
    EXPECT_FALSE(f.manager.isModuleFlaggedActive("MainMenu"));
    SharedRef<TestModule> menu = f.add("MainMenu");
    SharedRef<TestModule> tactic = f.add("TacticLevel");
    tactic->activeFlag = true;
    f.manager.activate("MainMenu");
    EXPECT_FALSE(f.manager.isModuleFlaggedActive("MainMenu"));
    menu->activeFlag = true;
    EXPECT_TRUE(f.manager.isModuleFlaggedActive("MainMenu"));
    EXPECT_TRUE(f.manager.isModuleFlaggedActive("TacticLevel"));
    EXPECT_FALSE(f.manager.isModuleFlaggedActive("StrategLevel"));
}

TEST(GameModuleManager, startWithoutRequestReturnsAtOnceSilently)
{
    Fixture f;
    f.add("MainMenu");
    // Registering the module has already logged a line, which must not count against start().
    f.sink.lines.clear();
    f.manager.start();
    EXPECT_TRUE(f.journal.empty());
    EXPECT_TRUE(f.sink.lines.empty());
}

TEST(GameModuleManager, unknownModuleThrowsMinusOneAndKeepsCurrent)
{
    Fixture f;
    f.add("MainMenu");
    f.manager.activate("MainMenu");
    try
    {
        f.manager.activate("Editor");
        // Reached only when activate() returns normally. FAIL() then leaves the test before the
        // checks that follow.
        FAIL() << "no exception";
    }
    catch (const OgreExt::Exception& exception)
    {
        EXPECT_EQ(exception.getNumber(), -1);
        EXPECT_EQ(exception.getDescription(), "Game module 'Editor' is not found!");
    }
    // The failed request must not disturb the earlier one, so "MainMenu" is still the active name.
    EXPECT_EQ(f.manager.getActiveModuleName(), "MainMenu");
    EXPECT_EQ(f.sink.lines.back(), "3 ERROR: In function GameModuleManager::activate: Game module 'Editor' is not found!");
}

TEST(GameModuleManager, runsOneModuleUntilShutdown)
{
    Fixture f;
    f.addMenuEndingAt(2);
    f.runMenu();

    // In the second frame the module calls shutdown() but still returns true, so the particles get
    // their frame start. frameEnded() then finds no current module, adds no "particles end" and
    // stops the loop. The timers are removed before the module is deactivated.
    const Journal expected = {"video 1024 x 768 @ 32-bit colour",
                              "activate MainMenu",
                              "options",
                              "render",
                              "input",
                              "tracker",
                              "binder",
                              "transitions",
                              "media",
                              "gui timers running",
                              "frame MainMenu",
                              "particles",
                              "particles end",
                              "input",
                              "tracker",
                              "binder",
                              "transitions",
                              "media",
                              "gui timers running",
                              "frame MainMenu",
                              "particles",
                              "timers",
                              "deactivate MainMenu"};
    EXPECT_EQ(f.journal, expected);
    EXPECT_EQ(f.manager.getActiveModuleName(), "");
}

TEST(GameModuleManager, switchesModulesWithFixedModeBeforeEachActivation)
{
    Fixture f;
    SharedRef<TestModule> menu = f.add("MainMenu");
    SharedRef<TestModule> tactic = f.add("TacticLevel");
    menu->onFrame = [&](int frame) {
        if (frame == 1)
            menu->deactivateOnNextFrame("TacticLevel");
    };
    tactic->onFrame = [&](int frame) {
        if (frame == 1)
            tactic->deactivateOnNextFrame("");   // back to the default module
    };
    int menuVisits = 0;
    // Wraps the hook set above; the copy in `inner` is taken before the assignment replaces it. On
    // the first visit menuVisits becomes 1 and `inner` requests TacticLevel. On the second it
    // becomes 2 and the manager is shut down, so the round trip ends.
    menu->onFrame = [&, inner = menu->onFrame](int frame) {
        if (frame == 1 && ++menuVisits == 2)
            f.manager.shutdown();
        else
            inner(frame);
    };
    f.manager.activate("MainMenu");
    f.manager.start();

    const Journal expected = {"video 1024 x 768 @ 32-bit colour", "activate MainMenu",   "deactivate MainMenu",
                              "video 1024 x 768 @ 32-bit colour", "activate TacticLevel", "deactivate TacticLevel",
                              "video 1024 x 768 @ 32-bit colour", "activate MainMenu",   "deactivate MainMenu"};
    Journal seen;
    // rfind with position 0 is a prefix test. Dropping the per-frame entries leaves just the order
    // of video mode, activation and deactivation.
    for (const std::string& entry : f.journal)
        if (entry.rfind("video", 0) == 0 || entry.rfind("activate", 0) == 0 || entry.rfind("deactivate", 0) == 0)
            seen.push_back(entry);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(f.only("frame cap").size(), 0u);
}

TEST(GameModuleManager, requestingTheRunningModuleRestartsIt)
{
    Fixture f;
    SharedRef<TestModule> menu = f.add("MainMenu");
    int activations = 0;
    menu->onFrame = [&](int) {
        // Each activation lasts a single frame here, because that frame either switches or shuts
        // down. Counting hook calls therefore counts activations.
        if (++activations == 1)
            menu->deactivateOnNextFrame("MainMenu");
        else
            f.manager.shutdown();
    };
    f.manager.activate("MainMenu");
    f.manager.start();
    EXPECT_EQ(f.only("activate"), (Journal{"activate MainMenu", "activate MainMenu"}));
    EXPECT_EQ(f.only("deactivate"), (Journal{"deactivate MainMenu", "deactivate MainMenu"}));
}

TEST(GameModuleManager, shutdownFromKeyBindingEndsFrameBeforeTheModuleRuns)
{
    Fixture f;
    f.add("MainMenu");
    f.services.onKeyBinder = [&] { f.manager.shutdown(); };
    f.manager.activate("MainMenu");
    f.manager.start();
    // The prefix also covers "frame cap reached", so this shows both that the module never ran and
    // that the loop ended early.
    EXPECT_TRUE(f.only("frame").empty());
    EXPECT_TRUE(f.only("transitions").empty());
    EXPECT_EQ(f.only("deactivate"), (Journal{"deactivate MainMenu"}));
}

TEST(GameModuleManager, shutdownFromAGuiTimerEndsFrameBeforeTheModuleRuns)
{
    Fixture f;
    f.add("MainMenu");
    f.services.onTimers = [&] { f.manager.shutdown(); };
    f.manager.activate("MainMenu");
    f.manager.start();
    // The timers run before the module in a frame, so one timer entry and no module entry place
    // the end between the two.
    EXPECT_EQ(f.only("gui timers").size(), 1u);
    EXPECT_TRUE(f.only("frame").empty());
    EXPECT_EQ(f.only("deactivate"), (Journal{"deactivate MainMenu"}));
}

TEST(GameModuleManager, noCurrentModuleEndsBothFrameCalls)
{
    Fixture f;
    Ogre::FrameEvent event{0.1f, 0.1f};
    EXPECT_FALSE(f.manager.frameStarted(event));
    EXPECT_FALSE(f.manager.frameEnded(event));
    // The frame is counted although both calls answered false, and the pair of calls counts once.
    EXPECT_EQ(f.manager.getFrameCount(), 1u);
}

TEST(GameModuleManager, pausedModuleHoldsParticlesButStillRunsItsFrame)
{
    Fixture f;
    SharedRef<TestModule> menu = f.addMenuEndingAt(2);
    // Holding the particles follows from paused(), as skipParticles() is not overridden here.
    // Input, media and the module's own frame go on.
    menu->isPaused = true;
    f.runMenu();
    EXPECT_TRUE(f.only("particles end").empty());
    EXPECT_EQ(f.only("particles held").size(), 1u);   // the second frame had no module left
    EXPECT_EQ(f.only("frame MainMenu").size(), 2u);
    EXPECT_EQ(f.only("media").size(), 2u);
    EXPECT_EQ(f.only("gui timers paused").size(), 2u);
}

TEST(GameModuleManager, aModuleThatCountsItsTimersItselfGetsNoTimerFrames)
{
    Fixture f;
    SharedRef<TestModule> menu = f.addMenuEndingAt(3);
    menu->ownTimers = true;
    f.runMenu();
    EXPECT_EQ(f.only("frame MainMenu").size(), 3u);
    // The prefix covers the paused and the running entry, so the service was not called in either
    // form.
    EXPECT_TRUE(f.only("gui timers").empty());
}

TEST(GameModuleManager, periodicCallbacksRunOnMultiplesOfTheirPeriod)
{
    Fixture f;
    CountingCallback everyFrame(1);
    CountingCallback everyTenth(10);
    f.manager.addPeriodicCallback(&everyFrame);
    f.manager.addPeriodicCallback(&everyTenth);
    // Adding the same callback again must not double its calls, which would give 10, 10, 20, 20.
    f.manager.addPeriodicCallback(&everyTenth);
    f.addMenuEndingAt(25);
    f.runMenu();
    EXPECT_EQ(everyFrame.frames.size(), 25u);
    // Of the frames 1 to 25 only 10 and 20 are multiples of ten. The callback does not run at the
    // start of the count.
    EXPECT_EQ(everyTenth.frames, (std::vector<std::uint32_t>{10, 20}));
}

TEST(GameModuleManager, removedCallbacksAreNotCalledAgain)
{
    Fixture f;
    CountingCallback first(1);
    CountingCallback second(1);
    CountingCallback addedAndRemoved(1);
    CountingCallback neverAdded(1);
    // Whichever of the two runs first removes the other during the pass.
    first.action = [&] { f.manager.removePeriodicCallback(&second); };
    // The order of the two within a pass is left open, so the checks use the smaller and the
    // larger count instead of naming a survivor.
    second.action = [&] { f.manager.removePeriodicCallback(&first); };
    f.manager.addPeriodicCallback(&first);
    f.manager.addPeriodicCallback(&second);
    f.manager.addPeriodicCallback(&addedAndRemoved);
    f.manager.removePeriodicCallback(&addedAndRemoved);
    // Removing a callback that was never added has to pass without effect.
    f.manager.removePeriodicCallback(&neverAdded);

    f.addMenuEndingAt(3);
    f.runMenu();

    // The one removed in the first pass never runs; the survivor runs every frame.
    EXPECT_EQ(std::min(first.frames.size(), second.frames.size()), 0u);
    EXPECT_EQ(std::max(first.frames.size(), second.frames.size()), 3u);
    EXPECT_TRUE(addedAndRemoved.frames.empty());
    EXPECT_TRUE(neverAdded.frames.empty());
}

TEST(GameModuleManager, callbackReaddedAfterRemovalKeepsRunning)
{
    Fixture f;
    CountingCallback callback(1);
    f.manager.addPeriodicCallback(&callback);
    f.manager.removePeriodicCallback(&callback);
    // The earlier removal must not cancel this later add, so both frames of the menu are counted.
    f.manager.addPeriodicCallback(&callback);
    f.addMenuEndingAt(2);
    f.runMenu();
    EXPECT_EQ(callback.frames.size(), 2u);
}

TEST(GameModuleManager, deviceEventsReachModulesInNameOrderThenParticles)
{
    Fixture f;
    f.add("TacticLevel");
    f.add("MainMenu");
    f.add("StrategLevel");
    // No module has been activated, so the event goes to all registered modules and not just to a
    // current one. They were added in another order than the names sort.
    f.manager._onDeviceLost();
    EXPECT_EQ(f.journal, (Journal{"lost MainMenu", "lost StrategLevel", "lost TacticLevel", "particles lost"}));
}

TEST(GameModuleManager, destructorReleasesModulesAndSingleton)
{
    Journal journal;
    FakeServices services(journal);
    FakeDriver driver(journal);
    const int before = TestModule::destroyed;
    {
        GameModuleManager manager(driver, services);
        EXPECT_EQ(GameModuleManager::getSingletonPtr(), &manager);
        // The manager ends up with the only reference to this module, so its destruction must
        // destroy the module too. Nothing calls start(), so the driver can do without its manager
        // pointer.
        manager.addModule(SharedRef<GameModule>(new TestModule("MainMenu", journal)));
        manager.activate("MainMenu");
    }
    EXPECT_EQ(TestModule::destroyed, before + 1);
    EXPECT_EQ(GameModuleManager::getSingletonPtr(), nullptr);
}
