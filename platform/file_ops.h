// The system calls the save routine makes, as a table that tests replace to make each step fail,
// and the guard that puts the real ones back.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace virn {

struct FileOps {
    int (*openat)(int folder, const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*renameat)(int fromFolder, const char* from, int toFolder, const char* to);
    int (*unlinkat)(int folder, const char* path, int flags);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
    int (*ftruncate)(int fd, off_t length);
    int (*fallocate)(int fd, int mode, off_t offset, off_t length);
    int (*flock)(int fd, int operation);
};
FileOps& fileOps();              // the operations in use
const FileOps& systemFileOps();  // the real ones
void restoreFileOps();           // puts every real operation back in one call

// Puts every real operation back when it goes out of scope, however the scope is left, so that a
// failure injected by a test cannot outlive it.
class FileOpsGuard {
public:
    FileOpsGuard() = default;
    ~FileOpsGuard() { restoreFileOps(); }
    FileOpsGuard(const FileOpsGuard&) = delete;
    FileOpsGuard& operator=(const FileOpsGuard&) = delete;
};

}  // namespace virn
