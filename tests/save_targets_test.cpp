// What a save leaves on disk for every kind of target the user may name (missing, regular, links,
// hard links, protected files and folders, pipes, devices, folders), for the history save, the
// pattern save and the picture, and what the user is told; and saves killed part-way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>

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

enum class Kind { history, pattern, picture };


// Runs as the unprivileged user `nobody` while it lives, when the test runs as root; the saved
// user stays root so that the test can return to it.
class AsNobody {
public:
    AsNobody() {
        if (::geteuid() != 0) return;
        if (::setresgid(nobody, nobody, 0) != 0 || ::setresuid(nobody, nobody, 0) != 0) {
            ::setresgid(0, 0, 0);
            failed_ = true;
            return;
        }
        active_ = true;
    }
    ~AsNobody() {
        if (!active_) return;
        ::setresuid(0, 0, 0);
        ::setresgid(0, 0, 0);
    }
    bool failed() const { return failed_; }

private:
    bool active_ = false;
    bool failed_ = false;
};

// A FIFO with a reader that collects everything written into it until the writer closes.
struct FifoReader {
    int fd = -1;
    std::string got;
    std::thread thread;
    explicit FifoReader(const std::string& path) {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // Gives up after ten seconds, so that a save that replaced the FIFO fails the test
        // instead of hanging it.
        thread = std::thread([this] {
            char chunk[65536];
            bool writerSeen = false;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < end) {
                pollfd wait{fd, POLLIN, 0};
                if (::poll(&wait, 1, 100) <= 0) continue;
                ssize_t n = ::read(fd, chunk, sizeof chunk);
                if (n > 0) got.append(chunk, std::size_t(n)), writerSeen = true;
                if (n == 0 && writerSeen) break;
                if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (n < 0 && errno != EINTR) break;
            }
        });
    }
    ~FifoReader() { finish(); }
    void finish() {
        if (thread.joinable()) thread.join();
        if (fd >= 0) ::close(fd), fd = -1;
    }
};

class SaveTargetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/virn-save-targets-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        ::chmod(dir.c_str(), 0755);  // the unprivileged cases must reach their folders
        previous = fs::current_path();
        previousMask = ::umask(027);
    }
    void TearDown() override {
        ::umask(previousMask);
        fs::current_path(previous);
        fs::remove_all(dir);
    }

    std::string freshFolder(bool forNobody) {
        std::string folder = dir + "/case" + std::to_string(++folders);
        fs::create_directory(folder);
        if (forNobody && ::geteuid() == 0) ::chown(folder.c_str(), nobody, nobody);
        fs::current_path(folder);
        return folder;
    }

    static std::string extensionOf(Kind kind) {
        return kind == Kind::history ? ".vrn" : kind == Kind::pattern ? ".ptn" : ".png";
    }
    static const char* failureOf(Kind kind, const std::string& name) {
        static std::string message;
        message = kind == Kind::history ? "Can't open save file, try again" : "Can't save to " + name;
        return message.c_str();
    }

    // A session with two runs and a few pattern entries to save.
    static void fill(Session& s) {
        ProgramState& st = s.state;
        st.historyCount = 2;
        for (int k = 1; k <= 2; ++k) {
            HistoryEntry& e = st.historyLog.entries[std::size_t(k)];
            e.ruleSetText = "RL";
            e.antCount = 1;
            e.iterations = 100 * k;
            st.historyLog.antStart(k, 1) = {400, 300, 0};
        }
        st.patternCount = 2;
        st.startPattern.patternEntries[1] = "F 10 10 300 300 4";
        st.startPattern.patternEntries[2] = "L 20 20 200 100 2";
        s.screen.setPixel(3, 3, 12);
    }

    // Saves under `name` the way the user would; true when the user was told it failed.
    static bool save(Kind kind, const std::string& name) {
        Session s;
        fill(s);
        if (kind == Kind::picture) {
            std::string error;
            bool ok = writeIndexedPng(s.screen, name, error);
            EXPECT_EQ(ok, error.empty()) << error;
            return !ok;
        }
        bool seen = false;
        const std::string message = failureOf(kind, name);
        s.platform.type(name);
        if (fileExists(name)) s.platform.type("y");  // the overwrite question
        s.platform.waitUntil([&] {
            seen = s.screen.row(1).find(message) != std::string::npos;
            return true;
        });
        if (!seen) s.run(kind == Kind::history ? Section::historySave : Section::patternSave);
        return seen;
    }

    // The bytes each kind saves, as saved into a fresh name.
    std::string reference(Kind kind) {
        std::string folder = freshFolder(false);
        std::string name = "reference" + extensionOf(kind);
        EXPECT_FALSE(save(kind, name));
        std::string bytes = readFile(name);
        EXPECT_FALSE(bytes.empty());
        return bytes;
    }

    FileOpsGuard faultsGoWithTheTest;
    std::string dir;
    fs::path previous;
    mode_t previousMask = 022;
    int folders = 0;
};

