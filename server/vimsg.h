// The messages of the VI server's TCP protocol: a 16-byte big-endian header
// and as many data bytes as it announces. This codec owns no socket: it
// writes whole messages into byte buffers and reads them from the bytes a
// connection received, and decides from a header alone what a connection
// does next. Every count, length and offset a peer sends is checked against
// the bytes received before it is used. User-interface thread.
#pragma once

#include <vector>

#include "platform/bigendian.h"
#include "platform/manager.h"
#include "server/viref.h"
#include "types/typedesc.h"

// The header at the start of every message.
struct TSMsgHeader {
    be32 err;   // 0, or the error this message reports (its data is a Pascal string)
    be32 type;  // TSMsgType
    be32 uID;   // the protocol level, an operation id or a VI reference, by type
    be32 len;   // the data bytes that follow
};
static_assert(sizeof(TSMsgHeader) == 16 && alignof(TSMsgHeader) == 1);

enum TSMsgType : int32 {
    kTSClientHello = 0,
    kTSAppPropRequest = 1,
    kTSVIPropRequest = 2,
    kTSGetVIRefRequest = 3,
    kTSCallSend = 4,
    kTSAppMethodRequest = 5,
    kTSVIMethodRequest = 6,
    kTSReleaseRef = 7,
    kTSClientBye = 8,
    kTSResetDownRequest = 9,
    kTSServerHello = 10,
    kTSAppPropReply = 11,
    kTSVIPropReply = 12,
    kTSGetVIRefReply = 13,
    kTSCallReturn = 14,
    kTSAppMethodReply = 15,
    kTSVIMethodReply = 16,
    kTSServerBye = 17,
    kTSErrorStopSend = 18,
    kTSResetDownReply = 19,
    kTSNumMsgTypes = 20,
};

// Bits of msgFlags.
enum : int32 {
    kTSFlagVectorReply = 0x1,  // a reply that carries a parameter vector
    kTSFlagProperty = 0x2,     // a property (attribute-vector) message
    kTSFlagToVI = 0x4,         // addressed to a VI, not to the application
    kTSFlagToServer = 0x8,     // travels from client to server
    kTSFlagReadData = 0x10,    // handled after its data has been read
};

extern const int32 msgFlags[kTSNumMsgTypes];

constexpr int32 kTSProtocolLevel = 5;
constexpr int32 kTSHeaderSize = 16;
// The default of "server.tcp.maxMessage": data longer than this is not
// allocated but discarded.
constexpr int32 kTSDefaultMaxMessage = 16 * 1024 * 1024;
// The chunk in which data that is not kept is read and dropped.
constexpr int32 kTSDiscardChunk = 512;
// Output terminal bit of a connector pane's flag word.
constexpr int32 kTSTermOutput = 0x100;
// Error codes of the protocol.
constexpr MgErr kTSErrVectorMismatch = MgErr(42);  // a vector or call block that does not match
constexpr MgErr kTSErrBadProtocol = MgErr(1037);   // "Incompatible VI Server protocol version."

// A whole message: header and data.
typedef std::vector<uint8> TSMsg;

extern "C" {
// The display name of a type ("Client Says Hello" ...); "unknown" for others.
const char *TSMsgTypeName(int32 type);
}

// Reads the header at the start of bytes (at least 16 of them).
TSMsgHeader TSReadHeader(const uint8 *bytes);
// A message of header and data bytes.
TSMsg TSMakeMsg(int32 err, int32 type, uint32 uID, const uint8 *data, int32 len);

