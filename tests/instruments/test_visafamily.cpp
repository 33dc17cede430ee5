// Tests of the VISA routine family and the IVI attribute routines against
// the project's own VISA library (copied into a temporary search folder)
// and its own IVI driver (tools/ivi, loaded by path through the
// external-code loader): the common form of every routine, find lists and
// the counts the library reports, attributes read into the VI's types
// (the board attribute, strings, booleans, a 64-bit attribute into 32 bits),
// status texts, events with their all-events forms and an event refnum from
// a service request, register access and block moves, buffer masks, the
// mapped window with peeks and pokes inside, at the edge and outside it,
// locks, and IVI attributes of every type with their strings, loads and
// errors; then, on the engine, a VI that uses them through their slots.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "exec/runcontrol.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "instruments/gpib_internal.h"
#include "instruments/gpibrt.h"
#include "instruments/gpibrt_internal.h"
#include "instruments/ivi.h"
#include "instruments/sbdoor.h"
#include "instruments/simboard.h"
#include "instruments/visa.h"
#include "instruments/visa_internal.h"
#include "instruments/visafamily.h"
#include "platform/qberrors.h"
#include "platform/qbextcode.h"
#include "platform/qbmemory.h"
#include "platform/qbtime.h"
#include "runtime/fileref.h"
#include "runtime/lstrstore.h"
#include "runtime/omid.h"
#include "runtime/rtservices.h"
#include "shell/appmanagers.h"
#include "tests/instruments/visatest.h"
#include "tests/instruments/instrtest.h"
#include "tests/loader/enginetest.h"
#include "tests/platform/platformtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/platform/waitlimit.h"
#include "tests/types/datatest.h"
#include "tests/types/typestest.h"
#include "tests/vilib/vilibtest.h"
#include "types/datamgr.h"
#include "family_offsets.h"

namespace {

[[maybe_unused]] ::testing::Environment *const gEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

constexpr int32 kInvObject = int32(0xBFFF000E);
constexpr int32 kLibraryNotFound = int32(0xBFFF009E);
constexpr int32 kRsrcNotFound = int32(0xBFFF0011);
constexpr int32 kTmo = int32(0xBFFF0015);
constexpr int32 kNsupAttr = int32(0xBFFF001D);
constexpr int32 kInvEvent = int32(0xBFFF0026);
constexpr int32 kInvMask = int32(0xBFFF003D);
constexpr int32 kInvSpace = int32(0xBFFF004E);
constexpr int32 kInvOffset = int32(0xBFFF0051);
constexpr int32 kInvWidth = int32(0xBFFF0052);
constexpr int32 kRsrcLocked = int32(0xBFFF000F);
constexpr int32 kNestedExclusive = 0x3FFF009A;
constexpr int32 kUnknownStatus = 0x3FFF0085;
constexpr uint32 kAllEvents = 0x3FFF7FFF;
constexpr uint32 kTrig = 0xBFFF200A, kSrq = 0x3FFF200B, kVxiSig = 0x3FFF2020;
constexpr uint32 kAttrTmo = 0x3FFF001A, kAttrRsrcName = 0xBFFF0002, kAttrTermcharEn = 0x3FFF0038,
                 kAttrMaxQueue = 0x3FFF0005, kAttrHostname = 0xBFFF0196, kAttrWinSize = 0x3FFF009A,
                 kAttrEventType = 0x3FFF4010;
constexpr uint16 kA16 = 1;
// Type codes of the VI's values.
constexpr int32 kU8 = 5, kU16 = 6, kI32 = 3, kU32 = 7, kI64 = 4, kDbl = 10, kBool = 0x21, kString = 0x30;
// The IVI driver's own statuses and its growth attribute (tools/ivi).
constexpr int32 kIviNoValue = int32(0xBFFA1001);
constexpr uint32 kIviGrowth = 0x7F000001;

std::string Text(UHandle h) {
    const StrPiece p = LStrPiece(h);
    return std::string(reinterpret_cast<const char *>(p.p), size_t(p.n));
}

// A 4-byte handle slot as typed data holds one, its handle freed with it.
struct Slot {
    uint32 value = 0;
    UHandle handle() const { return LoadHandleSlot(&value); }
    UHandle *address() { return reinterpret_cast<UHandle *>(&value); }
    LStrHandle *string() { return reinterpret_cast<LStrHandle *>(&value); }
    ~Slot() {
        if (UHandle h = handle()) DSDisposeHandle(h);
    }
};

// A string array's elements (freed with the slot by StrArrayResize to 0).
std::vector<std::string> Strings(UHandle list) {
    std::vector<std::string> out;
    for (int32 i = 0; i < StrArrayCount(list); i++) out.push_back(Text(StrArrayElement(list, i)));
    return out;
}
struct StringArray : Slot {
    ~StringArray() {
        if (UHandle h = handle()) StrArrayResize(h, 0);
    }
};

// A numeric array's elements.
template <typename T>
std::vector<T> Elements(UHandle h) {
    const size_t n = size_t(LoadI32(*h));
    std::vector<T> out(n);
    if (n) memcpy(out.data(), *h + 4, sizeof(T) * n);
    return out;
}
template <typename T>
UHandle NewArray(const std::vector<T> &elements, int32 length) {
    UHandle h = DSNewHandle(int32(4 + sizeof(T) * elements.size()));
    StoreI32(*h, length);
    if (!elements.empty()) memcpy(*h + 4, elements.data(), sizeof(T) * elements.size());
    return h;
}

uint32 Session(uint32 refnum) {
    uint32 session = 0;
    VCookieToSesn(refnum, &session);
    return session;
}

uint32 Open(const std::string &name) {
    Str s(name);
    uint32 refnum = 0;
    EXPECT_EQ(VisaOpen(s.h, 0, 2000, nullptr, &refnum), 0) << name;
    return refnum;
}

// ---- Spies on the library's entry points ----

// Puts spy into the table's row for its scope; *real gets the library's own.
template <typename Fn>
class Spy {
public:
    Spy(VisaEntry row, Fn spy, Fn *real) : slot_(gVisa.entries[row]), saved_(slot_) {
        *real = reinterpret_cast<Fn>(saved_);
        slot_ = reinterpret_cast<void *>(spy);
    }
    ~Spy() { slot_ = saved_; }
    Spy(const Spy &) = delete;
    Spy &operator=(const Spy &) = delete;

private:
    void *&slot_;
    void *saved_;
};

// What the spies saw.
struct Seen {
    std::vector<uint32> types;          // event types
    std::vector<uint32> mechanisms;     // or time-outs
    std::vector<uintptr_t> addresses;   // of peeks and pokes
    int32 calls = 0;
};
Seen gSeen;

viGetAttribute_fn gGetAttribute;
ViStatus SpyGetAttribute(ViObject vi, ViAttr attribute, void *value) {
    gSeen.calls++;
    return gGetAttribute(vi, attribute, value);
}
viDisableEvent_fn gEventCall;
ViStatus SpyEventCall(ViSession vi, ViEventType type, ViUInt16 mechanism) {
    gSeen.types.push_back(type);
    gSeen.mechanisms.push_back(mechanism);
    return gEventCall(vi, type, mechanism);
}
viWaitOnEvent_fn gWait;
ViStatus SpyWait(ViSession vi, ViEventType type, ViUInt32 timeout, ViEventType *outType, ViEvent *context) {
    gSeen.types.push_back(type);
    gSeen.mechanisms.push_back(timeout);
    return gWait(vi, type, timeout, outType, context);
}
viSetBuf_fn gSetBuf;
ViStatus SpySetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size) {
    gSeen.calls++;
    return gSetBuf(vi, mask, size);
}
viFlush_fn gFlush;
ViStatus SpyFlush(ViSession vi, ViUInt16 mask) {
    gSeen.calls++;
    return gFlush(vi, mask);
}
viPeek32_fn gPeek32;
void SpyPeek32(ViSession vi, ViAddr address, ViUInt32 *value) {
    gSeen.addresses.push_back(reinterpret_cast<uintptr_t>(address));
    gPeek32(vi, address, value);
}
viPeek8_fn gPeek8;
void SpyPeek8(ViSession vi, ViAddr address, ViUInt8 *value) {
    gSeen.addresses.push_back(reinterpret_cast<uintptr_t>(address));
    gPeek8(vi, address, value);
}
viPoke32_fn gPoke32;
void SpyPoke32(ViSession vi, ViAddr address, ViUInt32 value) {
    gSeen.addresses.push_back(reinterpret_cast<uintptr_t>(address));
    gPoke32(vi, address, value);
}
viFindRsrc_fn gFind;
ViUInt32 gExtraCount = 0;
ViStatus SpyFind(ViSession rm, const ViChar *expr, ViFindList *list, ViUInt32 *count, ViChar *desc) {
    const ViStatus st = gFind(rm, expr, list, count, desc);
    *count += gExtraCount;
    return st;
}
viClose_fn gClose;
ViStatus SpyClose(ViObject vi) {
    gSeen.calls++;
    return gClose(vi);
}
viLock_fn gLock;
ViStatus SpyLock(ViSession vi, ViAccessMode type, ViUInt32 timeout, const ViChar *requested, ViChar *granted) {
    gSeen.types.push_back(type);
    gSeen.addresses.push_back(reinterpret_cast<uintptr_t>(requested) | reinterpret_cast<uintptr_t>(granted));
    return gLock(vi, type, timeout, requested, granted);
}

