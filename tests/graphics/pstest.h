// Shared by the tests of PostScript pages: a page file in a folder of the
// test's own, Ghostscript run as a child on a page (a PostScript error or a
// missing interpreter fails the test), and the PNG it renders read back as
// 0xRRGGBB pixels.
#pragma once

#include <gtest/gtest.h>

#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbpath.h"

// A folder of the test's own under the temporary folder, removed with its
// files at the end of the scope unless keep() was called.
class PSTestFolder {
public:
    PSTestFolder() {
        char pattern[] = "/tmp/qbpsXXXXXX";
        if (mkdtemp(pattern)) dir_ = pattern;
    }
    ~PSTestFolder() {
        if (!dir_.empty() && !keep_) std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    const std::string &dir() const { return dir_; }
    std::string Path(const std::string &name) const { return dir_ + "/" + name; }
    void keep() { keep_ = true; }

private:
    std::string dir_;
    bool keep_ = false;
};

// A new empty page file opened for writing; null on failure.
inline File PSCreatePageFile(const std::string &path) {
    FPath p = nullptr;
    if (FTextToPath(path.data(), int32(path.size()), &p) != mgNoErr) return nullptr;
    File f = nullptr;
    const MgErr err = FCreate(&f, p, 0600, openReadWrite, denyNeither, nullptr);
    FDisposePath(p);
    return err == mgNoErr ? f : nullptr;
}

inline std::string PSReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs Ghostscript on the page with the output size w x h pixels at 72
// dots per inch, writing png; waits at most 30 seconds. Fails the test when
// gs is missing, times out or ends with an error (its output is shown).
inline ::testing::AssertionResult PSRender(const std::string &page, int w, int h, const std::string &png) {
    const std::string size = "-g" + std::to_string(w) + "x" + std::to_string(h);
    const std::string output = "-sOutputFile=" + png;
    const std::string log = png + ".log";
    pid_t child = fork();
    if (child < 0) return ::testing::AssertionFailure() << "cannot fork";
    if (child == 0) {
        FILE *out = freopen(log.c_str(), "w", stdout);
        (void)out;
        dup2(STDOUT_FILENO, STDERR_FILENO);
        execlp("gs", "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72", size.c_str(),
               output.c_str(), page.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    const int pidfd = int(syscall(SYS_pidfd_open, child, 0));
    bool done = true;
    if (pidfd >= 0) {
        pollfd p = {pidfd, POLLIN, 0};
        done = poll(&p, 1, 30000) == 1;
        close(pidfd);
    }
    if (!done) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (!done) return ::testing::AssertionFailure() << "gs took more than 30 seconds on " << page;
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127)
        return ::testing::AssertionFailure() << "gs could not be run (is it installed?)";
    if (WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure() << "gs failed on " << page << ":\n" << PSReadFile(log);
    const std::string said = PSReadFile(log);
    if (said.find("Error") != std::string::npos)
        return ::testing::AssertionFailure() << "gs reported an error on " << page << ":\n" << said;
    return ::testing::AssertionSuccess();
}

// The pixels of a PNG as 0xRRGGBB, row by row; empty when it cannot be read.
inline std::vector<uint32_t> PSReadPng(const std::string &path, int *w, int *h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint32_t> pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return pixels;
    *w = int(image.width);
    *h = int(image.height);
    pixels.resize(size_t(*w) * size_t(*h));
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return pixels;
}

// Writes 0xRRGGBB pixels as a PNG, for a person to look at.
inline void PSWritePng(const std::string &path, const std::vector<uint32_t> &pixels, int w, int h) {
    std::vector<uint8_t> rgb(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); i++) {
        rgb[3 * i] = uint8_t(pixels[i] >> 16);
        rgb[3 * i + 1] = uint8_t(pixels[i] >> 8);
        rgb[3 * i + 2] = uint8_t(pixels[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
}
