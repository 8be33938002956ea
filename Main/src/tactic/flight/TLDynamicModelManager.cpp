/*
 * Maps each flight model's own name to a shared reference and publishes the manager most recently
 * built through a global pointer.
 */
#include "TLDynamicModelManager.h"

#include "Log.h"

TLDynamicModelManager* theTLDynamicModelManager = nullptr;

TLDynamicModelManager::TLDynamicModelManager() { theTLDynamicModelManager = this; }

TLDynamicModelManager::~TLDynamicModelManager()
{
    mModelsByName.clear();
    // A newer manager may have taken the pointer over, so destroying an older one must leave it
    // alone.
    if (theTLDynamicModelManager == this)
        theTLDynamicModelManager = nullptr;
}

void TLDynamicModelManager::registerModel(const SharedRef<TLDynamicModel>& model)
{
    if (!model)
    {
        logError("TLDynamicModelManager::registerModel", "a null flight model cannot be registered");
        return;
    }
    mModelsByName[model->getName()] = model;
}

SharedRef<TLDynamicModel> TLDynamicModelManager::getModel(const std::string& name) const
{
    const auto found = mModelsByName.find(name);
    return found != mModelsByName.end() ? found->second : SharedRef<TLDynamicModel>();
}
