// The methods of the link classes, which the loader registers with the
// linker at start-up (loader/loaderstartup.cpp): patching a call site to its
// public, undoing it, and loading what a reference names. Shared by the
// loader's sources only.
#pragma once

#include "exec/linker.h"

extern "C" {
void InstPatchMethod(int32 publicRow, int32 externRow, int32 index);
void InstUnPatchMethod(int32 externRow, int32 index);
void SubrPatchMethod(int32 publicRow, int32 externRow, int32 index);
void SubrUnPatchMethod(int32 externRow, int32 index);
void GenHPatchMethod(int32 publicRow, int32 externRow, int32 index);
void GenHUnPatchMethod(int32 externRow, int32 index);
void ExtFuncPatchMethod(int32 publicRow, int32 externRow, int32 index);
void ExtFuncUnPatchMethod(int32 externRow, int32 index);
void VIDSPatchMethod(int32 publicRow, int32 externRow, int32 index);
void VIDSUnPatchMethod(int32 externRow, int32 index);
int32 InstLoadMethod(ConstPStr name, FPath callerPath, FPath linkPath, int32 ownerClass,
                     const uint8 *typeBlob, int32 flags);
int32 SubrLoadMethod(ConstPStr name, FPath callerPath, FPath linkPath, int32 ownerClass,
                     const uint8 *typeBlob, int32 flags);
int32 GenHLoadMethod(ConstPStr name, FPath callerPath, FPath linkPath, int32 ownerClass,
                     const uint8 *typeBlob, int32 flags);
int32 CustCtlLoadMethod(ConstPStr name, FPath callerPath, FPath linkPath, int32 ownerClass,
                        const uint8 *typeBlob, int32 flags);
int32 ExtFuncLoadMethod(ConstPStr name, FPath callerPath, FPath linkPath, int32 ownerClass,
                        const uint8 *typeBlob, int32 flags);
}
