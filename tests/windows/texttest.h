// What the text record tests share: the font manager on the fake font
// server's fixed metrics (the application font is a proportional Helvetica
// 10: lower case 5 pixels, space and tab 3, upper case 6, "mwMW@" 9,
// "ijl.,:;!'|I" 2, height 11 with ascent 8; gMonoFont a Courier 10 of 6
// pixels a character), records made and freed per test, and resource files
// built in memory for the stored form.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/mgconfig.h"
#include "platform/qbhooks.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"
#include "windows/fontstash.h"
#include "windows/textint.h"
#include "windows/textrec.h"
#include "windows/wstartup.h"

#include "tests/platform/memrsrcfile.h"
#include "tests/windows/fakefontmanager.h"
#include "tests/windows/fontfake.h"
#include "tests/windows/textfixture.h"
#include "tests/windows/textimage.h"

namespace texttest {

using rsrcimage::MemRsrcFile;

// A stored text record: head, runs, then (unless noText) the text.
struct StoredText {
    int32 state = 0, mode = 0x402;
    Rect view{10, 20, 60, 220};
    Rect32 dest{10, 21, 60, 221};
    DColor background = 0xffffff;
    int32 selStart = 0, selEnd = 0;
    int32 runCountField = -999;   // -999: the number of runs
    std::pair<int32, int32> style{0, 0};   // font number, colour
    std::vector<std::pair<int32, std::pair<int32, int32>>> runs;  // start, {font, colour}
    std::string text;
    bool noText = false;          // the text field non-zero, no bytes
    int32 textLenField = -999;    // -999: the text's length

    Bytes Build() const {
        Bytes b;
        Put32(b, state);
        Put32(b, mode);
        Put32(b, noText ? 1 : 0);
        Put16(b, view.top);
        Put16(b, view.left);
        Put16(b, view.bottom);
        Put16(b, view.right);
        Put32(b, dest.top);
        Put32(b, dest.left);
        Put32(b, dest.bottom);
        Put32(b, dest.right);
        Put32(b, 0x12345678);  // a stale line-table word
        Put32(b, background);
        Put32(b, selStart);
        Put32(b, selEnd);
        Put32(b, 0);
        Put32(b, runCountField == -999 ? int32(runs.size()) : runCountField);
        Put32(b, 0);
        Put32(b, style.first);
        Put32(b, style.second);
        for (const auto &r : runs) {
            Put32(b, r.first);
            Put32(b, r.second.first);
            Put32(b, r.second.second);
        }
        if (!noText) {
            Put32(b, textLenField == -999 ? int32(text.size()) : textLenField);
            b.insert(b.end(), text.begin(), text.end());
        }
        return b;
    }
};

// The font manager on the fake server for one test, with the records the
// test makes freed at its end.
class TextTest : public ::testing::Test, protected TextRecords {
protected:
    void SetUp() override {
        ASSERT_EQ(fonts_.Start(), mgNoErr);
        app_ = gMGConfigSettings.appFont;
        mono_ = gMonoFont;
        savedSizes_ = gMGSystemSizeSettings;
        gMGSystemSizeSettings.vScrollWidth = 16;
        gMGSystemSizeSettings.hScrollHeight = 15;
        savedEdit_ = gTextEditServices;
    }
    void TearDown() override {
        DisposeRecords();
        TextEditRestoreHooks(savedEdit_);
        gTextMeasure = TTextSize;
        gMGSystemSizeSettings = savedSizes_;
        fonts_.FinishFonts();
        fonts_.Stop();
    }
    // A record freed at the end of the test.
    TH Make(const std::string &text, int32 mode, Rect view = Rect{0, 0, 100, 100}, FontId font = -2,
            DColor colour = 0) {
        return MakeRecord(view, mode, text, font == -2 ? app_ : font, colour, 0xffffff);
    }
    void Forget(TH t) {
        for (auto it = made_.begin(); it != made_.end(); ++it)
            if (*it == t) {
                made_.erase(it);
                return;
            }
    }
    std::vector<TextLine> Lines(TH t) {
        Recalc(t);
        TextLinesHandle l = TLinesOf(t);
        if (!l) return {};
        return std::vector<TextLine>((*l)->line, (*l)->line + (*l)->h.count);
    }
    std::vector<int32> Starts(TH t) {
        std::vector<int32> out;
        for (const TextLine &l : Lines(t)) out.push_back(l.start);
        return out;
    }
    // Replaces [at, at + removed) by the bytes, as an edit does, and marks
    // the change.
    void Edit(TH t, int32 at, int32 removed, const std::string &bytes) {
        std::string s = Text(t);
        s.replace(size_t(at), size_t(removed), bytes);
        ASSERT_EQ(TReplaceTextOnly(t, s.data(), int32(s.size())), mgNoErr);
        TXMarkChange(t, at, removed, int32(bytes.size()));
    }

    FakeFontManager fonts_;
    MGSystemSizeSettings savedSizes_;
    TextEditServices savedEdit_;
    FontId app_ = -1, mono_ = -1;
};

}  // namespace texttest
