// The WAV and MP3 conversion form with the other Sonvale forms around it: the list, the
// preview, the job frame, and whole jobs through the real encoder and decoder libraries.
#include "app/forms.h"
#include "app/job_frame.h"
#include "app/log_form.h"
#include "app/main_form.h"
#include "app/mode_frame.h"
#include "app/program_paths.h"
#include "app/wav_mp3_form.h"
#include "controls/control_hook.h"
#include "controls/flat_combo.h"
#include "controls/shine_button.h"
#include "controls/vorsa_button.h"
#include "encoder/gogo_tea.h"
#include "framework/comctrls.h"
#include "framework/menus.h"
#include "framework/strings.h"
#include "tests/app/app_fixture.h"
#include "tests/app/small_disk.h"
#include "tests/framework/media_player_double.h"
#include "tests/framework/test_helpers.h"
#include "tests/outside/audio_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

using namespace sv;
using namespace sv::app;
using apptest::FilesIn;
using apptest::SmallDisk;
using sv::test::DialogCall;
using svtest::ScratchDir;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Tests exercise the conversion form in its two modes, WAV to MP3 and MP3 to WAV, together with
// the main window, the log window and real encoder and decoder libraries. SetUp points the program
// folder at a scratch folder holding a main.ini, and Show builds the forms once per test and picks
// the mode from the form's caption before calling the form's show handler. Tests call the form's
// handlers directly, with ScriptedDialogs answering every dialog from queued replies and recording
// each call. Results are read from the list, the log window's lines, the recorded dialogs and the
// files left in the scratch folder.
class WavMp3Form : public ::testing::Test {
protected:
    void SetUp() override {
        // Program paths, main.ini among them, resolve into the scratch folder for the whole test.
        SetProgramDirForTests(dir.Path("").string());
        Ini("");
    }
    void TearDown() override {
        // The forms are freed before the program folder is reset, so nothing they do on closing
        // reaches a real folder.
        FreeSonvaleForms();
        SetProgramDirForTests("");
    }
    void Ini(const std::string& sections) {
        // Each call rewrites the whole file; a shown form reads it again only at its next Show.
        std::ofstream(dir.Path("main.ini")) << "[MAIN]\nTITLE=Sonvale\nVERSION=1.00\n" << sections;
    }
    // Makes the forms and shows the conversion form in a mode ("FmWAV_MP3" or "FmMP3_WAV").
    TFmWAV_MP3* Show(const std::string& formTag) {
        // The forms are created only once per test, so a later Show reuses the same form and
        // player.
        if (!FmMain) CreateSonvaleForms();
        // The caption picks the mode, and FormShow then loads that mode's settings and clears the
        // list.
        FmWAV_MP3->SetCaption(formTag);
        FmWAV_MP3->FormShow(FmWAV_MP3);
        return FmWAV_MP3;
    }
    void Drop(const Strings& names) {
        TStringList files;
        for (const auto& n : names) files.Add(n);
        // The handler takes the dropped names as one list, with a drop position of 0,0.
        FmWAV_MP3->dropFileDrop(FmWAV_MP3->drop, &files, 0, 0);
    }
    Strings Items() const {
        Strings r;
        for (int i = 0; i < FmWAV_MP3->lst_wav->Count(); ++i)
            r.push_back(FmWAV_MP3->lst_wav->Items()->Get(i));
        return r;
    }
    // The log lines after their "mm/dd  hh:mm:ss  " stamp ("?" for a line without one).
    Strings Log() const {
        // In the pattern, a '0' stands for any digit and every other character must match exactly.
        static const std::string stamp = "00/00  00:00:00  ";
        Strings r;
        TStrings* lines = FmLogMsg->Log->Lines();
        for (int i = 0; i < lines->Count(); ++i) {
            const std::string line = lines->Get(i);
            // A line no longer than the stamp counts as unstamped and gives "?".
            bool stamped = line.size() > stamp.size();
            for (std::size_t k = 0; stamped && k < stamp.size(); ++k)
                stamped = stamp[k] == '0' ? std::isdigit(static_cast<unsigned char>(line[k]))
                                          : line[k] == stamp[k];
            r.push_back(stamped ? line.substr(stamp.size()) : "?");
        }
        return r;
    }
    std::string Wav(const std::string& name, int samples = 4410) {
        // 44100 Hz stereo; the default 4410 samples last a tenth of a second.
        svtest::WriteWav(dir.Path(name), 44100, 2, samples);
        return dir.Path(name).string();
    }
    std::string File(const std::string& name, const std::string& text = "x") {
        // The text makes the file exist under an audio name without being audio.
        std::ofstream(dir.Path(name)) << text;
        return dir.Path(name).string();
    }
    void Run() { FmWAV_MP3->btn_execute->Click(); }

