// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The parts of the program that the first rows do not need (the history window with its chart
// library, the workbook writer with libxlsxwriter) are shared modules loaded when they are first
// used. Each module exports one extern "C" function that returns its object, an implementation of
// an interface the program defines; the program never links the module's libraries itself.
//
// A module is looked for in fixed folders only, by absolute path: the one installed beside the
// program (its folder, then SELVORAN_MODULE_DIR, as the build set it, from /proc/self/exe), then,
// for a program that lies in the build tree, the build's own module folder. Never the working
// folder, the library search path or a folder any variable names: whoever can set the
// environment must not choose the code the program runs.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/exception.h"

namespace platform::module {

/// The folders modules are looked for in, in order, as absolute paths.
std::vector<std::string> moduleFolders();

/// Loads the module file `file` (a bare file name) from the first of moduleFolders() that has it,
/// on first use, with every symbol bound at once, and calls its entry function `entry` through
/// `make` (which casts it to its type and calls it). Returns what the entry returned: the module's
/// object, the same on every later call. The module is kept for the process's life. Null when the
/// module cannot be loaded, with `reason` saying why, in Turkish and naming the file; a later call
/// tries again. Safe from any thread.
void *moduleObject(const std::string &file, const char *entry, void *(*make)(void *symbol), std::string &reason);

/// The object of the module `file`, made by its extern "C" function `entry` (`Interface *()`).
/// Raises platform::Exception "`what`: modül yüklenemedi (reason)" when the module cannot be
/// loaded; nothing else of the program is touched, so the caller's error display says it and the
/// program goes on.
template <class Interface>
Interface &load(const char *file, const char *entry, std::string_view what)
{
    std::string reason;
    void *object = moduleObject(
        file, entry,
        [](void *symbol) -> void * {
            // dlsym hands every symbol over as a data pointer; POSIX makes the conversion back to
            // the function's own type well defined.
            return static_cast<void *>(reinterpret_cast<Interface *(*)()>(symbol)());
        },
        reason);
    if (object == nullptr)
        throw Exception(std::string(what) + ": modül yüklenemedi (" + reason + ")");
    return *static_cast<Interface *>(object);
}

/// Test-only: modules are looked for in `folder` alone; an empty folder gives the program's own
/// folders back. A module loaded before stays loaded.
void setFolderForTesting(std::string folder);

/// Test-only: `object` answers for the module `file` instead of loading it, for tests that link
/// the module's code themselves and look at its classes; null takes the stand-in back.
void provideForTesting(const std::string &file, void *object);

} // namespace platform::module
