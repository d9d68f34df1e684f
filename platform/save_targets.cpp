// Deciding how a save writes into what the user named, and clearing up after killed saves.
#include "platform/save_targets.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace virn {

namespace {

constexpr int maxLinkHops = 40;  // as the kernel's own limit on links in a path

void splitPath(const std::string& path, std::string& folder, std::string& base) {
    std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    base = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name with every symbolic link of its last component followed; a dangling link leads to the
// file it names, which the save then creates. False for a loop or an unreadable link.
bool followLinks(const std::string& name, std::string& path, int& error) {
    path = name;
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        // The kernel's links to open files (/dev/stdout leads to /proc/self/fd/1) may name a pipe
        // or socket that has no path: such a link is opened as it is.
        if (path.rfind("/proc/", 0) == 0) return true;
        char link[4096];
        ssize_t length = ::readlink(path.c_str(), link, sizeof link);
        if (length <= 0 || std::size_t(length) >= sizeof link) {
            error = length < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        std::string to(link, std::size_t(length));
        std::string folder, base;
        splitPath(path, folder, base);
        path = to[0] == '/' ? to : folder + to;
    }
    error = ELOOP;
    return false;
}

bool folderTakesNewFiles(const std::string& folder) {
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

SaveWay wayForExisting(const SaveTarget& target, int& error) {
    if (S_ISDIR(target.info.st_mode)) {
        error = EISDIR;
        return SaveWay::refused;
    }
    if (::access(target.path.c_str(), W_OK) != 0) {
        error = errno;
        return SaveWay::refused;
    }
    if (!S_ISREG(target.info.st_mode)) return SaveWay::stream;
    // An open file reached through /proc has no folder to put a new file in.
    const bool kernelLink = target.path.rfind("/proc/", 0) == 0;
    if (target.info.st_nlink > 1 || kernelLink || !folderTakesNewFiles(target.folder)) return SaveWay::inPlace;
    return SaveWay::replace;
}

// The process number in a temporary file's name (".BASE.PID.SERIAL.tmp"), or 0 when the name is
// not one of ours.
long temporaryOwner(const std::string& name) {
    const std::string suffix = ".tmp";
    if (name.size() < 8 || name[0] != '.' || name.compare(name.size() - 4, 4, suffix) != 0) return 0;
    std::size_t serialDot = name.rfind('.', name.size() - 5);
    if (serialDot == std::string::npos || serialDot == 0) return 0;
    std::size_t pidDot = name.rfind('.', serialDot - 1);
    if (pidDot == std::string::npos || pidDot == 0) return 0;
    auto digitsOnly = [&name](std::size_t from, std::size_t to) {
        if (from >= to) return false;
        for (std::size_t i = from; i < to; ++i)
            if (name[i] < '0' || name[i] > '9') return false;
        return true;
    };
    if (!digitsOnly(pidDot + 1, serialDot) || !digitsOnly(serialDot + 1, name.size() - 4)) return 0;
    return std::strtol(name.c_str() + pidDot + 1, nullptr, 10);
}

}  // namespace

SaveTarget inspectSaveTarget(const std::string& name) {
    SaveTarget target;
    if (!followLinks(name, target.path, target.error)) return target;
    splitPath(target.path, target.folder, target.base);
    if (::stat(target.path.c_str(), &target.info) == 0) {
        target.exists = true;
        target.way = wayForExisting(target, target.error);
    } else if (errno == ENOENT) {
        target.way = SaveWay::replace;
    } else {
        target.error = errno;
    }
    return target;
}

std::string temporaryName(const std::string& folder, const std::string& base, unsigned serial) {
    return folder + "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(serial) + ".tmp";
}

void removeStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        long owner = temporaryOwner(entry->d_name);
        if (owner <= 0 || owner == long(::getpid())) continue;
        if (::kill(pid_t(owner), 0) != 0 && errno == ESRCH) ::unlink((folder + entry->d_name).c_str());
    }
    ::closedir(dir);
}

}  // namespace virn
