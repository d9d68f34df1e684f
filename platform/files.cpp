// Reading text files whole and saving them without ever losing the previous file or harming what
// the name leads to.
#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "platform/save_targets.h"

namespace virn {

namespace {

constexpr std::size_t writeChunk = 64 * 1024;

int systemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t systemWrite(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int systemFsync(int fd) { return ::fsync(fd); }
int systemClose(int fd) { return ::close(fd); }
int systemRename(const char* from, const char* to) { return ::rename(from, to); }
int systemUnlink(const char* path) { return ::unlink(path); }
int systemFchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int systemFchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int systemLinkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    return ::linkat(fromFolder, from, toFolder, to, flags);
}
int systemFtruncate(int fd, off_t length) { return ::ftruncate(fd, length); }

const FileOps realOps{systemOpen,   systemWrite,  systemFsync,  systemClose,    systemRename,
                      systemUnlink, systemFchmod, systemFchown, systemLinkat, systemFtruncate};
FileOps currentOps = realOps;

// Opens for reading without blocking on a pipe or device; only regular files count.
int openRegularForReading(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return -1;
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The new name of a renamed file reaches the disk with its folder; a failure here loses nothing
// already saved, so it is not reported.
void syncFolder(const std::string& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// An unnamed file is given its name through /proc, which must be there.
bool canNameUnnamedFiles() {
    static const bool present = ::access("/proc/self/fd", X_OK) == 0;
    return present;
}

}  // namespace

// Holds SIGPIPE back while it lives and drops one that arrived meanwhile, so that a write to a
// pipe without a reader fails with EPIPE instead of ending the program.
SaveFile::SignalsHeld::SignalsHeld(bool active) : active_(active) {
    if (!active_) return;
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &saved_);
}

SaveFile::SignalsHeld::~SignalsHeld() {
    if (!active_) return;
    const int error = errno;  // the write's, for the message
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    const timespec now{0, 0};
    while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {}
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    errno = error;
}

FileOps& fileOps() { return currentOps; }
const FileOps& systemFileOps() { return realOps; }

bool readWholeFile(const std::string& path, std::string& bytes) {
    int fd = openRegularForReading(path);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || std::uint64_t(info.st_size) > std::uint64_t(maxReadFileBytes)) {
        ::close(fd);  // refused from its size, before any byte is read
        return false;
    }
    bytes.clear();
    char chunk[65536];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || bytes.size() + std::size_t(got) > maxReadFileBytes) {
            ::close(fd);
            bytes.clear();
            return false;
        }
        if (got == 0) break;
        bytes.append(chunk, std::size_t(got));
    }
    ::close(fd);
    return true;
}