// What a connection does with a header it has read.
enum TSHeaderAction : int32 {
    kTSActClose = 0,       // close the connection
    kTSActDiscard = 1,     // discard len data bytes and read the next header
    kTSActReadData = 2,    // read len bytes and hand the message on (err set: the error path)
    kTSActHeaderOnly = 3,  // handle from the header; discard len data bytes if any
    kTSActTooLong = 4,     // discard len bytes in kTSDiscardChunk pieces; answer as a failed allocation
};
// The decision on a header read on a server (client sends 0-9) or client
// connection, greeted or not, with maxLen the largest data kept: a negative
// len closes; before the hello only type 0 (server) or 10 (client) passes,
// anything else closes; an unknown type or a wrong direction is discarded
// (a debug line for the direction); an error message or a type that needs
// its data reads it (kTSActTooLong above maxLen); others are header only.
TSHeaderAction TSHandleHeaderRead(const TSMsgHeader &h, bool server, bool greeted, int32 maxLen);

// The server's answer to "Client Says Hello" with level uID: "Server Says
// Hello" level 5, err 0, or err 1037 with "Bad protocol level" (the server
// then closes). *ok tells which.
TSMsg TSServerHelloFor(int32 uID, bool *ok);
// "Client Says Hello" at level 5.
TSMsg TSClientHello(void);
// An error reply: err and the text as a Pascal string (cut at 255 bytes).
TSMsg TSErrorMsg(int32 type, uint32 uID, int32 err, const char *text);
// The answer to a request whose data could not be read or kept: its reply
// type with err 2 and "reading data". Returns false (nothing made) for a
// type other than the requests 1-6.
bool TSReadingDataReply(const TSMsgHeader &request, TSMsg *reply);
// The error text of error data (a Pascal string) into text (256 bytes):
// the length byte is cut to the bytes present. Empty for no data.
void TSReadErrorText(const uint8 *data, int32 len, PStr text);

// The open request ("Get VI Ref Request").
struct TSOpenRequest {
    int32 options = 0;
    std::vector<uint8> name;    // the Pascal string, empty when named by path
    std::vector<uint8> path;    // the flattened path, empty when named by name
    std::vector<uint8> connTD;  // the connector pane in memory form, empty when untyped
    std::vector<uint8> password;  // its characters; cleared by the destructor
    ~TSOpenRequest();
};
// Writes the request: name (Pascal string) or the flattened path of pathLen
// bytes, the connector pane (null: untyped), the password (null: none).
// Returns: mgNoErr; mgErrArg for neither a name nor a path, a pathLen below
// 1, or a connector pane that fails the descriptor check.
MgErr SendGetVIRefRequest(uint32 uID, int32 options, ConstPStr name, const uint8 *path, int32 pathLen,
                          ConstTDPtr connTD, const uint8 *password, int32 passwordLen, TSMsg *msg);
// Reads an open request from data (len bytes); data that ends before the
// password's length word reads as no password (a debug line).
// Returns: mgNoErr and *out; mgErrArg (1) for any length or pad byte that
// does not fit, a connector pane that fails the check or does not
// standardize; nothing is kept then.
MgErr SrvrRcvGetVIRefRequest(const uint8 *data, int32 len, TSOpenRequest *out);
// The opened reference: 8 bytes.
TSMsg SendGetVIRefReply(uint32 uID, uint32 serverRef, bool reentrant);
// Returns: mgNoErr; mgErrArg for data that is not 8 bytes.
MgErr RcvGetVIRefReply(const uint8 *data, int32 len, uint32 *serverRef, bool *reentrant);

// The leading words of a parameter vector; which of them travel is the
// type's (viRef: requests to a VI; selector: method requests; position and
// entryErr: property replies).
struct TSVectorHead {
    uint32 viRef = 0;
    int32 selector = 0;
    int32 position = 0;
    int32 entryErr = 0;
};
// The class of a vector message: kQBClassApp or kQBClassVI.
int32 TSVectorClass(int32 type);
// The class table's descriptor of entry i (a property by its id, or method
// parameter i of selector); null when it has none.
ConstTDPtr TSEntryTD(int32 type, int32 selector, int32 i, const AttrVectorEntry &e);
// Writes a parameter vector message of type (1, 2, 5, 6 requests; 11, 12,
// 15, 16 replies). selector names the method for 5, 6, 15 and 16 (head's
// selector is what travels in requests). An entry without storage or whose
// descriptor the class table lacks has L = 0; a value travels in a request
// for mode 0 only, in a reply for every entry.
// Returns: mgNoErr; mgErrArg for another type or a negative count;
// mgErrMemFull when a value does not flatten (*msg is left empty).
MgErr SendParamVector(int32 type, uint32 uID, const TSVectorHead &head, int32 selector, int32 count,
                      const AttrVectorEntry *entries, TSMsg *msg);
