// Host-name lookups with a time limit, on a resolver scripted behind the
// socket door: a name's addresses once each in the resolver's order, this
// host's own name, names that cannot be asked, reverse names, and lookups
// that hang: each returns when its time runs out, and no more than a few
// are left running.
#include <arpa/inet.h>

#include <string>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbnetlookup.h"
#include "tests/platform/fakeresolver.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(complete);

namespace {

std::vector<std::string> Dotted(const int32 *addresses, int32 count) {
    std::vector<std::string> out;
    for (int32 i = 0; i < count; i++) {
        char text[INET_ADDRSTRLEN];
        in_addr a{uint32(addresses[i])};
        out.push_back(inet_ntop(AF_INET, &a, text, sizeof text));
    }
    return out;
}

std::vector<uint8> P(const std::string &s) {
    std::vector<uint8> p(1, uint8(s.size()));
    p.insert(p.end(), s.begin(), s.end());
    return p;
}

// Looks name up (a Pascal string) with room addresses; the error and what
// came back, dotted.
struct Forward {
    MgErr err;
    std::vector<std::string> found;
};
Forward LookUp(const std::vector<uint8> &name, int32 room = 16) {
    int32 addresses[16] = {};
    int32 count = -1;
    MgErr err = NCLookupAddresses(name.data(), addresses, room, &count);
    return {err, Dotted(addresses, count < 0 ? 0 : count)};
}

TEST(NetLookup, NamesResolveToTheirAddressesOnce) {
    FakeResolver resolver;
    resolver.Name("two.example", {"10.1.2.3", "127.0.1.1", "10.1.2.3"});
    resolver.HostName("self.example");
    resolver.Name("self.example", {"192.168.7.7"});
    using List = std::vector<std::string>;
    struct Case {
        std::vector<uint8> name;
        int32 room;
        MgErr err;
        List found;
    } cases[] = {
        {P("two.example"), 16, mgNoErr, List{"10.1.2.3", "127.0.1.1"}},
        {P("two.example"), 1, mgNoErr, List{"10.1.2.3"}},
        {P(""), 16, mgNoErr, List{"192.168.7.7"}},
        {P("nowhere.example"), 16, mgErrNetBadAddress, List{}},
        // Asked as a C string it would be "two.example".
        {P(std::string("two.example\0.evil", 17)), 16, mgErrNetBadAddress, List{}},
        {P("two.example"), 0, mgErrArg, List{}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name.begin() + 1, c.name.end()));
        Forward f = LookUp(c.name, c.room);
        EXPECT_EQ(f.err, c.err);
        EXPECT_EQ(f.found, c.found);
    }
    // Neither the name with a NUL in it nor the call without room was asked.
    EXPECT_EQ(resolver.Asked(), (List{"two.example", "two.example", "self.example", "nowhere.example"}));
    int32 address = 0, count = 5;
    EXPECT_EQ(NCLookupAddresses(nullptr, &address, 1, &count), mgErrArg);
    EXPECT_EQ(count, 0);

    // Without a host name of its own the empty name finds nothing.
    resolver.HostName("");
    EXPECT_EQ(LookUp(P("")).err, mgErrNetBadAddress);
}

TEST(NetLookup, AddressesGiveTheirNamesOnly) {
    FakeResolver resolver;
    resolver.Reverse("10.1.2.3", "host.example");
    resolver.Reverse("10.1.2.4", std::string(300, 'a'));
    uint8 name[256];
    EXPECT_EQ(NCLookupName(int32(inet_addr("10.1.2.3")), name), mgNoErr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(name + 1), name[0]), "host.example");
    // An address without a name gives no dotted text in place of one.
    EXPECT_EQ(NCLookupName(int32(inet_addr("10.1.2.5")), name), mgErrNetBadAddress);
    EXPECT_EQ(name[0], 0);
    // A name that does not fit a Pascal string is none.
    EXPECT_EQ(NCLookupName(int32(inet_addr("10.1.2.4")), name), mgErrNetBadAddress);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(NCLookupName(0, nullptr), mgErrArg);
}

// A lookup that hangs costs its caller the limit and fails; once the
// resolver answers, its thread ends on its own.
TEST(NetLookup, ALookupThatHangsTimesOut) {
    EXPECT_EQ(NCSetLookupLimit(kNCLookupLimitDefault), kNCLookupLimitDefault);
    FakeResolver resolver;
    ScopedLookupLimit limit(30);
    EXPECT_EQ(NCSetLookupLimit(0), 30);
    EXPECT_EQ(NCSetLookupLimit(30), 1);
    resolver.Name("slow.example", {"10.0.0.9"});
    resolver.Reverse("10.0.0.9", "slow.example");
    resolver.Hang("slow.example");
    resolver.Hang("10.0.0.9");
    EXPECT_EQ(LookUp(P("slow.example")).err, mgErrNetTimeout);
    uint8 name[256];
    EXPECT_EQ(NCLookupName(int32(inet_addr("10.0.0.9")), name), mgErrNetTimeout);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(NCLookupsRunning(), 2);
    resolver.WaitForLookups();
    EXPECT_EQ(NCLookupsRunning(), 0);
    NCSetLookupLimit(kNCLookupLimitDefault);
    Forward f = LookUp(P("slow.example"));
    EXPECT_EQ(f.err, mgNoErr);
    EXPECT_EQ(f.found, std::vector<std::string>{"10.0.0.9"});
}

// Lookups left hanging hold a thread each; beyond a few, a new lookup fails
// at once without asking the resolver.
TEST(NetLookup, FewLookupsAreLeftRunning) {
    FakeResolver resolver;
    ScopedLookupLimit limit(5);
    resolver.Hang("slow.example");
    for (int32 i = 0; i < kNCLookupMaxStranded; i++) EXPECT_EQ(LookUp(P("slow.example")).err, mgErrNetTimeout);
    // A stranded lookup's thread may reach the resolver after its caller
    // gave up: the count is taken once all of them have.
    ASSERT_TRUE(resolver.WaitForLookupsMade(kNCLookupMaxStranded));
    const int asked = resolver.Lookups();
    EXPECT_EQ(LookUp(P("other.example")).err, mgErrNetBusy);
    uint8 name[256];
    EXPECT_EQ(NCLookupName(int32(inet_addr("10.0.0.9")), name), mgErrNetBusy);
    EXPECT_EQ(resolver.Lookups(), asked);
    resolver.WaitForLookups();
    NCSetLookupLimit(kNCLookupLimitDefault);
    resolver.Name("done", {"10.0.0.1"});
    EXPECT_EQ(LookUp(P("done")).err, mgNoErr);
}

}  // namespace
