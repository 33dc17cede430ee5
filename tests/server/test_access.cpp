// The VI server's access lists: both entry parsers over every kind, sign,
// case, mask and address; the TCP walk over lists and clients with a
// resolver scripted behind the socket door (last match wins, strict
// checking, names that do not resolve, domains whose reverse names are
// numeric, forged or not found, look-ups that hang); exported VIs by name,
// path and pattern, with paths that climb; the switches that refuse
// everybody; malformed lists and failed allocations, which leave no table.
#include <arpa/inet.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/qbdebug.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "platform/qbstring.h"
#include "server/access.h"
#include "shell/appmanagers.h"
#include "shell/appsettings.h"
#include "tests/platform/fakeresolver.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"

QB_PLATFORM_TESTS(complete);

namespace {

std::vector<uint8> P(const std::string &s) {
    std::vector<uint8> p(1, uint8(s.size()));
    p.insert(p.end(), s.begin(), s.end());
    return p;
}

// A list of entries in an AZ handle, freed at the end of the scope.
struct List {
    CPStrHandle h = nullptr;
    List(std::initializer_list<std::string> entries) {
        h = reinterpret_cast<CPStrHandle>(AZNewHClr(sizeof(int32)));
        for (const std::string &e : entries) EXPECT_EQ(CPStrInsert(h, P(e).data(), (*h)->cnt), mgNoErr);
    }
    explicit List(const std::vector<uint8> &raw) {
        h = reinterpret_cast<CPStrHandle>(AZNewHandle(int32(raw.size())));
        memcpy(*h, raw.data(), raw.size());
    }
    ~List() { AZDisposeHandle(reinterpret_cast<UHandle>(h)); }
    List(const List &) = delete;
    List &operator=(const List &) = delete;
    operator CPStrHandle() const { return h; }
};

uint32 Ip(const char *dotted) { return ntohl(inet_addr(dotted)); }

// The settings the checks read: the server on, calls and properties
// enabled; both tables discarded at the end.
struct Access : ::testing::Test {
    ScopedValue<int32> tcpEnabled{gQBConfigSettings.tcpEnabled, 1};
    ScopedValue<int32> callsEnabled{gQBConfigSettings.viCallsEnabled, 1};
    ScopedValue<int32> propertiesEnabled{gQBConfigSettings.viPropertiesEnabled, 1};
    FakeResolver resolver;
    ~Access() override {
        QBSSpecifyTcpAccess(nullptr);
        QBSSpecifyViAccess(nullptr);
    }
};

constexpr uint32 kNone = 0xDEADBEEF;  // address and mask left untouched
constexpr uint32 A = kAccessAllow;

TEST(AccessEntries, TcpEntriesParseByKindSignAndNumbers) {
    struct Case {
        const char *entry;
        uint32 kind, address, mask;
    } cases[] = {
        {"+*", kTcpAccessAny | A, kNone, kNone},
        {"-*", kTcpAccessAny, kNone, kNone},
        {"+1.2.3.4", kTcpAccessAddress | A, 0x01020304, 0xFFFFFFFF},
        {"-010.000.000.001", kTcpAccessAddress, 0x0A000001, 0xFFFFFFFF},
        {"+255.255.255.255", kTcpAccessAddress | A, 0xFFFFFFFF, 0xFFFFFFFF},
        {"+192.168.*", kTcpAccessNetwork | A, 0xC0A80000, 0xFFFF0000},
        {"+10.*", kTcpAccessNetwork | A, 0x0A000000, 0xFF000000},
        {"-1.2.3.*", kTcpAccessNetwork, 0x01020300, 0xFFFFFF00},
        {"+1.2.3.4*", kTcpAccessNetwork | A, 0x01020304, 0xFFFFFFFF},
        {"+192.168*", kTcpAccessBad, kNone, kNone},
        {"+192.168", kTcpAccessBad, kNone, kNone},
        {"+1.2.3.4.5", kTcpAccessBad, kNone, kNone},
        {"+1.2.3.4.*", kTcpAccessBad, kNone, kNone},
        {"+1.2.3.4**", kTcpAccessBad, kNone, kNone},
        {"+1.*.3.4", kTcpAccessBad, kNone, kNone},
        {"+256.1.1.1", kTcpAccessBad, kNone, kNone},
        {"+1.2.3.1000", kTcpAccessBad, kNone, kNone},
        {"+.1.2.3", kTcpAccessBad, kNone, kNone},
        {"+1..2.3", kTcpAccessBad, kNone, kNone},
        {"+1.2.3.", kTcpAccessBad, kNone, kNone},
        {"+123", kTcpAccessBad, kNone, kNone},
        {"+*.com", kTcpAccessDomain | A, kNone, kNone},
        {"-*.Some.COM", kTcpAccessDomain, kNone, kNone},
        {"+*.", kTcpAccessBad, kNone, kNone},
        {"+*x", kTcpAccessBad, kNone, kNone},
        {"+*.123", kTcpAccessBad, kNone, kNone},
        {"+*..com", kTcpAccessBad, kNone, kNone},
        {"+machine.some.com", kTcpAccessHost | A, kNone, kNone},
        {"-Machine.Some.Com", kTcpAccessHost, kNone, kNone},
        {"+1host", kTcpAccessHost | A, kNone, kNone},
        {"+a-b.c-d", kTcpAccessHost | A, kNone, kNone},
        {"+123.45x", kTcpAccessHost | A, kNone, kNone},
        {"+host.", kTcpAccessBad, kNone, kNone},
        {"+.host", kTcpAccessBad, kNone, kNone},
        {"+a..b", kTcpAccessBad, kNone, kNone},
        {"+my_host", kTcpAccessBad, kNone, kNone},
        {"+host.123", kTcpAccessBad, kNone, kNone},
        {"+", kTcpAccessBad, kNone, kNone},
        {"", kTcpAccessBad, kNone, kNone},
        {"*", kTcpAccessBad, kNone, kNone},
        {"x1.2.3.4", kTcpAccessBad, kNone, kNone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        uint32 address = kNone, mask = kNone, kind = 0;
        std::vector<uint8> entry = P(c.entry);
        EXPECT_EQ(QBSValidateTcpAccessEntry(entry.data(), &address, &mask, &kind), c.kind == kTcpAccessBad ? 0 : 1);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(mask, c.mask);
        // Every out argument may be left out.
        EXPECT_EQ(QBSValidateTcpAccessEntry(entry.data(), nullptr, nullptr, nullptr), c.kind == kTcpAccessBad ? 0 : 1);
    }
    uint32 kind = 0;
    EXPECT_EQ(QBSValidateTcpAccessEntry(nullptr, nullptr, nullptr, &kind), 0);
    EXPECT_EQ(kind, kTcpAccessBad);
    // The longest entry a list holds.
    std::vector<uint8> longest = P("+" + std::string(250, 'a') + ".com");
    EXPECT_EQ(QBSValidateTcpAccessEntry(longest.data(), nullptr, nullptr, &kind), 1);
    EXPECT_EQ(kind, kTcpAccessHost | A);
}

TEST(AccessEntries, ViEntriesParseByNamePathAndWildcards) {
    struct Case {
        const char *entry;
        uint32 kind;
    } cases[] = {
        {"+*", kViAccessAny | A},
        {"-*", kViAccessAny},
        {"+a.vi", kViAccessName | A},
        {"+A.VI", kViAccessName | A},
        {"-/x/a.vi", kViAccessPath},
        {"+*.vi", kViAccessNamePattern | A},
        {"+a?.vi", kViAccessNamePattern | A},
        {"+a\\*b", kViAccessNamePattern | A},
        {"+**", kViAccessNamePattern | A},
        {"+/x/*", kViAccessPathPattern | A},
        {"-/x/**", kViAccessPathPattern},
        {"+", kViAccessBad},
        {"", kViAccessBad},
        {"a.vi", kViAccessBad},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        uint32 kind = 0;
        std::vector<uint8> entry = P(c.entry);
        EXPECT_EQ(QBSValidateViAccessEntry(entry.data(), &kind), c.kind == kViAccessBad ? 0 : 1);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(QBSValidateViAccessEntry(entry.data(), nullptr), c.kind == kViAccessBad ? 0 : 1);
    }
}

// Lists against clients: the last entry that matches decides, none matching
// refuses, and an entry that cannot be decided refuses under strict checking
// when it denies.
TEST_F(Access, TheTcpWalk) {
    resolver.Name("machine.some.com", {"10.1.1.1", "10.1.1.2"});
    // 10.2.0.1: a name that leads back to it.
    resolver.Reverse("10.2.0.1", "a.Some.COM");
    resolver.Name("a.Some.COM", {"10.2.0.1"});
    // 10.2.0.2: the domain's own name.
    resolver.Reverse("10.2.0.2", "some.com");
    resolver.Name("some.com", {"10.2.0.2"});
    // 10.2.0.3: a reverse name that its owner forged; it leads elsewhere.
    resolver.Reverse("10.2.0.3", "trusted.some.com");
    resolver.Name("trusted.some.com", {"10.9.9.9"});
    // 10.2.0.4: a reverse name that does not resolve at all.
    resolver.Reverse("10.2.0.4", "ghost.some.com");
    // 10.2.0.5: a numeric-looking reverse name.
    resolver.Reverse("10.2.0.5", "1.2.3.4.some.com");
    resolver.Name("1.2.3.4.some.com", {"10.2.0.5"});
    // 10.2.0.7: no reverse name.
    using L = std::vector<std::string>;
    struct Case {
        L list;
        const char *client;
        bool strictOn, strictOff;
    } cases[] = {
        {{}, "10.0.0.1", false, false},
        {{"+*"}, "10.0.0.1", true, true},
        {{"-*"}, "10.0.0.1", false, false},
        {{"+*", "-10.0.0.*"}, "10.0.0.5", false, false},
        {{"+*", "-10.0.0.*"}, "10.0.1.5", true, true},
        {{"-10.0.0.*", "+*"}, "10.0.0.5", true, true},
        {{"+192.168.*"}, "192.168.3.4", true, true},
        {{"+192.168.*"}, "192.169.0.1", false, false},
        {{"+1.2.3.4"}, "1.2.3.4", true, true},
        {{"+1.2.3.4"}, "1.2.3.5", false, false},
        {{"+1.2.3.4*"}, "1.2.3.5", false, false},
        {{"-1.2.3.4", "+1.2.3.*"}, "1.2.3.4", true, true},
        {{"+1.2.3.*", "-1.2.3.4"}, "1.2.3.4", false, false},
        // Entries that do not parse never admit, whatever their sign; under
        // strict checking they refuse every client at their place.
        {{"+my_host"}, "10.0.0.1", false, false},
        {{"+*", "+my_host"}, "10.0.0.1", false, true},
        {{"+my_host", "+*"}, "10.0.0.1", true, true},
        {{"+*", "-my_host"}, "10.0.0.1", false, true},
        {{"+*", "-1.2.3"}, "10.0.0.1", false, true},
        // Host names, resolved at the check.
        {{"+machine.some.com"}, "10.1.1.2", true, true},
        {{"+machine.some.com"}, "10.1.1.3", false, false},
        {{"+nowhere.some.com"}, "10.1.1.1", false, false},
        {{"+*", "-nowhere.some.com"}, "10.1.1.1", false, true},
        {{"+*", "-machine.some.com"}, "10.1.1.1", false, false},
        {{"+*", "-machine.some.com"}, "10.1.1.3", true, true},
        // Domains, through the client's name both ways.
        {{"+*.some.com"}, "10.2.0.1", true, true},
        {{"+*.SOME.com"}, "10.2.0.1", true, true},
        {{"+*.other.com"}, "10.2.0.1", false, false},
        {{"+*.some.com"}, "10.2.0.2", false, false},
        {{"+*.some.com"}, "10.2.0.3", false, false},
        {{"+*.some.com"}, "10.2.0.4", false, false},
        {{"+*.some.com"}, "10.2.0.5", false, false},
        {{"+*.some.com"}, "10.2.0.7", false, false},
        {{"+*", "-*.some.com"}, "10.2.0.1", false, false},
        {{"+*", "-*.other.com"}, "10.2.0.1", true, true},
        {{"+*", "-*.some.com"}, "10.2.0.3", false, true},
        {{"+*", "-*.some.com"}, "10.2.0.5", false, true},
        {{"+*", "-*.some.com"}, "10.2.0.7", false, true},
        {{"+10.2.0.3", "-*.some.com"}, "10.2.0.3", false, true},
    };
    for (const Case &c : cases) {
        std::string listText;
        for (const std::string &e : c.list) listText += e + " ";
        SCOPED_TRACE(listText + "client " + c.client);
        List list{};
        for (const std::string &e : c.list) CPStrInsert(list, P(e).data(), (*list.h)->cnt);
        ASSERT_EQ(QBSSpecifyTcpAccess(list), mgNoErr);
        EXPECT_EQ(QBSTcpAccessAllowed(Ip(c.client), true), c.strictOn);
        EXPECT_EQ(QBSTcpAccessAllowed(Ip(c.client), false), c.strictOff);
    }
}

// A look-up that does not end within its limit counts as failed: the host
// name does not resolve, the client has no name.
TEST_F(Access, LookUpsThatHangCountAsFailed) {
    ScopedLookupLimit limit(500);  // long enough for a lookup that answers, on a busy machine
    resolver.Name("slow.some.com", {"10.1.1.1"});
    resolver.Reverse("10.2.0.6", "b.some.com");
    resolver.Name("b.some.com", {"10.2.0.6"});
    struct Case {
        std::vector<std::string> list;
        const char *client, *hangs;
        bool strictOn, strictOff;
    } cases[] = {
        {{"+slow.some.com"}, "10.1.1.1", nullptr, true, true},
        {{"+slow.some.com"}, "10.1.1.1", "slow.some.com", false, false},
        {{"+*", "-slow.some.com"}, "10.1.1.1", "slow.some.com", false, true},
        {{"+*.some.com"}, "10.2.0.6", nullptr, true, true},
        // The reverse look-up hangs, or the name's way back does.
        {{"+*.some.com"}, "10.2.0.6", "10.2.0.6", false, false},
        {{"+*.some.com"}, "10.2.0.6", "b.some.com", false, false},
        {{"+*", "-*.some.com"}, "10.2.0.6", "10.2.0.6", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list.back() + (c.hangs ? std::string(" hanging on ") + c.hangs : ""));
        List list{};
        for (const std::string &e : c.list) CPStrInsert(list, P(e).data(), (*list.h)->cnt);
        ASSERT_EQ(QBSSpecifyTcpAccess(list), mgNoErr);
        if (c.hangs) resolver.Hang(c.hangs);
        EXPECT_EQ(QBSTcpAccessAllowed(Ip(c.client), true), c.strictOn);
        EXPECT_EQ(QBSTcpAccessAllowed(Ip(c.client), false), c.strictOff);
        resolver.WaitForLookups();
    }
}

// Look-ups cost: a catch-all at the end decides before any name is asked;
// the client's name is found once per check however many domain entries
// need it; host names are resolved at every check, nothing kept between
// checks.
TEST_F(Access, LookUpsAreMadeOnlyWhenNeeded) {
    resolver.Name("machine.some.com", {"10.1.1.1"});
    struct Case {
        std::vector<std::string> list;
        int lookups;
    } cases[] = {
        {{"+machine.some.com", "+*.some.com", "+*"}, 0},
        {{"+*.a.com", "+*.b.com", "+*.c.com"}, 1},
        {{"+machine.some.com", "-machine.some.com"}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list.front());
        List list{};
        for (const std::string &e : c.list) CPStrInsert(list, P(e).data(), (*list.h)->cnt);
        ASSERT_EQ(QBSSpecifyTcpAccess(list), mgNoErr);
        for (int check = 1; check <= 2; check++) {
            const int before = resolver.Lookups();
            QBSTcpAccessAllowed(Ip("10.7.7.7"), false);
            EXPECT_EQ(resolver.Lookups() - before, c.lookups) << "check " << check;
        }
    }
}

// Nothing is admitted without a table, with an empty one, or while the
// server is off, whatever the table holds.
TEST_F(Access, NoTableNoServerNoClient) {
    const uint32 client = Ip("127.0.0.1");
    EXPECT_FALSE(QBSTcpAccessAllowed(client, false));
    List all{"+*"};
    ASSERT_EQ(QBSSpecifyTcpAccess(all), mgNoErr);
    EXPECT_TRUE(QBSTcpAccessAllowed(client, false));
    {
        ScopedValue<int32> off(gQBConfigSettings.tcpEnabled, 0);
        EXPECT_FALSE(QBSTcpAccessAllowed(client, false));
    }
    EXPECT_EQ(QBSSpecifyTcpAccess(nullptr), mgNoErr);
    EXPECT_FALSE(QBSTcpAccessAllowed(client, false));
    List empty{};
    ASSERT_EQ(QBSSpecifyTcpAccess(empty), mgNoErr);
    EXPECT_FALSE(QBSTcpAccessAllowed(client, false));
    EXPECT_FALSE(QBSTcpAccessAllowed(client, true));

    EXPECT_FALSE(QBSViAccessAllowed(P("a.vi").data(), nullptr));
    ASSERT_EQ(QBSSpecifyViAccess(all), mgNoErr);
    EXPECT_TRUE(QBSViAccessAllowed(P("a.vi").data(), nullptr));
    ASSERT_EQ(QBSSpecifyViAccess(empty), mgNoErr);
    EXPECT_FALSE(QBSViAccessAllowed(P("a.vi").data(), nullptr));
}

// A path of the components given, stored as they are (a component ".." is
// a name here, not a step up), absolute or relative.
FPath Components(int32 type, std::vector<std::string> comps) {
    std::vector<std::vector<uint8>> names;
    for (const std::string &c : comps) names.push_back(P(c));
    const uint8 *n[5] = {};
    for (size_t i = 0; i < names.size() && i < 4; i++) n[i] = names[i].data();
    return FMakePath(nullptr, type, n[0], n[1], n[2], n[3], nullptr);
}

// Exported VIs by name, path and pattern; paths are matched with "." and
// ".." taken out, and one that climbs above its root is refused.
TEST_F(Access, TheViWalk) {
    struct Case {
        std::vector<std::string> list;
        const char *name;
        std::function<FPath()> path;
        bool allowed;
    } cases[] = {
        {{"+*"}, "a.vi", [] { return FPath(nullptr); }, true},
        {{"+a.vi"}, "a.vi", [] { return FPath(nullptr); }, true},
        {{"+A.vi"}, "a.vi", [] { return FPath(nullptr); }, false},
        {{"+a.vi"}, "a.vi2", [] { return FPath(nullptr); }, false},
        {{"+*.vi"}, "a.vi", [] { return Components(kPathAbs, {"x", "a.vi"}); }, true},
        {{"+*.vi"}, "a.ctl", [] { return Components(kPathAbs, {"x", "a.ctl"}); }, false},
        {{"+a?.vi"}, "ab.vi", [] { return FPath(nullptr); }, true},
        {{"+a\\*b"}, "a*b", [] { return FPath(nullptr); }, true},
        {{"+a\\*b"}, "axb", [] { return FPath(nullptr); }, false},
        {{"+/x/a.vi"}, "a.vi", [] { return Components(kPathAbs, {"x", "a.vi"}); }, true},
        {{"+/x/a.vi"}, "a.vi", [] { return Components(kPathAbs, {"X", "a.vi"}); }, false},
        {{"+/x/a.vi"}, "a.vi", [] { return Components(kPathAbs, {"x", ".", "a.vi"}); }, true},
        {{"+/x/a.vi"}, "a.vi", [] { return FPath(nullptr); }, false},
        {{"+/x/a.vi"}, "a.vi", [] { return FNotAPath(nullptr); }, false},
        {{"+/x/*"}, "a.vi", [] { return Components(kPathAbs, {"x", "a.vi"}); }, true},
        {{"+/x/*"}, "a.vi", [] { return Components(kPathAbs, {"x", "y", "a.vi"}); }, false},
        {{"+/x/**"}, "a.vi", [] { return Components(kPathAbs, {"x", "y", "a.vi"}); }, true},
        {{"+/x/**"}, "a.vi", [] { return Components(kPathAbs, {"x", "y", "..", "a.vi"}); }, true},
        // Out of /x by "..", and by ".." hidden inside one component.
        {{"+/x/**"}, "a.vi", [] { return Components(kPathAbs, {"x", "..", "etc", "a.vi"}); }, false},
        {{"+/x/**"}, "a.vi", [] { return Components(kPathAbs, {"x", "y/../../etc", "a.vi"}); }, false},
        {{"+/x/*"}, "a.vi", [] { return Components(kPathAbs, {"x", "..", "x", "a.vi"}); }, true},
        // Above the root: refused when a path entry is met.
        {{"+/**"}, "a.vi", [] { return Components(kPathAbs, {"x", "..", "..", "a.vi"}); }, false},
        {{"+**"}, "a.vi", [] { return Components(kPathRel, {"..", "a.vi"}); }, true},
        {{"+*", "-/secret/**"}, "a.vi", [] { return Components(kPathAbs, {"x", "..", "..", "a.vi"}); }, false},
        {{"+*", "-/secret/**"}, "a.vi", [] { return Components(kPathAbs, {"x", "a.vi"}); }, true},
        {{"+*", "-/secret/**"}, "a.vi", [] { return Components(kPathAbs, {"x", "..", "secret", "a.vi"}); }, false},
        {{"-/secret/**", "+*"}, "a.vi", [] { return Components(kPathAbs, {"x", "..", "..", "a.vi"}); }, true},
        // An entry that does not parse refuses every VI at its place.
        {{"+*", "a.vi"}, "b.vi", [] { return FPath(nullptr); }, false},
        {{"a.vi", "+*"}, "b.vi", [] { return FPath(nullptr); }, true},
        {{"+*", "-*.vi"}, "a.vi", [] { return FPath(nullptr); }, false},
    };
    for (const Case &c : cases) {
        std::string listText;
        for (const std::string &e : c.list) listText += e + " ";
        SCOPED_TRACE(listText + c.name);
        List list{};
        for (const std::string &e : c.list) CPStrInsert(list, P(e).data(), (*list.h)->cnt);
        ASSERT_EQ(QBSSpecifyViAccess(list), mgNoErr);
        PathGuard path(c.path());
        EXPECT_EQ(QBSViAccessAllowed(P(c.name).data(), path), c.allowed);
    }
}

// A path text longer than any path the system opens is refused when a path
// entry is met, even one that would deny it.
TEST_F(Access, OverlongPathsAreRefused) {
    std::string text;
    for (int32 i = 0; i < 40; i++) text += "/" + std::string(99, 'd');
    // 4005 and 4101 characters.
    PathGuard fits(text + "/a.vi"), overlong(text + "/" + std::string(96, 'e') + ".vi");
    ASSERT_EQ(FDepth(fits), 41);
    for (const std::vector<std::string> &entries : {std::vector<std::string>{"+/**"},
                                                     std::vector<std::string>{"+*", "-/secret/**"}}) {
        SCOPED_TRACE(entries.back());
        List list{};
        for (const std::string &e : entries) CPStrInsert(list, P(e).data(), (*list.h)->cnt);
        ASSERT_EQ(QBSSpecifyViAccess(list), mgNoErr);
        EXPECT_TRUE(QBSViAccessAllowed(P("a.vi").data(), fits));
        EXPECT_FALSE(QBSViAccessAllowed(P("a.vi").data(), overlong));
    }
}

// With calls and properties both off every VI is refused; either one on
// is enough.
TEST_F(Access, BothSwitchesOffRefuseEveryVI) {
    List all{"+*"};
    ASSERT_EQ(QBSSpecifyViAccess(all), mgNoErr);
    struct Case {
        int32 calls, properties;
        bool allowed;
    } cases[] = {{1, 1, true}, {1, 0, true}, {0, 1, true}, {0, 0, false}};
    for (const Case &c : cases) {
        ScopedValue<int32> calls(gQBConfigSettings.viCallsEnabled, c.calls);
        ScopedValue<int32> properties(gQBConfigSettings.viPropertiesEnabled, c.properties);
        EXPECT_EQ(QBSViAccessAllowed(P("a.vi").data(), nullptr), c.allowed) << c.calls << c.properties;
    }
}

std::vector<std::string> gLines;
void RecordLine(ConstPStr text) { gLines.emplace_back(reinterpret_cast<const char *>(text + 1), text[0]); }

// Building a table reports each TCP entry and then the list's state in the
// launch window's status line; a null list reports nothing.
TEST_F(Access, BuildingATableReportsInTheStatusLine) {
    AppManagers managers{};
    managers.launchMessage = RecordLine;
    ScopedHooks<AppManagers> recorded(AppManagersSetHooks, AppManagersRestoreHooks, managers);
    using Lines = std::vector<std::string>;
    struct Case {
        bool tcp;
        std::vector<std::string> list;
        Lines lines;
    } cases[] = {
        {true,
         {"+*", "-my_host"},
         Lines{"Server: Checking access entry \"+*\"...", "Server: Checking access entry \"-my_host\"...",
               "Server: Syntax errors!"}},
        {true, {"+127.0.0.1"}, Lines{"Server: Checking access entry \"+127.0.0.1\"...", "Server: Access list OK"}},
        {true, {}, Lines{"Server: Access list OK"}},
        {false, {"+*", "+/x/*"}, Lines{"Server: Exported VIs list OK"}},
        {false, {"+*", "x"}, Lines{"Server: Syntax errors!"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.back());
        List list{};
        for (const std::string &e : c.list) CPStrInsert(list, P(e).data(), (*list.h)->cnt);
        gLines.clear();
        EXPECT_EQ(c.tcp ? QBSSpecifyTcpAccess(list) : QBSSpecifyViAccess(list), mgNoErr);
        EXPECT_EQ(gLines, c.lines);
    }
    gLines.clear();
    QBSSpecifyTcpAccess(nullptr);
    QBSSpecifyViAccess(nullptr);
    EXPECT_EQ(gLines, Lines{});
}

// The decisions are debug lines.
TEST_F(Access, DecisionsAreDebugLines) {
    List all{"+*"}, none{"-*"};
    ASSERT_EQ(QBSSpecifyTcpAccess(all), mgNoErr);
    ASSERT_EQ(QBSSpecifyViAccess(none), mgNoErr);
    std::string lines = DebugLinesOf([] {
        QBSTcpAccessAllowed(Ip("10.1.2.3"), true);
        QBSViAccessAllowed(P("a.vi").data(), nullptr);
    });
    EXPECT_NE(lines.find("QBSTcpAccessAllowed: 10.1.2.3 returns ALLOWED"), std::string::npos) << lines;
    EXPECT_NE(lines.find("QBSViAccessAllowed: a.vi returns DENIED"), std::string::npos) << lines;
}

// A list whose count or entries run past its handle is refused whole, and
// the table it would replace is gone.
TEST_F(Access, MalformedListsLeaveNoTable) {
    struct Case {
        const char *what;
        std::vector<uint8> raw;
    } cases[] = {
        {"count past the end", {2, 0, 0, 0, 2, '+', '*'}},
        {"entry past the end", {1, 0, 0, 0, 9, '+', '*'}},
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 2, '+', '*'}},
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F, 2, '+', '*'}},
        {"no count", {1, 0}},
    };
    List all{"+*"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(QBSSpecifyTcpAccess(all), mgNoErr);
        ASSERT_EQ(QBSSpecifyViAccess(all), mgNoErr);
        List bad(c.raw);
        EXPECT_EQ(QBSSpecifyTcpAccess(bad), mgErrArg);
        EXPECT_EQ(QBSSpecifyViAccess(bad), mgErrArg);
        EXPECT_FALSE(QBSTcpAccessAllowed(Ip("127.0.0.1"), false));
        EXPECT_FALSE(QBSViAccessAllowed(P("a.vi").data(), nullptr));
    }
    // A list that ends exactly at its last entry is whole.
    List exact(std::vector<uint8>{1, 0, 0, 0, 2, '+', '*'});
    EXPECT_EQ(QBSSpecifyTcpAccess(exact), mgNoErr);
    EXPECT_TRUE(QBSTcpAccessAllowed(Ip("127.0.0.1"), false));
}

