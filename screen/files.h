// The file layer: one line reader for every file the program reads, and one save routine for every
// file it writes, histories, patterns and pictures alike (a temporary file beside the target, every
// write checked, flush, close, rename).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace virn {

// Reads the whole file the user named. False when it cannot be opened or read (a missing file, a
// folder, a device or pipe, anything the host refuses): a failed open for the dialogues.
bool readWholeFile(const std::string& path, std::string& bytes);

// True when the file can be opened for reading (the overwrite question of the save dialogues).
bool fileExists(const std::string& path);

// Lines of a text, ended by CR LF, LF or CR; past the end every line reads as empty.
class LineReader {
public:
    explicit LineReader(std::string_view bytes) : bytes_(bytes) {}
    std::string_view next();
    bool atEnd() const { return at_ >= bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// A file being saved: its lines go to a temporary file beside the target, which replaces the
// target only when commit() succeeds. On any failure, or without commit(), the target is left as
// it was and the temporary file is removed.
class SaveFile {
public:
    SaveFile() = default;
    ~SaveFile() { abandon(); }
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Creates the temporary file; false when it cannot be created (a failed open).
    bool open(const std::string& target);
    // Collects what is written in memory instead of a file (bytes() holds it), so that the same
    // writer fills a file or a chunk of a picture with the same bytes. Such a file is not committed.
    void openInMemory();
    const std::string& bytes() const { return buffer_; }
    // Appends the bytes. Failures are remembered and reported by commit().
    void write(std::string_view bytes);
    // Appends the line and CR LF.
    void writeLine(std::string_view line);
    // Writes what is buffered, flushes it to the device, closes and renames over the target.
    bool commit();
    void abandon();
    // What went wrong in the last failed open or commit, in words ("" when nothing did).
    const std::string& error() const { return error_; }

private:
    bool flushBuffer();
    void noteError(const std::string& target);

    std::string target_;
    std::string temporary_;
    std::string buffer_;
    std::string error_;
    int fd_ = -1;
    bool failed_ = false;
    bool inMemory_ = false;
};

// The system calls the save routine uses, replaceable so that tests can make each step fail.
struct FileOps {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};
FileOps& fileOps();          // the operations in use
const FileOps& systemFileOps();  // the real ones

}  // namespace virn
