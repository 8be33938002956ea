// The module as the mission editor's and the briefing's script functions
// see it.
#include "TLMissionFileHost.h"
#include "TLScriptFunctions.h"
#include "TacticLevelModule.h"

namespace
{
// Holds no mission data of its own: each call goes straight to the module, so answers follow its
// current state. The reference does not keep the module alive; the module owns this object
// instead.
class ModuleMissionFile : public TLMissionFileHost
{
public:
    explicit ModuleMissionFile(TacticLevelModule& module) : mModule(module) {}

    bool loadMission(const std::string& path) override { return mModule.loadMission(path); }
    std::string getMapName() const override { return mModule.getMapName(); }
    const TextTable& getMissionTexts() const override { return mModule.getMissionsText(); }
    void addToMissionInfo(const StringW& text, int tabs) override { mModule.addToMissionInfo(text, tabs, true); }
    StringW getMissionInfoText() const override { return mModule.getMissionDescription(); }
    StringW getBattleConditionsText() const override { return mModule.getWeatherInfluence().infoWeather; }
    int getMode() const override { return mModule.getMode(); }

private:
    TacticLevelModule& mModule;
};
}

void TacticLevelModule::installMissionFileHost()
{
    // A repeated call destroys the former host here, so the script functions must get the new raw
    // pointer at once. If they do not exist yet, nothing is handed over and this has to be called
    // again.
    mMissionFileHost = std::make_unique<ModuleMissionFile>(*this);
    if (mScriptFunctions)
        mScriptFunctions->setMissionFileHost(mMissionFileHost.get());
}
