#pragma once

#include "ObjectAttribute.h"
#include "SLEconomicResources.h"
#include "TextConvert.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class SLBase;
class SLPlayer;
class SLProduction;
class SLTechnology;

// A player's economy: the stock of money and raw materials, the stock at the
// last day boundary and the day's balance, the income of the current and the
// previous 30-day period with the strategy that follows from them, and two
// months of statistics rows (row 0 income, rows 2 to 9 spending).  Owned by
// its player; runs in the strategic minute step on the main thread.
class SLEconomist
{
public:
    static constexpr std::size_t STATISTICS_ROWS = 10;
    static constexpr const char* OFFENSIVE = "Offensive";
    static constexpr const char* DEFENCE = "Defence";
    using MonthRows = std::array<SLEconomicResources, STATISTICS_ROWS>;

    // `economics` is the player's "Economics" configuration (start amounts
    // "Income", "Iron", "Aluminium", "Oil"; a missing one counts 0, logged).
    // The profile's difficulty favours the player of the profile's nation.
    SLEconomist(SLPlayer& player, const ObjectAttributeRef& economics);
    ~SLEconomist();
    SLEconomist(const SLEconomist&) = delete;
    SLEconomist& operator=(const SLEconomist&) = delete;

    // Once zones and bases exist: for a new campaign the income estimate of
    // the home-country zones and the first daily balance; a loaded campaign
    // keeps what it saved.
    void init();
    // One strategic minute (`minute` is the minute counter).
    void update(std::uint32_t minute);
    void updateBalance();
    // Switches the strategy when the period's income moved by more than
    // `threshold` percent; starts the next period.
    void updateStrategy(float threshold);
    // Books an income (or, negative, a penalty) into the stock, the period's
    // income (truncated) and this month's row 0.
    void addStatistics(const std::string& name, float amount);
    // Null for a month other than 0 (previous) and 1 (current) or a row past
    // the last.
    SLEconomicResources* getMonthStatistics(std::int32_t month, std::size_t row);

    SLEconomicResources& getResources() { return mResources; }
    const SLEconomicResources& getResources() const { return mResources; }
    const SLEconomicResources& getDailyBalance() const { return mDailyBalance; }
    std::set<std::int32_t>& getHomeZones() { return mHomeZones; }
    const std::set<std::int32_t>& getHomeZones() const { return mHomeZones; }
    const std::string& getStrategy() const { return mStrategy; }
    std::int32_t getLastIncome() const { return mLastIncome; }
    std::int32_t getCurrentIncome() const { return mCurrentIncome; }
    void setIncomes(std::int32_t last, std::int32_t current)
    {
        mLastIncome = last;
        mCurrentIncome = current;
    }
    float getTimeCostFactor() const { return mTimeCostFactor; }

    // The player's modifications table, kept and saved by the unit manager.
    ObjectAttributeRef getModifications() const;
    // The table's object of a kind ("Ships"); null without one.
    ObjectAttributeRef getModificationKind(const std::string& kind) const;
    // Counts the devices of the modification's slots by "Table.Device".
    static void collectDevices(const ObjectAttributeRef& modification, std::map<std::string, std::int32_t>& counts);
    // Fills the table of a new campaign's player from the modification tree
    // (kinds "Ships", "Airplanes") and the game parameters' "Turrets",
    // "Probes" and "Ammos", then refreshes every availability.
    void buildModifications(const ObjectAttributeRef& editorTree);
    // Whether the path "Kind.Prototype.Modification" is in the table and the
    // technologies of its prototype and of its slots' devices are researched
    // (always in debug mode).
    bool isModificationAvailable(const std::string& path) const;
    void refreshAvailability(const std::string& kind);
    void refreshAllAvailability();
    void buildItemModifications(std::uint8_t country, const std::string& kind);
    // The newest available modification among the prototypes ("Ships.X");
    // empty when none.  Ties are drawn from the strategic stream.
    std::string chooseModification(const std::vector<std::string>& prototypes, bool checkYear,
                                   bool checkAiYear) const;
    // Appends the prototypes ("Ships.X") of the table's kind whose unit type
    // is `typeName`.  An unknown type or kind, or a prototype of the table
    // that the game parameters lack, is logged and appends nothing.
    void getTypedModifications(std::vector<std::string>& out, const std::string& kind,
                               const std::string& typeName) const;
    // False when an ammunition of the loadout ("Ammo" aside) is produced but
    // its modification is not available to the player.
    bool areAmmunitionsAvailable(const std::map<std::string, float>& loadout) const;

    // The units of each unit type (entry i for the type numbered i) that the
    // player wants under a strategy; the profile's children are named by the
    // type number and hold "Amount".
    void addWarProfile(const std::string& strategy, const ObjectAttributeRef& profile);
    // Empty for a strategy without a profile.
    const std::vector<std::int32_t>& getWarProfile(const std::string& strategy) const;
    // The computer player's purchases: the unit type it lacks most (against
    // the current strategy's profile, counting its formations' units and its
    // queued ships and aircraft) that it can build is ordered in batches of
    // up to 5.  At most one type per plan.
    void makePurchasePlan();
    // Cuts the order's "Quantity" so that its daily cost fits what the player
    // earned in the last day; false when a resource it needs earned nothing
    // or nothing of it is left to order.
    bool fitOrderToBalance(const ObjectAttributeRef& order) const;
    // The computer player's units take, without cost, the best modification
    // of their type that the player may build now.
    void aiMakeModificationsAfterResearchDone();
    // A player other than the local one, or the local one while the
    // home-country AI is switched on: it buys and refits by itself.
    bool isRunByComputer() const;

