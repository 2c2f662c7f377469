// The few Windows kernel calls that the plug-in makes, with stand-ins for other systems.
#pragma once

#include <array>
#include <cstdint>

namespace imx::os {

// A recursive lock. Its bytes are all zero before initialisation and after deletion, and at no
// time in between.
struct CriticalSection {
  alignas(8) std::array<uint8_t, 40> bytes{};
};

void InitializeCriticalSection(CriticalSection& section);
void DeleteCriticalSection(CriticalSection& section);
void EnterCriticalSection(CriticalSection& section);
void LeaveCriticalSection(CriticalSection& section);

void DisableThreadLibraryCalls(void* module);

// Without a debugger's console, the text goes to standard error.
void OutputDebugStringA(const char* text);

}  // namespace imx::os