    ScratchDir dir;
    sv::test::ScriptedDialogs dialogs;
};

TEST_F(WavMp3Form, ShowReadsTheModeSettings) {
    Ini("[WAV_MP3]\nSAVEDIR=/out/\nBTNONAJI=1\nBITRATE=192\nENCODETYPE=1\n"
        "[MP3_WAV]\nBTNMOTODEL=0x1\nFREQLIMIT=22050\nDECWAIT=-4\n");
    TFmWAV_MP3* f = Show("FmWAV_MP3");
    // ModeTag is the section name, brackets included, derived from the caption.
    EXPECT_EQ(f->ModeTag, "[WAV_MP3]");
    EXPECT_EQ(f->edt_save->Text(), "/out/");
    EXPECT_TRUE(f->btn_onaji->Down());
    EXPECT_FALSE(f->btn_moto_del->Down());
    EXPECT_EQ(f->BITRATE, 192);
    EXPECT_EQ(f->ENCODETYPE, 1);
    EXPECT_EQ(f->gstr2->Caption(), "４．エンコード開始");
    // This label stays hidden until a job runs, as the job frame test shows.
    EXPECT_FALSE(f->lbl_bitrate2->Visible());

    Show("FmMP3_WAV");
    EXPECT_EQ(f->ModeTag, "[MP3_WAV]");
    // MP3_WAV has no SAVEDIR, so re-showing in that mode empties the field rather than keeping
    // /out/.
    EXPECT_EQ(f->edt_save->Text(), "");
    EXPECT_FALSE(f->btn_onaji->Down());
    EXPECT_TRUE(f->btn_moto_del->Down());
    EXPECT_EQ(f->FREQLIMIT, 22050);
    // A negative wait is taken as written.
    EXPECT_EQ(f->DECWAIT, -4);
    EXPECT_EQ(f->lstr1->Caption(), "MP3→WAV　　・・・MP3データをWAVに変換します。");

    // Another caption keeps the mode.
    Show("FmCD_WAV");
    // A caption that names neither mode keeps the mode read last.
    EXPECT_EQ(f->ModeTag, "[MP3_WAV]");
}

TEST_F(WavMp3Form, DropTakesOnlyTheModesExtension) {
    Show("FmWAV_MP3");
    // Matching goes by the name's own extension, in any case: a folder, a name under "m.wav",
    // another mode's extension and a repeat are all dropped.
    Drop({"/m/b.WAV", "/m/a.wav", "/m/c.mp3", "/m/folder", "/m.wav/x", "/m/a.wav"});
    // b.WAV was dropped first, yet a.wav is listed before it.
    EXPECT_EQ(Items(), (Strings{"/m/a.wav", "/m/b.WAV"}));
    // The list's horizontal extent is widened to fit its items.
    EXPECT_GT(FmWAV_MP3->lst_wav->HorizontalExtent(), 10);

    Show("FmMP3_WAV");
    // Re-showing the form in the other mode empties the list.
    EXPECT_TRUE(Items().empty());
    Drop({"/m/a.wav", "/m/x.Mp3", "/m/y.mp3"});
    EXPECT_EQ(Items(), (Strings{"/m/x.Mp3", "/m/y.mp3"}));
}

