#pragma once

#include "ObjectAttribute.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class SLEconomist;

// A player's technologies and research queue.  The technologies of the
// player's country sit in five categories by their "Type" (1 to 5); the
// fifth is also the shop: technologies of the first four whose purchase date
// has come sit there as well.  A record shares its configuration's values
// and adds its own research state ("Status": 0 available, 1 waiting for an
// ancestor, 2 researched, 3 queued).  Once a game day the queue is paid from
// the player's money, head first.  Owned by the player's economist; main
// thread only.
class SLTechnology
{
public:
    static constexpr std::size_t CATEGORY_COUNT = 5;
    static constexpr std::size_t PURCHASE_CATEGORY = 4;
    static constexpr std::int32_t STATUS_AVAILABLE = 0;
    static constexpr std::int32_t STATUS_LOCKED = 1;
    static constexpr std::int32_t STATUS_RESEARCHED = 2;
    static constexpr std::int32_t STATUS_QUEUED = 3;
    using Queue = std::vector<ObjectAttributeRef>;

    // `config` is the game parameters' "Technology" object (may be null).
    // A player whose name is no country gets no categories (logged); an entry
    // of an unknown "Type" or without "Ancestor" is skipped (logged).
    SLTechnology(SLEconomist& owner, const ObjectAttributeRef& config);
    ~SLTechnology();
    SLTechnology(const SLTechnology&) = delete;
    SLTechnology& operator=(const SLTechnology&) = delete;

    // The names of a ", "-separated list of technologies.
    static std::vector<std::string> splitNames(const std::string& list);

    SLEconomist& getEconomist() const { return mOwner; }
    // Null for an index past the last category or for a player without a tree.
    ObjectAttributeRef getCategory(std::size_t index) const;
    // A name without a country prefix is also looked up with the player's.
    ObjectAttributeRef findTechnology(const std::string& name) const;
    // -1 for a name that is no technology of the tree.
    std::int32_t getStatus(const std::string& name) const;
    bool isAvailable(const std::string& name) const { return getStatus(name) == STATUS_AVAILABLE; }
    // Every name of the ", "-separated list is researched; true for "".
    bool isResearched(const std::string& list) const;
    // Days of research at full funding; 0 for no technology.
    std::int32_t getMinTime(const std::string& name) const;
    // Available records, category by category; a record in two categories
    // comes twice.
    void collectAvailable(std::vector<ObjectAttributeRef>& out) const;
    // What is still to research to reach `name`: with `include` the
    // technology itself, and its missing ancestors.  With `withCode` each
    // name is prefixed "0." (available), "1." (queued) or "2." (waiting).
    void collectNeededTechnologies(const std::string& name, std::set<std::string>& out, bool include,
                                   bool withCode) const;

    // Only an available record is queued; others are ignored.
    void addToResearch(const ObjectAttributeRef& record);
    // Back to available; what was paid stays spent.  False for a bad index.
    bool removeFromQueue(std::int32_t index);
    // Takes the first entry of that name out, its status unchanged.
    bool dropFromQueue(const std::string& name);
    bool moveInQueue(std::int32_t from, std::int32_t to);
    const Queue& getQueue() const { return mQueue; }
    // Buys a technology of the shop for its "CostBuy", charged to this
    // player; refused (logged) above the player's money outside debug mode
    // or for a name the shop lacks.
    bool buyTechnology(const std::string& name);
    // Waiting records whose ancestors are all researched become available;
    // the modifications table follows.
    void updateStatuses();
    // Records whose "DateBuy" has come join the shop.
    void checkPurchaseDates();

    // One strategic minute (`minute` is the minute counter): purchase dates
    // every 1500 minutes, the computer's choice every 2000, payment daily.
    void update(std::uint32_t minute);
    // The queue's daily payment.
    void payResearch();
    // The computer player's top-up of the queue.
    void chooseResearch();

    // The object "Technology" under the economist's section.
    bool save(const ObjectAttributeRef& section) const;
    // False, nothing changed, without "Technology".
    bool load(const ObjectAttributeRef& section);

private:
    void addRecord(const std::string& name, const ObjectAttributeRef& entry);
    bool isComputerPlayer() const;
    bool isLocalPlayer() const;
    void reenableSpentTechnologies(std::uint32_t minute);
    void finishResearch(const ObjectAttributeRef& record);
    void reportResearchDone(const ObjectAttributeRef& record) const;
    // True when a record had to be mended.
    bool loadCategory(std::size_t index, const ObjectAttributeRef& saved);
    void rebuildQueue(const std::string& order);
    template <class F>
    void forEachRecord(std::size_t last, F&& visit) const;

    SLEconomist& mOwner;
    std::array<ObjectAttributeRef, CATEGORY_COUNT> mCategories;
    Queue mQueue;
    bool mConstructing = true;
};