// Each test: the project's library in a search folder of its own, the
// simulated board, a stepped clock, no preferences, the layer started and
// its library loaded, and a session of the socket instrument; all undone
// at the end.
class VisaFamily : public ::testing::Test {
protected:
    void SetUp() override {
        gSeen = Seen{};
        ResetBoards();
        ASSERT_GT(Instrument().port(), 0);
        ASSERT_EQ(VisaInit(), mgNoErr);
        ASSERT_EQ(LoadVisaLib(), 0);
        socket = Open(Instrument().Resource());
        ASSERT_NE(socket, 0u);
    }
    void TearDown() override {
        EXPECT_EQ(VUnInitVisa(), mgNoErr);
        ResetBoards();
    }

    VisaRoot root{QB_VISA_LIBRARY};
    ScopedHooks<const SbDoorTable *> door{SbSetDoor, SbSetDoor, &kSimBoardDoor};
    ScopedHooks<MilliSecsSource> clock{SetMilliSecsSource, SetMilliSecsSource, SteppedClock};
    ScopedPreferences prefs{""};
    uint32 socket = 0;
};

}  // namespace

// ---- The common form ----

// Without a library anywhere every routine that needs it answers "library
// not found"; with it, every routine of a refnum answers "invalid object"
// for one that is not live; the handler routines do nothing, need no
// library and answer 0.
TEST(VisaFamilyForm, NoLibraryAndRefnumsThatAreNotLive) {
    uint8 byte = 0;
    uint16 half = 0;
    uint32 word = 0;
    int32 value = 0;
    Str s("x");
    Slot slot;
    const std::vector<std::pair<const char *, std::function<int32(uint32)>>> calls = {
        {"VisaSetAttribute", [](uint32 r) { return VisaSetAttribute(r, kAttrTmo, 5); }},
        {"VisaGetAttribute", [&](uint32 r) { return VisaGetAttribute(r, kAttrTmo, &value, kI32); }},
        {"VisaEnableEvent", [](uint32 r) { return VisaEnableEvent(r, kSrq); }},
        {"VisaDisableEvent", [](uint32 r) { return VisaDisableEvent(r, kAllEvents); }},
        {"VisaDiscardEvents", [](uint32 r) { return VisaDiscardEvents(r, kAllEvents); }},
        {"VisaWaitOnEvent", [&](uint32 r) { return VisaWaitOnEvent(r, kSrq, 0, nullptr, &word, &word); }},
        {"VisaAssertTrigger", [](uint32 r) { return VisaAssertTrigger(r, 0); }},
        {"VisaReadSTB", [&](uint32 r) { return VisaReadSTB(r, &half); }},
        {"VisaClear", [](uint32 r) { return VisaClear(r); }},
        {"VisaIn8", [&](uint32 r) { return VisaIn8(r, kA16, 0, &byte); }},
        {"VisaOut32", [](uint32 r) { return VisaOut32(r, kA16, 0, 1); }},
        {"VisaMIn16", [&](uint32 r) { return VisaMIn16(r, kA16, 0, 2, slot.address()); }},
        {"VisaMOut8", [&](uint32 r) { return VisaMOut8(r, kA16, 0, slot.address()); }},
        {"VisaMapAddress", [](uint32 r) { return VisaMapAddress(r, kA16, 0, 16, 0, 0); }},
        {"VisaUnmapAddress", [](uint32 r) { return VisaUnmapAddress(r); }},
        {"VisaPeek32", [&](uint32 r) { return VisaPeek32(r, 0, &word); }},
        {"VisaPoke16", [](uint32 r) { return VisaPoke16(r, 0, 1); }},
        {"VisaLock", [&](uint32 r) { return VisaLock(r, 0, 1, nullptr, slot.string()); }},
        {"VisaUnlock", [](uint32 r) { return VisaUnlock(r); }},
        {"VisaMemAlloc", [&](uint32 r) { return VisaMemAlloc(r, 8, &word); }},
        {"VisaMemFree", [](uint32 r) { return VisaMemFree(r, 0x100); }},
        {"VisaSetBuf", [](uint32 r) { return VisaSetBuf(r, 16, 64); }},
        {"VisaFlush", [](uint32 r) { return VisaFlush(r, 16); }},
        {"VisaMove", [](uint32 r) { return VisaMove(r, kA16, 0, 1, kA16, 8, 1, 4); }},
    };
    ScopedHooks<const SbDoorTable *> door{SbSetDoor, SbSetDoor, &kSimBoardDoor};
    {
        // No library: the search folder is empty, and so is every other place.
        ScratchDir nowhere;
        EnvGuard vxi("VXIPNPPATH", nowhere.path.c_str());
        EnvGuard ld("LD_LIBRARY_PATH", nullptr);
        ASSERT_EQ(VisaInit(), mgNoErr);
        AtScopeEnd end([] { VUnInitVisa(); });
        if (LoadVisaLib() != kLibraryNotFound) GTEST_SKIP() << "a VISA library is installed on this machine";
        for (const auto &[name, call] : calls) EXPECT_EQ(call(0x10001), kLibraryNotFound) << name;
        EXPECT_EQ(VisaFindRsrc(s.h, slot.address(), &word), kLibraryNotFound);
        EXPECT_EQ(VisaFindNext(1, s.h), kLibraryNotFound);
        EXPECT_EQ(VisaStatusDesc(0, nullptr, s.h), kLibraryNotFound);
        EXPECT_EQ(VisaInstallHandler(0x10001), 0);
        EXPECT_EQ(VisaUninstallHandler(0x10001), 0);
        EXPECT_EQ(gVisa.lib, nullptr);
    }
    VisaRoot root(QB_VISA_LIBRARY);
    ASSERT_EQ(VisaInit(), mgNoErr);
    AtScopeEnd end([] { VUnInitVisa(); });
    for (const auto &[name, call] : calls) EXPECT_EQ(call(0x10001), kInvObject) << name;
    EXPECT_EQ(VisaInstallHandler(0x10001), 0);
    EXPECT_EQ(VisaUninstallHandler(0x10001), 0);
    EXPECT_EQ(s.text(), "x");
    EXPECT_EQ(slot.handle(), nullptr) << "nothing made for a refnum that is not live";
}

