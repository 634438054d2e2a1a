#pragma once

#include <string>

// In the program, the calls of net.h go to the internet module (libcurl, its TLS library and the
// desktop's proxy settings, in a shared object of their own), which is loaded on a thread of its
// own while the window comes up, so that the window's first paint waits for none of it.
//
// The module is loaded once, by loadModuleInBackground() or, at the latest, by the first call of
// net.h that needs it, which waits for it. openSession() before the load does not need it: the
// session gets a handle of its own, and the module's session behind it is opened on first use. When it cannot be loaded, every call fails with
// Error::internalError and the reason is written once to the standard error. GlobalInit's
// destructor waits for a load under way and ends the module's use; the module itself stays mapped
// until the process ends, as the TLS library expects.
namespace platform::net {

/// Where the module lies; set before any other call of this layer.
void setModulePath(std::string path);

/// Starts loading the module on a thread of its own, and, once it is loaded, the work that the
/// first exchange would otherwise do. Returns at once; a second call does nothing.
void loadModuleInBackground();

/// Whether the module is loaded and ready; false while it loads and when it failed.
bool moduleLoaded();

} // namespace platform::net
