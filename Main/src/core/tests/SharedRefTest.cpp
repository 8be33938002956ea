/*
 * Counts owners of a shared object by two signs: the number a reference reports and a counter in
 * the test that the object's destructor raises. Each test makes, copies, moves or clears
 * references in a fixed order and checks both after the step of interest. The last test looks
 * instead at the pool that lends the memory for the counts.
 */
#include "SharedRef.h"

#include <gtest/gtest.h>

namespace
{
// Holds a reference to the test's own counter, so that counter must be declared before the
// references and outlive them.
struct Tracked
{
    explicit Tracked(int& deaths) : deaths(deaths) {}
    virtual ~Tracked() { ++deaths; }
    int& deaths;
};

struct Derived : Tracked
{
    using Tracked::Tracked;
    int extra = 7;
};
}

TEST(SharedRef, nullReferenceHasNoCount)
{
    SharedRef<Tracked> a;
    SharedRef<Tracked> b(static_cast<Tracked*>(nullptr));
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(nullptr, a.countPtr());
    EXPECT_EQ(nullptr, b.countPtr());
    SharedRef<Tracked> c = a;
    EXPECT_EQ(0, c.useCount());
}

TEST(SharedRef, lastReleaseDestroysOnce)
{
    int deaths = 0;
    {
        SharedRef<Tracked> a(new Tracked(deaths));
        EXPECT_EQ(1, a.useCount());
        {
            SharedRef<Tracked> b = a;
            SharedRef<Tracked> c(b);
            EXPECT_EQ(3, a.useCount());
        }
        EXPECT_EQ(1, a.useCount());
        EXPECT_EQ(0, deaths);
    }
    EXPECT_EQ(1, deaths);
}

TEST(SharedRef, assignment)
{
    int deathsA = 0, deathsB = 0;
    SharedRef<Tracked> a(new Tracked(deathsA));
    SharedRef<Tracked> b(new Tracked(deathsB));
    SharedRef<Tracked> a2 = a;

    const SharedRef<Tracked>& itself = a;
    a = itself;            // self: nothing changes
    EXPECT_EQ(2, a.useCount());
    a2 = a;                // same object: counts stay
    EXPECT_EQ(2, a.useCount());

    a2 = b;                // a loses one, b gains one
    EXPECT_EQ(1, a.useCount());
    EXPECT_EQ(2, b.useCount());
    a = b;                 // a's object dies now
    EXPECT_EQ(1, deathsA);
    EXPECT_EQ(3, b.useCount());
    a.setNull();
    // After a = b the owners are a, b and a2, so three. Clearing a leaves two, and assigning a
    // null reference to a2 leaves b alone, with its object still alive.
    a2 = SharedRef<Tracked>();
    EXPECT_EQ(1, b.useCount());
    EXPECT_EQ(0, deathsB);
}

TEST(SharedRef, moveLeavesSourceNull)
{
    int deaths = 0;
    SharedRef<Tracked> a(new Tracked(deaths));
    SharedRef<Tracked> b(std::move(a));
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(1, b.useCount());
    SharedRef<Tracked> c;
    c = std::move(b);
    EXPECT_EQ(1, c.useCount());
    c = SharedRef<Tracked>();
    EXPECT_EQ(1, deaths);
}

TEST(SharedRef, relatedClassesShareOneCount)
{
    int deaths = 0;
    SharedRef<Derived> derived(new Derived(deaths));
    SharedRef<Tracked> base = derived;
    EXPECT_EQ(2, derived.useCount());
    EXPECT_EQ(derived.countPtr(), base.countPtr());
    // Goes from the base type back to Derived, which holds here because the object was made as a
    // Derived.
    SharedRef<Derived> back = base;
    EXPECT_EQ(7, back->extra);
    EXPECT_EQ(3, base.useCount());
    derived.setNull();
    back.setNull();
    EXPECT_EQ(0, deaths);
    base.setNull();   // destroyed through the virtual destructor
    EXPECT_EQ(1, deaths);
}

TEST(SharedRef, countsComeFromThePool)
{
    SmallObjectPool& pool = SharedRef<int>::countPool();
    // The pool may already have lent blocks to other references, so the test compares with this
    // starting value. Two references to one int add a single block.
    const long before = pool.liveBlocks();
    {
        SharedRef<int> a(new int(3));
        SharedRef<int> b = a;
        EXPECT_EQ(before + 1, pool.liveBlocks());
    }
    EXPECT_EQ(before, pool.liveBlocks());
}
