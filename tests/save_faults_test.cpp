// Saves that fail at every step (open, write, fsync, naming, close, rename, a full device) through the real
// history and pattern save dialogues: the file already there stays byte for byte as it was, no
// temporary file is left beside it, and the user is told.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "dialogue/sections.h"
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
using testing::readFile;
using testing::writeFile;

enum class Op { open, write, fsync, close, rename, link, reserve };

// The fault to inject: the `failAt`-th call of `op` fails with `error`. A partial write first
// writes half of what it was given and reports that, then the call after it fails.
struct Fault {
    const char* name;
    Op op;
    int failAt;
    int error;
    bool partial = false;
};

Fault injected{};
int calls[7] = {};
bool partialDone = false;

bool hit(Op op) { return op == injected.op && ++calls[int(op)] == injected.failAt; }

int faultyOpen(int folder, const char* path, int flags, mode_t mode) {
    if (hit(Op::open)) {
        errno = injected.error;
        return -1;
    }
    return systemFileOps().openat(folder, path, flags, mode);
}

ssize_t faultyWrite(int fd, const void* data, std::size_t size) {
    if (partialDone) {
        errno = injected.error;
        return -1;
    }
    if (hit(Op::write)) {
        if (injected.partial && size > 1) {
            partialDone = true;
            return systemFileOps().write(fd, data, size / 2);
        }
        errno = injected.error;
        return -1;
    }
    return systemFileOps().write(fd, data, size);
}

int faultyFsync(int fd) {
    if (hit(Op::fsync)) {
        errno = injected.error;
        return -1;
    }
    return systemFileOps().fsync(fd);
}

// A close that fails still releases the descriptor, as close(2) does on Linux.
int faultyClose(int fd) {
    int result = systemFileOps().close(fd);
    if (hit(Op::close)) {
        errno = injected.error;
        return -1;
    }
    return result;
}

int faultyRename(int fromFolder, const char* from, int toFolder, const char* to) {
    if (hit(Op::rename)) {
        errno = injected.error;
        return -1;
    }
    return systemFileOps().renameat(fromFolder, from, toFolder, to);
}

int faultyLinkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if (hit(Op::link)) {
        errno = injected.error;
        return -1;
    }
    return systemFileOps().linkat(fromFolder, from, toFolder, to, flags);
}

int faultyFallocate(int fd, int mode, off_t offset, off_t length) {
    if (hit(Op::reserve)) {
        errno = injected.error;
        return -1;
    }
    return systemFileOps().fallocate(fd, mode, offset, length);
}

void inject(const Fault& fault) {
    injected = fault;
    for (int& c : calls) c = 0;
    partialDone = false;
    FileOps& ops = fileOps();
    restoreFileOps();
    ops.openat = faultyOpen;
    ops.write = faultyWrite;
    ops.fsync = faultyFsync;
    ops.close = faultyClose;
    ops.renameat = faultyRename;
    ops.linkat = faultyLinkat;
    ops.fallocate = faultyFallocate;
}

// The k-th call of each step of a save, in turn. The files saved are large enough for the
// buffered writer to make several write calls, so the second write can fail too.
const Fault faults[] = {
    {"open refused", Op::open, 1, EACCES},
    {"open on a full device", Op::open, 1, ENOSPC},
    {"making the new file, device full", Op::open, 2, ENOSPC},
    {"first write, device full", Op::write, 1, ENOSPC},
    {"second write, I/O error", Op::write, 2, EIO},
    {"short write, then device full", Op::write, 1, ENOSPC, true},
    {"second write short, then device full", Op::write, 2, ENOSPC, true},
    {"fsync, I/O error", Op::fsync, 1, EIO},
    {"fsync, device full", Op::fsync, 1, ENOSPC},
    {"naming the new file, device full", Op::link, 1, ENOSPC},
    {"close, I/O error", Op::close, 1, EIO},
    {"rename across devices", Op::rename, 1, EXDEV},
    {"rename refused", Op::rename, 1, EACCES},
};

