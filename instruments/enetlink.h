// The Ethernet GPIB link: the configuration file that names the GPIB boards
// and devices and the controller host that serves each board, one TCP
// connection per configuration entry to its controller, the request and
// reply exchange, the controller's packet stream and its urgent signal
// notices. The Ethernet back end (instruments/enetgpib.h) builds every call
// on it; the dispatch (instruments/gpib.h) asks it which boards are served
// over Ethernet. Callers serialise under gGPIBMutex; only the watcher of
// urgent bytes runs beside them.
#pragma once

#include "platform/manager.h"

// The configuration file: the path the environment variable GPIBCONF names,
// else this one.
constexpr const char *kEnetConfigPath = "/etc/gpibrc";
// The controllers' TCP port.
constexpr uint16 kEnetPort = 5000;
// An Ethernet descriptor is its configuration entry's index plus this.
constexpr int32 kEnetUdBase = 0x4000;

// The link's own time limit: the controller applies the entry's time-out to
// each call and answers when it has passed, so a controller silent for
// longer than that time-out and this margin has gone silent for good (a
// code without a limit waits for ever, until an abort).
constexpr int32 kEnetSilenceMarginMs = 2000;

// Codes of the link, reported with iberr 0 (a system error) and the code in
// ibcnt and ibcntl.
enum : int32 {
    kEnetErrRange = 225,         // descriptor or board index outside the table
    kEnetErrNoName = 226,        // no such name, or a board index outside the boards
    kEnetErrConfig = 229,        // the configuration file cannot be read or is malformed
    kEnetErrEndLength = 231,     // an end packet with a non-zero length
    kEnetErrSignalLength = 232,  // a signal packet whose length is not 1
    kEnetErrPacketType = 233,    // a packet of a type other than 0, 1 and 2
    kEnetErrReader = 234,        // the stream reader found itself in an impossible state
};

struct EnetRequestBlock;
struct EnetDevConfig;

extern "C" {
// Whether board is served by an Ethernet controller: a board record of the
// configuration whose host name resolved when the file was read. Reads the
// file when it has not been read (0 when it cannot be); never resolves.
int32 test_gpib_enet_connection(int32 board);
}

// Reads the configuration file (GPIBCONF, else kEnetConfigPath) unless it
// has been read, and resolves each board's host name once (IPv4).
// Returns: 0; -1 when the file cannot be opened or read, or its counts do
// not match its size (the next call tries again).
int32 EnetReadConfig(void);
// Forgets the configuration: closes every connection, stops the watcher of
// urgent bytes and frees the table, so that the next call reads the file
// again. Run at GPIB shut-down (GPIBOffline) and by tests.
void EnetLinkReset(void);

// Opens a TCP connection to port kEnetPort of the entry's controller, its
// receive buffer at least 0x6000 bytes (the send buffer is the system's,
// which grows with the traffic), urgent data raising SIGURG in this process.
// The wait for the connection is bounded and ended as EnetReadStream's
// waits are.
// Returns: the socket; -1 when the entry's host did not resolve or the
// connection fails, errno saying why (ETIMEDOUT for a controller that took
// no connection within the entry's silence limit, ECANCELED for an abort of
// the calling clump).
int32 EnetConnect(int32 index);

// The entry of an Ethernet descriptor (the index, with kEnetUdBase or not)
// whose connection is usable; a board index below the boards whose
// connection is gone is opened again.
// Returns: the entry's index; -1 with the status globals set:
// kEnetErrConfig without a table, kEnetErrRange outside it, iberr 7 (no
// board) for another entry without a connection.
int32 EnetCheckDescriptor(int32 ud);
// The same for a board index of the IEEE 488.2 calls: a board entry whose
// last connection attempt failed counts as usable (its exchange fails).
int32 EnetCheckBoard(int32 board);

// Checks the descriptor or board and exchanges the request with its
// controller: the 12 bytes written, the reply read, the same request sent
// again while the reply asks for it (at most kEnetMaxResends times).
// Returns: the entry's index, the reply's status, error and count in the
// status globals; -1 when the check or the link fails (the status globals
// say why; a controller that asks for more resends gives a system error
// EPROTO).
int32 EnetRequest(int32 ud, const EnetRequestBlock &request);
int32 EnetBoardRequest(int32 board, const EnetRequestBlock &request);
// The exchange alone, on an entry known to be usable.
int32 EnetExchange(int32 index, const EnetRequestBlock &request);

