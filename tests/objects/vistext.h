// A VI-strings text with the reader's state and status over it, for tests
// that send the import message (53) to panel objects as the import does.
#pragma once

#include <cstring>
#include <string>

#include "objects/actionrec.h"
#include "objects/dispatch.h"
#include "objects/vistrings.h"
#include "platform/qbmemory.h"

class VISText {
public:
    explicit VISText(const std::string &text, int32 syntaxVersion = 3) {
        text_ = AZNewHandle(int32(4 + text.size()));
        const int32 n = int32(text.size());
        std::memcpy(*text_, &n, 4);
        if (n) std::memcpy(*text_ + 4, text.data(), text.size());
        VISInitStatus(&status);
        state.text = reinterpret_cast<LStrHandle>(text_);
        state.syntaxVersion = syntaxVersion;
        state.status = &status;
    }
    ~VISText() { AZDisposeHandle(text_); }
    VISText(const VISText &) = delete;
    VISText &operator=(const VISText &) = delete;

    // Sends the message to the object with the state, as the import sends
    // it to the panel root. Returns the reply.
    int32 Send(ObjHeap heap, int32 object, int32 message = kEditReadStrings) {
        ActionRec rec{};
        rec.edit.vis = &state;
        rec.edit.stringsVersion = state.syntaxVersion;
        return oEditSelection(heap, object, message, &rec);
    }
    // The text not read yet.
    std::string Rest() const {
        int32 n = 0;
        std::memcpy(&n, *text_, 4);
        return std::string(reinterpret_cast<const char *>(*text_ + 4) + state.position, size_t(n - state.position));
    }

    VISStatus status{};
    VISParseState state{};

private:
    UHandle text_ = nullptr;
};
