// The settings page embedded in the main window: what it shows from main.ini, what its save
// writes, and what the main window and the mode pages make of it.
#include "app/main_form.h"
#include "app/option_form.h"
#include "app/wav_mp3_form.h"
#include "controls/flat_combo.h"
#include "controls/form_panel.h"
#include "controls/shine_button.h"
#include "controls/vorsa_button.h"
#include "framework/comctrls.h"
#include "framework/menus.h"
#include "framework/stdctrls.h"
#include "platform/profile.h"
#include "tests/app/app_fixture.h"

using namespace sv;
using namespace sv::app;
using sv::test::ClickAt;
using sv::test::MoveCursorAway;
using sv::test::MoveCursorTo;
namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// Tests drive the settings page through the main window as a user would. Start writes main.ini,
// builds the forms, shows the main window and clicks the settings button; each test then reads or
// changes the page's controls, clicks save and reads keys back from the file. The fixture's
// helpers gather the eight mode button captions, the seven menu lists' texts and the message box
// texts, so a whole state compares in one expectation. kDesigned lists the eight captions in
// button order: its first seven are what the menu lists start at, and the eighth belongs to the
// settings button, which no menu list covers.
const Strings kDesigned = {"CD→MP3",  "MP3→CD", "WAV→CD", "WAV→MP3",
                           "MP3→WAV", "CD→WAV", "CD→CD",  "設定"};

class SettingsPage : public apptest::SonvaleTest {
protected:
    // main.ini with TITLE and VERSION and the given sections; no file for nullopt.
    void Start(std::optional<std::string> sections) {
        // With a string, the file always gets a MAIN section first, so Start(std::string()) writes
        // only that section; nullopt leaves no file, so every value falls back to its default.
        if (sections) WriteIni("[MAIN]\nTITLE=Sonvale\nVERSION=1.00\n" + *sections);
        CreateSonvaleForms();
        FmMain->Show();
        ShowPage();
    }
    // As the user does: the settings button.
    void ShowPage() { ClickAt(FmMain->ShineSpeedButton8, 5, 5); }
    void Save() { ClickAt(FmOPTION->btn_save, 5, 5); }
    std::string Key(const char* section, const std::string& key) const {
        return platform::ReadProfileRaw(IniFile().string(), section, key).value_or("<none>");
    }
    Strings Keys(const char* section, const Strings& keys) const {
        Strings r;
        for (const std::string& key : keys) r.push_back(Key(section, key));
        return r;
    }
    Strings Captions() const {
        Strings r;
        // ModeButton counts from 1, and button 8 is the settings button.
        for (int i = 1; i <= 8; ++i) r.push_back(FmMain->ModeButton(i)->Caption());
        return r;
    }
    Strings MenuTexts() const {
        Strings r;
        // Menu list i belongs to mode button i; there is no list for button 8.
        for (int i = 1; i <= 7; ++i) r.push_back(FmOPTION->MenuList(i)->Text());
        return r;
    }
    Strings MessageTexts() const { return dialogs_.Texts("MessageBox"); }
};

} // namespace

TEST_F(SettingsPage, ShippedSettingsShowTheDesignedCaptionsAndASaveKeepsThem) {
    // The shipped file from the source tree is the starting point, so this checks what a fresh
    // install shows.
    fs::copy_file(fs::path(SV_SOURCE_DIR) / "data" / "main.ini", IniFile());
    Start(std::nullopt);
    // After start, the settings page is the form embedded in the main window's panel.
    EXPECT_EQ(FmMain->FmPnl->EmbeddedForm(), FmOPTION);
    EXPECT_EQ(MenuTexts(), Strings(kDesigned.begin(), kDesigned.end() - 1));

    FmOPTION->edt_cw_save->SetText("/music/");
    Save();
    EXPECT_EQ(Key("CD_WAV", "SAVEDIR"), "/music/");
    // ITEMS is the seven list texts joined by commas, in button order.
    EXPECT_EQ(Key("MENU", "ITEMS"), "CD→MP3,MP3→CD,WAV→CD,WAV→MP3,MP3→WAV,CD→WAV,CD→CD");
    EXPECT_EQ(Captions(), kDesigned);
}

