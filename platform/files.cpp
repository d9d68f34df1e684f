// Reading text files whole and saving them without ever losing the previous file or harming what
// the name leads to.
//
// Sections: reading files and lines; SaveFile: opening the target, writing, reserving and
// rewriting in place, naming the new file and putting it in place, commit and abandon. The system
// calls it makes go through fileOps() (file_ops.h).
#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <utility>

#include "platform/file_ops.h"
#include "platform/save_targets.h"

namespace virn {

namespace {

constexpr std::size_t writeChunk = 64 * 1024;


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
void syncFolder(int folder) {
    int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Holds back the signals that end the process while a temporary file is made and remembered, so
// that such a signal removes it instead of leaving it.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() {
        sigset_t ending;
        sigemptyset(&ending);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, s);
        pthread_sigmask(SIG_BLOCK, &ending, &saved_);
    }
    ~EndingSignalsHeld() {
        const int error = errno;
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
        errno = error;
    }

private:
    sigset_t saved_{};
};

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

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


bool readWholeFile(const std::string& path, std::string& bytes) {
    std::string why;
    return readWholeFile(path, bytes, why);
}

bool readWholeFile(const std::string& path, std::string& bytes, std::string& why, std::size_t limit) {
    bytes.clear();
    const auto fail = [&](int fd, const std::string& reason) {
        if (fd >= 0) ::close(fd);
        bytes.clear();
        why = reason;
        return false;
    };
    if (path.empty() || path.find('\0') != std::string::npos) return fail(-1, std::strerror(ENOENT));
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(-1, std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(fd, std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return fail(fd, std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode)) return fail(fd, "not a regular file");
    const std::string tooLarge = "too large (more than the " + std::to_string(limit >> 20) + " MB that is read)";
    // Refused from its size, before any byte is read; the memory is taken once, for that size.
    if (std::uint64_t(info.st_size) > std::uint64_t(limit)) return fail(fd, tooLarge);
    bytes.reserve(std::size_t(info.st_size));
    char chunk[65536];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(fd, std::strerror(errno));
        if (bytes.size() + std::size_t(got) > limit) return fail(fd, tooLarge);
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
    name_ = target;
    SaveTarget found = openSaveTarget(target);
    if (found.way == SaveWay::refused) {
        errno = found.error;
        noteError(name_);
        closeSaveTarget(found);
        return false;
    }
    if (!adopt(found)) {
        noteError(name_);
        abandon();
        return false;
    }
    return true;
}

void SaveFile::openInMemory() {
    abandon();
    inMemory_ = true;
    error_.clear();
}

// Takes over what open found: the descriptor written, or the folder and name to replace.
bool SaveFile::adopt(SaveTarget& target) {
    way_ = target.way;
    std::swap(folder_, target.folder);
    base_ = target.base;
    targetExists_ = target.exists;
    targetInfo_ = target.info;
    created_ = target.created;
    if (way_ == SaveWay::replace) fd_ = openTemporary();
    if (way_ == SaveWay::replace && fd_ < 0 && targetExists_ && (errno == EACCES || errno == EPERM)) {
        way_ = SaveWay::inPlace;  // no new file may be made in the folder: the file itself is rewritten
    }
    if (way_ != SaveWay::replace) std::swap(fd_, target.fd);
    closeSaveTarget(target);
    return fd_ >= 0;
}

// The new file, unnamed where the file system allows (a save killed part-way then leaves nothing
// behind), else under a short name of its own. A new name is created 0666 less the umask, as any
// new file; a replacement starts private and then takes the old file's permission bits and, where
// the process may keep them, its owner and group.
int SaveFile::openTemporary() {
    const mode_t createMode = targetExists_ ? 0600 : 0666;
    int fd = -1;
    if (canNameUnnamedFiles()) {
        fd = fileOps().openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
    }
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        const EndingSignalsHeld held;
        const std::string name = temporaryName();
        fd = fileOps().openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd < 0 && errno != EEXIST) return -1;
        if (fd >= 0) temporary_ = name, slot_ = rememberTemporary(folder_, name);
    }
    if (fd < 0 || !targetExists_) return fd;
    if (fileOps().fchown(fd, targetInfo_.st_uid, targetInfo_.st_gid) != 0)
        fileOps().fchown(fd, uid_t(-1), targetInfo_.st_gid);
    // After the owner: a change of owner clears the set-user and set-group bits.
    fileOps().fchmod(fd, mode_t(targetInfo_.st_mode & 07777));
    return fd;
}

void SaveFile::noteError(const std::string& target) {
    error_ = "cannot write " + target + ": " + std::strerror(errno != 0 ? errno : EIO);
}

void SaveFile::write(std::string_view bytes) {
    if ((fd_ < 0 && !inMemory_) || failed_) return;
    buffer_.append(bytes);
    // A file rewritten in place is not touched before every byte of it is known.
    if (inMemory_ || way_ == SaveWay::inPlace || buffer_.size() < writeChunk) return;
    if (!flushBuffer()) {
        noteError(name_);
        failed_ = true;
    }
}

