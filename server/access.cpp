// The VI server's access lists (access.h): the entry parsers, the compiled
// tables and the checks of a client machine and of a VI.
#include "server/access.h"

#include <arpa/inet.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbnetlookup.h"
#include "platform/qbprintf.h"
#include "shell/appmanagers.h"
#include "shell/appsettings.h"

namespace {

constexpr const char kDBSource[] = "access";

// A client whose host name could not be found, or whose name does not lead
// back to its address.
constexpr uint32 kClientNoHostName = 0x10000;
// The most addresses of one name a check looks at.
constexpr int32 kMaxNameAddresses = 64;

// One row of the TCP table; its pattern lies in the table's room for it.
struct TcpAccessEntry {
    uint32 kindFlags;
    uint32 mask;
    uint32 address;
};

// One row of the exported-VI table.
struct ViAccessEntry {
    uint32 kindFlags;
};

// Room for a pattern: the entry without its sign, or the whole entry for
// one that does not parse.
typedef uint8 PatternRoom[256];

// A table: an AZ handle of a count, the rows, and then each row's pattern
// room, so that a walk over the rows reads only them.
template <typename Entry>
struct AccessTable {
    int32 count;
    Entry entries[1];

    PatternRoom &Pattern(int32 i) {
        return reinterpret_cast<PatternRoom *>(reinterpret_cast<uint8 *>(this) + kHeader + count * sizeof(Entry))[i];
    }
    static constexpr size_t kHeader = sizeof(int32);
};
static_assert(offsetof(AccessTable<TcpAccessEntry>, entries) == sizeof(int32));
static_assert(offsetof(AccessTable<ViAccessEntry>, entries) == sizeof(int32));

UHandle gTcpTable = nullptr;
UHandle gViTable = nullptr;

template <typename Entry>
AccessTable<Entry> *TableOf(UHandle h) {
    return reinterpret_cast<AccessTable<Entry> *>(*h);
}

void Discard(UHandle *table) {
    if (*table) AZDisposeHandle(*table);
    *table = nullptr;
}

inline uint8 Lower(uint8 c) { return c >= 'A' && c <= 'Z' ? uint8(c + ('a' - 'A')) : c; }
inline bool IsDecimal(uint8 c) { return c >= '0' && c <= '9'; }
inline bool IsLetter(uint8 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void StatusLine(const char *format, ConstPStr text = nullptr) {
    uint8 line[256];
    PPrintf(line, format, text);
    gAppManagers.launchMessage(line);
}

// The number of entries of a list whose count and entries all lie inside
// its handle. Returns mgErrArg for any other.
MgErr ListShape(CPStrHandle list, int32 *count) {
    int32 size = AZGetHandleSize(reinterpret_cast<UHandle>(list));
    if (size < int32(sizeof(int32))) return mgErrArg;
    const uint8 *bytes = reinterpret_cast<const uint8 *>(*list);
    int32 n = (*list)->cnt;
    if (n < 0 || n > size - int32(sizeof(int32))) return mgErrArg;
    int64 offset = sizeof(int32);
    for (int32 i = 0; i < n; i++) {
        if (offset >= size) return mgErrArg;
        offset += 1 + bytes[offset];
        if (offset > size) return mgErrArg;
    }
    *count = n;
    return mgNoErr;
}

// Makes *table a table of count rows, reusing the handle there.
template <typename Entry>
MgErr SizeTable(UHandle *table, int32 count) {
    int64 size = int64(AccessTable<Entry>::kHeader) + int64(count) * int64(sizeof(Entry) + sizeof(PatternRoom));
    if (size > INT32_MAX) return mgErrMemFull;
    if (*table) return AZSetHandleSize(*table, int32(size));
    *table = AZNewHandle(int32(size));
    return *table ? mgNoErr : mgErrMemFull;
}

// Copies the entry at *offset of a list that ListShape took into entry, and
// moves *offset past it.
void NextEntry(CPStrHandle list, int64 *offset, uint8 (&entry)[256]) {
    const uint8 *src = reinterpret_cast<const uint8 *>(*list) + *offset;
    memcpy(entry, src, size_t(src[0]) + 1);
    *offset += 1 + src[0];
}

// The row's pattern: the entry without its sign, or the whole entry when it
// does not parse. Both fit the room's 255 characters since an entry does.
void StorePattern(PatternRoom &pattern, ConstPStr entry, bool valid) {
    if (valid) {
        pattern[0] = uint8(entry[0] - 1);
        memcpy(pattern + 1, entry + 2, pattern[0]);
    } else {
        memcpy(pattern, entry, size_t(entry[0]) + 1);
    }
}

// The sign and the pattern after it: false unless the entry has both.
bool SplitEntry(ConstPStr entry, bool *allow) {
    if (!entry || entry[0] < 2 || (entry[1] != '+' && entry[1] != '-')) return false;
    *allow = entry[1] == '+';
    return true;
}

// ---- TCP entries ----

// A host name: labels of letters, digits and '-' joined by single dots, the
// last with a letter or '-' in it.
bool IsHostName(const uint8 *s, int32 n) {
    if (n == 0) return false;
    int32 labelLength = 0;
    bool labelNotNumeric = false;
    for (int32 i = 0; i < n; i++) {
        uint8 c = s[i];
        if (c == '.') {
            if (labelLength == 0) return false;
            labelLength = 0;
            labelNotNumeric = false;
        } else if (IsLetter(c) || c == '-' || IsDecimal(c)) {
            labelLength++;
            if (!IsDecimal(c)) labelNotNumeric = true;
        } else {
            return false;
        }
    }
    return labelLength > 0 && labelNotNumeric;
}

// A dotted address or network: up to four numbers 0-255 with a dot after
// each of the first three, ended by all four or by a '*' right after a dot
// or after the fourth number. Returns the kind, with address and mask.
uint32 ParseNumeric(const uint8 *s, int32 n, uint32 *address, uint32 *mask) {
    uint32 a = 0, m = 0;
    int32 i = 0, numbers = 0;
    while (true) {
        if (i < n && s[i] == '*' && numbers > 0) {
            // Right after a dot or after the fourth number; nothing may follow.
            if (i + 1 != n) return kTcpAccessBad;
            // The numbers given take the high bytes.
            const int32 missing = 4 - numbers;
            *address = a << (8 * missing);
            *mask = m << (8 * missing);
            return kTcpAccessNetwork;
        }
        if (numbers == 4) return kTcpAccessBad;
        int32 value = 0, digits = 0;
        while (i < n && IsDecimal(s[i])) {
            value = value * 10 + (s[i] - '0');
            if (value > 255) return kTcpAccessBad;
            digits++;
            i++;
        }
        if (digits == 0) return kTcpAccessBad;
        a = (a << 8) + uint32(value);
        m = (m << 8) + 0xFF;
        numbers++;
        if (i == n) {
            if (numbers < 4) return kTcpAccessBad;
            *address = a;
            *mask = m;
            return kTcpAccessAddress;
        }
        if (numbers < 4) {
            if (s[i] != '.') return kTcpAccessBad;
            i++;
        }
        // After the fourth number only the final '*' may come, which the
        // top of the loop takes.
    }
}

uint32 ParseTcpPattern(const uint8 *pattern, int32 n, uint32 *address, uint32 *mask) {
    if (n == 1 && pattern[0] == '*') return kTcpAccessAny;
    if (pattern[0] == '*') {
        if (n < 2 || pattern[1] != '.') return kTcpAccessBad;
        return IsHostName(pattern + 2, n - 2) ? kTcpAccessDomain : kTcpAccessBad;
    }
    bool numeric = IsDecimal(pattern[0]) || pattern[0] == '.';
    for (int32 i = 0; i < n && numeric; i++)
        numeric = IsDecimal(pattern[i]) || pattern[i] == '.' || pattern[i] == '*';
    if (numeric) return ParseNumeric(pattern, n, address, mask);
    return IsHostName(pattern, n) ? kTcpAccessHost : kTcpAccessBad;
}

// ---- The TCP check ----

// The client of one check.
struct Client {
    uint32 flags = 0;
    uint32 address = 0;
    bool looked = false;
    uint8 name[256];  // lower case; set when looked and found
};

// Whether the name resolves now to the address.
enum Match { kNoMatch, kMatches, kUndecided };

Match NameHasAddress(ConstPStr name, uint32 address) {
    int32 found[kMaxNameAddresses];
    int32 count = 0;
    if (NCLookupAddresses(name, found, kMaxNameAddresses, &count) != mgNoErr) return kUndecided;
    for (int32 i = 0; i < count; i++)
        if (ntohl(uint32(found[i])) == address) return kMatches;
    return kNoMatch;
}

// Finds the client's host name once per check: a name the resolver gives
// for the address, not dotted, that resolves back to the address. Anyone
// may publish any name for their own address, so only a name that leads
// back counts. Returns false when the client has none.
bool ClientName(Client &c) {
    if (!c.looked) {
        c.looked = true;
        uint8 name[256];
        if (NCLookupName(int32(htonl(c.address)), name) == mgNoErr && name[0] > 0 && !IsDecimal(name[1]) &&
            NameHasAddress(name, c.address) == kMatches) {
            for (int32 i = 1; i <= name[0]; i++) name[i] = Lower(name[i]);
            memcpy(c.name, name, size_t(name[0]) + 1);
        } else {
            c.flags |= kClientNoHostName;
        }
    }
    return !(c.flags & kClientNoHostName);
}

// The domain pattern less its '*' (".some.com") is a shorter tail of the
// client's name, case ignored.
bool InDomain(ConstPStr pattern, ConstPStr name) {
    int32 tail = pattern[0] - 1;
    if (tail >= name[0]) return false;
    const uint8 *p = pattern + 2, *t = name + 1 + (name[0] - tail);
    for (int32 i = 0; i < tail; i++)
        if (Lower(p[i]) != t[i]) return false;
    return true;
}

Match MatchTcp(const TcpAccessEntry &e, ConstPStr pattern, Client &c) {
    switch (e.kindFlags & kAccessKindMask) {
    case kTcpAccessBad: return kUndecided;
    case kTcpAccessAny: return kMatches;
    case kTcpAccessAddress: return e.address == c.address ? kMatches : kNoMatch;
    case kTcpAccessNetwork: return (c.address & e.mask) == (e.address & e.mask) ? kMatches : kNoMatch;
    case kTcpAccessHost: {
        uint8 name[256];
        memcpy(name, pattern, size_t(pattern[0]) + 1);
        return NameHasAddress(name, c.address);
    }
    case kTcpAccessDomain:
        if (!ClientName(c)) return kUndecided;
        return InDomain(pattern, c.name) ? kMatches : kNoMatch;
    default:
        DBAssert(kDBSource, __LINE__, "bad kind in the TCP access table");
        return kUndecided;
    }
}

void LogTcpDecision(uint32 address, bool allowed) {
    if (!gDebugging) return;
    char dotted[16];
    snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
             address & 0xFF);
    uint8 text[256];
    CToPStr(dotted, text);
    DBPrintf("QBSTcpAccessAllowed: %p returns %s", text, allowed ? "ALLOWED" : "DENIED");
}

// The kinds decided by the address alone: '*' (mask and address 0), an
// address and a network.
constexpr uint32 kAddressKinds = 1u << kTcpAccessAny | 1u << kTcpAccessAddress | 1u << kTcpAccessNetwork;

bool TcpDecision(uint32 address, bool strict) {
    if (!gQBConfigSettings.tcpEnabled || !gTcpTable) return false;
    Client client;
    client.address = address;
    AccessTable<TcpAccessEntry> *table = TableOf<TcpAccessEntry>(gTcpTable);
    const TcpAccessEntry *rows = table->entries;
    for (int32 i = table->count - 1; i >= 0; i--) {
        // The scan passes the addresses and networks that do not match;
        // every other entry has mask 0 and stops it.
        while (((address ^ rows[i].address) & rows[i].mask) != 0)
            if (--i < 0) return false;
        const TcpAccessEntry &row = rows[i];
        const bool allow = row.kindFlags & kAccessAllow;
        if ((kAddressKinds >> (row.kindFlags & kAccessKindMask)) & 1) return allow;
        switch (MatchTcp(row, table->Pattern(i), client)) {
        case kMatches: return allow;
        case kUndecided:
            if (strict && !allow) return false;
            break;
        case kNoMatch: break;
        }
    }
    return false;
}

// ---- Exported VIs ----

// Takes "." pieces, empty pieces and each ".." with the piece before it out
// of the path text, in place. Returns false when a ".." has no piece before
// it (the path climbs above its root).
bool NormalisePathText(uint8 *text, int32 *length) {
    const int32 n = *length;
    const int32 base = n > 0 && text[0] == '/' ? 1 : 0;
    int32 w = base, i = 0;
    while (i < n) {
        while (i < n && text[i] == '/') i++;
        const int32 start = i;
        while (i < n && text[i] != '/') i++;
        const int32 piece = i - start;
        if (piece == 0 || (piece == 1 && text[start] == '.')) continue;
        if (piece == 2 && text[start] == '.' && text[start + 1] == '.') {
            if (w == base) return false;
            int32 p = w;
            while (p > base && text[p - 1] != '/') p--;
            w = p > base ? p - 1 : base;
            continue;
        }
        if (w > base) text[w++] = '/';
        memmove(text + w, text + start, size_t(piece));
        w += piece;
    }
    *length = w;
    return true;
}

// The longest path text matched: the longest path the system opens, which
// the wildcard matcher takes without allocating.
constexpr int32 kMaxPathText = 4096;

// The text of the VI's path for one check, made on the first path entry.
struct PathText {
    FPath path;
    bool made = false, usable = false;
    LStrHandle text = nullptr;
    ~PathText() {
        if (text) AZDisposeHandle(reinterpret_cast<UHandle>(text));
    }
    // False when the path climbs above its root, or its text cannot be had
    // or is longer than kMaxPathText.
    bool Get(const uint8 **bytes, int32 *length) {
        if (!made) {
            made = true;
            if (!path || !FIsAPath(path)) {
                usable = true;
            } else if (FPathToAZString(path, &text) == mgNoErr) {
                usable = NormalisePathText((*text)->str, &(*text)->cnt) && (*text)->cnt <= kMaxPathText;
            }
        }
        *bytes = text ? (*text)->str : nullptr;
        *length = text ? (*text)->cnt : 0;
        return usable;
    }
};

bool Exactly(ConstPStr pattern, const uint8 *text, int32 length) {
    return pattern[0] == length && memcmp(pattern + 1, text, size_t(length)) == 0;
}

bool Wildcard(ConstPStr pattern, const uint8 *text, int32 length) {
    return MatchWildCardPattern(pattern + 1, text, pattern[0], length, nullptr, '\\', '/');
}

bool ViDecision(ConstPStr name, FPath path) {
    const QBConfigSettings &s = gQBConfigSettings;
    if ((!s.viCallsEnabled && !s.viPropertiesEnabled) || !gViTable) return false;
    static const uint8 kNoName[1] = {0};
    if (!name) name = kNoName;
    PathText pathText{path};
    AccessTable<ViAccessEntry> *table = TableOf<ViAccessEntry>(gViTable);
    for (int32 i = table->count - 1; i >= 0; i--) {
        const ViAccessEntry &row = table->entries[i];
        ConstPStr pattern = table->Pattern(i);
        const bool allow = row.kindFlags & kAccessAllow;
        bool matches = false;
        switch (row.kindFlags & kAccessKindMask) {
        case kViAccessBad: matches = true; break;
        case kViAccessAny: matches = true; break;
        case kViAccessName: matches = Exactly(pattern, name + 1, name[0]); break;
        case kViAccessNamePattern: matches = Wildcard(pattern, name + 1, name[0]); break;
        case kViAccessPath:
        case kViAccessPathPattern: {
            const uint8 *text;
            int32 length;
            if (!pathText.Get(&text, &length)) return false;
            matches = (row.kindFlags & kAccessKindMask) == kViAccessPath ? Exactly(pattern, text, length)
                                                                         : Wildcard(pattern, text, length);
            break;
        }
        default: DBAssert(kDBSource, __LINE__, "bad kind in the exported-VI table"); break;
        }
        if (matches) return allow;
    }
    return false;
}

}  // namespace

