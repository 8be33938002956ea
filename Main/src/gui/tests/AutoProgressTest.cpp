/*
 * Checks how a progress bar is paced by the step times of an earlier run. A recording pass writes
 * each step's share of the total time to an XML file, and a later pass of the same name moves the
 * bar to those shares. The tests replace the clock and the bar with a Pacing object, so that times
 * are exact and positions can be compared. They also cover runs that have no usable record or
 * outgrow the one they have.
 */
#include "AutoProgress.h"

#include "QMCC.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// A clock the test sets and the positions the bar was given.
struct Pacing
{
    // Starts away from zero, so a step time that was not taken relative to the run's start would
    // give wrong fractions.
    std::uint32_t now = 5000;
    std::vector<float> positions;
    AutoProgress::Clock clock() { return [this] { return now; }; }
    AutoProgress::ProgressSink sink() { return [this](float p) { positions.push_back(p); }; }
};

// The two marker texts let a failed comparison show whether the file or just the run is absent.
std::string storedText(const std::string& path, const std::string& run)
{
    const AttributeRef tree = loadTree(path);
    if (!tree)
        return "<no file>";
    const AttributeRef child = ObjectAttributeRef(tree)->getChild(run);
    return child ? child->toString() : "<no run>";
}

// Step times are offsets from the start of the run, and the last one is the total that the others
// are divided by.
void recordRun(const std::string& path, const std::string& run, const std::vector<std::uint32_t>& stepTimes)
{
    Pacing pacing;
    AutoProgress progress(path, pacing.clock(), pacing.sink());
    progress.beginProgress(run, true);
    const std::uint32_t start = pacing.now;
    for (std::uint32_t t : stepTimes)
    {
        pacing.now = start + t;
        progress.step();
    }
    progress.saveStepTimes();
    EXPECT_TRUE(pacing.positions.empty());   // a recording pass never moves the bar
}
}

TEST(AutoProgress, recordedFractionsPaceTheNextRun)
{
    ScriptTestEnvironment env;
    const std::string path = env.path("AutoProgress.xml");
    recordRun(path, "SLFirstStart", {100, 300, 1000});
    // The total is 1000, so the shares are 100 / 1000, 300 / 1000 and 1000 / 1000, each followed
    // by an underscore.
    EXPECT_EQ("0.1_0.3_1_", storedText(path, "SLFirstStart"));

    env.log.lines.clear();   // the first pass found no file yet
    Pacing pacing;
    AutoProgress progress(path, pacing.clock(), pacing.sink());
    // The object inside recordRun() is gone by now, so the singleton pointer has to name this one.
    EXPECT_EQ(&progress, AutoProgress::getSingletonPtr());
    progress.beginProgress("SLFirstStart", false);
    EXPECT_FALSE(progress.isRecording());
    // The clock stands still here, which shows that the positions come from the stored shares and
    // not from elapsed time.
    for (int i = 0; i < 3; ++i)
        progress.step();
    EXPECT_EQ((std::vector<float>{0.1f, 0.3f, 1.0f}), pacing.positions);
    EXPECT_TRUE(env.log.lines.empty());
}

TEST(AutoProgress, recordingKeepsOtherRunsOfTheFile)
{
    ScriptTestEnvironment env;
    const std::string path = env.path("AutoProgress.xml");
    recordRun(path, "A", {10, 20});
    recordRun(path, "B", {50, 100});
    recordRun(path, "A", {1, 4});
    // The second recording of A replaced its first: 1 / 4 = 0.25, where 10 / 20 would have given
    // 0.5.
    EXPECT_EQ("0.25_1_", storedText(path, "A"));
    EXPECT_EQ("0.5_1_", storedText(path, "B"));
}

TEST(AutoProgress, runLongerThanItsStoredStepsFillsTheBarAndIsRecordedAnew)
{
    ScriptTestEnvironment env;
    const std::string path = env.path("AutoProgress.xml");
    recordRun(path, "Run", {100, 300, 1000});
    Pacing pacing;
    AutoProgress progress(path, pacing.clock(), pacing.sink());
    progress.beginProgress("Run", false);
    const std::uint32_t start = pacing.now;
    // Five steps run against three stored ones, so the fourth and fifth have no share of their own
    // and hold the bar at 1.
    for (std::uint32_t t : {100u, 200u, 300u, 400u, 500u})
    {
        pacing.now = start + t;
        progress.step();
    }
    EXPECT_EQ((std::vector<float>{0.1f, 0.3f, 1.0f, 1.0f, 1.0f}), pacing.positions);
    // Two steps are surplus, but the warning is logged once per run.
    EXPECT_EQ(1, std::count_if(env.log.lines.begin(), env.log.lines.end(),
                               [](const std::string& l) { return l.find("more steps") != std::string::npos; }));
    progress.saveStepTimes();
    // The run began as playback, yet the times of all five steps were kept, including those before
    // the overrun: 100 / 500 = 0.2 up to 500 / 500 = 1.
    EXPECT_EQ("0.2_0.4_0.6_0.8_1_", storedText(path, "Run"));
    ASSERT_TRUE(progress.getStepFractions("Run"));
    EXPECT_EQ(5u, progress.getStepFractions("Run")->size());
}

TEST(AutoProgress, runWithoutStoredStepsIsRecordedInsteadOfFailing)
{
    struct Case { const char* name; const char* fileText; };
    const Case cases[] = {
        {"no file", nullptr},
        {"other run only", "<All><object name='SLAutoProgress'><string name='Other' value='0.5_1_'/></object></All>"},
        {"step that is no number",
         "<All><object name='SLAutoProgress'><string name='Run' value='0.5_x_1_'/></object></All>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that no log line of an earlier case can satisfy the check
        // below.
        ScriptTestEnvironment env;
        const std::string path = env.path("AutoProgress.xml");
        if (c.fileText)
            env.writeFile("AutoProgress.xml", c.fileText);
        Pacing pacing;
        AutoProgress progress(path, pacing.clock(), pacing.sink());
        EXPECT_NO_THROW(progress.beginProgress("Run", false));
        EXPECT_TRUE(progress.isRecording());
        EXPECT_TRUE(env.log.contains("recording it instead"));
        pacing.now += 40;
        progress.step();
        pacing.now += 40;
        progress.step();
        progress.saveStepTimes();
        // Steps at 40 and 80 of a total of 80 give 0.5 and 1.
        EXPECT_EQ("0.5_1_", storedText(path, "Run"));
    }
}

TEST(AutoProgress, savingWithoutAUsableRecordingWritesNothingOrFullSteps)
{
    ScriptTestEnvironment env;
    const std::string path = env.path("AutoProgress.xml");
    Pacing pacing;
    AutoProgress progress(path, pacing.clock(), pacing.sink());
    progress.saveStepTimes();   // not recording
    progress.beginProgress("Empty", true);
    progress.saveStepTimes();   // no step
    EXPECT_FALSE(std::filesystem::exists(path));

    progress.beginProgress("Instant", true);
    progress.step();
    progress.step();            // every step in the run's first millisecond
    progress.saveStepTimes();
    // The clock never moved, so the total is 0. Each step is expected as a full 1 instead of the
    // result of dividing by zero.
    EXPECT_EQ("1_1_", storedText(path, "Instant"));
}
