/*
 * Moves the loading screen's progress bar by how long each step of a named run took before. Stored
 * runs are read on construction as fractions of the total time. Between beginProgress and
 * saveStepTimes, each step notes its time and, for a known run, sends the stored fraction to the
 * sink. A run that is unknown or has outgrown its stored steps is recorded, and saveStepTimes
 * writes it back.
 */
#include "AutoProgress.h"
#include "ValueText.h"

#include "LoadingScreen.h"
#include "Log.h"
#include "QMCC.h"

#include <OgreStringConverter.h>

#include <chrono>
#include <cmath>

namespace
{
AutoProgress* gAutoProgress = nullptr;

// The cast wraps about every 49.7 days; the unsigned subtraction in step still gives the right
// difference across a wrap.
std::uint32_t steadyMilliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// "0.1_0.3_1_": the pieces between "_"; false when one is not a number.
bool parseFractions(const std::string& text, std::vector<float>& fractions)
{
    // On failure the pieces parsed so far stay in `fractions`, so the caller must discard it.
    for (const std::string& piece : splitList(text))
    {
        if (!Ogre::StringConverter::isNumber(piece))
            return false;
        fractions.push_back(Ogre::StringConverter::parseReal(piece));
    }
    return true;
}
}

AutoProgress::AutoProgress(const std::string& path, Clock clock, ProgressSink sink)
    : mPath(path), mClock(std::move(clock)), mSink(std::move(sink))
{
    gAutoProgress = this;
    if (!mClock)
        mClock = steadyMilliseconds;
    if (!mSink)
        mSink = [](float position) { setSplashProgress(position, false, false); };
    loadStepTimes();
}

AutoProgress::~AutoProgress()
{
    // An older instance destroyed after a newer one was built must not clear the newer one's
    // pointer.
    if (gAutoProgress == this)
        gAutoProgress = nullptr;
}

AutoProgress* AutoProgress::getSingletonPtr()
{
    return gAutoProgress;
}

void AutoProgress::loadStepTimes()
{
    const AttributeRef tree = loadTree(mPath);
    if (!tree)
        return;
    if (tree->typeCode() != ATTR_OBJECT)
    {
        logWarning("AutoProgress::loadStepTimes", "'" + mPath + "' holds no object; no stored runs");
        return;
    }
    const ObjectAttributeRef root(tree);
    for (auto it = root->childrenBegin(); it != root->childrenEnd(); ++it)
    {
        std::vector<float> fractions;
        if (!parseFractions(it->second->toString(), fractions))
        {
            logWarning("AutoProgress::loadStepTimes",
                       "run '" + it->first + "' of '" + mPath + "' has a step that is no number; ignored");
            continue;
        }
        mRuns[it->first] = fractions;
    }
}

const std::vector<float>* AutoProgress::getStepFractions(const std::string& runName) const
{
    const auto it = mRuns.find(runName);
    return it == mRuns.end() ? nullptr : &it->second;
}

void AutoProgress::startRecording()
{
    mTimes.clear();
    mStartTime = mClock();
}

void AutoProgress::beginProgress(const std::string& runName, bool record)
{
    mRunName = runName;
    mStepIndex = 0;
    mRecording = record;
    mReplaceStored = false;
    if (!record && !getStepFractions(runName))
    {
        logWarning("AutoProgress::beginProgress",
                   "no stored steps for run '" + runName + "' in '" + mPath + "'; recording it instead");
        mRecording = true;
    }
    startRecording();
}

void AutoProgress::step()
{
    // Times are noted during replay too, so a run that outgrows its stored steps can be saved
    // whole, from its first step.
    mTimes.push_back(mClock() - mStartTime);
    // A plain recording has no fractions to show and leaves the sink alone.
    if (mRecording && !mReplaceStored)
        return;
    const std::vector<float>* fractions = getStepFractions(mRunName);
    // Past the stored steps the bar stays full: with two fractions stored, the third step warns
    // and sends 1, and the fourth sends 1 without another warning.
    float position = 1.0f;
    if (fractions && mStepIndex < fractions->size())
        position = (*fractions)[mStepIndex++];
    else if (!mRecording)
    {
        logWarning("AutoProgress::step", "run '" + mRunName + "' has more steps than the "
                   + std::to_string(fractions ? fractions->size() : 0) + " stored; recording it anew");
        mRecording = true;
        mReplaceStored = true;
    }
    mSink(position);
}

void AutoProgress::saveStepTimes()
{
    if (!mRecording)
        return;
    // Cleared first, so a second call writes nothing.
    mRecording = false;
    if (mTimes.empty())
    {
        logWarning("AutoProgress::saveStepTimes", "run '" + mRunName + "' has no steps; nothing written");
        return;
    }
    // The file is read again so that its other runs survive the write.
    const AttributeRef tree = loadTree(mPath);
    ObjectAttributeRef root = tree && tree->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(tree)
                                                                      : makeObjectAttribute("SLAutoProgress");
    // All steps within one millisecond: the run is over as soon as it starts.
    const std::uint32_t total = mTimes.back();
    // Steps at 200, 500 and 1000 ms become "0.2_0.5_1_"; with a total of 0 each step becomes 1,
    // which avoids the division.
    const float scale = total == 0 ? 0.0f : 1.0f / static_cast<float>(total);
    std::vector<float> fractions;
    std::string text;
    for (std::uint32_t t : mTimes)
    {
        const float fraction = total == 0 ? 1.0f : static_cast<float>(t) * scale;
        fractions.push_back(fraction);
        text += Ogre::StringConverter::toString(fraction) + "_";
    }
    // A run already known keeps its fractions for the rest of the program's
    // run, unless it was recorded because they fell short.
    if (mReplaceStored || !getStepFractions(mRunName))
        mRuns[mRunName] = fractions;
    mReplaceStored = false;
    root->removeChild(mRunName);
    root->addChild(AttributeRef(new StringAttribute(mRunName, text)));
    if (!QMCC::saveTree(mPath, root))
        logWarning("AutoProgress::saveStepTimes", "cannot write '" + mPath + "'");
}