enum class Kind { history, pattern };

struct KindTexts {
    const char* fileName;
    Section start;
    Section afterGivingUp;  // where the empty name leads
    const char* failureMessage;
};

KindTexts textsOf(Kind kind) {
    if (kind == Kind::history)
        return {"runs.vrn", Section::historySave, Section::historyMenu, "Can't open save file, try again"};
    return {"shape.ptn", Section::patternSave, Section::patternMenu, "Can't save to shape.ptn"};
}

constexpr const char* oldBytes = "the file saved before\r\nwith two lines\r\n";

class SaveFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/virn-save-faults-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        previous = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(previous);
        if (mounted) ::umount2(mountPoint.c_str(), MNT_DETACH);
        fs::remove_all(dir);
    }

    // A history of 60 runs with 200 ants each and a pattern of 1000 entries: each file is some
    // hundred kilobytes, several write calls.
    static void fill(Session& s) {
        ProgramState& st = s.state;
        st.historyCount = 60;
        for (int k = 1; k <= st.historyCount; ++k) {
            HistoryEntry& e = st.historyLog.entries[std::size_t(k)];
            e.ruleSetText = "LLRRFB:LR";
            e.antCount = maxAnts;
            e.colourShift = k % 15;
            e.iterations = 1000 + k;
            for (int i = 1; i <= maxAnts; ++i) st.historyLog.antStart(k, i) = {100 + i, 50 + k, i % 4};
        }
        st.patternCount = maxPatternEntries;
        for (int k = 1; k <= maxPatternEntries; ++k)
            st.startPattern.patternEntries[std::size_t(k)] =
                "F 10 10 300 300 " + std::to_string(k % 16) + std::string(120, ' ');
    }

    // A fresh empty folder to work in, so that every case sees only its own files.
    std::string freshFolder() {
        std::string folder = dir + "/case" + std::to_string(++folders);
        fs::create_directory(folder);
        fs::current_path(folder);
        return folder;
    }
    // A small tmpfs as the current folder, for a real full device; false with the reason when this
    // test may not mount one.
    bool enterSmallDevice(std::string& reason) {
        mountPoint = dir + "/small";
        fs::create_directory(mountPoint);
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
            reason = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return false;
        }
        mounted = true;
        fs::current_path(mountPoint);
        return true;
    }
    // Colours at random on the whole screen, so that its picture takes several write calls.
    static void fillWithNoise(Screen& screen, std::uint32_t seed) {
        std::uint8_t* pixels = screen.pixels();
        for (int i = 0; i < screen.width() * screen.height(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            pixels[i] = std::uint8_t(seed >> 28);
        }
    }
    // Fills what is left of the current folder's device, so that no data block can be written.
    static void fillDevice() {
        const int fd = ::open("filler", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {}
        ::close(fd);
    }

    // Saves over the existing file (answering the overwrite question) while `fault` is injected,
    // then gives up with an empty name. `seen` tells whether the failure message was shown.
    Section saveOnce(Session& s, Kind kind, bool& seen) {
        KindTexts t = textsOf(kind);
        s.platform.type(t.fileName).type("y");
        s.platform.waitUntil([&s, &seen, message = std::string(t.failureMessage)] {
            seen = s.screen.row(1).find(message) != std::string::npos;
            return true;
        });
        s.platform.type("");
        return s.run(t.start);
    }

    FileOpsGuard faultsGoWithTheTest;
    std::string dir;
    fs::path previous;
    std::string mountPoint;
    bool mounted = false;
    int folders = 0;
};

TEST_F(SaveFaultsTest, EveryFailingStepKeepsTheOldFileAndTellsTheUser) {
    int tried = 0, intact = 0;
    for (Kind kind : {Kind::history, Kind::pattern}) {
        KindTexts t = textsOf(kind);
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(t.fileName) + ": " + fault.name);
            std::string folder = freshFolder();
            Session s;
            fill(s);
            writeFile(t.fileName, oldBytes);
            inject(fault);
            bool seen = false;
            Section stoppedIn = saveOnce(s, kind, seen);
            restoreFileOps();
            ++tried;
            EXPECT_EQ(calls[int(fault.op)], fault.failAt) << "the step was not reached";
            EXPECT_TRUE(seen) << "row 1: " << s.screen.row(1);
            EXPECT_EQ(stoppedIn, t.afterGivingUp);
            EXPECT_EQ(listing(folder), std::set<std::string>{t.fileName}) << "a temporary file was left";
            bool same = readFile(t.fileName) == oldBytes;
            EXPECT_TRUE(same);
            intact += same;
        }
    }
    std::cout << "fault-injected saves: " << tried << ", old file intact in " << intact << "\n";
}

