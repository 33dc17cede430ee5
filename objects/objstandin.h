// The panel-object layer's services to the engine and the loader until panel
// objects are built: the class registry of every panel class with the load
// and unload methods of each (objstandin_load.cpp), which fetch a stored
// object's pieces from the panel's resource file and fix its data offsets;
// and the registration of these and of the panel stand-ins
// (objects/panelstandin.h) as the engine's services. Images and text records
// are not built: their loads leave no piece behind.
#pragma once

#include "platform/manager.h"
#include "platform/objheap.h"

// ---- The class registry and the load and unload methods ----
//
// The registry's class indices (1..178) with their names, instance sizes and
// the load (slot 12) and unload (slot 13) method each class has: its own, the
// no-op filler, or the error filler (ErrorMethod). Objects of the Front Panel
// class are the engine's FrontPanelObj records (exec/panelrecords.h); every
// other class keeps the words its methods touch at these byte offsets
// (big-endian):

// Every panel object: the flags word and the part id.
constexpr int32 kObjFlagsAt = 0;
constexpr int32 kObjPartIDAt = 8;
// A cosmetic's image reference; a label's text record; a multi-label's
// string-list word; a multi-cosmetic's int16 image count, then its image
// references (4 bytes each; big multi-cosmetics use 20-byte entries with the
// reference in their last word) from kMultiCosmImagesAt.
constexpr int32 kCosmImageAt = 24;
constexpr int32 kLabelTextAt = 36;
constexpr int32 kMultiLabelListAt = 44;
constexpr int32 kMultiCosmCountAt = 36;
constexpr int32 kMultiCosmImagesAt = 40;
// A data display object's description (a handle slot; in a stored panel any
// non-zero word means the object has one) and type ID.
constexpr int32 kDDODescriptionAt = 28;
// The value and type offsets (data-space offset, offset of the descriptor in
// the data-space type map) of each data class, and their other words.
constexpr int32 kFPDCOFlagsAt = 0;    // int16
constexpr int32 kFPDCOValueAt = 24, kFPDCOTypeAt = 28;
constexpr int32 kNumValueAt = 44, kNumTypeAt = 48;
constexpr int32 kSlideImageAt = 52;
constexpr int32 kRingItemsValueAt = 60, kRingItemsTypeAt = 64;
constexpr int32 kArrayValueAt = 52, kArrayTypeAt = 56;
constexpr int32 kTableValueAt = 40, kTableTypeAt = 44, kTableFontsAt = 48;
constexpr int32 kListboxValueAt = 40, kListboxTypeAt = 44;
constexpr int32 kGraphValueAt = 44, kGraphTypeAt = 48;
constexpr int32 kGraphThirdValueAt = 52, kGraphThirdTypeAt = 56;
constexpr int32 kGraphImageAt = 60;
constexpr int32 kGraphSecondTypeAt = 68, kGraphSecondValueAt = 76;
constexpr int32 kGraphKindAt = 98;    // int16
constexpr int32 kPictImageAt = 40;
constexpr int32 kScaleValueAt = 28, kScaleTypeAt = 32;

extern "C" {
// The registry's name of a class index; null for an index that holds no
// class.
const char *ObjClassName(DpID id);
// Whether objects of the class can live in a loaded panel heap: a class of
// the registry whose load and unload slots hold a method or the no-op filler.
bool ObjClassLoadable(DpID id);
// The smallest object the class's load and unload methods may be given (its
// instance size; 0 for a class whose methods read no word).
int32 ObjClassMinSize(DpID id);

// Class methods: load has the object fetch its pieces from the panel's
// resource file (the root's resource-file word) and fix its data offsets;
// unload gives the pieces back. Returns: load: mgNoErr; the failing piece's
// error; mgErrArg for a data offset outside the VI's data space; the error
// method's answer (ErrorMethod, loader/heapload.h) for a class without a
// load method. Unload returns 0.
MgErr oLoad(ObjHeap heap, int32 object);
int32 oUnload(ObjHeap heap, int32 object);
// Clears the words of an object that name loaded pieces (descriptions,
// images, text records, lists, the Front Panel's data space and region): a
// stored panel's object whose load method is not called keeps none, so that
// its unload method frees nothing it did not load.
void ObjForgetPieces(ObjHeap heap, int32 object);
}

// Registers the class registry and methods above and the panel stand-ins
// (OpenFrontPanel, CloseVIWindow) as the engine's object and panel services
// (exec/objhooks.h, exec/panelhooks.h); the other members keep the engine's
// defaults. The program calls it before the engine starts; the tests of
// this folder call it too.
void ObjInstallEngineServices();
