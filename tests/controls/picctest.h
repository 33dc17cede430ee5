// Shared by the tests of the built-in graphics: a parameter block whose
// every field a message could change holds a telltale value, and the entry
// words of an image to send a procedure messages with.
#pragma once

#include "controls/picc.h"
#include "graphics/image.h"

// A parameter block with every field set to something a message would
// visibly change (frame red, fill blue).
struct Block {
    Rect rect = {10, 20, 30, 40};
    Rect other = {0, 0, 5, 5};
    PiccParams p{};
    Block() {
        p.rect = &rect;
        p.otherRect = &other;
        p.frameColor = 0xFF0000;
        p.fillColor = 0x0000FF;
        p.pt = Point{15, 25};
        p.result = 77;
        p.version = 3;
        p.shape = 88;
        p.pts = Rect{1, 2, 3, 4};
    }
};

// The entry words of an image: the record, with the style word as refcon.
struct Storage {
    uintptr_t words[3] = {};
    explicit Storage(uint32 style) { PiccRecOf(words)->style = style; }
};

inline int32 Send(PiccProc proc, uint32 style, int32 message, Block &b) {
    Storage s(style);
    return proc(message, s.words, &b.p);
}