void SaveFile::writeLine(std::string_view line) {
    write(line);
    write("\r\n");
}

bool SaveFile::flushBuffer() {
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

// Reserves the room of the new bytes before any old byte is overwritten, so that a full device
// fails here with the old file whole. Where the file system cannot reserve without growing the
// file, it grows, and goes back to its own size when that fails.
bool SaveFile::reserveInPlace(off_t oldSize) {
    const off_t size = off_t(buffer_.size());
    if (size == 0 || fileOps().fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) return false;
    const int error = ::posix_fallocate(fd_, 0, size);
    if (error == 0) return true;
    if (size > oldSize && ::ftruncate(fd_, oldSize) != 0) {}
    errno = error;
    return false;
}

// The file's own bytes overwritten from the start under an exclusive lock, so that saves into
// the same file at once follow each other instead of mixing, and cut to the new length last.
bool SaveFile::writeInPlace() {
    int locked;
    while ((locked = fileOps().flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {}
    struct stat info {};
    if (locked != 0 || ::fstat(fd_, &info) != 0 || !reserveInPlace(info.st_size)) return false;
    if (::lseek(fd_, 0, SEEK_SET) < 0) return false;
    const off_t size = off_t(buffer_.size());
    return flushBuffer() && fileOps().ftruncate(fd_, size) == 0;
}

// Gives the unnamed new file a name in the target's folder: the target's own when there was no
// file of that name, else a temporary one that is then renamed over the target.
bool SaveFile::nameNewFile() {
    if (!temporary_.empty()) return true;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (!targetExists_) {
        if (fileOps().linkat(AT_FDCWD, self.c_str(), folder_, base_.c_str(), AT_SYMLINK_FOLLOW) == 0) return linked_ = true;
        if (errno != EEXIST) return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const EndingSignalsHeld held;
        const std::string name = temporaryName();
        if (fileOps().linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = name;
            slot_ = rememberTemporary(folder_, name);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

// False when another file was put under the target's name while the save ran: that one is not
// the file the user chose, and is left alone.
bool SaveFile::targetUnchanged() {
    struct stat now {};
    if (!targetExists_ || ::fstatat(folder_, base_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || sameFile(now, targetInfo_))
        return true;
    error_ = "cannot write " + name_ + ": another file took its place during the save";
    return false;
}

bool SaveFile::putInPlace() {
    const EndingSignalsHeld held;
    if (fileOps().renameat(folder_, temporary_.c_str(), folder_, base_.c_str()) != 0) return noteError(name_), false;
    temporary_.clear();
    forgetTemporary(slot_);
    slot_ = -1;
    if (!deferSync_) syncFolder(folder_);
    return true;
}

// The file open() made at the end of a link goes again when the save fails, as long as it is
// still that file and still empty.
void SaveFile::removeCreated() {
    if (!created_) return;
    created_ = false;
    struct stat now {};
    if (::fstatat(folder_, base_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, targetInfo_) && now.st_size == 0)
        fileOps().unlinkat(folder_, base_.c_str(), 0);
}

bool syncFolderFileSystem(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
}

bool SaveFile::commit() {
    if (fd_ < 0) return false;
    bool ok = !failed_;
    if (ok && !(way_ == SaveWay::inPlace ? writeInPlace() : flushBuffer())) noteError(name_), ok = false;
    if (ok && way_ != SaveWay::stream && !deferSync_ && fileOps().fsync(fd_) != 0) noteError(name_), ok = false;
    // The new file is named as late as may be, so that a kill the process cannot act on rarely
    // finds it under its temporary name.
    struct stat written {};
    if (ok && way_ == SaveWay::replace && !targetUnchanged()) ok = false;
    if (ok && way_ == SaveWay::replace && (::fstat(fd_, &written) != 0 || !nameNewFile())) noteError(name_), ok = false;
    const int fd = fd_;
    fd_ = -1;
    if (fileOps().close(fd) != 0 && ok) noteError(name_), ok = false;
    if (ok && way_ == SaveWay::replace) {
        if (linked_ && !deferSync_) syncFolder(folder_);
        else if (!linked_) ok = putInPlace();
    }
    struct stat now {};
    if (!ok && linked_ && ::fstatat(folder_, base_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, written))
        fileOps().unlinkat(folder_, base_.c_str(), 0);  // named, then the close failed
    if (ok) created_ = false;
    abandon();
    deferSync_ = false;
    return ok;
}

void SaveFile::abandon() {
    if (fd_ >= 0) {
        fileOps().close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        fileOps().unlinkat(folder_, temporary_.c_str(), 0);
        temporary_.clear();
    }
    forgetTemporary(slot_);
    slot_ = -1;
    removeCreated();
    if (folder_ >= 0) ::close(folder_);
    folder_ = -1;
    buffer_.clear();
    base_.clear();
    failed_ = false;
    inMemory_ = false;
    linked_ = false;
    targetExists_ = false;
}

}  // namespace virn
