/*
 * Tests the profile reader and writer and the TIniFile built on them. A fixture gives each test a
 * fresh temporary folder holding main.ini. Reads quote, trim, cut and match keys in set ways, and
 * the integer parser takes set forms. Writes replace the file without disturbing the bytes of
 * other lines, refuse read-only files, folders and link loops, and leave no temporary files. Write
 * and Content use binary mode so that CRLF and non-UTF-8 bytes are compared exactly as stored.
 */
#include "framework/exception.h"
#include "framework/ini_file.h"
#include "platform/profile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace sv::platform;

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid and the test name keep concurrent runs and separate tests from sharing one
        // folder.
        dir_ = fs::temp_directory_path() /
               ("sv-profile-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier run left under the same name, so a test never starts with
        // stale files.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "main.ini").string();
    }
    // Tests that make the folder read-only restore it before ending, so this removal can still
    // succeed.
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode writes the bytes unchanged, so CRLF stays CRLF.
    void Write(const std::string& content) { std::ofstream(path_, std::ios::binary) << content; }
    std::string Content() {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The default "DEF" tells a missing key apart from a present but empty value, which reads as
    // "".
    std::string Read(std::string_view key, std::string_view def = "DEF") {
        return ReadProfileString(path_, "S", key, def);
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(ProfileTest, MissingFileSectionOrKeyGivesDefault) {
    EXPECT_EQ(Read("A"), "DEF");
    Write("[S]\nA=1\n");
    // A key in another section does not count: section T has no A, so the default "x" comes back.
    EXPECT_EQ(ReadProfileString(path_, "T", "A", "x"), "x");
    EXPECT_EQ(Read("B"), "DEF");
    Write("[S]\nA=\n");
    EXPECT_EQ(Read("A"), "");
}

TEST_F(ProfileTest, OneEnclosingPairOfQuotesIsDropped) {
    Write("[S]\nq1=\"\nq2=\"\"\nq3=\"a\" \"b\"\nq4=\"\"a\",\"b\"\"\nq5= \"a.wav\"\nq6=\"a\n" +
          std::string("q7=\"/v\0.wav\"\n", 13));
    // A lone quote has no pair and stays; q6 likewise has an opening quote with no closing one.
    EXPECT_EQ(Read("q1"), "\"");
    EXPECT_EQ(Read("q2"), "");
    EXPECT_EQ(Read("q3"), "a\" \"b");
    EXPECT_EQ(Read("q4"), "\"a\",\"b\"");
    EXPECT_EQ(Read("q5"), "a.wav"); // the blank before the pair goes first
    EXPECT_EQ(Read("q6"), "\"a");
    // A value ends at a NUL, as it does for the programs and files that get it.
    EXPECT_EQ(Read("q7"), "\"/v");
}

TEST_F(ProfileTest, LongValueIsCutAtTheLimitWithoutSplittingACharacter) {
    std::string value;
    // 2000 ASCII bytes followed by 1000 three-byte characters; the expected read keeps 2047
    // characters, 2000 plus 47, and ends on a whole character.
    for (int i = 0; i < 1000; ++i) value += "ab";
    for (int i = 0; i < 1000; ++i) value += "音";
    Write("[S]\nK=" + value + "\n");
    std::string read = Read("K");
    std::string expected = value.substr(0, 2000);
    for (int i = 0; i < 47; ++i) expected += "音";
    EXPECT_EQ(read, expected);
}

// A hand-edited file: blanks and tabs around a value are no part of it; inside quotes they are.
TEST_F(ProfileTest, BlanksAroundAValueAreDroppedBeforeTheQuotesAndTheCut) {
    // Five characters past the limit: if the leading blanks were cut after the limit, the result
    // would fall short of the limit's x's.
    const std::string longValue(kProfileValueLimit + 5, 'x');
    const std::string rest =
        "WAIT\t=\t25\t\r\nblank=  \t\r\nquoted = \" a b \" \r\nlong=  " + longValue + "\r\n";
    Write("[S]\r\nBITRATE = 192 \r\n" + rest);
    // The blank before "192" and the blank and CR after it are all trimmed.
    EXPECT_EQ(Read("BITRATE"), "192");
    // Tabs around both the key and the value are trimmed too, so the integer parses as 25.
    EXPECT_EQ(sv::TIniFile(path_).ReadInteger("S", "WAIT", 999), 25);
    EXPECT_EQ(Read("blank"), "");
    EXPECT_EQ(Read("quoted"), " a b ");
    EXPECT_EQ(Read("long"), longValue.substr(0, kProfileValueLimit));

    // A write makes its own line plain and keeps every other line as it was.
    ASSERT_TRUE(WriteProfileString(path_, "S", "BITRATE", "192"));
    // Only the rewritten line loses its blanks. It keeps the file's CRLF, and every later line is
    // byte-for-byte the same.
    EXPECT_EQ(Content(), "[S]\r\nBITRATE=192\r\n" + rest);
}

TEST_F(ProfileTest, SectionsAndKeysIgnoreCaseAndFirstDuplicateWins) {
    // Lowercase [s] matches S and the padded "key" matches Key. The first match wins over KEY=two
    // and over the later [S] section.
    Write("[s]\r\n  key  =one\r\nKEY=two\r\n[S]\r\nkey=three\r\n");
    EXPECT_EQ(Read("Key"), "one");
}

TEST(ProfileInteger, ConvertsDecimalAndPrefixedHexOnly) {
    // Hex needs a 0x or 0X prefix and at least one digit. It may use all 32 bits, so 0xFFFFFFFF
    // reads as -1, while 33 bits give the default.
    EXPECT_EQ(ParseProfileInteger("0x80", 7), 128);
    EXPECT_EQ(ParseProfileInteger("0X1f", 7), 31);
    EXPECT_EQ(ParseProfileInteger("0x", 7), 7);
    EXPECT_EQ(ParseProfileInteger("0xg", 7), 7);
    EXPECT_EQ(ParseProfileInteger("0xFFFFFFFF", 7), -1);
    EXPECT_EQ(ParseProfileInteger("0x100000000", 7), 7);
    // The whole text must be a number: trailing letters or a trailing blank give the default,
    // while a leading blank or sign is taken.
    EXPECT_EQ(ParseProfileInteger("12abc", 7), 7);
    EXPECT_EQ(ParseProfileInteger("-20", 7), -20);
    EXPECT_EQ(ParseProfileInteger("+5", 7), 5);
    EXPECT_EQ(ParseProfileInteger(" 12", 7), 12);
    EXPECT_EQ(ParseProfileInteger("12 ", 7), 7);
    EXPECT_EQ(ParseProfileInteger("", 7), 7);
    EXPECT_EQ(ParseProfileInteger("-", 7), 7);
    // Decimal must fit a signed 32-bit int: 2147483648 is one past the top and gives the default.
    EXPECT_EQ(ParseProfileInteger("2147483647", 7), 2147483647);
    EXPECT_EQ(ParseProfileInteger("-2147483648", 7), -2147483647 - 1);
    EXPECT_EQ(ParseProfileInteger("2147483648", 7), 7);
    EXPECT_EQ(ParseProfileInteger("$10", 7), 7);
}

TEST_F(ProfileTest, WriteKeepsOtherLinesAndReplacesInPlace) {
    Write("; comment\r\n[MAIN]\r\nTitle=Sonvale\r\nodd line\r\n\r\n[WORK]\r\nMODE=x\r\n");
    // Keys and sections match without regard to case, but the line keeps its own spelling,
    // "Title".
    ASSERT_TRUE(WriteProfileString(path_, "main", "TITLE", "New"));
    ASSERT_TRUE(WriteProfileString(path_, "MAIN", "LEFT", "10"));
    ASSERT_TRUE(WriteProfileString(path_, "CD_CD", "WAIT", "30"));
    // A new key goes after the section's last non-blank line, ahead of the blank line. A new
    // section is appended after a blank line, and both take the file's CRLF.
    EXPECT_EQ(Content(), "; comment\r\n[MAIN]\r\nTitle=New\r\nodd line\r\nLEFT=10\r\n\r\n"
                         "[WORK]\r\nMODE=x\r\n\r\n[CD_CD]\r\nWAIT=30\r\n");
}

// A value the read would trim or unquote is written in quotes and reads back as it was.
TEST_F(ProfileTest, WriteCreatesTheFileKeepsTheValueAndRefusesLineBreaks) {
    // The file does not exist yet, so the write creates it with LF line ends.
    ASSERT_TRUE(WriteProfileString(path_, "S", "A", " \"x\""));
    EXPECT_EQ(Content(), "[S]\nA=\" \"x\"\"\n");
    EXPECT_EQ(Read("A"), " \"x\"");
    // A CR, an LF or a NUL in the value is refused with false, and the file stays as it was.
    EXPECT_FALSE(WriteProfileString(path_, "S", "A", "a\nB=evil"));
    EXPECT_FALSE(WriteProfileString(path_, "S", "A", "a\rb"));
    EXPECT_FALSE(WriteProfileString(path_, "S", "A", std::string("a\0b", 3)));
    EXPECT_EQ(Content(), "[S]\nA=\" \"x\"\"\n");
    ASSERT_TRUE(WriteProfileString(path_, "S", "WAIT", "30 ")); // a number still
    // The trailing blank survives the write, yet ReadInteger still gives 30, unlike
    // ParseProfileInteger("12 ") above.
    EXPECT_EQ(sv::TIniFile(path_).ReadInteger("S", "WAIT", 999), 30);
}

TEST_F(ProfileTest, EachLineIsDecodedOnItsOwnAndUnchangedLinesKeepTheirBytes) {
    // "保存" in Shift-JIS on one line of a UTF-8 file; the last line has no line end.
    const std::string cp932 = "DIR=\x95\xdb\x91\xb6\r\n";
    // The last line, X=1, has no line end; its rewrite below gains the file's CRLF.
    Write("[MAIN]\r\nTITLE=音楽\r\n[S]\r\n" + cp932 + "SAVEDIR=/home/ユーザー/\r\nX=1");
    EXPECT_EQ(Read("DIR"), "保存");
    EXPECT_EQ(Read("SAVEDIR"), "/home/ユーザー/");
    EXPECT_EQ(ReadProfileString(path_, "MAIN", "TITLE", ""), "音楽");

    ASSERT_TRUE(WriteProfileString(path_, "S", "X", "2"));
    ASSERT_TRUE(WriteProfileString(path_, "S", "Y", "新"));
    // The same text already stored in other bytes counts as unchanged, so the line is not
    // re-encoded.
    ASSERT_TRUE(WriteProfileString(path_, "S", "DIR", "保存")); // same text: same bytes
    EXPECT_EQ(Content(), "[MAIN]\r\nTITLE=音楽\r\n[S]\r\n" + cp932 +
                             "SAVEDIR=/home/ユーザー/\r\nX=2\r\nY=新\r\n");

    // A changed line is written as UTF-8 and still reads back beside the CP932 ones.
    ASSERT_TRUE(WriteProfileString(path_, "S", "DIR", "別"));
    EXPECT_EQ(Read("DIR"), "別");
    EXPECT_EQ(ReadProfileString(path_, "MAIN", "TITLE", ""), "音楽");
}

TEST_F(ProfileTest, ReadOnlyFileOrFolderRefusesTheWriteAndStaysUntouched) {
    const std::string before = "[MAIN]\nLEFT=1\n";
    Write(before);
    // The folder stays writable, so only the file's own mode can stop the write.
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(WriteProfileString(path_, "MAIN", "LEFT", "2"));
    EXPECT_EQ(Content(), before);
    // A refused write also leaves the file's mode as it was.
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all, fs::perms(0444));

    fs::permissions(path_, fs::perms(0644));
    fs::permissions(dir_, fs::perms(0555));
    EXPECT_FALSE(WriteProfileString(path_, "MAIN", "LEFT", "2"));
    // Restored before the checks so that TearDown can remove the folder.
    fs::permissions(dir_, fs::perms(0755));
    EXPECT_EQ(Content(), before);
    int files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir_)) ++files;
    EXPECT_EQ(files, 1); // no temporary file left behind
}

