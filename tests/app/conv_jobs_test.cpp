// The conversion jobs outside the form: path rules, checks, questions and both loops, with a
// recording view, a scripted encoder and decoder, and the scripted dialogs.
#include "app/conv_jobs.h"
#include "app/conv_paths.h"
#include "app/decoder.h"
#include "platform/file_ops.h"
#include "tests/framework/test_helpers.h"
#include "tests/outside/audio_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

using namespace sv::app;
using sv::test::ScriptedDialogs;
using svtest::ScratchDir;
namespace fs = std::filesystem;

TEST(ConvPaths, NameFolderAndExtension) {
    EXPECT_EQ(PathFileName("/in/song.wav"), "song.wav");
    EXPECT_EQ(PathFolder("/in/song.wav"), "/in");
    EXPECT_EQ(PathFolder("/song.wav"), "/");
    EXPECT_EQ(PathExtension("/in/SONG.WAV"), ".WAV");
    // A dot inside a folder name is not an extension: "/in.d/song" has none, so
    // ChangePathExtension two lines down appends ".mp3" rather than cutting the name at the
    // folder's dot.
    EXPECT_EQ(PathExtension("/in.d/song"), "");
    EXPECT_EQ(PathExtension("/music/folder"), "");
    EXPECT_EQ(ChangePathExtension("/in.d/song", ".mp3"), "/in.d/song.mp3");
    // Only the part after the last dot of the file name is replaced, so "a.b.wav" keeps its inner
    // ".b".
    EXPECT_EQ(ChangePathExtension("/in/a.b.wav", ".mp3"), "/in/a.b.mp3");
    // Names made of multi-byte UTF-8 characters are split by folder and extension the same way as
    // ASCII names.
    EXPECT_EQ(ChangePathExtension("/曲/歌.wav", ".mp3"), "/曲/歌.mp3");
}

TEST(ConvPaths, Destination) {
    // With sameFolder false the destination goes into the save folder; with true it goes beside
    // the source, and the save folder argument is ignored.
    EXPECT_EQ(ConvertedPath("/in/song.wav", ".mp3", false, "/out/"), "/out/song.mp3");
    EXPECT_EQ(ConvertedPath("/in/song.wav", ".mp3", true, "/out/"), "/in/song.mp3");
    // A save folder stored without its "/" still holds the file.
    EXPECT_EQ(ConvertedPath("/in/song.wav", ".mp3", false, "/out"), "/out/song.mp3");
    // A source at the root with an empty save folder yields "/song.wav", not a doubled slash.
    EXPECT_EQ(ConvertedPath("/song.mp3", ".wav", true, ""), "/song.wav");
}

// A view that records what the loops show and log.
class RecordingView : public JobView {
public:
    void WriteLog(const std::string& message) override { log.push_back(message); }
    // Failure lines go into both vectors, so a test can check where they fall among ordinary log
    // lines and also check the failures on their own.
    void WriteFailureLog(const std::string& message) override {
        log.push_back(message);
        failures.push_back(message);
    }
    // onPump lets a test act in the middle of a running job; OddMp3sDecodeWholeOrStay uses it to
    // shorten a source while it is being read.
    void PumpMessages() override {
        ++pumps;
        if (onPump) onPump();
    }
    // Pauses are recorded and never slept, so a wait of a minute costs the test nothing.
    void Pause(int milliseconds) override { pauses.push_back(milliseconds); }
    bool DeleteSourceDown() const override { return deleteSource; }
    void SetProgress(int position) override { progress.push_back(position); }
    void ShowItem(int number, int count, const std::string& fileName) override {
        items.push_back(std::to_string(number) + " / " + std::to_string(count) + " " + fileName);
    }
    void ShowInfo(const std::string& l1, const std::string& v1, const std::string& l2) override {
        // ShowInfo replaces only the first three labels and keeps the fourth, which only
        // SetInfoValue2 writes; the fourth is still its initial "iEncType" until SetInfoValue2 is
        // called.
        info = {l1, v1, l2, info[3]};
        infoShown = true;
    }
    void SetInfoValue2(const std::string& value) override { info[3] = value; }
    void HideInfo() override { infoShown = false; }

    std::vector<std::string> log, failures, items;
    std::vector<int> progress, pauses;
    std::array<std::string, 4> info{"", "", "", "iEncType"};
    bool infoShown = false;
    bool deleteSource = false;
    int pumps = 0;
    std::function<void()> onPump;
};

