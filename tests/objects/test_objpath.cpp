// Tests of object paths: nested paths in the one buffer, the limit on where
// a path may start, the segment writer that refuses to run past the
// buffer's end, and the way back from a segment to its path's start.
#include "objects/objpath.h"
#include "tests/platform/platformtest.h"

QB_PLATFORM_TESTS(memory);

namespace {

class ObjPath : public ::testing::Test {
protected:
    void SetUp() override { InitObjPathBuf(); }
    void TearDown() override { InitObjPathBuf(); }
};

// A one-segment path naming the panel root, as transactions push it.
PathSeg *PushRootPath(int32 root, PathSeg **saved) {
    *saved = GetPathSeg();
    return PutPathSeg(gLastPathSeg, root, FourCC("FPSC"), kPathSelf, 0) ? gLastPathSeg : nullptr;
}

TEST_F(ObjPath, NestedPathsAreSeparateAndRestoreInReverseOrder) {
    EXPECT_EQ(gLastPathSeg, nullptr);
    PathSeg *outerSaved = nullptr, *innerSaved = nullptr;
    PathSeg *outer = PushRootPath(100, &outerSaved);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outerSaved, nullptr);
    EXPECT_EQ(PathSegRoom(outer), kObjPathBufSegs) << "the first path starts the buffer";
    // The outer path grows by a level before the inner one starts.
    ASSERT_NE(PutPathSeg(outer + 1, 200, FourCC("DDO "), kPathSelf, 0), nullptr);
    outer[0].mode = kPathObjList;

    PathSeg *inner = PushRootPath(300, &innerSaved);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(innerSaved, outer);
    EXPECT_EQ(inner, outer + 3) << "right after the outer path's end mark";
    EXPECT_EQ(outer[1].object, 200) << "the outer path is untouched";
    EXPECT_EQ(outer[2].kind, 0u);

    gLastPathSeg = innerSaved;
    gLastPathSeg = outerSaved;
    EXPECT_EQ(gLastPathSeg, nullptr);
}

// A new path starting on an end mark that is its own first segment (an
// empty path) still leaves that segment to it.
TEST_F(ObjPath, AnEmptyPathKeepsItsSegment) {
    PathSeg *saved = GetPathSeg();
    PathSeg *empty = gLastPathSeg;
    PathSeg *nextSaved = GetPathSeg();
    EXPECT_EQ(nextSaved, empty);
    EXPECT_EQ(gLastPathSeg, empty + 1);
    gLastPathSeg = nextSaved;
    gLastPathSeg = saved;
}

// Paths may start up to the limit; one more is a broken invariant that
// leaves the stack as it was.
TEST_F(ObjPath, PathsStartBeforeTheLimit) {
    std::vector<PathSeg *> saved;
    for (int32 i = 0; i < kObjPathStartLimit; i++) {
        saved.push_back(GetPathSeg());
        ASSERT_EQ(PathSegRoom(gLastPathSeg), kObjPathBufSegs - i);
        gLastPathSeg->kind = 0;  // each an empty path
    }
    PathSeg *last = gLastPathSeg;
    {
        ContinueAfterAssert keepGoing;
        testing::internal::CaptureStderr();
        EXPECT_EQ(GetPathSeg(), last);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Failure"), std::string::npos);
    }
    EXPECT_EQ(gLastPathSeg, last);
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) gLastPathSeg = *it;
    EXPECT_EQ(gLastPathSeg, nullptr);
}

// The innermost path that starts last holds the buffer's last segments with
// its end mark, room for every path the panel-heap check lets a panel need:
// the writer refuses one more segment and writes nothing.
TEST_F(ObjPath, TheWriterRefusesSegmentsPastTheBuffer) {
    for (int32 i = 0; i < kObjPathStartLimit; i++) GetPathSeg();  // the last starts at the limit - 1
    PathSeg *seg = gLastPathSeg;
    ASSERT_EQ(PathSegRoom(seg), kObjPathBufSegs - kObjPathStartLimit + 1);
    ASSERT_GE(PathSegRoom(seg), kObjMaxOwnerDepth + 2) << "the deepest object of a loaded panel";
    int32 written = 0;
    while (PathSeg *next = PutPathSeg(seg, written + 1, FourCC("DDO "), kPathPart, 0)) {
        seg = next;
        written++;
    }
    EXPECT_EQ(written + 1, kObjPathBufSegs - kObjPathStartLimit + 1);
    EXPECT_EQ(seg->kind, 0u) << "the last written level keeps its end mark";
    EXPECT_EQ(PathSegRoom(seg), 1);
    EXPECT_EQ(PutPathSeg(nullptr, 1, 1, 0, 0), nullptr);
    PathSeg outside{};
    EXPECT_EQ(PathSegRoom(&outside), 0);
}

// A segment names an object by its group code (never its class number);
// object word 0 names whatever object the path reached. Anything else is a
// broken invariant, reported.
TEST_F(ObjPath, ASegmentNamesItsObjectByGroup) {
    const uint32 generic = FourCC("GNRC"), ddo = FourCC("DDO ");
    struct Case {
        const char *what;
        PathSeg seg;
        bool names;
    } cases[] = {
        {"own object and group", {40, generic, kPathSelf, 0}, true},
        {"object word 0", {0, generic, kPathSelf, 0}, true},
        {"another object", {44, generic, kPathSelf, 0}, false},
        {"another group", {40, ddo, kPathSelf, 0}, false},
        {"the class number as kind", {40, 127, kPathSelf, 0}, false},
    };
    for (const Case &c : cases) {
        bool named = !c.names;
        const bool reported = AssertsIn("objpath", [&] { named = SegNamesObject(&c.seg, 40, generic); });
        EXPECT_EQ(named, c.names) << c.what;
        EXPECT_EQ(reported, !c.names) << c.what;
    }
    bool named = true;
    EXPECT_TRUE(AssertsIn("objpath", [&] { named = SegNamesObject(nullptr, 40, generic); }));
    EXPECT_FALSE(named);
}

}  // namespace

namespace {

// A segment of the innermost path leads back to its first segment; one past
// its end mark, one of an outer path, one outside the buffer and null lead
// to themselves.
TEST_F(ObjPath, ASegmentLeadsBackToItsPathsStart) {
    PathSeg *outerSaved = nullptr, *innerSaved = nullptr;
    PathSeg *outer = PushRootPath(100, &outerSaved);
    ASSERT_NE(outer, nullptr);
    PathSeg *inner = PushRootPath(300, &innerSaved);
    ASSERT_NE(inner, nullptr);
    outer[0].mode = kPathObjList;
    inner[0].mode = kPathObjList;
    PathSeg *end = PutPathSeg(inner + 1, 400, FourCC("DDO "), kPathSelf, 0);
    ASSERT_NE(end, nullptr);
    PathSeg elsewhere{};
    const struct {
        const char *what;
        PathSeg *seg, *start;
    } cases[] = {
        {"the first segment", inner, inner},
        {"a later segment", inner + 1, inner},
        {"the end mark", end, inner},
        {"past the end mark", end + 1, end + 1},
        {"an outer path's", outer, outer},
        {"outside the buffer", &elsewhere, &elsewhere},
        {"none", nullptr, nullptr},
    };
    for (const auto &c : cases) EXPECT_EQ(PathStartOf(c.seg), c.start) << c.what;
    gLastPathSeg = innerSaved;
    gLastPathSeg = outerSaved;
}

}  // namespace