TEST_F(SettingsPage, WithoutAFileEveryValueShowsItsDefaultAndASaveKeepsTheButtons) {
    Start(std::nullopt);
    const TFmOPTION* p = FmOPTION;
    EXPECT_EQ((Strings{p->edt_wm_save->Text(), p->cmb_cm_bitrate->Text(), p->cmb_wm_enctype->Text(),
                       p->cmb_cc_speed->Text(), p->cmb_mc_sample->Text(), p->cmb_mw_conv->Text(),
                       p->edt_mc_auto->Text()}),
              (Strings{"", "128", "ジョイントステレオ", "等倍速", "44.1", "ステレオ", "30"}));
    // The burn check box and the toggle button are both off by default.
    EXPECT_FALSE(p->chk_cc_burn->Checked() || p->btn_mw_moto->Down());
    // The menu lists start at the buttons' captions.
    EXPECT_EQ(MenuTexts(), Strings(kDesigned.begin(), kDesigned.end() - 1));
    // Showing the page alone raises no dialog and creates no file.
    EXPECT_TRUE(dialogs_.Calls.empty());
    EXPECT_FALSE(fs::exists(IniFile()));

    // A button left without a caption by an earlier save shows as "なし".
    FmMain->ShineSpeedButton2->SetCaption("");
    ShowPage();
    EXPECT_EQ(MenuTexts()[1], "なし");
    Save();
    // "なし" is written into ITEMS as it stands, while the button it names gets an empty caption.
    EXPECT_EQ(Key("MENU", "ITEMS"), "CD→MP3,なし,WAV→CD,WAV→MP3,MP3→WAV,CD→WAV,CD→CD");
    EXPECT_EQ(Captions(),
              (Strings{"CD→MP3", "", "WAV→CD", "WAV→MP3", "MP3→WAV", "CD→WAV", "CD→CD", "設定"}));
}

TEST_F(SettingsPage, MenuListsWithoutAChoiceSaveEmptyEntries) {
    // ITEMS holds only three entries, so lists 4 to 7 start at their buttons' captions.
    Start("[MENU]\nITEMS=CD→CD,なし,WAV→MP3\n");
    EXPECT_EQ(MenuTexts(),
              (Strings{"CD→CD", "なし", "WAV→MP3", "WAV→MP3", "MP3→WAV", "CD→WAV", "CD→CD"}));
    // Index -1 is no choice: it saves as an empty entry between commas, and button 4 keeps its
    // caption.
    FmOPTION->MenuList(4)->SetItemIndex(-1);
    Save();
    EXPECT_EQ(Key("MENU", "ITEMS"), "CD→CD,なし,WAV→MP3,,MP3→WAV,CD→WAV,CD→CD");
    EXPECT_EQ(Captions(),
              (Strings{"CD→CD", "", "WAV→MP3", "WAV→MP3", "MP3→WAV", "CD→WAV", "CD→CD", "設定"}));

    // Six lists are set to the same item, so every entry but the last is written.
    for (int i = 1; i <= 6; ++i) FmOPTION->MenuList(i)->SetItemIndex(1); // CD→WAV
    FmOPTION->MenuList(7)->SetItemIndex(-1);
    Save();
    // The comma that ends the value stands for no entry: button 7 keeps its caption.
    EXPECT_EQ(Key("MENU", "ITEMS"), "CD→WAV,CD→WAV,CD→WAV,CD→WAV,CD→WAV,CD→WAV,");
    EXPECT_EQ(Captions()[6], "CD→CD");
    // The next start reads the value the same way.
    FreeSonvaleForms();
    CreateSonvaleForms();
    FmMain->Show();
    EXPECT_EQ(Captions(), (Strings{"CD→WAV", "CD→WAV", "CD→WAV", "CD→WAV", "CD→WAV", "CD→WAV",
                                   "CD→CD", "設定"}));
}