// The same for an ordinary user, whose folder would let the rename replace the file.
TEST_F(ProfileTest, ReadOnlyFileRefusesAnOrdinaryUserToo) {
    // Root bypasses permission checks, so the refusal must be seen for another uid, and only root
    // can switch to one.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    const fs::path folder = dir_ / "user";
    fs::create_directories(folder);
    const std::string readOnly = (folder / "ro.ini").string();
    const std::string writable = (folder / "rw.ini").string();
    std::ofstream(readOnly) << "[S]\nK=1\n";
    std::ofstream(writable) << "[S]\nK=1\n";
    for (const std::string& p : {folder.string(), readOnly, writable})
        ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
    fs::permissions(readOnly, fs::perms(0444));

    auto writeAsUser = [](const std::string& path) {
        // The child drops to uid and gid 65534 alone, leaving the test process's identity
        // unchanged. _exit skips the exit-time clean-up of state the child shares with the parent.
        pid_t child = fork();
        if (child == 0) {
            bool ok =
                setgid(65534) == 0 && setuid(65534) == 0 && WriteProfileString(path, "S", "K", "2");
            _exit(ok ? 0 : 1);
        }
        int status = -1;
        waitpid(child, &status, 0);
        // A child ended by a signal counts as a failed write.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    EXPECT_FALSE(writeAsUser(readOnly));
    EXPECT_EQ(ReadProfileString(readOnly, "S", "K", ""), "1");
    EXPECT_TRUE(writeAsUser(writable));
    EXPECT_EQ(ReadProfileString(writable, "S", "K", ""), "2");
}

TEST_F(ProfileTest, WriteKeepsTheModeAndGoesThroughALinkToItsTarget) {
    fs::create_directories(dir_ / "shared");
    const fs::path target = dir_ / "shared" / "real.ini";
    std::ofstream(target) << "[MAIN]\nLEFT=1\n";
    fs::permissions(target, fs::perms(0640));
    // Root writing a user's file gives it back to the user.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
    }
    fs::remove(path_);
    // The link is relative, so it resolves against the link's own folder.
    fs::create_symlink("shared/real.ini", path_);

    ASSERT_TRUE(WriteProfileString(path_, "MAIN", "LEFT", "2"));
    // The write replaces the target, not the link, and keeps the target's mode and, under root,
    // its owner.
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(Content(), "[MAIN]\nLEFT=2\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
    }

    // A link to a file that is not there yet makes the target.
    fs::remove(target);
    ASSERT_TRUE(WriteProfileString(path_, "MAIN", "TOP", "3"));
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(Content(), "[MAIN]\nTOP=3\n");

    // A read-only target refuses through the link too.
    fs::permissions(target, fs::perms(0444));
    EXPECT_FALSE(WriteProfileString(path_, "MAIN", "TOP", "4"));
    EXPECT_EQ(Content(), "[MAIN]\nTOP=3\n");

    // A link loop is refused, not followed for ever.
    fs::remove(target);
    // The target now links back to main.ini, forming a loop the write must detect and refuse.
    fs::create_symlink("../main.ini", target);
    EXPECT_FALSE(WriteProfileString(path_, "MAIN", "TOP", "5"));
}

