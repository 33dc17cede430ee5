// Fuzz target for run-time menus: the input read as a run-time menu file
// through LoadRTMenuData, and (its bytes behind the signature, or all of
// them when it has none) as an 'RTMN' resource through
// LoadRTMenuDataFromRsrc; each description read is built into a menu bar
// with BuildRTMenu against a small application menu description and
// disposed with RTMDispose. A failed read must leave no description; a
// built bar's menus must all be gone from the menu table afterwards.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fixedfonts.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/rsrcimage.h"
#include "objects/objmenu.h"
#include "shell/appinit.h"
#include "shell/rtmenu.h"
#include "shell/rtmfile.h"
#include "shell/shellservices.h"
#include "windows/fontmgr.h"
#include "windows/listmenu.h"
#include "windows/menu.h"

namespace {

constexpr int32 kInputId = 1;
std::string gFile;
RsrcFileRefnum gApp = kNoRsrcFile;

void Fail(const char *what) {
    fprintf(stderr, "run-time menu invariant broken: %s\n", what);
    abort();
}

rsrcimage::Bytes PStrBytes(const char *s) {
    rsrcimage::Bytes b;
    b.push_back(uint8(strlen(s)));
    b.insert(b.end(), s, s + strlen(s));
    return b;
}

void Put32(rsrcimage::Bytes &b, uint32 v) { rsrcimage::Put32(b, int32(v)); }
void PutString(rsrcimage::Bytes &b, const char *s) {
    Put32(b, uint32(strlen(s)));
    b.insert(b.end(), s, s + strlen(s));
}

// The application menu's description: a bar with two menus of application
// items, so that inputs naming them take the application items' road.
rsrcimage::Bytes AppMenuDescription() {
    struct {
        uint32 level;
        const char *name, *tag;
    } entries[] = {{0, "Menu Bar", ""},         {1, "File", "APP_FILE"},       {2, "Exit", "APP_EXIT"},
                   {2, "-", "APP_SEPARATOR"},  {1, "Windows", "APP_WINDOWS"}, {2, "Open", "APP_OPEN_WINDOWS"},
                   {2, "Help files", "APP_HELP_FILES"}};
    rsrcimage::Bytes b;
    Put32(b, kRTMVersionCurrent);
    for (int i = 0; i < 4; i++) Put32(b, 0);
    Put32(b, uint32(sizeof entries / sizeof entries[0]));
    for (const auto &e : entries) {
        Put32(b, e.level);
        PutString(b, e.name);
        PutString(b, e.tag);
        Put32(b, 0);
        Put32(b, 1);
        PutString(b, "");
    }
    return b;
}

// Builds the description into a bar and disposes it again; the menus it
// made must leave the menu table.
void BuildAndDispose(RTMenuData *desc) {
    const int32 firstFree = UniqueMenuID();
    ReleaseMenuID(firstFree);
    int32 index = 0;
    MenuHandle bar = reinterpret_cast<MenuHandle>(1);
    const uint8 title[] = {3, 'B', 'a', 'r'};
    const MgErr err = BuildRTMenu(nullptr, RTMEntries(desc), &index, title, &bar, 0, nullptr);
    if (err && bar) Fail("a failed build left a menu");
    if (!err && bar && !IsRTMenu(bar)) Fail("the bar is no run-time menu");
    if (bar) RTMDispose(bar);
    if (UniqueMenuID() != firstFree) Fail("a menu id stayed in use");
    ReleaseMenuID(firstFree);
    RTMenuDataDispose(desc);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzStartUp(PlatformLevel::complete);
    FuzzMakeFixedFonts();
    gBoldAppFont = 2;
    InitMenuManager();
    // The application resource file: the missing-resource text and the
    // application menu's description.
    UHandle image = rsrcimage::BuildRsrcImage({{{kRsrcTypeString, kRTMNMissingStrID}, PStrBytes("Missing")},
                                               {{kRsrcKindRTMN, kRTMNAppMenu}, AppMenuDescription()}});
    FuzzRequire(image ? ROpenFileRefnum(nullptr, kRsrcOpenReadOnly, &gApp, nullptr, nullptr, image) : mgErrMemFull,
                "the application resource file");
    gState[kAppStateResFile] = int32(gApp);
    gFile = FuzzTempFolder("qbfuzzrtm") + "/input.rtm";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // As a file.
    if (FILE *f = fopen(gFile.c_str(), "wb")) {
        if (size) fwrite(data, 1, size, f);
        fclose(f);
        FPath path = nullptr;
        if (FTextToPath(gFile.data(), int32(gFile.size()), &path) == mgNoErr) {
            RTMenuData *desc = reinterpret_cast<RTMenuData *>(1);
            const MgErr err = LoadRTMenuData(path, &desc);
            if (err && desc) Fail("a failed read left a description");
            if (!err) BuildAndDispose(desc);
            FDisposePath(path);
        }
    }
    // As a resource: the bytes behind the signature.
    size_t skip = size >= size_t(1 + kRTMSignatureLength) && data[0] == kRTMSignatureLength &&
                          memcmp(data + 1, "Run-Time Menu", kRTMSignatureLength) == 0
                      ? size_t(1 + kRTMSignatureLength)
                      : 0;
    UHandle image = rsrcimage::BuildRsrcImage(
        {{{kRsrcKindRTMN, kInputId}, rsrcimage::Bytes(data + skip, data + size)}});
    if (!image) return 0;
    RsrcFileRefnum file = kNoRsrcFile;
    if (ROpenFileRefnum(nullptr, kRsrcOpenReadOnly, &file, nullptr, nullptr, image) != mgNoErr) {
        AZDisposeHandle(image);
        return 0;
    }
    RTMenuData *desc = reinterpret_cast<RTMenuData *>(1);
    const MgErr err = LoadRTMenuDataFromRsrc(file, kInputId, &desc);
    RCloseFile(file);
    if (err && desc) Fail("a failed read left a description");
    if (!err) BuildAndDispose(desc);
    return 0;
}
