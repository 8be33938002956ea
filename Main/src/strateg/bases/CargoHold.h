#pragma once

#include "ObjectAttribute.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One good: bulk (a weight, such as oil) or pieces (a count of one unit
// weight, such as torpedoes).  Holds keep them; the docks and the cargo orders
// save the goods they carry in the same six keys.
struct CargoRecord
{
    std::string mType;            // kind: the first-level name in the game parameters ("Ammos")
    std::string mId;              // the good within its kind ("Oil")
    float mWeight = 0.0f;         // total weight; for pieces always mAmount × mOneWeight
    float mOneWeight = 0.01f;
    std::int32_t mAmount = 0;     // pieces only
    bool mIsInt = false;          // true for pieces

    static CargoRecord makeBulk(const std::string& type, const std::string& id, float weight);
    static CargoRecord makePieces(const std::string& type, const std::string& id, std::int32_t count, float oneWeight);

    // The one place the keys "Type", "Id", "Weight", "OneWeight", "Amount"
    // and "IsInt" of `node` are copied from (`copyIn`) or to the record; the
    // tree keeps no pointer into the record.  False (logged) when a key holds
    // a value of another type; that value is left alone.
    bool bindAttributes(const ObjectAttributeRef& node, bool copyIn);
};

// Goods by kind and name under a weight limit: a base's stores and its hold of
// wanted ammunition, a strategic unit's cargo and ammunition.  Owned by its
// base or unit; changed only in the strategic minute step (lock-step state).
//
// "Free" is the weight the hold can still take: the capacity less the weight
// held.  A negative capacity means no limit, and so does a negative free
// weight; a limited hold (capacity 0 or more) therefore never lets its free
// weight fall below 0.  Records stay when emptied; only clear and load remove
// them.
class CargoHold
{
public:
    // Kinds of hold, saved as "Type".
    static constexpr std::int32_t DRY = 0;
    static constexpr std::int32_t LIQUID = 1;
    static constexpr std::int32_t TEMPORARY = 2;

    using KindRecords = std::map<std::string, CargoRecord>;

    CargoHold(std::int32_t type, float capacity);

    std::int32_t getType() const { return mType; }
    float getCapacityLimit() const { return mCapacityLimit; }
    // The free weight.
    double getCapacity() const { return mCapacity; }
    float getDockerDalay() const { return mDockerDalay; }
    void setDockerDalay(float countdown) { mDockerDalay = countdown; }

    const CargoRecord* find(const std::string& kind, const std::string& name) const;
    const KindRecords* findKind(const std::string& kind) const;
    float getAmount(const std::string& kind, const std::string& name) const;
    std::int32_t getCount(const std::string& kind, const std::string& name) const;
    std::vector<std::string> getCargoIds(const std::string& kind) const;
    // The kinds that have records, in name order.
    std::vector<std::string> getKinds() const;
    // At most half a unit of weight aboard.
    bool isEmpty() const;
    // Sum of the records' weights, pieces as count × unit weight.
    double getUsedWeight() const;

    // The "Weight" the game parameters give one piece of the good (1 where it
    // is 0); -1 when they do not list the good.
    static float getUnitWeight(const std::string& kind, const std::string& name);

    // Lowers or raises the free weight with the capacity (-1: no limit).
    void setCapacity(float capacity);
    void recomputeFree();
    void clear();

    // Each returns what was really stored or taken.  `add`/`take` work on
    // bulk records, the `…Count` forms on piece records; a record of the
    // other form is left alone (0).  Negative requests change nothing.
    double add(const std::string& kind, const std::string& name, double amount);
    std::int32_t addCount(const std::string& kind, const std::string& name, std::int32_t count);
    double take(const std::string& kind, const std::string& name, double amount);
    std::int32_t takeCount(const std::string& kind, const std::string& name, std::int32_t count);
    // From this hold into `destination`; returns what arrived there.  What the
    // destination refuses stays here.
    double transfer(CargoHold& destination, const std::string& kind, const std::string& name, double amount);
    std::int32_t transferCount(CargoHold& destination, const std::string& kind, const std::string& name,
                               std::int32_t count);
    // Every record of `other` added to or taken from this hold; `other` is
    // left unchanged.
    void addAll(const CargoHold& other);
    void takeAll(const CargoHold& other);

    // Every record loses `fraction` (0 to 1) of its goods.  Piece counts are
    // truncated, or with `byChance` lose one piece when a draw of the
    // synchronised random stream falls below `fraction`.
    void applyLoss(float fraction, bool byChance);

    // The child `name` of `parent`, written afresh; false (logged) when
    // `parent` is null.
    bool save(const ObjectAttributeRef& parent, const std::string& name) const;
    // False, with the hold empty and wholly free, when `parent` has no object
    // child `name`.  Bad records are logged and skipped; the rest load.
    bool load(const ObjectAttributeRef& parent, const std::string& name);

private:
    CargoRecord* findRecord(const std::string& kind, const std::string& name);
    void loadHeader(const ObjectAttributeRef& node);
    void keepSavedFree(const ObjectAttributeRef& node);
    void loadRecords(const ObjectAttributeRef& cargos);
    void loadRecord(const std::string& kind, const AttributeRef& attribute);
    void restoreRecord(CargoRecord record, const std::string& where);
    // Puts back what a destination refused, exactly undoing take/takeCount.
    void giveBack(const std::string& kind, const std::string& name, double weight, std::int32_t count);

    std::int32_t mType = DRY;
    float mCapacityLimit = 0.0f;
    double mCapacity = 0.0;
    std::map<std::string, KindRecords> mCargos;   // ordered: losses draw from the shared stream in this order
    float mDockerDalay = -100.0f;                  // the docks' countdown for the piece under way; -100 none
};
