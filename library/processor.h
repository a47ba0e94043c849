// Which processor the program runs on, and whether it has MMX.
#pragma once

#include <cstdint>

extern uint8_t ProcessorFamily;  // 0 before Detect_MMX

// How the processor is asked; tests put older processors here.
struct ProcessorProbe {
    // Whether bit (18 alignment check, 21 CPUID present) of the flags register can be flipped.
    bool (*Flag_Flips)(int32_t bit);
    // CPUID: eax, ebx, ecx, edx of a leaf.
    void (*Cpuid)(uint32_t leaf, uint32_t registers[4]);
};
extern ProcessorProbe Processor_Probe;
ProcessorProbe Host_Processor_Probe();

// 1 when the processor has MMX; sets ProcessorFamily.
int32_t Detect_MMX();

// The wide shape copies use no MMX registers, so there is no state to empty.
inline void Clear_MMX_State() {}
