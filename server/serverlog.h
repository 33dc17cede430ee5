// The TCP VI server's status text, its log of connections and requests
// (a text file and the debug output) and the dump of its tables. The log's
// lines come from the user-interface thread and, for calls through proxy
// callees, from execution threads: one mutex covers formatting, writing and
// switching the file.
#pragma once

#include <string>

#include "platform/manager.h"
#include "platform/qbpath.h"

// The STR# list of the status texts.
constexpr int32 kTSStatusStringsID = 30060;

// Kinds of log line.
enum : int32 {
    kTSLogClient = 0,      // an event of a client connection
    kTSLogServer = 1,      // an event of the server or of a server connection
    kTSLogClientSent = 2,  // a message a client connection sent
    kTSLogServerSent = 3,  // a message a server connection sent
};

extern "C" {
// True while the TCP server listens. With text (a 256-byte Pascal buffer),
// the status text: "TCP Server active on port %ld", "TCP Server inactive:
// listen failed with error %ld" or "TCP Server inactive".
bool TSGetServerStatus(PStr text);
// Turns the log on (a new file at the log path, replacing what the path
// names, never written through a link) or off, writing label (a Pascal
// string) with the change into the log.
// Returns: mgNoErr, also when there is nothing to change; the file
// manager's error when the file cannot be made (logging stays off); mgErrArg
// without a log path; the close's error when turning off.
MgErr TSSetServerLoggingStatus(int32 on, ConstPStr label);
// Sets the log path (copied). When the log is open, the change is written
// into the old file, which is closed, and a new file is begun at the new
// path. Returns: mgNoErr; mgErrArg for no path; mgErrMemFull; the error of
// turning the log on again.
MgErr TSSetServerLoggingPath(FPath path, ConstPStr label);
// A new copy of the log path in *path (null when none is set; the caller
// disposes of it) and whether the log is on in *on; either may be null.
// Returns: mgNoErr; mgErrMemFull.
MgErr TSGetServerLoggingInfo(FPath *path, int32 *on);
// Writes one log line of kind with label (a C string) and the text the
// format (the system's printf language) makes, when details are on, or
// when the log is on and kind is kTSLogServer: to the debug output and,
// when the log file is open, to the file. Text that a peer chose must be
// passed through TSLogSafe first.
void TSrvrLog(int32 kind, const char *label, const char *fmt, ...);
// Whether a line of kind would be written now (no lock taken).
bool TSLogWanted(int32 kind);
// The diagnostic dump of the server's tables to the debug output; toggles
// the details flag.
void PrintTCPServerInfo(void);
}

// Sets up logging from the preferences "tcpServer.logDetails",
// "tcpServer.log" and "tcpServer.logPath" (default: "serverlog.txt" in the
// default folder) with the label "Initializing TCP Server".
void TSInitLogging(void);
// Turns the log off with the label "Shutting down server" and frees the path.
void TSFinishLogging(void);
// Whether details are on; sets them.
bool TSLogDetails(void);
void TSSetLogDetails(bool on);

// Peer-chosen text made safe for a log line: control characters and the
// backslash are written as \xHH, so that no text can begin a line of its own.
std::string TSLogSafe(const uint8 *text, int32 len);
std::string TSLogSafeP(ConstPStr text);
// The text of a path, made safe; "" for none.
std::string TSLogSafePath(FPath path);
