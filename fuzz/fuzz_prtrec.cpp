// Fuzz target: print records as VI files store them. The input is a 'PRT '
// resource read through the print manager's loader; a record it accepts is
// validated for a paper and orientation the input chooses and laid out for
// a small and a large fixture panel, and the geometry is checked: the
// imageable rectangle inside the printable one, the page list sorted,
// within the grid and touching the panel.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzzsupport.h"
#include "fuzz/rsrcimage.h"
#include "exec/virecbits.h"
#include "platform/mgconfig.h"
#include "shell/print.h"
#include "shell/printlayout.h"

namespace {

constexpr int32 kInputId = 128;

[[noreturn]] void Fail(const char *what) {
    fprintf(stderr, "%s\n", what);
    abort();
}

bool Inside(const Rect &in, const Rect &out) {
    return in.top >= out.top && in.left >= out.left && in.bottom <= out.bottom && in.right <= out.right &&
           in.top <= in.bottom && in.left <= in.right;
}

void LayOut(ObjHeap heap, UHandle record, const Rect &panel) {
    const uint32 flags = reinterpret_cast<const PrintRecord *>(*record)->options;
    PrintLayoutEnd();
    PrintLayoutBegin(record);
    PrintLayoutBuild(heap, panel, flags);
    const PrintLayoutState &l = gPrintLayout;
    if (int32(l.pages.size()) != gNPages) Fail("the page count is not the list's");
    if (gNPages > int32(l.columns) * l.rows) Fail("more pages than cells");
    const PrPartRec &part = reinterpret_cast<const PrVIPartListRec *>(reinterpret_cast<uint8 *>(*heap) + (*heap)->root)
                                ->parts[1];
    const int32 top = part.top, left = part.left, bottom = part.bottom, right = part.right;
    for (size_t i = 0; i < l.pages.size(); i++) {
        const Rect32 &c = l.pages[i];
        if (c.bottom - c.top != l.pageHeight || c.right - c.left != l.pageWidth) Fail("a cell of another size");
        if (i && (c.top < l.pages[i - 1].top || (c.top == l.pages[i - 1].top && c.left <= l.pages[i - 1].left)))
            Fail("the pages are not sorted");
        if (!(std::max(c.top, top) < std::min(c.bottom, bottom) && std::max(c.left, left) < std::min(c.right, right)))
            Fail("a page the panel does not touch");
    }
    PrintLayoutEnd();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::complete);
    PInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The first byte chooses the paper, the orientation and the margin
    // preferences; the rest is the resource.
    const uint8 choice = size ? data[0] : 0;
    const uint8 *body = size ? data + 1 : data;
    const size_t bodySize = size ? size - 1 : 0;
    UHandle image = rsrcimage::BuildRsrcImage({{{kRsrcKindPRT, kInputId}, rsrcimage::Bytes(body, body + bodySize)}});
    if (!image) return 0;
    RsrcFileRefnum file = kNoRsrcFile;
    if (ROpenFileRefnum(nullptr, kRsrcOpenReadOnly, &file, nullptr, nullptr, image) != mgNoErr) {
        AZDisposeHandle(image);
        return 0;
    }
    const uint32 viVersion = (choice & 0x80) ? 0x04502030 : 0x05018000;
    UHandle record = PLoadInfo(file, kInputId, viVersion);
    RCloseFile(file);
    if (!record) return 0;
    if (AZGetHandleSize(record) != kPrintRecordSize) Fail("a record of another size");
    const PrintRecord &r = *reinterpret_cast<const PrintRecord *>(*record);
    if (int32(r.version) != 4) Fail("not brought up to version 4");
    if (int32(r.orientation) != 0 && int32(r.orientation) != 1) Fail("an orientation of another version");

    PrinterSettings *s = PSettings();
    const PrinterSettings saved = *s;
    const MGConfigSettings config = gMGConfigSettings;
    s->paper = choice % kPaperCount;
    s->orientation = (choice >> 3) & 1;
    s->printable = PPrintableRect(s->paper, s->orientation);
    gMGConfigSettings.useMargins = (choice >> 4) & 1;
    gMGConfigSettings.marginUnitInch = (choice >> 5) & 1;
    gPError = mgNoErr;
    if (PValidate(record) != 1) Fail("a loaded record did not validate");
    const Rect printable = r.printable.get(), imageable = r.imageable.get(), paper = r.paper.get();
    if (!Inside(imageable, printable)) Fail("the imageable rectangle leaves the printable one");
    if (paper.bottom <= 0 || paper.right <= 0) Fail("an empty page");

    ObjHeap heap = nullptr;
    if (AllocPrintHeap(&heap) == mgNoErr) {
        LayOut(heap, record, Rect{0, 0, 400, 300});
        LayOut(heap, record, Rect{-20, -30, 3000, 2000});
        ReleasePrintHeap(heap);
    }
    PDispose(record);
    *s = saved;
    gMGConfigSettings = config;
    gPError = mgNoErr;
    return 0;
}
