// The simulated GPIB board driver (instruments/simboard.h): its nodes, its
// descriptors, the boards with their buses, and one handler per request.
#include "instruments/simboard.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "instruments/gpib.h"
#include "platform/qberrors.h"
#include "platform/qbtime.h"

namespace {

// Answers the back end's open, ioctl, close and stat calls inside the process, with boards,
// devices and instruments kept in memory. A request enters at SimIoctl, which checks the block,
// takes the one lock and picks the IEEE 488.2 or the traditional handler; that handler finds the
// board or device, acts on the bus and leaves status, error and count in the block. Delays are
// compared with time limits, not slept through. The device number that stat reports is what a
// later find looks up. The exported functions at the end share the same state and lock.
constexpr int kDriverFd = 0x5B1;  // the descriptor the simulated open gives
constexpr uint32 kMajor = 240;    // a major number of the local-use range
constexpr int32 kNumBoards = 2;
// Slot 0 of the device table is descriptor 16, slot 1 is 17 and so on; 2 to 15 name nothing.
constexpr int32 kFirstDevice = 16;  // above every board index
constexpr int32 kMaxDevices = 240;
constexpr int32 kNumPads = 31;
constexpr int32 kNumOptions = 0x40;
constexpr int32 kKeyBytes = 32;
constexpr int32 kMaxList = 31 * 32;  // the longest list a bus can need
// An index into kGPIBTimeoutMs, not a time in itself.
constexpr int32 kStartTmo = 13;      // 10 s
// The -1 that ends an int16 list, as it reads after the cast to uint16.
constexpr uint16 kNoAddr = 0xFFFF;

struct Node {
    const char *path;
    uint32 minor;
    int32 board;  // -1: the driver itself
    int32 pad;    // -1: the board itself
};
// Minor numbers must stay distinct, because a find knows a node by its minor once the major
// matches. They are not pads: /dev/dev5 has minor 6 and pad 5.
constexpr Node kNodes[] = {
    {"/dev/gpib", 0, -1, -1}, {"/dev/gpib0", 1, 0, -1}, {"/dev/gpib1", 2, 1, -1},
    {"/dev/dev1", 3, 0, 1},   {"/dev/dev2", 4, 0, 2},   {"/dev/dev3", 5, 0, 3},
    {"/dev/dev5", 6, 0, 5},
};

// One instrument on a bus. Bytes gather in input until a message ends, then Answer turns them into
// answer, which reads consume from the front.
struct Instrument {
    bool present = false;
    std::string input;  // the message being received
    std::string answer;
    std::string lastMessage;
    uint8 statusByte = 0;
    bool requesting = false;
    // A negative delay means that no transfer with the instrument ever ends in time, even without
    // a time limit.
    int32 delayMs = 0;
    bool remote = false, lockout = false;
    int32 triggers = 0, clears = 0;
    // The parallel poll configuration: 0 for none, else 0x60 to 0x6F with the sense in bit 3 and
    // the line in bits 0 to 2.
    int32 ppc = 0;
};

// An asynchronous transfer of one descriptor.
struct Pending {
    bool active = false;
    bool read = false;
    // The caller's own memory, touched only when the transfer ends, for a write too; it must stay
    // valid and unchanged until then.
    uint8 *buffer = nullptr;
    int32 count = 0;
    uint32 start = 0;
    int32 delayMs = 0;
};

// What every descriptor has.
struct Unit {
    // Whoever sets these must keep pad within 0..30 and tmo within 0..17: UnitStatus indexes the
    // bus with pad and EndsInTime the time table with tmo, both without a check.
    int32 pad = 0, sad = 0, tmo = kStartTmo, eot = 1, eos = 0, ppc = 0;
    int32 options[kNumOptions] = {};
    Pending pending;
};

// A board and everything on its bus. The listeners and the talker stay as addressed between
// requests, so a setup request can prepare for a later transfer.
struct Board {
    bool online = true;
    Unit unit;
    int32 rsc = 1, cic = 1, sre = 0, ist = 0, dma = 1, rsv = 0, sgnl = 0;
    uint32 listeners = 0;  // a bit per primary address
    // The primary address of the talker, -1 when nobody is addressed to talk.
    int32 talker = -1;
    bool ppcNext = false;  // the command after PPC configures the listeners
    Instrument bus[kNumPads];
    uint8 key[kKeyBytes] = {};
    int32 keyLength = 0;
};

struct Device {
    bool used = false;
    int32 board = 0;
    // How many finds share this slot; the slot is freed when as many requests have taken it
    // offline.
    int32 refs = 0;
    int32 node = -1;  // the node a find opened it by, else -1
    Unit unit;
};

// All simulated state under one lock, which the request entry and the exported functions hold for
// their whole run; the helpers below rely on that and take no lock.
struct Sim {
    std::mutex lock;
    Board boards[kNumBoards];
    Device devices[kMaxDevices];
};

// Puts everything back to its first state: instruments at pads 1, 2, 3 and 5 of board 0, which
// match the device nodes, none on board 1, and no open device. Once the simulation is in use the
// caller must hold the lock.
void StartBoards(Sim &s) {
    for (int32 b = 0; b < kNumBoards; b++) s.boards[b] = Board();
    for (int32 pad : {1, 2, 3, 5}) s.boards[0].bus[pad].present = true;
    for (Device &d : s.devices) d = Device();
}

// Built on first use, which the language makes safe against concurrent callers, and never
// destroyed, so requests made during program exit still find it.
Sim &TheSim() {
    static Sim *sim = [] {
        Sim *s = new Sim;
        StartBoards(*s);
        return s;
    }();
    return *sim;
}

// ---- Replies ----

int Reply(SbArg *a, int32 status, int32 count = 0, int32 error = 0) {
    // The 0 returned tells the back end that the driver took the request, so it copies these three
    // fields into the status globals.
    a->status = status;
    a->error = error;
    a->count = count;
    return 0;
}

// status is the unit's, which lacks kGPIBStaCmpl while a transfer is
// pending.
int Fail(SbArg *a, int32 status, int32 error, int32 count = 0) {
    // The request still counts as taken: the error travels in the block, unlike SysFail's, which
    // the back end turns into a failed system call.
    return Reply(a, status | kGPIBStaErr, count, error);
}

// For a request the driver refuses outright; the back end then reads errno and ignores the block's
// status.
int SysFail(int err) {
    errno = err;
    return -1;
}

// ---- The bus ----

bool AnySrq(const Board &b) {
    for (const Instrument &in : b.bus)
        if (in.present && in.requesting) return true;
    return false;
}

// Bit 0x40 is kept apart as requesting and joined here: a stored 0x10 reads as 0x50 while service
// is requested and as 0x10 after a poll.
uint8 StatusByte(const Instrument &in) { return uint8(in.statusByte | (in.requesting ? 0x40 : 0)); }

bool ValidPad(int32 pad) { return pad >= 0 && pad < kNumPads; }
// 0 stands for no secondary address; 0x60 to 0x7E are the 31 secondaries.
bool ValidSad(int32 sad) { return sad == 0 || (sad >= 0x60 && sad <= 0x7E); }

// The instrument at an address word, or null: the instruments have no
// secondary addresses.
Instrument *At(Board &b, int32 address) {
    // The low byte is the primary address and the next one the secondary: 0x0005 finds pad 5,
    // 0x6105 nothing, since its secondary is 0x61.
    const int32 pad = address & 0xFF, sad = (address >> 8) & 0xFF;
    if (!ValidPad(pad) || sad != 0 || !b.bus[pad].present) return nullptr;
    return &b.bus[pad];
}

void Clear(Instrument &in) {
    in.input.clear();
    in.answer.clear();
    in.clears++;
}

// The instrument answers the message it has received.
void Answer(Instrument &in, int32 pad) {
    // A moved-from string has no promised content, so input is cleared explicitly before the next
    // message gathers.
    std::string message = std::move(in.input);
    in.input.clear();
    size_t end = message.size();
    while (end > 0 && (message[end - 1] == '\n' || message[end - 1] == '\r')) end--;
    // A view into message, without its terminators; it must not be used after message is moved
    // away at the end.
    const std::string_view command(message.data(), end);
    if (command.empty()) return;  // a lone terminator ends nothing new
    if (command == "*IDN?") {
        in.answer = "QUARBIT,SIMULATED INSTRUMENT," + std::to_string(pad) + ",1.0\n";
    } else if (command == "*STB?") {
        // The request stays standing, unlike with a serial poll. With a stored 0x10 and service
        // requested the answer is "80\n".
        in.answer = std::to_string(StatusByte(in)) + "\n";
    } else if (command == "*TST?") {
        in.answer = "0\n";
    } else if (command == "*CLS") {
        in.statusByte = 0;
        in.requesting = false;
    } else if (command == "*RST") {
        in.answer.clear();
    } else if (command == "*TRG") {
        in.triggers++;
    } else {
        // Any other message is echoed with its terminators, so a test can read back what it wrote.
        // It is copied, because lastMessage still takes the original.
        in.answer = message;
    }
    in.lastMessage = std::move(message);
}

// The instrument takes bytes, the last with EOI when eoi is set.
void Take(Board &b, int32 pad, const uint8 *bytes, int32 n, bool eoi) {
    Instrument &in = b.bus[pad];
    // An instrument goes remote when it is addressed while remote enable is on, and receiving
    // bytes implies being addressed.
    if (b.sre) in.remote = true;
    in.input.append(reinterpret_cast<const char *>(bytes), size_t(n));
    // Without EOI or a final newline the bytes wait in input, so one message may arrive in several
    // writes.
    if (eoi || (n > 0 && bytes[n - 1] == '\n')) Answer(in, pad);
}

// Moves up to count bytes of the answer into buffer, stopping after stop
// (compared in 8 bits, or 7 unless binary; -1 none). Returns the bytes
// moved; *end is set when the read ended the answer or met stop.
int32 Give(Instrument &in, uint8 *buffer, int32 count, int32 stop, bool binary, bool *end) {
    // The stop byte is stored like any other. With the answer "1.5\n2.0\n", room for 20 bytes and
    // stop 10, four bytes move, *end is set and "2.0\n" remains for the next read.
    const int32 mask = binary ? 0xFF : 0x7F;
    int32 n = 0;
    *end = false;
    const int32 have = int32(in.answer.size());
    while (n < count && n < have) {
        const uint8 c = uint8(in.answer[size_t(n)]);
        buffer[n++] = c;
        if (stop >= 0 && (c & mask) == (stop & mask)) {
            *end = true;
            break;
        }
    }
    // Using up the answer counts as its end even when count ran out on the same byte.
    if (n == have) *end = true;
    in.answer.erase(0, size_t(n));
    return n;
}

// Whether a transfer that takes delayMs ends within the unit's time limit.
bool EndsInTime(const Unit &u, int32 delayMs) {
    // Tested before the limit, so that an instrument that never finishes fails even with tmo 0,
    // which means no limit. A delay equal to the limit still ends in time.
    if (delayMs < 0) return false;
    return u.tmo == 0 || delayMs <= kGPIBTimeoutMs[u.tmo];
}

// Carries out one GPIB command byte sent with ATN.
void Command(Board &b, uint8 byte) {
    // The top bit is dropped, so a command byte sent with parity acts the same.
    const int32 c = byte & 0x7F;
    // The byte after PPC is a configuration only from 0x60 up: 0x60 to 0x6F is stored, higher
    // values remove the configuration. Any lower byte cancels the wait and is carried out as an
    // ordinary command.
    if (b.ppcNext && c >= 0x60) {
        b.ppcNext = false;
        for (int32 pad = 0; pad < kNumPads; pad++)
            if ((b.listeners >> pad) & 1) b.bus[pad].ppc = c <= 0x6F ? c : 0;
        return;
    }
    b.ppcNext = false;
    auto listeners = [&](auto &&each) {
        for (int32 pad = 0; pad < kNumPads; pad++)
            if (((b.listeners >> pad) & 1) && b.bus[pad].present) each(b.bus[pad]);
    };
    switch (c) {
    case 0x01: listeners([](Instrument &in) { in.remote = false; }); return;  // GTL
    case 0x04: listeners([](Instrument &in) { Clear(in); }); return;          // SDC
    case 0x05: b.ppcNext = true; return;                                      // PPC
    case 0x08: listeners([](Instrument &in) { in.triggers++; }); return;      // GET
    // Control passes only when a talker is addressed; otherwise the board keeps it.
    case 0x09: if (b.talker >= 0) b.cic = 0; return;                           // TCT
    case 0x11: for (Instrument &in : b.bus) in.lockout = in.present; return;  // LLO
    case 0x14: for (Instrument &in : b.bus) if (in.present) Clear(in); return;  // DCL
    case 0x15: for (Instrument &in : b.bus) in.ppc = 0; return;               // PPU
    case 0x3F: b.listeners = 0; return;                                       // UNL
    case 0x5F: b.talker = -1; return;                                         // UNT
    default: break;
    }
    // A listen address is 0x20 plus the pad, so 0x25 adds pad 5. The board's own pad is left out,
    // since it is no instrument; 0x3F, which clears the listeners, was handled above.
    if (c >= 0x20 && c < 0x3F && c - 0x20 != b.unit.pad) {
        b.listeners |= 1u << (c - 0x20);
        if (b.sre && b.bus[c - 0x20].present) b.bus[c - 0x20].remote = true;
    } else if (c >= 0x40 && c < 0x5F) {
        // A talk address replaces the talker before it. The board's own address leaves nobody on
        // the bus to read from, hence -1.
        b.talker = c - 0x40 != b.unit.pad ? c - 0x40 : -1;
    }
}

// ---- Descriptors ----

// What a request names: a board, or a device with its board.
struct Target {
    // The pointers lead into the simulation's state, so a target is good only while the lock is
    // held and its device slot is in use.
    Board *board = nullptr;
    Device *device = nullptr;
    Unit *unit = nullptr;
    int32 index = 0;  // the board's index
};

// Turns a descriptor into its target. A device slot that was released no longer resolves, so its
// old descriptor is refused until the slot is reused.
bool Resolve(Sim &s, int32 ud, Target *t) {
    if (ud >= 0 && ud < kNumBoards) {
        *t = {&s.boards[ud], nullptr, &s.boards[ud].unit, ud};
        return true;
    }
    if (ud >= kFirstDevice && ud < kFirstDevice + kMaxDevices && s.devices[ud - kFirstDevice].used) {
        Device &d = s.devices[ud - kFirstDevice];
        *t = {&s.boards[d.board], &d, &d.unit, d.board};
        return true;
    }
    return false;
}

int32 UnitStatus(const Target &t) {
    // The completion bit is missing exactly while an asynchronous transfer is pending; the rest
    // depends on whether the target is a device or a board.
    int32 status = t.unit->pending.active ? 0 : kGPIBStaCmpl;
    if (t.device) {
        const Instrument &in = t.board->bus[t.unit->pad];
        // Only this device's own instrument counts here, whereas a board reports a request from
        // any instrument on its bus.
        if (in.present && t.unit->sad == 0 && in.requesting) status |= kGPIBStaRqs;
    } else {
        if (t.board->cic) status |= kGPIBStaCic;
        if (AnySrq(*t.board)) status |= kGPIBStaSrqi;
    }
    return status;
}

// The instrument a device talks to, or null.
Instrument *DeviceInstrument(const Target &t) { return At(*t.board, t.unit->pad | t.unit->sad << 8); }

// ---- Transfers ----

struct Moved {
    int32 status = 0;  // kGPIBStaEnd, or an error status
    int32 error = 0;
    int32 count = 0;
};

// Reads from the device's instrument, or for a board from its talker.
Moved ReadNow(const Target &t, uint8 *buffer, int32 count, int32 stop, bool binary) {
    Moved m;
    // Nothing is asked for, so an absent or silent instrument is no error.
    if (count == 0) return m;
    Instrument *in = t.device ? DeviceInstrument(t) : t.board->talker >= 0 ? At(*t.board, t.board->talker) : nullptr;
    // An instrument with no answer could only run into the time limit, so the read reports that
    // timeout at once and leaves the answer as it was.
    if (!in || in->answer.empty() || !EndsInTime(*t.unit, in->delayMs)) {
        m.status = kGPIBStaErr | kGPIBStaTimo;
        m.error = kGPIBErrAborted;
        return m;
    }
    bool end = false;
    m.count = Give(*in, buffer, count, stop, binary, &end);
    if (end) m.status = kGPIBStaEnd;
    return m;
}

// Writes to the device's instrument, or for a board to its listeners.
Moved WriteNow(const Target &t, const uint8 *buffer, int32 count, bool eoi) {
    Moved m;
    Board &b = *t.board;
    // A bit per receiving pad, so that devices and boards share the checks and the delivery below.
    // No receiver at all is an error even for an empty write.
    uint32 pads = 0;
    if (t.device) {
        if (DeviceInstrument(t)) pads = 1u << t.unit->pad;
    } else {
        for (int32 pad = 0; pad < kNumPads; pad++)
            if (((b.listeners >> pad) & 1) && b.bus[pad].present) pads |= 1u << pad;
    }
    if (!pads) {
        m.status = kGPIBStaErr;
        m.error = kGPIBErrNoListener;
        return m;
    }
    // Every receiver is checked before any takes a byte, so a write that fails for one slow
    // instrument leaves the others untouched.
    for (int32 pad = 0; pad < kNumPads; pad++)
        if (((pads >> pad) & 1) && !EndsInTime(*t.unit, b.bus[pad].delayMs)) {
            m.status = kGPIBStaErr | kGPIBStaTimo;
            m.error = kGPIBErrAborted;
            return m;
        }
    for (int32 pad = 0; pad < kNumPads; pad++)
        if ((pads >> pad) & 1) Take(b, pad, buffer, count, eoi);
    m.count = count;
    return m;
}

// The unit's EOS setting as a read's stop byte, or -1.
int32 ReadStop(const Unit &u) { return (u.eos & kGPIBEosRead) ? (u.eos & 0xFF) : -1; }

// Whether a write of count bytes sends EOI with its last byte.
bool WriteEoi(const Unit &u, const uint8 *buffer, int32 count) {
    // With eot on, each write ends a message. Otherwise EOI goes out only if the EOS setting asks
    // for it and the last byte matches, in 8 bits when binary and in 7 when not.
    if (u.eot) return true;
    if (!(u.eos & kGPIBEosEoi) || count <= 0) return false;
    const int32 mask = (u.eos & kGPIBEosBinary) ? 0xFF : 0x7F;
    return (buffer[count - 1] & mask) == (u.eos & mask);
}

// The delay of the instrument a transfer of the unit goes to.
int32 TransferDelay(const Target &t, bool read) {
    if (t.device) {
        // No instrument means no delay, so that the transfer ends at once and reports its own
        // error.
        const Instrument *in = DeviceInstrument(t);
        return in ? in->delayMs : 0;
    }
    if (read) {
        const Instrument *talker = t.board->talker >= 0 ? At(*t.board, t.board->talker) : nullptr;
        return talker ? talker->delayMs : 0;
    }
    // The bus moves at the pace of the slowest listener: delays of 20 and 50 give 50, and a
    // listener that never finishes makes the result -1.
    int32 delay = 0;
    for (int32 pad = 0; pad < kNumPads; pad++)
        if (((t.board->listeners >> pad) & 1) && t.board->bus[pad].present) {
            const int32 d = t.board->bus[pad].delayMs;
            if (d < 0) return -1;
            if (d > delay) delay = d;
        }
    return delay;
}

int Moves(SbArg *a, const Target &t, const Moved &m) {
    // The unit's status is taken after the transfer, so it already shows completion and the
    // present service requests.
    if (m.status & kGPIBStaErr) return Fail(a, UnitStatus(t) | m.status, m.error, m.count);
    return Reply(a, UnitStatus(t) | m.status, m.count);
}

// Ends the pending transfer now, as the instrument answers.
Moved FinishPending(const Target &t) {
    Pending &p = t.unit->pending;
    // Cleared first, so that the status built afterwards carries the completion bit.
    p.active = false;
    // The time limit is lifted in a copy only; the unit keeps its own setting.
    Unit settle = *t.unit;
    settle.tmo = 0;  // its time has passed
    const Target now = {t.board, t.device, &settle, t.index};
    if (p.read) return ReadNow(now, p.buffer, p.count, ReadStop(*t.unit), (t.unit->eos & kGPIBEosBinary) != 0);
    return WriteNow(now, p.buffer, p.count, WriteEoi(*t.unit, p.buffer, p.count));
}

// Ends the pending transfer whose delay has passed on the clock. Returns
// whether it ended, with what it moved.
bool PollPending(const Target &t, Moved *m) {
    const Pending &p = t.unit->pending;
    // False while time remains, and also for a negative delay, which no clock reading ends.
    if (!p.active || p.delayMs < 0 || MilliSecs() - p.start < uint32(p.delayMs)) return false;
    *m = FinishPending(t);
    return true;
}

int StartAsync(SbArg *a, const Target &t, bool read) {
    if (!a->buffer && a->value > 0) return SysFail(EFAULT);
    if (a->value < 0) return Fail(a, UnitStatus(t), kGPIBErrArg);
    Pending &p = t.unit->pending;
    // Only the wish is recorded, with the delay as it stands now; the bytes move in FinishPending.
    p = Pending{true, read, static_cast<uint8 *>(a->buffer), a->value, MilliSecs(), TransferDelay(t, read)};
    // A device read with nothing to fetch stays pending until a stop, an online request or a reset
    // ends it, even if an answer comes later.
    if (read && t.device && (!DeviceInstrument(t) || DeviceInstrument(t)->answer.empty())) p.delayMs = -1;
    // Nothing to wait for, so the caller gets the finished transfer's status and count, or its
    // error, straight away.
    if (p.delayMs == 0) return Moves(a, t, FinishPending(t));
    return Reply(a, UnitStatus(t));
}

int Wait(SbArg *a, const Target &t) {
    // A zero mask only reports the status, after collecting a transfer that is due.
    const int32 mask = a->value;
    Moved m;
    bool ended = PollPending(t, &m);
    // A wait for the transfer's end that would come within the time limit
    // ends now.
    const Pending &p = t.unit->pending;
    // Applies only if the mask asks for completion or the end, nothing in it is set yet and the
    // transfer can end at all.
    if (!ended && mask != 0 && !(UnitStatus(t) & mask) && p.active && (mask & (kGPIBStaCmpl | kGPIBStaEnd)) &&
        p.delayMs >= 0) {
        // Of a 50 ms delay begun 20 ms ago, 30 are left. With a limit of 10 s the transfer ends
        // now and the caller is spared the wait.
        const int32 left = p.delayMs - int32(MilliSecs() - p.start);
        if (EndsInTime(*t.unit, left < 0 ? 0 : left)) {
            m = FinishPending(t);
            ended = true;
        }
    }
    int32 status = UnitStatus(t) | (ended ? m.status : 0);
    // Tested after the transfer's own bits joined the status; if none of the awaited bits is
    // there, the wait is reported as timed out without any time passing.
    if (mask != 0 && !(status & mask)) status |= kGPIBStaTimo;
    if (ended && (m.status & kGPIBStaErr)) return Fail(a, status, m.error, m.count);
    return Reply(a, status, ended ? m.count : 0);
}

// ---- Traditional requests ----

int Find(Sim &s, SbArg *a) {
    const dev_t node = dev_t(uint32(a->value));
    // Set before the checks: the back end hands back this field as the descriptor, so any refusal
    // must leave -1 there.
    a->ud = -1;
    if (major(node) != kMajor) return SysFail(ENODEV);
    for (const Node &n : kNodes) {
        // The driver's own node, with board -1, cannot be found as a board or device.
        if (n.minor != minor(node) || n.board < 0) continue;
        Board &b = s.boards[n.board];
        if (n.pad < 0) {
            // Finding a board's node brings a board that was taken offline back into use.
            b.online = true;
            a->ud = n.board;
            return Reply(a, kGPIBStaCmpl | (b.cic ? kGPIBStaCic : 0));
        }
        int32 freeSlot = -1;
        for (int32 i = 0; i < kMaxDevices; i++) {
            Device &d = s.devices[i];
            // A second find of the same node shares the slot, so both callers get the same
            // descriptor and settings. Slots made by OpenDevice have node -1 and never match.
            if (d.used && d.node == int32(n.minor)) {
                d.refs++;
                a->ud = kFirstDevice + i;
                return Reply(a, kGPIBStaCmpl);
            }
            // The first free slot is only remembered, because a later slot may already hold this
            // node.
            if (!d.used && freeSlot < 0) freeSlot = i;
        }
        if (freeSlot < 0) return SysFail(ENOMEM);
        Device &d = s.devices[freeSlot];
        d = Device();
        d.used = true;
        d.board = n.board;
        d.refs = 1;
        d.node = int32(n.minor);
        d.unit.pad = n.pad;
        d.unit.options[kGPIBOptReaddressing] = 1;
        a->ud = kFirstDevice + freeSlot;
        return Reply(a, kGPIBStaCmpl);
    }
    return SysFail(ENODEV);
}

int OpenDevice(Sim &s, SbArg *a) {
    if (!a->buffer) return SysFail(EFAULT);
    // The byte size of six int32 values: board, pad, sad, tmo, eot, eos. The board is taken from
    // a->ud, not from the first of them.
    if (a->value != 24) return SysFail(EINVAL);
    int32 v[6];
    memcpy(v, a->buffer, sizeof v);
    const int32 board = a->ud;
    a->ud = -1;
    // Checked through Fail, so the request counts as taken and the caller sees the error in the
    // block beside the descriptor -1.
    if (board < 0 || board >= kNumBoards || !s.boards[board].online) return Fail(a, kGPIBStaCmpl, kGPIBErrNoBoard);
    if (!ValidPad(v[1]) || !ValidSad(v[2]) || v[3] < 0 || v[3] > 17 || v[5] < 0 || v[5] > 0x1FFF)
        return Fail(a, kGPIBStaCmpl, kGPIBErrArg);
    // Takes a fresh slot each time, even for an address that is already open, so two callers never
    // share settings.
    for (int32 i = 0; i < kMaxDevices; i++) {
        Device &d = s.devices[i];
        if (d.used) continue;
        d = Device();
        d.used = true;
        d.board = board;
        d.refs = 1;
        d.unit.pad = v[1];
        d.unit.sad = v[2];
        d.unit.tmo = v[3];
        d.unit.eot = v[4] != 0;
        d.unit.eos = v[5];
        d.unit.options[kGPIBOptReaddressing] = 1;
        a->ud = kFirstDevice + i;
        return Reply(a, kGPIBStaCmpl);
    }
    return SysFail(ENOMEM);
}

// A setting with its range; iberr answers its previous value.
int Setting(SbArg *a, const Target &t, int32 *field, int32 value, bool valid) {
    if (!valid) return Fail(a, UnitStatus(t), kGPIBErrArg);
    // The old value goes out in the error field without the error bit: changing tmo from 13 to 11
    // reports 13. A refused value leaves the field as it was.
    const int32 before = *field;
    *field = value;
    return Reply(a, UnitStatus(t), 0, before);
}

// The option's place, or null for an option there is none of.
int32 *Option(const Target &t, int32 option) {
    Unit &u = *t.unit;
    // The first five options are the unit's own fields, so a change through kSbConfig and one
    // through the separate request act on the same value; the others up to 0x3F live in the array.
    switch (option) {
    case 1: return &u.pad;
    case 2: return &u.sad;
    case 3: return &u.tmo;
    case 4: return &u.eot;
    case 5: return &u.ppc;
    default: return option > 0 && option < kNumOptions ? &u.options[option] : nullptr;
    }
}

// Repeats the ranges of the separate pad, sad and tmo requests, so that kSbConfig cannot store an
// index outside the bus or the time table.
bool OptionValid(int32 option, int32 value) {
    switch (option) {
    case 1: return ValidPad(value);
    case 2: return ValidSad(value);
    case 3: return value >= 0 && value <= 17;
    default: return true;
    }
}

uint8 ParallelPoll(const Board &b) {
    uint8 result = 0;
    for (const Instrument &in : b.bus) {
        if (!in.present || !in.ppc) continue;
        // An instrument drives its line when its request state equals the sense. Configured as
        // 0x6A, it has sense 1 and line bit 2, so a requesting one adds 0x04.
        const bool sense = (in.ppc >> 3) & 1;
        if (in.requesting == sense) result |= uint8(1u << (in.ppc & 7));
    }
    return result;
}

int16 Lines(const Board &b) {
    // The low byte says which lines are known, the high byte which are on: remote enable together
    // with a service request gives 0x30FF.
    int32 lines = 0xFF;  // every line's state is known
    if (b.sre) lines |= 0x1000;
    if (AnySrq(b)) lines |= 0x2000;
    return int16(lines);
}

int Traditional(Sim &s, uint32 code, SbArg *a) {
    if (code == kSbFind) return Find(s, a);
    if (code == kSbDev) return OpenDevice(s, a);
    Target t;
    if (!Resolve(s, a->ud, &t)) return SysFail(EBADF);
    Board &b = *t.board;
    Unit &u = *t.unit;
    // An offline board refuses requests on its devices too; a find of the board's node is handled
    // above and so still gets through.
    if (!b.online) return Fail(a, kGPIBStaCmpl, kGPIBErrNoBoard);
    const bool isBoard = !t.device;
    auto notForThis = [&] { return Fail(a, UnitStatus(t), kGPIBErrArg); };
    const bool transfer = code == kSbRd || code == kSbWrt || code == kSbRda || code == kSbWrta ||
                          code == kSbCmd || code == kSbCmda;
    // A transfer stays pending until a wait or a stop collects it, even when its delay has passed,
    // and no second one may start before that.
    if (transfer && u.pending.active) return Fail(a, UnitStatus(t), kGPIBErrInProgress);
    if (transfer && a->value < 0) return Fail(a, UnitStatus(t), kGPIBErrArg);
    if (transfer && a->value > 0 && !a->buffer) return SysFail(EFAULT);
    const int32 v = a->value;
    switch (code) {
    case kSbRd:
        return Moves(a, t, ReadNow(t, static_cast<uint8 *>(a->buffer), v, ReadStop(u), (u.eos & kGPIBEosBinary) != 0));
    case kSbWrt: {
        const uint8 *bytes = static_cast<const uint8 *>(a->buffer);
        if (isBoard && !b.cic) return Fail(a, UnitStatus(t), kGPIBErrNotCic);
        return Moves(a, t, WriteNow(t, bytes, v, WriteEoi(u, bytes, v)));
    }
    case kSbRda: return StartAsync(a, t, true);
    case kSbWrta:
        if (isBoard && !b.cic) return Fail(a, UnitStatus(t), kGPIBErrNotCic);
        return StartAsync(a, t, false);
    case kSbCmd:
    case kSbCmda:
        if (!isBoard) return notForThis();
        if (!b.cic) return Fail(a, UnitStatus(t), kGPIBErrNotCic);
        // The bytes act in order on the same bus state, so unlisten, listen and talk addresses can
        // come in one request.
        for (int32 i = 0; i < v; i++) Command(b, static_cast<const uint8 *>(a->buffer)[i]);
        return Reply(a, UnitStatus(t), v);
    case kSbDiag: {
        if (v < 0) return Fail(a, UnitStatus(t), kGPIBErrArg);
        if (v > 0 && !a->buffer) return SysFail(EFAULT);
        char text[64];
        // The text for board 0 has 18 bytes; a smaller count gets its first part, and the count
        // reported says how much.
        const int32 n = snprintf(text, sizeof text, "simulated board %d\n", t.index);
        const int32 moved = n < v ? n : v;
        memcpy(a->buffer, text, size_t(moved > 0 ? moved : 0));
        return Reply(a, UnitStatus(t), moved);
    }
    case kSbWrtKey:
    case kSbRdKey: {
        if (v < 0) return Fail(a, UnitStatus(t), kGPIBErrArg);
        if (v > 0 && !a->buffer) return SysFail(EFAULT);
        if (code == kSbWrtKey) {
            // The board keeps at most 32 bytes, whichever of its devices wrote them; a longer
            // write is cut and the reported count shows what was kept.
            b.keyLength = v < kKeyBytes ? v : kKeyBytes;
            memcpy(b.key, a->buffer, size_t(b.keyLength));
            return Reply(a, UnitStatus(t), b.keyLength);
        }
        // Before anything is written keyLength is 0, and the read succeeds with no bytes.
        const int32 moved = v < b.keyLength ? v : b.keyLength;
        memcpy(a->buffer, b.key, size_t(moved));
        return Reply(a, UnitStatus(t), moved);
    }
    case kSbWait: return Wait(a, t);
    case kSbStop:
        if (!u.pending.active) return Reply(a, UnitStatus(t));
        // The buffer was never touched, so dropping the record is enough; the status below then
        // shows completion beside the abort.
        u.pending.active = false;
        return Fail(a, UnitStatus(t), kGPIBErrAborted);
    case kSbOnl:
        // Either direction drops a pending transfer without an error and without moving its bytes.
        u.pending.active = false;
        if (v != 0) return Reply(a, UnitStatus(t));
        if (isBoard) {
            b.online = false;
            return Reply(a, kGPIBStaCmpl);
        }
        // Frees the slot only when the last sharer leaves. The unit may be blank after this, so
        // the reply gives a plain completion instead of reading its status.
        if (--t.device->refs <= 0) *t.device = Device();
        return Reply(a, kGPIBStaCmpl);
    case kSbPad: return Setting(a, t, &u.pad, v, ValidPad(v));
    case kSbSad: return Setting(a, t, &u.sad, v, ValidSad(v));
    case kSbTmo: return Setting(a, t, &u.tmo, v, v >= 0 && v <= 17);
    case kSbEot: return Setting(a, t, &u.eot, v != 0, true);
    case kSbEos: return Setting(a, t, &u.eos, v, v >= 0 && v <= 0x1FFF);
    case kSbPpc: {
        // 0 or 0x60 to 0x70 is accepted. The instrument gets 0 for 0x70, while the unit remembers
        // the value as given.
        if (v != 0 && (v < 0x60 || v > 0x70)) return Fail(a, UnitStatus(t), kGPIBErrArg);
        Instrument *in = t.device ? DeviceInstrument(t) : nullptr;
        if (t.device && !in) return Fail(a, UnitStatus(t), kGPIBErrNoListener);
        if (in) in->ppc = v == 0x70 ? 0 : v;
        return Setting(a, t, &u.ppc, v, true);
    }
    case kSbConfig: {
        int32 *field = Option(t, a->value2);
        if (!field) return Fail(a, UnitStatus(t), kGPIBErrArg);
        return Setting(a, t, field, a->value3, OptionValid(a->value2, a->value3));
    }
    case kSbAsk: {
        const int32 *field = Option(t, a->value2);
        if (!field) return Fail(a, UnitStatus(t), kGPIBErrArg);
        a->value3 = *field;
        return Reply(a, UnitStatus(t));
    }
    case kSbPoke:
    case kSbXtrc: return Fail(a, UnitStatus(t), kGPIBErrNotSupported);
    case kSbSgnl: return Setting(a, t, &b.sgnl, v, v >= 0 && v <= 64);
    case kSbRpp:
        if (!a->buffer) return SysFail(EFAULT);
        *static_cast<uint8 *>(a->buffer) = ParallelPoll(b);
        return Reply(a, UnitStatus(t));
    case kSbLines:
        if (!a->buffer) return SysFail(EFAULT);
        *static_cast<int16 *>(a->buffer) = Lines(b);
        return Reply(a, UnitStatus(t));
    case kSbLn: {
        if (!a->buffer) return SysFail(EFAULT);
        const int32 pad = v & 0xFF, sad = (v >> 8) & 0xFF;
        if (!ValidPad(pad)) return Fail(a, UnitStatus(t), kGPIBErrArg);
        *static_cast<int16 *>(a->buffer) = int16(b.bus[pad].present && (sad == 0 || sad == 0xFF));
        return Reply(a, UnitStatus(t));
    }
    case kSbLoc:
        // On a board the request succeeds and changes nothing.
        if (Instrument *in = t.device ? DeviceInstrument(t) : nullptr) in->remote = false;
        return Reply(a, UnitStatus(t));
    case kSbLlo:
        if (t.device) {
            Instrument *in = DeviceInstrument(t);
            if (!in) return Fail(a, UnitStatus(t), kGPIBErrNoListener);
            in->lockout = true;
        } else {
            Command(b, 0x11);
        }
        return Reply(a, UnitStatus(t));
    default: break;
    }
    // The rest are for devices only, or for boards only.
    const bool deviceOnly = code == kSbTrg || code == kSbClr || code == kSbRsp || code == kSbPct || code == kSbBna;
    // True both for a device request on a board and for a board request on a device; what passes
    // belongs to the kind of target it has.
    if (deviceOnly == isBoard) return notForThis();
    switch (code) {
    case kSbTrg:
    case kSbClr:
    case kSbRsp:
    case kSbPct: {
        Instrument *in = DeviceInstrument(t);
        if (code == kSbRsp && !a->buffer) return SysFail(EFAULT);
        // A serial poll waits for a byte that never comes and so times out, while the other
        // requests miss a listener.
        if (!in) {
            if (code == kSbRsp) return Fail(a, UnitStatus(t) | kGPIBStaTimo, kGPIBErrAborted);
            return Fail(a, UnitStatus(t), kGPIBErrNoListener);
        }
        if (code == kSbTrg) in->triggers++;
        if (code == kSbClr) Clear(*in);
        if (code == kSbPct) {
            if (!b.cic) return Fail(a, UnitStatus(t), kGPIBErrNotCic);
            b.cic = 0;
        }
        if (code == kSbRsp) {
            *static_cast<uint8 *>(a->buffer) = StatusByte(*in);
            // A serial poll withdraws the request, so the status returned below no longer shows
            // it.
            in->requesting = false;
        }
        return Reply(a, UnitStatus(t));
    }
    case kSbBna: {
        const dev_t node = dev_t(uint32(v));
        // Only a node that stands for a whole board is accepted. The device keeps its pad, which
        // now means an instrument on the new board's bus.
        for (const Node &n : kNodes)
            if (major(node) == kMajor && n.minor == minor(node) && n.board >= 0 && n.pad < 0) {
                t.device->board = n.board;
                return Reply(a, kGPIBStaCmpl);
            }
        return Fail(a, UnitStatus(t), kGPIBErrArg);
    }
    case kSbSic:
        // Interface clear takes control back after it was passed on, which only the system
        // controller may do; it also leaves nobody addressed.
        if (!b.rsc) return Fail(a, UnitStatus(t), kGPIBErrNotSysCtrl);
        b.cic = 1;
        b.listeners = 0;
        b.talker = -1;
        return Reply(a, UnitStatus(t));
    case kSbGts:
    case kSbCac:
        if (!b.cic) return Fail(a, UnitStatus(t), kGPIBErrNotCic);
        return Reply(a, UnitStatus(t));
    case kSbRsc: return Setting(a, t, &b.rsc, v != 0, true);
    case kSbSre: return Setting(a, t, &b.sre, v != 0, true);
    case kSbIst: return Setting(a, t, &b.ist, v != 0, true);
    case kSbDma: return Setting(a, t, &b.dma, v != 0, true);
    case kSbRsv: return Setting(a, t, &b.rsv, v, v >= 0 && v <= 0xFF);
    default: return SysFail(ENOTTY);
    }
}

// ---- IEEE 488.2 requests ----

// The addresses of a list, or -1 when it has no end within a bus's worth.
int32 ListLength(const int16 *list) {
    if (!list) return -1;
    // Up to 992 addresses may come before the end mark, so the mark itself can stand at index 992
    // and the loop includes it.
    for (int32 i = 0; i <= kMaxList; i++)
        if (uint16(list[i]) == kNoAddr) return i;
    return -1;
}

bool ValidAddress(int32 address) {
    return ValidPad(address & 0xFF) && ValidSad((address >> 8) & 0xFF) && address <= 0xFFFF;
}

int Ieee4882(Sim &s, uint32 code, SbArg *a) {
    // These requests name a board; a device descriptor is answered with the no-board error.
    if (a->ud < 0 || a->ud >= kNumBoards || !s.boards[a->ud].online) return Fail(a, kGPIBStaCmpl, kGPIBErrNoBoard);
    Board &b = s.boards[a->ud];
    const Target t = {&b, nullptr, &b.unit, a->ud};
    const bool usesList = code == kSbAllSpoll || code == kSbDevClearList || code == kSbEnableLocal ||
                          code == kSbEnableRemote || code == kSbFindRQS || code == kSbFindLstn ||
                          code == kSbPPollUnconfig || code == kSbResetSys || code == kSbSendList ||
                          code == kSbSendSetup || code == kSbSetRWLS || code == kSbTestSys ||
                          code == kSbTriggerList;
    const int32 length = usesList ? ListLength(a->list) : 0;
    // An empty list has length 0 and is allowed; a null list is a bad pointer, an endless one a
    // bad argument.
    if (length < 0) return a->list ? Fail(a, UnitStatus(t), kGPIBErrArg) : SysFail(EFAULT);
    // The whole list is checked before any instrument is touched, so a bad address changes
    // nothing. Finding listeners checks its pads one by one instead.
    for (int32 i = 0; usesList && code != kSbFindLstn && i < length; i++)
        if (!ValidAddress(uint16(a->list[i]))) return Fail(a, UnitStatus(t), kGPIBErrArg);
    const bool needsResults = code == kSbAllSpoll || code == kSbTestSys || code == kSbFindLstn;
    if (needsResults && !a->results) return SysFail(EFAULT);
    const bool moves = code == kSbSend || code == kSbSendList || code == kSbSendDataBytes ||
                       code == kSbSendCmds || code == kSbReceive || code == kSbRcvRespMsg;
    if (moves && a->value < 0) return Fail(a, UnitStatus(t), kGPIBErrArg);
    if (moves && a->value > 0 && !a->buffer) return SysFail(EFAULT);
    // Clearing the interface is how a board gains control, and the two SRQ requests only look at a
    // line; the rest need control first.
    if (code != kSbSendIFC && code != kSbTestSRQ && code != kSbWaitSRQ && !b.cic)
        return Fail(a, UnitStatus(t), kGPIBErrNotCic);
    // Requests carry their address in value2 when value holds a count, and in value otherwise. An
    // address of -1 becomes 0xFFFF, the same as kNoAddr.
    const int32 address = uint16(a->value2), single = uint16(a->value);
    const uint8 *data = static_cast<const uint8 *>(a->buffer);
    // Each address of the list, in order, with its instrument (null when
    // none is there).
    auto eachListed = [&](auto &&each) {
        for (int32 i = 0; i < length; i++) each(i, At(b, uint16(a->list[i])));
    };
    // Sends count bytes to the instruments at pads with the end mode.
    auto send = [&](uint32 pads, int32 mode) {
        b.listeners = pads;
        b.talker = -1;
        // In newline mode the message goes out without EOI and the newline that follows carries
        // it. The count stays the caller's own: "*IDN?" reports 5, not 6.
        Moved m = WriteNow(t, data, a->value, mode == kGPIBDabEnd);
        if (!(m.status & kGPIBStaErr) && mode == kGPIBNLEnd) {
            static const uint8 kNewLine = '\n';
            WriteNow(t, &kNewLine, 1, true);
        }
        return Moves(a, t, m);
    };
    auto receive = [&](int32 termination) {
        const bool onEoi = termination == kGPIBStopEnd;
        // A stop byte is compared in all 8 bits here, whatever the board's EOS setting says.
        const int32 stop = onEoi ? -1 : termination & 0xFF;
        return Moves(a, t, ReadNow(t, static_cast<uint8 *>(a->buffer), a->value, stop, true));
    };
    switch (code) {
    case kSbSendIFC:
        if (!b.rsc) return Fail(a, UnitStatus(t), kGPIBErrNotSysCtrl);
        b.cic = 1;
        b.listeners = 0;
        b.talker = -1;
        return Reply(a, UnitStatus(t));
    case kSbSendLLO: Command(b, 0x11); return Reply(a, UnitStatus(t));
    case kSbDevClear:
    case kSbTrigger:
    case kSbPassControl:
    case kSbReceiveSetup:
    case kSbReadStatusByte: {
        // No address means everyone for a clear, but for a trigger only the instruments already
        // addressed to listen.
        if (single == kNoAddr && (code == kSbDevClear || code == kSbTrigger)) {
            Command(b, code == kSbDevClear ? 0x14 : 0x08);
            return Reply(a, UnitStatus(t));
        }
        if (!ValidAddress(single)) return Fail(a, UnitStatus(t), kGPIBErrArg);
        Instrument *in = At(b, single);
        // The talker is recorded even when no instrument is there; the read that follows then
        // reports the timeout.
        if (code == kSbReceiveSetup) {
            b.listeners = 0;
            b.talker = single & 0xFF;
            return Reply(a, UnitStatus(t));
        }
        if (!in && code == kSbReadStatusByte) return Fail(a, UnitStatus(t) | kGPIBStaTimo, kGPIBErrAborted);
        if (!in) return Fail(a, UnitStatus(t), kGPIBErrNoListener);
        if (code == kSbDevClear) Clear(*in);
        if (code == kSbTrigger) in->triggers++;
        if (code == kSbPassControl) b.cic = 0;
        if (code == kSbReadStatusByte) {
            // The back end fetches this result from value2, as value held the address.
            a->value2 = StatusByte(*in);
            in->requesting = false;
        }
        return Reply(a, UnitStatus(t));
    }
    case kSbDevClearList:
    case kSbTriggerList:
    case kSbEnableRemote:
    case kSbSetRWLS:
    case kSbEnableLocal:
    case kSbPPollUnconfig: {
        // Done ahead of the empty-list test, so an empty list still switches remote enable on
        // without addressing anyone.
        if (code == kSbEnableRemote || code == kSbSetRWLS) b.sre = 1;
        if (length == 0) {
            if (code == kSbDevClearList) Command(b, 0x14);
            if (code == kSbTriggerList) Command(b, 0x08);
            if (code == kSbPPollUnconfig) Command(b, 0x15);
            // With no addresses local means the whole bus: remote enable goes off and every
            // instrument leaves remote and lockout.
            if (code == kSbEnableLocal) {
                b.sre = 0;
                for (Instrument &in : b.bus) in.remote = in.lockout = false;
            }
            return Reply(a, UnitStatus(t));
        }
        // A missing address does not stop the loop; the instruments that are there are still acted
        // on before the error is reported.
        bool missing = false;
        eachListed([&](int32, Instrument *in) {
            if (!in) {
                missing = true;
                return;
            }
            if (code == kSbDevClearList) Clear(*in);
            if (code == kSbTriggerList) in->triggers++;
            if (code == kSbEnableRemote || code == kSbSetRWLS) in->remote = true;
            if (code == kSbSetRWLS) in->lockout = true;
            if (code == kSbEnableLocal) in->remote = false;
            if (code == kSbPPollUnconfig) in->ppc = 0;
        });
        if (missing) return Fail(a, UnitStatus(t), kGPIBErrNoListener);
        return Reply(a, UnitStatus(t));
    }
    case kSbResetSys: {
        if (!b.rsc) return Fail(a, UnitStatus(t), kGPIBErrNotSysCtrl);
        b.listeners = 0;
        b.talker = -1;
        // Remote enable comes on before the messages, so each instrument that takes *RST goes
        // remote. The clear goes to the whole bus, the reset only to the listed addresses.
        b.sre = 1;
        Command(b, 0x14);
        bool missing = false;
        eachListed([&](int32 i, Instrument *in) {
            if (!in) missing = true;
            else Take(b, uint16(a->list[i]) & 0xFF, reinterpret_cast<const uint8 *>("*RST\n"), 5, true);
        });
        if (missing) return Fail(a, UnitStatus(t), kGPIBErrNoListener);
        return Reply(a, UnitStatus(t));
    }
    case kSbSendSetup: {
        uint32 pads = 0;
        // Addresses without an instrument are kept as well; a later write skips them and fails
        // only if nobody is left.
        eachListed([&](int32 i, Instrument *) { pads |= 1u << (uint16(a->list[i]) & 0xFF); });
        b.listeners = pads;
        b.talker = -1;
        return Reply(a, UnitStatus(t));
    }
    case kSbAllSpoll:
    case kSbTestSys: {
        // Counts the results stored before the first missing address, where the polling stops; the
        // later entries are not written.
        int32 done = 0;
        bool missing = false;
        eachListed([&](int32 i, Instrument *in) {
            if (missing) return;
            if (!in) {
                missing = true;
                return;
            }
            if (code == kSbAllSpoll) {
                a->results[i] = StatusByte(*in);
                in->requesting = false;
            } else {
                a->results[i] = 0;  // the self-test passed
            }
            done++;
        });
        if (missing) return Fail(a, UnitStatus(t) | kGPIBStaTimo, kGPIBErrAborted, done);
        return Reply(a, UnitStatus(t), code == kSbAllSpoll ? done : 0);
    }
    case kSbFindRQS:
        for (int32 i = 0; i < length; i++) {
            Instrument *in = At(b, uint16(a->list[i]));
            if (!in) return Fail(a, UnitStatus(t) | kGPIBStaTimo, kGPIBErrAborted, i);
            if (in->requesting) {
                // The status byte is read before the request is withdrawn, or bit 0x40 would be
                // lost. With pads 1, 2, 3 listed and 2 requesting, the count is 1, its index.
                a->value = StatusByte(*in);
                in->requesting = false;
                return Reply(a, UnitStatus(t), i);
            }
        }
        return Fail(a, UnitStatus(t), kGPIBErrNotFound, length);
    case kSbFindLstn: {
        const int32 limit = uint16(a->value);
        int32 found = 0;
        for (int32 i = 0; i < length; i++) {
            const int32 pad = uint16(a->list[i]);
            if (!ValidPad(pad)) return Fail(a, UnitStatus(t), kGPIBErrArg, found);
            if (!b.bus[pad].present) continue;
            // Fails only when one more instrument turns up than fits. On board 0 with pads 1 to 5
            // listed and a limit of 2, the results hold 1 and 2 and pad 3 gives the error.
            if (found == limit) return Fail(a, UnitStatus(t), kGPIBErrNotFound, found);
            a->results[found++] = int16(pad);
        }
        return Reply(a, UnitStatus(t), found);
    }
    case kSbPPoll: a->value = ParallelPoll(b); return Reply(a, UnitStatus(t));
    case kSbTestSRQ:
    // Both give the line's state at this moment; neither sleeps.
    case kSbWaitSRQ: a->value = AnySrq(b); return Reply(a, UnitStatus(t));
    case kSbPPollConfig: {
        Instrument *in = At(b, single);
        const int32 line = a->value2, sense = a->value3;
        if (!ValidAddress(single) || line < 1 || line > 8 || (sense != 0 && sense != 1))
            return Fail(a, UnitStatus(t), kGPIBErrArg);
        if (!in) return Fail(a, UnitStatus(t), kGPIBErrNoListener);
        in->ppc = 0x60 | sense << 3 | (line - 1);
        return Reply(a, UnitStatus(t));
    }
    case kSbSend:
        if (!ValidAddress(address)) return Fail(a, UnitStatus(t), kGPIBErrArg);
        // With no instrument there the set of pads is empty, and the write itself reports the
        // missing listener.
        return send(At(b, address) ? 1u << (address & 0xFF) : 0, a->value3);
    case kSbSendList: {
        uint32 pads = 0;
        bool missing = false;
        eachListed([&](int32 i, Instrument *in) {
            if (!in) missing = true;
            pads |= 1u << (uint16(a->list[i]) & 0xFF);
        });
        // One missing address empties the set, so the message reaches all of the list or none of
        // it.
        return send(missing ? 0 : pads, a->value3);
    }
    case kSbSendDataBytes: {
        // Addresses nobody itself: the bytes go to the listeners that an earlier setup or command
        // request left.
        Moved m = WriteNow(t, data, a->value, a->value3 == kGPIBDabEnd);
        if (!(m.status & kGPIBStaErr) && a->value3 == kGPIBNLEnd) {
            static const uint8 kNewLine = '\n';
            WriteNow(t, &kNewLine, 1, true);
        }
        return Moves(a, t, m);
    }
    case kSbSendCmds:
        for (int32 i = 0; i < a->value; i++) Command(b, data[i]);
        return Reply(a, UnitStatus(t), a->value);
    case kSbReceive:
        if (!ValidAddress(address)) return Fail(a, UnitStatus(t), kGPIBErrArg);
        b.listeners = 0;
        b.talker = address & 0xFF;
        return receive(a->value3);
    // Reads from the talker already addressed; the termination sits in value2 because no address
    // is passed.
    case kSbRcvRespMsg: return receive(a->value2);
    default: return SysFail(ENOTTY);
    }
}

// Relies on the IEEE 488.2 codes forming one unbroken run, 0x6432 to 0x644E, with no traditional
// request among them.
bool Is4882(uint32 code) { return code >= kSbAllSpoll && code <= kSbWaitSRQ; }

bool IsTraditional(uint32 code) {
    switch (code) {
    case kSbDiag: case kSbTrg: case kSbClr: case kSbCmd: case kSbXtrc: case kSbRsp: case kSbRpp:
    case kSbBna: case kSbWait: case kSbOnl: case kSbRsv: case kSbGts: case kSbCac: case kSbPoke:
    case kSbSgnl: case kSbSre: case kSbRsc: case kSbRd: case kSbWrt: case kSbLoc: case kSbPct:
    case kSbSic: case kSbIst: case kSbPpc: case kSbLines: case kSbEot: case kSbPad: case kSbSad:
    case kSbDma: case kSbEos: case kSbTmo: case kSbLlo: case kSbLn: case kSbDev: case kSbFind:
    case kSbConfig: case kSbAsk: case kSbWrta: case kSbRda: case kSbCmda: case kSbStop:
    case kSbWrtKey: case kSbRdKey:
        return true;
    default: return false;
    }
}

// ---- The door ----

const Node *NodeAt(const char *path) {
    for (const Node &n : kNodes)
        if (strcmp(path, n.path) == 0) return &n;
    return nullptr;
}

int SimOpen(const char *path, int flags) {
    if (!path) return SysFail(EFAULT);
    const Node *node = NodeAt(path);
    if (!node) return SysFail(ENOENT);
    // Board and device nodes exist for stat only and are reached by a find through the driver's
    // descriptor.
    if (node->board >= 0) return SysFail(ENODEV);
    // Only the access mode is compared, so the back end's O_CLOEXEC does no harm.
    if ((flags & O_ACCMODE) != O_RDWR) return SysFail(EACCES);
    // No real descriptor: it means something only to this table's own calls, and repeated opens
    // share it.
    return kDriverFd;
}

int SimIoctl(int fd, unsigned long request, SbArg *arg) {
    if (fd != kDriverFd) return SysFail(EBADF);
    if (!arg) return SysFail(EFAULT);
    // Catches a caller built with another layout of the block before any other field is read.
    if (arg->size != int32(sizeof(SbArg))) return SysFail(EINVAL);
    const uint32 code = uint32(request);
    Sim &s = TheSim();
    std::lock_guard<std::mutex> hold(s.lock);
    if (Is4882(code)) return Ieee4882(s, code, arg);
    if (IsTraditional(code)) return Traditional(s, code, arg);
    return SysFail(ENOTTY);
}

// Boards, devices and pending transfers outlive a close; SimBoardReset is what clears them.
int SimClose(int fd) { return fd == kDriverFd ? 0 : SysFail(EBADF); }

int SimStat(const char *path, struct stat *st) {
    if (!path || !st) return SysFail(EFAULT);
    const Node *node = NodeAt(path);
    // Other paths get the system's answer, so a name outside the table behaves as it would without
    // the simulation.
    if (!node) return ::stat(path, st);
    *st = {};
    st->st_mode = S_IFCHR | 0666;
    // Find takes this number apart again with major and minor, which ties the two calls together.
    st->st_rdev = makedev(kMajor, node->minor);
    return 0;
}

// The instrument at pad of board, or null.
Instrument *Listed(Sim &s, int32 board, int32 pad) {
    // Checks board and pad before indexing, because these numbers come straight from callers of
    // the exported functions.
    if (board < 0 || board >= kNumBoards || !ValidPad(pad) || !s.boards[board].bus[pad].present) return nullptr;
    return &s.boards[board].bus[pad];
}

}  // namespace

