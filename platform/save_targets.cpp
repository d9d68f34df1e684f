// Finding what a save writes into the way the kernel lets the user reach it, naming the save's own
// temporary files, and removing them when a signal ends the process part-way.
#include "platform/save_targets.h"

#include <fcntl.h>
#include <signal.h>
#if defined(__linux__)
#include <sys/random.h>
#endif
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "platform/file_ops.h"

namespace virn {

namespace {

void splitPath(const std::string& path, std::string& folder, std::string& base) {
    std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    base = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Names that lead to a file the process already has open: the file has no folder of its own for
// the save to work in, so it is written as it is.
bool namesOpenFile(const std::string& name) {
    return name.rfind("/proc/", 0) == 0 || name.rfind("/dev/fd/", 0) == 0 || name == "/dev/stdout" ||
           name == "/dev/stderr" || name == "/dev/stdin";
}

// Where the opened file is: the kernel's own record of its path, or the name itself when that
// names the file without links. False when neither is known.
bool pathOfOpened(int fd, const std::string& name, std::string& path) {
    char link[4096];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(self.c_str(), link, sizeof link);
    if (length > 0 && std::size_t(length) < sizeof link && link[0] == '/') {
        path.assign(link, std::size_t(length));
        return true;
    }
    struct stat info {};
    path = name;
    return ::lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A sticky folder (such as /tmp) lets only the owner of a file, or of the folder, replace it.
bool replaceable(int folder, const struct stat& file) {
    struct stat info {};
    const uid_t self = ::geteuid();
    if (::fstat(folder, &info) != 0 || !(info.st_mode & S_ISVTX) || self == 0) return true;
    return file.st_uid == self || info.st_uid == self;
}

// The folder of the opened regular file and its name there, checked to hold that very file; a
// file that cannot be found so, or may not be replaced there, is rewritten in place.
void findFolder(SaveTarget& target, const std::string& name) {
    std::string path, folder;
    if (namesOpenFile(name) || target.info.st_nlink > 1 || !pathOfOpened(target.fd, name, path)) return;
    splitPath(path, folder, target.base);
    target.folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat there {};
    if (target.folder >= 0 && !target.base.empty() &&
        ::fstatat(target.folder, target.base.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        there.st_dev == target.info.st_dev && there.st_ino == target.info.st_ino && replaceable(target.folder, there)) {
        target.way = SaveWay::replace;
        return;
    }
    if (target.folder >= 0) ::close(target.folder);
    target.folder = -1;
}

SaveTarget inspectOpened(const std::string& name, int fd, bool created) {
    SaveTarget target;
    target.fd = fd;
    target.exists = true;
    target.created = created;
    if (::fstat(fd, &target.info) != 0) {
        target.error = errno;
        target.way = SaveWay::refused;
        return target;
    }
    if (!S_ISREG(target.info.st_mode)) {
        // Opened without waiting for a reader; the writes then wait as usual.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        target.way = SaveWay::stream;
        return target;
    }
    target.way = SaveWay::inPlace;
    findFolder(target, name);
    return target;
}

// A name that leads to nothing: a link to a missing file has it made by the kernel, following the
// link as it would for any program of this user; a plain missing name is made in its folder.
SaveTarget openMissing(const std::string& name) {
    SaveTarget target;
    struct stat info {};
    if (::lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        const int flags = O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
        const int fd = fileOps().openat(AT_FDCWD, name.c_str(), flags, 0666);
        if (fd >= 0) return inspectOpened(name, fd, true);
        target.error = errno;
        return target;
    }
    std::string folder;
    splitPath(name, folder, target.base);
    if (target.base.empty()) {
        target.error = EISDIR;
        return target;
    }
    target.folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (target.folder < 0) target.error = errno;
    else target.way = SaveWay::replace;
    return target;
}

// ---- The temporary files of saves in progress, for the signals that end the process ----------

struct LiveTemporary {
    std::atomic<int> folder{-1};  // -1 free, -2 being filled in
    char name[32] = {};
};
LiveTemporary liveTemporaries[maxLiveTemporaries];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void removeAndEnd(int signal) {
    removeLiveTemporaries();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);  // delivered, and fatal, once this handler returns
}

// A signal that would end the process at once first removes the temporary files. A program that
// handles the signal itself keeps its handler: it goes on, and the save removes its own file.
void watchEndingSignals() {
    for (int signal : endingSignals) {
        struct sigaction now {};
        if (sigaction(signal, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) continue;
        struct sigaction remover {};
        remover.sa_handler = removeAndEnd;
        sigemptyset(&remover.sa_mask);
        for (int other : endingSignals) sigaddset(&remover.sa_mask, other);
        sigaction(signal, &remover, nullptr);
    }
}

}  // namespace

SaveTarget openSaveTarget(const std::string& name) {
    const int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    const int fd = fileOps().openat(AT_FDCWD, name.c_str(), flags, 0);
    if (fd >= 0) return inspectOpened(name, fd, false);
    if (errno == ENOENT) return openMissing(name);
    SaveTarget target;
    target.error = errno;
    return target;
}

void closeSaveTarget(SaveTarget& target) {
    const int error = errno;
    if (target.fd >= 0) ::close(target.fd);
    if (target.folder >= 0) ::close(target.folder);
    target.fd = target.folder = -1;
    errno = error;
}

std::string temporaryName() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<unsigned long long> serial{0};
    unsigned char random[10] = {};
#if defined(__linux__)
    const bool drawn = getrandom(random, sizeof random, GRND_NONBLOCK) == ssize_t(sizeof random);
#else
    const bool drawn = getentropy(random, sizeof random) == 0;
#endif
    if (!drawn) {
        // Without the kernel's random bytes, the process, the time and a count tell saves apart.
        unsigned long long mix = std::chrono::steady_clock::now().time_since_epoch().count() ^
                                 (static_cast<unsigned long long>(::getpid()) << 40) ^ (serial++ * 0x9E3779B97F4A7C15ull);
        for (unsigned char& r : random) r = static_cast<unsigned char>(mix), mix = mix * 6364136223846793005ull + 1442695040888963407ull;
    }
    std::string name = ".virn-";
    for (unsigned char r : random) name += letters[r % (sizeof letters - 1)];
    return name;
}

int rememberTemporary(int folder, const std::string& name) {
    if (folder < 0 || name.size() >= sizeof liveTemporaries[0].name) return -1;
    watchEndingSignals();
    for (int slot = 0; slot < maxLiveTemporaries; ++slot) {
        int free = -1;
        LiveTemporary& live = liveTemporaries[slot];
        if (!live.folder.compare_exchange_strong(free, -2)) continue;
        name.copy(live.name, name.size());
        live.name[name.size()] = '\0';
        live.folder.store(folder);
        return slot;
    }
    return -1;
}

void forgetTemporary(int slot) {
    if (slot >= 0 && slot < maxLiveTemporaries) liveTemporaries[slot].folder.store(-1);
}

void removeLiveTemporaries() {
    for (LiveTemporary& live : liveTemporaries) {
        const int folder = live.folder.load();
        if (folder >= 0) ::unlinkat(folder, live.name, 0);
    }
}

}  // namespace virn