// A vector a request made: its entries and their storage belong to it.
struct TSParamVector {
    int32 type = 0;
    TSVectorHead head;
    int32 count = 0;
    AttrVectorEntry *entries = nullptr;
    TSParamVector() = default;
    TSParamVector(const TSParamVector &) = delete;
    TSParamVector &operator=(const TSParamVector &) = delete;
    ~TSParamVector();
    void Clear();
};
// Reads a request's vector (types 1, 2, 5, 6) from the DS handle holding len
// data bytes: entries and storage are made here; a value travels only for
// mode 0 entries.
// Returns: mgNoErr and *out; 1 for a selector that is no method of the
// class; 42 for any count, length, pad, descriptor or value that does not
// fit or match; 2 when memory runs out. On error nothing is kept and the
// count reads 0.
MgErr RcvParamVector(int32 type, UHandle data, int32 len, TSParamVector *out);
// Reads a reply's vector (types 11, 12, 15, 16) into the vector that was
// sent (count entries, the method's selector for 15 and 16): every mode
// and id must equal what was sent, every descriptor the class table's, and
// every value read whole, before any storage changes.
// Returns: mgNoErr with *position and *entryErr (property replies);
// 42 otherwise (no value stored); 2 when memory runs out.
MgErr RcvParamVectorReply(int32 type, UHandle data, int32 len, int32 selector, int32 count,
                          AttrVectorEntry *entries, int32 *position, int32 *entryErr);

// A terminal of a call: its descriptor and flag word from the connector
// pane, its storage, whether it is wired (present) and, for an output in a
// request, whether the caller wants it back.
struct TSCallTerm {
    ConstTDPtr td;
    int32 flags;
    void *storage;
    bool present;
};
// The terminals of the connector pane connTD: descriptor and flag word,
// storage null, absent. Returns false for a descriptor that is not a
// connector pane.
bool TSCallTermsOf(ConstTDPtr connTD, std::vector<TSCallTerm> *terms);
// Writes the call request (type 4, uID the client's VI reference, the
// server's reference first) or reply (type 14): present inputs travel in a
// request, a present output as the marker L = 1; present outputs travel in
// a reply; absent terminals are L = 0.
// Returns: mgNoErr; mgErrArg for another type; mgErrMemFull.
MgErr SendCallParams(int32 type, uint32 uID, uint32 serverRef, const TSCallTerm *terms, int32 count,
                     TSMsg *msg);
// The parameter table a call message names: the call request's server
// reference or the reply's client reference (uID) is resolved by the
// caller's procedure, which gives the terminals (their storage) or an
// error. For a request, *serverRef gets the reference read.
typedef MgErr (*TSCallTableProc)(int32 type, uint32 ref, void *cookie, TSCallTerm **terms, int32 *count);
// Reads call parameters (type 4 or 14) into the terminals the procedure
// gives: presence from L, and the inputs of a request or the outputs of a
// reply, each descriptor compared with the terminal's and its value read
// whole before the terminal's storage changes.
// Returns: mgNoErr; 1 for a reference the procedure does not resolve (a
// debug line); the procedure's error; 42 for any length, pad, descriptor or
// value that does not fit or match; 2 when memory runs out.
MgErr RcvCallParams(int32 type, uint32 uID, UHandle data, int32 len, TSCallTableProc proc, void *cookie);

// The operation a reply's uID names when it is outstanding on the list at
// head; null (a "Bad uniqueID" debug line) otherwise.
AsyncRef *TSOutstandingOp(AsyncRef *head, uint32 uID);
