// Fuzz target for VI-strings files: the input written as a strings file and
// imported, alerts off, into each fixture VI (loaded from memory without and
// with its panel; the panels hold numerics, a boolean, a string, free
// labels, a table, a graph, a ring, a path, arrays, a cluster and a
// listbox) with the report going to the run's own
// folder; then the input walked by the reader element by element. The
// fixture's bytes are also the run's VI file, where an import into a VI
// loaded without its panel finds the panel. The import must answer one of
// its results and leave no handle behind; every read must keep the position
// inside the text and the line count equal to the line feeds before the
// position.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "controls/ctlservices.h"
#include "controls/fpimages.h"
#include "exec/exechooks.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/fuzzviload.h"
#include "graphics/image.h"
#include "graphs/graphservices.h"
#include "objects/vistrings.h"
#include "platform/qbfile_sys.h"
#include "platform/qbmemory.h"
#include "platform/qbpath.h"
#include "shell/appinit.h"
#include "shell/visimport.h"

namespace {

std::vector<std::vector<uint8_t>> gFixtures;
std::string gStrings, gReport;

void Fail(const char *what) {
    fprintf(stderr, "VI-strings invariant broken: %s\n", what);
    abort();
}

// The line feeds before a position of the text, plus one: counted on from
// the position asked for last, forwards or back, so that a walk that reads
// the text once also counts it once.
struct LineCount {
    int32 at = 0, line = 1;
    int32 Before(const uint8 *text, int32 position) {
        for (; at < position; at++) line += text[at] == '\n';
        for (; at > position; at--) line -= text[at - 1] == '\n';
        return line;
    }
};

void CheckCursor(const VISParseState &state, const VISStatus &status, LineCount &count) {
    const int32 n = VISSize(&state);
    if (state.position < 0 || state.position > n) Fail("the position left the text");
    if (status.curLine != count.Before(VISData(&state), state.position))
        Fail("the line count differs from the line feeds passed");
}

// The attribute table of a tag that takes attributes; null for the others.
const VISAttrTable *TableOf(int32 token) {
    switch (token) {
        case kVISTokVI: return &gVIAttrs;
        case kVISTokFont: return &gFontAttrs;
        case kVISTokPart: return &gPartAttrs;
        case kVISTokControl: return &gDDOAttrs;
        case kVISTokNoTitle: return &gNoTitleAttrs;
        case kVISTokArray:
        case kVISTokCluster: return &gArrClustAttrs;
        case kVISTokPath: return &gPathAttrs;
        case kVISTokRtmPath: return &gRtmAttrs;
        default: return nullptr;
    }
}

// Reads the text element by element as the handlers would: tags with their
// attributes, paths, fonts, texts and cell entries, each from where the
// last read stopped; a failed read skips one byte.
void Walk(const uint8_t *data, size_t size) {
    LStrHandle text = reinterpret_cast<LStrHandle>(AZNewHandle(int32(size) + 4));
    if (!text) return;
    (*text)->cnt = int32(size);
    memcpy((*text)->str, data, size);
    VISStatus status;
    VISInitStatus(&status);
    VISParseState state{};
    state.text = text;
    state.status = &status;
    LineCount count;
    VISFindSection(&state, "fuzz.vi");
    CheckCursor(state, status, count);
    VISSetPos(&state, 0);
    while (state.position < int32(size)) {
        const int32 before = state.position;
        VISTagPeek peek;
        int32 err = VISPeekTag(&state, true, &peek);
        if (!err && peek.token == kVISTokPath && !peek.end) {
            FPath path = nullptr;
            err = VISReadPath(&state, &path, 0);
            if (err && path) Fail("a failed path read left a path");
            if (path) FDisposePath(path);
        } else if (!err && peek.token == kVISTokFont && !peek.end) {
            VISFont font;
            VISFontInitApp(&font);
            err = VISReadFontTag(&state, &font, 0);
        } else if (!err && peek.token >= 0 && !peek.end && TableOf(peek.token)) {
            VISAttr vals[kVISMaxAttrs];
            err = VISReadStartTag(&state, peek.token, *TableOf(peek.token), vals, 0);
        } else if (!err && peek.token >= 0) {
            err = VISExpectTag(&state, peek.token, !peek.end);
        } else if (!err && state.position < int32(size) && data[state.position] == '[') {
            int32 row = 0, column = 0;
            err = VISReadCellEntry(&state, &row, &column);
        } else if (!err) {
            std::string s;
            err = VISReadText(&state, &s);
        }
        CheckCursor(state, status, count);
        if (status.lastWarning >= 0 && status.lastWarning < kVISMaxWarnings &&
            status.warnings[status.lastWarning].type != kVISWarnUnknownAttr)
            Fail("an unknown attribute was recorded as another warning");
        if (err || state.position == before) VISSetPos(&state, before + 1);
    }
    AZDisposeHandle(reinterpret_cast<UHandle>(text));
}

void WriteFile(const std::string &name, const uint8_t *data, size_t size, const char *what) {
    const int fd = open(name.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_NOFOLLOW, 0600);
    if (fd < 0) Fail(what);
    if (size && write(fd, data, size) != ssize_t(size)) Fail(what);
    close(fd);
}

void Import(UHandle vi) {
    OwnedPath strings, report;
    if (FTextToPath(gStrings.data(), int32(gStrings.size()), &strings.p) != mgNoErr ||
        FTextToPath(gReport.data(), int32(gReport.size()), &report.p) != mgNoErr)
        Fail("the run's paths");
    const int32 result = ImportVIStrings(vi, strings.p, 0, report.p);
    if (result != 0 && result != 42 && result != mgErrMemFull) {
        fprintf(stderr, "the import answered %d\n", int(result));
        Fail("the import answered another result");
    }
    unlink(gReport.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzvi::SetUp();
    // The application resource file, as the program's start-up opens it:
    // the panels' built-in graphics and glyphs come from it. It lies
    // outside the run's folder, so it opens through the plain file doors.
    const FileSysTable runDoors = gFileSys;
    gFileSys = kDefaultFileSys;
    gState[kAppStateResFile] = int32(FuzzOpenResourceFile(QB_APP_RESOURCE_FILE));
    gFileSys = runDoors;
    EngineHooks hooks{};
    hooks.appResFile = [] { return uint32(AppResFile()); };
    EngineSetHooks(hooks);
    // The built-in pictures and glyphs of the panels' housings, and the
    // controls' and graphs' classes, so that the fixtures' panels load and
    // read their strings through them as in the program.
    if (!gImageTable) IInit(600);
    FuzzRequire(InitFPImages(), "the built-in images");
    CtlInstallServices();
    GraphInstallServices();
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(QB_VISTRINGS_FIXTURES))
        if (entry.path().extension() == ".vi") names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        std::ifstream in(name, std::ios::binary);
        gFixtures.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (gFixtures.back().empty()) Fail("a fixture VI");
    }
    if (gFixtures.empty()) Fail("the fixture VIs");
    gStrings = fuzzvi::gDir + "/strings.txt";
    gReport = fuzzvi::gDir + "/report.txt";
    // Each fixture loads and takes an (empty) strings file once here, so
    // that every load of an input must leave the handles as it found them.
    WriteFile(gStrings, nullptr, 0, "the strings file");
    for (const std::vector<uint8_t> &fixture : gFixtures) {
        WriteFile(fuzzvi::gFile, fixture.data(), fixture.size(), "the run's VI file");
        fuzzvi::WarmFixture(fixture.data(), fixture.size(), Import);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > fuzzvi::kMaxInput) return 0;
    WriteFile(gStrings, data, size, "the strings file");
    for (const std::vector<uint8_t> &fixture : gFixtures) {
        WriteFile(fuzzvi::gFile, fixture.data(), fixture.size(), "the run's VI file");
        fuzzvi::TestOne(fixture.data(), fixture.size(), Import, fuzzvi::Image::kFixture);
    }
    Walk(data, size);
    return 0;
}
