/* A relocatable module whose data holds one field of each relocation type
 * the loader applies by value, each emitted explicitly. The symbol AbsValue
 * is absolute; the tests rewrite its value to see which values fit. Layout
 * after QBSBMain (offsets from it): 8 the 64-bit address of QBSBHead, 16 its
 * 64-bit distance, 24 its 32-bit distance, 28 AbsValue as 32 bits, 32
 * AbsValue as signed 32 bits. */
        .globl AbsValue
        .set AbsValue, 0x1234

        .text
Entry:  ret

        .data
        .balign 8
        .globl QBSBHead
QBSBHead:
        .quad 0, 0, 0x43494E20, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0
        .globl QBSBMain
QBSBMain:
        .quad Entry
Fields:
        .reloc Fields, R_X86_64_64, QBSBHead
        .quad 0
        .reloc Fields + 8, R_X86_64_PC64, QBSBHead
        .quad 0
        .reloc Fields + 16, R_X86_64_PC32, QBSBHead
        .long 0
        .reloc Fields + 20, R_X86_64_32, AbsValue
        .long 0
        .reloc Fields + 24, R_X86_64_32S, AbsValue
        .long 0
        .section .note.GNU-stack,"",@progbits
