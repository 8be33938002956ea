#pragma once

// The sample battle saved by one process and resumed by another, as a
// player saves, quits, starts the game again and loads:
//
//   tactic_level_peer save <save file> <digests> <seed> <save step> <last step> [<compressed save file>]
//   tactic_level_peer resume <save file> <digests> <last step>
//
// "save" plays the staged sample battle from the seed to the save step,
// writes the battle's save file as the in-game save writes it (and the same
// save compressed when a second file is named) and plays on to the last
// step.  "resume" starts a staged game
// from nothing, reads the file as the load menu reads it and builds the
// battle from it.  Both write "step <n>" and the battle's digest for every
// tenth step after the save's, so the two digest files must be equal line
// for line.  Exit code 0 when the battle ran to its last step, 1 otherwise
// (the reason on standard error; a file the load refuses gives its reason).

#include "TLSaveResume.h"

#include "QMCC.h"
#include "TreeValues.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <string>

namespace peer_restart
{
inline bool restartFailed(const std::string& reason)
{
    std::cerr << "tactic_level_peer: " << reason << std::endl;
    return false;
}

// Every tenth step after `after` (none while it is the largest step there
// is) goes to `out`.
class DigestFile
{
public:
    explicit DigestFile(const std::string& path) : mOut(path) {}
    bool good() const { return static_cast<bool>(mOut); }
    void startAfter(std::int32_t step) { mAfter = step; }
    void watch(StagedGame& game)
    {
        const TacticLevelModule& level = *game.level;
        game.level->setFrameDriver(std::make_unique<save_resume::StepWatchDriver>(
            level, [this, &level](std::int32_t step) { write(level, step); }));
    }

private:
    void write(const TacticLevelModule& level, std::int32_t step)
    {
        if (step > mAfter && step % save_resume::DIGEST_EVERY == 0)
            mOut << "step " << step << '\n' << level.battleDigest() << '\n';
    }

    std::ofstream mOut;
    std::int32_t mAfter = std::numeric_limits<std::int32_t>::max();
};

// The section in the profile's tree, as the in-game save writes it.
inline bool writeBattleSave(const ObjectAttributeRef& section, const std::string& path, bool compress)
{
    const ObjectAttributeRef root = makeObjectAttribute("Quillmar");
    root->addChild(section->share(nullptr, true));
    return QMCC::saveTree(path, AttributeRef(root), compress, true);
}

inline bool saveAndPlayOn(int argc, char** argv)
{
    if (argc < 7)
        return restartFailed("usage: save <save file> <digests> <seed> <save step> <last step> [<compressed save file>]");
    const std::string path = argv[2];
    const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));
    const std::int32_t saveStep = std::atoi(argv[5]);
    const std::int32_t lastStep = std::atoi(argv[6]);
    const std::string compressedPath = argc > 7 ? argv[7] : "";
    DigestFile digests(argv[3]);
    if (!digests.good() || saveStep <= 0 || lastStep <= saveStep)
        return restartFailed("no digest file, or steps out of order");
    sample_fight::SampleBattleRun run(seed);
    if (!run.started())
        return restartFailed("the sample battle did not start");
    digests.watch(run.game);
    if (!save_resume::runUntil(run.game, saveStep))
        return restartFailed("the battle ended before the save");
    const ObjectAttributeRef section = run.game.level->saveAll();
    if (!writeBattleSave(section, path, false))
        return restartFailed("the save file " + path + " cannot be written");
    if (!compressedPath.empty() && !writeBattleSave(section, compressedPath, true))
        return restartFailed("the save file " + compressedPath + " cannot be written");
    digests.startAfter(run.game.level->getOnFrameStartedCount());
    std::cerr << "tactic_level_peer: saved at step " << run.game.level->getOnFrameStartedCount() << std::endl;
    const bool played = save_resume::runUntil(run.game, lastStep);
    run.end();
    return played || restartFailed("the battle ended before its last step");
}

inline bool resumeFromFile(int argc, char** argv)
{
    if (argc < 5)
        return restartFailed("usage: resume <save file> <digests> <last step>");
    const std::string path = argv[2];
    const std::int32_t lastStep = std::atoi(argv[4]);
    DigestFile digests(argv[3]);
    if (!digests.good())
        return restartFailed("no digest file");
    StagedGame game;
    if (!game.ready())
        return restartFailed("the game could not be set up in the staged installation");
    AttributeRef section;
    std::string reason;
    if (!game.level->readSavedBattle(path, section, reason))
        return restartFailed("the save was refused: " + reason);
    game.level->setSavedBattle(section);
    game.activate();
    // The saving run watched the fight past its end; a loaded battle reads
    // the mission's script again and must be told again.
    sample_fight::watchPastTheEnd(game);
    digests.startAfter(game.level->getOnFrameStartedCount());
    std::cerr << "tactic_level_peer: resumed at step " << game.level->getOnFrameStartedCount() << std::endl;
    digests.watch(game);
    const bool played = save_resume::runUntil(game, lastStep);
    game.deactivate();
    return played || restartFailed("the loaded battle ended before its last step");
}

// True when argv names one of the two modes; `played` is then its outcome.
inline bool runRestartMode(int argc, char** argv, bool& played)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "save")
        played = saveAndPlayOn(argc, argv);
    else if (mode == "resume")
        played = resumeFromFile(argc, argv);
    else
        return false;
    return true;
}
} // namespace peer_restart
