// The program that owns the test programs' shared precompiled header
// (GoogleTest and GoogleMock): it holds no test of its own.
#include <gtest/gtest.h>