// Writes a part of the destination, then the rest unless the source is in `failing`; raises
// at the start for the sources in `refused`, as the component does for a job it refuses.
class ScriptedEncoder : public ItemEncoder {
public:
    void Configure(int bitRate, int encodeType) override {
        configured = std::to_string(bitRate) + "/" + std::to_string(encodeType);
    }
    // A refused source throws before anything is recorded, so it never appears in started or
    // written and no destination file is made for it.
    void Start(const std::string& source, const std::string& destination) override {
        if (refused.count(source)) throw std::runtime_error("refused");
        started.push_back(source);
        written.push_back(destination);
        current = source;
        // A failing source leaves a 2-byte "mp" and a successful one a 3-byte "mp3", so the tests
        // tell outputs apart by their size.
        std::ofstream(destination) << (failing.count(source) ? "mp" : "mp3");
    }
    std::string Refusal() const override { return "refused"; }
    // Only the last started source is judged; a failing one reports -7, which shows up in the
    // failure text as the error code.
    EncodeOutcome WaitForFinish() override {
        if (failing.count(current)) return {false, -7};
        return {true, 0};
    }
    std::set<std::string> failing, refused;
    std::vector<std::string> started, written;
    std::string current, configured;
};

// File operations that fail for chosen paths, and a trace of the deletions and renames.
class RefusingFileOps : public sv::platform::FileOps {
public:
    // Installs itself as the process-wide file operations, and the destructor removes it, so the
    // fake is in force exactly for the scope of the test that declares it.
    explicit RefusingFileOps(std::vector<std::string>* trace = nullptr) : trace_(trace) {
        sv::platform::SetFileOps(this);
    }
    ~RefusingFileOps() override { sv::platform::SetFileOps(nullptr); }
    bool DeleteFile(const std::string& path) override {
        if (trace_) trace_->push_back("delete " + path);
        // The attempt is traced before the refusal is decided, so refused deletions still appear
        // in the trace; paths not refused fall through to the real base operation.
        return !refused.count(path) && FileOps::DeleteFile(path);
    }
    bool DeleteIfSame(const std::string& path, const sv::platform::FileIdentity& was,
                      bool unchanged) override {
        if (trace_) trace_->push_back("delete " + path);
        // onDelete runs before the base DeleteIfSame compares identities, which lets a test swap
        // the file in that gap.
        if (onDelete) onDelete(path);
        return !refused.count(path) && FileOps::DeleteIfSame(path, was, unchanged);
    }
    bool CreateDirectory(const std::string& path) override {
        return !refused.count(path) && FileOps::CreateDirectory(path);
    }
    bool Rename(const std::string& from, const std::string& to) override {
        if (trace_) trace_->push_back("rename to " + to);
        // Renames are refused by their destination, not by their source.
        return !refused.count(to) && FileOps::Rename(from, to);
    }
    // With unsynced set, every flush fails even though the bytes were written.
    bool SyncFile(const std::string& path) override { return !unsynced && FileOps::SyncFile(path); }
    std::set<std::string> refused;
    bool unsynced = false;
    std::function<void(const std::string&)> onDelete;

private:
    std::vector<std::string>* trace_;
};

// The files of a folder, by name.
std::set<std::string> FilesIn(const fs::path& folder) {
    // Lists only the top level of the folder, by bare file name, so leftover temporary files show
    // up by name.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class ConvJobs : public ::testing::Test {
protected:
    // Every source made here holds the 3 bytes "wav"; In only builds the path without creating
    // anything.
    std::string Wav(const std::string& name) {
        const auto path = dir.Path(name);
        std::ofstream(path) << "wav";
        return path.string();
    }
    std::string In(const std::string& name) const { return dir.Path(name).string(); }

    ScratchDir dir;
    ScriptedDialogs dialogs;
    RecordingView view;
    ScriptedEncoder encoder;
    // sameFolder is true, so outputs land beside their sources in the scratch folder unless a test
    // says otherwise.
    ConvSettings settings{.sameFolder = true, .saveFolder = {}};
};

TEST_F(ConvJobs, ChecksComeInOrder) {
    // A count of 0 stops at the first check, so each failing call shows exactly one message and
    // the three texts below come one per call.
    EXPECT_FALSE(CheckFileJob(0, "", false));
    EXPECT_FALSE(CheckFileJob(1, "", false));
    EXPECT_FALSE(CheckFileJob(101, "", true));
    // With sameFolder true the empty save folder is never checked, and 100 items are accepted
    // while 101 are not.
    EXPECT_TRUE(CheckFileJob(100, "", true));
    EXPECT_EQ(dialogs.Texts(),
              (std::vector<std::string>{"データがありません。中止します。", "保存先が未入力です",
                                        "100曲以上は対応していません。中止します。"}));
    EXPECT_EQ(dialogs.Calls[2].Caption, "error msg");
    EXPECT_EQ(dialogs.Calls[2].Flags, 0x30u);
}

