// What the print manager shares with its tests and with the fuzz target:
// the folder of a job's files and their names.
#pragma once

#include <string>

#include "platform/manager.h"

// The folder of the job files: the program's private temporary folder
// (AppTmpFolderText), or the folder given here (null: back to that one).
void PrintSetJobFolder(const char *folder);
// The page file of page n (0-based) and the converter's output file, in the
// job folder; "" when there is no folder.
std::string PrintPageFileName(int32 page);
std::string PrintOutputFileName(void);
// The command and the converter's options in force.
const std::string &PrintCommand(void);
const std::string &PrintXprOptions(void);
// Sets them as PInit would have read them.
void PrintSetCommands(const char *command, const char *xprOptions);
// The end of a standard-mode job of pages page files (already written):
// each converted into the output file, the output file printed; every page
// file and the output file removed whatever fails. Sets gPError to 29 when
// a command fails.
void PrintConvertAndPrintPages(int32 pages);
// Whether the stored record is sound: at least 152 bytes, version 1 to 4, an
// orientation of 0 to 3, a page size of more than 0 and at most 32767
// points, a margin unit of 0, 1 or 2 with margins that are finite, not
// negative and leave some of the page.
bool PrintStoredRecordIsSound(const uint8 *bytes, int32 size);