const SbDoorTable kSimBoardDoor = {SimOpen, SimIoctl, SimClose, SimStat};

void SimBoardReset(void) {
    Sim &s = TheSim();
    std::lock_guard<std::mutex> hold(s.lock);
    // Open device descriptors stop resolving, and a pending transfer is forgotten without touching
    // its buffer.
    StartBoards(s);
}

MgErr SimBoardRequestService(int32 board, int32 pad, uint8 statusByte) {
    Sim &s = TheSim();
    std::lock_guard<std::mutex> hold(s.lock);
    Instrument *in = Listed(s, board, pad);
    if (!in) return mgErrArg;
    // Bit 0x40 is left out, as StatusByte derives it from requesting: 0x50 is stored as 0x10.
    in->statusByte = uint8(statusByte & ~0x40);
    in->requesting = true;
    return mgNoErr;
}

MgErr SimBoardSetDelay(int32 board, int32 pad, int32 ms) {
    Sim &s = TheSim();
    std::lock_guard<std::mutex> hold(s.lock);
    Instrument *in = Listed(s, board, pad);
    if (!in) return mgErrArg;
    // Every negative value becomes the one mark for never finishing. A transfer already pending
    // keeps the delay it started with.
    in->delayMs = ms < 0 ? -1 : ms;
    return mgNoErr;
}

MgErr SimBoardInstrument(int32 board, int32 pad, SimInstrumentState *state) {
    Sim &s = TheSim();
    std::lock_guard<std::mutex> hold(s.lock);
    Instrument *in = Listed(s, board, pad);
    if (!in || !state) return mgErrArg;
    // Taken under the lock, so the fields all belong to the same moment.
    state->lastMessage = in->lastMessage;
    state->answer = in->answer;
    state->triggers = in->triggers;
    state->clears = in->clears;
    state->remote = in->remote;
    state->lockout = in->lockout;
    state->ppollConfig = in->ppc;
    // Looking at the byte here leaves the service request standing, unlike a serial poll.
    state->statusByte = StatusByte(*in);
    return mgNoErr;
}