TEST_F(ConvJobs, SaveFolderIsMadeOneLevelDeep) {
    // The missing folder "out" is created. "a/b" fails because its parent "a" does not exist, so
    // only a single level is ever made.
    EXPECT_TRUE(CheckFileJob(1, In("out"), false));
    EXPECT_TRUE(fs::is_directory(dir.Path("out")));
    EXPECT_FALSE(CheckFileJob(1, In("a/b"), false));
    ASSERT_EQ(dialogs.Calls.size(), 1u);
    EXPECT_EQ(dialogs.Calls[0].Text, In("a/b") + "を作成できませんでした。中止します。");
}

TEST_F(ConvJobs, OverwriteNoSkipsOneItem) {
    const std::vector<std::string> items{Wav("1.wav"), Wav("2.wav"), Wav("3.wav")};
    std::ofstream(dir.Path("2.mp3")) << "old";
    // IDNO answers the overwrite question for 2.mp3 alone; the other two items are never asked
    // about because their outputs do not exist yet.
    dialogs.Answers = {sv::IDNO};
    EncodeList(items, settings, encoder, view);
    EXPECT_EQ(encoder.started, (std::vector<std::string>{items[0], items[2]}));
    EXPECT_EQ(dialogs.Calls.at(0).Text, In("2.mp3") + " はすでに存在します。上書きしますか？");
    EXPECT_EQ(dialogs.Calls.at(0).Caption, "確認");
    EXPECT_EQ(dialogs.Calls.at(0).Flags, 0x23u);
    // The old 2.mp3 is left exactly as it was.
    EXPECT_EQ(svtest::ReadAll(dir.Path("2.mp3")).size(), 3u);
    // A job that runs to its end hides the info labels.
    EXPECT_FALSE(view.infoShown);
}

TEST_F(ConvJobs, OverwriteYesReplacesAndCancelEnds) {
    const std::vector<std::string> items{Wav("1.wav"), Wav("2.wav")};
    std::ofstream(dir.Path("1.mp3")) << "old1";
    std::ofstream(dir.Path("2.mp3")) << "old2";
    // IDYES lets 1.mp3 be replaced; IDCANCEL at 2.mp3 ends the whole job before item 2 is started.
    dialogs.Answers = {sv::IDYES, sv::IDCANCEL};
    EncodeList(items, settings, encoder, view);
    EXPECT_EQ(encoder.started, std::vector<std::string>{items[0]});
    // The 4-byte "old1" has become the encoder's 3-byte output.
    EXPECT_EQ(svtest::ReadAll(dir.Path("1.mp3")).size(), 3u);
    EXPECT_TRUE(view.infoShown); // an early return leaves the labels
    // The item it stopped at is named as not reached.
    EXPECT_EQ(view.failures,
              std::vector<std::string>{"■■■■■" + items[1] + "エンコード失敗(処理を中止しました)"});
}

TEST_F(ConvJobs, OverwriteWhenTheOldFileCannotGo) {
    // The old 1.mp3 cannot be deleted. The encoder has already run by then, because the old file
    // is removed only once the new output is finished.
    RefusingFileOps files;
    files.refused.insert(In("1.mp3"));
    std::ofstream(dir.Path("1.mp3")) << "old";
    dialogs.Answers = {sv::IDYES};
    const std::vector<std::string> items{Wav("1.wav"), Wav("2.wav")};
    view.deleteSource = true;
    EncodeList(items, settings, encoder, view);
    // Item 2 is never started: the failed removal stops the job through a message rather than a
    // question.
    EXPECT_EQ(encoder.started, std::vector<std::string>{items[0]});
    EXPECT_EQ(dialogs.Texts("ShowMessage"),
              std::vector<std::string>{In("1.mp3") + "を削除できませんでした。処理を中止します。"});
    // No temporary file is left over and 1.wav survives even with deleteSource set; 2.wav is
    // untouched because it was never reached.
    EXPECT_EQ(FilesIn(dir.Path("")), (std::set<std::string>{"1.mp3", "1.wav", "2.wav"}));
    EXPECT_EQ(svtest::ReadAll(dir.Path("1.mp3")).size(), 3u);
}

