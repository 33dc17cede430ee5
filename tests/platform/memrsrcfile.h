// A resource file built in memory from a list of resources (the builder the
// fuzz targets share) and opened read-only for one scope, for the tests that
// load resources of their own.
#pragma once

#include <gtest/gtest.h>

#include "fuzz/rsrcimage.h"
#include "platform/qberrors.h"
#include "platform/qbmemory.h"
#include "platform/qbrsrc.h"

namespace rsrcimage {

// The resource file of the resources, open read-only; closed at the end of
// its scope.
class MemRsrcFile {
public:
    explicit MemRsrcFile(const RsrcList &rsrcs) {
        UHandle image = BuildRsrcImage(rsrcs);
        MgErr err = image ? ROpenFileRefnum(nullptr, kRsrcOpenReadOnly, &ref_, nullptr, nullptr, image) : mgErrMemFull;
        EXPECT_EQ(err, mgNoErr) << "the resource image does not open";
        if (image && err) {
            AZDisposeHandle(image);
            ref_ = kNoRsrcFile;
        }
    }
    ~MemRsrcFile() {
        if (ref_ != kNoRsrcFile) RCloseFile(ref_);
    }
    MemRsrcFile(const MemRsrcFile &) = delete;
    MemRsrcFile &operator=(const MemRsrcFile &) = delete;
    operator RsrcFileRefnum() const { return ref_; }

private:
    RsrcFileRefnum ref_ = kNoRsrcFile;
};

}  // namespace rsrcimage