extern "C" int32 QBSValidateTcpAccessEntry(ConstPStr entry, uint32 *address, uint32 *mask, uint32 *kind) {
    bool allow = false;
    uint32 k = kTcpAccessBad, a = 0, m = 0;
    if (SplitEntry(entry, &allow)) {
        uint8 lower[256];
        const int32 n = entry[0] - 1;
        for (int32 i = 0; i < n; i++) lower[i] = Lower(entry[2 + i]);
        k = ParseTcpPattern(lower, n, &a, &m);
    }
    if (k == kTcpAccessAddress || k == kTcpAccessNetwork) {
        if (address) *address = a;
        if (mask) *mask = m;
    }
    if (k != kTcpAccessBad && allow) k |= kAccessAllow;
    if (kind) *kind = k;
    return k == kTcpAccessBad ? 0 : 1;
}

extern "C" MgErr QBSSpecifyTcpAccess(CPStrHandle list) {
    if (!list) {
        Discard(&gTcpTable);
        return mgNoErr;
    }
    int32 count = 0;
    MgErr err = ListShape(list, &count);
    if (!err) err = SizeTable<TcpAccessEntry>(&gTcpTable, count);
    if (err) {
        Discard(&gTcpTable);
        return err;
    }
    TableOf<TcpAccessEntry>(gTcpTable)->count = count;
    bool syntaxErrors = false;
    int64 offset = sizeof(int32);
    for (int32 i = 0; i < count; i++) {
        uint8 entry[256];
        NextEntry(list, &offset, entry);
        StatusLine("Server: Checking access entry \"%p\"...", entry);
        // Every kind but an address and a network keeps mask and address 0,
        // which the check's scan relies on.
        TcpAccessEntry row{};
        bool valid = QBSValidateTcpAccessEntry(entry, &row.address, &row.mask, &row.kindFlags) != 0;
        syntaxErrors = syntaxErrors || !valid;
        AccessTable<TcpAccessEntry> *table = TableOf<TcpAccessEntry>(gTcpTable);
        table->entries[i] = row;
        StorePattern(table->Pattern(i), entry, valid);
    }
    StatusLine(syntaxErrors ? "Server: Syntax errors!" : "Server: Access list OK");
    return mgNoErr;
}