// Until an output is complete its final name holds nothing new: the old file stays, and a cut
// or unflushed output goes, whatever ended it.
TEST_F(ConvJobs, TheFinalNameOnlyEverHoldsACompleteFile) {
    RefusingFileOps files;
    const std::vector<std::string> items{Wav("1.wav"), Wav("2.wav"), Wav("3.wav")};
    // 12 bytes of old content, against the 2- or 3-byte outputs the scripted encoder writes.
    std::ofstream(dir.Path("1.mp3")) << "good old mp3";
    encoder.failing = {items[0]};
    view.deleteSource = true;
    dialogs.Answers = {sv::IDYES};
    // Runs when the overwrite question is asked and checks that the old file is intact at that
    // moment.
    dialogs.OnMessage = [&](const sv::test::DialogCall&) {
        // Asked before anything is written: the old file is still there.
        EXPECT_EQ(svtest::ReadAll(dir.Path("1.mp3")).size(), 12u);
    };
    EncodeList(items, settings, encoder, view);
    EXPECT_EQ(svtest::ReadAll(dir.Path("1.mp3")).size(), 12u);
    // A failed encode keeps its source even with deleteSource set.
    EXPECT_TRUE(fs::exists(items[0]));
    // Each output was written beside its final name under a name of its own.
    ASSERT_EQ(encoder.written.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        const fs::path written = encoder.written[k];
        EXPECT_EQ(written.parent_path(), dir.Path("").parent_path());
        // For k = 0 the temporary name must begin "1.mp3." and end ".part", so it is the final
        // name with a suffix of its own.
        EXPECT_EQ(written.filename().string().rfind(std::to_string(k + 1) + ".mp3.", 0), 0u);
        EXPECT_EQ(written.extension(), ".part");
    }

    // An output that cannot be flushed to the disk is no output.
    files.unsynced = true;
    // The 3-byte output of 4.wav is written, but the failed flush means neither 4.mp3 nor its
    // temporary file may remain.
    EncodeList({Wav("4.wav")}, settings, encoder, view);
    // 2.wav and 3.wav are gone because their outputs are complete; 1.wav and 4.wav stay because
    // their outputs failed.
    EXPECT_EQ(FilesIn(dir.Path("")),
              (std::set<std::string>{"1.mp3", "1.wav", "2.mp3", "3.mp3", "4.wav"}));
    EXPECT_EQ(view.failures,
              (std::vector<std::string>{"■■■■■" + items[0] + "エンコード失敗(エラーコード -7)",
                                        "■■■■■" + In("4.wav") +
                                            "エンコード失敗(MP3ファイルに書き込めません)"}));

    // A job the encoder refuses raises; its output goes with it.
    files.unsynced = false;
    encoder.refused = {In("5.wav")};
    // The exception thrown by Start leaves EncodeList; the output is removed before that happens.
    EXPECT_THROW(EncodeList({Wav("5.wav")}, settings, encoder, view), std::runtime_error);
    EXPECT_EQ(FilesIn(dir.Path("")).count("5.mp3"), 0u);
    // The six files are 1.mp3, 1.wav, 2.mp3, 3.mp3, 4.wav and the kept 5.wav.
    EXPECT_EQ(FilesIn(dir.Path("")).size(), 6u);
}

TEST_F(ConvJobs, DeleteSourceAndItsQuestion) {
    RefusingFileOps files;
    const std::vector<std::string> items{Wav("1.wav"), Wav("2.wav"), Wav("3.wav")};
    // Deletion of the sources of items 2 and 3 is refused. IDYES after the first refusal continues
    // the job and IDNO after the second ends it.
    files.refused = {items[1], items[2]};
    view.deleteSource = true;
    dialogs.Answers = {sv::IDYES, sv::IDNO};
    EncodeList(items, settings, encoder, view);
    EXPECT_FALSE(fs::exists(items[0]));
    // The deletion is tried before the success line is written, so a refusal and its answer fall
    // between the start and success lines of the same item. Item 3 gets no success line, because
    // the job stops.
    EXPECT_EQ(view.log, (std::vector<std::string>{
                            items[0] + "エンコード開始", items[0] + "エンコード成功",
                            items[1] + "エンコード開始", "■■■■■" + items[1] + "削除失敗",
                            "処理続行", items[1] + "エンコード成功", items[2] + "エンコード開始",
                            "■■■■■" + items[2] + "削除失敗", "処理中断"}));
    EXPECT_EQ(dialogs.Calls.at(0).Text, items[1] + "削除失敗しました。処理を続けますか？");
    EXPECT_EQ(dialogs.Calls.at(0).Caption, "Error Msg");
    EXPECT_EQ(dialogs.Calls.at(0).Flags, 0x34u);
}

TEST_F(ConvJobs, FailedEncodeKeepsTheSourceAndGoesOn) {
    const std::vector<std::string> items{Wav("1.wav"), Wav("2.wav")};
    encoder.failing = {items[0]};
    view.deleteSource = true;
    EncodeList(items, settings, encoder, view);
    EXPECT_TRUE(fs::exists(items[0]));
    // The second item's source is deleted, because its encode succeeded.
    EXPECT_FALSE(fs::exists(items[1]));
    EXPECT_EQ(view.log,
              (std::vector<std::string>{items[0] + "エンコード開始",
                                        "■■■■■" + items[0] + "エンコード失敗(エラーコード -7)",
                                        items[1] + "エンコード開始", items[1] + "エンコード成功"}));
}

