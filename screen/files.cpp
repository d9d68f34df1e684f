// Reading text files whole and saving them without ever losing the previous file.
#include "screen/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace virn {

namespace {

// 512 shifted by 20 bits is 536,870,912 bytes; a file of exactly that size is still read.
constexpr std::size_t maxFileBytes = std::size_t(512) << 20;  // beyond this a file is refused
constexpr std::size_t writeChunk = 64 * 1024;

int systemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t systemWrite(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int systemFsync(int fd) { return ::fsync(fd); }
int systemClose(int fd) { return ::close(fd); }
int systemRename(const char* from, const char* to) { return ::rename(from, to); }
int systemUnlink(const char* path) { return ::unlink(path); }

const FileOps realOps{systemOpen, systemWrite, systemFsync, systemClose, systemRename, systemUnlink};
// A changeable copy: an entry replaced through fileOps() takes effect from the next call on, while
// realOps keeps the system's own functions.
FileOps currentOps = realOps;

// Opens for reading without blocking on a pipe or device; only regular files count.
int openRegularForReading(const std::string& path) {
    // A NUL inside the name would end c_str() early, so that a different path would be opened.
    if (path.empty() || path.find('\0') != std::string::npos) return -1;
    // Without O_NONBLOCK, opening a pipe that has no writer would hang here, before fstat could
    // turn it down.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

FileOps& fileOps() { return currentOps; }
const FileOps& systemFileOps() { return realOps; }

bool readWholeFile(const std::string& path, std::string& bytes) {
    int fd = openRegularForReading(path);
    if (fd < 0) return false;
    bytes.clear();
    char chunk[65536];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        // Tested before the append, so bytes never grows past the limit even when the file grows
        // while it is read.
        if (got < 0 || bytes.size() + std::size_t(got) > maxFileBytes) {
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

bool fileExists(const std::string& path) {
    int fd = openRegularForReading(path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// The view points into the text being read, without its line end. "a\r\n\nb" gives "a", "" and
// "b"; past the end the result is empty too, so an empty view alone does not tell a blank line
// from the end.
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
    if (target.empty() || target.find('\0') != std::string::npos) return false;
    static std::atomic<unsigned> serial{0};
    std::size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // The temporary file lies in the target's own folder, since rename cannot cross file systems.
    // For "out/a.txt", process 812 and serial 0 it is "out/.a.txt.812.0.tmp".
    temporary_ = folder + "." + base + "." + std::to_string(::getpid()) + "." +
                 std::to_string(serial++) + ".tmp";
    // O_EXCL makes the open fail rather than overwrite a file that already has this name.
    fd_ = fileOps().open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        noteError(target);
        temporary_.clear();
        return false;
    }
    target_ = target;
    failed_ = false;
    buffer_.clear();
    error_.clear();
    return true;
}

void SaveFile::openInMemory() {
    abandon();
    inMemory_ = true;
    error_.clear();
}

void SaveFile::noteError(const std::string& target) {
    // A write that returns 0 need not set errno; EIO then stands in, as the text for 0 would
    // report success.
    error_ = "cannot write " + target + ": " + std::strerror(errno != 0 ? errno : EIO);
}

void SaveFile::write(std::string_view bytes) {
    // After a failed write the rest is dropped, and commit() reports the failure.
    if ((fd_ < 0 && !inMemory_) || failed_) return;
    buffer_.append(bytes);
    if (!inMemory_ && buffer_.size() >= writeChunk && !flushBuffer()) {
        noteError(target_);
        failed_ = true;
    }
}

void SaveFile::writeLine(std::string_view line) {
    write(line);
    write("\r\n");
}

// A write may take only part of the buffer, so the loop goes on from what was taken; 0 counts as
// failure, or it could spin forever.
bool SaveFile::flushBuffer() {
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

// The data is synced and closed before the rename, so the target's name moves to the new file only
// once it is whole. A failure at any step removes the temporary file and leaves the previous one
// in place. In-memory saves have no descriptor and return false.
bool SaveFile::commit() {
    if (fd_ < 0) return false;
    bool ok = !failed_;
    if (ok && !(flushBuffer() && fileOps().fsync(fd_) == 0)) noteError(target_), ok = false;
    int fd = fd_;
    // Forgotten before the close, so that a later abandon() cannot close the same number again.
    fd_ = -1;
    // With ok already false, the first error's message is kept.
    if (fileOps().close(fd) != 0 && ok) noteError(target_), ok = false;
    if (ok && fileOps().rename(temporary_.c_str(), target_.c_str()) != 0) noteError(target_), ok = false;
    if (!ok) {
        fileOps().unlink(temporary_.c_str());
    }
    temporary_.clear();
    target_.clear();
    buffer_.clear();
    return ok;
}

// Does nothing to a committed file, as commit() has cleared the descriptor and temporary name.
// error_ is left for the caller to read.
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
