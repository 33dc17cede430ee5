// The one way the shell starts another program (the print command and the
// page converter): a program and its argument vector started with
// posix_spawnp, standard input read from a file, the status waited for. No
// shell ever reads the arguments, so file names and preference text reach
// the program as they are. The programs start through the platform's
// process door (platform/qbprocess.h). User-interface thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/manager.h"

// The words of text separated by blanks (spaces and tabs); no quoting.
std::vector<std::string> CmdSplitWords(std::string_view text);

// Status of a program that could not be started (not found, not
// executable, its input not readable).
constexpr int32 kCmdNotStarted = 127;

// Runs argv[0], found on PATH, with argv as its arguments, its standard
// input the file inputPath (null: /dev/null), and waits for it.
// Returns: its exit status (0 success); 128 + the signal for a program
// killed by one; kCmdNotStarted when it could not start or argv is empty.
int32 CmdRun(const std::vector<std::string> &argv, const char *inputPath);