// A file added through the dialog may already carry the target extension.
TEST_F(ConvJobs, NeverConvertsOntoItself) {
    // A file that already carries the target extension, so its converted path is the file itself.
    const std::string mp3 = Wav("song.mp3");
    EncodeList({mp3}, settings, encoder, view);
    // The item is skipped with no question asked and no encode started, the file is left at its 3
    // bytes, and a single log line names it.
    EXPECT_TRUE(dialogs.Calls.empty());
    EXPECT_TRUE(encoder.started.empty());
    EXPECT_EQ(svtest::ReadAll(mp3).size(), 3u);
    ASSERT_EQ(view.log.size(), 1u);
    EXPECT_NE(view.log[0].find(mp3), std::string::npos);
}

TEST_F(ConvJobs, EncodeLabels) {
    settings.bitRate = 192;
    settings.encodeType = 3;
    EncodeList({Wav("1.wav")}, settings, encoder, view);
    EXPECT_EQ(view.info,
              (std::array<std::string, 4>{"BitRate:", "192Kbps", "EncodeType:", "MSステレオ"}));
    EXPECT_EQ(encoder.configured, "192/3");
    // The item line reads number, count, then the bare file name.
    EXPECT_EQ(view.items, std::vector<std::string>{"1 / 1 1.wav"});
}

// A decoder that writes a WAV of its own and reports what the test chose.
class ScriptedDecoder : public sv::DecoderLibrary {
public:
    explicit ScriptedDecoder(std::vector<std::string>* trace = nullptr)
        : calls(trace ? *trace : own_) {
        sv::SetDecoder(this);
    }
    ~ScriptedDecoder() override { sv::SetDecoder(nullptr); }
    void StartUp() override { calls.push_back("StartUp"); }
    void CloseFile() override { calls.push_back("CloseFile"); }
    bool OpenFile(const std::string& path, DecoderFileInfo& info) override {
        calls.push_back("OpenFile");
        // totalFrames is filled in even when opening fails.
        info.totalFrames = total;
        return !unreadable.count(path);
    }
    bool SetOutput(const DecoderOutputOptions& o) override {
        calls.push_back("SetOutput " + std::to_string(o.reserved) + "," +
                        std::to_string(o.convert) + "," + std::to_string(o.sampleRate));
        return !refuseOutput;
    }
    bool BeginWave(const std::string& path) override {
        calls.push_back("BeginWave");
        if (refuseWave) {
            // Only this path sets lastError by itself; for other errors a test sets lastError
            // directly.
            lastError = DECODER_ERROR_CREATE_WAVE;
            return false;
        }
        // Writes a 3-byte WAV under the path the job asks for, then restarts the step count.
        std::ofstream(path) << "wav";
        step = 0;
        return true;
    }
    bool Step(int32_t& position) override {
        // Positions run 10, 20, 30, 40; the fourth step returns false, so with total 40 the bar
        // moves 25, 50, 75, 100.
        position = ++step * 10;
        return step < 4;
    }
    void ShutDown() override { calls.push_back("ShutDown"); }
    int LastError() override { return lastError; }

private:
    // Declared before calls, so own_ is built before calls is bound to it.
    std::vector<std::string> own_;

public:
    std::vector<std::string>& calls;
    std::set<std::string> unreadable;
    int32_t total = 40;
    int step = 0;
    int lastError = DECODER_OK;
    bool refuseOutput = false;
    bool refuseWave = false;
};

// A source put in the place of the one read while the job ran (as editors save, by a rename)
// is not what the output holds: it stays, and the job's failure lines name it.
TEST_F(ConvJobs, ASourceReplacedDuringTheJobIsKept) {
    RefusingFileOps files;
    ScriptedDecoder decoder;
    view.deleteSource = true;
    const std::string wav = Wav("1.wav"), mp3 = Wav("a.mp3");
    // Just before each identity-checked delete, the file is replaced by writing a new file and
    // renaming it over the old one.
    files.onDelete = [](const std::string& path) {
        std::ofstream(path + ".new") << "new file";
        fs::rename(path + ".new", path);
    };
    EncodeList({wav}, settings, encoder, view);
    DecodeList({mp3}, settings, view);
    EXPECT_EQ(FilesIn(dir.Path("")), (std::set<std::string>{"1.wav", "1.mp3", "a.mp3", "a.wav"}));
    // Both sources now hold the 8 bytes "new file", 16 in all, so neither the encode job nor the
    // decode job deleted the replacement.
    EXPECT_EQ(svtest::ReadAll(wav).size() + svtest::ReadAll(mp3).size(), 16u);
    const std::string why = "を削除しませんでした(処理中に置き換えられたか書き換えられたため)";
    EXPECT_EQ(view.failures, (std::vector<std::string>{"■■■■■" + wav + why, "■■■■■" + mp3 + why}));
}