// An entry that names no menu item, an empty one too, is as good as none: its button keeps its
// caption, which the list starts at and a save writes.
TEST_F(SettingsPage, MenuEntriesThatNameNoItemKeepTheButtonsCaptions) {
    // The two empty entries, "FOO" and the lower-case "cd→mp3" name no item, so matching is by
    // exact text. "なし" clears button 6, and "設定" is no menu item, so button 7 stays "CD→CD".
    Start("[MENU]\nITEMS=,,FOO,cd→mp3,WAV→CD,なし,設定\n");
    const Strings shown = {"CD→MP3", "MP3→CD", "WAV→CD", "WAV→MP3", "WAV→CD", "", "CD→CD", "設定"};
    EXPECT_EQ(Captions(), shown);
    EXPECT_EQ(MenuTexts(),
              (Strings{"CD→MP3", "MP3→CD", "WAV→CD", "WAV→MP3", "WAV→CD", "なし", "CD→CD"}));
    Save();
    // The save writes what the lists show, so the entries that named nothing are replaced by the
    // kept captions.
    EXPECT_EQ(Key("MENU", "ITEMS"), "CD→MP3,MP3→CD,WAV→CD,WAV→MP3,WAV→CD,なし,CD→CD");
    EXPECT_EQ(Captions(), shown);
}

TEST_F(SettingsPage, ValuesOutsideTheListsSaveBackAsThePageSeesThem) {
    // Each value lies outside what its control offers: nonzero or hex flags, an encode type and a
    // speed with no list entry, a bit rate in hex and a wait that is not a number.
    Start("[WAV_MP3]\nBTNONAJI=5\nBTNMOTODEL=0x10\nENCODETYPE=7\nBITRATE=0x80\n"
          "[MP3_CD]\nSPEED=20\nCONVERT=2\nWAIT=abc\nBURNPROOF=-1\n");
    // A nonzero flag shows as a pressed button, and the hex value counts as nonzero too.
    EXPECT_TRUE(FmOPTION->btn_wm_onaji->Down());
    EXPECT_TRUE(FmOPTION->btn_wm_moto->Down());
    EXPECT_EQ(FmOPTION->cmb_wm_enctype->ItemIndex(), -1);
    EXPECT_EQ(FmOPTION->cmb_wm_bitrate->ItemIndex(), -1);
    // The hex bit rate matches no list entry's text, so the list shows no choice and empty text.
    EXPECT_EQ(FmOPTION->cmb_wm_bitrate->Text(), "");
    EXPECT_EQ(FmOPTION->edt_mc_auto->Text(), "abc");

    Save();
    // The flags save as "1", an unmatched list saves as -1, and the bit rate list with empty text
    // saves as "".
    EXPECT_EQ(Keys("WAV_MP3", {"BTNONAJI", "BTNMOTODEL", "ENCODETYPE", "BITRATE"}),
              (Strings{"1", "1", "-1", ""}));
    EXPECT_EQ(Keys("MP3_CD", {"SPEED", "CONVERT", "WAIT", "BURNPROOF"}),
              (Strings{"-1", "-1", "abc", "1"}));
    // A section absent from the file still gets its defaults written: bit rate "128" and encode
    // type "2".
    EXPECT_EQ(Keys("CD_MP3", {"BITRATE", "ENCODETYPE"}), (Strings{"128", "2"}));
}

