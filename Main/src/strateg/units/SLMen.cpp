/*
 * Keeps a pool of men as a grid of counts, kind by level, beside running totals per kind and
 * overall, and derives experience figures from it. Of the methods below, only addMen, removeMen
 * and the loading code write cells; adding, removing, moving and scaling all go through the first
 * two, which shift the totals in step. The experience figures are cached: updateExperience
 * rebuilds them from cells, mood and modifier, so a change made without that call leaves them as
 * they were. Saving and loading carry cells, totals and cached figures as stored.
 */
#include "SLMen.h"

#include "Log.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLRandom.h"
#include "StringUtils.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <OgreStringConverter.h>

#include <algorithm>
#include <cmath>

namespace
{
// The order is the kind index used for the cells, the saved rows and the fixed numbers in
// getKindIndex, so all of them must change together.
const std::array<std::string, SLMen::KINDS> MEN_KIND_NAMES = {"Seamen", "Pilots", "Soldiers", "Engineers"};
// The names double as keys under "Training" in the game parameters, and the index also serves as
// the weight in the experience sums, so the order must rise with skill.
const std::array<std::string, SLMen::LEVELS> MEN_LEVEL_NAMES = {"Recruit", "Prepared", "BattleHardened", "Veteran",
                                                                 "Elite"};

// The argument order matters for NaN: max keeps its first argument when the comparison fails, so
// NaN ends as 0.01.
float clampMood(float mood)
{
    return std::min(1.0f, std::max(0.01f, mood));
}

// Rows are saved with "_" after each number, as in "3_0_1_0_2_". Ogre's split adds no empty piece
// for the last mark, so a piece's position is its kind or level.
std::vector<std::string> menPieces(const std::string& text)
{
    return Ogre::StringUtil::split(text, "_");
}
}

SLMen::SLMen() : mMood(0.4f + 0.1f * float(slRandom() % 3))
{
}

SLMen::SLMen(float mood) : mMood(clampMood(mood))
{
}

const std::string& SLMen::getKindName(int kind)
{
    return MEN_KIND_NAMES.at(kind);
}

int SLMen::getKindIndex(const std::string& name)
{
    if (name == "Seamen")
        return 0;
    if (name == "Soldiers")
        return 2;
    if (name == "Engineers")
        return 3;
    return 1;
}

const std::string& SLMen::getLevelName(int level)
{
    return MEN_LEVEL_NAMES.at(level);
}

// An unknown name shares index 0 with "Theory", so a caller cannot tell the two apart by the
// result.
int SLMen::getTrainingIndex(const std::string& name)
{
    if (name == "Shooting")
        return 1;
    if (name == "Hard")
        return 2;
    return 0;
}

std::string SLMen::getTrainingName(int index)
{
    static const std::array<const char*, 3> names = {"Theory", "Shooting", "Hard"};
    return index >= 0 && index < int(names.size()) ? names[std::size_t(index)] : "";
}

bool SLMen::canTrain(const std::string& training) const
{
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    const ObjectAttributeRef rates = params ? getChildObject(params, "Training", false) : ObjectAttributeRef();
    if (!rates)
        return false;
    for (int kind = 0; kind < KINDS; ++kind)
    {
        if (mTotalInKind[kind] == 0)
            continue;
        // The count is tested before the rate, so only levels that hold men are looked up; one
        // non-zero rate is enough.
        for (int level = 0; level < LEVELS; ++level)
            if (mPeople[kind][level] > 0
                && getIntAttribute(getChildObject(rates, MEN_LEVEL_NAMES[level], false), training, 0) != 0)
                return true;
    }
    return false;
}

void SLMen::setMood(float mood)
{
    mMood = clampMood(mood);
}

void SLMen::addMood(float amount)
{
    mMood = clampMood(mMood + amount);
}

void SLMen::addMen(int kind, int level, std::int32_t count, float mood)
{
    if (count <= 0)
        return;
    std::int32_t& cell = mPeople.at(kind).at(level);
    // Must run before mTotal grows, because it weighs the old men against the new. 30 men at 0.4
    // joined by 10 at 0.8 give (12 + 8) / 40 = 0.5. The early return keeps the divisor above zero
    // for an empty pool.
    mMood = (float(mTotal) * mMood + float(count) * mood) / float(mTotal + count);
    cell += count;
    mTotalInKind[kind] += count;
    mTotal += count;
    updateExperience();
}

void SLMen::add(const SLMen& other)
{
    if (other.mTotal <= 0)
        return;
    // Blended before the loop, since addMen raises mTotal and already uses the modifier when it
    // recomputes the experience.
    mExpModificator = (float(other.mTotal) * other.mExpModificator + float(mTotal) * mExpModificator)
                      / float(other.mTotal + mTotal);
    for (int kind = 0; kind < KINDS; ++kind)
        for (int level = 0; level < LEVELS; ++level)
            addMen(kind, level, other.mPeople[kind][level], other.mMood);
}