TEST_F(ConvJobs, DecodeCallsProgressAndLabels) {
    ScriptedDecoder decoder;
    settings.convert = 2;
    settings.decWait = -5;
    const std::string source = Wav("a.mp3");
    DecodeList({source}, settings, view);
    // The decoder is started once, opened once to set the output and once more to begin the wave,
    // and shut down at the end; SetOutput gets 0, the chosen convert value 2 and a rate of 44100.
    EXPECT_EQ(decoder.calls,
              (std::vector<std::string>{"StartUp", "CloseFile", "OpenFile", "SetOutput 0,2,44100",
                                        "CloseFile", "OpenFile", "BeginWave", "ShutDown"}));
    // An initial 0, then each position times 100 divided by the total of 40.
    EXPECT_EQ(view.progress, (std::vector<int>{0, 25, 50, 75, 100}));
    EXPECT_EQ(view.info,
              (std::array<std::string, 4>{"SamplingRate:", "44.1kHz", "Convert:", "???"}));
    EXPECT_EQ(view.pauses, std::vector<int>{0}); // a negative DECWAIT waits nothing
    EXPECT_TRUE(fs::exists(dir.Path("a.wav")));
    EXPECT_EQ(view.log,
              (std::vector<std::string>{source + "デコード開始", source + "デコード成功"}));
}

TEST_F(ConvJobs, DecodeWithoutATotalLeavesTheBar) {
    ScriptedDecoder decoder;
    // With no total, the bar is set to 0 and never moved.
    decoder.total = 0;
    DecodeList({Wav("a.mp3")}, settings, view);
    EXPECT_EQ(view.progress, std::vector<int>{0});
}

TEST_F(ConvJobs, UnreadableSourceEndsTheDecodeJob) {
    ScriptedDecoder decoder;
    const std::vector<std::string> items{Wav("a.mp3"), Wav("b.mp3"), Wav("c.mp3")};
    // Item b cannot be opened: item a is decoded first, and the job ends at b.
    decoder.unreadable = {items[1]};
    DecodeList(items, settings, view);
    EXPECT_EQ(dialogs.Calls.back(),
              (sv::test::DialogCall{"MessageBox", items[1] + " File Open Error!!", "ErrorMessage",
                                    0x30}));
    EXPECT_TRUE(fs::exists(dir.Path("a.wav")));
    EXPECT_FALSE(fs::exists(dir.Path("c.wav")));
    // The job ends without calling ShutDown.
    EXPECT_EQ(std::count(decoder.calls.begin(), decoder.calls.end(), "ShutDown"), 0);
    // The user hears of it again with the job's other failures, and of the item it left.
    ASSERT_EQ(view.failures.size(), 2u);
    EXPECT_EQ(view.failures[0].rfind("■■■■■" + items[1] + "デコード失敗(", 0), 0u);
    EXPECT_EQ(view.failures[1], "■■■■■" + items[2] + "デコード失敗(処理を中止しました)");
}

TEST_F(ConvJobs, ShortWavKeepsTheSource) {
    ScriptedDecoder decoder;
    // Every step succeeds, but the decoder then reports a decode error, so the finished WAV is not
    // trusted.
    decoder.lastError = DECODER_ERROR_DECODE;
    view.deleteSource = true;
    const std::string source = Wav("a.mp3");
    DecodeList({source}, settings, view);
    EXPECT_TRUE(fs::exists(source));
    ASSERT_EQ(view.log.size(), 2u);
    // The second log line is a failure for the source, which is why the source is kept.
    EXPECT_EQ(view.log[1].rfind("■■■■■" + source + "デコード失敗", 0), 0u) << view.log[1];
}