// ---- Find lists ----

// A find fills the array with the names of the board's listeners in order;
// one that matches nothing answers "not found" and leaves the array at the
// size the library reported (0), its old strings gone. The names pass one
// by one through VisaFindNext, whose end is "not found". Every find list is
// closed again.
TEST_F(VisaFamily, FindListsBecomeStringArrays) {
    struct Case {
        const char *expression;
        int32 status;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"GPIB0::?*INSTR", 0, {"GPIB0::1::INSTR", "GPIB0::2::INSTR", "GPIB0::3::INSTR", "GPIB0::5::INSTR"}},
        {"GPIB0::[35]::INSTR", 0, {"GPIB0::3::INSTR", "GPIB0::5::INSTR"}},
        {"GPIB0::5::INSTR", 0, {"GPIB0::5::INSTR"}},
        {"GPIB1?*", kRsrcNotFound, {}},
    };
    Spy<viClose_fn> closes(kVisa_viClose, SpyClose, &gClose);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression);
        StringArray list;
        list.value = HandleSlot::HandleToSlotValue(DSNewHClr(4));
        ASSERT_EQ(StrArrayResize(list.handle(), 2), mgNoErr);
        ASSERT_EQ(StrArraySet(list.handle(), 0, PieceOf(reinterpret_cast<const uint8 *>("old"), 3)), mgNoErr);
        Str expression(c.expression);
        uint32 count = 99;
        gSeen.calls = 0;
        EXPECT_EQ(VisaFindRsrc(expression.h, list.address(), &count), c.status);
        EXPECT_EQ(count, c.names.size());
        EXPECT_EQ(Strings(list.handle()), c.names);
        EXPECT_EQ(gSeen.calls, c.names.empty() ? 0 : 1) << "the find list closed";
    }
    // A slot holding no array gets one.
    StringArray made;
    Str three("GPIB0::[123]::INSTR");
    EXPECT_EQ(VisaFindRsrc(three.h, made.address(), nullptr), 0);
    EXPECT_EQ(Strings(made.handle()).size(), 3u);
    EXPECT_EQ(VisaFindRsrc(three.h, nullptr, nullptr), mgErrArg);

    ViFindList found = 0;
    ViUInt32 count = 0;
    char first[256];
    ASSERT_EQ(QB_VISA_FN(viFindRsrc)(gVisa.rmSession.load(), "GPIB0::[12]::INSTR", &found, &count, first), 0);
    Str name("old");
    EXPECT_EQ(VisaFindNext(found, name.h), 0);
    EXPECT_EQ(name.text(), "GPIB0::2::INSTR");
    EXPECT_EQ(VisaFindNext(found, name.h), kRsrcNotFound);
    EXPECT_EQ(name.text(), "GPIB0::2::INSTR");
    EXPECT_EQ(VisaFindNext(found, nullptr), mgErrArg);
    EXPECT_EQ(gClose(found), 0);
}

