#pragma once

#include <functional>
#include <string>

class QuillmarApplication;

// The program's start and end as the player sees them: one copy per
// installation, the main archive's check, the command line, the application's
// set-up, the game modules, the run, and the exit code.  The working directory
// must already be the program's folder ("../config", "../data").
//
// Exit codes: 0 normal end; -1 a second copy, a missing or wrong-sized main
// archive, a failed set-up; 2..8 a wrong command line (the parser's kind); an
// engine exception's number; -77 a standard exception; -80 anything else.
//
// `registerModules` creates the game modules that exist and adds them to the
// application's module manager.
int runGame(const std::string& commandLine, const std::function<void(QuillmarApplication&)>& registerModules);

// The program's arguments (argv[1] on) as one command line for runGame: an
// argument holding a blank or a quote is put in quotes, so that the parser
// reads it as one value ("Main Menu").  The parser knows no escape, so a quote
// inside an argument cannot survive; it is left out rather than splitting the
// argument.
std::string joinArguments(int argc, const char* const* argv);

// The main archive's size in bytes, as the check demands.
constexpr unsigned long long MAIN_ARCHIVE_SIZE = 1550728603ull;
