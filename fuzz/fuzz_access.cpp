// Fuzz target of the VI server's access lists. The input is a flags byte
// (strict checking, server on, calls and properties enabled) and lines:
// "T" and "V" lines are entries of the TCP and exported-VI lists, "F" lines
// name=addresses and "R" lines address=name script the resolver behind the
// socket door, "L" lines are raw list handles (count and entries as they
// lie), "A" lines clients and "N" lines name|path VIs to check. Every entry
// goes through both parsers, checked for a consistent kind, sign, address
// and mask; both lists are specified; each client's decision is compared
// with a walk of the fuzzer's own over the same script, and a VI is never
// admitted without an allow entry. Built with libFuzzer under clang, and
// replayed over the corpus by fuzz_replay.cpp.
#include <arpa/inet.h>
#include <netdb.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "platform/qbnet_sys.h"
#include "platform/qbnetlookup.h"
#include "platform/qbpath.h"
#include "platform/qbstring.h"
#include "server/access.h"
#include "shell/appsettings.h"

namespace {

// Longer inputs are passed over unread, while lines past the 64th are merely dropped and the rest
// of the input still runs.
constexpr size_t kMaxInput = 1 << 12;
constexpr size_t kMaxLines = 64;

void Require(bool ok) {
    if (!ok) abort();
}

// The resolver of one input, read by the look-up threads.
struct Script {
    // Guards both maps: the look-up threads read them through the door while the fuzzer's own
    // thread fills and walks them.
    std::mutex lock;
    std::map<std::string, std::vector<uint32>> forward;  // addresses in host order
    std::map<uint32, std::string> reverse;
};
Script gScript;

// One answer of the scripted resolver. The addrinfo must stay the first member, because
// FreeAddrInfo casts the addrinfo pointer back to the Node, and the socket address lies in the
// same allocation so that one delete frees both.
struct Node {
    addrinfo ai;
    sockaddr_in sa;
};

// Copies the scripted addresses under the lock and builds the chain after letting it go. An
// unknown name and a name with an empty address list both end as EAI_NONAME, which Resolve
// mirrors.
int GetAddrInfo(const char *node, const char *, const addrinfo *, addrinfo **res) {
    *res = nullptr;
    std::vector<uint32> found;
    {
        std::lock_guard<std::mutex> hold(gScript.lock);
        auto it = gScript.forward.find(node ? node : "");
        if (it != gScript.forward.end()) found = it->second;
    }
    // link is where the next pointer goes: first *res, then the ai_next of the node just made.
    // Nodes are zeroed, so the last ai_next is already null.
    addrinfo **link = res;
    for (uint32 a : found) {
        Node *n = new Node{};
        n->sa.sin_family = AF_INET;
        n->sa.sin_addr.s_addr = htonl(a);
        n->ai.ai_family = AF_INET;
        n->ai.ai_addrlen = sizeof n->sa;
        n->ai.ai_addr = reinterpret_cast<sockaddr *>(&n->sa);
        *link = &n->ai;
        link = &n->ai.ai_next;
    }
    return *res ? 0 : EAI_NONAME;
}

void FreeAddrInfo(addrinfo *res) {
    while (res) {
        // The next pointer lies inside the node, so it is read before the node is deleted.
        addrinfo *next = res->ai_next;
        delete reinterpret_cast<Node *>(res);
        res = next;
    }
}

int GetNameInfo(const sockaddr *addr, socklen_t, char *host, socklen_t hostLen, char *, socklen_t, int) {
    const uint32 a = ntohl(reinterpret_cast<const sockaddr_in *>(addr)->sin_addr.s_addr);
    std::string name;
    {
        std::lock_guard<std::mutex> hold(gScript.lock);
        auto it = gScript.reverse.find(a);
        if (it != gScript.reverse.end()) name = it->second;
    }
    // The terminating zero must fit too: a name of 5 characters needs a hostLen of at least 6.
    if (name.empty() || name.size() + 1 > size_t(hostLen)) return EAI_NONAME;
    memcpy(host, name.c_str(), name.size() + 1);
    return 0;
}

// Makes a length-prefixed string: "+ab" becomes 3, '+', 'a', 'b'. Callers keep s to 255 bytes,
// since a longer one would wrap the length byte while all its bytes were still appended.
std::vector<uint8> P(const std::string &s) {
    std::vector<uint8> p(1, uint8(s.size()));
    p.insert(p.end(), s.begin(), s.end());
    return p;
}

std::string Lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The addresses a name resolves to, as the access check would ask for it.
bool Resolve(const std::string &name, std::vector<uint32> *found) {
    // The door receives names as C strings, which end at the first zero byte, so a scripted name
    // containing one can never be asked for whole.
    if (name.find('\0') != std::string::npos) return false;
    std::lock_guard<std::mutex> hold(gScript.lock);
    auto it = gScript.forward.find(name);
    if (it == gScript.forward.end() || it->second.empty()) return false;
    *found = it->second;
    return true;
}

// Tells "resolves, but not to this client" from "does not resolve" through *resolved. ExpectedTcp
// needs the difference, as the first is a plain mismatch and the second leaves the entry
// undecided.
bool HasAddress(const std::string &name, uint32 client, bool *resolved) {
    std::vector<uint32> found;
    *resolved = Resolve(name, &found);
    for (uint32 a : found)
        if (a == client) return true;
    return false;
}

// The decision the access check must reach, walked over the same script.
bool ExpectedTcp(const std::vector<std::vector<uint8>> &list, uint32 client, bool strict, bool enabled) {
    if (!enabled) return false;
    // The client's reverse look-up is done at the first domain entry reached, and its outcome
    // serves the later ones.
    bool looked = false, named = false;
    std::string clientName;
    for (size_t i = list.size(); i-- > 0;) {
        const std::vector<uint8> &entry = list[i];
        uint32 address = 0, mask = 0, kind = 0;
        // The kind, address and mask come from the parser under test, so this walk checks the
        // decision only; CheckTcpEntry checks the parsing.
        QBSValidateTcpAccessEntry(entry.data(), &address, &mask, &kind);
        const bool allow = kind & kAccessAllow;
        // Skips the length byte and the sign. An empty entry is the length byte alone, so there
        // the range starts at 1 and is empty.
        const std::string pattern(entry.begin() + (entry.size() > 1 ? 2 : 1), entry.end());
        int match = 0;  // 1 matches, 0 no, -1 undecided
        switch (kind & kAccessKindMask) {
        case kTcpAccessBad: match = -1; break;
        case kTcpAccessAny: match = 1; break;
        case kTcpAccessAddress: match = client == address; break;
        case kTcpAccessNetwork: match = (client & mask) == (address & mask); break;
        case kTcpAccessHost: {
            bool resolved;
            match = HasAddress(pattern, client, &resolved) ? 1 : resolved ? 0 : -1;
            break;
        }
        case kTcpAccessDomain: {
            if (!looked) {
                looked = true;
                std::string name;
                {
                    std::lock_guard<std::mutex> hold(gScript.lock);
                    auto it = gScript.reverse.find(client);
                    if (it != gScript.reverse.end()) name = it->second;
                }
                bool resolved;
                // A reverse name counts only if it is 1 to 255 bytes long, does not start with a
                // digit, and resolves forward to the client again. Otherwise every domain entry is
                // undecided for this client.
                named = !name.empty() && name.size() <= 255 && !(name[0] >= '0' && name[0] <= '9') &&
                        HasAddress(name, client, &resolved);
                clientName = Lower(name);
            }
            if (!named) {
                match = -1;
            } else {
                // The pattern's first character is dropped and the remainder must end the client's
                // name, whatever the case of ASCII letters.
                const std::string tail = Lower(pattern.substr(1));
                // The tail must be strictly shorter than the name: ".b.org" matches "a.b.org" but
                // not ".b.org" itself. The size test also comes first to keep the subtraction from
                // wrapping.
                match = tail.size() < clientName.size() &&
                        clientName.compare(clientName.size() - tail.size(), tail.size(), tail) == 0;
            }
            break;
        }
        default: Require(false);
        }
        if (match == 1) return allow;
        // Under strict checking a denial that cannot be decided refuses the client, since it might
        // have applied. An undecided allow entry is skipped in either mode, as is an undecided
        // denial without strict.
        if (match == -1 && strict && !allow) return false;
    }
    return false;
}

void CheckTcpEntry(const std::vector<uint8> &entry) {
    // Marker values, so that the last check can tell that the parser left both outputs untouched
    // for kinds that carry no address.
    uint32 address = 0x5A5A5A5A, mask = 0xA5A5A5A5, kind = 0;
    const int32 valid = QBSValidateTcpAccessEntry(entry.data(), &address, &mask, &kind);
    const uint32 k = kind & kAccessKindMask;
    Require(k >= kTcpAccessBad && k <= kTcpAccessDomain);
    Require((kind & ~(kAccessKindMask | kAccessAllow)) == 0);
    // The result is compared as an integer, so it must be exactly 1 or 0.
    Require(valid == (k != kTcpAccessBad));
    Require(!(kind & kAccessAllow) || (valid && entry[1] == '+'));
    Require(!valid || (kind & kAccessAllow) || entry[1] == '-');
    if (k == kTcpAccessAddress) Require(mask == 0xFFFFFFFF);
    if (k == kTcpAccessNetwork) {
        Require(mask == 0xFFFFFFFF || mask == 0xFFFFFF00 || mask == 0xFFFF0000 || mask == 0xFF000000);
        Require((address & ~mask) == 0);
    }
    if (k != kTcpAccessAddress && k != kTcpAccessNetwork) Require(address == 0x5A5A5A5A && mask == 0xA5A5A5A5);
}

void CheckViEntry(const std::vector<uint8> &entry) {
    uint32 kind = 0;
    const int32 valid = QBSValidateViAccessEntry(entry.data(), &kind);
    const uint32 k = kind & kAccessKindMask;
    Require(k >= kViAccessBad && k <= kViAccessPathPattern);
    Require(valid == (k != kViAccessBad));
    Require(!(kind & kAccessAllow) || (valid && entry[1] == '+'));
}

bool HasAllowEntry(const std::vector<std::vector<uint8>> &list, bool tcp) {
    for (const std::vector<uint8> &e : list) {
        uint32 kind = 0;
        if (tcp)
            QBSValidateTcpAccessEntry(e.data(), nullptr, nullptr, &kind);
        else
            QBSValidateViAccessEntry(e.data(), &kind);
        if (kind & kAccessAllow) return true;
    }
    return false;
}

// A list in an AZ handle.
CPStrHandle NewList(const std::vector<std::vector<uint8>> &entries) {
    auto h = reinterpret_cast<CPStrHandle>(AZNewHClr(sizeof(int32)));
    if (!h) return nullptr;
    // The count is read afresh for each entry, so each goes in at the end and the list keeps the
    // order on which decisions depend.
    for (const std::vector<uint8> &e : entries) CPStrInsert(h, e.data(), (*h)->cnt);
    return h;
}

// A path of the pieces of text between '/', stored as they are.
FPath PathOf(const std::string &text) {
    const bool absolute = !text.empty() && text[0] == '/';
    FPath p = FMakePath(nullptr, absolute ? kPathAbs : kPathRel, nullptr);
    if (!p) return nullptr;
    size_t start = absolute ? 1 : 0;
    // Empty pieces are dropped, so "/a//b" gives an absolute path of a and b. Pieces are cut to
    // 255 bytes to suit P's length byte.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, std::min<size_t>(end - start, 255));
        if (!piece.empty()) FAppendName(p, P(piece).data());
        start = end + 1;
    }
    return p;
}