// A file edited by hand with blanks around the values: the page and the mode page read the
// values, and a save that touches nothing writes them back as they were meant.
TEST_F(SettingsPage, BlanksAroundHandEditedValuesAreNoPartOfThem) {
    Start("[WAV_MP3]\nSAVEDIR = /music/ \nBITRATE = 192\nENCODETYPE = 1 \n"
          "[MP3_CD]\nWAIT = 25 \nSPEED =\t3\n[CD_WAV]\nSAVEDIR=\"/sp dir \"\n");
    EXPECT_EQ((Strings{FmOPTION->edt_wm_save->Text(), FmOPTION->cmb_wm_bitrate->Text(),
                       FmOPTION->cmb_wm_enctype->Text(), FmOPTION->edt_mc_auto->Text(),
                       FmOPTION->cmb_mc_speed->Text()}),
              (Strings{"/music/", "192", "ステレオ", "25", "6倍速"}));
    Save();
    EXPECT_EQ(Keys("WAV_MP3", {"SAVEDIR", "BITRATE", "ENCODETYPE"}),
              (Strings{"/music/", "192", "1"}));
    EXPECT_EQ(Keys("MP3_CD", {"WAIT", "SPEED"}), (Strings{"25", "3"}));
    EXPECT_EQ(Key("CD_WAV", "SAVEDIR"), "\"/sp dir \""); // blanks inside quotes stay

    // The file is rewritten with blanks again so that the mode page's own reading is tested too.
    WriteIni("[WAV_MP3]\nSAVEDIR = /music/ \nBITRATE = 192\nENCODETYPE = 1 \n");
    ClickAt(FmMain->ShineSpeedButton4, 5, 5); // WAV→MP3
    EXPECT_EQ(FmWAV_MP3->edt_save->Text(), "/music/");
    EXPECT_EQ(FmWAV_MP3->BITRATE, 192);
    EXPECT_EQ(FmWAV_MP3->ENCODETYPE, 1);
}

TEST_F(SettingsPage, AStoredValueWithoutAnEqualEntryKeepsTheEarlierChoice) {
    // Both stored values match a list entry at the first showing.
    Start("[CD_MP3]\nBITRATE=192\n[MENU]\nITEMS=MP3→CD\n");
    EXPECT_EQ(FmOPTION->cmb_cm_bitrate->Text(), "192");
    // 193 and the lower-case "mp3→cd" match no entry, so reopening the page leaves the earlier
    // choices in place.
    WriteIni("[CD_MP3]\nBITRATE=193\n[MENU]\nITEMS=mp3→cd\n");
    FmMain->O1->Click(); // the settings page again
    EXPECT_EQ(FmOPTION->cmb_cm_bitrate->Text(), "192");
    EXPECT_EQ(FmOPTION->cmb_menu1->Text(), "MP3→CD");
}

TEST_F(SettingsPage, AnUnsupportedSamplingRateIsToldAtEveryShowingUntilSaved) {
    // Only the MP3_WAV rate is unsupported, so exactly one message appears, and the list falls
    // back to "44.1".
    Start("[MP3_WAV]\nFREQLIMIT=22050\n[MP3_CD]\nFREQLIMIT=44100\n");
    const std::string text = "サンプリングレートにサポート外の数値が設定されています";
    ASSERT_EQ(dialogs_.Calls.size(), 1u);
    EXPECT_EQ(dialogs_.Calls[0], (sv::test::DialogCall{"MessageBox", text, "ErrorMessage", 0x30}));
    EXPECT_EQ(FmOPTION->cmb_mw_sample->Text(), "44.1");

    // Leaving for a mode page and coming back reloads the file, so the same message is shown
    // again.
    ClickAt(FmMain->ShineSpeedButton4, 5, 5);
    ShowPage();
    EXPECT_EQ(MessageTexts(), Strings(2, text));

    // A save writes 44100 for both rates, so the next showing raises no message.
    Save();
    EXPECT_EQ(Key("MP3_WAV", "FREQLIMIT"), "44100");
    EXPECT_EQ(Key("MP3_CD", "FREQLIMIT"), "44100");
    ShowPage();
    EXPECT_EQ(MessageTexts().size(), 2u);
}

TEST_F(SettingsPage, LeavingWithoutSavingWritesNothingAndTheNextShowingReloads) {
    Start("[WAV_MP3]\nSAVEDIR=/a/\nBITRATE=64\n[MENU]\nITEMS=CD→WAV\n");
    // The file's text before any edit, to prove that leaving writes nothing.
    const std::string before = ReadIni();
    FmOPTION->edt_wm_save->SetText("/b/");
    FmOPTION->cmb_wm_bitrate->SetItemIndex(0);
    FmOPTION->cmb_menu1->SetItemIndex(0);
    FmOPTION->edt_cc_auto->SetText("5");
    // Pressing a mode button leaves the page without saving.
    ClickAt(FmMain->ShineSpeedButton4, 5, 5);
    EXPECT_EQ(ReadIni(), before);

    ShowPage();
    EXPECT_EQ(FmOPTION->edt_wm_save->Text(), "/a/");
    EXPECT_EQ(FmOPTION->cmb_wm_bitrate->Text(), "64");
    EXPECT_EQ(FmOPTION->cmb_menu1->Text(), "CD→WAV");
    // The file has no key for this edit, so reloading brings back its default, 30.
    EXPECT_EQ(FmOPTION->edt_cc_auto->Text(), "30");
    EXPECT_EQ(ReadIni(), before);
}

