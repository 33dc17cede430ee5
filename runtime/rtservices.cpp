// The defaults of the services the run-time library asks of the layers
// above it: a system without a VI server, run-time menus, automation or
// VISA, whose special folders are the loader's and the platform's.
#include "runtime/rtservices.h"

#include "loader/searchpath.h"
#include "platform/qberrors.h"
#include "platform/qbfile.h"
#include "platform/qbstring.h"

namespace rtupper_defaults {

bool NoRefnum(uint32) { return false; }
constexpr auto menuRefIsARefNum = NoRefnum;
constexpr auto qbAppRefIsARefNum = NoRefnum;
constexpr auto viRefIsARefNum = NoRefnum;
constexpr auto autoRefIsARefNum = NoRefnum;
constexpr auto visaIsARefnum = NoRefnum;

int32 NothingDone(void *) { return 0; }
constexpr auto getVIRefEventProc = NothingDone;
constexpr auto qbObjAttrEventProc = NothingDone;
constexpr auto releaseVIRefEventProc = NothingDone;
constexpr auto qbObjMethEventProc = NothingDone;
constexpr auto getQBAppRefEventProc = NothingDone;

MgErr vilibDir(FPath path) {
    static const uint8 kVILib[] = "\x07<vilib>";
    FPath folder = SpecialFolderPath(kVILib);
    return folder ? FPathCpy(path, folder) : mgErrFileNotFound;
}
MgErr tmpDir(FPath path) { return FGetStdTmpDirPath(path); }
MgErr defaultDir(FPath) { return mgErrFileNotFound; }

}  // namespace rtupper_defaults

QB_HOOK_DEFINE(RTUpperServices, RTUpper, QB_RT_UPPER_SERVICES, rtupper_defaults)
