#pragma once

#include "SharedRef.h"
#include "TLDynamicModel.h"

#include <cstddef>
#include <map>
#include <string>

// The battle's flight models by name.  The tactical level makes the manager
// and registers the models when a battle activates and deletes it when the
// battle ends; until then it is reached through `theTLDynamicModelManager`.
// Units hold plain pointers to the models, so the manager's references are
// the only lasting ones.  Main thread only.
class TLDynamicModelManager
{
public:
    // Sets theTLDynamicModelManager.
    TLDynamicModelManager();
    // Releases every model, then clears theTLDynamicModelManager.
    ~TLDynamicModelManager();
    TLDynamicModelManager(const TLDynamicModelManager&) = delete;
    TLDynamicModelManager& operator=(const TLDynamicModelManager&) = delete;

    // Stores the model under its name, releasing one stored under it before.
    // A null model is refused with a log line.
    void registerModel(const SharedRef<TLDynamicModel>& model);
    // Null, silently, for a name no model bears; adds nothing.
    SharedRef<TLDynamicModel> getModel(const std::string& name) const;
    std::size_t getModelCount() const { return mModelsByName.size(); }

private:
    // Ordered by the names' bytes, as every peer orders them.
    std::map<std::string, SharedRef<TLDynamicModel>> mModelsByName;
};

extern TLDynamicModelManager* theTLDynamicModelManager;
