#pragma once
// Shared libraries the programs bind by file name at start-up.

namespace shell {

// Opens the library through the loader's own search, then from the program
// folder, where it ships also when the loader's search misses it. Null when
// neither finds it.
void* OpenNamedLibrary(const char* fileName);
// Closes a library OpenNamedLibrary opened and nulls the handle; a null
// handle is left as it is.
void CloseNamedLibrary(void*& module);
// Address of an exported name; null when the library lacks it.
void* NamedLibraryEntry(void* module, const char* name);

// Binds entry to the exported name: false, with entry null, when it is missing.
template <typename Entry>
bool ResolveEntry(void* module, Entry& entry, const char* name) {
  entry = reinterpret_cast<Entry>(NamedLibraryEntry(module, name));
  return entry != nullptr;
}

}  // namespace shell
