// Tests of panels that qbvi makes from tests/controls/vi/controls.qbvi,
// loaded into real objects: a numeric control and indicator, a Boolean and
// a string answer their parts, ownership and printable names; every
// damaged variant of the panel is a load error that keeps nothing.
#include <sys/stat.h>
#include <sys/time.h>

#include <string>
#include <vector>

#include "controls/ownership.h"
#include "exec/panelrecords.h"
#include "loader/heapload.h"
#include "loader/loadprogress.h"
#include "objects/fpobject.h"
#include "objects/objservices.h"
#include "objects/objsupport.h"
#include "objects/parts.h"
#include "tests/exec/exectest.h"
#include "tests/loader/enginetest.h"
#include "tests/loader/heaploadtest.h"

namespace {

// The initializer runs before main, so the environment is registered before RUN_ALL_TESTS starts.
// GoogleTest owns and deletes the object; the pointer exists only to make the call happen, hence
// maybe_unused.
[[maybe_unused]] ::testing::Environment *const gPanelEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppFileEnvironment(QB_APP_RESOURCE_FILE));
QB_RECORD_ENGINE_CALLS_OVER(ObjInstallEngineServices);

// The four controls of the panel, by element order: their controllers and
// the controls.
struct Controls {
    int32 dco[4] = {};
    int32 ctl[4] = {};
};

// Walks from the heap's root header extension to its top object, then to that object's element
// list; each entry is a controller, and its ddo is the control. The count is checked with EXPECT
// because ASSERT macros need a function that returns void.
Controls ControlsOf(ObjHeap heap) {
    Controls c;
    const int32 root = ObjAt<ObjHeapHdrExtension>(heap, (*heap)->root)->topObject;
    const int32 elements = ObjAt<FrontPanelObj>(heap, root)->elements;
    EXPECT_EQ(int32(ObjAt<ObjListRec>(heap, elements)->count), 4);
    for (int32 i = 0; i < 4; i++) {
        c.dco[i] = ObjAt<ObjListRec>(heap, elements)->entries[i];
        c.ctl[i] = ObjAt<FPDCORec>(heap, c.dco[i])->ddo;
    }
    return c;
}

// Turns a length-prefixed string into a std::string: s[0] is the length and the text starts at s +
// 1, so the bytes 2, 'O', 'n' give "On".
std::string Str(ConstPStr s) { return std::string(reinterpret_cast<const char *>(s + 1), s[0]); }

class Panels : public HeapLoadTest {};

TEST_F(Panels, ControlsAnswerPartsOwnershipAndNames) {
    UHandle vi = LoadVI(VIFile("whole"), VIName("whole"));
    ASSERT_NE(vi, nullptr);
    ASSERT_EQ(LoadFPHeap(vi), mgNoErr);
    ObjHeap heap = reinterpret_cast<ObjHeap>(VIGetPanelHeap(vi));
    ASSERT_NE(heap, nullptr);
    const int32 root = ObjAt<ObjHeapHdrExtension>(heap, (*heap)->root)->topObject;
    const Controls c = ControlsOf(heap);
    // Both arrays follow element order. The indicator prints as "Numeric" too, so only the labels
    // tell the first two apart.
    const char *names[] = {"Numeric", "Numeric", "Boolean", "String"};
    const char *labels[] = {"Level", "Reading", "On", "Note"};
    for (int32 i = 0; i < 4; i++) {
        SCOPED_TRACE(names[i]);
        const int32 ctl = c.ctl[i];
        const int32 label = FindPart(heap, ctl, kPartLabel, 0);
        ASSERT_NE(label, 0);
        EXPECT_EQ(ObjAt(heap, label)->owner, ctl);
        // The label's direct owner is the control, yet the controller and the root must count as
        // owners too: ownership reaches up the whole chain. The reversed call below shows that it
        // runs one way.
        EXPECT_EQ(IsObjectOwner(heap, c.dco[i], label), 1);
        EXPECT_EQ(IsObjectOwner(heap, root, label), 1);
        EXPECT_EQ(IsObjectOwner(heap, label, ctl), 0);
        EXPECT_EQ(InArray(heap, label), 0);
        EXPECT_EQ(InRefNum(heap, ctl), 0);
        EXPECT_EQ(InTypeDef(heap, label), 0);
        EXPECT_EQ(InAutoUpdatingTypeDef(heap, ctl), 0);
        // Room for the longest length-prefixed string: one length byte and 255 characters.
        uint8 name[256];
        PrintableName(heap, ctl, name);
        EXPECT_EQ(Str(name), names[i]);
        EXPECT_EQ(GetObjResID(heap, ctl), 0);
        EXPECT_EQ(Str(DDOName(heap, c.dco[i])), labels[i]) << "the label's text record loaded from the file";
    }
    // The numerics' text displays: the topmost free part, and the second
    // numeric's label is hidden.
    EXPECT_EQ(FindPart(heap, c.ctl[0], kPartNone, 0), FindPart(heap, c.ctl[0], kPartNumText, 0));
    EXPECT_EQ(IsHidden(heap, c.ctl[0], kPartLabel), 0);
    EXPECT_EQ(IsHidden(heap, c.ctl[1], kPartLabel), 1);
    // A part that doesn't exist answers 1, just as a hidden one does, so 1 alone doesn't prove
    // that the part is there.
    EXPECT_EQ(IsHidden(heap, c.ctl[2], kPartNumText), 1) << "the Boolean has none";
    EXPECT_EQ(FindPart(heap, c.ctl[3], kPartLabel, kPartOrdHighest), FindPart(heap, c.ctl[3], kPartLabel, 0));
    EXPECT_EQ(HeapToDS(VIGetPanelHeap(vi)), VIGetOwnDS(vi));
}

