// The services with nothing behind them on X: inter-application messages,
// drag and drop (the drag reference and the drop-target field are real) and
// the embedding manager (its tokens are real handles).
#include <gtest/gtest.h>

#include <cstring>

#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "tests/platform/platformtest.h"
#include "windows/dragdrop.h"
#include "windows/embmgr.h"

namespace {

// Checks the fixed answers of three service groups and the little state they do keep. Each test
// calls the services directly and compares results, mostly error codes or an argument handed
// straight back. The drag tests build a reference, query it and dispose of it, and make its
// allocations fail in turn. The embedding test carries one zeroed token through its calls, so its
// steps depend on their order.
QB_PLATFORM_TESTS(support);

TEST(AppMessages, OnlyBooleansAndPascalStringsAreKnownTypes) {
    EXPECT_EQ(AMsgInit(7), 7);
    EXPECT_EQ(AMsgFinish(8), 8);
    EXPECT_EQ(AMCanInteract(), 1);
    EXPECT_EQ(AMGetParamPtr(nullptr, FourCC("----"), kAMTypePString, nullptr, 0), mgErrNotSupported);
    struct Case {
        uint32 type;
        MgErr want;
    } cases[] = {
        {kAMTypePString, mgErrNotSupported},
        {kAMTypeBoolean, mgErrNotSupported},
        {FourCC("TEXT"), kAMErrUnknownType},
        {0, kAMErrUnknownType},
    };
    // The null pointers show that the answer here follows from the type alone; the streamed type
    // tells which row failed.
    for (const Case &c : cases) EXPECT_EQ(AMPutParam(nullptr, FourCC("----"), c.type, nullptr), c.want) << c.type;
}

TEST(DragDrop, ADragReferenceHasAnEmptyTypeList) {
    EXPECT_EQ(InitDragManager(3), 3);
    DragRef ref = nullptr;
    ASSERT_EQ(CreateDragRef(&ref, 1234), mgNoErr);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ((*ref)->value, 1234);
    EXPECT_EQ(BuildAvailDropTypeList(ref, 0), mgNoErr);
    // The type list sits behind a handle of its own inside the reference, hence the second double
    // dereference.
    EXPECT_EQ(reinterpret_cast<DragTypeList *>(*(*ref)->types)->count, 0);
    EXPECT_EQ(DDGetNumberItems(ref), 0);
    EXPECT_EQ(DDGetFilePath(ref, 0, nullptr), mgErrFileNotFound);
    UHandle text = nullptr;
    EXPECT_EQ(DDGetLStrHandle(ref, 0, &text), mgNoErr);
    EXPECT_EQ(text, nullptr);
    {
        // No item 0 exists to ask about.
        ContinueAfterAssert keepGoing;
        // With a count of 0 even index 0 is out of range, so these calls assert as well as answer
        // false; the guard lets the test run on.
        EXPECT_FALSE(DDCanProvideFile(ref, 0));
        EXPECT_FALSE(DDCanProvideTextClip(ref, -1));
    }
    DisposeDragRef(ref);
    EXPECT_EQ(CreateDragRef(nullptr, 1), mgErrArg);
}

TEST(DragDrop, NothingIsLeftWhenAHandleCannotBeHad) {
    // Creation needs at least two handles, so failing the first and then the second request covers
    // both a bare start and a half-built reference.
    for (int32 nth : {1, 2}) {
        // A non-null start proves that the failing call itself clears the result.
        DragRef ref = reinterpret_cast<DragRef>(1);
        MMInjectAllocFailure(kMMZoneAZ, nth);
        EXPECT_EQ(CreateDragRef(&ref, 5), mgErrMemFull) << nth;
        EXPECT_TRUE(MMInjectedAllocFailureHappened());
        // Zero disarms the injection, so later allocations succeed.
        MMInjectAllocFailure(kMMZoneAZ, 0);
        EXPECT_EQ(ref, nullptr);
    }
    // A reference whose list is gone cannot have one built.
    DragRef ref = nullptr;
    ASSERT_EQ(CreateDragRef(&ref, 5), mgNoErr);
    AZDisposeHandle((*ref)->types);
    (*ref)->types = nullptr;
    EXPECT_EQ(BuildAvailDropTypeList(ref, 0), mgErrArg);
    DisposeDragRef(ref);
}

TEST(DragDrop, TheDropTargetIsKeptOnlyForAWindowWithAnXWindow) {
    struct Case {
        unsigned long xWindow;
        intptr_t value;
        intptr_t after;  // the field after registering over 9
    } cases[] = {
        {0x400001, 5, 5},
        {0x400001, 0, 9},  // value 0 leaves the field alone
        {0, 5, 9},         // no X window
    };
    for (const Case &c : cases) {
        WindRec w{};
        // A handle is a pointer to a pointer, so the address of this local stands in for a real
        // window handle.
        WindRec *p = &w;
        w.xWindow = c.xWindow;
        w.dropTarget = 9;
        // In the first row the field goes from 9 to 5 and unregistering makes it 0; in the last it
        // stays 9 through both calls.
        RegisterWindAsDropTarget(&p, c.value);
        EXPECT_EQ(w.dropTarget, c.after) << c.xWindow << " " << c.value;
        UnRegisterWindAsDropTarget(&p);
        EXPECT_EQ(w.dropTarget, c.xWindow ? 0 : 9);
    }
    RegisterWindAsDropTarget(nullptr, 5);
    UnRegisterWindAsDropTarget(nullptr);
}

TEST(EmbeddingManager, AnswersThatNothingIsSupported) {
    EXPECT_EQ(InitOLE(4), 4);
    EXPECT_EQ(UnInitOLE(5), 5);
    // The zeroed block gives an object word of 0, which the first validity check below relies on.
    EMToken token = reinterpret_cast<EMToken>(AZNewHClr(sizeof(EMTokenRec)));
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(EMIsObjLoaded(token), 0);
    EXPECT_EQ(EMIsObjectControl(token), 0);
    // The insert calls null the variable they are given, so they get a copy and the token stays
    // reachable for later calls and disposal.
    EMToken made = token;
    EXPECT_EQ(EMInsertObject(&made), kEMErrNotSupported);
    EXPECT_EQ(made, nullptr);
    made = token;
    EXPECT_EQ(EMInsertObjectSilent(&made), kEMErrNotSupported);
    EXPECT_EQ(made, nullptr);
    // Starts non-zero so that the 0 afterwards shows the call wrote it.
    int32 flags = 7;
    EXPECT_EQ(EMGetObjectFlags(token, &flags), kEMErrNotSupported);
    EXPECT_EQ(flags, 0);
    Rect r{};
    EXPECT_EQ(EMDrawObject(token, &r), kEMErrNotSupported);
    EXPECT_EQ(EMChangeAmbEndUserMode(token, 1), kEMErrNotSupported);
    EXPECT_EQ(EMClearDrawObjCache(11), 11);
    EXPECT_EQ(EMOleWindOriginChg(12, Point{1, 2}), 12);

    char text[64];
    // The result is the text's length without its terminator, 22 here.
    EXPECT_EQ(EMPrintTokenData(token, text), int32(strlen("Error in ebedding type")));
    EXPECT_STREQ(text, "Error in ebedding type");

    // Validity follows the token's object word.
    EXPECT_EQ(EMValidateEmbedding(token), 0);
    (*token)->object = 1;
    EXPECT_EQ(EMValidateEmbedding(token), 1);

    // A copy replaces the token; disposing clears the reference.
    EMToken copy = token;
    // Only the local variable is redirected to the new token; the original stays valid and is
    // disposed of separately at the end.
    ASSERT_EQ(EMTokenToToken(&copy), mgNoErr);
    EXPECT_NE(copy, token);
    EXPECT_EQ((*copy)->object, 1);
    EXPECT_EQ(EMDisposeToken(&copy), mgNoErr);
    EXPECT_EQ(copy, nullptr);
    // The first disposal nulled the variable, so a repeat is refused as a bad argument instead of
    // freeing twice.
    EXPECT_EQ(EMDisposeToken(&copy), mgErrArg);
    EXPECT_EQ(EMDisposeToken(nullptr), mgErrArg);
    {
        ContinueAfterAssert keepGoing;
        EXPECT_EQ(EMTokenToToken(&copy), mgErrArg);
    }
    EXPECT_EQ(EMDisposeToken(&token), mgNoErr);
}

}  // namespace
