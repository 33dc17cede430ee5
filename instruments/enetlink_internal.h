// The Ethernet GPIB link's records: the configuration file's header and
// 90-byte records, the 12-byte requests and replies and the packet header
// of the wire (all big-endian), the request codes, and the table of
// configuration entries kept in memory. Shared by instruments/enetlink.cpp,
// instruments/enetgpib*.cpp, the controller program (tools/gpibenet), their
// tests and fuzz targets.
#pragma once

#include <cstddef>
#include <string>

#include "instruments/enetlink.h"
#include "platform/bigendian.h"

// ---- The configuration file ----

// The 8-byte configuration of a board or device that the controller
// receives (bytes 2..9 of a configuration record).
struct EnetDevConfig {
    ube16 flags;   // bit 0 EOT; bits 2..4 the EOS modes (an ibeos value >> 8); the rest passed through
    uint8 pad;     // primary address, 0x80 added when a secondary address is used
    uint8 sad;     // secondary address
    uint8 eos;     // the EOS byte
    uint8 spare5;  // passed through
    uint8 timeout; // time-out code
    uint8 spare7;  // passed through
};
static_assert(sizeof(EnetDevConfig) == 8 && alignof(EnetDevConfig) == 1);
static_assert(offsetof(EnetDevConfig, pad) == 2 && offsetof(EnetDevConfig, eos) == 4 &&
              offsetof(EnetDevConfig, timeout) == 6);

// Bits of EnetDevConfig::flags.
enum : uint16 { kEnetCfgEot = 0x01, kEnetCfgEosModes = 0x1C, kEnetCfgKeptByDev = 0xFFE2 };
// The bit of EnetDevConfig::pad that says a secondary address is used.
constexpr uint8 kEnetCfgSecondary = 0x80;

// The file's header: the number of board records, then of device records.
struct GPIBConfHeader {
    be32 boards;
    be32 devices;
};
static_assert(sizeof(GPIBConfHeader) == 8);

constexpr int32 kEnetNameBytes = 15;
constexpr int32 kEnetHostBytes = 65;

// One record of the file, board records first.
struct GPIBConfRecord {
    int8 boardIndex;     // a device's board; negative: none
    uint8 deviceFlag;    // 0 board record, else device record (kept as 1)
    EnetDevConfig config;
    char name[kEnetNameBytes];  // NUL-terminated within the field, or cut at its end
    char host[kEnetHostBytes];  // the controller's host name; empty: not an Ethernet board
};
static_assert(sizeof(GPIBConfRecord) == 90 && alignof(GPIBConfRecord) == 1);
static_assert(offsetof(GPIBConfRecord, deviceFlag) == 1 && offsetof(GPIBConfRecord, config) == 2 &&
              offsetof(GPIBConfRecord, name) == 10 && offsetof(GPIBConfRecord, host) == 25);

// The most entries a table may have: an entry's descriptor is its index
// plus kEnetUdBase, and clearing that bit must give the index back.
constexpr int32 kEnetMaxEntries = kEnetUdBase;

// ---- The wire ----

// A request from the client: the code, then arguments whose places each
// request names (instruments/enetgpib.cpp); unused bytes are 0.
struct EnetRequestBlock {
    uint8 code;
    uint8 arg;     // 1: a byte argument
    ube16 word2;   // 2..3: a 16-bit argument (or byte 2 a second byte argument)
    ube32 count;   // 4..7: a 32-bit count (or two 16-bit arguments at 4 and 6)
    ube16 word8;   // 8..9
    ube16 word10;  // 10..11: a buffer size, an address or a list's length
};
static_assert(sizeof(EnetRequestBlock) == 12 && alignof(EnetRequestBlock) == 1);
static_assert(offsetof(EnetRequestBlock, word2) == 2 && offsetof(EnetRequestBlock, count) == 4 &&
              offsetof(EnetRequestBlock, word8) == 8 && offsetof(EnetRequestBlock, word10) == 10);

// Where request 7 carries its configuration.
constexpr size_t kEnetConfigAt = 2;

// A reply from the controller, carried in data packets.
struct EnetReply {
    ube16 status;
    ube16 error;
    ube16 resend;  // non-zero: send the same request again
    ube16 spare;
    ube32 count;
};
static_assert(sizeof(EnetReply) == 12 && alignof(EnetReply) == 1);
static_assert(offsetof(EnetReply, resend) == 4 && offsetof(EnetReply, count) == 8);

// The head of each packet of the controller's stream.
struct EnetPacketHeader {
    ube16 type;
    ube16 length;  // the payload's bytes
};
static_assert(sizeof(EnetPacketHeader) == 4);

// Packet types.
enum : uint16 {
    kEnetPacketData = 0,    // bytes of the stream replies and data are read from
    kEnetPacketEnd = 1,     // the data ended before its count; length 0
    kEnetPacketSignal = 2,  // a signal notice; length 1, the signal number
};