// A table that cannot be made, or not grown, is discarded: every check
// refuses, and the next list that can be built admits again.
TEST_F(Access, FailedAllocationsLeaveNoTable) {
    List one{"+*"}, many{"-1.1.1.1", "-2.2.2.2", "-3.3.3.3", "-4.4.4.4", "-5.5.5.5", "+*"};
    for (bool grow : {false, true}) {
        SCOPED_TRACE(grow ? "growing the table" : "a new table");
        QBSSpecifyTcpAccess(nullptr);
        QBSSpecifyViAccess(nullptr);
        if (grow) {
            ASSERT_EQ(QBSSpecifyTcpAccess(one), mgNoErr);
            ASSERT_EQ(QBSSpecifyViAccess(one), mgNoErr);
        }
        AtScopeEnd disarm([] { MMInjectAllocFailure(0, 0); });
        MMInjectAllocFailure(kMMZoneAZ, 1);
        EXPECT_EQ(QBSSpecifyTcpAccess(many), mgErrMemFull);
        EXPECT_TRUE(MMInjectedAllocFailureHappened());
        MMInjectAllocFailure(kMMZoneAZ, 1);
        EXPECT_EQ(QBSSpecifyViAccess(many), mgErrMemFull);
        EXPECT_TRUE(MMInjectedAllocFailureHappened());
        EXPECT_FALSE(QBSTcpAccessAllowed(Ip("10.0.0.1"), false));
        EXPECT_FALSE(QBSViAccessAllowed(P("a.vi").data(), nullptr));
        ASSERT_EQ(QBSSpecifyTcpAccess(many), mgNoErr);
        EXPECT_TRUE(QBSTcpAccessAllowed(Ip("10.0.0.1"), false));
    }
}

}  // namespace
