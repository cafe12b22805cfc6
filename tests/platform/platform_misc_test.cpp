/*
 * Tests a set of platform helpers: program folder paths, UTF-8 checks, the per-name instance lock,
 * library loading, the user registry file, the replaceable file-operations seam and the device
 * monitor. Tests that touch the disk make a folder under the temp directory named with the process
 * id and remove it at the end. ScopedEnv sets or unsets a variable such as XDG_RUNTIME_DIR or HOME
 * for a scope and then puts back the old state. The lock tests rely on the LockTest fixture
 * pointing XDG_RUNTIME_DIR at that folder before any lock is taken, so lock files land where the
 * test can inspect and remove them.
 */
#include "platform/device_monitor.h"
#include "platform/file_ops.h"
#include "platform/instance_lock.h"
#include "platform/library.h"
#include "platform/process.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "platform/text.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace sv::platform;

namespace {

// FolderOfProgram drops the last slash and what follows but keeps a lone root slash, so "/Sonvale"
// gives "/" rather than an empty string; JoinPath adds a slash only when the folder does not
// already end in one.
TEST(ProgramFolder, CutsAfterTheLastSlash) {
    EXPECT_EQ(FolderOfProgram("/opt/sv/Sonvale"), "/opt/sv");
    EXPECT_EQ(FolderOfProgram("/Sonvale"), "/");
    EXPECT_EQ(JoinPath("/", "main.ini"), "/main.ini");
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(MainIniPath(), ProgramFolder() + "/main.ini");
    // ProgramFolder must be the folder of the running test binary, which is named
    // sv_platform_tests.
    EXPECT_TRUE(fs::exists(ProgramFolder() + "/sv_platform_tests"));
}

TEST(Text, Utf8ChecksAndCounts) {
    EXPECT_TRUE(IsValidUtf8("CD→MP3 なし"));
    EXPECT_FALSE(IsValidUtf8("\x95\xdb"));
    EXPECT_FALSE(IsValidUtf8("\xC0\x80")); // overlong
    // Code points are counted, not bytes: the arrow takes three bytes in UTF-8 but counts once, so
    // "a→b" gives 3.
    EXPECT_EQ(CodePointCount("a→b"), 3u);
    // The cut is made by code points, so it never splits the arrow's bytes; asking for more code
    // points than the string has returns the whole string.
    EXPECT_EQ(LeadingCodePoints("a→b", 2), "a→");
    EXPECT_EQ(LeadingCodePoints("ab", 5), "ab");
    // Only ASCII letters are lowered; the arrow passes through unchanged.
    EXPECT_EQ(ToLowerAscii("A.WAV→"), "a.wav→");
}

// Sets or (with nullptr) unsets an environment variable for its lifetime.
class ScopedEnv {
public:
    // Records whether the variable existed as well as its value, so the destructor can tell an
    // unset variable from one set to an empty string.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        if (old) old_ = old;
        had_ = old != nullptr;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    // Copying is deleted so that exactly one destructor restores the variable.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Keeps the caller's pointer rather than a copy, so the name must outlive the object; the
    // tests pass string literals.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

class LockTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("sv-lock-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        // runtime_ is optional so the ScopedEnv can be built here, after dir_ exists, and
        // destroyed in TearDown before the folder is removed.
        runtime_.emplace("XDG_RUNTIME_DIR", dir_.c_str());
    }
    void TearDown() override {
        runtime_.reset();
        fs::remove_all(dir_);
    }
    fs::path dir_;
    std::optional<ScopedEnv> runtime_;
};

TEST_F(LockTest, SecondHolderFailsUntilTheFirstGoes) {
    // The lock file is named after the lock name with ".lock" added, inside the runtime folder.
    EXPECT_EQ(InstanceLock::PathFor("DoubleOpenChk"), (dir_ / "DoubleOpenChk.lock").string());
    auto first = InstanceLock::Acquire("DoubleOpenChk");
    ASSERT_TRUE(first);
    EXPECT_FALSE(InstanceLock::Acquire("DoubleOpenChk"));
    // Dropping the first holder releases the lock, so a fresh Acquire then succeeds.
    first.reset();
    EXPECT_TRUE(InstanceLock::Acquire("DoubleOpenChk"));
}

TEST_F(LockTest, KilledHolderFreesTheLockAndChildrenDoNotInheritIt) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child takes the lock, reports whether it got it through the pipe, then sleeps in pause
    // until the parent kills it.
    pid_t holder = fork();
    if (holder == 0) {
        auto lock = InstanceLock::Acquire("DoubleOpenChk");
        char c = lock ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    char c = 0;
    // The blocking read waits for the child's report, so the parent's checks cannot run before the
    // child has acquired the lock.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_TRUE(InstanceLock::IsHeld("DoubleOpenChk"));
    EXPECT_FALSE(InstanceLock::Acquire("DoubleOpenChk"));
    // SIGKILL gives the holder no chance to clean up, yet IsHeld turns false once it has been
    // reaped, so the lock is freed with the process.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_FALSE(InstanceLock::IsHeld("DoubleOpenChk"));
    // Asking makes no lock file.
    EXPECT_FALSE(InstanceLock::IsHeld("DoubleWriteChk"));
    // IsHeld on a name never acquired must not create a lock file.
    EXPECT_FALSE(fs::exists(dir_ / "DoubleWriteChk.lock"));

    auto mine = InstanceLock::Acquire("DoubleOpenChk");
    ASSERT_TRUE(mine);
    fs::path script = dir_ / "child";
    std::ofstream(script) << "#!/bin/sh\nsleep 2\n";
    fs::permissions(script, fs::perms::owner_all);
    // The started program runs while we hold the lock; after our handle is reset the lock must be
    // free again, which shows the child did not inherit it.
    ASSERT_TRUE(StartProgram(script.string()));
    mine.reset();
    EXPECT_TRUE(InstanceLock::Acquire("DoubleOpenChk")); // the running child holds nothing
    close(ready[0]);
    close(ready[1]);
}

// Without a runtime folder the lock lives in the user's own cache folder, never in a folder
// that others can write to; a lock file that cannot be opened says why.
TEST_F(LockTest, WithoutRuntimeFolderTheLockIsInTheUsersCache) {
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    const fs::path home = dir_ / "home";
    ScopedEnv homeVar("HOME", home.c_str());
    {
        // An absolute XDG_CACHE_HOME is used as the lock folder directly.
        ScopedEnv cache("XDG_CACHE_HOME", (dir_ / "cache").c_str());
        EXPECT_EQ(InstanceLock::PathFor("DoubleOpenChk"),
                  (dir_ / "cache/DoubleOpenChk.lock").string());
    }
    // Relative values for both variables are ignored, so the lock falls back to HOME/.cache.
    ScopedEnv relativeCache("XDG_CACHE_HOME", "cache");
    ScopedEnv relativeRuntime("XDG_RUNTIME_DIR", "run");
    const fs::path lockFile = home / ".cache" / "DoubleOpenChk.lock";
    EXPECT_EQ(InstanceLock::PathFor("DoubleOpenChk"), lockFile.string());

    // The error starts non-empty so the test can see that a successful Acquire clears it.
    std::string error = "x";
    auto lock = InstanceLock::Acquire("DoubleOpenChk", &error); // makes the missing folders
    ASSERT_TRUE(lock) << error;
    EXPECT_EQ(error, "");
    EXPECT_TRUE(fs::exists(lockFile));
    // The folder Acquire creates is open only to its owner, mode 0700.
    EXPECT_EQ(fs::status(home / ".cache").permissions() & fs::perms::all, fs::perms(0700));
    EXPECT_FALSE(InstanceLock::Acquire("DoubleOpenChk", &error));
    EXPECT_EQ(error, ""); // held by another holder: nothing to tell
    lock.reset();

    fs::remove(lockFile);
    fs::create_directory(lockFile); // not a file that can be opened, not even by root
    // Unlike the held case, a path that cannot be opened makes Acquire fail with a non-empty
    // reason.
    EXPECT_FALSE(InstanceLock::Acquire("DoubleOpenChk", &error));
    EXPECT_NE(error, "");
}

TEST(Library, LoadsFromTheProgramFolderFirst) {
    // A bare library name is looked up in the program folder, where the test library is built.
    LibraryHandle lib = LoadProgramLibrary("libsv_testlib.so");
    ASSERT_NE(lib, nullptr) << LastLibraryError();
    auto answer = reinterpret_cast<int (*)()>(LibrarySymbol(lib, "sv_test_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(LibrarySymbol(lib, "no_such_symbol"), nullptr);
    UnloadLibrary(lib);
    EXPECT_EQ(LoadProgramLibrary("libsv_no_such_library.so"), nullptr);
    // An empty path and a null handle both fail with nullptr instead of crashing.
    EXPECT_EQ(LoadLibraryFile(""), nullptr);
    EXPECT_EQ(LibrarySymbol(nullptr, "x"), nullptr);
}

// A cut copy of a library fails to load with a reason instead of crashing on first touch; the
// reasons name what went wrong.
TEST(Library, ACutOrMissingLibraryFailsWithTheLoadersReason) {
    const fs::path dir = fs::temp_directory_path() / ("sv-lib-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path whole = ProgramFolder() + "/libsv_testlib.so";
    const auto size = fs::file_size(whole);
    const fs::path cut = dir / "libcut.so";
    // Copies cut to a quarter and to half the size must both fail, and LastLibraryError must give
    // the path followed by ": file too short".
    for (std::uintmax_t length : {size / 4, size / 2}) {
        fs::copy_file(whole, cut, fs::copy_options::overwrite_existing);
        fs::resize_file(cut, length);
        EXPECT_EQ(LoadLibraryFile(cut.string()), nullptr) << length;
        EXPECT_EQ(LastLibraryError(), cut.string() + ": file too short");
    }

    std::string why;
    // The optional out string receives a reason that includes the missing library's name.
    EXPECT_EQ(LoadProgramLibrary("libsv_no_such_library.so", &why), nullptr);
    EXPECT_NE(why.find("libsv_no_such_library.so"), std::string::npos) << why;
    fs::remove_all(dir);
}

TEST(Registry, ReadsValuesFromTheUserFile) {
    fs::path dir = fs::temp_directory_path() / ("sv-reg-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // XDG_CONFIG_HOME decides where hkcu.ini is read from; it is set directly and unset at the end
    // of the test.
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    // Before the file exists the lookup gives nullopt rather than an empty string.
    EXPECT_EQ(ReadUserRegistryString("Software\\Pelloran\\GOGO_DLL", "INSTPATH"), std::nullopt);
    std::ofstream(dir / "hkcu.ini")
        << "[Software\\Pelloran\\GOGO_DLL]\nINSTPATH = \"/opt/gogo/libgogo.so\"\t\n";
    // Section and key match regardless of case, and the surrounding quotes and the trailing tab
    // are stripped from the value.
    EXPECT_EQ(ReadUserRegistryString("software\\pelloran\\gogo_dll", "instpath"),
              "/opt/gogo/libgogo.so");
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(dir);
}

TEST(FileOps, SeamCanBeReplaced) {
    // Only CreateDirectory is overridden; every other operation comes from FileOps.
    struct Failing : FileOps {
        bool CreateDirectory(const std::string&) override { return false; }
    } failing;
    fs::path dir = fs::temp_directory_path() / ("sv-ops-" + std::to_string(getpid()));
    // SetFileOps makes Files() return the replacement, and passing nullptr restores the default.
    SetFileOps(&failing);
    EXPECT_FALSE(Files().CreateDirectory(dir.string()));
    SetFileOps(nullptr);
    EXPECT_TRUE(Files().CreateDirectory(dir.string()));
    EXPECT_TRUE(Files().DirectoryExists(dir.string()));
    EXPECT_FALSE(Files().FileExists(dir.string()));
    std::string file = (dir / "a.wav").string();
    // With true, OpenForWrite fails if the file exists, so the second call returns a negative
    // value; with false it opens the existing file.
    int fd = Files().OpenForWrite(file, true);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_LT(Files().OpenForWrite(file, true), 0);
    fd = Files().OpenForWrite(file, false);
    EXPECT_GE(fd, 0);
    close(fd);
    // A rename that must not replace leaves both files as they were.
    const std::string other = (dir / "b.wav").string();
    std::ofstream(other) << "b";
    // errno is cleared first so that EEXIST can only come from RenameNoReplace.
    errno = 0;
    EXPECT_FALSE(Files().RenameNoReplace(file, other));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(Files().FileExists(file));
    EXPECT_EQ(fs::file_size(other), 1u);
    EXPECT_TRUE(Files().DeleteFile(other));
    EXPECT_TRUE(Files().RenameNoReplace(file, other));
    EXPECT_FALSE(Files().FileExists(file));
    EXPECT_TRUE(Files().DeleteFile(other));
    // Deleting a file that is no longer there returns false.
    EXPECT_FALSE(Files().DeleteFile(file));

    // A delete by identity: a file replaced by rename, a changed one, and one whose folder became
    // a link all stay.
    const fs::path sub = dir / "sub", away = dir / "away";
    fs::create_directories(sub);
    fs::create_directories(away);
    const std::string work = (sub / "w.wav").string();
    std::ofstream(work) << "old";
    // The identity is taken before the path is replaced by a rename, so it no longer matches the
    // file at that path.
    const std::optional<FileIdentity> read = Files().Identify(work);
    ASSERT_TRUE(read);
    std::ofstream(work + ".tmp") << "new";
    fs::rename(work + ".tmp", work);
    errno = 0;
    // DeleteIfSame refuses and sets errno to ESTALE when the path now names a different file.
    EXPECT_FALSE(Files().DeleteIfSame(work, *read, false));
    EXPECT_EQ(errno, ESTALE);
    const FileIdentity now = *Files().Identify(work);
    std::ofstream(work, std::ios::app) << "more";
    // With the third argument true, the data appended after Identify also makes it refuse.
    EXPECT_FALSE(Files().DeleteIfSame(work, now, true));
    fs::rename(sub, dir / "gone");
    // The folder is swapped for a symlink to away, so the same path reaches a file the test did
    // not identify, and that file must survive.
    fs::create_directory_symlink(away, sub);
    std::ofstream(away / "w.wav") << "user's";
    EXPECT_FALSE(Files().DeleteIfSame(work, now, false));
    EXPECT_TRUE(fs::exists(away / "w.wav"));
    fs::remove(sub);
    fs::rename(dir / "gone", sub);
    // With the real folder back, the identity from Identify matches; with false the delete
    // succeeds even though the file grew since.
    EXPECT_TRUE(Files().DeleteIfSame(work, now, false));
    EXPECT_FALSE(fs::exists(work));
    fs::remove_all(dir);
}

} // namespace

namespace {

TEST(DeviceMonitor, StartsAndStopsCleanly) {
    // No drive comes or goes here; the monitor must start (or quietly not) and stop at once.
    for (int i = 0; i < 3; ++i) {
        // Each round builds and destroys a monitor whose callback ignores events, so the
        // destructor must stop it every time.
        DeviceMonitor monitor([](bool) {});
        (void)monitor.Running();
    }
}

} // namespace