// Pictures save through the same routine: every failing step leaves the old picture as it was and
// no temporary file, and the caller gets a reason. The screen is noise, so that the picture is
// large enough for several write calls.
TEST_F(SaveFaultsTest, PicturesKeepTheOldFileOnEveryFailingStep) {
    Session s;
    fillWithNoise(s.screen, 12345);
    for (const Fault& fault : faults) {
        SCOPED_TRACE(std::string("shot.png: ") + fault.name);
        std::string folder = freshFolder();
        writeFile("shot.png", oldBytes);
        inject(fault);
        std::string error;
        const bool saved = writeIndexedPng(s.screen, "shot.png", error);
        restoreFileOps();
        EXPECT_EQ(calls[int(fault.op)], fault.failAt) << "the step was not reached";
        EXPECT_FALSE(saved);
        EXPECT_NE(error.find("shot.png"), std::string::npos) << error;
        EXPECT_EQ(listing(folder), std::set<std::string>{"shot.png"}) << "a temporary file was left";
        EXPECT_EQ(readFile("shot.png"), oldBytes);
    }
}

TEST_F(SaveFaultsTest, WithoutFaultsTheSameSavesReplaceTheFile) {
    for (Kind kind : {Kind::history, Kind::pattern}) {
        KindTexts t = textsOf(kind);
        SCOPED_TRACE(t.fileName);
        std::string folder = freshFolder();
        Session s;
        fill(s);
        writeFile(t.fileName, oldBytes);
        s.platform.type(t.fileName).type("y");
        s.run(t.start);
        std::string bytes = readFile(t.fileName);
        EXPECT_GT(bytes.size(), std::size_t(100000));
        EXPECT_EQ(bytes.compare(0, 4, "VIRN"), 0);
        EXPECT_EQ(listing(folder), std::set<std::string>{t.fileName});
    }
}

TEST_F(SaveFaultsTest, AfterAFailedSaveTheNextAttemptSucceeds) {
    Session s;
    fill(s);
    writeFile("runs.vrn", oldBytes);
    inject({"fsync", Op::fsync, 1, EIO});
    s.platform.type("runs").type("y");
    s.platform.waitUntil([] {
        restoreFileOps();  // the device has recovered
        return true;
    });
    s.platform.type("runs").type("y");
    EXPECT_EQ(s.run(Section::historySave), Section::historyMenu);
    EXPECT_EQ(readFile("runs.vrn").compare(0, 12, "VIRN HIST V1"), 0);
    EXPECT_EQ(listing(dir), std::set<std::string>{"runs.vrn"});
}

// A real full device: a small tmpfs filled almost to the brim, then a pattern far bigger than the
// room left. Needs the right to mount; skipped without it.
TEST_F(SaveFaultsTest, AFullDeviceFailsCleanly) {
    std::string reason;
    if (!enterSmallDevice(reason)) GTEST_SKIP() << reason;
    writeFile("shape.ptn", oldBytes);
    fillDevice();  // so that the first data block of the save cannot be written
    Session s;
    fill(s);
    bool seen = false;
    EXPECT_EQ(saveOnce(s, Kind::pattern, seen), Section::patternMenu);
    EXPECT_TRUE(seen) << "row 1: " << s.screen.row(1);
    EXPECT_EQ(readFile("shape.ptn"), oldBytes);
    EXPECT_EQ(listing(mountPoint), (std::set<std::string>{"filler", "shape.ptn"}));
    fs::current_path(dir);
}