    SLPlayer& getPlayer() const { return mPlayer; }
    // The liquid cargo the player holds: in the tanks of its bases and in the
    // liquid holds of the units of all its formations.
    float getTotalOil() const;
    // The home-country base of the player that an oil import draws on: the
    // last, in id order, whose oil free of its own reserve beat the whole
    // stock of the one taken before; null when none has oil to spare.
    SLBase* findOilSupplyBase() const;

    // The player's production queue.
    SLProduction& getProduction() const { return *mProduction; }
    // The player's technologies and research queue.
    SLTechnology& getTechnology() const { return *mTechnology; }
    // The technologies still to research before the modification
    // ("Kind.Prototype.Modification") may be built: those of its prototype
    // and of its slots' devices with their missing ancestors (see
    // SLTechnology::collectNeededTechnologies).
    void collectRequiredTechnologies(const std::string& path, std::set<std::string>& out, bool coded) const;
    // Queues `quantity` of the modification ("Kind.Prototype.Modification")
    // from the kind's order template, priced.  False for a modification the
    // table lacks (logged) or the player may not build yet, and for an order
    // the queue refuses.
    bool addToProduction(const std::string& path, std::int32_t quantity, float progress);
    // Hands an order the production page made to the queue.
    bool addOrder(const ObjectAttributeRef& order);

    // The list price of a device or item: its "Money" (100 when it has none),
    // "Iron" and "Aluminium".  Oil is never a cost.
    SLEconomicResources getCostOfNode(const ObjectAttributeRef& node) const;
    // One unit of the product: a ship's or aircraft's own modification
    // prices, else the prototype's list price in the game parameters.
    SLEconomicResources getUnitCost(const std::string& product, const ObjectAttributeRef& modification) const;
    // Prices the order for its "Quantity" and "KCost": "Resources",
    // "CostOne", "TotalCost" and "MinTime".  False, the order unchanged, for
    // a product the player's table lacks (logged as an error).
    bool calculateExpenses(const ObjectAttributeRef& order) const;
    // The share of the list price a unit costs when `quantity` are ordered
    // after what the player has made of the product so far.
    float getPriceFactor(const std::string& product, std::int32_t quantity) const;
    // Adds to `cost` the price of refitting a unit from one modification to
    // another: each added device at 1.2 times its price, each removed one
    // refunded at half its price.
    void getRefitCost(const ObjectAttributeRef& from, const ObjectAttributeRef& to, SLEconomicResources& cost) const;
    // Whether the stock holds at least each amount of `cost`.
    bool hasResources(const SLEconomicResources& cost) const;
    // Units of an order were finished: delivers them and gives the line the
    // player is told (empty when there is none).
    StringW onProductionDone(const ObjectAttributeRef& order, std::int32_t count, bool complete, bool important);
    // Makes `count` ships or aircraft of the order's modification, crewed and
    // the player's, in the order's formation, else in a formation on the
    // main base (with its reinforcement option), else unformed on the base.
    void onUnitProductionDone(const ObjectAttributeRef& order, std::int32_t count);
    // Puts `count` items of the order into the main base's dry store.
    void storeProduct(const ObjectAttributeRef& order, std::int32_t count);

    // The fuel the player's units burnt since the last count, ships' and
    // aircraft's apart; the units' counters start again from 0.
    std::pair<float, float> collectFuelUsed();
    // "Daily profit:" and the last day's balance, one line in the log.
    void showDailyProfit() const;
    // The stock's oil becomes what the player really holds, at most once in
    // 60 minutes; the local player's only.
    void recountOil(std::uint32_t minute);
    bool isMonthRolloverArmed() const { return mMonthRolloverArmed; }
    std::uint32_t getLastOilUpdate() const { return mLastOilUpdate; }

    // The object "Economist" under the player's section.
    bool saveAll(const ObjectAttributeRef& section) const;
    // False without "Economist" (silently) or without its "Resources"
    // (logged); a short "Resources" text loads what it holds and fails.
    bool loadAll(const ObjectAttributeRef& section);

private:
    float difficultyFactor() const;
    void runProduction(std::uint32_t minute);
    void updateStatistics(std::uint32_t minute);
    void updateMonth(std::uint32_t minute);
    void bookFuelUsed();
    StringW postProductionMessage(const ObjectAttributeRef& order) const;
    StringW postAmmunitionMessage(const ObjectAttributeRef& order, bool important) const;
    SLBase* findMainBase() const;
    void readStartAmounts(float factor);
    bool isComputerPlayer() const;
    void readWarProfiles();
    std::vector<std::int32_t> countUnitsByType(std::size_t typeCount) const;
    bool orderBatches(const std::string& kind, const std::string& modification, std::int32_t need);
    void addNewestVariant(const std::string& prototype, std::int32_t year, bool checkAiYear,
                          std::multimap<std::int32_t, std::string>& candidates) const;

    SLPlayer& mPlayer;
    ObjectAttributeRef mConfig;
    std::set<std::int32_t> mHomeZones;
    SLEconomicResources mResources;
    SLEconomicResources mDayStart;
    SLEconomicResources mDailyBalance;
    float mTimeCostFactor = 0.0f;
    std::string mStrategy = DEFENCE;
    std::int32_t mLastIncome = 0;
    std::int32_t mCurrentIncome = 0;
    MonthRows mPreviousMonth;
    MonthRows mCurrentMonth;
    std::unique_ptr<SLProduction> mProduction;
    // Set by a midnight on a day other than the 1st: the month rolls over
    // only on a 1st that follows such a day.
    bool mMonthRolloverArmed = false;
    // The minute counter of the last oil recount; 0 before the first.
    std::uint32_t mLastOilUpdate = 0;
    std::unique_ptr<SLTechnology> mTechnology;
    // Rebuilt from the game parameters by construction; not saved.
    std::map<std::string, std::vector<std::int32_t>> mWarProfiles;
};
