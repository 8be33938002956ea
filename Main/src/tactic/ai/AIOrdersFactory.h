#pragma once

#include <map>
#include <string>
#include <vector>

class AIOrder;

// Makes orders by kind name while saved order queues are loaded; everything
// else builds orders directly.  Registering a kind also registers its order
// functions.  One per tactical level module, which registers the kinds when
// it is made; reached through theAIOrdersFactory.  Main thread only.
class AIOrdersFactory
{
public:
    using Creator = AIOrder* (*)();

    // Sets theAIOrdersFactory.
    AIOrdersFactory();
    // Clears theAIOrdersFactory when it is this one.
    ~AIOrdersFactory();
    AIOrdersFactory(const AIOrdersFactory&) = delete;
    AIOrdersFactory& operator=(const AIOrdersFactory&) = delete;

    // Every kind of the game, in its fixed order; false at the first
    // refused one.
    bool registerAll();
    // The creators in order; stops with false at the first refused one.
    bool registerKinds(const std::vector<Creator>& creators);
    // False when the kind's order functions are refused or a kind of its
    // name is registered already.
    bool registerOrder(Creator creator);
    // A new default-built order; null (logged) for a name not registered.
    AIOrder* createOrder(const std::string& name) const;
    // The registered names, in the order of their registration.
    const std::vector<std::string>& getKindNames() const { return mKindNames; }

    template <class Kind>
    static AIOrder* create()
    {
        return new Kind();
    }

private:
    std::map<std::string, Creator> mCreators;
    std::vector<std::string> mKindNames;
};

extern AIOrdersFactory* theAIOrdersFactory;
