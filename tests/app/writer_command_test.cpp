// The writer command line and the WORK values, each case written to main.ini, read back as
// Trelvik reads it and split into the exact argv the writer gets; the checks made before a
// hand-over.
#include "app/writer_command.h"
#include "framework/forms.h"
#include "framework/ini_file.h"
#include "framework/strings.h"
#include "platform/process.h"
#include "platform/settings_keys.h"
#include "platform/text.h"
#include "tests/framework/test_helpers.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace sv;
using namespace sv::app;
using Strings = std::vector<std::string>;

namespace {

// Each test gets its own temporary folder, named from the process id and a counter, which holds
// main.ini and is removed with everything in it after the test.
class WriterCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter separates the tests run one after another in one process, and the process id
        // separates test processes running side by side.
        static int count = 0;
        dir_ = fs::temp_directory_path() /
               ("sv-writer-command-" + std::to_string(getpid()) + "-" + std::to_string(count++));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Ini() const { return (dir_ / "main.ini").string(); }

    // What Trelvik gets back: the writer's argv, the SIZE names and the DELDIR names.
    struct Received {
        Strings argv, size, delDir;
        std::string mode;
    };
    // Writes the hand-over to main.ini, then reads the WORK values back through TIniFile, the way
    // Trelvik reads them. WRITEDIR is split into a program and its arguments, and SIZE and DELDIR
    // are split as comma text.
    Received RoundTrip(const HandOver& h, const std::string& writer) {
        TIniFile ini(Ini());
        WriteHandOver(ini, h);
        Received r;
        // The predicate accepts only the writer's own path, so a program path with blanks or
        // commas, such as the Japanese folder case, can still be found as the program.
        auto cmd =
            platform::SplitCommandLine(ini.ReadString(settings::kWork, settings::kWriteDir, ""),
                                       [&](const std::string& p) { return p == writer; });
        r.argv = {cmd.program};
        r.argv.insert(r.argv.end(), cmd.arguments.begin(), cmd.arguments.end());
        r.size = Split(ini.ReadString(settings::kWork, settings::kSize, ""));
        r.delDir = Split(ini.ReadString(settings::kWork, settings::kDelDir, ""));
        r.mode = ini.ReadString(settings::kWork, settings::kMode, "");
        return r;
    }
    // Undoes the comma text through TStringList::SetCommaText and keeps the items in order, so a
    // path with quotes, blanks or commas comes back whole.
    static Strings Split(const std::string& commaText) {
        TStringList list;
        list.SetCommaText(commaText);
        Strings out;
        for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
        return out;
    }

    fs::path dir_;
};

// Takes its first list by value and appends to that copy, so nested calls can build an expected
// argv without changing the case's own lists.
Strings Concat(Strings a, const Strings& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The switches the writer must receive between the drive and speed arguments and the WAV paths, in
// this order, in every case.
const Strings kSwitches = {"-v", "-eject", "-audio", "-pad"};

} // namespace