// Counts come from the library: one that reports more resources than it
// names gets an array of the size reported, its last elements empty, and
// no more names are asked for than reported; one that reports a count no
// array can hold gets "memory full", an empty count and its list closed.
TEST_F(VisaFamily, FindCountsFromTheLibraryAreKeptToTheArray) {
    Spy<viFindRsrc_fn> spy(kVisa_viFindRsrc, SpyFind, &gFind);
    Spy<viClose_fn> closes(kVisa_viClose, SpyClose, &gClose);
    Str expression("GPIB0::[35]::INSTR");
    {
        ScopedValue<ViUInt32> extra(gExtraCount, 2);
        StringArray list;
        uint32 count = 0;
        EXPECT_EQ(VisaFindRsrc(expression.h, list.address(), &count), 0);
        EXPECT_EQ(count, 4u);
        EXPECT_EQ(Strings(list.handle()), (std::vector<std::string>{"GPIB0::3::INSTR", "GPIB0::5::INSTR", "", ""}));
        EXPECT_EQ(StrArrayElement(list.handle(), 3), nullptr);
    }
    for (ViUInt32 huge : {0x7FFFFFF0u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(huge);
        ScopedValue<ViUInt32> extra(gExtraCount, huge);
        StringArray list;
        uint32 count = 99;
        gSeen.calls = 0;
        EXPECT_EQ(VisaFindRsrc(expression.h, list.address(), &count), mgErrMemFull);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(gSeen.calls, 1);
        EXPECT_EQ(StrArrayCount(list.handle()), 0);
    }
}

// ---- Attributes ----

// The board attribute is the layer's own: the GPIB board of a GPIB
// session, -1 for any other, stored without a library call.
TEST_F(VisaFamily, TheBoardAttributeNeedsNoLibraryCall) {
    const uint32 gpib = Open("GPIB0::5::INSTR");
    ASSERT_NE(gpib, 0u);
    Spy<viGetAttribute_fn> spy(kVisa_viGetAttribute, SpyGetAttribute, &gGetAttribute);
    int32 board = 77;
    EXPECT_EQ(VisaGetAttribute(socket, 6900, &board, kI32), 0);
    EXPECT_EQ(board, -1);
    EXPECT_EQ(VisaGetAttribute(gpib, 6900, &board, kI32), 0);
    EXPECT_EQ(board, 0);
    EXPECT_EQ(gSeen.calls, 0);
}

// Attributes read into the VI's types: each value gets the bytes its type
// holds and not one more (the bytes after it keep their 0xEE), a 64-bit
// attribute read as 32 bits included; a boolean is 1 only for the value 1;
// a failed read leaves the value alone.
TEST_F(VisaFamily, AttributesAreReadIntoTheVIsTypes) {
    ASSERT_EQ(VisaSetAttribute(socket, kAttrTmo, 0x12345678), 0);
    ASSERT_EQ(VisaSetAttribute(socket, kAttrMaxQueue, 2), 0);
    ASSERT_EQ(VisaMapAddress(socket, kA16, 0x100, 0x300, 0, 0), 0);
    struct Case {
        const char *name;
        uint32 attribute;
        int32 type;
        int32 status;
        std::vector<uint8> bytes;  // the value's bytes as stored, then the first byte after it
    };
    const Case cases[] = {
        {"32 bits", kAttrTmo, kU32, 0, {0x78, 0x56, 0x34, 0x12, 0xEE}},
        {"32 bits into 16", kAttrTmo, kU16, 0, {0x78, 0x56, 0xEE}},
        {"32 bits into 8", kAttrTmo, kU8, 0, {0x78, 0xEE}},
        {"64 bits into 32", kAttrWinSize, kU32, 0, {0x00, 0x03, 0x00, 0x00, 0xEE}},
        {"64 bits whole", kAttrWinSize, kI64, 0, {0x00, 0x03, 0, 0, 0, 0, 0, 0, 0xEE}},
        {"a string named with a number", kAttrRsrcName, kI32, 0, {'T', 'C', 'P', 'I', 0xEE}},
        {"boolean true", kAttrTermcharEn, kBool, 0, {1, 0xEE}},
        {"boolean of a value other than 1", kAttrMaxQueue, kBool, 0, {0, 0xEE}},
        {"not supported", 0x3FFF0FFF, kI32, kNsupAttr, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The value at the end of a block of its own, so that a byte too
        // many is also a sanitizer's error.
        std::vector<uint8> block(c.bytes.size(), 0xEE);
        EXPECT_EQ(VisaGetAttribute(socket, c.attribute, block.data(), c.type), c.status);
        EXPECT_EQ(block, c.bytes);
    }
    uint32 exact = 0;
    auto *heap = new uint8[4];
    AtScopeEnd free([&] { delete[] heap; });
    EXPECT_EQ(VisaGetAttribute(socket, kAttrWinSize, heap, kU32), 0);
    memcpy(&exact, heap, 4);
    EXPECT_EQ(exact, 0x300u);
    EXPECT_EQ(VisaGetAttribute(socket, kAttrTmo, nullptr, kU32), mgErrArg);
}

// A string attribute becomes the string (made in an empty slot); an empty
// one, as the host name of a resource named by its address, leaves the
// string as it was; a failed read too.
TEST_F(VisaFamily, StringAttributes) {
    Slot name;
    EXPECT_EQ(VisaGetAttribute(socket, kAttrRsrcName, name.string(), kString), 0);
    EXPECT_EQ(Text(name.handle()), Instrument().Resource());
    Slot host;
    Str keep("old");
    host.value = HandleSlot::HandleToSlotValue(reinterpret_cast<UHandle>(keep.h));
    keep.h = nullptr;
    EXPECT_EQ(VisaGetAttribute(socket, kAttrHostname, host.string(), kString), 0);
    EXPECT_EQ(Text(host.handle()), "old");
    EXPECT_EQ(VisaGetAttribute(socket, 0xBFFF0FFF, host.string(), kString), kNsupAttr);
    EXPECT_EQ(Text(host.handle()), "old");
    Slot none;
    EXPECT_EQ(VisaGetAttribute(socket, kAttrHostname, none.string(), kString), 0);
    EXPECT_EQ(none.handle(), nullptr) << "nothing made for an empty text";
}

// A library may fill the whole 256 characters of a string attribute and
// leave no room for its NUL: the string gets all 256, and the bytes of the
// layer's buffer after them (junk here) are never taken as text; 255
// characters with their NUL arrive as 255.
namespace {
std::string gAttrText;
ViStatus SpyFullString(ViObject vi, ViAttr attribute, void *value) {
    if (attribute != kAttrRsrcName) return gGetAttribute(vi, attribute, value);
    char *out = static_cast<char *>(value);
    memset(out, 'Z', sizeof(VisaAttrBuffer));
    memcpy(out, gAttrText.data(), gAttrText.size());
    if (gAttrText.size() < 256) out[gAttrText.size()] = 0;
    return 0;
}
}  // namespace

TEST_F(VisaFamily, AStringAttributeFillingTheLibrarysBufferArrivesWhole) {
    Spy<viGetAttribute_fn> spy(kVisa_viGetAttribute, SpyFullString, &gGetAttribute);
    for (size_t length : {size_t(256), size_t(255)}) {
        SCOPED_TRACE(length);
        gAttrText.clear();
        for (size_t i = 0; i < length; i++) gAttrText.push_back(char('a' + i % 26));
        gAttrText.back() = '!';
        Slot name;
        EXPECT_EQ(VisaGetAttribute(socket, kAttrRsrcName, name.string(), kString), 0);
        EXPECT_EQ(Text(name.handle()), gAttrText);
    }
}

// Status texts: of the error cluster's code, of 0 without a cluster, asked
// with no session for a refnum that is not live; a code the library does
// not know answers its warning and leaves the string alone.
TEST_F(VisaFamily, StatusTexts) {
    ErrorIOClust cluster{};
    cluster.code = kTmo;
    Str text("old");
    EXPECT_EQ(VisaStatusDesc(socket, &cluster, text.h), 0);
    EXPECT_EQ(text.text(), "Timeout expired before operation completed.");
    EXPECT_EQ(VisaStatusDesc(0x10001, nullptr, text.h), 0);
    EXPECT_EQ(text.text(), "Operation completed successfully.");
    cluster.code = 0x12345;
    EXPECT_EQ(VisaStatusDesc(socket, &cluster, text.h), kUnknownStatus);
    EXPECT_EQ(text.text(), "Operation completed successfully.");
    EXPECT_EQ(VisaStatusDesc(socket, &cluster, nullptr), mgErrArg);
}

// ---- Events ----

// Every enabled event stands for the trigger, service-request and
// VXI-signal events, in that order, each with the queue mechanism: on a
// session that supports none of them disabling and discarding answer 0; a
// single type the session does not support answers its error.
TEST_F(VisaFamily, DisablingAndDiscardingEveryEnabledEvent) {
    for (bool discard : {false, true}) {
        SCOPED_TRACE(discard ? "discard" : "disable");
        gSeen = Seen{};
        Spy<viDisableEvent_fn> spy(discard ? kVisa_viDiscardEvents : kVisa_viDisableEvent, SpyEventCall, &gEventCall);
        auto call = discard ? VisaDiscardEvents : VisaDisableEvent;
        EXPECT_EQ(call(socket, kAllEvents), 0);
        EXPECT_EQ(gSeen.types, (std::vector<uint32>{kTrig, kSrq, kVxiSig}));
        EXPECT_EQ(gSeen.mechanisms, (std::vector<uint32>{1, 1, 1}));
        EXPECT_EQ(call(socket, kSrq), kInvEvent);
    }
}

// Waiting on every enabled event with time-out 0 makes one pass of three
// zero-time waits; with nothing to take it times out, also when no type is
// supported at all.
TEST_F(VisaFamily, WaitingOnEveryEnabledEventMakesOnePass) {
    const uint32 gpib = Open("GPIB0::5::INSTR");
    ASSERT_EQ(VisaEnableEvent(gpib, kSrq), 0);
    for (uint32 refnum : {socket, gpib}) {
        gSeen = Seen{};
        Spy<viWaitOnEvent_fn> spy(kVisa_viWaitOnEvent, SpyWait, &gWait);
        uint32 type = 99, event = 99;
        EXPECT_EQ(VisaWaitOnEvent(refnum, kAllEvents, 0, nullptr, &type, &event), kTmo);
        EXPECT_EQ(gSeen.types, (std::vector<uint32>{kTrig, kSrq, kVxiSig}));
        EXPECT_EQ(gSeen.mechanisms, (std::vector<uint32>{0, 0, 0}));
        EXPECT_EQ(type, 0u);
        EXPECT_EQ(event, 0u);
    }
}

// A service request comes as an event refnum named as the session, of the
// class of the descriptor given, whose session is the event's context;
// closing it closes the context. The request stands until a serial poll
// reads the status byte, so the all-events form finds it too; then the
// waits time out.
TEST_F(VisaFamily, AServiceRequestBecomesAnEventRefnum) {
    const uint32 gpib = Open("GPIB0::5::INSTR");
    ASSERT_EQ(VisaEnableEvent(gpib, kSrq), 0);
    ASSERT_EQ(SimBoardRequestService(0, 5, 0x01), mgNoErr);
    const Bytes td = TD("refnum(6, name \"Event\")");
    for (uint32 type : {kSrq, kAllEvents}) {
        SCOPED_TRACE(type);
        uint32 got = 0, event = 0;
        ASSERT_EQ(VisaWaitOnEvent(gpib, type, 1000, td.data(), &got, &event), 0);
        EXPECT_EQ(got, kSrq);
        ASSERT_EQ(VIsAVisaRefnum(event), 1);
        const Sesn *s = VisaSesn(event);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(s->name + 1), s->name[0]), "GPIB0::5::INSTR");
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(s->classId), 8), std::string("\0\6\5Event", 8));
        uint32 eventType = 0;
        EXPECT_EQ(VisaGetAttribute(event, kAttrEventType, &eventType, kU32), 0);
        EXPECT_EQ(eventType, kSrq);
        const uint32 context = Session(event);
        EXPECT_EQ(VisaClose(event), 0);
        EXPECT_EQ(QB_VISA_FN(viGetAttribute)(context, kAttrEventType, &eventType), kInvObject);
    }
    uint16 stb = 0;
    EXPECT_EQ(VisaReadSTB(gpib, &stb), 0);
    EXPECT_EQ(stb, 0x41);
    uint32 got = 0, event = 0;
    EXPECT_EQ(VisaWaitOnEvent(gpib, kAllEvents, 0, td.data(), &got, &event), kTmo);
    EXPECT_EQ(VisaWaitOnEvent(gpib, kSrq, 0, td.data(), &got, &event), kTmo);
    EXPECT_EQ(event, 0u);
}

