#pragma once

#include "ObjectAttribute.h"

#include <array>
#include <cstdint>
#include <string>

namespace Ogre
{
class OverlayElement;
}

// A pool of people by kind and experience level, with the pool's mood and
// experience figures: a base's people, a unit's crew, the men a battle or a
// window moves between holders.  A plain value owned by its holder.  Main
// thread only.
class SLMen
{
public:
    static constexpr int KINDS = 4;    // Seamen, Pilots, Soldiers, Engineers
    static constexpr int LEVELS = 5;   // Recruit, Prepared, BattleHardened, Veteran, Elite
    using Cells = std::array<std::array<std::int32_t, LEVELS>, KINDS>;

    // Empty; the mood is 0.4, 0.5 or 0.6 by a draw of the strategic stream.
    SLMen();
    // Empty with the given mood (kept between 0.01 and 1), drawing nothing:
    // for pools that must not move the campaign's random future.
    explicit SLMen(float mood);

    // Kind and level indices outside the tables throw std::out_of_range.
    static const std::string& getKindName(int kind);
    // "Seamen" 0, "Soldiers" 2, "Engineers" 3, any other name 1.
    static int getKindIndex(const std::string& name);
    static const std::string& getLevelName(int level);
    // "Theory" 0, "Shooting" 1, "Hard" 2; any other name 0.
    static int getTrainingIndex(const std::string& name);
    // Empty for an index outside the three trainings.
    static std::string getTrainingName(int index);

    std::int32_t getMen(int kind, int level) const { return mPeople.at(kind).at(level); }
    std::int32_t getKindCount(int kind) const { return mTotalInKind.at(kind); }
    std::int32_t getTotal() const { return mTotal; }
    float getMood() const { return mMood; }
    float getExpModificator() const { return mExpModificator; }
    void setExpModificator(float value) { mExpModificator = value; }
    float getCommonExp() const { return mCommonExp; }
    float getCommonExpInKind(int kind) const { return mCommonExpInKind.at(kind); }
    // The experience points of every kind added up, not their mean.
    float getExperienceTotal() const;
    std::int32_t getTotalInKind(int kind) const { return getKindCount(kind); }

    // Both keep the mood between 0.01 and 1.
    void setMood(float mood);
    void addMood(float amount);

    // The pool's mood becomes the count-weighted mean of both moods.
    void addMen(int kind, int level, std::int32_t count, float mood);
    void add(const SLMen& other);
    // A negative count is refused with an error; returns the men removed.
    std::int32_t removeMen(int kind, int level, std::int32_t count, bool recompute);
    std::int32_t remove(const SLMen& other);
    // Recruits leave first.
    std::int32_t removeFromKind(int kind, std::int32_t count, bool recompute);
    // The level the man left, or -1 when the kind has none.
    int removeOneMan(int kind);
    // Elite move first; returns the men moved.
    std::int32_t transfer(SLMen& source, int kind, std::int32_t count);
    // Removes the rounded share of every cell (1 or more empties).
    void scale(float share);
    void scaleKind(int kind, float share);
    // Raises a mood below 0.8 by a tenth per hour, up to 0.8; false when it
    // was already 0.8 or more.
    bool rest(double hours);
    // Some level that holds men has a non-zero rate for the training in the
    // game parameters' "Training" (a missing rate counts as 0).
    bool canTrain(const std::string& training) const;

    // Raises men of the kinds with Recruits (for "Hard" also Prepared men)
    // by the training's hourly rates: Prepared men first, then Recruits.
    // True while some kind still has men that training can raise.
    bool trainStep(const std::string& training, double hours);
    // A day's building work of `work` units raises the engineers: the share
    // of the work per engineer times each level's "Training" rate
    // ("<Level>.Building", percent), Veterans first so that nobody rises two
    // levels.  A pool without engineers does not change.
    void gainBuildingExperience(std::int32_t work, float factor);
    // Per man and day, from the game parameters' "TrainingExpenses"; column
    // 0 money, 1 oil, 2 ammunition.  0 for anything unknown.
    static float getTrainingExpense(int training, int kind, int column);

    // Raises `percent` of a level (truncated) one level, keeping the mood;
    // Elite rise no further.
    void promoteShare(int kind, int from, float percent);
    // Hours until the training has nothing more to raise, stepping a copy
    // of the pool; 0 for an unknown training.
    float estimateTrainingTime(int training) const;
    // A battle raises each level by its "<Level>.Battle" rate, Veterans
    // first so that nobody rises two levels.
    void gainBattleExperience();

    // The kind's men weighted by the landing skill of their level.
    std::int32_t getLandingStrength(int kind) const;
    // This pool's men of `kind` land against the defenders' soldiers.  Each
    // level of either side meets the smaller of the two strengths (or a
    // positive cap below it), Recruits first, and loses the men that took.
    // Neither pool's experience is recomputed.
    void landingFight(int kind, SLMen& defenders, std::int32_t cap);
    // Losses at random cells of the synchronised stream.
    void removeRandomMen(std::int32_t count);

    // Draws the kind's level shares into the bar's children "/Recruits" …
    // "/Elite": each as wide as its whole percent and placed after the one
    // before, 2 pixels in.  A share of 1 % is drawn 2 wide to stay visible.
    void showLevelBar(int kind, Ogre::OverlayElement* bar) const;

    void updateExperience();
    // The level-weighted experience of the kind plus the bonus, at most 1.
    float getExperience(int kind) const;
    // The mean over the kinds that have any experience.
    float getAverageExperience() const;

    // Writes the object "Men" under `section`.
    bool save(const ObjectAttributeRef& section) const;
    // False when "Men" or its "People" is missing.
    bool load(const ObjectAttributeRef& section);

private:
    void promote(int kind, int from, const std::string& training, double hours);
    void loseLanded(int kind, int level, float skill, std::int32_t& strength, std::int32_t fought);
    void readCounts(const ObjectAttributeRef& men);
    bool readPeople(const ObjectAttributeRef& men);

    Cells mPeople{};
    std::array<std::int32_t, KINDS> mTotalInKind{};
    std::int32_t mTotal = 0;
    float mMood = 0.5f;
    float mExpModificator = 0.0f;
    float mCommonExp = 0.0f;
    std::array<float, KINDS> mCommonExpInKind{};
};