// Reads up to n data bytes of the entry's stream into buffer. A data read
// ends early at an end packet or a signal notice (whose number is printed).
// Each wait for the controller's bytes lasts at most the entry's silence
// limit (EnetSetCallSpan) and ends when the clump of the calling thread is
// aborted.
// Returns: the bytes read; -1 when the link fails, the connection then
// closed, since its stream can no longer be followed: an error of the
// connection (the system's number), its end (ECONNRESET) or a malformed
// packet (kEnetErrEndLength .. kEnetErrReader) is reported as a system error;
// a controller silent past the limit as a time-out (ibsta kGPIBStaErr |
// kGPIBStaTimo | kGPIBStaCmpl, iberr kGPIBErrAborted); an abort as a stop
// (ibsta kGPIBStaErr | kGPIBStaCmpl, iberr kGPIBErrAborted).
int32 EnetReadStream(int32 index, void *buffer, int32 n);
// Writes all n bytes to the entry's connection, its waits for room bounded
// and ended as EnetReadStream's waits.
// Returns: n; -1 when the link fails (reported as for EnetReadStream, the
// connection closed).
int32 EnetWriteAll(int32 index, const void *buffer, int32 n);

// Sets the time-out code the entry's controller applies to its calls: one
// the controller took (a configuration sent, ibtmo, ibconfig's time-out).
void EnetSetTimeoutCode(int32 index, int32 code);
// Sets how many of its time-outs the entry's calls may take: 1 for most
// calls, more for the list operations that wait for each device in turn, 0
// for a call that may wait for ever (ibwait for events without the time-out
// bit). The link waits for the controller that long plus
// kEnetSilenceMarginMs, without limit for 0 or time-out code 0. Kept until
// set again.
void EnetSetCallSpan(int32 index, int32 timeouts);
// The longest silence of the entry's controller the link waits through, in
// milliseconds; -1 for no limit (and for an entry outside the table).
int32 EnetSilenceLimitMs(int32 index);
// The engine's hook for aborts: wakes every thread that waits for a
// controller, so that one whose clump is being aborted stops waiting. Never
// blocks; any thread.
void EnetWakeAbortedWaits(void);
// Reads one whole reply from the entry's stream (end packets and signal
// notices inside it are taken and passed over) into the status globals:
// ibsta the status, iberr the error, ibcnt and ibcntl the count (at most
// INT32_MAX).
// Returns: 0; -1 when the link fails (as EnetReadStream).
int32 EnetReadReply(int32 index);

// Opens the board's entry (index 0) or the device entry index on board:
// connects when it has no connection and sends its configuration (the
// record's, unless config is given), the board's open option or the
// board's configuration, and the online request. A device entry takes its
// board's controller, leaving another one's connection.
// Returns: index + kEnetUdBase (the status globals say whether it worked);
// -1 when the connection fails (its socket is then -2).
int32 EnetOpenEntry(int32 index, const EnetDevConfig *config, int32 board);
// Opens the entry named name (index -1) or the board index.
// Returns: the entry's descriptor, the status globals saying whether it
// opened (iberr 7 when it did not); -1 with kEnetErrConfig without a table,
// kEnetErrNoName for an unknown name or a board index outside the boards.
int32 EnetFind(const char *name, int32 index);
// The index of the first entry named name; the number of entries when
// there is none (or no table).
int32 EnetFindName(const char *name);
// A device entry for a new device: the last one without a connection (the
// first device entry is never taken so), else the first device entry.
// Returns its index; the number of boards when there is no device entry.
int32 EnetFreeDevEntry(void);
// Gives up one use of the descriptor's connection, closing it at the last.
void EnetRelease(int32 ud);
// Closes the entry's connection (socket -1, use count 0) and forgets its
// signal.
void EnetCloseEntry(int32 index);
// Registers signal for the entry's connection: an urgent byte equal to it
// is raised as that signal in this process, any other urgent byte is
// logged and dropped. 0 stops watching the connection.
void EnetWatch(int32 index, int32 signal);

// The error setters; each returns ibsta.
// iberr 0, ibcnt and ibcntl the code (errno when 0), ibsta 0x8000.
int32 EnetSystemError(int32 code);
// iberr e, ibcnt and ibcntl 0, ibsta 0x8100.
int32 EnetError(int32 e);
// The same, with ibsta keeping its bits.
int32 EnetAddError(int32 e);