int createDatedFile(const char* format, const char* extension, std::string& name) {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, format, &local);
    for (int n = 1; n < 1000; ++n) {
        name = std::string(stamp) + (n > 1 ? "-" + std::to_string(n) : "") + extension;
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return ::close(fd), 0;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

bool fileExists(const std::string& path) {
    int fd = openRegularForReading(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string_view LineReader::next() {
    if (at_ >= bytes_.size()) return {};
    std::size_t start = at_;
    std::size_t end = bytes_.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
        at_ = bytes_.size();
        return bytes_.substr(start);
    }
    at_ = end + 1;
    if (bytes_[end] == '\r' && at_ < bytes_.size() && bytes_[at_] == '\n') ++at_;
    return bytes_.substr(start, end - start);
}

bool SaveFile::open(const std::string& target) {
    abandon();
    error_.clear();
    if (target.empty() || target.find('\0') != std::string::npos) return false;
    const SaveTarget found = inspectSaveTarget(target);
    name_ = target;
    if (found.way == SaveWay::refused) {
        errno = found.error;
        noteError(name_);
        return false;
    }
    way_ = found.way;
    fd_ = way_ == SaveWay::replace ? openTemporary(found) : openExisting(found);
    if (fd_ < 0) {
        noteError(name_);
        temporary_.clear();
        return false;
    }
    target_ = found.path;
    folder_ = found.folder;
    base_ = found.base;
    failed_ = false;
    emptied_ = false;
    buffer_.clear();
    return true;
}

void SaveFile::openInMemory() {
    abandon();
    inMemory_ = true;
    error_.clear();
}

// The new file, unnamed where the file system allows (a save killed part-way then leaves nothing
// behind), else under a temporary name. A new name is created 0666 less the umask, as any new
// file; a replacement starts private and then takes the old file's permission bits and, where the
// process may keep them, its owner and group.
int SaveFile::openTemporary(const SaveTarget& target) {
    if (sweep_) removeStaleTemporaries(target.folder);
    const std::string folder = target.folder.empty() ? "." : target.folder;
    const mode_t createMode = target.exists ? 0600 : 0666;
    int fd = -1;
    if (canNameUnnamedFiles()) {
        fd = fileOps().open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
    }
    if (fd < 0) {
        temporary_ = temporaryName(target.folder, target.base, serial_++);
        fd = fileOps().open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd < 0) return -1;
    }
    if (!target.exists) return fd;
    if (fileOps().fchown(fd, target.info.st_uid, target.info.st_gid) != 0)
        fileOps().fchown(fd, uid_t(-1), target.info.st_gid);
    // After the owner: a change of owner clears the set-user and set-group bits.
    fileOps().fchmod(fd, mode_t(target.info.st_mode & 07777));
    return fd;
}

// The existing file itself; a pipe is opened without waiting for a reader and then written
// into as usual.
int SaveFile::openExisting(const SaveTarget& target) {
    const bool stream = way_ == SaveWay::stream;
    int fd = fileOps().open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (stream ? O_NONBLOCK : 0), 0);
    if (fd >= 0 && stream) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void SaveFile::noteError(const std::string& target) {
    error_ = "cannot write " + target + ": " + std::strerror(errno != 0 ? errno : EIO);
}

void SaveFile::write(std::string_view bytes) {
    if ((fd_ < 0 && !inMemory_) || failed_) return;
    buffer_.append(bytes);
    if (!inMemory_ && buffer_.size() >= writeChunk && !flushBuffer()) {
        noteError(name_);
        failed_ = true;
    }
}

void SaveFile::writeLine(std::string_view line) {
    write(line);
    write("\r\n");
}

// A file written in place is emptied only when its first new bytes are ready.
bool SaveFile::emptyInPlace() {
    if (way_ != SaveWay::inPlace || emptied_) return true;
    if (fileOps().ftruncate(fd_, 0) != 0) return false;
    emptied_ = true;
    return true;
}

bool SaveFile::flushBuffer() {
    if (!emptyInPlace()) return false;
    // A reader that went away is an error of this save, not a signal that ends the program.
    const SignalsHeld held(way_ == SaveWay::stream);
    std::size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t wrote = fileOps().write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += std::size_t(wrote);
    }
    buffer_.clear();
    return true;
}

// Gives the unnamed new file a temporary name beside the target, ready to be renamed over it.
bool SaveFile::nameNewFile() {
    if (!temporary_.empty()) return true;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    std::string name = temporaryName(folder_, base_, serial_++);
    if (fileOps().linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) return false;
    temporary_ = name;
    return true;
}

bool syncFolderFileSystem(const std::string& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
}

bool SaveFile::commit() {
    if (fd_ < 0) return false;
    bool ok = !failed_;
    if (ok && !(flushBuffer() && emptyInPlace())) noteError(name_), ok = false;
    if (ok && way_ != SaveWay::stream && !deferSync_ && fileOps().fsync(fd_) != 0) noteError(name_), ok = false;
    if (ok && way_ == SaveWay::replace && !nameNewFile()) noteError(name_), ok = false;
    int fd = fd_;
    fd_ = -1;
    if (fileOps().close(fd) != 0 && ok) noteError(name_), ok = false;
    if (ok && way_ == SaveWay::replace) {
        if (fileOps().rename(temporary_.c_str(), target_.c_str()) != 0) noteError(name_), ok = false;
        else if (!deferSync_) syncFolder(folder_);
    }
    if (!ok && !temporary_.empty()) fileOps().unlink(temporary_.c_str());
    temporary_.clear();
    target_.clear();
    buffer_.clear();
    deferSync_ = false;
    return ok;
}

void SaveFile::abandon() {
    if (fd_ >= 0) {
        fileOps().close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        fileOps().unlink(temporary_.c_str());
        temporary_.clear();
    }
    buffer_.clear();
    failed_ = false;
    inMemory_ = false;
}

}  // namespace virn