// Request codes.
enum EnetRequestCode : uint8 {
    kEnetReqGetConfig = 0,
    kEnetReqRdBoard = 1,
    kEnetReqWrtBoard = 2,
    kEnetReqCac = 3,
    kEnetReqClr = 4,
    kEnetReqCmd = 5,
    kEnetReqConfig = 6,
    kEnetReqSetConfig = 7,
    kEnetReqEos = 8,
    kEnetReqEot = 9,
    kEnetReqGts = 10,
    kEnetReqDiag = 11,
    kEnetReqIst = 12,
    kEnetReqLines = 13,
    kEnetReqLlo = 14,
    kEnetReqLn = 15,
    kEnetReqLoc = 16,
    kEnetReqLock = 17,
    kEnetReqOnl = 18,
    kEnetReqPad = 19,
    kEnetReqPct = 20,
    kEnetReqPpc = 21,
    kEnetReqRdDev = 22,
    kEnetReqRpp = 23,
    kEnetReqRsc = 24,
    kEnetReqRsp = 25,
    kEnetReqRsv = 26,
    kEnetReqSad = 27,
    kEnetReqSic = 28,
    kEnetReqSre = 29,
    kEnetReqTmo = 31,
    kEnetReqTrg = 32,
    kEnetReqUnlock = 33,
    kEnetReqWait = 34,
    kEnetReqWrtDev = 35,
    kEnetReqSgnl = 37,
    kEnetReqAllSpoll = 39,
    kEnetReqDevClearList = 40,
    kEnetReqEnableLocal = 41,
    kEnetReqEnableRemote = 42,
    kEnetReqFindLstn = 43,
    kEnetReqFindRQS = 44,
    kEnetReqPassControl = 45,
    kEnetReqPPollConfig = 46,
    kEnetReqPPollUnconfig = 47,
    kEnetReqRcvRespMsg = 48,
    kEnetReqReceive = 49,
    kEnetReqReceiveSetup = 50,
    kEnetReqResetSys = 51,
    kEnetReqSendList = 52,
    kEnetReqSendDataBytes = 53,
    kEnetReqSendSetup = 54,
    kEnetReqSetRWLS = 55,
    kEnetReqTestSys = 56,
    kEnetReqTriggerList = 57,
    kEnetReqRdKey = 65,
    kEnetReqWrtKey = 66,
    kEnetReqSendLLO = 67,
    kEnetReqDma = 77,
    kEnetReqAsk = 78,
};

// The option of request 6 a board connection sends when it opens (with
// value 1); what it means is the controller's.
constexpr uint8 kEnetOptOpenBoard = 200;
// The bytes of controller data request 11 brings.
constexpr int32 kEnetDiagBytes = 90;
// The bytes of the identification block ibdiag returns before them.
constexpr int32 kEnetIdentBytes = 16;
// The buffer size each entry announces to its controller.
constexpr uint16 kEnetBufferSize = 1024;
// The most resends the client makes for one request.
constexpr int32 kEnetMaxResends = 16;

// ---- The table ----

struct EnetStream;

// One entry of the configuration: its record as the file gave it, its
// controller's address (resolved once, when the file is read) and its
// connection with the reader of that connection's stream.
struct GPIBConfEntry {
    int32 socket;            // -1 none, -2 the last connection attempt failed
    int32 useCount;
    uint16 bufferSize;
    GPIBConfRecord record;   // the device flag made 0 or 1
    char name[kEnetNameBytes + 1];  // the record's name, cut at its field
    char host[kEnetHostBytes + 1];  // the controller's host: the record's, or a device's board's once opened
    bool resolved;           // host names a controller at address
    uint32 address;          // IPv4, network order
    int32 signal;            // the signal ibsgnl registered for the connection, 0 none
    EnetStream *stream;      // the reader of the connection's stream, while it is open
    uint8 timeoutCode;       // the time-out code the controller applies to the entry's calls
    int32 callSpan;          // the time-outs the call under way may take (EnetSetCallSpan)
};

// The table, once the file has been read.
struct EnetTable {
    int32 boards;
    int32 devices;
    GPIBConfEntry *entries;  // boards + devices of them
};

// Reads a configuration file's bytes into a new table; no host is resolved
// yet (every entry unresolved).
// Returns: the table, which EnetFreeTable frees; null when the bytes are no
// configuration: shorter than the header, counts that are negative, above
// kEnetMaxEntries together, or do not match the bytes' length, or no memory.
// why (may be null) then receives the reason, in words.
EnetTable *EnetParseConfig(const uint8 *bytes, size_t size, std::string *why = nullptr);
void EnetFreeTable(EnetTable *table);
// The table in force, or null while the file has not been read.
EnetTable *EnetCurrentTable(void);

// How many urgent bytes the link has taken from its controllers: raised as
// the signal registered for their connection, or dropped.
struct EnetUrgentCounts {
    uint32 raised;
    uint32 dropped;
};
EnetUrgentCounts EnetUrgentSeen(void);
// Waits until raised + dropped reach total or ms milliseconds have passed.
// Returns whether they did.
bool EnetWaitUrgent(uint32 total, int32 ms);
