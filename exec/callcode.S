// The doors between the engine and compiled clump code on x86-64: CallCode
// enters code with the data-space register (r15) loaded, Skidoodle is the
// code's way back into the data space's C routine, and CurrentCodeDataSpace
// lets a run-time routine read the register. Declared in exec/execloop.h.

// Byte offset of the C-routine slot (procs.cRoutine) in the DataSpace header;
// exec/execloop.cpp checks it against the struct with a static_assert.
#define DS_CROUTINE_OFFSET 184

        .text

// QBCodeAddr CallCode(QBCodeAddr entry /*rdi*/, DataSpace *ds /*rsi*/,
//                     QE *qe /*rdx*/, intptr_t a4 /*rcx*/, intptr_t a5 /*r8*/,
//                     intptr_t a6 /*r9*/)
// Saves every callee-saved register, so that code which does not keep the
// ABI's promises for them cannot corrupt the engine, loads r15 with ds and
// calls entry(qe, a4, a5, a6). Returns what the code returns.
        .globl  CallCode
        .type   CallCode, @function
        .p2align 4
CallCode:
        .cfi_startproc
        endbr64
        // The frame is addressed through rsp only: code that breaks the ABI
        // may change rbp, but it has to return with rsp as it found it.
        pushq   %rbp
        .cfi_def_cfa_offset 16
        .cfi_offset %rbp, -16
        pushq   %rbx
        .cfi_def_cfa_offset 24
        .cfi_offset %rbx, -24
        pushq   %r12
        .cfi_def_cfa_offset 32
        .cfi_offset %r12, -32
        pushq   %r13
        .cfi_def_cfa_offset 40
        .cfi_offset %r13, -40
        pushq   %r14
        .cfi_def_cfa_offset 48
        .cfi_offset %r14, -48
        pushq   %r15
        .cfi_def_cfa_offset 56
        .cfi_offset %r15, -56
        subq    $8, %rsp                // keeps the stack 16-byte aligned at the call
        .cfi_def_cfa_offset 64
        movq    %rdi, %rax
        movq    %rsi, %r15
        movq    %rdx, %rdi
        movq    %rcx, %rsi
        movq    %r8, %rdx
        movq    %r9, %rcx
        call    *%rax
        addq    $8, %rsp
        .cfi_def_cfa_offset 56
        popq    %r15
        .cfi_def_cfa_offset 48
        popq    %r14
        .cfi_def_cfa_offset 40
        popq    %r13
        .cfi_def_cfa_offset 32
        popq    %r12
        .cfi_def_cfa_offset 24
        popq    %rbx
        .cfi_def_cfa_offset 16
        popq    %rbp
        .cfi_def_cfa_offset 8
        ret
        .cfi_endproc
        .size   CallCode, .-CallCode

// QBCodeAddr Skidoodle(QE *qe /*rdi*/)
// Calls r15->procs.cRoutine(r15, qe) and returns its result, with r15 kept
// for the code that called (or tail-called) it.
        .globl  Skidoodle
        .type   Skidoodle, @function
        .p2align 4
Skidoodle:
        .cfi_startproc
        endbr64
        pushq   %r15                    // also aligns the stack for the call
        .cfi_def_cfa_offset 16
        .cfi_offset %r15, -16
        movq    %rdi, %rsi
        movq    %r15, %rdi
        call    *DS_CROUTINE_OFFSET(%r15)
        popq    %r15
        .cfi_restore %r15
        .cfi_def_cfa_offset 8
        ret
        .cfi_endproc
        .size   Skidoodle, .-Skidoodle

// DataSpace *CurrentCodeDataSpace(void): the data-space register as it is at
// the call.
        .globl  CurrentCodeDataSpace
        .type   CurrentCodeDataSpace, @function
        .p2align 4
CurrentCodeDataSpace:
        .cfi_startproc
        endbr64
        movq    %r15, %rax
        ret
        .cfi_endproc
        .size   CurrentCodeDataSpace, .-CurrentCodeDataSpace

        .section .note.GNU-stack, "", @progbits