// A link to a file not there yet: the save makes the file the link names, and when a step fails
// that file goes again, the link stays as it was and the user is told.
TEST_F(SaveFaultsTest, AFailedSaveThroughALinkToAMissingFileLeavesNothingNew) {
    const Fault linkFaults[] = {
        {"first write, device full", Op::write, 1, ENOSPC},
        {"fsync, I/O error", Op::fsync, 1, EIO},
        {"rename refused", Op::rename, 1, EACCES},
    };
    for (const Fault& fault : linkFaults) {
        SCOPED_TRACE(fault.name);
        std::string folder = freshFolder();
        ASSERT_EQ(::symlink("made.png", "shot.png"), 0);
        Session s;
        inject(fault);
        std::string error;
        EXPECT_FALSE(writeIndexedPng(s.screen, "shot.png", error));
        restoreFileOps();
        EXPECT_EQ(calls[int(fault.op)], fault.failAt) << "the step was not reached";
        EXPECT_NE(error.find("shot.png"), std::string::npos) << error;
        EXPECT_EQ(listing(folder), std::set<std::string>{"shot.png"});
        EXPECT_EQ(fs::read_symlink("shot.png"), "made.png");
    }
}

// A file with a second name is rewritten in place. Its room is reserved before any old byte is
// overwritten: when the device has none, both names keep the old file whole and the user is told;
// a file system that can reserve only by growing the file still gets the new file.
TEST_F(SaveFaultsTest, AnInPlaceSaveReservesItsRoomBeforeTouchingTheOldFile) {
    struct Case {
        const char* name;
        int error;
        bool saved;
    } cases[] = {{"device full", ENOSPC, false}, {"no reservation beside the size", EOPNOTSUPP, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = freshFolder();
        writeFile("shape.ptn", oldBytes);
        ASSERT_EQ(::link("shape.ptn", "other.ptn"), 0);
        Session s;
        fill(s);
        inject({c.name, Op::reserve, 1, c.error});
        bool seen = false;
        const Section next = saveOnce(s, Kind::pattern, seen);
        restoreFileOps();
        if (!c.saved) {
            EXPECT_EQ(next, Section::patternMenu);
        }
        EXPECT_EQ(calls[int(Op::reserve)], 1) << "the room was not reserved";
        EXPECT_EQ(seen, !c.saved) << "row 1: " << s.screen.row(1);
        EXPECT_EQ(listing(folder), (std::set<std::string>{"other.ptn", "shape.ptn"}));
        EXPECT_TRUE(c.saved ? readFile("other.ptn").compare(0, 4, "VIRN") == 0 : readFile("other.ptn") == oldBytes);
        EXPECT_EQ(readFile("shape.ptn"), readFile("other.ptn"));
    }
}

// The same on a real full device: a small tmpfs with a hard-linked picture and no room left.
TEST_F(SaveFaultsTest, AFullDeviceLeavesAnInPlaceFileWhole) {
    std::string reason;
    if (!enterSmallDevice(reason)) GTEST_SKIP() << reason;
    writeFile("shot.png", oldBytes);
    ASSERT_EQ(::link("shot.png", "also.png"), 0);
    fillDevice();
    Session s;
    fillWithNoise(s.screen, 777);
    std::string error;
    EXPECT_FALSE(writeIndexedPng(s.screen, "shot.png", error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(readFile("shot.png"), oldBytes);
    EXPECT_EQ(readFile("also.png"), oldBytes);
    fs::current_path(dir);
}

}  // namespace
}  // namespace virn