TEST_F(SettingsPage, AFailingWriteKeepsTheKeysBeforeItAndTheCaptions) {
    Start("[MENU]\nITEMS=CD→WAV\n");
    FmOPTION->cmb_menu1->SetItemIndex(6); // CD→CD
    FmOPTION->edt_cw_save->SetText("/cw/");
    // A folder name may hold a line break; the settings file cannot.
    FmOPTION->edt_wm_save->SetText("/odd\nname/");
    Save();
    EXPECT_EQ(MessageTexts(), Strings{IniFile().string() + " に書き込めません"});
    // The CD_WAV and CD_MP3 keys were written before the failure; CD_MP3's SAVEDIR is present but
    // empty.
    EXPECT_EQ(Keys("CD_WAV", {"SAVEDIR"}), Strings{"/cw/"});
    EXPECT_EQ(Keys("CD_MP3", {"SAVEDIR", "ENCODETYPE"}), (Strings{"", "2"}));
    // From the failing key on, nothing is written, so WAV_MP3 and MENU keep what the file had.
    EXPECT_EQ(Keys("WAV_MP3", {"SAVEDIR", "BITRATE"}), (Strings{"<none>", "<none>"}));
    EXPECT_EQ(Keys("MENU", {"ITEMS"}), Strings{"CD→WAV"});
    // The captions change only after a complete save.
    EXPECT_EQ(Captions()[0], "CD→WAV");
}

TEST_F(SettingsPage, TheFolderDialogSetsTheFieldOnlyForAFolder) {
    Start("[CD_MP3]\nSAVEDIR=/old/\n");
    TFlatReferEdit* field = FmOPTION->edt_cm_save;
    auto browse = [&] { FmOPTION->saveClick(field); };
    // Answers in order: cancel, an empty name, a folder without a trailing separator, and the
    // root.
    dialogs_.Folders = {std::nullopt, std::string(), std::string("/music"), std::string("/")};
    browse();
    EXPECT_EQ(field->Text(), "/old/") << "cancelled";
    browse();
    EXPECT_EQ(field->Text(), "/old/") << "no folder named";
    browse();
    // A separator is appended when the name lacks one.
    EXPECT_EQ(field->Text(), "/music/");
    browse();
    // The separator is appended even to "/", giving "//".
    EXPECT_EQ(field->Text(), "//");
    // Each browse opens the dialog, the cancelled one included.
    ASSERT_EQ(dialogs_.Calls.size(), 4u);
    EXPECT_EQ(dialogs_.Calls[0].Caption, "ディレクトリ選択");

    // The field's browse button is what the user presses.
    dialogs_.Folders = {std::string("/x")};
    // The browse button is only clickable on its own tab, so the tab is activated first.
    FmOPTION->PageControl1->SetActivePage(FmOPTION->tab_cm);
    FmOPTION->edt_cm_save->ButtonPart()->Click();
    EXPECT_EQ(field->Text(), "/x/");
}

