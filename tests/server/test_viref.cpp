// VI and application references in the running program, with VIs that qbvi
// makes: opening by name and by path, typed and untyped, with what a failed
// open leaves (nothing, and a VI it loaded posted for closing); releasing
// twice and during a native call; the reservations as a table of (from, to,
// VI) cases; every remote-access guard with its switch, for local and
// remote callers, and the exported-VI check on the path that is loaded;
// the run-time library's refnum test; a VI kept in memory by its
// references, which go when it goes; the asynchronous-operation lists.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "exec/runstate.h"
#include "platform/qberrors.h"
#include "runtime/fileref.h"
#include "server/asyncref.h"
#include "server/classtable.h"
#include "types/datamgr.h"
// X last: its macros must not reach the project's headers.
#include "tests/graphics/xtest.h"
#include "tests/shell/apptest.h"
#include "tests/server/servertest.h"

namespace {

using namespace servertest;

class VIRefs : public ServerApp {};

// Frees what a get stored in storage.
void FreeValue(int32 cls, int32 id, void *storage) {
    if (ConstTDPtr td = QBPropTdp(cls, id))
        DeflateData(td, static_cast<UPtr>(storage), static_cast<UPtr>(storage) + DataSize(td));
}

int32 Reservation(VIRef ref) {
    VIRefObj *viro = ResolveVIRef(ref);
    EXPECT_NE(viro, nullptr);
    return viro ? viro->reservation : -1;
}

// Opening by name and by path, typed and untyped: the error, the reservation
// the reference gets, and for a failure that no reference is left and that
// a VI the open loaded goes again.
TEST_F(VIRefs, OpensByNameAndPathTypedAndUntyped) {
    Run([&] {
        struct Case {
            const char *what;
            bool byPath;
            const char *vi;
            const char *connTD;  // null: untyped
            MgErr err;
            int32 reservation;
        } cases[] = {
            {"path, untyped", true, "Std.vi", nullptr, mgNoErr, kVIRefNoReservation},
            {"path, typed", true, "Std.vi", "connpane(0)", mgNoErr, kVIRefReservedForCalling},
            {"path, other pane", true, "Std.vi", "connpane(0, 0){i32}", kVIErrTypeMismatch, 0},
            {"path, typed global", true, "Glob.vi", "connpane(0)", kVIErrWrongVIType, 0},
            {"path, typed control", true, "Ctl.vi", "connpane(0)", kVIErrWrongVIType, 0},
            {"path, untyped control", true, "Ctl.vi", nullptr, mgNoErr, kVIRefNoReservation},
            {"path, untyped global", true, "Glob.vi", nullptr, mgNoErr, kVIRefNoReservation},
            {"path, typed, cannot run", true, "Bare.vi", "connpane(0)", kVIErrBroken, 0},
            {"path, missing", true, "Missing.vi", nullptr, mgErrFileNotFound, 0},
            {"name, not in memory", false, "Std.vi", nullptr, kVIErrNotInMemory, 0},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            NoLeak([&] {
                VIRef ref = 0xDEAD;
                const MgErr err = c.byPath ? OpenByPath(c.vi, &ref, kLocal, c.connTD)
                                           : OpenByName(c.vi, &ref, kLocal, c.connTD);
                EXPECT_EQ(err, c.err);
                if (err) {
                    EXPECT_EQ(ref, 0u);
                    Serve();  // the close and purge of a VI the open loaded
                    EXPECT_EQ(InMemory(c.vi), nullptr) << "the VI the open loaded is still in memory";
                    return;
                }
                ASSERT_TRUE(VIRefIsARefNum(ref));
                EXPECT_EQ(Reservation(ref), c.reservation);
                UHandle vi = InMemory(c.vi);
                ASSERT_NE(vi, nullptr);
                int32 count = 0;
                EXPECT_TRUE(VIHasReferences(vi, &count));
                EXPECT_EQ(count, 1);
                // A second reference by name to the VI now in memory.
                VIRef second = 0;
                EXPECT_EQ(OpenByName(c.vi, &second, kLocal, c.connTD), mgNoErr);
                EXPECT_NE(second, ref);
                EXPECT_TRUE(VIHasReferences(vi, &count));
                EXPECT_EQ(count, 2);
                EXPECT_EQ(VIRefRelease(second), mgNoErr);
                EXPECT_EQ(VIRefRelease(ref), mgNoErr);
                EXPECT_FALSE(VIHasReferences(vi, nullptr));
                // Nothing else holds the VI: its close and purge was posted.
                Serve();
                EXPECT_EQ(InMemory(c.vi), nullptr);
            });
        }
    });
}

// An open that runs out of memory at any allocation answers 2 and leaves
// no reference, cookie or list behind; the VI keeps no reference.
TEST_F(VIRefs, AnOpenWithoutMemoryLeavesNothing) {
    Run([&] {
        VIRef keep = 0;
        ASSERT_EQ(OpenByPath("Std.vi", &keep), mgNoErr);
        UHandle vi = InMemory("Std.vi");
        ASSERT_EQ(VIRefRelease(keep), mgNoErr);  // its close is posted, not served
        // Without a reference list, then with one.
        for (bool withList : {false, true}) {
            SCOPED_TRACE(withList ? "the VI has a reference list" : "the VI has no reference list");
            VIRef other = 0;
            if (withList) ASSERT_EQ(OpenByName("Std.vi", &other), mgNoErr);
            if (!withList) {
                gServerServices.disposeVIRefList(vi);
                ASSERT_EQ(VIRec(vi)->viRefs.get(), nullptr);
            }
            ExpectAllocFailuresHandled("open by name", [&](AllocFailureRun &run) {
                VIRef ref = 0xDEAD;
                run.Arm();
                const MgErr err = OpenByName("Std.vi", &ref);
                run.Disarm();
                if (err) {
                    EXPECT_EQ(ref, 0u);
                    EXPECT_EQ(VIHasReferences(vi, nullptr), withList);
                } else {
                    EXPECT_EQ(VIRefRelease(ref), mgNoErr);
                    if (!withList) gServerServices.disposeVIRefList(vi);
                }
                return err;
            });
            if (other) EXPECT_EQ(VIRefRelease(other), mgNoErr);
        }
        Serve();
    });
}

// The entry points' own refusals: an empty name, no path, an application
// reference that does not resolve, a relative path and one that climbs
// above its root.
TEST_F(VIRefs, RefusesWhatCannotNameAVI) {
    Run([&] {
        VIRef ref = 0xDEAD;
        EXPECT_EQ(VIRefGetByName(kThisAppRef, PStrOf("").data(), nullptr, kLocal, nullptr, &ref, nullptr, nullptr,
                                 nullptr),
                  mgErrArg);
        EXPECT_EQ(ref, 0u);
        ref = 0xDEAD;
        EXPECT_EQ(VIRefGetByPath(kThisAppRef, nullptr, nullptr, kLocal, nullptr, &ref, nullptr, nullptr, nullptr),
                  mgErrArg);
        EXPECT_EQ(ref, 0u);
        for (QBAppRef app : {QBAppRef(0), QBAppRef(0x10001)}) {
            ref = 0xDEAD;
            EXPECT_EQ(VIRefGetByName(app, PStrOf("Std.vi").data(), nullptr, kLocal, nullptr, &ref, nullptr, nullptr,
                                     nullptr),
                      kVIErrAppRefInvalid);
            EXPECT_EQ(ref, 0u);
        }
        for (const char *text : {"server/Std.vi", "/../Std.vi"}) {
            SCOPED_TRACE(text);
            TextPath path(text);
            ref = 0xDEAD;
            EXPECT_EQ(VIRefGetByPath(kThisAppRef, path, nullptr, kLocal, nullptr, &ref, nullptr, nullptr, nullptr),
                      mgErrArg);
            EXPECT_EQ(ref, 0u);
        }
    });
}

// The open password is never checked, and its bytes are cleared once the
// open ends, whether it succeeded or not.
TEST_F(VIRefs, ThePasswordIsClearedWhenTheOpenEnds) {
    Run([&] {
        for (const char *vi : {"Std.vi", "Missing.vi"}) {
            SCOPED_TRACE(vi);
            std::vector<uint8> password = PStrOf("secret");
            TextPath path(VIFile(vi));
            VIRef ref = 0;
            const MgErr err =
                VIRefGetByPath(kThisAppRef, path, nullptr, kLocal, password.data(), &ref, nullptr, nullptr, nullptr);
            EXPECT_EQ(err, std::string(vi) == "Std.vi" ? mgNoErr : mgErrFileNotFound);
            EXPECT_EQ(password, std::vector<uint8>(password.size(), 0));
            if (ref) EXPECT_EQ(VIRefRelease(ref), mgNoErr);
        }
    });
}

// A reference is a refnum of the run-time library's VI-server kind while it
// lives; releasing it twice is refused the second time, and a released
// reference is no refnum any more. Application references: none is a live
// refnum (this application's is not a cookie).
TEST_F(VIRefs, ReleasedReferencesAreNoRefnums) {
    Run([&] {
        VIRef ref = 0;
        ASSERT_EQ(OpenByPath("Std.vi", &ref), mgNoErr);
        EXPECT_TRUE(FPIsARefnum(ref, kRefKindVIServer, kVIServerSubKindVI));
        EXPECT_FALSE(FPIsARefnum(ref, kRefKindVIServer, kVIServerSubKindApp));
        EXPECT_FALSE(FPIsARefnum(kThisAppRef, kRefKindVIServer, kVIServerSubKindApp));
        EXPECT_TRUE(VIRefIsAuthenticated(ref));
        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
        EXPECT_EQ(VIRefRelease(ref), kVIErrRefInvalid);
        EXPECT_FALSE(FPIsARefnum(ref, kRefKindVIServer, kVIServerSubKindVI));
        EXPECT_FALSE(VIRefIsAuthenticated(ref));
        EXPECT_EQ(VIRefRelease(0), kVIErrRefInvalid);
        int32 value = 0;
        EXPECT_EQ(VIRefGetAttribute(ref, 500, &value, kVIRefLocal, nullptr), kVIErrRefInvalid);
        EXPECT_EQ(QBAppRefRelease(kThisAppRef), mgNoErr);
        EXPECT_EQ(QBAppRefRelease(0), mgErrArg);
    });
}

// A release while a native call of the reference runs returns at once but
// destroys nothing; the reference cannot be used, released again or enter
// another call meanwhile, and its reservation stays; the end of the call
// posts user event 22, which destroys it.
TEST_F(VIRefs, AReleaseDuringANativeCallWaitsForItsEnd) {
    Run([&] {
        NoLeak([&] {
            VIRef ref = 0;
            ASSERT_EQ(OpenByPath("Std.vi", &ref, kLocal, "connpane(0)"), mgNoErr);
            VIRefObj *viro = ResolveVIRef(ref);
            ASSERT_NE(viro, nullptr);
            ASSERT_TRUE(VIRefEnterNativeCall(viro));
            // While the call runs the reservation cannot be dropped.
            int32 none = kVIRefNoReservation;
            EXPECT_EQ(VIRefSetAttribute(ref, 504, &none, kVIRefLocal, nullptr), kVIErrReservation);
            EXPECT_EQ(VIRefRelease(ref), mgNoErr);
            EXPECT_TRUE(VIRefIsAuthenticated(ref)) << "destroyed while its call runs";
            EXPECT_EQ(VIRefRelease(ref), kVIErrRefInvalid);
            int32 value = 0;
            EXPECT_EQ(VIRefGetAttribute(ref, 504, &value, kVIRefLocal, nullptr), kVIErrRefInvalid);
            EXPECT_FALSE(VIRefEnterNativeCall(viro)) << "a released reference took a new call";
            Serve();
            EXPECT_TRUE(VIRefIsAuthenticated(ref));
            EXPECT_EQ(viro->reservation, kVIRefReservedForCalling);
            VIRefLeaveNativeCall(viro);
            EXPECT_TRUE(VIRefIsAuthenticated(ref)) << "destroyed before user event 22 was served";
            Serve();
            EXPECT_FALSE(VIRefIsAuthenticated(ref));
            EXPECT_EQ(InMemory("Std.vi"), nullptr);
        });
    });
}

// Changing the reservation through property 504: (VI, from, to, the VI's
// state) -> result and the reservation then held. Editing is never granted;
// calling needs a standard VI that can run, is not running continuously,
// retrieving or running at top level (unless reentrant), and that no other
// reference holds for editing; non-native references wait for the proxy
// callers.
TEST_F(VIRefs, ReservationsFollowTheVIState) {
    enum State { kIdle, kContinuous, kRetrieving, kActive, kOtherEditing };
    struct Case {
        const char *what;
        const char *vi;
        uint32 options;
        int32 from, to;
        State state;
        MgErr err;
        int32 after;
    } cases[] = {
        {"none to calling", "Std.vi", kLocal, 0, 2, kIdle, mgNoErr, 2},
        {"calling to none", "Std.vi", kLocal, 2, 0, kIdle, mgNoErr, 0},
        {"calling to calling", "Std.vi", kLocal, 2, 2, kIdle, mgNoErr, 2},
        {"none to none", "Std.vi", kLocal, 0, 0, kIdle, mgNoErr, 0},
        {"none to editing", "Std.vi", kLocal, 0, 1, kIdle, kVIErrReservation, 0},
        {"calling to editing", "Std.vi", kLocal, 2, 1, kIdle, kVIErrReservation, 2},
        {"none to a value out of range", "Std.vi", kLocal, 0, 7, kIdle, kVIErrReservation, 0},
        {"reentrant", "Reent.vi", kLocal, 0, 2, kIdle, mgNoErr, 2},
        {"reentrant, back to none", "Reent.vi", kLocal, 2, 0, kIdle, mgNoErr, 0},
        {"cannot run", "Bare.vi", kLocal, 0, 2, kIdle, kVIErrBroken, 0},
        {"control VI", "Ctl.vi", kLocal, 0, 2, kIdle, kVIErrWrongVIType, 0},
        {"global VI", "Glob.vi", kLocal, 0, 2, kIdle, kVIErrWrongVIType, 0},
        {"running continuously", "Std.vi", kLocal, 0, 2, kContinuous, kVIErrNotIdle, 0},
        {"retrieving", "Std.vi", kLocal, 0, 2, kRetrieving, kVIErrNotIdle, 0},
        {"running at top level", "Std.vi", kLocal, 0, 2, kActive, kVIErrNotIdle, 0},
        {"reentrant, running at top level", "Reent.vi", kLocal, 0, 2, kActive, mgNoErr, 2},
        {"another holds it for editing", "Std.vi", kLocal, 0, 2, kOtherEditing, kVIErrReservedForEditing, 0},
        {"not native: through a proxy caller", "Std.vi", kVIRefLocal, 0, 2, kIdle, mgNoErr, 2},
    };
    Run([&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            NoLeak([&] {
                VIRef ref = 0, other = 0;
                ASSERT_EQ(OpenByPath(c.vi, &ref, c.options), mgNoErr);
                UHandle vi = InMemory(c.vi);
                const uint32 stateWord = VIGetStateWord(vi);
                const int32 state = VIExecState(vi);
                if (c.from == kVIRefReservedForCalling) {
                    int32 calling = kVIRefReservedForCalling;
                    ASSERT_EQ(VIRefSetAttribute(ref, 504, &calling, kVIRefLocal, nullptr), mgNoErr);
                    EXPECT_EQ(VIExecState(vi) & kVIStateBitReserved, int32(kVIStateBitReserved));
                }
                const uint32 exec = VIGetExecFlags(vi);
                if (c.state == kContinuous) VISetExecFlags(vi, exec | kVIExecRunContinuously);
                if (c.state == kRetrieving) VISetExecFlags(vi, exec | kVIExecRetrieveMode);
                if (c.state == kActive) VISetStateWord(vi, kVIStateActive);
                if (c.state == kOtherEditing) {
                    ASSERT_EQ(OpenByName(c.vi, &other), mgNoErr);
                    ResolveVIRef(other)->reservation = kVIRefReservedForEditing;
                }
                int32 to = c.to;
                EXPECT_EQ(VIRefSetAttribute(ref, 504, &to, kVIRefLocal, nullptr), c.err);
                VISetExecFlags(vi, exec);
                if (c.state == kActive) VISetStateWord(vi, stateWord | (c.after == 2 ? kVIStateBitReserved : 0));
                EXPECT_EQ(Reservation(ref), c.after);
                if (c.after == kVIRefReservedForCalling)
                    EXPECT_NE(ResolveVIRef(ref)->callDS, nullptr);
                if (other) {
                    ResolveVIRef(other)->reservation = kVIRefNoReservation;
                    EXPECT_EQ(VIRefRelease(other), mgNoErr);
                }
                EXPECT_EQ(VIRefRelease(ref), mgNoErr);
                // The release gave the reservation up: the VI is as it was.
                EXPECT_EQ(VIExecState(vi), state);
            });
        }
    });
}