TEST_F(WavMp3Form, AddDialogTakesAnyNameButNoDuplicate) {
    Show("FmWAV_MP3");
    Drop({"/m/a.wav"});
    // The dialog returns a name already listed and one with another extension.
    dialogs.Files = {{"/m/a.wav", "/m/z.txt"}};
    FmWAV_MP3->btn_addClick(FmWAV_MP3->btn_add);
    // Unlike a drop, the dialog's names are taken whatever their extension; only the repeat is
    // skipped.
    EXPECT_EQ(Items(), (Strings{"/m/a.wav", "/m/z.txt"}));
    ASSERT_EQ(dialogs.OpenRequests.size(), 1u);
    EXPECT_EQ(dialogs.OpenRequests[0].Filter, "wavファイル|*.wav");
    EXPECT_TRUE(dialogs.OpenRequests[0].MultiSelect);
}

TEST_F(WavMp3Form, SaveFolderFromTheChooserEndsWithASeparator) {
    Show("FmWAV_MP3");
    // The first answer cancels, the second names a folder without a trailing separator.
    dialogs.Folders = {std::nullopt, "/music/out"};
    FmWAV_MP3->edt_saveClick(FmWAV_MP3->edt_save);
    EXPECT_EQ(FmWAV_MP3->edt_save->Text(), "");
    FmWAV_MP3->edt_saveClick(FmWAV_MP3->edt_save);
    EXPECT_EQ(FmWAV_MP3->edt_save->Text(), "/music/out/");
    EXPECT_EQ(dialogs.Calls.at(0).Caption, "ディレクトリ選択");
}

TEST_F(WavMp3Form, RowsArePaintedInTheFormsColours) {
    Show("FmWAV_MP3");
    Drop({"/a.wav", "/b.wav", "/c.wav", "/d.wav"});
    TListBox* list = FmWAV_MP3->lst_wav;
    // Only the last row is selected, so rows 0 to 2 show the plain row colours.
    list->SetSelected(3, true);
    auto image = sv::test::RenderControl(list);
    auto rowPixel = [&](int index) {
        const TRect r = list->ItemRect(index);
        // The pixel is read near the right edge and top of the row, away from any text.
        return sv::test::PixelAt(*image, r.Right - 2, r.Top + 1);
    };
    EXPECT_EQ(rowPixel(0), 0xFFFFFFu);
    // Unselected rows alternate white and a second colour; row 3 shows the selected colour.
    EXPECT_EQ(rowPixel(1), 0xFFD2E9u);
    EXPECT_EQ(rowPixel(2), 0xFFFFFFu);
    EXPECT_EQ(rowPixel(3), 0x0080FFu);
}

TEST_F(WavMp3Form, DeleteKeyRemovesEverySelectedItem) {
    Show("FmWAV_MP3");
    Drop({"/a.wav", "/b.wav", "/c.wav", "/d.wav", "/e.wav"});
    TListBox* list = FmWAV_MP3->lst_wav;
    list->SetSelected(0, true);
    list->SetSelected(2, true);
    list->SetSelected(3, true);
    int key = 'A';
    // Any key but Delete leaves the list alone.
    FmWAV_MP3->lst_wavKeyDown(list, key, {});
    EXPECT_EQ(Items().size(), 5u);
    key = VK_DELETE;
    FmWAV_MP3->lst_wavKeyDown(list, key, {});
    EXPECT_EQ(Items(), (Strings{"/b.wav", "/e.wav"}));
    // The handler leaves the key value as it was.
    EXPECT_EQ(key, VK_DELETE);

    // Deleting the one long item takes its extent with it.
    const int narrow = list->HorizontalExtent();
    // After the deletion only /b.wav and /e.wav remain, so the long name lands at index 2.
    Drop({"/" + std::string(300, 'x') + ".wav"});
    ASSERT_GT(list->HorizontalExtent(), narrow);
    list->SetSelected(2, true);
    FmWAV_MP3->lst_wavKeyDown(list, key, {});
    // The extent is recomputed from the items left, not kept at its widest.
    EXPECT_EQ(list->HorizontalExtent(), narrow);
}

TEST(ModeFrame, TotalTimeCaption) {
    // 3725 seconds is 62 minutes and 5 seconds; minutes are not wrapped into hours.
    EXPECT_EQ(TotalTimeCaption(3725, 3), "62:05");
    EXPECT_EQ(TotalTimeCaption(59, 1), "00:59");
    // A zero second argument gives an empty caption, whatever the seconds.
    EXPECT_EQ(TotalTimeCaption(0, 0), "");
    EXPECT_EQ(TotalTimeCaption(3725, 0), "");
}