struct Target {
    const char* name;
    bool unprivileged;   // run as a user without root's rights
    bool refused;        // the user is told the save failed
    // Makes the target `t` (the name typed) in the current folder; false when this machine
    // cannot make it.
    std::function<bool(const std::string& t)> make;
    // What must be on disk afterwards; `bytes` is what the save writes.
    std::function<void(const std::string& t, const std::string& bytes)> check;
    bool needsRoot = false;  // device nodes, another user's file: skipped without root's rights
};

void expectRegular(const std::string& path, const std::string& bytes, mode_t mode) {
    struct stat info = statOf(path, false);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << path;
    EXPECT_EQ(info.st_mode & 07777, mode) << path;
    EXPECT_TRUE(readFile(path) == bytes) << path;
}

const Target targets[] = {
    {"missing", false, false, [](const std::string&) { return true; },
     [](const std::string& t, const std::string& bytes) {
         expectRegular(t, bytes, 0640);  // 0666 less the umask 027
         EXPECT_EQ(listing("."), std::set<std::string>{t});
     }},
    {"regular file keeps its bits", false, false,
     [](const std::string& t) { return writeFile(t, oldBytes, 0604), true; },
     [](const std::string& t, const std::string& bytes) {
         expectRegular(t, bytes, 0604);
         EXPECT_EQ(listing("."), std::set<std::string>{t});
     }},
    {"a file of another user keeps its owner", false, false,
     [](const std::string& t) {
         writeFile(t, oldBytes, 0664);
         return ::geteuid() == 0 && ::chown(t.c_str(), nobody, nobody) == 0;
     },
     [](const std::string& t, const std::string& bytes) {
         expectRegular(t, bytes, 0664);
         EXPECT_EQ(statOf(t).st_uid, nobody);
         EXPECT_EQ(statOf(t).st_gid, gid_t(nobody));
     }, true},
    {"0600 file stays private", false, false,
     [](const std::string& t) { return writeFile(t, oldBytes, 0600), true; },
     [](const std::string& t, const std::string& bytes) { expectRegular(t, bytes, 0600); }},
    {"symlink to a regular file", false, false,
     [](const std::string& t) { return writeFile("real.dat", oldBytes, 0644), ::symlink("real.dat", t.c_str()) == 0; },
     [](const std::string& t, const std::string& bytes) {
         EXPECT_TRUE(S_ISLNK(statOf(t, false).st_mode));
         expectRegular("real.dat", bytes, 0644);
         EXPECT_EQ(listing("."), (std::set<std::string>{t, "real.dat"}));
     }},
    {"dangling symlink", false, false, [](const std::string& t) { return ::symlink("made.dat", t.c_str()) == 0; },
     [](const std::string& t, const std::string& bytes) {
         EXPECT_TRUE(S_ISLNK(statOf(t, false).st_mode));
         expectRegular("made.dat", bytes, 0640);
         EXPECT_EQ(listing("."), (std::set<std::string>{t, "made.dat"}));
     }},
    {"hard-linked file", false, false,
     [](const std::string& t) { return writeFile("other.dat", oldBytes, 0644), ::link("other.dat", t.c_str()) == 0; },
     [](const std::string& t, const std::string& bytes) {
         expectRegular(t, bytes, 0644);
         EXPECT_EQ(statOf(t).st_ino, statOf("other.dat").st_ino) << "the names were split";
         EXPECT_EQ(statOf(t).st_nlink, nlink_t(2));
     }},
    {"directory", false, true, [](const std::string& t) { return ::mkdir(t.c_str(), 0755) == 0; },
     [](const std::string& t, const std::string&) {
         EXPECT_TRUE(S_ISDIR(statOf(t).st_mode));
         EXPECT_TRUE(listing(t).empty());
     }},
    {"0444 file", true, true, [](const std::string& t) { return writeFile(t, oldBytes, 0444), true; },
     [](const std::string& t, const std::string&) { expectRegular(t, oldBytes, 0444); }},
    {"0000 file", true, true, [](const std::string& t) { return writeFile(t, oldBytes, 0), true; },
     [](const std::string& t, const std::string&) { expectRegular(t, oldBytes, 0); }},
    {"writable file in a read-only folder", true, false,
     [](const std::string& t) {
         std::string folder = t.substr(0, t.find('/'));
         return ::mkdir(folder.c_str(), 0755) == 0 && (writeFile(t, oldBytes, 0644), true) &&
                ::chmod(folder.c_str(), 0555) == 0;
     },
     [](const std::string& t, const std::string& bytes) {
         expectRegular(t, bytes, 0644);
         EXPECT_EQ(listing(t.substr(0, t.find('/'))).size(), 1u);
     }},
    {"private null device", false, false,
     [](const std::string& t) { return ::mknod(t.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
     [](const std::string& t, const std::string&) { EXPECT_TRUE(S_ISCHR(statOf(t, false).st_mode)); }, true},
    {"private full device", false, true,
     [](const std::string& t) { return ::mknod(t.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0; },
     [](const std::string& t, const std::string&) { EXPECT_TRUE(S_ISCHR(statOf(t, false).st_mode)); }, true},
};

TEST_F(SaveTargetsTest, EveryKindOfTargetIsWrittenByItsRule) {
    for (Kind kind : {Kind::history, Kind::pattern, Kind::picture}) {
        const std::string bytes = reference(kind);
        for (const Target& target : targets) {
            SCOPED_TRACE(extensionOf(kind) + ": " + target.name);
            freshFolder(target.unprivileged);
            const bool inFolder = std::string(target.name).find("folder") != std::string::npos;
            const std::string t = (inFolder ? "ro/target" : "target") + extensionOf(kind);
            std::optional<AsNobody> user;
            if (target.unprivileged) user.emplace();
            if (target.unprivileged && (user->failed() || ::geteuid() == 0)) {
                if (requireEverything()) ADD_FAILURE() << "cannot run as an unprivileged user";
                else std::cout << "skipped (no unprivileged user): " << target.name << "\n";
                continue;
            }
            if (!target.make(t)) {
                if (requireEverything() && !target.needsRoot) ADD_FAILURE() << "cannot make the target: " << std::strerror(errno);
                else std::cout << "skipped (cannot make it here): " << target.name << "\n";
                continue;
            }
            EXPECT_EQ(save(kind, t), target.refused);
            user.reset();
            target.check(t, bytes);
        }
    }
}

TEST_F(SaveTargetsTest, AFifoWithAReaderGetsTheBytesAndStaysAFifo) {
    for (Kind kind : {Kind::history, Kind::pattern, Kind::picture}) {
        SCOPED_TRACE(extensionOf(kind));
        const std::string bytes = reference(kind);
        freshFolder(false);
        const std::string t = "target" + extensionOf(kind);
        ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0);
        FifoReader reader(t);
        ASSERT_GE(reader.fd, 0);
        EXPECT_FALSE(save(kind, t));
        reader.finish();
        EXPECT_TRUE(reader.got == bytes);
        EXPECT_TRUE(S_ISFIFO(statOf(t, false).st_mode));
    }
}

TEST_F(SaveTargetsTest, AFifoWhoseReaderLeftIsReportedNotFatal) {
    freshFolder(false);
    ASSERT_EQ(::mkfifo("gone.png", 0600), 0);
    int fd = ::open("gone.png", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    SaveFile file;
    ASSERT_TRUE(file.open("gone.png"));
    ::close(fd);
    file.write(std::string(200000, 'x'));
    EXPECT_FALSE(file.commit());
    EXPECT_NE(file.error().find("Broken pipe"), std::string::npos) << file.error();
}

// Standard output named through /dev/stdout: a pipe gets the bytes, and a regular file it was
// sent to is written in place (it has no folder of its own to hold a new file).
TEST_F(SaveTargetsTest, StandardOutputIsWrittenIntoWhateverItIs) {
    const std::string bytes(100000, 'p');
    for (bool toPipe : {true, false}) {
        SCOPED_TRACE(toPipe ? "pipe" : "regular file");
        freshFolder(false);
        int pipeEnds[2] = {-1, -1};
        int target = -1;
        if (toPipe) {
            ASSERT_EQ(::pipe(pipeEnds), 0);
            target = pipeEnds[1];
        } else {
            writeFile("out.dat", oldBytes + std::string(200000, 'o'));
            target = ::open("out.dat", O_WRONLY);
        }
        ASSERT_GE(target, 0);
        std::fflush(stdout);
        const int savedOut = ::dup(STDOUT_FILENO);
        ::dup2(target, STDOUT_FILENO);
        ::close(target);
        std::string got;
        std::thread reader;
        if (toPipe)
            reader = std::thread([&] {
                char chunk[65536];
                for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;) got.append(chunk, std::size_t(n));
            });
        SaveFile file;
        bool ok = file.open("/dev/stdout");
        file.write(bytes);
        ok = file.commit() && ok;
        ::dup2(savedOut, STDOUT_FILENO);
        ::close(savedOut);
        if (toPipe) reader.join(), ::close(pipeEnds[0]);
        else got = readFile("out.dat");
        EXPECT_TRUE(ok) << file.error();
        EXPECT_TRUE(got == bytes) << got.size() << " bytes";
    }
}

// A large save killed at random moments, with the new file unnamed until complete and with the
// named temporary file of file systems without unnamed files: the target is always the old file
// or the new one, whole. A kill the process can act on (SIGTERM, SIGINT) leaves nothing behind;
// SIGKILL may leave only a temporary file of the save's own, which no later save deletes (it
// cannot tell it from the live file of a save in another process).
int refuseUnnamed(int folder, const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return systemFileOps().openat(folder, path, flags, mode);
}

TEST_F(SaveTargetsTest, AKilledSaveLeavesTheOldFileOrTheNewOneAndNoTemporaryFile) {
    const std::string oldFile(3 << 20, 'o'), newFile(5 << 20, 'n');
    auto saveInChild = [&newFile] {
        SaveFile file;
        if (!file.open("big.vrn")) _exit(2);
        for (std::size_t at = 0; at < newFile.size(); at += 4096) file.write(std::string_view(newFile).substr(at, 4096));
        _exit(file.commit() ? 0 : 3);
    };
    std::mt19937 random(20261222);
    struct Way {
        const char* name;
        bool unnamed;
        int signal;
    } ways[] = {{"unnamed new file, SIGKILL", true, SIGKILL},   {"unnamed new file, SIGTERM", true, SIGTERM},
                {"named temporary file, SIGKILL", false, SIGKILL}, {"named temporary file, SIGTERM", false, SIGTERM},
                {"named temporary file, SIGINT", false, SIGINT}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const std::string folder = freshFolder(false);
        restoreFileOps();
        if (!way.unnamed) fileOps().openat = refuseUnnamed;
        // How long a whole save takes here, to spread the kills across it.
        writeFile("big.vrn", oldFile);
        auto started = std::chrono::steady_clock::now();
        pid_t child = fork();
        if (child == 0) saveInChild();
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const auto whole = std::chrono::steady_clock::now() - started;
        int leftBehind = 0;
        for (int kill = 0; kill < 30; ++kill) {
            writeFile("big.vrn", oldFile);
            child = fork();
            if (child == 0) saveInChild();
            std::uniform_int_distribution<long> at(0, std::chrono::duration_cast<std::chrono::microseconds>(whole).count());
            std::this_thread::sleep_for(std::chrono::microseconds(at(random)));
            ::kill(child, way.signal);
            waitpid(child, &status, 0);
            const std::string now = readFile("big.vrn");
            EXPECT_TRUE(now == oldFile || now == newFile) << "kill " << kill << ": " << now.size() << " bytes";
            std::set<std::string> others = listing(folder);
            others.erase("big.vrn");
            for (const std::string& other : others) {
                EXPECT_EQ(other.rfind(".virn-", 0), 0u) << "kill " << kill << " left " << other;
                EXPECT_EQ(way.signal, SIGKILL) << "kill " << kill << " left " << other;
            }
            // The next save leaves what it did not make alone.
            SaveFile next;
            ASSERT_TRUE(next.open("big.vrn"));
            next.abandon();
            others.insert("big.vrn");
            EXPECT_EQ(listing(folder), others) << "kill " << kill;
            leftBehind += others.size() > 1;
            for (const std::string& other : others)
                if (other != "big.vrn") ::unlink(other.c_str());
        }
        std::cout << way.name << ": killed saves that left a temporary file: " << leftBehind << " of 30\n";
    }
}

}  // namespace
}  // namespace virn