// Gives at least one piece, even for empty text, so callers may read the first without a check.
// Empty pieces are kept: "a,,b" gives three.
std::vector<std::string> Split(const std::string &s, char c) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t end = s.find(c, start);
        out.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

// A dotted address in host order; any text that is not one gives 0.
uint32 Address(const std::string &dotted) {
    in_addr a{};
    if (inet_pton(AF_INET, dotted.c_str(), &a) != 1) return 0;
    return ntohl(a.s_addr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::complete);
    gNetSys.getaddrinfo = GetAddrInfo;
    gNetSys.freeaddrinfo = FreeAddrInfo;
    gNetSys.getnameinfo = GetNameInfo;
    // The scripted look-ups never hang; a busy machine must not make one
    // time out and differ from the fuzzer's own walk.
    NCSetLookupLimit(8000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    const uint8 flags = data[0];
    const bool strict = flags & 1;
    gQBConfigSettings.tcpEnabled = (flags & 2) != 0;
    gQBConfigSettings.viCallsEnabled = (flags & 4) != 0;
    gQBConfigSettings.viPropertiesEnabled = (flags & 8) != 0;
    // Either calls or properties being enabled is enough for a VI to be admitted.
    const bool viEnabled = (flags & 12) != 0;

    std::vector<std::vector<uint8>> tcp, vi;
    std::vector<std::string> clients, vis, raws;
    {
        std::lock_guard<std::mutex> hold(gScript.lock);
        gScript.forward.clear();
        gScript.reverse.clear();
    }
    std::vector<std::string> lines = Split(std::string(reinterpret_cast<const char *>(data + 1), size - 1), '\n');
    if (lines.size() > kMaxLines) lines.resize(kMaxLines);
    for (const std::string &line : lines) {
        if (line.empty()) continue;
        const std::string rest = line.substr(1);
        switch (line[0]) {
        case 'T':
            if (rest.size() <= 255) tcp.push_back(P(rest));
            break;
        case 'V':
            if (rest.size() <= 255) vi.push_back(P(rest));
            break;
        case 'F': {
            std::vector<std::string> parts = Split(rest, '=');
            if (parts.size() != 2) break;
            std::vector<uint32> addresses;
            for (const std::string &d : Split(parts[1], ','))
                if (uint32 a = Address(d)) addresses.push_back(a);
            std::lock_guard<std::mutex> hold(gScript.lock);
            gScript.forward[parts[0]] = addresses;
            break;
        }
        case 'R': {
            std::vector<std::string> parts = Split(rest, '=');
            if (parts.size() != 2) break;
            // The door hands names over as C strings.
            std::lock_guard<std::mutex> hold(gScript.lock);
            // An address that does not parse is filed under 0, the same value a client line that
            // does not parse asks for.
            gScript.reverse[Address(parts[0])] = parts[1].substr(0, parts[1].find('\0'));
            break;
        }
        case 'A': clients.push_back(rest); break;
        case 'N': vis.push_back(rest); break;
        case 'L': raws.push_back(rest); break;
        default: break;
        }
    }

    for (const auto &e : tcp) CheckTcpEntry(e);
    for (const auto &e : vi) CheckViEntry(e);
    // Each list's entries also go through the other list's parser, which must hold its own rules
    // on text meant for another syntax.
    for (const auto &e : tcp) CheckViEntry(e);
    for (const auto &e : vi) CheckTcpEntry(e);

    CPStrHandle tcpList = NewList(tcp), viList = NewList(vi);
    if (!tcpList || !viList) abort();
    Require(QBSSpecifyTcpAccess(tcpList) == mgNoErr);
    Require(QBSSpecifyViAccess(viList) == mgNoErr);
    for (const std::string &c : clients) {
        const uint32 client = Address(c);
        const bool allowed = QBSTcpAccessAllowed(client, strict);
        Require(allowed == ExpectedTcp(tcp, client, strict, gQBConfigSettings.tcpEnabled));
        // Holds independently of the walk's order and matching rules: without an allow entry
        // nobody gets in.
        Require(!allowed || HasAllowEntry(tcp, true));
    }
    for (const std::string &v : vis) {
        std::vector<std::string> parts = Split(v, '|');
        const std::string name = parts[0].substr(0, 255);
        FPath path = parts.size() > 1 ? PathOf(parts[1]) : nullptr;
        const bool allowed = QBSViAccessAllowed(P(name).data(), path);
        // VI decisions are checked in one direction only. The fuzzer has no walk of its own for
        // them, so a wrongly refused VI goes unnoticed here.
        Require(!allowed || (viEnabled && HasAllowEntry(vi, false)));
        if (path) FDisposePath(path);
    }

    // Raw lists: refused whole or taken; refused, no table is left.
    for (const std::string &raw : raws) {
        UHandle h = AZNewHandle(int32(raw.size()));
        if (!h) abort();
        memcpy(*h, raw.data(), raw.size());
        const MgErr tcpErr = QBSSpecifyTcpAccess(reinterpret_cast<CPStrHandle>(h));
        const MgErr viErr = QBSSpecifyViAccess(reinterpret_cast<CPStrHandle>(h));
        // Both lists share one raw layout, so the two calls must agree on whether it is sound.
        Require(tcpErr == viErr && (tcpErr == mgNoErr || tcpErr == mgErrArg));
        if (tcpErr) {
            Require(!QBSTcpAccessAllowed(0x7F000001, false));
            Require(!QBSViAccessAllowed(P("a.vi").data(), nullptr));
        }
        // The decisions on a raw list are not compared with anything; the calls only exercise the
        // walk over whatever was taken.
        for (const std::string &c : clients) QBSTcpAccessAllowed(Address(c), strict);
        AZDisposeHandle(h);
    }

    QBSSpecifyTcpAccess(nullptr);
    QBSSpecifyViAccess(nullptr);
    AZDisposeHandle(reinterpret_cast<UHandle>(tcpList));
    AZDisposeHandle(reinterpret_cast<UHandle>(viList));
    return 0;
}
