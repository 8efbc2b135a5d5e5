#pragma once

#include <cstdint>

// Instruction-set level of the running x86-64 CPU, 0 to 9:
//   1 x87/CMOV/MMX/FXSAVE/SSE, 2 SSE2, 3 SSE3, 4 SSSE3, 5 SSE4.1,
//   6 SSE4.2 + POPCNT, 7 AVX (enabled by the OS), 8 AVX2, 9 AVX-512F (enabled by the OS).
// The level is detected once and cached; the feature flags query CPUID on every call.
class TWLCPUDetect
{
public:
    // The CPUID and XGETBV words that decide the level.
    struct Registers
    {
        uint32_t maxLeaf = 0;      // leaf 0 EAX
        uint32_t leaf1Ecx = 0;
        uint32_t leaf1Edx = 0;
        uint32_t leaf7Ebx = 0;     // leaf 7 sub-leaf 0; 0 when maxLeaf < 7
        uint32_t leafDEax = 0;     // leaf 0xD sub-leaf 0; 0 when maxLeaf < 0xD
        uint64_t xcr0 = 0;         // XGETBV(0); 0 when the OS has not set OSXSAVE
    };

    static int instrset_detect();
    static bool hasFMA3();
    static bool hasFMA4();
    static bool hasXOP();

    // The level a CPU with these registers reaches: each test in turn, the
    // first that fails ends detection with the level reached so far. Beyond
    // the CPUID feature bits, AVX needs the OS to save the SSE and AVX state
    // (XCR0 bits 1, 2) and level 9 needs AVX-512F itself (leaf 7 EBX bit 16)
    // with the opmask and ZMM state saved by the OS (XCR0 bits 5, 6, 7):
    // otherwise the first wide instruction would fault.
    static int levelFor(const Registers& r);

    static Registers readRegisters();
};