TEST_F(WavMp3Form, PreviewStates) {
    svtest::MediaOutputLog played;
    svtest::RecordingMediaOutputs outputs(played);
    // Freeing the forms makes the next Show build a player on the recording outputs above.
    FreeSonvaleForms(); // the player is made with the form
    TFmWAV_MP3* f = Show("FmWAV_MP3");
    auto state = [f] {
        // The state reads as three enabled flags (stop button, pause item, stop item) followed by
        // the play item's caption.
        return std::to_string(f->btn_teisi->Enabled()) + std::to_string(f->pop_ichiji->Enabled()) +
               std::to_string(f->pop_teisi->Enabled()) + " " + f->pop_saisei->Caption();
    };
    f->btn_saiseiClick(f->btn_saisei);
    // Playing with nothing selected raises only a message and enables nothing.
    EXPECT_EQ(dialogs.Texts(), Strings{"サウンドデータが選択されていません"});
    EXPECT_EQ(state(), "000 再生(&S)");

    const std::string a = Wav("a.wav"), b = Wav("b.wav");
    Drop({a, b});
    f->lst_wav->SetItemIndex(1);
    // The right-click menu handler acts on its sender; the selected row, index 1, is what plays.
    f->migiClick(f->pop_saisei);
    EXPECT_EQ(state(), "111 再生(&S)");
    EXPECT_EQ(f->media_play->FileName(), b);
    f->migiClick(f->pop_ichiji);
    // Pausing disables only the pause item and turns the play caption into its resume form.
    EXPECT_EQ(state(), "101 再開(&S)");
    EXPECT_EQ(f->media_play->Mode(), mpPaused);
    f->migiClick(f->pop_saisei);
    EXPECT_EQ(state(), "111 再生(&S)");
    EXPECT_EQ(f->media_play->Mode(), mpPlaying);
    f->migiClick(f->pop_ichiji);
    // The button restarts without touching the caption.
    f->btn_saiseiClick(f->btn_saisei);
    EXPECT_EQ(state(), "111 再開(&S)");
    // The play button's handler with the stop button as sender stops the preview; DeviceID 0 shows
    // the device is closed.
    f->btn_saiseiClick(f->btn_teisi);
    EXPECT_EQ(state(), "000 再生(&S)");
    EXPECT_EQ(f->media_play->DeviceID(), 0u);

    // A play that fails, here for want of an output device, leaves a paused preview stopped.
    f->btn_saiseiClick(f->btn_saisei);
    f->migiClick(f->pop_ichiji);
    played.device = false;
    // The failed play throws out of the handler, and the preview is left stopped with its device
    // closed.
    EXPECT_THROW(f->btn_saiseiClick(f->btn_saisei), Exception);
    EXPECT_EQ(state(), "000 再生(&S)");
    EXPECT_EQ(f->media_play->DeviceID(), 0u);
    played.device = true;

    // A new show ends a playing preview and clears the list.
    f->btn_saiseiClick(f->btn_saisei);
    // A playing preview is stopped by Show, which also empties the list.
    Show("FmWAV_MP3");
    EXPECT_EQ(state(), "000 再生(&S)");
    EXPECT_TRUE(Items().empty());
    // The delete item on an empty list must not fail.
    f->migiClick(f->pop_del);
}

TEST_F(WavMp3Form, ChecksBeforeTheJob) {
    Show("FmWAV_MP3");
    // The first run has no items, the second has items but no save folder.
    Run();
    for (int i = 0; i < 101; ++i) Drop({"/m/" + std::to_string(1000 + i) + ".wav"});
    Run();
    // Saving next to each source needs no save folder, so the third run gets as far as the item
    // count.
    FmWAV_MP3->btn_onaji->SetDown(true);
    Run();
    EXPECT_EQ(dialogs.Texts(), (Strings{"データがありません。中止します。", "保存先が未入力です",
                                        "100曲以上は対応していません。中止します。"}));
    EXPECT_TRUE(FmMain->ModeButton(1)->Enabled());
    // A refused job keeps the list and leaves the mode buttons enabled.
    EXPECT_EQ(Items().size(), 101u);
}