std::int32_t SLMen::removeMen(int kind, int level, std::int32_t count, bool recompute)
{
    std::int32_t& cell = mPeople.at(kind).at(level);
    if (count < 0)
    {
        logError("SLMen::removeMen", "SLMen::removeMen");
        return 0;
    }
    if (count == 0)
        return 0;
    // Asking for more men than the cell holds empties it, so neither cell nor totals are driven
    // below zero; callers must use the returned number.
    const std::int32_t removed = std::min(count, cell);
    cell -= removed;
    mTotalInKind[kind] -= removed;
    mTotal -= removed;
    if (recompute)
        updateExperience();
    return removed;
}

// Takes out up to the other pool's count in each cell, so the result can be smaller than that
// pool's total. The cached experience stays as it was until updateExperience runs.
std::int32_t SLMen::remove(const SLMen& other)
{
    std::int32_t removed = 0;
    for (int kind = 0; kind < KINDS; ++kind)
        for (int level = 0; level < LEVELS; ++level)
            removed += removeMen(kind, level, other.mPeople[kind][level], false);
    return removed;
}

std::int32_t SLMen::removeFromKind(int kind, std::int32_t count, bool recompute)
{
    std::int32_t removed = 0;
    // Stopping once the count is met keeps count - removed positive, which removeMen requires.
    // Taking 6 from 4 Recruits and 5 Prepared removes 4, then 2.
    for (int level = 0; level < LEVELS && removed < count; ++level)
        removed += removeMen(kind, level, count - removed, false);
    if (recompute)
        updateExperience();
    return removed;
}

int SLMen::removeOneMan(int kind)
{
    for (int level = 0; level < LEVELS; ++level)
        if (mPeople.at(kind)[level] > 0)
        {
            removeMen(kind, level, 1, true);
            return level;
        }
    return -1;
}

std::int32_t SLMen::transfer(SLMen& source, int kind, std::int32_t count)
{
    std::int32_t moved = 0;
    for (int level = LEVELS - 1; level >= 0 && moved < count; --level)
    {
        // Removing men leaves the source's mood alone, so each batch arrives with the same mood.
        // Moving 5 from 2 Elite and 4 Veterans takes 2, then 3. The experience modifier does not
        // travel with them.
        const std::int32_t taken = source.removeMen(kind, level, count - moved, true);
        addMen(kind, level, taken, source.mMood);
        moved += taken;
    }
    return moved;
}

void SLMen::scale(float share)
{
    for (int kind = 0; kind < KINDS; ++kind)
        scaleKind(kind, share);
}

void SLMen::scaleKind(int kind, float share)
{
    for (int level = 0; level < LEVELS; ++level)
    {
        // Adding a half before truncating rounds to the nearest man: half of 3 gives 1.5 + 0.5 = 2
        // removed. A share above 1 asks for more than is there, and removeMen caps it.
        const float wanted = share * float(mPeople.at(kind)[level]) + 0.5f;
        removeMen(kind, level, static_cast<std::int32_t>(wanted), true);
    }
}

bool SLMen::rest(double hours)
{
    if (mMood >= 0.8f)
        return false;
    // Two hours from 0.75 would give 0.95 and stop at 0.8. The cached experience is not refreshed
    // here.
    mMood = std::min(0.8f, static_cast<float>(mMood + hours * 0.1));
    return true;
}

void SLMen::updateExperience()
{
    mCommonExp = 0.0f;
    mCommonExpInKind.fill(0.0f);
    if (mTotal == 0)
        return;
    // A mood of 0.5 is neutral: 0.3 - 0.3 + 1 leaves a factor of 1 plus the modifier. A mood of 1
    // adds 0.3.
    const float factor = mMood * 0.6f - 0.3f + (mExpModificator + 1.0f);
    for (int kind = 0; kind < KINDS; ++kind)
    {
        float sum = 0.0f;
        for (int level = 0; level < LEVELS; ++level)
            sum += float(mPeople[kind][level]) * float(level + 1);
        const float experience = factor * sum;
        mCommonExp += experience;
        // The pool figure gathers undivided sums, while the kind's figure is per man. At factor 1,
        // 10 Recruits and 10 Veterans give (10 + 40) / 20 = 2.5.
        mCommonExpInKind[kind] = mTotalInKind[kind] != 0 ? experience / float(mTotalInKind[kind]) : 0.0f;
    }
    mCommonExp /= float(mTotal);
}

float SLMen::getExperienceTotal() const
{
    // Adds the per-man figures, so the size of a kind does not weigh in.
    float total = 0.0f;
    for (float experience : mCommonExpInKind)
        total += experience;
    return total;
}

