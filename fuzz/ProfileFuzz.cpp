// A player's profile: the input is "proData.xml" (plain or gzip) of a profile
// folder; everything the menus read from a profile is asked for.  Nothing is
// written back.

#include "FuzzSupport.h"
#include "Profile.h"

#include <string>
#include <vector>

namespace
{
void readSaves(Profile& profile)
{
    for (const StringW& name : profile.listSaves())
    {
        profile.getSavePath(name);
        profile.getSaveTime(name);
    }
}

void readOptions(Profile& profile)
{
    profile.getName();
    profile.getUserValue("SndFXEnbl", true);
    profile.getUserValue("Difficult", std::int32_t{2});
    profile.getUserValue("BgrnMusicVol", 50.0);
    profile.getUserValue("FS_NetworkIP", u"");
    profile.isFirstEnterIn("MainMenu");
    profile.isLastUsed();
    profile.getNation();
    profile.getVideoMode("TacticLevel");
    profile.getVideoModeAspect("TacticLevel");
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    writeScratchFile(std::string("profile/") + Profile::FILE_NAME, data, size);
    Profile profile(scratchFolder() + "/profile");
    readOptions(profile);
    readSaves(profile);
    std::vector<std::string> missions;
    std::vector<std::int32_t> values;
    profile.getWonMissions(missions, Profile::OWN_NATION, &values);
    return 0;
}