TEST_F(WriterCommand, EveryChoiceReachesTheWriterAsExactArguments) {
    struct Case {
        const char* name;
        std::string folder;
        WriterChoice choice;
        Strings items;
        Strings created;
        Strings head; // the writer's arguments before the switches
        Strings wavs;
    };
    // The folder has a blank and a comma, so the writer path itself would be split wrongly by a
    // plain blank or comma split.
    const std::string jp = "/tmp/プログラム フォルダ,1";
    // A choice is drive text, speed index and burn-proof. In the first case, drive "(1:0:0)" with
    // index 4 and burn-proof 1 gives dev=1,0,0, speed=8 and driveropts=burnproof. Index 13 gives
    // speed=999, and indexes -1 and 14 fall back to speed=8. Burn-proof 2 adds nothing, and
    // five-character drive text gives an empty dev=. Each .mp3 item is replaced by its created
    // .wav, and a .txt is dropped.
    const std::vector<Case> cases = {
        {"the usual example",
         "/opt/Tools",
         {"Pelnor DVD-RW PX-1 (1:0:0)", 4, 1},
         {"/m/a.mp3", "/m/b.wav"},
         {"/m/a.wav"},
         {"dev=1,0,0", "speed=8", "driveropts=burnproof"},
         {"/m/a.wav", "/m/b.wav"}},
        {"drive text of five characters",
         "/opt/Tools",
         {"(1:0)", 0, 0},
         {"/m/b.wav"},
         {},
         {"dev=", "speed=0"},
         {"/m/b.wav"}},
        {"no speed chosen, burn-proof 2",
         "/opt/Tools",
         {"X (0:0:0)", -1, 2},
         {"/m/b.wav"},
         {},
         {"dev=0,0,0", "speed=8"},
         {"/m/b.wav"}},
        {"fastest",
         "/opt/Tools",
         {"X (0:0:0)", 13, 0},
         {"/m/b.wav"},
         {},
         {"dev=0,0,0", "speed=999"},
         {"/m/b.wav"}},
        {"a drive number of two digits is not cut to another drive's",
         "/opt/Tools",
         {"X (10:0:0)", 0, 0},
         {"/m/b.wav"},
         {},
         {"dev=10,0,0", "speed=0"},
         {"/m/b.wav"}},
        {"index past the list",
         "/opt/Tools",
         {"X (0:0:0)", 14, 0},
         {"/m/b.wav"},
         {},
         {"dev=0,0,0", "speed=8"},
         {"/m/b.wav"}},
        {"upper-case .MP3 and a .txt",
         "/opt/Tools",
         {"X (2:0:0)", 1, 1},
         {"/m/Song.MP3", "/m/notes.txt"},
         {"/m/Song.wav"},
         {"dev=2,0,0", "speed=2", "driveropts=burnproof"},
         {"/m/Song.wav"}},
        {"blanks, commas and Japanese everywhere",
         jp,
         {"ドライブ (1:0:0)", 2, 0},
         {"/tmp/曲 集/一, 二.mp3", "/tmp/曲 集/三 .wav", "/tmp/曲 集/四,.mp3"},
         {"/tmp/曲 集/一, 二.wav", "/tmp/曲 集/四,.wav"},
         {"dev=1,0,0", "speed=4"},
         {"/tmp/曲 集/一, 二.wav", "/tmp/曲 集/三 .wav", "/tmp/曲 集/四,.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HandOver h = BuildHandOver(c.folder, c.choice, c.items, c.created, "MP3_CD");
        // The writer is expected at the chosen folder plus "/cdrecord", and RoundTrip must find
        // exactly that path as the program.
        const Received r = RoundTrip(h, c.folder + "/cdrecord");
        // The expected argv is the writer, then the case's head, then kSwitches, then the disc
        // WAVs. SIZE must list those same WAVs, DELDIR only the created ones, and MODE must come
        // back unchanged.
        EXPECT_EQ(r.argv,
                  Concat(Concat(Concat({c.folder + "/cdrecord"}, c.head), kSwitches), c.wavs));
        EXPECT_EQ(r.size, c.wavs);
        EXPECT_EQ(r.delDir, c.created);
        EXPECT_EQ(r.mode, "MP3_CD");
    }
}

// The reader returns at most 2047 characters and Trelvik refuses a command of exactly that
// length as possibly cut, so a hand-over stops one character earlier.
TEST_F(WriterCommand, AHandOverTheReaderWouldCutIsRefused) {
    const std::string folder = "/p";
    const WriterChoice choice{"X (1:0:0)", 0, 0};
    // Gives the byte length of WRITEDIR for the given items with no created files.
    auto commandLength = [&](const Strings& items) {
        return BuildHandOver(folder, choice, items, {}, "MP3_CD").writeDir.size();
    };
    // The rest of the command is ASCII, so its bytes are also characters. Adding length minus
    // fixed characters of one character each gives a command of exactly length characters: for
    // 2046, that is fixed plus 2046 minus fixed.
    const std::size_t fixed = commandLength({"/a.wav"}) - 1; // all but the name's one letter
    auto withCommandOf = [&](std::size_t length) {
        // Three-byte characters: the limit counts characters.
        std::string name;
        for (std::size_t i = fixed; i < length; ++i) name += "曲";
        return Strings{"/" + name + ".wav"};
    };
    // 2046 passes, while 2047 and 3000 must be refused with a message naming 2046.
    for (std::size_t length : {2046u, 2047u, 3000u}) {
        const Strings items = withCommandOf(length);
        const HandOver h = BuildHandOver(folder, choice, items, DiscWavs(items), "MP3_CD");
        const auto message = CheckHandOver(folder, DiscWavs(items), h);
        EXPECT_EQ(message.has_value(), length >= 2047) << length;
        if (message) {
            EXPECT_NE(message->find("2046"), std::string::npos) << *message;
        }
        // Written and read back as Trelvik reads it: whole up to the limit, cut after it.
        TIniFile ini(Ini());
        WriteHandOver(ini, h);
        const std::string read = ini.ReadString(settings::kWork, settings::kWriteDir, "");
        // Whatever the length, the value read back has at most 2047 characters: the 3000-character
        // command comes back as 2047.
        EXPECT_EQ(platform::CodePointCount(read), std::min<std::size_t>(length, 2047)) << length;
        // A start of the string at position 0 shows that what is read back is a prefix of the full
        // command.
        EXPECT_EQ(h.writeDir.rfind(read, 0), 0u);
    }
}

// A double quote or a line break in a track path, or in the folder, is refused, and the message
// begins with that path. A clean path gets no message.
TEST_F(WriterCommand, PathsTheListsCannotCarryAreRefusedByName) {
    const WriterChoice choice{"X (1:0:0)", 0, 0};
    for (const std::string bad : {"/m/say \"hi\".wav", "/m/two\nlines.wav"}) {
        const Strings items{"/m/ok.wav", bad};
        const auto message =
            CheckHandOver("/p", items, BuildHandOver("/p", choice, items, {}, "MP3_CD"));
        ASSERT_TRUE(message);
        EXPECT_EQ(message->rfind(bad, 0), 0u) << *message;
    }
    const auto folder =
        CheckHandOver("/a\"b", {}, BuildHandOver("/a\"b", choice, {}, {}, "MP3_CD"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->rfind("/a\"b", 0), 0u);
    EXPECT_FALSE(CheckHandOver("/p", {"/m/ok.wav"},
                               BuildHandOver("/p", choice, {"/m/ok.wav"}, {}, "MP3_CD")));
}

// A script named Trelvik in the test folder only touches "started". The global Application is
// swapped for a local one so that the termination can be seen, and it is put back afterwards.
TEST_F(WriterCommand, StartingTrelvikLogsTheCommandStartsItAndEndsSonvale) {
    const fs::path started = dir_ / "started";
    std::ofstream(dir_ / "Trelvik") << "#!/bin/sh\ntouch '" << started.string() << "'\n";
    // owner_all sets the execute bit, so the script can be started.
    fs::permissions(dir_ / "Trelvik", fs::perms::owner_all);
    TApplication* saved = Application;
    TApplication app(nullptr);
    Application = &app;
    Strings log;
    const HandOver h = BuildHandOver(dir_.string(), {}, {"/m/a.wav"}, {}, "MP3_CD");
    StartTrelvik(dir_.string(), h, [&](const std::string& line) { log.push_back(line); });
    // Terminated is read only after the queued messages are processed.
    app.ProcessMessages();
    EXPECT_TRUE(app.Terminated());
    Application = saved;
    // The log gets a fixed first line and then the exact WRITEDIR command.
    EXPECT_EQ(log, (Strings{"書込み実行", h.writeDir}));
    // Waits at most 500 times 10 ms, that is 5 seconds, for the started script to touch its file.
    for (int i = 0; i < 500 && !fs::exists(started); ++i) usleep(10000);
    EXPECT_TRUE(fs::exists(started));
}

// No Trelvik exists in the folder, so starting it fails. StartTrelvik returns false, the
// application keeps running, and one error box is shown.
TEST_F(WriterCommand, ATrelvikThatCannotStartIsToldAndSonvaleGoesOn) {
    TApplication* saved = Application;
    TApplication app(nullptr);
    Application = &app;
    test::ScriptedDialogs dialogs;
    const HandOver h = BuildHandOver(dir_.string(), {}, {"/m/a.wav"}, {}, "MP3_CD");
    {
        // The hand-over, MODE included, is written before the failed start, so the later check
        // shows MODE was changed.
        TIniFile ini((dir_ / "main.ini").string());
        WriteHandOver(ini, h);
    }
    Strings log;
    EXPECT_FALSE(
        StartTrelvik(dir_.string(), h, [&](const std::string& line) { log.push_back(line); }));
    app.ProcessMessages();
    EXPECT_FALSE(app.Terminated());
    Application = saved;
    const std::string why = (dir_ / "Trelvik").string() + "を起動できませんでした。";
    EXPECT_EQ(dialogs.Calls, (std::vector<test::DialogCall>{
                                 {"MessageBox", why, "Error Msg", MB_OK | MB_ICONERROR}}));
    // With "?" as the default, an empty result shows that MODE is present but empty after the
    // failure.
    EXPECT_EQ(TIniFile((dir_ / "main.ini").string()).ReadString("WORK", "MODE", "?"), "");
    // The last log line is the error box's text behind a fixed prefix.
    EXPECT_EQ(log.back(), "■■■■■" + why);
}

namespace {

// Describes a WAV header. The defaults are CD audio: PCM tag 1, 2 channels, 44100 Hz and 16 bits.
struct Fmt {
    std::uint16_t tag = 1, channels = 2;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
    bool extensible = false, listFirst = false, data = true;
};

void WriteWav(const fs::path& path, const Fmt& f) {
    std::ofstream out(path, std::ios::binary);
    // Writes the low byte first: 44100, which is 0xAC44, goes out as 0x44, 0xAC, 0, 0.
    auto put = [&out](std::uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) out.put(static_cast<char>(v >> 8 * k));
    };
    // The RIFF size is left as zero.
    out << "RIFF" << std::string(4, '\0') << "WAVE";
    // A LIST chunk of odd size 3 holds "abc" and is followed by its pad byte, so the reader must
    // skip over it to reach fmt.
    if (f.listFirst) out << "LIST" << '\3' << std::string(3, '\0') << "abc" << '\0';
    out << "fmt ";
    put(f.extensible ? 40 : 16, 4);
    put(f.extensible ? 0xFFFE : f.tag, 2), put(f.channels, 2), put(f.rate, 4);
    // Byte rate and block align: 44100 × 2 × 16 / 8 = 176400, and 2 × 16 / 8 = 4.
    put(f.rate * f.channels * f.bits / 8, 4), put(f.channels * f.bits / 8, 2), put(f.bits, 2);
    if (f.extensible) {
        // WAVE_FORMAT_EXTENSIBLE tail: a 22-byte extension, the valid bits, channel mask 3, and a
        // sub-format whose first two bytes carry the real tag, followed by 14 zero bytes.
        put(22, 2), put(f.bits, 2), put(3, 4), put(f.tag, 2);
        out << std::string(14, '\0');
    }
    // '\4' and three zeros make a data size of 4, followed by four zero bytes of audio.
    if (f.data) out << "data" << '\4' << std::string(7, '\0'); // one sample frame
}

} // namespace

// Each file is checked between two good ones. Only CD audio passes, and the message must begin
// with the odd file's path, not a good one.
TEST_F(WriterCommand, OnlyCdAudioWavsPassAndTheFirstOtherIsNamed) {
    struct Case {
        const char* name;
        Fmt fmt;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"cd audio", {}, true},
        {"extensible pcm", {.extensible = true}, true},
        {"odd chunk first", {.listFirst = true}, true},
        {"mono", {.channels = 1}, false},
        {"48 kHz", {.rate = 48000}, false},
        {"8-bit", {.bits = 8}, false},
        {"float", {.tag = 3, .bits = 32}, false},
        {"extensible float", {.tag = 3, .bits = 32, .extensible = true}, false},
        {"no data", {.data = false}, false},
    };
    const fs::path good = dir_ / "good.wav";
    WriteWav(good, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name contains a blank and a Japanese character, so the path must reach the message
        // unchanged.
        const fs::path wav = dir_ / ("曲 " + std::string(c.name) + ".wav");
        WriteWav(wav, c.fmt);
        const auto message = CheckDiscWavs({good.string(), wav.string(), good.string()});
        EXPECT_EQ(!message, c.ok);
        if (message) {
            EXPECT_EQ(message->rfind(wav.string() + " は", 0), 0u) << *message;
        }
    }
    std::ofstream(dir_ / "text.wav") << "not a wave file at all";
    // A missing file and a file that is not a WAV at all are both refused, with the message naming
    // the path.
    for (const fs::path& bad : {dir_ / "missing.wav", dir_ / "text.wav"}) {
        const auto message = CheckDiscWavs({bad.string()});
        ASSERT_TRUE(message);
        EXPECT_EQ(message->rfind(bad.string(), 0), 0u) << *message;
    }
}
