// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/module/module.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::module {

namespace {

struct ModuleClose
{
    void operator()(void *handle) const noexcept { dlclose(handle); }
};
using ModuleHandle = std::unique_ptr<void, ModuleClose>;

// The modules loaded and the objects their entries made. The handles are closed when the
// process's statics go, but each module was opened with RTLD_NODELETE, so it stays mapped to the
// very end: windows it made, Qt's type registry and the sanitizers' reports may point into it
// until then.
struct Loaded
{
    std::mutex mutex;
    std::map<std::string, void *> objects;
    std::vector<ModuleHandle> handles;
    std::string testFolder;
};

Loaded &loaded()
{
    static Loaded instance;
    return instance;
}

// The folder of the running program, from the kernel's own link to it (which names the file
// itself, past any symbolic link it was started through); empty when it cannot be read.
std::string programFolder()
{
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool isFile(const std::string &path)
{
    struct stat status{};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string joined(const std::vector<std::string> &folders)
{
    std::string text;
    for (const std::string &folder : folders)
        text += (text.empty() ? "" : ", ") + folder;
    return text;
}

} // namespace

std::vector<std::string> moduleFolders()
{
    {
        Loaded &state = loaded();
        std::lock_guard lock(state.mutex);
        if (!state.testFolder.empty())
            return {state.testFolder};
    }
    const std::string program = programFolder();
    if (program.empty())
        return {};
    std::vector<std::string> folders{std::filesystem::path(program + "/" SELVORAN_MODULE_DIR).lexically_normal()};
    // The build tree's programs find the modules where the build puts them; an installed copy
    // never looks back into the tree it was built in.
    const std::string build = SELVORAN_BUILD_DIR;
    if (program.starts_with(build + "/"))
        folders.push_back(SELVORAN_BUILD_MODULE_DIR);
    return folders;
}

void *moduleObject(const std::string &file, const char *entry, void *(*make)(void *symbol), std::string &reason)
{
    const std::vector<std::string> folders = moduleFolders();
    Loaded &state = loaded();
    std::lock_guard lock(state.mutex);
    if (const auto known = state.objects.find(file); known != state.objects.end())
        return known->second;

    std::string path;
    for (const std::string &folder : folders) {
        if (isFile(folder + "/" + file)) {
            path = folder + "/" + file;
            break;
        }
    }
    if (path.empty()) {
        reason = file + " bulunamadı: " + (folders.empty() ? std::string("programın klasörü okunamadı") : joined(folders));
        return nullptr;
    }
    // Every symbol bound now: a module that does not fit this program fails here, with the
    // loader's words, instead of in the middle of a command.
    ModuleHandle handle(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
    if (!handle) {
        const char *error = ::dlerror();
        reason = error != nullptr ? error : path;
        return nullptr;
    }
    void *symbol = ::dlsym(handle.get(), entry);
    if (symbol == nullptr) {
        reason = path + ": " + entry + " yok";
        return nullptr;
    }
    void *object = make(symbol);
    if (object == nullptr) {
        reason = path + ": " + entry + " bir nesne vermedi";
        return nullptr;
    }
    state.handles.push_back(std::move(handle));
    state.objects.emplace(file, object);
    return object;
}

void setFolderForTesting(std::string folder)
{
    Loaded &state = loaded();
    std::lock_guard lock(state.mutex);
    state.testFolder = std::move(folder);
}

void provideForTesting(const std::string &file, void *object)
{
    Loaded &state = loaded();
    std::lock_guard lock(state.mutex);
    if (object != nullptr)
        state.objects[file] = object;
    else
        state.objects.erase(file);
}

} // namespace platform::module