TEST_F(ProfileTest, IniFileRaisesTheWriteMessageAndKeepsEarlierKeys) {
    sv::TIniFile ok(path_);
    ok.WriteString("MAIN", "LEFT", "1");
    ok.WriteInteger("MAIN", "TOP", -20);
    EXPECT_EQ(ok.ReadInteger("MAIN", "TOP", 0), -20);
    EXPECT_EQ(ok.ReadInteger("MAIN", "LEFT", 0), 1);

    std::string folder = (dir_ / "folder.ini").string();
    fs::create_directories(folder);
    // The path is a folder, so the write fails with EISDIR.
    sv::TIniFile bad(folder);
    try {
        bad.WriteString("MAIN", "LEFT", "1");
        FAIL() << "no exception";
    } catch (const sv::EIniFileException& e) {
        EXPECT_EQ(e.Message(), folder + " に書き込めません");
        EXPECT_EQ(e.Reason(), std::strerror(EISDIR));
    }
    EXPECT_EQ(bad.ReadString("MAIN", "LEFT", "d"), "d");
    // A value with a line break throws, and the key written earlier is still there.
    EXPECT_THROW(ok.WriteString("MAIN", "X", "a\r\nb"), sv::Exception);
    EXPECT_EQ(ok.ReadInteger("MAIN", "LEFT", 0), 1);
}

TEST_F(ProfileTest, WriteLeavesNoTemporaryFiles) {
    // Five successive writes must each clean up their temporary file, leaving only main.ini.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(WriteProfileString(path_, "S", "K", std::to_string(i)));
    int files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir_)) ++files;
    EXPECT_EQ(files, 1);
}

} // namespace
