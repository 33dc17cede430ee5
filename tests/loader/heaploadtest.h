// Shared by the tests that load the panels of the VI files qbvi makes from
// tests/loader/heapload/panel.qbvi (the heap loader's, and the panel-object
// stand-ins'): the variants' files and names, and a fixture that loads a VI
// without its panel and checks that every test leaves nothing loaded.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "exec/virecord.h"
#include "loader/heapload.h"
#include "loader/linkinfo.h"
#include "loader/loader.h"
#include "tests/loader/loadtest.h"

// Descriptor offsets in panel.qbvi's type map.
constexpr int32 kLevelType = 14, kCountType = 18;

// A variant's file and the name it loads under: its file's name, so that
// its panel can be found again.
inline std::string VIFile(const std::string &variant) {
    return std::string(QB_HEAPLOAD_VI_DIR) + "/" + variant + ".vi";
}
inline std::string VIName(const std::string &variant) { return variant + ".vi"; }

inline DataSpace *DS(UHandle vi) { return reinterpret_cast<DataSpace *>(*VIGetOwnDS(vi)); }

inline void PurgeAll() { PurgeTestSet(0); }

class HeapLoadTest : public ::testing::Test {
protected:
    // Every VI purged; no load error, error hook or open VI file left over.
    void TearDown() override {
        PurgeAll();
        EXPECT_EQ(gTestSet, nullptr);
        gQBLoadErrorCode = 0;
        EXPECT_FALSE(ErrorMethodReserved());
        EXPECT_EQ(gCurrentVIRf, kNoRsrcFile);
    }

    // Loads the VI of file under name without its panel.
    UHandle LoadVI(const std::string &file, const std::string &name) {
        UHandle vi = nullptr;
        EXPECT_EQ(LoadVIFile(file, name, &vi), kLoadFoundAsRecorded) << file;
        if (vi) {
            EXPECT_EQ(VIGetPanelHeap(vi), nullptr) << "the panel stays in the file";
        }
        return vi;
    }
};
