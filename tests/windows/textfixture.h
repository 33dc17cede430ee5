// What the fixtures of the text tests share: the records a test makes, freed
// at its end, the questions they ask of a record and a font, and the firing
// of the timed occurrences that are due.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/occur.h"
#include "platform/qbtime.h"
#include "windows/fontmgr.h"
#include "windows/textrec.h"

// A base of the fixtures (beside ::testing::Test): the records made and kept
// are disposed of by DisposeRecords, which the fixture calls at the end of the
// test while the fonts and the port the records need are still there.
class TextRecords {
protected:
    // A new record of text in view, kept; a failure to make one fails the test.
    TH MakeRecord(Rect view, int32 mode, const std::string &text, FontId font, DColor colour, DColor background) {
        TH t = TNew(&view, mode, text.data(), int32(text.size()), font, colour, background);
        EXPECT_NE(t, nullptr);
        return Keep(t);
    }
    TH Keep(TH t) {
        if (t) made_.push_back(t);
        return t;
    }
    void DisposeRecords() {
        for (TH t : made_) TDispose(t);
        made_.clear();
    }

    static std::string Text(TH t) {
        LStrHandle h = TGetText(t);
        return std::string(reinterpret_cast<const char *>((*h)->str), size_t((*h)->cnt));
    }
    static int32 RefCount(FontId f) {
        FontEntry *e = TFontEntry(f);
        return e ? e->refCount : -1;
    }

    std::vector<TH> made_;
};

// Fires the timed occurrences due at MilliSecs: a time long passed goes
// first in the timer list and is served during the call, with every other
// timed occurrence that is due. Their handlers wait for the occurrence pass.
inline void FireDueTimers() {
    Occurrence now = AllocOccur();
    ASSERT_NE(now, 0u);
    ASSERT_EQ(OccurAtTime(now, MilliSecs() - 0x40000000u), mgNoErr);
    DeallocOccur(now);
}