// A hand-edited rate the decoder refuses would leave it at its earlier output settings.
TEST_F(ConvJobs, RefusedOutputSettingsDecodeNothing) {
    ScriptedDecoder decoder;
    decoder.refuseOutput = true;
    decoder.lastError = DECODER_ERROR_ARGUMENT;
    view.deleteSource = true;
    // A rate value the decoder is made to refuse.
    settings.freqLimit = 4000;
    const std::vector<std::string> items{Wav("a.mp3"), Wav("b.mp3")};
    DecodeList(items, settings, view);
    EXPECT_TRUE(fs::exists(items[0]));
    EXPECT_TRUE(fs::exists(items[1]));
    EXPECT_FALSE(fs::exists(dir.Path("a.wav")));
    // Neither item reaches BeginWave, yet ShutDown is still the last call, and the failures appear
    // only in the log, with no dialog.
    EXPECT_EQ(std::count(decoder.calls.begin(), decoder.calls.end(), "BeginWave"), 0);
    EXPECT_EQ(decoder.calls.back(), "ShutDown");
    EXPECT_EQ(view.log, (std::vector<std::string>{
                            "■■■■■" + items[0] + "デコード失敗(デコーダへの指定が不正です)",
                            "■■■■■" + items[1] + "デコード失敗(デコーダへの指定が不正です)"}));
    EXPECT_TRUE(dialogs.Calls.empty());
}

// A hand-edited wait must not lock the window for days.
TEST_F(ConvJobs, DecodeWaitIsAtMostAMinute) {
    ScriptedDecoder decoder;
    // The largest int is capped to 60000 ms, and 60000 itself passes unchanged.
    settings.decWait = 2147483647;
    DecodeList({Wav("a.mp3")}, settings, view);
    settings.decWait = 60000;
    DecodeList({Wav("b.mp3")}, settings, view);
    EXPECT_EQ(view.pauses, (std::vector<int>{60000, 60000}));
}

TEST_F(ConvJobs, DecodeErrorEndsTheJobAndLeavesNothing) {
    ScriptedDecoder decoder;
    // BeginWave fails with the create-wave error on the first item.
    decoder.refuseWave = true;
    const std::vector<std::string> items{Wav("a.mp3"), Wav("b.mp3")};
    DecodeList(items, settings, view);
    const std::vector<sv::test::DialogCall> boxes{
        {"MessageBox", items[0] + " Decode Error!!", "ErrorMessage", 0x30}};
    EXPECT_EQ(dialogs.Calls, boxes);
    EXPECT_EQ(view.failures, (std::vector<std::string>{
                                 "■■■■■" + items[0] + "デコード失敗(WAVファイルを作成できません)",
                                 "■■■■■" + items[1] + "デコード失敗(処理を中止しました)"}));
    // BeginWave is tried once and ShutDown is never called; no WAV or temporary file is left
    // beside the sources.
    EXPECT_EQ(std::count(decoder.calls.begin(), decoder.calls.end(), "BeginWave"), 1);
    EXPECT_EQ(std::count(decoder.calls.begin(), decoder.calls.end(), "ShutDown"), 0);
    EXPECT_EQ(FilesIn(dir.Path("")), (std::set<std::string>{"a.mp3", "b.mp3"}));
}

// The source goes only once its WAV is in place and the decoder has let go of it.
TEST_F(ConvJobs, DecodeDeletesTheSourceLast) {
    std::vector<std::string> trace;
    // Both fakes write to one trace, so the order between decoder calls and file operations can be
    // checked.
    ScriptedDecoder decoder(&trace);
    RefusingFileOps files(&trace);
    view.deleteSource = true;
    const std::string source = Wav("a.mp3");
    DecodeList({source}, settings, view);
    // The WAV is renamed into place, the decoder's file is closed, the source is deleted, and only
    // then is the decoder shut down.
    const std::vector<std::string> tail(trace.end() - 4, trace.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"rename to " + In("a.wav"), "CloseFile",
                                              "delete " + source, "ShutDown"}));
    EXPECT_EQ(FilesIn(dir.Path("")), std::set<std::string>{"a.wav"});
}