// Each entry point's guard: with its switch off a remote caller is refused
// with 1032 and a local one is not; with the switch on both pass (the
// method slots then answer 1036, as no method is built yet). Rows marked
// remote-refused are refused to remote callers whatever the switch.
TEST_F(VIRefs, TheGuardsRefuseRemoteCallersByTheirSwitches) {
    enum Switch { kCalls, kVIProps, kAppProps };
    enum Entry { kGetAttr, kSetAttr, kVIVector, kAppVector, kVIMethod, kAppMethod };
    struct Case {
        const char *what;
        Entry entry;
        int32 id;  // property or method
        Switch sw;
        MgErr allowed;     // the answer when the guard lets it through
        bool rowRefused;   // refused remotely even with the switch on
    } cases[] = {
        {"get VI Name", kGetAttr, 500, kVIProps, mgNoErr, false},
        {"set the reservation", kSetAttr, 504, kVIProps, mgNoErr, false},
        {"VI vector", kVIVector, 500, kVIProps, mgNoErr, false},
        {"application vector", kAppVector, 3, kAppProps, mgNoErr, false},
        {"application vector of an access list", kAppVector, 26, kAppProps, mgNoErr, true},
        {"Run VI without a completion", kVIMethod, 1003, kCalls, mgErrArg, false},
        {"Abort VI of an idle VI", kVIMethod, 1004, kVIProps, mgErrArg, false},
        {"Bring To Front", kAppMethod, 2014, kAppProps, mgNoErr, false},
        {"Quit", kAppMethod, 2013, kAppProps, kVIErrBadMethod, true},
    };
    Run([&] {
        VIRef ref = 0;
        ASSERT_EQ(OpenByPath("Std.vi", &ref), mgNoErr);
        for (const Case &c : cases) {
            for (bool on : {false, true}) {
                for (bool remote : {false, true}) {
                    SCOPED_TRACE(testing::Message() << c.what << (on ? ", switch on" : ", switch off")
                                                    << (remote ? ", remote" : ", local"));
                    ScopedValue<int32> calls(gQBConfigSettings.viCallsEnabled, c.sw == kCalls ? on : 1);
                    ScopedValue<int32> vi(gQBConfigSettings.viPropertiesEnabled, c.sw == kVIProps ? on : 1);
                    ScopedValue<int32> app(gQBConfigSettings.appPropertiesEnabled, c.sw == kAppProps ? on : 1);
                    const uint32 flags = remote ? 0 : kVIRefLocal;
                    std::vector<uint8> storage(8, 0);
                    int32 none = kVIRefNoReservation;
                    int32 entryErr = 0, position = 0;
                    MgErr err = mgNoErr;
                    AttrVectorEntry entry{1, c.id, storage.data()};
                    switch (c.entry) {
                        case kGetAttr: err = VIRefGetAttribute(ref, c.id, storage.data(), flags, nullptr); break;
                        case kSetAttr: err = VIRefSetAttribute(ref, c.id, &none, flags, nullptr); break;
                        case kVIVector:
                            err = VIRefAttrVector(ref, 1, &entry, flags, &entryErr, &position, nullptr, nullptr, nullptr);
                            break;
                        case kAppVector:
                            err = QBAppRefAttrVector(kThisAppRef, 1, &entry, flags, &entryErr, &position, nullptr,
                                                     nullptr, nullptr);
                            if (!err) err = entryErr;
                            break;
                        case kVIMethod:
                            err = VIRefDoMethod(ref, c.id, 0, nullptr, flags, nullptr, nullptr, nullptr);
                            break;
                        case kAppMethod:
                            err = QBAppRefDoMethod(kThisAppRef, c.id, 0, nullptr, flags, nullptr, nullptr, nullptr);
                            break;
                    }
                    MgErr expected = c.allowed;
                    if (remote && (!on || c.rowRefused)) expected = kVIErrAccessDenied;
                    EXPECT_EQ(err, expected);
                    if (c.entry == kGetAttr || c.entry == kVIVector || c.entry == kAppVector)
                        FreeValue(c.entry == kAppVector ? kQBClassApp : kQBClassVI, c.id, storage.data());
                }
            }
        }
        EXPECT_EQ(VIRefRelease(ref), mgNoErr);
    });
}