TEST_F(SettingsPage, OptionButtonsToggleOnTheirOwnAndTurnUnderTheCursor) {
    // Only the MAIN section exists, so every option button starts up.
    Start(std::string());
    FmOPTION->PageControl1->SetActivePage(FmOPTION->tab_wm);
    ClickAt(FmOPTION->btn_wm_onaji, 5, 5);
    ClickAt(FmOPTION->btn_wm_moto, 5, 5);
    FmOPTION->PageControl1->SetActivePage(FmOPTION->tab_mw);
    ClickAt(FmOPTION->btn_mw_onaji, 5, 5);
    // The buttons work alone, not as a group: pressing one leaves the others as they were.
    EXPECT_TRUE(FmOPTION->btn_wm_onaji->Down());
    EXPECT_TRUE(FmOPTION->btn_wm_moto->Down());
    EXPECT_TRUE(FmOPTION->btn_mw_onaji->Down());
    EXPECT_FALSE(FmOPTION->btn_mw_moto->Down());

    MoveCursorTo(FmOPTION->btn_mw_moto, 5, 5);
    // Colours() follows the cursor: one colour while it is over the button and another once it has
    // left.
    EXPECT_EQ(FmOPTION->btn_mw_moto->Colors()->Color(), 0x009EEBEDu);
    MoveCursorAway();
    EXPECT_EQ(FmOPTION->btn_mw_moto->Colors()->Color(), 0x00D9DEC7u);

    ClickAt(FmOPTION->btn_mw_onaji, 5, 5);
    EXPECT_FALSE(FmOPTION->btn_mw_onaji->Down());
    Save();
    // A pressed button saves as "1" and a raised one as "0", each under its own mode's section.
    EXPECT_EQ(Keys("WAV_MP3", {"BTNONAJI", "BTNMOTODEL"}), (Strings{"1", "1"}));
    EXPECT_EQ(Keys("MP3_WAV", {"BTNONAJI", "BTNMOTODEL"}), (Strings{"0", "0"}));
}

TEST_F(SettingsPage, SavedDefaultsReachTheButtonsAndTheNextModePage) {
    Start("[MENU]\nITEMS=CD→MP3,MP3→CD,WAV→CD,WAV→MP3,MP3→WAV,CD→WAV,CD→CD\n");
    FmOPTION->cmb_menu1->SetItemIndex(2); // WAV→MP3
    // Item 7 is "なし", so button 4 will have an empty caption after the save.
    FmOPTION->cmb_menu4->SetItemIndex(7); // なし
    FmOPTION->edt_wm_save->SetText("/out/");
    // Index 10 of the bit rate list is 192, which is what the mode page later reads.
    FmOPTION->cmb_wm_bitrate->SetItemIndex(10); // 192
    FmOPTION->cmb_wm_enctype->SetItemIndex(0);
    FmOPTION->btn_wm_moto->SetDown(true);
    FmOPTION->cmb_mw_conv->SetItemIndex(1);
    FmOPTION->cmb_cc_speed->SetItemIndex(13);
    FmOPTION->chk_cc_burn->SetChecked(true);
    FmOPTION->edt_cc_auto->SetText("999");
    Save();
    EXPECT_EQ(Captions(),
              (Strings{"WAV→MP3", "MP3→CD", "WAV→CD", "", "MP3→WAV", "CD→WAV", "CD→CD", "設定"}));
    // The speed saves as its list index, BURNPROOF as 1, and the wait as the text typed, even 999.
    EXPECT_EQ(Keys("CD_CD", {"SPEED", "BURNPROOF", "WAIT"}), (Strings{"13", "1", "999"}));

    // Button 1 now carries "WAV→MP3", so its click opens that mode page with the saved defaults.
    ClickAt(FmMain->ShineSpeedButton1, 5, 5); // now WAV→MP3
    EXPECT_EQ(FmMain->FmPnl->EmbeddedForm(), FmWAV_MP3);
    EXPECT_EQ(FmWAV_MP3->edt_save->Text(), "/out/");
    EXPECT_EQ(FmWAV_MP3->BITRATE, 192);
    EXPECT_EQ(FmWAV_MP3->ENCODETYPE, 0);
    EXPECT_FALSE(FmWAV_MP3->btn_onaji->Down());
    EXPECT_TRUE(FmWAV_MP3->btn_moto_del->Down());
    // Button 5 is "MP3→WAV"; the same form reloads in that mode and picks up CONVERT from index 1
    // of the conversion list.
    ClickAt(FmMain->ShineSpeedButton5, 5, 5);
    EXPECT_EQ(FmWAV_MP3->CONVERT, 1);
}