float SLMen::getExperience(int kind) const
{
    float weighted = 0.0f;
    std::int32_t count = 0;
    for (int level = 0; level < LEVELS; ++level)
    {
        // Recruits count 0 and Elite 1, in steps of a quarter; mood plays no part. Two Prepared
        // and two Veterans give (0.5 + 1.5) / 4 = 0.5 before the modifier.
        weighted += float(mPeople.at(kind)[level]) * 0.25f * float(level);
        count += mPeople[kind][level];
    }
    if (count == 0)
        return 0.0f;
    return std::min(1.0f, weighted / float(count) + mExpModificator);
}

bool SLMen::save(const ObjectAttributeRef& section) const
{
    if (!section)
        return false;
    // Empty kinds write no row, so a row from an earlier save would survive without this.
    section->removeChild("Men");
    const ObjectAttributeRef men = getChildObject(section, "Men", true);
    writeChildValue<IntegerAttribute>(men, "Total", mTotal);
    writeChildValue<FloatAttribute>(men, "Mood", mMood);
    writeChildValue<FloatAttribute>(men, "ExpModificator", mExpModificator);
    writeChildValue<FloatAttribute>(men, "CommonExp", mCommonExp);
    std::string totals;
    std::string experience;
    for (int kind = 0; kind < KINDS; ++kind)
    {
        totals += intToString(mTotalInKind[kind]) + "_";
        // Exact: the engineers' skill paces the building work, and a rounded
        // one would build at another pace after a load.
        experience += formatFloatExact(mCommonExpInKind[kind]) + "_";
    }
    writeChildValue<StringAttribute>(men, "TotalInKind", totals);
    writeChildValue<StringAttribute>(men, "CommonExpInKind", experience);
    const ObjectAttributeRef people = getChildObject(men, "People", true);
    for (int kind = 0; kind < KINDS; ++kind)
    {
        if (mTotalInKind[kind] <= 0)
            continue;
        std::string row;
        for (int level = 0; level < LEVELS; ++level)
            row += intToString(mPeople[kind][level]) + "_";
        writeChildValue<StringAttribute>(people, intToString(kind), row);
    }
    return true;
}

bool SLMen::load(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef men = section ? objectChild(section, "Men", false, "SLMen::load") : ObjectAttributeRef();
    if (!men)
        return false;
    // The counts come first because readPeople uses the kind totals to choose its rows. A false
    // result for missing "People" therefore comes after the counts have been replaced.
    readCounts(men);
    return readPeople(men);
}

void SLMen::readCounts(const ObjectAttributeRef& men)
{
    const char* function = "SLMen::load";
    mTotal = readChildValue<IntegerAttribute>(men, "Total", 0, false, function);
    mMood = static_cast<float>(readChildValue<FloatAttribute>(men, "Mood", mMood, false, function));
    mExpModificator = static_cast<float>(readChildValue<FloatAttribute>(men, "ExpModificator", 0.0, false, function));
    mCommonExp = static_cast<float>(readChildValue<FloatAttribute>(men, "CommonExp", 0.0, false, function));
    const std::vector<std::string> totals =
        menPieces(readChildValue<StringAttribute>(men, "TotalInKind", std::string(), false, function));
    if (totals.size() > std::size_t(KINDS))
        logWarning(function, "'TotalInKind' has more than four pieces; the rest are ignored");
    const std::size_t kinds = std::min(totals.size(), std::size_t(KINDS));
    for (std::size_t i = 0; i < kinds; ++i)
        mTotalInKind[i] = parseInt(totals[i]);
    if (!men->getChild("CommonExpInKind"))
        return;
    const std::vector<std::string> experience =
        menPieces(readChildValue<StringAttribute>(men, "CommonExpInKind", std::string(), false, function));
    for (std::size_t i = 0; i < kinds && i < experience.size(); ++i)
        mCommonExpInKind[i] = static_cast<float>(parseFloat(experience[i]));
}

bool SLMen::readPeople(const ObjectAttributeRef& men)
{
    const char* function = "SLMen::load";
    const ObjectAttributeRef people = objectChild(men, "People", false, function);
    if (!people)
        return false;
    for (int kind = 0; kind < KINDS; ++kind)
    {
        // Matches the test in save, which writes no row for such a kind; its cells keep their
        // present values.
        if (mTotalInKind[kind] <= 0)
            continue;
        const std::vector<std::string> row = menPieces(
            readChildValue<StringAttribute>(people, intToString(kind), std::string(), false, function));
        if (row.size() < std::size_t(LEVELS))
            logWarning(function, "the row of kind " + intToString(kind) + " has fewer than five counts");
        for (int level = 0; level < LEVELS; ++level)
            mPeople[kind][level] = std::size_t(level) < row.size() ? parseInt(row[level]) : 0;
    }
    return true;
}