// ---- The instrument and its registers ----

// Trigger, clear and status byte reach the instrument of a GPIB session.
TEST_F(VisaFamily, TriggerClearAndStatusByte) {
    const uint32 gpib = Open("GPIB0::5::INSTR");
    EXPECT_EQ(VisaAssertTrigger(gpib, 0), 0);
    EXPECT_EQ(VisaClear(gpib), 0);
    SimInstrumentState state;
    ASSERT_EQ(SimBoardInstrument(0, 5, &state), mgNoErr);
    EXPECT_EQ(state.triggers, 1);
    EXPECT_EQ(state.clears, 1);
    ASSERT_EQ(SimBoardRequestService(0, 5, 0x12), mgNoErr);
    uint16 stb = 0;
    EXPECT_EQ(VisaReadSTB(gpib, &stb), 0);
    EXPECT_EQ(stb, 0x52);
}

// Registers are written and read at each width; blocks move in and out of
// arrays, and between places; pieces of the space are allocated and freed.
TEST_F(VisaFamily, RegistersAndBlocks) {
    EXPECT_EQ(VisaOut8(socket, kA16, 0x10, 0xAB), 0);
    EXPECT_EQ(VisaOut16(socket, kA16, 0x12, 0xCDEF), 0);
    EXPECT_EQ(VisaOut32(socket, kA16, 0x14, 0x01234567), 0);
    uint8 byte = 0;
    uint16 half = 0;
    uint32 word = 0;
    EXPECT_EQ(VisaIn8(socket, kA16, 0x10, &byte), 0);
    EXPECT_EQ(VisaIn16(socket, kA16, 0x12, &half), 0);
    EXPECT_EQ(VisaIn32(socket, kA16, 0x14, &word), 0);
    EXPECT_EQ(byte, 0xAB);
    EXPECT_EQ(half, 0xCDEF);
    EXPECT_EQ(word, 0x01234567u);

    Slot out;
    out.value = HandleSlot::HandleToSlotValue(NewArray<uint16>({1, 2, 3}, 3));
    EXPECT_EQ(VisaMOut16(socket, kA16, 0x200, out.address()), 0);
    EXPECT_EQ(VisaMove(socket, kA16, 0x200, 2, kA16, 0x300, 2, 3), 0);
    Slot in8, in16, in32;
    EXPECT_EQ(VisaMIn16(socket, kA16, 0x300, 3, in16.address()), 0);
    EXPECT_EQ(Elements<uint16>(in16.handle()), (std::vector<uint16>{1, 2, 3}));
    EXPECT_EQ(VisaMIn8(socket, kA16, 0x10, 2, in8.address()), 0);
    EXPECT_EQ(Elements<uint8>(in8.handle()), (std::vector<uint8>{0xAB, 0}));
    EXPECT_EQ(VisaMIn32(socket, kA16, 0x14, -4, in32.address()), 0) << "a negative count is none";
    EXPECT_TRUE(Elements<uint32>(in32.handle()).empty());

    uint32 a = 0, b = 0;
    EXPECT_EQ(VisaMemAlloc(socket, 16, &a), 0);
    EXPECT_EQ(VisaMemAlloc(socket, 16, &b), 0);
    EXPECT_GE(b, a + 16);
    EXPECT_EQ(VisaMemFree(socket, a), 0);
    EXPECT_EQ(VisaMemFree(socket, a), kInvOffset);
}

// A move the library refuses answers its status: a block moved in leaves
// an empty array whatever it held; nothing moves out or between places.
// An array whose length word says more than its handle holds moves out
// only what it holds.
TEST_F(VisaFamily, MovesThatFail) {
    Slot full;
    full.value = HandleSlot::HandleToSlotValue(NewArray<uint16>({7, 8}, 2));
    EXPECT_EQ(VisaMIn16(socket, kA16, 0xFFFE, 4, full.address()), kInvOffset);
    EXPECT_EQ(LoadI32(*full.handle()), 0);
    EXPECT_EQ(DSGetHandleSize(full.handle()), 4);
    EXPECT_EQ(VisaMIn32(socket, 2, 0, 1, full.address()), kInvSpace);
    EXPECT_TRUE(Elements<uint32>(full.handle()).empty());
    Slot out;
    out.value = HandleSlot::HandleToSlotValue(NewArray<uint8>({1, 2}, 2));
    EXPECT_EQ(VisaMOut8(socket, 2, 0, out.address()), kInvSpace);
    EXPECT_EQ(VisaMove(socket, kA16, 0, 1, kA16, 0x10, 4, 1), kInvWidth);
    Slot none;
    EXPECT_EQ(VisaMOut8(socket, kA16, 0, none.address()), mgErrMemFull);
    EXPECT_EQ(VisaMIn8(socket, kA16, 0, 1, nullptr), mgErrArg);

    ASSERT_EQ(VisaOut32(socket, kA16, 0x400, 0xFFFFFFFF), 0);
    Slot lying;
    lying.value = HandleSlot::HandleToSlotValue(NewArray<uint16>({0x1111, 0x2222}, 1000));
    EXPECT_EQ(VisaMOut16(socket, kA16, 0x3FC, lying.address()), 0);
    uint32 after = 0;
    EXPECT_EQ(VisaIn32(socket, kA16, 0x400, &after), 0);
    EXPECT_EQ(after, 0xFFFFFFFFu) << "nothing beyond the two elements";
}

