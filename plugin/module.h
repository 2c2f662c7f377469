// The state that the whole library shares, and its start-up and shut-down.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/operating_system.h"

namespace imx {

inline void* g_moduleHandle = nullptr;

// Atomic, since a component starts the module by itself on whichever thread creates it.
inline std::atomic<bool> g_moduleStarted = false;      // formats may be negotiated
inline std::atomic<bool> g_codecLibraryReady = false;  // engines may be made and run

// Both return 0 for success, and may be repeated.
uint32_t ModuleStartup();
uint32_t InitializeCodecLibrary();

void ModuleShutdown();
void TerminateCodecLibrary();

// Each is false for a null section.
bool IsCriticalSectionInitialized(const os::CriticalSection* section);
bool SafeInitializeCriticalSection(os::CriticalSection* section);
bool SafeDeleteCriticalSection(os::CriticalSection* section);
bool LockCriticalSection(os::CriticalSection* section);
bool UnlockCriticalSection(os::CriticalSection* section);

}  // namespace imx
