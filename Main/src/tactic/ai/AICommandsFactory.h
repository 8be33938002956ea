#pragma once

#include <map>
#include <string>
#include <vector>

class AICommand;

// Makes commands by kind name while saved command queues and blocks are
// loaded; everything else builds commands directly.  One per tactical level
// module, which registers the kinds when it is made; reached through
// theAICommandsFactory.  Main thread only.
class AICommandsFactory
{
public:
    using Creator = AICommand* (*)();

    // Sets theAICommandsFactory.
    AICommandsFactory();
    // Clears theAICommandsFactory when it is this one.
    ~AICommandsFactory();
    AICommandsFactory(const AICommandsFactory&) = delete;
    AICommandsFactory& operator=(const AICommandsFactory&) = delete;

    // Every kind of the game, in its fixed order; false at the first
    // refused one.
    bool registerAll();
    // The creators in order; stops with false at the first refused one.
    bool registerKinds(const std::vector<Creator>& creators);
    // False when a kind of the creation's name is registered already.
    bool registerCommand(Creator creator);
    // A new default-built command; null for a name not registered.
    AICommand* createCommand(const std::string& name) const;
    // The registered names, in the order of their registration.
    const std::vector<std::string>& getKindNames() const { return mKindNames; }

    // The current factory's command of that kind, made for loading at
    // `location`; throws the engine exception 7 when no factory knows it.
    static AICommand* createForLoad(const std::string& name, const char* location);

    template <class Kind>
    static AICommand* create()
    {
        return new Kind();
    }

private:
    std::map<std::string, Creator> mCreators;
    std::vector<std::string> mKindNames;
};

extern AICommandsFactory* theAICommandsFactory;
