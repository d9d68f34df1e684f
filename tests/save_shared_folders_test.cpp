// Saves into folders shared with other users and programs: links planted by another user, files
// of other programs beside the target, another user's file in a sticky folder, the longest names,
// and several processes saving into one file at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/png_writer.h"
#include "tests/support/saved_files.h"
#include "tests/support/session.h"

namespace virn {
namespace {

using testing::Session;
namespace fs = std::filesystem;

using testing::listing;
using testing::nobody;
using testing::oldBytes;
using testing::readFile;
using testing::requireEverything;
using testing::statOf;
using testing::writeFile;


// A file system without unnamed files, where the save names its new file from the start.
int refuseUnnamed(int folder, const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return systemFileOps().openat(folder, path, flags, mode);
}

// A picture of a fresh session saved under `name`; true when it was saved.
bool savePicture(const std::string& name, std::string* reason = nullptr) {
    Session s;
    s.screen.setPixel(3, 3, 12);
    std::string error;
    const bool ok = writeIndexedPng(s.screen, name, error);
    EXPECT_EQ(ok, error.empty()) << error;
    if (reason) *reason = error;
    return ok;
}

class SharedFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/virn-shared-folders-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        ::chmod(dir.c_str(), 0755);  // the other user must reach its folders
        previous = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(dir);
    }
    // A fresh empty folder to work in.
    std::string freshFolder() {
        std::string folder = dir + "/case" + std::to_string(++folders);
        fs::create_directory(folder);
        fs::current_path(folder);
        return folder;
    }

    FileOpsGuard faultsGoWithTheTest;
    std::string dir;
    fs::path previous;
    int folders = 0;
};

// Other programs' files beside the target, whatever they are called and whoever owns them, and a
// file just like a save's own temporary one: a save leaves every one of them as it was.
TEST_F(SharedFolderTest, ASaveTouchesOnlyTheFilesItMakes) {
    const char* strangers[] = {".notes.txt.99999.1.tmp", ".out.png.99999.1.tmp", ".virn-abcdefghij", "out.png~"};
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed new file" : "named temporary file");
        freshFolder();
        restoreFileOps();
        if (!unnamed) fileOps().openat = refuseUnnamed;
        for (const char* stranger : strangers) {
            writeFile(stranger, stranger);
            if (::geteuid() == 0) {
                EXPECT_EQ(::chown(stranger, nobody, nobody), 0);
            }
        }
        writeFile("out.png", oldBytes);
        std::set<std::string> before = listing(".");
        EXPECT_TRUE(savePicture("out.png"));
        EXPECT_EQ(listing("."), before);
        for (const char* stranger : strangers) EXPECT_EQ(readFile(stranger), stranger);
    }
}

// Names of up to 255 bytes, as long as the file system allows, are saved whether or not the new
// file can be made unnamed; one byte more is refused with the system's reason.
TEST_F(SharedFolderTest, TheLongestNamesTheFolderAllowsAreSaved) {
    for (bool unnamed : {true, false}) {
        for (bool existing : {false, true}) {
            SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named temporary") + (existing ? ", over a file" : ", new"));
            freshFolder();
            restoreFileOps();
            if (!unnamed) fileOps().openat = refuseUnnamed;
            const std::string name = std::string(251, 'n') + ".png";
            if (existing) writeFile(name, oldBytes);
            EXPECT_TRUE(savePicture(name));
            EXPECT_EQ(listing("."), std::set<std::string>{name});
            EXPECT_EQ(readFile(name).compare(1, 3, "PNG"), 0);
            SaveFile tooLong;
            EXPECT_FALSE(tooLong.open(name + "x"));
            EXPECT_NE(tooLong.error().find("File name too long"), std::string::npos) << tooLong.error();
        }
    }
}

