#include "host/plugin_library.h"

#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace imx {
namespace {

#ifdef _WIN32

void* Open(const std::filesystem::path& path) {
  if (const HMODULE module = LoadLibraryW(path.c_str())) return module;
  const DWORD error = GetLastError();
  throw std::runtime_error("cannot load " + path.string() + ": error " + std::to_string(error));
}

void Close(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

void* Lookup(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

std::filesystem::path ProgramPath() {
  constexpr DWORD kLongestPath = 32768;
  std::wstring path(kLongestPath, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), kLongestPath));
  return path;
}

#else

void* Open(const std::filesystem::path& path) {
  if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
  throw std::runtime_error(std::string("cannot load ") + dlerror());
}

void Close(void* handle) { dlclose(handle); }

void* Lookup(void* handle, const char* name) { return dlsym(handle, name); }

std::filesystem::path ProgramPath() { return std::filesystem::read_symlink("/proc/self/exe"); }

#endif

}  // namespace

std::filesystem::path ProgramFolder() { return ProgramPath().parent_path(); }

PluginLibrary::PluginLibrary(const std::filesystem::path& path) : handle(Open(path), Close) {
  const auto find = [&]<class Function>(Function*& entry, const char* name) {
    entry = reinterpret_cast<Function*>(Export(name));
    if (entry == nullptr) throw std::runtime_error(path.string() + " does not export " + name);
  };
  find(entries.registerPlugin, "QJX2RegisterPlugin");
  find(entries.registerComponent, "QJX2RegisterComponent");
  find(entries.startup, "QJX2Startup");
  find(entries.getClassFactory, "QJX2GetClassFactory");
  find(entries.canUnloadNow, "QJX2CanUnloadNow");
  find(entries.shutdown, "QJX2Shutdown");
}

void* PluginLibrary::Export(const char* name) const { return Lookup(handle.get(), name); }

}  // namespace imx