// Buffer masks: VisaSetBuf passes 16, 32 and 48 on, VisaFlush those and 96
// and 144; any other mask is refused without a library call.
TEST_F(VisaFamily, BufferMasks) {
    Spy<viSetBuf_fn> setBuf(kVisa_viSetBuf, SpySetBuf, &gSetBuf);
    Spy<viFlush_fn> flush(kVisa_viFlush, SpyFlush, &gFlush);
    struct Case {
        bool isFlush;
        uint16 mask;
        int32 status;
        int32 calls;
    };
    const Case cases[] = {
        {false, 16, 0, 1}, {false, 48, 0, 1}, {false, 64, kInvMask, 0}, {false, 96, kInvMask, 0},
        {true, 96, 0, 1},  {true, 144, 0, 1}, {true, 64, kInvMask, 0},  {true, 1, kInvMask, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.isFlush ? "VisaFlush " : "VisaSetBuf ") + std::to_string(c.mask));
        gSeen.calls = 0;
        EXPECT_EQ(c.isFlush ? VisaFlush(socket, c.mask) : VisaSetBuf(socket, c.mask, 4096), c.status);
        EXPECT_EQ(gSeen.calls, c.calls);
    }
}

// ---- The mapped window ----

// Peeks and pokes inside the mapped window read and write it directly,
// without the library; at the edge a whole access is still inside, one
// that crosses the end or lies beyond it goes to the library at the
// window's address plus the offset, which answers 0 for what is outside
// its window and writes nothing there. Unmapped, every access goes to the
// library at the offset alone.
TEST_F(VisaFamily, PeekAndPokeInsideAtTheEdgeAndOutsideTheWindow) {
    ASSERT_EQ(VisaOut32(socket, kA16, 0x104, 0x11223344), 0);
    ASSERT_EQ(VisaOut32(socket, kA16, 0x1FC, 0x55667788), 0);
    ASSERT_EQ(VisaOut32(socket, kA16, 0x200, 0x99AABBCC), 0);
    ASSERT_EQ(VisaMapAddress(socket, kA16, 0x100, 0x100, 0, 0), 0);
    const Sesn *s = VisaSesn(socket);
    ASSERT_NE(s->window, 0u);
    EXPECT_EQ(s->windowSize, 0x100u);
    Spy<viPeek32_fn> peek32(kVisa_viPeek32, SpyPeek32, &gPeek32);
    Spy<viPeek8_fn> peek8(kVisa_viPeek8, SpyPeek8, &gPeek8);
    Spy<viPoke32_fn> poke32(kVisa_viPoke32, SpyPoke32, &gPoke32);
    struct Case {
        const char *name;
        int32 width;
        uint32 offset;
        uint32 value;
        bool direct;
    };
    const Case cases[] = {
        {"inside", 32, 4, 0x11223344, true},
        {"the last word", 32, 0xFC, 0x55667788, true},
        {"the last byte", 8, 0xFF, 0x55, true},
        {"across the end", 32, 0xFD, 0, false},
        {"the first byte past the end", 8, 0x100, 0, false},
        {"far outside", 32, 0x10000000, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gSeen.addresses.clear();
        uint32 value = 77;
        if (c.width == 8) {
            uint8 byte = 77;
            EXPECT_EQ(VisaPeek8(socket, c.offset, &byte), 0);
            value = byte;
        } else {
            EXPECT_EQ(VisaPeek32(socket, c.offset, &value), 0);
        }
        EXPECT_EQ(value, c.value);
        const std::vector<uintptr_t> library = {s->window + c.offset};
        EXPECT_EQ(gSeen.addresses, c.direct ? std::vector<uintptr_t>{} : library);
    }
    gSeen.addresses.clear();
    EXPECT_EQ(VisaPoke32(socket, 8, 0xDEADBEEF), 0);
    EXPECT_EQ(VisaPoke32(socket, 0x100, 0x01010101), 0);
    EXPECT_EQ(gSeen.addresses, std::vector<uintptr_t>{s->window + 0x100});
    uint32 word = 0;
    EXPECT_EQ(VisaIn32(socket, kA16, 0x108, &word), 0);
    EXPECT_EQ(word, 0xDEADBEEFu);
    EXPECT_EQ(VisaIn32(socket, kA16, 0x200, &word), 0);
    EXPECT_EQ(word, 0x99AABBCCu) << "nothing written past the window";
    uint16 half = 0;
    EXPECT_EQ(VisaPeek16(socket, 8, &half), 0);
    EXPECT_EQ(half, 0xBEEF);
    EXPECT_EQ(VisaPoke8(socket, 0xFF, 0x42), 0);
    EXPECT_EQ(VisaPoke16(socket, 0xFE, 0x4242), 0);
    EXPECT_EQ(VisaIn16(socket, kA16, 0x1FE, &half), 0);
    EXPECT_EQ(half, 0x4242);

    EXPECT_EQ(VisaUnmapAddress(socket), 0);
    EXPECT_EQ(s->window, 0u);
    EXPECT_EQ(s->windowSize, 0u);
    gSeen.addresses.clear();
    word = 77;
    EXPECT_EQ(VisaPeek32(socket, 4, &word), 0);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(gSeen.addresses, std::vector<uintptr_t>{4});
    EXPECT_EQ(VisaUnmapAddress(socket), int32(0xBFFF0057)) << "the library's own answer";
}

// A map the library refuses leaves no window, also when one was mapped
// before: every access then goes to the library.
TEST_F(VisaFamily, AFailedMapLeavesNoWindow) {
    ASSERT_EQ(VisaMapAddress(socket, kA16, 0, 0x10, 0, 0), 0);
    EXPECT_EQ(VisaMapAddress(socket, kA16, 0x20, 0x10, 0, 0), int32(0xBFFF0080));
    const Sesn *s = VisaSesn(socket);
    EXPECT_EQ(s->window, 0u);
    EXPECT_EQ(s->flags & kSesnDeref, 0u);
    EXPECT_EQ(VisaMapAddress(socket, 2, 0, 0x10, 0, 0), kInvSpace);
    EXPECT_EQ(s->window, 0u);
}

// ---- Locks ----

// An exclusive lock passes no key and never touches the key string; a
// shared lock asks for the key given and stores the key granted, into a
// string it makes when the slot holds none; the lock types keep each other
// out as the library says.
TEST_F(VisaFamily, ExclusiveAndSharedLocks) {
    Spy<viLock_fn> spy(kVisa_viLock, SpyLock, &gLock);
    Slot key;
    Str kept("untouched");
    key.value = HandleSlot::HandleToSlotValue(reinterpret_cast<UHandle>(kept.h));
    kept.h = nullptr;
    Str mine("mine");
    EXPECT_EQ(VisaLock(socket, 0, 1, mine.h, key.string()), 0);
    EXPECT_EQ(VisaLock(socket, 0, 1, mine.h, key.string()), kNestedExclusive);
    EXPECT_EQ(gSeen.addresses, (std::vector<uintptr_t>{0, 0})) << "no key passed";
    EXPECT_EQ(Text(key.handle()), "untouched");
    EXPECT_EQ(VisaLock(socket, 0, 2, mine.h, key.string()), kRsrcLocked);
    EXPECT_EQ(Text(key.handle()), "untouched");
    EXPECT_EQ(VisaUnlock(socket), 0);
    EXPECT_EQ(VisaUnlock(socket), 0);
    EXPECT_EQ(VisaUnlock(socket), int32(0xBFFF009C));

    Slot granted;
    EXPECT_EQ(VisaLock(socket, 0, 2, mine.h, granted.string()), 0);
    EXPECT_EQ(Text(granted.handle()), "mine");
    EXPECT_EQ(VisaLock(socket, 0, 1, nullptr, granted.string()), kRsrcLocked);
    EXPECT_EQ(VisaUnlock(socket), 0);
    Slot given;
    EXPECT_EQ(VisaLock(socket, 0, 2, nullptr, given.string()), 0);
    EXPECT_EQ(Text(given.handle()).rfind("QBVISA", 0), 0u) << "the library's own key";
    EXPECT_EQ(VisaUnlock(socket), 0);
}

// ---- IVI attributes ----

namespace {

// The packed driver names of the project's IVI driver with the typed
// functions of one IVI type.
std::string Names(const std::string &type, const std::string &library = QB_IVI_LIBRARY) {
    std::string names = "qbivi";
    names += '\0';
    names += library + '\0';
    names += "Ivi_GetAttributeVi" + type + '\0';
    names += "Ivi_SetAttributeVi" + type + '\0';
    return names;
}

// The loads of the driver's file through the external-code loader.
int32 gDriverLoads = 0;
void *CountingDlopen(const char *file, int mode) {
    if (file && std::string(file) == QB_IVI_LIBRARY) gDriverLoads++;
    return kDefaultExtCodeSys.dlopen(file, mode);
}

// The layer started (no VISA library needed) and the IVI class.
class Ivi : public ::testing::Test {
protected:
    void SetUp() override {
        gDriverLoads = 0;
        ASSERT_EQ(VisaInit(), mgNoErr);
    }
    void TearDown() override { EXPECT_EQ(VUnInitVisa(), mgNoErr); }

    // A refnum of an IVI session whose driver session is session.
    uint32 Session(uint32 session) {
        uint32 refnum = 0;
        EXPECT_EQ(VNewSesn("qbivi"_ps, OMGetOMIdFromTDPtr(td.data()), session, &refnum), 0);
        return refnum;
    }

    const Bytes td = TD("refnum(10, name \"IVI\")");
    ScopedValue<ExtCodeSysTable> door{gExtCodeSys, [] {
                                          ExtCodeSysTable t = kDefaultExtCodeSys;
                                          t.dlopen = CountingDlopen;
                                          return t;
                                      }()};
};

}  // namespace

// Every type set and read back on one session, each call naming the typed
// functions of its type: a double as a double, an integer widened from the
// bytes its type holds (a false boolean with set bytes beside it stays
// false), 64 bits whole; a call naming other functions looks them up, so
// the value never goes through another type's function.
TEST_F(Ivi, EveryTypeSetAndReadBack) {
    const uint32 refnum = Session(101);
    struct Case {
        const char *ivi;
        int32 type;
        std::vector<uint8> value;  // the VI's value, then a byte beside it
    };
    auto bytes = [](auto v) {
        std::vector<uint8> out(sizeof v);
        memcpy(out.data(), &v, sizeof v);
        out.push_back(0xEE);
        return out;
    };
    const Case cases[] = {
        {"Real64", kDbl, bytes(2.5)},
        {"Int32", kI32, bytes(int32(-5))},
        {"Int64", kI64, bytes(int64(0x123456789AB))},
        {"Int64", kI64, bytes(int64(-2))},
        {"Boolean", kBool, {1, 0xEE}},
        {"Boolean", kBool, {0, 0xFF}},
        {"Session", kU32, bytes(uint32(0xDEADBEEF))},
        {"Int32", 2, bytes(int16(-300))},
    };
    uint32 attribute = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.ivi) + " " + std::to_string(c.type));
        const std::string names = Names(c.ivi);
        attribute++;
        EXPECT_EQ(IVISetAttribute(refnum, nullptr, names.data(), attribute, c.value.data(), c.type), 0);
        std::vector<uint8> read(c.value.size(), 0xEE);
        EXPECT_EQ(IVIGetAttribute(refnum, nullptr, names.data(), attribute, read.data(), c.type), 0);
        std::vector<uint8> expected = c.value;
        expected.back() = 0xEE;
        EXPECT_EQ(read, expected);
    }
    // The value went in as its own type: a getter of another type refuses.
    int64 wide = 0;
    EXPECT_EQ(IVIGetAttribute(refnum, nullptr, Names("Int64").data(), 1002, &wide, kI64), int32(0xBFFA1002));
}

