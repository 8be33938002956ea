#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Paces the loading screen's progress bar through a long loading run by time
// rather than by the number of its steps.  A recording pass measures each
// step's time from the run's start and stores the steps as fractions of the
// whole run in a small data-tree file ("SLAutoProgress": one string per run,
// each fraction followed by "_"); later runs set the bar to the stored
// fraction at each step.  The strategic level owns the one instance and
// drives its campaign creation through it.  Main thread only.
class AutoProgress
{
public:
    // Milliseconds of a monotonic clock; wraps like a 32-bit tick count.
    using Clock = std::function<std::uint32_t()>;
    // Receives the bar's new position, 0 to 1.
    using ProgressSink = std::function<void(float)>;

    // Becomes the current instance and reads the file (a missing file leaves
    // no runs).  Without a clock the steady clock is used; without a sink the
    // loading screen's bar is moved.
    explicit AutoProgress(const std::string& path, Clock clock = Clock(), ProgressSink sink = ProgressSink());
    ~AutoProgress();
    AutoProgress(const AutoProgress&) = delete;
    AutoProgress& operator=(const AutoProgress&) = delete;

    // Null when there is none.
    static AutoProgress* getSingletonPtr();

    // Starts a run.  A run played without stored fractions is recorded
    // instead (with a warning), so the loading it times goes on.
    void beginProgress(const std::string& runName, bool record);
    // Marks one step: recording, it keeps the time; playing, it moves the bar
    // to the step's stored fraction.  A played run with more steps than stored
    // fractions shows a full bar from then on and is recorded anew.
    void step();
    // Ends a recording pass and writes the run's fractions into the file; does
    // nothing when not recording.  A pass without steps writes nothing.
    void saveStepTimes();

    bool isRecording() const { return mRecording; }
    // Null for a run without stored fractions.
    const std::vector<float>* getStepFractions(const std::string& runName) const;

private:
    void loadStepTimes();
    void startRecording();

    std::string mPath;
    std::map<std::string, std::vector<float>> mRuns;
    std::string mRunName;
    std::size_t mStepIndex = 0;
    bool mRecording = false;
    // Played runs record too: a run that outgrows its stored fractions is
    // written again from these times.
    bool mReplaceStored = false;
    std::uint32_t mStartTime = 0;
    std::vector<std::uint32_t> mTimes;
    Clock mClock;
    ProgressSink mSink;
};