// Saves into one file with two names from several processes at once: each waits for the one
// before, so the file always ends as one of the saves whole, and both names stay that file.
TEST_F(SharedFolderTest, SavesInPlaceAtTheSameTimeDoNotMix) {
    freshFolder();
    writeFile("shared.dat", oldBytes);
    ASSERT_EQ(::link("shared.dat", "other.dat"), 0);
    auto contentOf = [](int writer) { return std::string(std::size_t(1000000 + 77919 * writer), char('a' + writer)); };
    constexpr int writers = 10;
    for (int round = 0; round < 6; ++round) {
        // The writers start together when the pipe closes, so that their commits meet.
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        pid_t children[writers];
        for (int w = 0; w < writers; ++w) {
            children[w] = fork();
            if (children[w] != 0) continue;
            ::close(start[1]);
            SaveFile file;
            if (!file.open("shared.dat")) _exit(2);
            const std::string bytes = contentOf(w);
            for (std::size_t at = 0; at < bytes.size(); at += 1000) file.write(std::string_view(bytes).substr(at, 1000));
            char none;
            if (::read(start[0], &none, 1) != 0) _exit(4);
            _exit(file.commit() ? 0 : 3);
        }
        ::close(start[0]);
        ::close(start[1]);
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        const std::string now = readFile("shared.dat");
        bool whole = false;
        for (int w = 0; w < writers; ++w) whole = whole || now == contentOf(w);
        EXPECT_TRUE(whole) << "round " << round << ": " << now.size() << " bytes, mixed";
        EXPECT_EQ(statOf("shared.dat").st_ino, statOf("other.dat").st_ino);
    }
}

// Another user's file that this user may write, in a sticky folder (as in /tmp): the folder
// forbids replacing it, so it is rewritten in place and stays that user's.
TEST_F(SharedFolderTest, AWritableFileOfAnotherUserInAStickyFolderIsWrittenInPlace) {
    if (::geteuid() != 0) {
        if (requireEverything()) FAIL() << "needs root to save as another user";
        GTEST_SKIP() << "needs root to save as another user";
    }
    const std::string folder = freshFolder();
    ::chmod(folder.c_str(), 01777);
    writeFile("shared.dat", oldBytes, 0666);
    pid_t saver = fork();
    if (saver == 0) {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) _exit(2);
        SaveFile file;
        if (!file.open("shared.dat")) _exit(3);
        file.write("new bytes");
        _exit(file.commit() ? 0 : 4);
    }
    int status = 0;
    waitpid(saver, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readFile("shared.dat"), "new bytes");
    EXPECT_EQ(statOf("shared.dat").st_uid, uid_t(0));
    EXPECT_EQ(listing("."), std::set<std::string>{"shared.dat"});
}

// A link planted in a sticky world-writable folder by another user, leading to a file only root
// may read: with the kernel's link protection on, root's save is refused as the kernel refuses
// root's own shell, and neither the link nor the file it leads to changes. Without the protection
// the link is followed and the file it names is written, as any program would.
TEST_F(SharedFolderTest, APlantedLinkIsFollowedOnlyAsTheKernelAllows) {
    if (::geteuid() != 0) {
        if (requireEverything()) FAIL() << "needs root to plant a link as another user";
        GTEST_SKIP() << "needs root to plant a link as another user";
    }
    // The machine's setting is put back however the test ends.
    struct Protection {
        const char* setting = "/proc/sys/fs/protected_symlinks";
        std::string was = readFile(setting);
        bool set(const std::string& value) const {
            std::ofstream out(setting);
            out << value;
            out.close();
            return bool(out);
        }
        ~Protection() {
            if (!was.empty()) set(was);
        }
    } protection;
    auto setProtection = [&protection](const char* value) { return protection.set(value); };
    if (protection.was.empty() || !setProtection("1")) {
        if (requireEverything()) FAIL() << "cannot turn the link protection on";
        GTEST_SKIP() << "cannot turn the link protection on";
    }
    const std::string folder = freshFolder();
    ::chmod(folder.c_str(), 01777);
    writeFile("secret", oldBytes, 0600);
    pid_t planter = fork();
    if (planter == 0) {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) _exit(2);
        _exit(::symlink("secret", "x.png") == 0 && ::symlink("missing", "y.png") == 0 ? 0 : 3);
    }
    int status = 0;
    waitpid(planter, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const char* link : {"x.png", "y.png"}) {
        SCOPED_TRACE(link);
        std::string error;
        EXPECT_FALSE(savePicture(link, &error));
        EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    }
    EXPECT_EQ(readFile("secret"), oldBytes);
    EXPECT_EQ(statOf("secret").st_mode & 07777, mode_t(0600));
    EXPECT_EQ(listing("."), (std::set<std::string>{"secret", "x.png", "y.png"}));
    setProtection("0");
    EXPECT_TRUE(savePicture("x.png"));
    EXPECT_EQ(readFile("secret").compare(1, 3, "PNG"), 0);
    EXPECT_TRUE(S_ISLNK(statOf("x.png", false).st_mode));
}

}  // namespace
}  // namespace virn
