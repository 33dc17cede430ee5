// Shared by the tests of VIs made by NewVICore and joined by the linker: the
// type heap and the linker started once for the whole test program, and
// Pascal names made from text.
#pragma once

#include <string>

#include "exec/linker.h"
#include "exec/virecord.h"
#include "tests/exec/exectest.h"
#include "types/typesstartup.h"

// The type heap and the linker, which VIs made by NewVICore register with.
class TypesAndLinker : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(InitTypes(), mgNoErr);
        InitLinker(0);
        ASSERT_NE(gPubExtHeap, nullptr);
    }
    void TearDown() override { FinishTypes(); }
};

// Starts the type heap and the linker for every test of the program; put it
// after QB_PLATFORM_TESTS, whose environment they need.
#define QB_TYPES_AND_LINKER_TESTS()                                           \
    [[maybe_unused]] static ::testing::Environment *const gTypesAndLinker = \
        ::testing::AddGlobalTestEnvironment(new TypesAndLinker)

// The Pascal string of s: its length byte, then its characters.
inline std::string P(const std::string &s) { return std::string(1, char(s.size())) + s; }
inline ConstPStr PS(const std::string &s) { return reinterpret_cast<ConstPStr>(s.data()); }

// Makes the keep list, which lives on once made, and leaves it empty: a test
// that counts live handles makes it before counting.
inline MgErr MakeKeepList() {
    MgErr err = SetPurgeability(PS(P("x")), 0);
    return err ? err : SetPurgeability(nullptr, 1);
}
