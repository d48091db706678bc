/*
 * Loads shared libraries by file name, first by dlopen's own search, then from ProgramFolder(),
 * and looks up their symbols; a null handle yields null.
 */
#include "platform/shell/NamedLibrary.h"

#include <dlfcn.h>

#include <string>

#include "platform/shell/ShellFolders.h"

namespace shell {

void* OpenNamedLibrary(const char* fileName) {
  // RTLD_NOW resolves every symbol at load, so a missing one fails the open rather than a later
  // call.
  constexpr int kMode = RTLD_NOW | RTLD_LOCAL;
  if (void* module = dlopen(fileName, kMode)) return module;
  return dlopen((ProgramFolder() + fileName).c_str(), kMode);
}

void CloseNamedLibrary(void*& module) {
  if (module) dlclose(module);
  module = nullptr;
}

void* NamedLibraryEntry(void* module, const char* name) {
  return module ? dlsym(module, name) : nullptr;
}

}  // namespace shell
