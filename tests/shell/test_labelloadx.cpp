// The texts of a stored panel's labels loaded by the whole program, through
// its own start-up and registrations: CursorLabels.vi
// (tests/shell/vis/cursorlabels.qbvi), whose one font is marked in the
// file's font table as needing conversion. The load checks the stored
// fonts of a free label and of a graph cursor's name text in the cursor
// palette, and leaves those of a control's label and text part unchecked.
#include "tests/graphics/xtest.h"
#include "tests/platform/scopedhooks.h"
#include "tests/shell/apptest.h"

#include <map>
#include <string>

#include "exec/objhooks.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "loader/heapload.h"
#include "loader/loader.h"
#include "objects/dispatch.h"
#include "objects/fpobject.h"
#include "platform/qbpath.h"
#include "windows/fontmgr.h"
#include "windows/textrec.h"

namespace {

// Each label's text, as loaded, and whether its load left the status of a
// text whose stored fonts need conversion.
std::map<std::string, bool> gConverted;
MgErr (*gProgramLoad)(ObjHeap, int32) = nullptr;

// The program's load method of each object, then a look at the status a
// label's text load left.
MgErr LoadAndNote(ObjHeap heap, int32 object) {
    const MgErr err = gProgramLoad(heap, object);
    if (err || ObjDpID(heap, object) != kClassLabel) return err;
    TH text = reinterpret_cast<TH>(ObjAt<LabelRec>(heap, object)->text.get());
    if (!text) return err;
    const bool converted = (gTextStatus & kTextStatusConvert) != 0;
    LStrHandle s = TGetText(text);
    gConverted[s ? std::string(reinterpret_cast<const char *>((*s)->str), size_t((*s)->cnt)) : ""] = converted;
    return err;
}

class LabelLoadX : public XDisplayTest {};

TEST_F(LabelLoadX, AGraphCursorsNameTextIsCheckedAsAFreeLabel) {
    gConverted.clear();
    apptest::AppFolder folder;
    const MgErr err = apptest::RunApp(folder, {}, [&] {
        apptest::ServeLaunchEnd();
        gProgramLoad = gObjectServices.oLoad;
        ObjectServices noting{};
        noting.oLoad = LoadAndNote;
        ScopedHooks<ObjectServices> loads(ObjSetHooks, ObjRestoreHooks, noting);
        UHandle vi = apptest::OpenVIFile(QB_CURSOR_LABELS_VI, 0);
        ASSERT_NE(vi, nullptr);
        EXPECT_EQ(LoadFPHeap(vi), mgNoErr);
        CloseInstrument(vi, 0, 0, 0);
        PurgeTestSet(0);
    });
    EXPECT_EQ(err, mgNoErr);

    const struct {
        const char *text, *what;
        bool converted;
    } cases[] = {
        {"Free", "a free label", true},
        {"Cursor 0", "the cursor palette's name text (part 11 of a string)", true},
        {"Note", "a control's label (part 16)", false},
        {"Text", "a string's text (part 11)", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(gConverted.count(c.text), 1u) << c.text << " was not loaded";
        EXPECT_EQ(gConverted[c.text], c.converted) << c.text;
    }
}

}  // namespace
