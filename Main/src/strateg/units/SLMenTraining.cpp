#include "SLMen.h"

#include "Log.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "TreeValues.h"

#include <array>
#include <cmath>

namespace
{
constexpr int TRAINING_RECRUIT = 0;
constexpr int TRAINING_PREPARED = 1;

bool kindTakesPart(const SLMen& men, int kind, bool hard)
{
    return men.getMen(kind, TRAINING_RECRUIT) > 0 || (hard && men.getMen(kind, TRAINING_PREPARED) > 0);
}

std::int32_t trainingRate(const std::string& level, const std::string& training)
{
    const ObjectAttributeRef rates = getChildObject(SLLevelHost::get()->getGameParams(), "Training", false);
    return getIntAttribute(getChildObject(rates, level, false), training, 0);
}
}

float SLMen::getTrainingExpense(int training, int kind, int column)
{
    static const std::array<const char*, 3> columns = {"Money", "Oil", "Ammo"};
    const std::string trainingName = getTrainingName(training);
    if (trainingName.empty() || column < 0 || column >= static_cast<int>(columns.size()) || kind < 0 || kind >= KINDS)
        return 0.0f;
    const ObjectAttributeRef table = getChildObject(SLLevelHost::get()->getGameParams(), "TrainingExpenses", false);
    const ObjectAttributeRef row = getChildObject(table, trainingName + "_" + getKindName(kind), false);
    return getFloatAttribute(row, columns[column], 0.0f);
}

void SLMen::promote(int kind, int from, const std::string& training, double hours)
{
    const std::int32_t rate = trainingRate(getLevelName(from), training);
    const double share = static_cast<double>(rate) * hours * 0.01;
    const std::int32_t present = mPeople[kind][from];
    std::int32_t count = static_cast<std::int32_t>(static_cast<double>(present) * share);
    // A slow rate still raises one man a step rather than nobody ever.
    if (count == 0 && present > 0 && rate > 0)
        count = 1;
    const std::int32_t removed = removeMen(kind, from, count, true);
    addMen(kind, from + 1, removed, mMood);
}

bool SLMen::trainStep(const std::string& training, double hours)
{
    const bool hard = training == "Hard";
    bool more = false;
    for (int kind = 0; kind < KINDS; ++kind)
    {
        if (!kindTakesPart(*this, kind, hard))
            continue;
        // Prepared men first, so that nobody rises two levels at once.
        promote(kind, TRAINING_PREPARED, training, hours);
        promote(kind, TRAINING_RECRUIT, training, hours);
        more = more || kindTakesPart(*this, kind, hard);
    }
    return more;
}

void SLMen::promoteShare(int kind, int from, float percent)
{
    if (from >= LEVELS - 1)
        return;
    const float cell = static_cast<float>(mPeople.at(kind).at(from));
    const std::int32_t count = static_cast<std::int32_t>(cell * percent * 0.01f);
    const std::int32_t removed = removeMen(kind, from, count, true);
    addMen(kind, from + 1, removed, mMood);
}

float SLMen::estimateTrainingTime(int training) const
{
    static const std::array<double, 3> steps = {50.0 / 60.0, 100.0 / 60.0, 200.0 / 60.0};
    // A zero rate would keep the men waiting for ever; a bound on the steps
    // keeps the estimate finite and says which training has it.
    constexpr int MAX_STEPS = 10000;
    const std::string name = getTrainingName(training);
    if (name.empty())
        return 0.0f;
    const double step = steps[std::size_t(training)];
    // A copy rather than a new pool: a new pool draws its mood from the
    // strategic stream, and a window asking for an estimate must not move
    // the game's draws.  The counts train alike either way.
    SLMen copy = *this;
    // Summed in double: ten thousand float steps would drift by a step.
    double hours = step;
    for (int done = 1; copy.trainStep(name, step); ++done)
    {
        if (done >= MAX_STEPS)
        {
            logWarning("SLMen::estimateTrainingTime", "training '" + name + "' raises nobody; the estimate stops");
            break;
        }
        hours += step;
    }
    return static_cast<float>(hours);
}

void SLMen::gainBattleExperience()
{
    for (int kind = 0; kind < KINDS; ++kind)
        for (int level = LEVELS - 2; level >= 0; --level)
            promoteShare(kind, level, static_cast<float>(trainingRate(getLevelName(level), "Battle")));
}

void SLMen::gainBuildingExperience(std::int32_t work, float factor)
{
    constexpr int ENGINEERS = 3;
    const std::int32_t engineers = getKindCount(ENGINEERS);
    if (engineers <= 0)
        return;
    const float share = static_cast<float>(work) * factor / 30.0f / static_cast<float>(engineers);
    for (int level = LEVELS - 2; level >= 0; --level)
    {
        const std::int32_t rate = trainingRate(getLevelName(level), "Building");
        promoteShare(ENGINEERS, level, static_cast<float>(rate) * share);
    }
}
