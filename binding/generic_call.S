# void quillonGenericCall(const void* entry, const uint32_t* words, uint32_t count,
#                         uint32_t flags, GenericCallResult* result)     (cdecl)
#
# Calls a function whose signature is known only at run time: every argument
# is one 32-bit word, pushed last to first so that words[0] lies next to the
# return address. flags bit 0: the callee uses the C convention and the
# arguments are removed here; clear, the callee removes them (stdcall).
# flags bit 1: the result is a float on the x87 stack top.
# result: { eax, edx, st0 (float), stackDelta } at offsets 0, 4, 8, 12.

    .text
    .globl  _quillonGenericCall
    .def    _quillonGenericCall; .scl 2; .type 32; .endef
_quillonGenericCall:
    pushl   %ebp
    movl    %esp, %ebp              # ebp: our frame, survives the callee
    pushl   %ebx
    pushl   %esi
    pushl   %edi
    movl    12(%ebp), %esi          # esi: words
    movl    16(%ebp), %edi          # edi: count, kept for the clean-up

    # Leave the first argument word 16-byte aligned, as callers built with
    # SSE code may expect; ebx keeps ESP as it is before the pushes.
    leal    (,%edi,4), %eax
    movl    %esp, %ebx
    subl    %eax, %ebx
    andl    $-16, %ebx
    addl    %eax, %ebx
    movl    %ebx, %esp

    movl    %edi, %ecx              # push words[count-1] down to words[0]
    testl   %ecx, %ecx
    jz      2f
1:  pushl   -4(%esi,%ecx,4)
    decl    %ecx
    jnz     1b

2:  call    *8(%ebp)

    testl   $1, 20(%ebp)
    jz      3f
    leal    (%esp,%edi,4), %esp     # C convention: the caller removes the words

3:  movl    24(%ebp), %ecx
    movl    %eax, 0(%ecx)
    movl    %edx, 4(%ecx)
    movl    %esp, %eax
    subl    %ebx, %eax
    movl    %eax, 12(%ecx)          # 0 when callee and binding agree on the convention
    testl   $2, 20(%ebp)
    jz      4f
    fstps   8(%ecx)                 # only a float result may be popped: the stack is empty otherwise

4:  leal    -12(%ebp), %esp         # ESP from the frame, whatever the callee removed
    popl    %edi
    popl    %esi
    popl    %ebx
    popl    %ebp
    ret