// With the real decoder: a joined file and one with junk in its middle decode to their end before
// their source goes; one cut short while it is read fails and stays.
TEST_F(ConvJobs, OddMp3sDecodeWholeOrStay) {
    // An empty string means the real decoder library was bound.
    ASSERT_EQ(sv::BindDecoderLibrary(), "");
    // Each MP3 is 44100 Hz stereo, with 3, 4 and 10 seconds of samples.
    dir.MakeMp3("a.mp3", 44100, 2, 44100 * 3);
    dir.MakeMp3("b.mp3", 44100, 2, 44100 * 4);
    dir.MakeMp3("long.mp3", 44100, 2, 44100 * 10);
    dir.Join("joined.mp3", {"a.mp3", "b.mp3"});
    dir.InsertJunk("junk.mp3", "long.mp3", 4096);
    fs::copy_file(dir.Path("long.mp3"), dir.Path("cut.mp3"));
    const uint64_t joined = dir.ReferenceSamples("joined.mp3");
    // The reference count for the file with junk is taken with the "--resync-limit -1" option
    // given to ReferenceSamples.
    const uint64_t junk = dir.ReferenceSamples("junk.mp3", "--resync-limit -1");
    const std::vector<std::string> items{In("joined.mp3"), In("junk.mp3"), In("cut.mp3")};
    bool cut = false;
    // Fires on a pump while cut.mp3 is the item just started, halves the file once, and does
    // nothing on later pumps.
    view.onPump = [&] {
        if (cut || view.log.back() != items[2] + "デコード開始") return;
        fs::resize_file(items[2], fs::file_size(items[2]) / 2);
        cut = true;
    };
    view.deleteSource = true;
    DecodeList(items, settings, view);
    // Both files decode to the full reference sample counts, so decoding went past the join and
    // past the junk.
    EXPECT_EQ(svtest::ReadWav(dir.Path("joined.wav")).Samples(), joined);
    EXPECT_EQ(svtest::ReadWav(dir.Path("junk.wav")).Samples(), junk);
    EXPECT_FALSE(fs::exists(items[0]));
    EXPECT_FALSE(fs::exists(items[1]));
    EXPECT_TRUE(fs::exists(items[2]));
    EXPECT_FALSE(fs::exists(dir.Path("cut.wav")));
    // Only the shortened file fails; its source stays and no WAV is left for it.
    EXPECT_EQ(view.failures,
              std::vector<std::string>{"■■■■■" + items[2] +
                                       "デコード失敗(デコードが途中で失敗しました)"});
}

// The temporary name: never a file that is there already, and within the file systems' limit
// of 255 bytes for a name however long the final one is.
// However many items failed, the box of failures keeps its OK button on the screen: the first
// lines as the log has them, then how many more there were.
TEST_F(ConvJobs, ManyFailuresAreCountedBeyondTheFirstLines) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 12; ++i) lines.push_back("line " + std::to_string(i));
    // With exactly 10 lines every line is shown and no count is added.
    ShowJobFailures({lines.begin(), lines.begin() + 10});
    ShowJobFailures(lines);
    std::string first10;
    for (int i = 0; i < 10; ++i) first10 += (i ? "\n" : "") + lines[static_cast<size_t>(i)];
    ASSERT_EQ(dialogs.Calls.size(), 2u);
    EXPECT_EQ(dialogs.Calls[0],
              (sv::test::DialogCall{"MessageBox", first10, "Error Msg", sv::MB_ICONERROR}));
    // With 12 lines the first 10 are shown and 12 - 10 = 2 are counted.
    EXPECT_EQ(dialogs.Calls[1].Text, first10 + "\nほか2件の処理に失敗しました。");
}

TEST(JobOutputName, TakesNoExistingFileAndFitsTheNameLimit) {
    ScratchDir dir;
    struct TakenOnce : sv::platform::FileOps {
        // The first open reports EEXIST as if the name were taken; every later open goes to the
        // real operation.
        int OpenForWrite(const std::string& path, bool createNew) override {
            if (tried.empty()) {
                tried.push_back(path);
                errno = EEXIST;
                return -1;
            }
            tried.push_back(path);
            return FileOps::OpenForWrite(path, createNew);
        }
        std::vector<std::string> tried;
    } taken;
    sv::platform::SetFileOps(&taken);
    std::string name = "a", kept = "a";
    for (int i = 0; i < 83; ++i) name += "曲";
    for (int i = 0; i < 80; ++i) kept += "曲";
    // "a" plus 83 three-byte characters is 250 bytes, plus 4 for ".mp3" makes 254.
    name += ".mp3"; // 254 bytes
    {
        JobOutput output(dir.Path(name).string());
        ASSERT_TRUE(output.Create());
        ASSERT_EQ(taken.tried.size(), 2u);
        // After the taken name, a second name was tried and kept.
        EXPECT_EQ(output.Path(), taken.tried[1]);
        const fs::path temp = output.Path();
        // Cut between characters, never inside one.
        const std::string written = temp.filename().string();
        // kept is "a" plus 80 characters, 241 bytes, so the name is 253 bytes. It starts with kept
        // and a dot and ends with ".part", leaving 12 - 1 - 5 = 6 bytes between them.
        EXPECT_EQ(written.size(), kept.size() + 12);
        EXPECT_EQ(written.substr(0, kept.size() + 1), kept + ".");
        EXPECT_EQ(temp.extension(), ".part");
        EXPECT_TRUE(fs::exists(temp));
    }
    // Restores the default file operations before taken goes out of scope.
    sv::platform::SetFileOps(nullptr);
    // The JobOutput was never finished, and its temporary file is gone once it is destroyed at the
    // end of the block.
    EXPECT_TRUE(fs::is_empty(dir.Path("")));
}

} // namespace
