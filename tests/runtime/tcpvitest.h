// Shared by the tests that run the VIs of tests/runtime/tcpvis on the
// engine (their folder of made VIs is QB_TCPVIS_DIR): the test's thread as
// the user-interface thread for one run, the VI opened from a scratch copy,
// and its data-space fields read while it runs.
#pragma once

#include <filesystem>
#include <string>

#include "exec/runcontrol.h"
#include "exec/viaccess.h"
#include "exec/virecord.h"
#include "tests/loader/enginetest.h"
#include "tests/platform/plainsock.h"
#include "tests/types/datatest.h"
#include "tests/vilib/vilibtest.h"

// A field of the running VI's data space, read without a lock.
template <typename T>
T Field(UHandle dsh, int32 offset) {
    return __atomic_load_n(reinterpret_cast<T *>(*dsh + offset), __ATOMIC_RELAXED);
}

// A port that nothing listens on just now.
inline int FreePort() {
    PlainListener probe("0.0.0.0");
    return probe.port;
}

// The made VI name (serve, echo) opened from a scratch folder as file, with
// the run's user events posted to RunEvents; vi is null when it did not open.
struct TcpVI : MadeVIs {
    TcpVI(const std::string &name, const std::string &file) : MadeVIs(QB_TCPVIS_DIR, {{name + ".vi", file}}) {}
};
