// The file layer: one line reader for every file the program reads, and one save routine for every
// file it writes, histories, patterns and pictures alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/save_targets.h"

namespace virn {

// The largest file the reader takes; a larger one is refused.
inline constexpr std::size_t maxReadFileBytes = std::size_t(512) << 20;

// Reads the whole file the user named, into memory reserved once for its size. False when it
// cannot be opened or read (a missing file, a folder, a device or pipe, anything the host refuses,
// a file larger than `limit`): a failed open for the dialogues. `why` then says why in words (the
// system's reason, or that the file is too large).
bool readWholeFile(const std::string& path, std::string& bytes);
bool readWholeFile(const std::string& path, std::string& bytes, std::string& why,
                   std::size_t limit = maxReadFileBytes);

// Flushes to the device everything written on the file system that holds `folder` (the files
// whose commits were deferred). False when it cannot.
bool syncFolderFileSystem(const std::string& folder);

// True when the file can be opened for reading (the overwrite question of the save dialogues).
bool fileExists(const std::string& path);

// Creates an empty file in the current folder named after the local date and time by the
// strftime `format`, with "-2", "-3"... when that name is taken, and `extension`; an existing file
// is never touched. Returns 0 with `name` set, EEXIST when a thousand names of this second are
// taken, or the errno of a failed create (with `name` the name tried).
int createDatedFile(const char* format, const char* extension, std::string& name);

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

// A file being saved. A regular file (or a name that does not exist yet) gets a new file in its
// folder that replaces it only when commit() succeeds, keeping its permission bits; on any failure,
// or without commit(), the target is left as it was and nothing else stays behind. A symbolic link
// is followed only as the kernel lets this user follow it, and stays a link. A regular file with
// other names, reached through an open file (/dev/stdout), or in a folder where no new file can be
// made, is rewritten in place under an exclusive lock once all its bytes are known and their room
// is reserved. A device, pipe or socket is written into and never replaced. A folder, or a file
// the user may not write, is refused by open(). The save makes and removes only files of its own.
class SaveFile {
public:
    SaveFile() = default;
    ~SaveFile() { abandon(); }
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Makes ready to write the target; false when it may not or cannot be written (a failed open).
    bool open(const std::string& target);
    // Collects what is written in memory instead of a file (bytes() holds it), so that the same
    // writer fills a file or a chunk of a picture with the same bytes. Such a file is not committed.
    void openInMemory();
    const std::string& bytes() const { return buffer_; }
    // Appends the bytes. Failures are remembered and reported by commit().
    void write(std::string_view bytes);
    // Appends the line and CR LF.
    void writeLine(std::string_view line);
    // Puts the whole new file in place, or reports why not and leaves the target as it was (an
    // in-place rewrite stopped part-way by an error of the device itself is the exception).
    bool commit();
    // Makes the next commit leave the flush to the device to a later syncFolderFileSystem, for
    // many small files (an atlas's tiles) whose completion one last file records: each commit is
    // still whole or nothing for the program, only not yet durable.
    void deferSync() { deferSync_ = true; }
    void abandon();
    // What went wrong in the last failed open or commit, in words ("" when nothing did).
    const std::string& error() const { return error_; }

private:
    class SignalsHeld {
    public:
        explicit SignalsHeld(bool active);
        ~SignalsHeld();

    private:
        bool active_;
        sigset_t saved_{};
    };

    bool adopt(SaveTarget& target);
    int openTemporary();
    bool flushBuffer();
    bool reserveInPlace(off_t oldSize);
    bool writeInPlace();
    bool nameNewFile();
    bool targetUnchanged();
    bool putInPlace();
    void removeCreated();
    void noteError(const std::string& target);

    std::string name_;       // as the user gave it, for messages
    std::string base_;       // the replaced file's name in folder_
    std::string temporary_;  // the new file's temporary name in folder_, "" while it has none
    std::string buffer_;
    std::string error_;
    struct stat targetInfo_ {};  // the replaced file's, when targetExists_
    int folder_ = -1;
    int fd_ = -1;
    int slot_ = -1;  // where temporary_ is remembered for the signals that end the process
    SaveWay way_ = SaveWay::replace;
    bool targetExists_ = false;
    bool created_ = false;  // the target itself was made by open() (a link to a missing file)
    bool linked_ = false;   // the new file was given the target's name directly
    bool failed_ = false;
    bool inMemory_ = false;
    bool deferSync_ = false;
};

}  // namespace virn