// A 64-bit value read into 32 bits gets the low 32 and nothing past them;
// a boolean is true for any value but 0; a failed read leaves the value
// alone; values are kept per channel, and the option flags are 1.
TEST_F(Ivi, ValuesReadIntoTheVIsTypes) {
    const uint32 refnum = Session(102);
    const int64 big = 0x1122334455667788;
    ASSERT_EQ(IVISetAttribute(refnum, nullptr, Names("Int64").data(), 7, &big, kI64), 0);
    auto *low = new uint8[4];
    AtScopeEnd free([&] { delete[] low; });
    EXPECT_EQ(IVIGetAttribute(refnum, nullptr, Names("Int64").data(), 7, low, kU32), 0);
    uint32 word = 0;
    memcpy(&word, low, 4);
    EXPECT_EQ(word, 0x55667788u);
    const int32 two = 2;
    ASSERT_EQ(IVISetAttribute(refnum, nullptr, Names("Int32").data(), 8, &two, kI32), 0);
    uint8 flag = 0;
    EXPECT_EQ(IVIGetAttribute(refnum, nullptr, Names("Int32").data(), 8, &flag, kBool), 0);
    EXPECT_EQ(flag, 1);
    Str a("A"), b("B");
    const int32 five = 5;
    ASSERT_EQ(IVISetAttribute(refnum, a.h, Names("Int32").data(), 9, &five, kI32), 0);
    int32 value = 77;
    EXPECT_EQ(IVIGetAttribute(refnum, b.h, Names("Int32").data(), 9, &value, kI32), kIviNoValue);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(IVIGetAttribute(refnum, a.h, Names("Int32").data(), 9, &value, kI32), 0);
    EXPECT_EQ(value, 5);
}

// Strings: set from the VI's string, read back without their NUL (into a
// slot that holds none, too); an empty one and one never set are empty,
// the latter with the driver's status. A value that grows between the size
// query and the fetch is fetched once more at its new size; one that grows
// again is an error, and the string holds what fitted.
TEST_F(Ivi, Strings) {
    const uint32 refnum = Session(103);
    const std::string names = Names("String");
    Slot in;
    Str owned("hello");
    in.value = HandleSlot::HandleToSlotValue(reinterpret_cast<UHandle>(owned.h));
    owned.h = nullptr;
    ASSERT_EQ(IVISetAttribute(refnum, nullptr, names.data(), 1, &in.value, kString), 0);
    Slot out;
    EXPECT_EQ(IVIGetAttribute(refnum, nullptr, names.data(), 1, out.string(), kString), 0);
    EXPECT_EQ(Text(out.handle()), "hello");
    EXPECT_EQ(DSGetHandleSize(out.handle()), 4 + 5) << "no NUL kept";

    Slot empty;
    ASSERT_EQ(IVISetAttribute(refnum, nullptr, names.data(), 2, &empty.value, kString), 0);
    EXPECT_EQ(IVIGetAttribute(refnum, nullptr, names.data(), 2, out.string(), kString), 0);
    EXPECT_EQ(Text(out.handle()), "");
    ASSERT_EQ(IVIGetAttribute(refnum, nullptr, names.data(), 1, out.string(), kString), 0);
    EXPECT_EQ(IVIGetAttribute(refnum, nullptr, names.data(), 3, out.string(), kString), kIviNoValue);
    EXPECT_EQ(Text(out.handle()), "");

    struct Case {
        int32 growth;
        int32 status;
        std::string text;
    };
    const Case cases[] = {
        {1, 0, "hello+"},
        {2, mgErrGeneric, "hello+"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.growth);
        ASSERT_EQ(IVISetAttribute(refnum, nullptr, names.data(), 1, &in.value, kString), 0);
        ASSERT_EQ(IVISetAttribute(refnum, nullptr, Names("Int32").data(), kIviGrowth, &c.growth, kI32), 0);
        EXPECT_EQ(IVIGetAttribute(refnum, nullptr, names.data(), 1, out.string(), kString), c.status);
        EXPECT_EQ(Text(out.handle()), c.text);
    }
}