// The VI's file keeps the date recorded at load until it changes on disk.
TEST_F(Panels, ModificationDateOfTheVIFile) {
    const std::string file = VIFile("whole");
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    UHandle vi = LoadVI(file, VIName("whole"));
    ASSERT_NE(vi, nullptr);
    EXPECT_EQ(VerifyVIRsrcModDate(vi), mgNoErr);
    // Only the modification time moves, by ten whole seconds, so the change shows even where file
    // times are coarse.
    struct timeval later[2] = {{st.st_atime, 0}, {st.st_mtime + 10, 0}};
    ASSERT_EQ(utimes(file.c_str(), later), 0);
    EXPECT_EQ(VerifyVIRsrcModDate(vi), kErrVIModifiedOnDisk);
    // Puts back the second read before the load, with the microseconds as 0, so the match expected
    // next rests on whole seconds.
    struct timeval before[2] = {{st.st_atime, 0}, {st.st_mtime, 0}};
    ASSERT_EQ(utimes(file.c_str(), before), 0);
    EXPECT_EQ(VerifyVIRsrcModDate(vi), mgNoErr);
    EXPECT_EQ(VerifyVIRsrcModDate(nullptr), mgErrArg);
}

TEST_F(Panels, EachDamagedPanelIsALoadError) {
    for (const Variant &v : ReadVariants(QB_HEAPLOAD_VARIANTS, 10)) {
        SCOPED_TRACE(v.name);
        UHandle vi = LoadVI(VIFile(v.name), VIName(v.name));
        // Even a damaged variant must load as a VI; the damage is expected to surface only in
        // LoadFPHeap.
        ASSERT_NE(vi, nullptr);
        // Cleared so that a code left by an earlier step can't pass for this variant's.
        gQBLoadErrorCode = 0;
        const MgErr err = LoadFPHeap(vi);
        // A loadError of 0 marks a variant whose panel must still load.
        if (v.loadError == 0) {
            EXPECT_EQ(err, mgNoErr);
            EXPECT_NE(VIGetPanelHeap(vi), nullptr);
        } else {
            EXPECT_NE(err, mgNoErr);
            EXPECT_EQ(gQBLoadErrorCode, v.loadError);
            EXPECT_EQ(VIGetPanelHeap(vi), nullptr);
        }
        // Checked after success and failure alike: neither path may leave the error method
        // reserved.
        EXPECT_FALSE(ErrorMethodReserved());
        gQBLoadErrorCode = 0;
        PurgeAll();
    }
}

}  // namespace