TEST_F(WavMp3Form, TheFrameDisablesAndRestores) {
    // Outputs go next to their sources, and each source is deleted after a successful conversion.
    Ini("[WAV_MP3]\nBTNONAJI=1\nBTNMOTODEL=1\n");
    TFmWAV_MP3* f = Show("FmWAV_MP3");
    const std::string a = Wav("a.wav"), b = Wav("b.wav");
    // An existing a.mp3 makes the job ask before overwriting it.
    File("a.mp3");
    Drop({a, b});
    const auto iniSize = svtest::ReadAll(dir.Path("main.ini")).size();
    bool checked = false;
    // The confirmation dialog comes in the middle of the job, so its handler checks the running
    // state.
    dialogs.OnMessage = [&](const DialogCall& call) {
        if (call.Caption != "確認") return;
        checked = true;
        EXPECT_TRUE(JobRunning());
        EXPECT_FALSE(FmMain->ModeButton(4)->Enabled());
        EXPECT_FALSE(FmMain->D1->Enabled());
        EXPECT_FALSE(f->Enabled());
        EXPECT_FALSE(f->btn_execute->Visible());
        EXPECT_TRUE(f->prog_main->Visible());
        EXPECT_TRUE(f->lbl_bitrate2->Visible());
        // The main window stays while the job runs: its close handler does not run.
        FmMain->Close();
        EXPECT_EQ(svtest::ReadAll(dir.Path("main.ini")).size(), iniSize);
    };
    // Declining skips a.wav, so only b.wav is converted and deleted.
    dialogs.Answers = {IDNO};
    Run();
    EXPECT_TRUE(checked);
    EXPECT_FALSE(JobRunning());
    EXPECT_EQ(dialogs.Texts(),
              (Strings{dir.Path("a.mp3").string() + " はすでに存在します。上書きしますか？",
                       "Complete"}));
    // Once the job ends, everything it disabled or hid is restored and the list is emptied.
    EXPECT_TRUE(f->Enabled());
    EXPECT_TRUE(FmMain->ModeButton(4)->Enabled());
    EXPECT_TRUE(FmMain->D1->Enabled());
    EXPECT_TRUE(f->btn_execute->Visible());
    EXPECT_FALSE(f->prog_main->Visible());
    EXPECT_FALSE(f->lbl_bitrate2->Visible());
    EXPECT_TRUE(f->btn_saisei->Enabled());
    EXPECT_TRUE(Items().empty());
    // The option buttons keep their state through the job.
    EXPECT_TRUE(f->btn_onaji->Down());
    EXPECT_TRUE(f->btn_moto_del->Down());
    EXPECT_TRUE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_TRUE(fs::exists(dir.Path("b.mp3")));
    // Closing after the job runs the close handler, which writes main.ini.
    FmMain->Close();
    EXPECT_GT(svtest::ReadAll(dir.Path("main.ini")).size(), iniSize);

    // The skipped file leaves no log lines.
    EXPECT_EQ(Log(),
              (Strings{"[WAV_MP3] " + b + "エンコード開始", "[WAV_MP3] " + b + "エンコード成功"}));
}

TEST_F(WavMp3Form, ABadEncodeTypeStillEndsWithComplete) {
    // 5 is a value the job cannot load as an encode type.
    Ini("[WAV_MP3]\nBTNONAJI=1\nENCODETYPE=5\n");
    Show("FmWAV_MP3");
    Drop({Wav("a.wav")});
    Run();
    EXPECT_EQ(dialogs.Calls.at(0),
              (DialogCall{"MessageBox", "EncodeType Load Error", "Error Msg", 0}));
    EXPECT_NE(dialogs.Calls.at(1).Text.find("a.wavエンコード失敗(処理を中止しました)"),
              std::string::npos);
    EXPECT_EQ(dialogs.Texts().back(), "Complete");
    EXPECT_TRUE(Items().empty());
    EXPECT_FALSE(fs::exists(dir.Path("a.mp3")));
}

