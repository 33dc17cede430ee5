// Shared by the loader's tests of VIs joined by the linker: the type heap and
// the linker started once for the whole test program, with the loader's
// link-class methods registered so that references load and patch.
#pragma once

#include "loader/loaderstartup.h"
#include "tests/exec/virecordtest.h"

class LoaderLinker : public TypesAndLinker {
public:
    void SetUp() override {
        LoaderRegisterWithEngine();
        TypesAndLinker::SetUp();
    }
};

// Starts the type heap and the linker with the loader's methods for every
// test of the program; put it after QB_PLATFORM_TESTS.
#define QB_LOADER_LINKER_TESTS()                                             \
    [[maybe_unused]] static ::testing::Environment *const gLoaderLinker = \
        ::testing::AddGlobalTestEnvironment(new LoaderLinker)
