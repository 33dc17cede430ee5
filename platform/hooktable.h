// Tables of hooks declared from one member list. A lower layer that needs
// services of a higher one lists the members once, and the struct, its
// defaults and the registration that takes a caller's set members all come
// from that list, so a member cannot be added in one place and forgotten in
// another. Used by the hook and service tables of every layer.
//
// A list names each member with its return type and parameter list:
//
//     #define QB_PANEL_SERVICES(X) X(void, endTextEdit, (UHandle panel))
//         X(int32, openFrontPanel, (UHandle vi))
//
// (every line of a list but its last ends in a backslash). A comment inside
// a list is a /* */ comment: a // comment would take the backslash, and with
// it the next line, into itself.
//
// The header declares the table with QB_HOOK_STRUCT(PanelServices,
// QB_PANEL_SERVICES) and its routines with QB_HOOK_DECLARE; the source
// writes each default as a routine of the member's own name inside a
// namespace (or a constexpr pointer of that name to an existing routine) and
// then defines the table with QB_HOOK_DEFINE.
//
// Every table so defined also enters the program's list of hook tables
// (HookTablesFirst) before main runs: its name, the table in force, its
// defaults and its members by name and place, so that a check of the
// program's registrations reaches every table it links, also one added
// later.
#pragma once

#include <cstddef>

#define QB_HOOK_MEMBER_(ret, name, params) ret(*name) params;
#define QB_HOOK_NAME_(ret, name, params) #name,
#define QB_HOOK_OFFSET_(ret, name, params) offsetof(T, name),
#define QB_HOOK_DEFAULT_(ret, name, params) name,
#define QB_HOOK_TAKE_(ret, name, params) \
    if (from.name) to.name = from.name;

// The struct of a table: one pointer member per entry of the list.
#define QB_HOOK_STRUCT(Table, LIST) \
    struct Table {                  \
        LIST(QB_HOOK_MEMBER_)       \
    }

// One table of the program's list: every member is a pointer to a routine,
// read as a number from its place in the table in force or in the defaults.
struct HookTableInfo {
    const char *name;            // the struct's name
    void *inForce;               // g<Table>
    const void *defaults;
    size_t size;                 // of the struct
    const char *const *members;  // the members' names, in list order
    const size_t *offsets;       // each member's place in the struct
    size_t count;
    const HookTableInfo *next;
};

inline constinit const HookTableInfo *gHookTablesFirst = nullptr;

// Puts a table at the head of the list; made by QB_HOOK_DEFINE_NAMED while
// the program's static data is set up, before any thread but the first runs.
struct HookTableEntry {
    explicit HookTableEntry(HookTableInfo *info) {
        info->next = gHookTablesFirst;
        gHookTablesFirst = info;
    }
};

// The first table of the list (null when the program links none); each
// table's next is the one after it.
inline const HookTableInfo *HookTablesFirst() { return gHookTablesFirst; }

// Declares the table in force (read it, never write it), the registration,
// which sets the non-null members of a table over the ones in force and
// returns the whole table in force before, the restoring of such a table,
// and the defaults: g<Table>, <Prefix>SetHooks, <Prefix>RestoreHooks and
// <Prefix>DefaultHooks.
#define QB_HOOK_DECLARE(Table, Prefix) \
    QB_HOOK_DECLARE_NAMED(Table, Prefix##SetHooks, Prefix##RestoreHooks, Prefix##DefaultHooks)

// Defines what QB_HOOK_DECLARE declared, at file scope after the namespace
// Ns that holds each member's default routine under the member's own name.
// Registration happens at start-up, before the threads that read the table
// run.
#define QB_HOOK_DEFINE(Table, Prefix, LIST, Ns)                                          \
    QB_HOOK_DEFINE_NAMED(Table, Prefix##SetHooks, Prefix##RestoreHooks, Prefix##DefaultHooks, \
                         LIST, Ns)

// The same for a table whose three routines have names of their own (kept
// from before the table was declared from a list): Set registers, Restore
// puts back, Default gives the defaults.
#define QB_HOOK_DECLARE_NAMED(Table, Set, Restore, Default) \
    extern Table g##Table;                                  \
    Table Set(const Table &hooks);                          \
    void Restore(const Table &saved);                       \
    const Table &Default()

#define QB_HOOK_DEFINE_NAMED(Table, Set, Restore, Default, LIST, Ns) \
    namespace Ns {                                                   \
    constexpr Table kDefault##Table = {LIST(QB_HOOK_DEFAULT_)};      \
    }                                                                \
    Table g##Table = Ns::kDefault##Table;                            \
    const Table &Default() { return Ns::kDefault##Table; }           \
    Table Set(const Table &from) {                                   \
        Table before = g##Table;                                     \
        Table &to = g##Table;                                        \
        LIST(QB_HOOK_TAKE_)                                          \
        return before;                                               \
    }                                                                \
    void Restore(const Table &saved) { g##Table = saved; }          \
    namespace qb_hook_table_##Table {                                \
    using T = Table;                                                 \
    constexpr const char *kMembers[] = {LIST(QB_HOOK_NAME_)};        \
    constexpr size_t kOffsets[] = {LIST(QB_HOOK_OFFSET_)};           \
    HookTableInfo gInfo = {#Table,   &g##Table, &Ns::kDefault##Table, \
                           sizeof(T), kMembers, kOffsets,            \
                           sizeof kMembers / sizeof *kMembers, nullptr}; \
    const HookTableEntry kEntry{&gInfo};                             \
    }