TEST_F(WavMp3Form, ARefusedJobRestoresTheWindowAndRaises) {
    // The encoder refuses a bit rate of 7, so the job raises.
    Ini("[WAV_MP3]\nBTNONAJI=1\nBITRATE=7\n");
    Show("FmWAV_MP3");
    Drop({Wav("a.wav")});
    // The handler is called directly, so the exception reaches the test.
    EXPECT_THROW(FmWAV_MP3->btn_executeClick(FmWAV_MP3->btn_execute), EGogoTeaError);
    // Even though the job raised, the window is restored and the list is emptied.
    EXPECT_FALSE(JobRunning());
    EXPECT_TRUE(FmWAV_MP3->Enabled());
    EXPECT_TRUE(FmMain->ModeButton(1)->Enabled());
    EXPECT_TRUE(Items().empty());
    EXPECT_EQ(dialogs.Texts().size(), 1u); // the failure line that names a.wav
}

TEST_F(WavMp3Form, RoundTripThroughTheRealLibraries) {
    // The save folders without their "/", as a hand edit may leave them.
    Ini("[WAV_MP3]\nSAVEDIR=" + dir.Path("mp3").string() +
        "\n[MP3_WAV]\nSAVEDIR=" + dir.Path("wav").string() + "\nDECWAIT=30\n");
    // A name with a space and non-ASCII characters; 100000 samples make a longer file.
    const std::string source = Wav("曲 1.wav", 100000);
    Show("FmWAV_MP3");
    Drop({source});
    Run();
    // The joined path shows that a separator is added between folder and name.
    const fs::path mp3 = dir.Path("mp3") / "曲 1.mp3";
    ASSERT_TRUE(fs::exists(mp3));
    EXPECT_EQ(FmWAV_MP3->prog_main->Position(), 100);

    Show("FmMP3_WAV");
    Drop({mp3.string()});
    Run();
    const fs::path wav = dir.Path("wav") / "曲 1.wav";
    // The decoded WAV has as many samples as the reference decode of the same MP3, and as many as
    // the source WAV.
    EXPECT_EQ(svtest::ReadWav(wav).Samples(), dir.ReferenceSamples("mp3/曲 1.mp3"));
    EXPECT_EQ(svtest::ReadWav(wav).Samples(), 100000u);
    EXPECT_EQ(dialogs.Texts(), (Strings{"Complete", "Complete"}));
    // No source deletion was set, so the source stays.
    EXPECT_TRUE(fs::exists(source));
}

TEST_F(WavMp3Form, ATextFileNamedMp3) {
    Ini("[MP3_WAV]\nBTNONAJI=1\n");
    Show("FmMP3_WAV");
    const std::string text = File("note.mp3", "not sound at all\n");
    Drop({text});
    Run();
    EXPECT_EQ(dialogs.Calls.at(0),
              (DialogCall{"MessageBox", text + " File Open Error!!", "ErrorMessage", 0x30}));
    EXPECT_EQ(dialogs.Texts().back(), "Complete");
    EXPECT_TRUE(FmWAV_MP3->Enabled());
    EXPECT_TRUE(FmWAV_MP3->btn_execute->Visible());
    EXPECT_TRUE(FmMain->ModeButton(5)->Enabled());
    // The window takes the next job.
    Drop({text});
    // The failed job leaves the form ready, and the same file can be dropped again.
    EXPECT_EQ(Items(), Strings{text});
}

// The log window's lines, whole.
Strings LogLines() {
    // Unlike Log, this keeps the time stamps, so the lines can be compared with a dialog's text.
    Strings r;
    for (int i = 0; i < FmLogMsg->Log->Lines()->Count(); ++i)
        r.push_back(FmLogMsg->Log->Lines()->Get(i));
    return r;
}