extern "C" bool QBSTcpAccessAllowed(uint32 address, bool strict) {
    bool allowed = TcpDecision(address, strict);
    LogTcpDecision(address, allowed);
    return allowed;
}

extern "C" int32 QBSValidateViAccessEntry(ConstPStr entry, uint32 *kind) {
    bool allow = false;
    uint32 k = kViAccessBad;
    if (SplitEntry(entry, &allow)) {
        const uint8 *pattern = entry + 2;
        const int32 n = entry[0] - 1;
        bool wild = false, path = false;
        for (int32 i = 0; i < n; i++) {
            wild = wild || pattern[i] == '*' || pattern[i] == '?' || pattern[i] == '\\';
            path = path || pattern[i] == '/';
        }
        if (n == 1 && pattern[0] == '*')
            k = kViAccessAny;
        else
            k = path ? (wild ? kViAccessPathPattern : kViAccessPath) : (wild ? kViAccessNamePattern : kViAccessName);
        if (allow) k |= kAccessAllow;
    }
    if (kind) *kind = k;
    return k == kViAccessBad ? 0 : 1;
}

extern "C" MgErr QBSSpecifyViAccess(CPStrHandle list) {
    if (!list) {
        Discard(&gViTable);
        return mgNoErr;
    }
    int32 count = 0;
    MgErr err = ListShape(list, &count);
    if (!err) err = SizeTable<ViAccessEntry>(&gViTable, count);
    if (err) {
        Discard(&gViTable);
        return err;
    }
    TableOf<ViAccessEntry>(gViTable)->count = count;
    bool syntaxErrors = false;
    int64 offset = sizeof(int32);
    for (int32 i = 0; i < count; i++) {
        uint8 entry[256];
        NextEntry(list, &offset, entry);
        ViAccessEntry row{};
        bool valid = QBSValidateViAccessEntry(entry, &row.kindFlags) != 0;
        syntaxErrors = syntaxErrors || !valid;
        AccessTable<ViAccessEntry> *table = TableOf<ViAccessEntry>(gViTable);
        table->entries[i] = row;
        StorePattern(table->Pattern(i), entry, valid);
    }
    StatusLine(syntaxErrors ? "Server: Syntax errors!" : "Server: Exported VIs list OK");
    return mgNoErr;
}

extern "C" bool QBSViAccessAllowed(ConstPStr name, FPath path) {
    bool allowed = ViDecision(name, path);
    if (gDebugging) DBPrintf("QBSViAccessAllowed: %p returns %s", name, allowed ? "ALLOWED" : "DENIED");
    return allowed;
}
