// MD5 digest: the published test strings, the padding boundaries and large
// inputs checked against the md5sum program, and the shape of the output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/platformtest.h"
#include "platform/md5.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"

namespace {

QB_PLATFORM_TESTS(memory);

LStrHandle NewLStr(const std::string &bytes) {
    auto h = reinterpret_cast<LStrHandle>(AZNewHandle(int32(sizeof(int32) + bytes.size())));
    if (!h) return nullptr;
    (*h)->cnt = int32(bytes.size());
    if (!bytes.empty()) memcpy((*h)->str, bytes.data(), bytes.size());
    return h;
}

void Dispose(LStrHandle h) { AZDisposeHandle(reinterpret_cast<UHandle>(h)); }

std::string Hex(const uint8 *p, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) {
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}

// The digest of bytes as lower-case hex, through GetMD5Digest.
std::string DigestHex(const std::string &bytes) {
    LStrHandle in = NewLStr(bytes);
    LStrHandle out = NewLStr("");
    EXPECT_NE(in, nullptr);
    EXPECT_NE(out, nullptr);
    if (!in || !out) return {};
    EXPECT_EQ(GetMD5Digest(in, out), mgNoErr);
    EXPECT_EQ(AZGetHandleSize(reinterpret_cast<UHandle>(out)), 20);
    EXPECT_EQ((*out)->cnt, 16);
    std::string hex = Hex((*out)->str, 16);
    Dispose(in);
    Dispose(out);
    return hex;
}

// The digest of bytes as the md5sum program reports it, from a private
// temporary file; empty if the program cannot be run.
std::string Md5sumHex(const std::string &bytes) {
    char path[] = "/tmp/qbmd5XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return {};
    bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    close(fd);
    std::string hex;
    if (written) {
        // The name comes from mkstemp: letters, digits and the fixed prefix.
        std::string command = std::string("md5sum ") + path;
        if (FILE *f = popen(command.c_str(), "r")) {
            char line[128] = {};
            if (fgets(line, sizeof line, f)) hex.assign(line, strnlen(line, 32));
            pclose(f);
        }
    }
    unlink(path);
    return hex;
}

// Bytes that vary with position and do not repeat with a period of 64.
std::string Generated(size_t n) {
    std::string s(n, '\0');
    uint32 x = 12345;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        s[i] = char(x >> 23);
    }
    return s;
}

TEST(MD5, PublishedTestSuite) {
    struct Case {
        const char *input;
        const char *digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890"
         "1234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case &c : cases) EXPECT_EQ(DigestHex(c.input), c.digest) << '"' << c.input << '"';
}

TEST(MD5, PaddingBoundariesAndLargeInputMatchMd5sum) {
    if (Md5sumHex("").empty()) GTEST_SKIP() << "md5sum cannot be run";
    for (size_t n : {size_t(1), size_t(55), size_t(56), size_t(57), size_t(63), size_t(64),
                     size_t(65), size_t(119), size_t(120), size_t(128), size_t(1000003)}) {
        std::string bytes = Generated(n);
        EXPECT_EQ(DigestHex(bytes), Md5sumHex(bytes)) << n << " bytes";
    }
}

TEST(MD5, OutputHandleOfAnySizeBecomesTheDigest) {
    LStrHandle in = NewLStr("abc");
    ASSERT_NE(in, nullptr);
    for (int32 size : {0, 3, 20, 4096}) {
        auto out = reinterpret_cast<LStrHandle>(AZNewHandle(size));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(GetMD5Digest(in, out), mgNoErr);
        EXPECT_EQ(AZGetHandleSize(reinterpret_cast<UHandle>(out)), 20) << size;
        EXPECT_EQ((*out)->cnt, 16);
        EXPECT_EQ(Hex((*out)->str, 16), "900150983cd24fb0d6963f7d28e17f72");
        Dispose(out);
    }
    // The input may be its own output.
    EXPECT_EQ(GetMD5Digest(in, in), mgNoErr);
    EXPECT_EQ((*in)->cnt, 16);
    EXPECT_EQ(Hex((*in)->str, 16), "900150983cd24fb0d6963f7d28e17f72");
    Dispose(in);
}

}  // namespace
