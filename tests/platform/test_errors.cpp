// Manager error codes and their descriptions.
#include <gtest/gtest.h>

#include <string>

#include "platform/qberrors.h"

// Codes without a description, such as 0, -1, 91 and 1001, must give an empty string and not a
// null pointer, which EXPECT_STREQ would tell apart from "". The code mgErrNoError is distinct
// from 0 and does have a text.
TEST(MgErrDescription, TextsByCode) {
    struct Case {
        MgErr code;
        const char *text;
    } cases[] = {
        {0, ""},
        {mgErrArg, "A bad argument was passed to a manager function."},
        {mgErrMemFull, "Memory is full."},
        {mgErrZone, "Wrong memory zone accessed."},
        {mgErrCfgTokenNotFound, "Configuration token not found."},
        {mgErrNetClosed, "Peer has closed the network connection."},
        {mgErrMemCorrupt, "Memory has been corrupted."},
        {mgErrCINNewer, "CIN is newer than Q version."},
        {mgErrRunTimeMenu, "Run Time Menu Error."},
        {mgErrNoError, "No error."},
        {-1, ""},
        {91, ""},
        {1001, ""},
    };
    for (const Case &c : cases) EXPECT_STREQ(MgErrDescription(c.code), c.text) << c.code;
}

// Codes 44 to 46 share one text, which the last loop accepts because it checks only that a text is
// not empty. The list of empty codes leaves out 86 and 88, so nothing is asserted about them here.
TEST(MgErrDescription, SharedAndEmptyTexts) {
    EXPECT_STREQ(MgErrDescription(44), "Invalid ObjID.");
    EXPECT_STREQ(MgErrDescription(45), "Invalid ObjID.");
    EXPECT_STREQ(MgErrDescription(46), "Invalid ObjID.");
    for (MgErr code : {77, 78, 79, 80, 81, 82, 83, 84, 85, 87, 89})
        EXPECT_STREQ(MgErrDescription(code), "") << code;
    // Every other code from 1 to 76 has a text of its own.
    for (MgErr code = 1; code <= 76; code++)
        EXPECT_FALSE(std::string(MgErrDescription(code)).empty()) << code;
}