std::string Joined(const Strings& lines) {
    std::string text;
    // A newline goes between lines, with none at the end.
    for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

// Output settings the decoder refuses write nothing; the user hears of it before "Complete".
TEST_F(WavMp3Form, RefusedDecodeSettingsAreToldBeforeComplete) {
    dir.MakeMp3("a.mp3", 44100, 2, 4410);
    dir.MakeMp3("b.mp3", 44100, 2, 4410);
    const std::string a = dir.Path("a.mp3").string(), b = dir.Path("b.mp3").string();
    // Each setting alone makes the decoder refuse every file.
    for (const char* setting : {"CONVERT=2", "FREQLIMIT=0"}) {
        Ini(std::string("[MP3_WAV]\nBTNONAJI=1\nBTNMOTODEL=1\n") + setting + "\n");
        Show("FmMP3_WAV");
        // The forms live on through the loop, so the log and the dialog record are cleared for
        // each run.
        FmLogMsg->Log->Lines()->Clear();
        dialogs.Calls.clear();
        Drop({a, b});
        Run();
        const Strings lines = LogLines();
        // Each of the two files gives one failure line.
        ASSERT_EQ(lines.size(), 2u) << setting;
        EXPECT_NE(lines[0].find("[MP3_WAV] ■■■■■" + a + "デコード失敗("), std::string::npos);
        // All failure lines are shown together in one box before "Complete".
        EXPECT_EQ(dialogs.Calls,
                  (std::vector<DialogCall>{{"MessageBox", Joined(lines), "Error Msg", MB_ICONERROR},
                                           {"ShowMessage", "Complete", "", 0}}));
        // Source deletion was set, yet failed files keep their sources and write no output.
        EXPECT_TRUE(fs::exists(a));
        EXPECT_TRUE(fs::exists(b));
        EXPECT_FALSE(fs::exists(dir.Path("a.wav")));
    }
    // A job without failures shows none.
    Ini("[MP3_WAV]\nBTNONAJI=1\nDECWAIT=0\n");
    Show("FmMP3_WAV");
    dialogs.Calls.clear();
    Drop({a});
    Run();
    EXPECT_EQ(dialogs.Texts(), Strings{"Complete"});
    EXPECT_TRUE(fs::exists(dir.Path("a.wav")));
}

// A job that raises still tells the failures it had before, then the exception is shown. Each
// refusal names its file and what of it the encoder does not take; a bit rate that a file's
// sample rate does not take ends the job there, and the files after it are named as not reached.
TEST_F(WavMp3Form, FailuresBeforeARefusedJobAreStillTold) {
    Ini("[WAV_MP3]\nBTNONAJI=1\n");
    Show("FmWAV_MP3");
    // A WAV of `rate` with 16-bit header fields changed: 20 format, 32 block alignment, 34 bits.
    auto wav = [&](const char* name, int rate, std::vector<std::pair<int, int>> fields = {}) {
        // WriteWav writes a proper header; the listed fields are then overwritten in little-endian
        // order.
        svtest::WriteWav(dir.Path(name), rate, 2, 4410);
        auto bytes = svtest::ReadAll(dir.Path(name));
        for (auto [at, v] : fields) bytes[at] = v & 0xFF, bytes[at + 1] = v >> 8;
        svtest::WriteAll(dir.Path(name), bytes);
        return dir.Path(name).string();
    };
    // 1.wav is text, three headers are changed or carry a rate the encoder refuses, and 5.wav is
    // valid at 8000 Hz; 6.wav is valid too.
    const Strings files{File("1.wav"),
                        wav("2.wav", 96000),
                        wav("3.wav", 44100, {{20, 6}}),
                        wav("4.wav", 44100, {{20, 3}, {32, 16}, {34, 64}}),
                        wav("5.wav", 8000),
                        Wav("6.wav")};
    dialogs.Files = {files};
    // The add dialog is used because a drop would not change the order or check the contents.
    FmWAV_MP3->btn_addClick(FmWAV_MP3->btn_add);
    dialogs.Calls.clear();
    // The 8000 Hz file cannot take the default 128 kbps, so the job raises there, and 6.wav is
    // never reached.
    EXPECT_THROW(FmWAV_MP3->btn_executeClick(FmWAV_MP3->btn_execute), EGogoTeaError);
    const std::string unread = "エンコード失敗(WAVファイルを読み込めません、エラーコード 4";
    const std::string bar = "[WAV_MP3] ■■■■■";
    EXPECT_EQ(
        Log(),
        (Strings{bar + files[0] + unread + ")",
                 bar + files[1] + unread + "、サンプリングレート 96000Hz には対応していません)",
                 bar + files[2] + unread + "、データ形式 0x0006 には対応していません)",
                 bar + files[3] + unread + "、サンプルサイズ 64ビットには対応していません)",
                 bar + files[4] +
                     "エンコード失敗(エラーコード 6、サンプリングレート 8000Hz "
                     "のファイルはビットレート 128kbps でエンコードできません)",
                 bar + files[5] + "エンコード失敗(処理を中止しました)"}));
    // The failure box still appears before the exception leaves, with every log line joined.
    const std::vector<DialogCall> boxes{
        {"MessageBox", Joined(LogLines()), "Error Msg", MB_ICONERROR}};
    EXPECT_EQ(dialogs.Calls, boxes);
    // Six sources and main.ini and nothing more: no file produced any output.
    EXPECT_EQ(FilesIn(dir.Path("")).size(), 7u); // the sources and main.ini
}

// A disk that fills up mid-job: the cut output goes, the source stays, the user is told before
// "Complete", and the space is free again for the next item.
TEST_F(WavMp3Form, AFullDiskLeavesNoOutputAndIsTold) {
    SmallDisk disk(dir.Path("small"));
    // The test needs a real full file system, so it is skipped where a small tmpfs cannot be
    // mounted.
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.Why();
    const std::string save = dir.Path("small").string() + "/";
    // 30 seconds of WAV is enough to fill the small disk; the tenth of a second fits.
    const std::string big = Wav("a.wav", 44100 * 30), small = Wav("b.wav", 4410);
    dir.MakeMp3("c.mp3", 44100, 2, 44100 * 5);
    dir.MakeMp3("d.mp3", 44100, 2, 4410);
    const std::string bigMp3 = dir.Path("c.mp3").string(), smallMp3 = dir.Path("d.mp3").string();

    struct Job {
        const char* formTag;
        const char* section;
        std::string big, small, bigOut, smallOut, reason;
    };
    const Job jobs[] = {
        {"FmWAV_MP3", "WAV_MP3", big, small, "a.mp3", "b.mp3",
         "エンコード失敗(MP3ファイルに書き込めません、エラーコード 11)"},
        {"FmMP3_WAV", "MP3_WAV", bigMp3, smallMp3, "c.wav", "d.wav",
         "デコード失敗(WAVファイルに書き込めません)"},
    };
    for (const Job& job : jobs) {
        // Both keys go under each job's own section; BTNMOTODEL=1 makes a successful item delete
        // its source.
        Ini(std::string("[") + job.section + "]\nSAVEDIR=" + save + "\nBTNMOTODEL=1\nDECWAIT=0\n");
        Show(job.formTag);
        FmLogMsg->Log->Lines()->Clear();
        dialogs.Calls.clear();
        // The big item fails first, and then the small one must succeed in the space the big one's
        // cut output left.
        Drop({job.big, job.small});
        Run();
        EXPECT_TRUE(fs::exists(job.big)) << job.formTag;
        EXPECT_FALSE(fs::exists(job.small)) << job.formTag;
        // The cut output was removed, and only the small item's output remains.
        EXPECT_EQ(FilesIn(dir.Path("small")), Strings{job.smallOut}) << job.formTag;
        Strings failures;
        for (const auto& line : LogLines())
            if (line.find("■■■■■") != std::string::npos) failures.push_back(line);
        ASSERT_EQ(failures.size(), 1u) << job.formTag;
        EXPECT_NE(failures[0].find(job.big + job.reason), std::string::npos) << failures[0];
        EXPECT_EQ(dialogs.Calls,
                  (std::vector<DialogCall>{{"MessageBox", failures[0], "Error Msg", MB_ICONERROR},
                                           {"ShowMessage", "Complete", "", 0}}));
        // Emptying the small disk lets the next job's folder check see only its own output.
        fs::remove(dir.Path("small") / job.smallOut);
    }
}

} // namespace