// The driver is loaded on a session's first call and not again while the
// calls name the same functions; each session loads it for itself. A
// driver that cannot be loaded, a function it lacks and a refnum that is
// not live are errors, and so are names that are not four strings.
TEST_F(Ivi, TheDriverIsLoadedOncePerSession) {
    const std::string names = Names("Int32");
    const uint32 first = Session(104), second = Session(105);
    int32 value = 3;
    for (int32 i = 0; i < 3; i++) {
        EXPECT_EQ(IVISetAttribute(first, nullptr, names.data(), 1, &value, kI32), 0);
        EXPECT_EQ(IVIGetAttribute(first, nullptr, names.data(), 1, &value, kI32), 0);
    }
    EXPECT_EQ(gDriverLoads, 1);
    EXPECT_EQ(IVIGetAttribute(second, nullptr, names.data(), 1, &value, kI32), kIviNoValue);
    EXPECT_EQ(gDriverLoads, 2);

    const std::string missing = Names("Int32", "/nonexistent/libqbivi.so");
    std::string lacking = Names("Int32");
    lacking.replace(lacking.find("Ivi_SetAttributeViInt32"), 23, "Ivi_SetAttributeViNone!");
    const uint32 third = Session(106);
    EXPECT_EQ(IVISetAttribute(third, nullptr, missing.data(), 1, &value, kI32), mgErrFileNotFound);
    EXPECT_EQ(IVISetAttribute(third, nullptr, lacking.data(), 1, &value, kI32), mgErrRsrcNotFound);
    EXPECT_EQ(IVIGetAttribute(third, nullptr, lacking.data(), 1, &value, kI32), mgErrRsrcNotFound);
    EXPECT_EQ(IVISetAttribute(0x10001, nullptr, names.data(), 1, &value, kI32), mgErrArg);
    EXPECT_EQ(IVIGetAttribute(first, nullptr, nullptr, 1, &value, kI32), mgErrArg);
    EXPECT_EQ(IVIGetAttribute(first, nullptr, names.data(), 1, nullptr, kI32), mgErrArg);
    EXPECT_EQ(VisaSesn(third)->iviSet, nullptr) << "nothing of a failed load stays";
}

// An IVI session is a VISA refnum of kind 10 for the run-time library's
// refnum test, once the layer is registered, and stops being one when it
// is disposed of.
TEST_F(Ivi, FPIsARefnumKnowsAnIVISession) {
    const RTUpperServices rt = RTUpperSetHooks(RTUpperServices{});
    const AppManagers app = AppManagersSetHooks(AppManagers{});
    AtScopeEnd restore([&] {
        RTUpperRestoreHooks(rt);
        AppManagersRestoreHooks(app);
    });
    RTUpperRestoreHooks(RTUpperDefaultHooks());
    InstrInstallVisa();
    const uint32 refnum = Session(107);
    EXPECT_TRUE(FPIsARefnum(refnum, kRefKindIVI, 0));
    EXPECT_EQ(VDisposeSesn(refnum), 0);
    EXPECT_FALSE(FPIsARefnum(refnum, kRefKindIVI, 0));
}

// ---- On the engine ----

namespace {

constexpr auto kDeadline = kHangTime;

}  // namespace

// VisaFamily.vi finds the board's instruments, opens the one at address 5,
// reads its board, sets and reads its time-out and reads its name, writes
// a register, maps the window, peeks at the register through it, moves a
// block in, gets a status text, closes the session, and sets and reads a
// double attribute of an IVI session, each through its routine's slot.
TEST(VisaFamilyOnEngine, AVIUsesTheRoutinesThroughTheirSlots) {
    ResetBoards();
    AtScopeEnd reset([] { ResetBoards(); });
    VisaRoot root(QB_VISA_LIBRARY);
    ScopedHooks<const SbDoorTable *> door{SbSetDoor, SbSetDoor, &kSimBoardDoor};
    ASSERT_EQ(VisaInit(), mgNoErr);
    AtScopeEnd end([] { VUnInitVisa(); });
    EngineHooks hooks{};
    hooks.postUserEvent = RunEvents::Post;
    const EngineHooks saved = EngineSetHooks(hooks);
    AtScopeEnd restore([&] { EngineRestoreHooks(saved); });
    RunEvents::Clear();
    ScratchDir dir;
    std::filesystem::copy_file(std::string(QB_VISAVIS_DIR) + "/family.vi", dir / "VisaFamily.vi");
    const std::string text = dir / "VisaFamily.vi";
    FPath path = nullptr;
    ASSERT_EQ(FTextToPath(text.data(), int32(text.size()), &path), mgNoErr);
    UHandle vi = nullptr;
    ASSERT_EQ(OpenInstrument(path, &vi, 0), 0);
    AtScopeEnd close([&] {
        CloseInstrument(vi, 0, 0, 0);
        PurgeTestSet(0);
    });
    UHandle dsh = VIGetOwnDS(vi);
    std::string names = Names("Real64");
    names += '\0';
    SetString(*dsh + QBVI_iviNames, names);
    ASSERT_EQ(Go(dsh), 0);
    ASSERT_TRUE(RunEvents::ServeDone(kDeadline));
    EXPECT_EQ(Field<int32>(dsh, QBVI_ended), 1);
    EXPECT_EQ(Field<int32>(dsh, QBVI_failures), 0);
    EXPECT_EQ(Field<uint32>(dsh, QBVI_found), 4u);
    const UHandle list = LoadHandleSlot(*dsh + QBVI_list);
    EXPECT_EQ(Strings(list).back(), "GPIB0::5::INSTR");
    EXPECT_EQ(Field<int32>(dsh, QBVI_board), 0);
    EXPECT_EQ(Field<uint32>(dsh, QBVI_timeout), 1234u);
    EXPECT_EQ(GetString(*dsh + QBVI_name), "GPIB0::5::INSTR");
    EXPECT_EQ(Field<uint32>(dsh, QBVI_peeked), 0xCAFEF00Du);
    const UHandle block = LoadHandleSlot(*dsh + QBVI_block);
    EXPECT_EQ(Elements<uint16>(block), (std::vector<uint16>{0xF00D, 0xCAFE}));
    EXPECT_EQ(GetString(*dsh + QBVI_status), "Timeout expired before operation completed.");
    EXPECT_EQ(VIsAVisaRefnum(Field<uint32>(dsh, QBVI_session)), 0) << "closed";
    double real = 0;
    memcpy(&real, *dsh + QBVI_real, sizeof real);
    EXPECT_EQ(real, 0.125);
}
