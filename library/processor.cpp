/*
 * Finds the processor's family and whether it has MMX, asking through the replaceable function
 * pointers in Processor_Probe, so that Detect_MMX runs the same way on real and on substituted
 * answers.
 */
#include "library/processor.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

uint8_t ProcessorFamily = 0;

namespace {

// Every processor that runs a 64-bit program has both flags and CPUID.
bool Host_Flag_Flips(int32_t)
{
#if defined(__x86_64__) || defined(__i386__)
    return true;
#else
    return false;
#endif
}

void Host_Cpuid(uint32_t leaf, uint32_t registers[4])
{
    // Cleared first, so that a build for another processor type answers with zeros.
    registers[0] = registers[1] = registers[2] = registers[3] = 0;
#if defined(__x86_64__) || defined(__i386__)
    __cpuid(leaf, registers[0], registers[1], registers[2], registers[3]);
#else
    (void)leaf;
#endif
}

}  // namespace

ProcessorProbe Host_Processor_Probe()
{
    return {Host_Flag_Flips, Host_Cpuid};
}

ProcessorProbe Processor_Probe = Host_Processor_Probe();

int32_t Detect_MMX()
{
    uint32_t registers[4] = {};
    uint8_t family = 4;
    bool leaf1 = false;
    // Bit 18 fixed means family 3; bit 21 fixed, or no leaf 1, leaves it at 4.
    if (!Processor_Probe.Flag_Flips(18)) {
        family = 3;
    } else if (Processor_Probe.Flag_Flips(21)) {
        Processor_Probe.Cpuid(0, registers);
        if (registers[0] >= 1) {
            Processor_Probe.Cpuid(1, registers);
            // Bits 8 to 11 only: 0x0543 gives 5.
            family = uint8_t((registers[0] >> 8) & 0x0F);
            leaf1 = true;
        }
    }
    ProcessorFamily = family;
    return family >= 5 && leaf1 && (registers[3] & (1u << 23)) ? 1 : 0;
}