// A remote open passes the exported-VI list on the path that is loaded:
// the path's "." and ".." are taken out before both, so that a link on
// the way cannot make the check and the load see two files; a VI already in
// memory is reached only when its own path is exported too.
TEST_F(VIRefs, ARemoteOpenChecksThePathItLoads) {
    char text[] = "/tmp/qbvirefXXXXXX";
    ASSERT_NE(mkdtemp(text), nullptr);
    const std::string dir = text;
    AtScopeEnd remove([&] { EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); });
    const std::string allowed = dir + "/allowed", other = dir + "/other";
    ASSERT_EQ(mkdir(allowed.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((other + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(symlink((other + "/sub").c_str(), (allowed + "/link").c_str()), 0);
    auto copy = [](const std::string &from, const std::string &to) {
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(to, std::ios::binary);
        out << in.rdbuf();
    };
    // The exported copy cannot run; the one beside the link's target can.
    copy(VIFile("Bare.vi"), allowed + "/Bare.vi");
    copy(VIFile("Std.vi"), other + "/Bare.vi");
    Run([&] {
        ScopedValue<CPStrHandle> list(gQBConfigSettings.viAccess);
        CPStrHandle h = reinterpret_cast<CPStrHandle>(AZNewHClr(sizeof(int32)));
        ASSERT_EQ(CPStrInsert(h, PStrOf("+" + allowed + "/*").data(), 0), mgNoErr);
        ASSERT_EQ(QBSSpecifyViAccess(h), mgNoErr);
        AtScopeEnd restore([&] {
            QBSSpecifyViAccess(nullptr);
            AZDisposeHandle(reinterpret_cast<UHandle>(h));
        });
        NoLeak([&] {
            TextPath through(allowed + "/link/../Bare.vi");
            VIRef ref = 0;
            ASSERT_EQ(VIRefGetByPath(kThisAppRef, through, nullptr, kRemote, nullptr, &ref, nullptr, nullptr, nullptr),
                      mgNoErr);
            UHandle vi = InMemory("Bare.vi");
            ASSERT_NE(vi, nullptr);
            TextPath expected(allowed + "/Bare.vi");
            EXPECT_EQ(FPathCmp(VIGetPath(vi), expected), 0) << "the loader did not load the path checked";
            EXPECT_EQ(VIGetCode(vi), nullptr) << "the copy beyond the link was loaded";
            EXPECT_EQ(VIRefRelease(ref), mgNoErr);
        });
        NoLeak([&] {
            // Outside the list: refused before the VI is looked for.
            VIRef ref = 0xDEAD;
            EXPECT_EQ(OpenByPath("Std.vi", &ref, kRemote), kVIErrAccessDenied);
            EXPECT_EQ(ref, 0u);
            EXPECT_EQ(InMemory("Std.vi"), nullptr);
            // In memory, but from a folder outside the list: refused by name
            // and by a path inside the list alike.
            VIRef local = 0;
            ASSERT_EQ(OpenByPath("Std.vi", &local), mgNoErr);
            EXPECT_EQ(OpenByName("Std.vi", &ref, kRemote), kVIErrAccessDenied);
            TextPath inside(allowed + "/Std.vi");
            EXPECT_EQ(VIRefGetByPath(kThisAppRef, inside, nullptr, kRemote, nullptr, &ref, nullptr, nullptr, nullptr),
                      kVIErrAccessDenied);
            EXPECT_EQ(OpenByName("Std.vi", &ref, kLocal), mgNoErr);
            EXPECT_EQ(VIRefRelease(ref), mgNoErr);
            EXPECT_EQ(VIRefRelease(local), mgNoErr);
        });
    });
}

// A VI with a reference is not purged; when the VI goes all the same (the
// quit's shut-down of the server, or its disposal), its references go with
// it, the last opened first.
TEST_F(VIRefs, ReferencesKeepTheirVIAndGoWithIt) {
    Run([&] {
        NoLeak([&] {
            VIRef ref = 0;
            ASSERT_EQ(OpenByPath("Std.vi", &ref), mgNoErr);
            UHandle vi = InMemory("Std.vi");
            PurgeTestSet(0);
            EXPECT_TRUE(OnTestSet(vi)) << "purged while a reference holds it";
            EXPECT_EQ(VIRefRelease(ref), mgNoErr);
            Serve();
            EXPECT_FALSE(OnTestSet(vi));
        });
        NoLeak([&] {
            VIRef a = 0, b = 0, c = 0;
            ASSERT_EQ(OpenByPath("Std.vi", &a), mgNoErr);
            ASSERT_EQ(OpenByPath("Std.vi", &b, kLocal, "connpane(0)"), mgNoErr);
            ASSERT_EQ(OpenByPath("NoPanel.vi", &c), mgNoErr);
            AppServerShutDown();
            for (VIRef r : {a, b, c}) EXPECT_FALSE(VIRefIsARefNum(r));
            EXPECT_EQ(VIExecState(InMemory("Std.vi")), int32(kVIStateIdle)) << "still reserved";
        });
        NoLeak([&] {
            VIRef a = 0, b = 0;
            ASSERT_EQ(OpenByPath("Std.vi", &a), mgNoErr);
            ASSERT_EQ(OpenByName("Std.vi", &b), mgNoErr);
            UHandle vi = InMemory("Std.vi");
            gServerServices.disposeVIRefList(vi);
            EXPECT_FALSE(VIRefIsARefNum(a));
            EXPECT_FALSE(VIRefIsARefNum(b));
            EXPECT_FALSE(VIHasReferences(vi, nullptr));
        });
    });
}

int gCompletions = 0;
void CountCompletion(AsyncRef *) { gCompletions++; }

// The list of outstanding operations: appended in order, taken off from
// anywhere, a record that is not in it left alone; the names of the kinds;
// aborts by kind; and the release of a reference aborts its operations.
TEST_F(VIRefs, AsynchronousOperationsAreListedAndAborted) {
    Run([&] {
        NoLeak([&] {
            AsyncRef *head = nullptr;
            AsyncRef *ops[3];
            for (AsyncRef *&op : ops) {
                op = NewAsyncRef(CountCompletion, kAsyncVIAttrVectOp, &gThisApp, nullptr, nullptr, 0);
                ASSERT_NE(op, nullptr);
                LinkAsyncRef(&head, op);
            }
            EXPECT_EQ(head, ops[0]);
            EXPECT_EQ(UnlinkAsyncRef(&head, ops[1]), 0);
            EXPECT_EQ(ops[0]->next, ops[2]);
            EXPECT_EQ(UnlinkAsyncRef(&head, ops[1]), 1);
            EXPECT_EQ(UnlinkAsyncRef(&head, ops[0]), 0);
            EXPECT_EQ(head, ops[2]);
            EXPECT_EQ(UnlinkAsyncRef(&head, ops[2]), 0);
            EXPECT_EQ(head, nullptr);
            for (AsyncRef *op : ops) DisposeAsyncRef(op);

            const AttrVectorEntry params[2] = {{1, 0, nullptr}, {0, 0, nullptr}};
            AsyncRef *call = NewAsyncRef(CountCompletion, kAsyncNonNativeCallVIOp, &gThisApp, nullptr, params, 2);
            ASSERT_NE(call, nullptr);
            ASSERT_NE(call->entries, nullptr);
            EXPECT_EQ(call->entries[0].mode, 1);
            DisposeAsyncRef(call);
        });
        const struct {
            int32 kind;
            const char *name;
        } names[] = {{0, "kAsyncGetAppRefOp"},       {1, "kAsyncGetVIRefOp"},     {2, "kAsyncAppAttrVectOp"},
                     {3, "kAsyncVIAttrVectOp"},      {4, "kAsyncNonNativeCallVIOp"}, {5, "kAsyncAppDoMethodOp"},
                     {6, "kAsyncVIDoMethodOp"},      {7, "kAsyncCallVIPxCalleeOp"}, {8, "Unknown asyncOp"},
                     {-1, "Unknown asyncOp"}};
        for (const auto &n : names) EXPECT_STREQ(AsyncOpToString(n.kind), n.name);

        NoLeak([&] {
            VIRef ref = 0;
            ASSERT_EQ(OpenByPath("Std.vi", &ref), mgNoErr);
            VIRefObj *viro = ResolveVIRef(ref);
            // Kinds 0-3 and 7: nobody waits any more; the record stays to be
            // freed when its reply comes.
            for (int32 kind : {kAsyncGetVIRefOp, kAsyncCallVIPxCalleeOp}) {
                AsyncRef *op = NewAsyncRef(CountCompletion, kind, &gThisApp, viro, nullptr, 0);
                LinkAsyncRef(&gThisApp.asyncList, op);
                EXPECT_EQ(KillQBObjAsyncRef(op->cookie), mgNoErr);
                EXPECT_EQ(op->completion, nullptr);
                EXPECT_EQ(UnlinkAsyncRef(&gThisApp.asyncList, op), 0);
                DisposeAsyncRef(op);
            }
            // A non-native call that is not in progress cannot be aborted.
            AsyncRef *call = NewAsyncRef(CountCompletion, kAsyncNonNativeCallVIOp, &gThisApp, viro, nullptr, 0);
            LinkAsyncRef(&gThisApp.asyncList, call);
            EXPECT_EQ(KillQBObjAsyncRef(call->cookie), kVIErrNotIdle);
            EXPECT_EQ(UnlinkAsyncRef(&gThisApp.asyncList, call), 1) << "the abort took it off the list";
            DisposeAsyncRef(call);
            EXPECT_EQ(KillQBObjAsyncRef(0), mgErrArg);
            // Releasing the reference aborts the operations that belong to it.
            AsyncRef *mine = NewAsyncRef(CountCompletion, kAsyncVIAttrVectOp, &gThisApp, viro, nullptr, 0);
            AsyncRef *others = NewAsyncRef(CountCompletion, kAsyncVIAttrVectOp, &gThisApp, nullptr, nullptr, 0);
            LinkAsyncRef(&gThisApp.asyncList, mine);
            LinkAsyncRef(&gThisApp.asyncList, others);
            EXPECT_EQ(VIRefRelease(ref), mgNoErr);
            EXPECT_EQ(mine->completion, nullptr);
            EXPECT_EQ(others->completion, CountCompletion);
            for (AsyncRef *op : {mine, others}) {
                UnlinkAsyncRef(&gThisApp.asyncList, op);
                DisposeAsyncRef(op);
            }
            EXPECT_EQ(gThisApp.asyncList, nullptr);
        });
        EXPECT_EQ(gCompletions, 0);
    });
}

}  // namespace
