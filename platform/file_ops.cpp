// The system calls the save routine makes, and their seam.
#include "platform/file_ops.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace virn {

namespace {

// Each wrapper passes its arguments straight to one system call and leaves the result and errno as
// they are. The wrappers fill a constant table, and a changeable copy of it serves the callers, so
// an entry replaced through fileOps() takes effect at the next call made through it.
int systemOpenat(int folder, const char* path, int flags, mode_t mode) { return ::openat(folder, path, flags, mode); }
ssize_t systemWrite(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int systemFsync(int fd) { return ::fsync(fd); }
int systemClose(int fd) { return ::close(fd); }
int systemRenameat(int fromFolder, const char* from, int toFolder, const char* to) {
    return ::renameat(fromFolder, from, toFolder, to);
}
int systemUnlinkat(int folder, const char* path, int flags) { return ::unlinkat(folder, path, flags); }
int systemFchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int systemFchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int systemLinkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    return ::linkat(fromFolder, from, toFolder, to, flags);
}
int systemFtruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
#if defined(__linux__)
// The caller reads errno: EOPNOTSUPP or ENOSYS leads it to posix_fallocate, while another error,
// such as ENOSPC, fails the save before old bytes are overwritten.
int systemFallocate(int fd, int mode, off_t offset, off_t length) { return ::fallocate(fd, mode, offset, length); }
#else
// Elsewhere (a web page's file system) there is only posix_fallocate, which the caller falls back on.
int systemFallocate(int, int, off_t, off_t) { return errno = ENOSYS, -1; }
#endif
int systemFlock(int fd, int operation) { return ::flock(fd, operation); }

// Filled by position, so the order must follow the members of FileOps; systemFsync and systemClose
// share a signature, and swapping them would still compile.
const FileOps realOps{systemOpenat,   systemWrite,  systemFsync,  systemClose,
                      systemRenameat, systemUnlinkat, systemFchmod, systemFchown,
                      systemLinkat,   systemFtruncate, systemFallocate, systemFlock};
FileOps currentOps = realOps;

}  // namespace

FileOps& fileOps() { return currentOps; }
// Assigns into the same object, so references from fileOps() stay valid.
void restoreFileOps() { currentOps = realOps; }
const FileOps& systemFileOps() { return realOps; }

}  // namespace virn
