/*
 * The page shared by the MP3→CD and WAV→CD modes, which differ only in the texts chosen by
 * ModeTag: the user gathers MP3 and WAV files by dropping or the open dialog, orders and previews
 * them, sees their total playing time, and picks a drive and a write speed. Each show empties the
 * list and reads the decode and write settings from the ini file. Execute first runs every check
 * that can refuse without touching a file, then inside RunModeJob decodes each MP3 whose WAV is
 * missing and hands the write over; the decoded WAVs are kept only when the hand-over started.
 */
#include "app/mp3_cd_form.h"

#include "app/cd_wav_form.h"
#include "app/conv_paths.h"
#include "app/decoder.h"
#include "app/form_style.h"
#include "app/forms.h"
#include "app/modes.h"
#include "app/program_paths.h"
#include "controls/control_hook.h"
#include "controls/grad_box.h"
#include "controls/vorsa_button.h"
#include "framework/canvas.h"
#include "framework/comctrls.h"
#include "framework/dialogs.h"
#include "framework/extctrls.h"
#include "framework/ini_file.h"
#include "framework/media_player.h"
#include "framework/menus.h"
#include "framework/messages.h"
#include "framework/stdctrls.h"
#include "outside/include/vbmp3.h"
#include "platform/file_ops.h"
#include "platform/settings_keys.h"
#include "platform/text.h"

#include <algorithm>

namespace sv::app {

namespace {

// ModeTag is compared with these to pick the texts of the current mode.
constexpr std::string_view kMp3CdTag = "[MP3_CD]";
constexpr std::string_view kWavCdTag = "[WAV_CD]";

// The title line, the instruction above the list and the open dialog's filter; each filter lists
// the mode's own file kind first.
struct ModeTexts {
    const char* lstr1;
    const char* lstr2;
    const char* filter;
};
constexpr ModeTexts kMp3CdTexts{
    "MP3→CD　　・・・MP3データをWAVに変換後、CD-Rに書き込みます。 ※WAVも可能です。",
    "１．MP3データをエクスプローラからドラッグして下さい。",
    "mp3ファイル|*.mp3|wavファイル|*.wav|mp3,wavファイル|*.mp3;*.wav"};
constexpr ModeTexts kWavCdTexts{"WAV→CD　　・・・WAVデータCD-Rに書き込みます。 ※MP3も可能です。",
                                "１．WAVデータをエクスプローラからドラッグして下さい。",
                                "wavファイル|*.wav|mp3ファイル|*.mp3|wav,mp3ファイル|*.wav;*.mp3"};

// An unknown tag gives nullptr, and callers then leave captions and the filter as they were.
const ModeTexts* TextsOf(std::string_view modeTag) {
    if (modeTag == kMp3CdTag) return &kMp3CdTexts;
    if (modeTag == kWavCdTag) return &kWavCdTexts;
    return nullptr;
}

constexpr const char* kWarning =
    "※ 演奏時間がCD-Rのサイズを超えない様注意して下さ　　　　い。書込み失敗の原因になります。"
    "また、書込み速度は　　　できるだけ低速の方が成功率が上がります。";

// The WAV a list item is decoded to: only an ".mp3" item whose WAV is not there yet.
std::optional<std::string> WavToMake(const std::string& item) {
    // The extension is compared in lower case, so "SONG.MP3" is decoded too.
    if (platform::ToLowerAscii(PathExtension(item)) != ".mp3") return std::nullopt;
    std::string wav = ChangePathExtension(item, ".wav");
    // A WAV already beside the MP3 is used as it is and never decoded over: with a.mp3 and a.wav
    // both present nothing is made.
    if (platform::Files().FileExists(wav)) return std::nullopt;
    return wav;
}

// Output settings of the decoder that give no WAV a disc takes, named as the settings page
// shows them: the decoder would make every WAV only for the write to refuse them all.
std::optional<std::string> CheckDecodeSettings(int convert, int freqLimit) {
    const std::string where = "設定「MP3→CD , WAV→CD」のデコード設定の";
    auto key = [](std::string_view name, int value) {
        return "（[" + std::string(settings::kMp3Cd) + "] " + std::string(name) + "=" +
               std::to_string(value) + "）";
    };
    // Only the first failing setting is reported, the conversion mode before the sampling rate.
    if (convert != DECODER_CONVERT_STEREO)
        return where + "コンバートがステレオではありません" + key(settings::kConvert, convert) +
               "。CDにはステレオのWAVしか書き込めないため、MP3を変換できません。"
               "ステレオにして保存して下さい。中止します。";
    if (freqLimit != settings::kFreqLimitDefault)
        return where + "サンプリングレートが44.1kHzではありません" +
               key(settings::kFreqLimit, freqLimit) +
               "。CDには44.1kHzのWAVしか書き込めないため、MP3を変換できません。"
               "設定を保存し直して下さい。中止します。";
    return std::nullopt;
}

} // namespace

// OnShow is hooked before the controls exist; the player belongs to the form for its whole life.
TFmMP3_CD::TFmMP3_CD(TComponent* owner)
    : TModeJobForm(owner, kFmMP3_CD), media_play(std::make_unique<TMediaPlayer>()) {
    BeginLoading();
    OnShow = [this](TObject* sender) { FormShow(sender); };
    CreateControls();
    EndLoading();
}

TFmMP3_CD::~TFmMP3_CD() {
    BeginDestruction();
}

// The list group fills the left side, drive, speed and the warning the right, and the execute
// group lies below them.
void TFmMP3_CD::CreateControls() {
    std::tie(Panel1, GradBox1, lstr1) = MakeModeTitle(this);

    GroupBox1 = MakeControl<TGroupBox>(this, this, "GroupBox1", 8, 32, 388, 338);
    GroupBox1->SetCaption("書込みデータ");
    lstr2 = MakeLabel(this, GroupBox1, "lstr2", "", 12, 18);
    // Both move buttons share this handler, which tells them apart by their arrow captions.
    auto move = [this](TObject* sender) { btn_updownClick(sender); };
    btn_ue = MakePushButton(this, GroupBox1, "btn_ue", "▲", 6, 36, 18, 124, move);
    btn_sita = MakePushButton(this, GroupBox1, "btn_sita", "▼", 6, 164, 18, 124, move);
    lst_mp3 = MakeControl<TListBox>(this, GroupBox1, "lst_mp3", 26, 36, 270, 252);
    lst_mp3->SetStyle(lbOwnerDrawFixed);
    lst_mp3->SetItemHeight(12);
    lst_mp3->SetMultiSelect(true);
    lst_mp3->OnDrawItem = [this](TWinControl* c, int index, TRect rect, TOwnerDrawState state) {
        lst_mp3DrawItem(c, index, rect, state);
    };
    lst_mp3->OnKeyDown = [this](TObject* sender, int& key, TShiftState shift) {
        lst_mp3KeyDown(sender, key, shift);
    };
    btn_add = MakePushButton(this, GroupBox1, "btn_add", "追加", 304, 36, 76, 25,
                             [this](TObject* sender) { btn_addClick(sender); });
    btn_del = MakePushButton(this, GroupBox1, "btn_del", "削除", 304, 66, 76, 25,
                             [this](TObject* sender) { btn_delClick(sender); });
    auto preview = [this](TObject* sender) { btn_saiseiClick(sender); };
    btn_saisei = MakePushButton(this, GroupBox1, "btn_saisei", "再生", 304, 120, 76, 25, preview);
    // PreviewButtonClick reads these tags: 1 plays, 2 stops.
    btn_saisei->SetTag(1);
    btn_teisi = MakePushButton(this, GroupBox1, "btn_teisi", "停止", 304, 150, 76, 25, preview);
    btn_teisi->SetTag(2);
    // Nothing plays when the form is made, so stop starts disabled.
    btn_teisi->SetEnabled(false);
    Label3 = MakeLabel(this, GroupBox1, "Label3", "演奏時間", 304, 246);
    pnl_size = MakeControl<TPanel>(this, GroupBox1, "pnl_size", 304, 262, 76, 26);
    pnl_size->SetColor(clWhite);
    pnl_size->Font()->SetStyle({fsBold});
    // ShowTotalTime replaces this placeholder on each show.
    pnl_size->SetCaption("NN:NN");
    Label4 = MakeLabel(this, GroupBox1, "Label4", "※演奏時間に注意して下さい", 26, 300);
    Label4->Font()->SetColor(clRed);

    Label1 = MakeLabel(this, this, "Label1", "２．CD-Rドライブ", 404, 36);
    cmb_drive = MakeControl<TComboBox>(this, this, "cmb_drive", 404, 52, 320, 20);
    cmb_drive->SetStyle(csDropDownList);
    Label6 = MakeLabel(this, this, "Label6", "３．書込み速度", 404, 84);
    cmb_speed = MakeControl<TComboBox>(this, this, "cmb_speed", 404, 100, 150, 20);
    cmb_speed->SetStyle(csDropDownList);
    // The combo's order follows kWriterSpeeds, and both the saved setting and Choice use its item
    // index, so that order has to stay as it is.
    for (const WriterSpeedItem& speed : kWriterSpeeds)
        cmb_speed->Items()->Add(std::string(speed.text));
    Label9 = MakeLabel(this, this, "Label9", kWarning, 404, 132);
    // A fixed box lets the long warning wrap over several lines.
    Label9->SetAutoSize(false);
    Label9->SetBounds(404, 132, 308, 52);
    Label9->SetWordWrap(true);

    gstr2 = MakeControl<TGroupBox>(this, this, "gstr2", 404, 192, 320, 178);
    gstr2->SetCaption("４．書込み開始");
    btn_execute = MakePushButton(this, gstr2, "btn_execute", "実　行", 100, 24, 120, 44,
                                 [this](TObject* sender) { btn_executeClick(sender); });
    SetDesignFont(btn_execute->Font(), -15);
    // The message, bar and track labels lie where the execute button is; they stay hidden until
    // DisableForJob swaps them in for a job.
    lbl_msg = MakeLabel(this, gstr2, "lbl_msg", "xxx", 12, 20);
    lbl_msg->SetAutoSize(false);
    lbl_msg->SetWidth(296);
    lbl_msg->SetAlignment(taCenter);
    prog_main = MakeProgressBar(this, gstr2, 12, 38, 296);
    lbl_track = MakeLabel(this, gstr2, "lbl_track", "XX / XX", 12, 62);
    std::tie(lbl_filename1, lbl_filename2, lbl_bitrate1, lbl_bitrate2, lbl_enctype1, lbl_enctype2) =
        MakeInfoLabels(this, gstr2, "SamplingRate:", "Convert:", 12, 100, 90, 20);
    for (TControl* c : {static_cast<TControl*>(prog_main), static_cast<TControl*>(lbl_msg),
                        static_cast<TControl*>(lbl_track)})
        c->SetVisible(false);
    SetProgressControls({lbl_track, prog_main, lbl_filename1, lbl_filename2, lbl_bitrate1,
                         lbl_bitrate2, lbl_enctype1, lbl_enctype2});

    std::tie(Pop, pop_saisei, pop_ichiji, pop_teisi, pop_del) =
        MakePreviewMenu(this, lst_mp3, [this](TObject* sender) { migiClick(sender); });

    std::tie(drop, open_dlg) =
        MakeFileInputs(this, lst_mp3, [this](TObject* sender, TStrings* files, int x, int y) {
            dropFileDrop(sender, files, x, y);
        });
}

// Built fresh on each call, so the shared helpers always see this form's current controls and
// player.
ModeFrameControls TFmMP3_CD::Frame() {
    return {this,      lst_mp3,   btn_saisei, btn_teisi,  btn_execute, lbl_msg,
            lbl_track, prog_main, pop_saisei, pop_ichiji, pop_teisi,   media_play.get()};
}

void TFmMP3_CD::FormShow(TObject* /*sender*/) {
    // The mode tag is set before InitForm, which picks texts by it.
    UpdateModeTag();
    InitForm();
}

void TFmMP3_CD::InitForm() {
    // A preview still playing from an earlier show is stopped before the list it played from is
    // emptied.
    EndPreviewForShow(Frame());
    lst_mp3->Clear();
    {
        TIniFile ini(IniPath());
        CONVERT = ini.ReadInteger(settings::kMp3Cd, settings::kConvert, settings::kConvertDefault);
        FREQLIMIT =
            ini.ReadInteger(settings::kMp3Cd, settings::kFreqLimit, settings::kFreqLimitDefault);
        DECWAIT = ini.ReadInteger(settings::kMp3Cd, settings::kDecWait, settings::kDecWaitDefault);
        // The saved speed is used directly as the combo's item index.
        cmb_speed->SetItemIndex(
            ini.ReadInteger(settings::kMp3Cd, settings::kSpeed, settings::kSpeedDefault));
        BURNPROOF =
            ini.ReadInteger(settings::kMp3Cd, settings::kBurnProof, settings::kBurnProofDefault);
        ForgetHandOver(ini);
    }
    if (const ModeTexts* texts = TextsOf(ModeTag)) {
        lstr1->SetCaption(texts->lstr1);
        lstr2->SetCaption(texts->lstr2);
    }
    // The CD form's showing scans the drives and fills this form's drive combo too.
    if (FmCD_WAV) FmCD_WAV->FormShow(FmCD_WAV);
    // With the list just emptied this leaves a scroll extent of 10 and an empty time caption.
    ItemsChanged();
}

void TFmMP3_CD::SetDriveNames(const std::vector<std::string>& names) {
    cmb_drive->Items()->Clear();
    for (const std::string& name : names) cmb_drive->Items()->Add(name);
    // The first drive is selected after each refill.
    cmb_drive->SetItemIndex(0);
}

std::vector<std::string> TFmMP3_CD::Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < lst_mp3->Count(); ++i) items.push_back(lst_mp3->Items()->Get(i));
    return items;
}

bool TFmMP3_CD::Listed(const std::string& path) const {
    for (int i = 0; i < lst_mp3->Count(); ++i)
        if (lst_mp3->Items()->Get(i) == path) return true;
    return false;
}

// Paths are matched exactly, case included, so the same path dropped twice is listed once.
void TFmMP3_CD::AddItem(const std::string& path) {
    if (!Listed(path)) lst_mp3->Items()->Add(path);
}

void TFmMP3_CD::dropFileDrop(TObject* /*sender*/, TStrings* files, int /*x*/, int /*y*/) {
    for (int i = 0; i < files->Count(); ++i) {
        const std::string name = files->Get(i);
        const std::string ext = platform::ToLowerAscii(PathExtension(name));
        // Dropped files are kept only by a .wav or .mp3 extension in any case; folders and other
        // files are passed over.
        if (ext == ".wav" || ext == ".mp3") AddItem(name);
    }
    ItemsChanged();
}

void TFmMP3_CD::btn_addClick(TObject* /*sender*/) {
    // The filter is set on every click because the same dialog serves both modes.
    if (const ModeTexts* texts = TextsOf(ModeTag)) open_dlg->Filter = texts->filter;
    if (open_dlg->Execute()) {
        TStrings* files = open_dlg->Files();
        for (int i = 0; i < files->Count(); ++i) AddItem(files->Get(i));
    }
    ItemsChanged();
}

void TFmMP3_CD::ItemsChanged() {
    FitListExtent(lst_mp3, this);
    ShowTotalTime();
}

void TFmMP3_CD::btn_updownClick(TObject* sender) {
    if (auto* control = dynamic_cast<TControl*>(sender)) {
        if (control->Caption() == "▲") MoveSelectedItems(lst_mp3, true);
        if (control->Caption() == "▼") MoveSelectedItems(lst_mp3, false);
    }
}

// Lengths are summed in milliseconds and shown as minutes and seconds: three items of 200000 ms
// each give 600 seconds, shown as 10:00.
void TFmMP3_CD::ShowTotalTime() {
    media_play->SetTimeFormat(tfMilliseconds);
    uint32_t total = 0;
    // Only what the job writes counts, as the job will take it: a name of another kind adds
    // nothing, a WAV written as it is adds its audio where the writer takes it, and an MP3 to
    // decode what the decoder makes of it.
    for (const std::string& item : Items()) {
        const std::optional<std::string> wav = DiscWavOf(item);
        if (!wav) continue;
        // An item with its WAV already present counts by that WAV's length, the same file the
        // write takes.
        if (!WavToMake(item)) {
            total += static_cast<uint32_t>(DiscWavMilliseconds(*wav).value_or(0));
            continue;
        }
        if (!platform::Files().FileExists(item)) continue;
        // The player is closed before each new file so one player serves every MP3 in turn.
        media_play->Close();
        media_play->SetFileName(item);
        // An MP3 the player cannot read adds nothing, as a missing one does; the job tells what
        // is wrong with it.
        try {
            media_play->Open();
        } catch (const Exception&) {
            continue;
        }
        total += static_cast<uint32_t>(media_play->Length());
    }
    // A list with items that all count nothing shows 00:00 rather than an empty caption.
    pnl_size->SetCaption(TotalTimeCaption(total / 1000, lst_mp3->Count()));
}

void TFmMP3_CD::lst_mp3DrawItem(TWinControl* /*control*/, int index, TRect rect,
                                TOwnerDrawState state) {
    DrawModeListRow(lst_mp3, index, rect, state, kMp3CdRowColor);
}

void TFmMP3_CD::lst_mp3KeyDown(TObject* /*sender*/, int& key, TShiftState /*shift*/) {
    // The Delete key removes the selected rows just as the delete button does.
    if (key == VK_DELETE) btn_delClick(this);
}

void TFmMP3_CD::btn_delClick(TObject* /*sender*/) {
    DeleteSelectedItems(lst_mp3);
    ItemsChanged();
}

void TFmMP3_CD::btn_saiseiClick(TObject* sender) {
    PreviewButtonClick(Frame(), sender, [this] { PreviewPlay(Frame()); });
}

void TFmMP3_CD::migiClick(TObject* sender) {
    // The menu's delete item runs the same removal as the delete button.
    PreviewMenuClick(
        Frame(), sender, [this] { PreviewPlay(Frame()); }, [this] { btn_delClick(lst_mp3); });
}

// Taken from the values read on the last show, not from the ini file now.
ConvSettings TFmMP3_CD::Settings() const {
    ConvSettings s;
    s.convert = CONVERT;
    s.freqLimit = FREQLIMIT;
    s.decWait = DECWAIT;
    return s;
}

WriterChoice TFmMP3_CD::Choice() const {
    // Drive by its shown text, speed by its index in the speed combo.
    return {cmb_drive->Text(), cmb_speed->ItemIndex(), BURNPROOF};
}

// Each check shows its own message and stops at the first refusal. Items to decode go into mp3s
// with their future WAVs in toMake; present holds the disc WAVs that already exist, which are the
// only ones checked by CheckDiscWavs now, since the others are made later.
bool TFmMP3_CD::CheckDiscJob(const std::vector<std::string>& items) {
    if (RefuseWhileWriting()) return false;
    const std::vector<std::string> wavs = DiscWavs(items);
    // Files of other names are never written: a list of only those is an empty one.
    if (wavs.empty()) {
        ShowMessage("データがありません。中止します。");
        return false;
    }
    if (RefuseWrite(CheckDiscTwins(items))) return false;
    std::vector<std::string> mp3s, toMake, present;
    for (const std::string& item : items) {
        if (auto wav = WavToMake(item)) {
            mp3s.push_back(item);
            toMake.push_back(*wav);
        }
    }
    for (const std::string& wav : wavs)
        if (std::find(toMake.begin(), toMake.end(), wav) == toMake.end()) present.push_back(wav);
    // Known before anything is decoded: settings that make no WAV a disc takes, a list too long
    // to hand over, a file that is not there, or a WAV the writer would refuse only after the
    // countdown.
    if (!toMake.empty() && RefuseWrite(CheckDecodeSettings(CONVERT, FREQLIMIT))) return false;
    return !RefuseLongHandOver(Choice(), items, toMake, settings::kModeMp3Cd) &&
           !RefuseWrite(CheckReadable(mp3s)) && !RefuseWrite(CheckDiscWavs(present));
}

void TFmMP3_CD::btn_executeClick(TObject* /*sender*/) {
    // The item count is checked first, before anything else is read from the list.
    if (!CheckListJob(lst_mp3->Count())) return;
    const std::vector<std::string> items = Items();
    if (!CheckDiscJob(items)) return;
    auto job = [&] {
        WriteWorkFiles made;
        // The writer starts only when every decode succeeded; made is handed over only when the
        // start succeeded, and otherwise its destructor deletes the decoded WAVs as the lambda
        // ends.
        if (DecodeToWav(items, made.files) && StartWriter(items, made.files)) made.HandedOver();
    };
    // The frame empties the list, also when the job raises.
    try {
        RunModeJob(Frame(), job);
    } catch (...) {
        ItemsChanged();
        throw;
    }
    // Runs on both paths so the extent and total time follow the list the frame emptied.
    ItemsChanged();
}

// The decoder library is started before the loop and shut down after it. Only MP3s without a WAV
// are decoded, each kept with its index in the full list.
bool TFmMP3_CD::DecodeToWav(const std::vector<std::string>& items, std::vector<std::string>& made) {
    DecoderLibrary& decoder = Decoder();
    decoder.StartUp();
    const ConvSettings settings = Settings();
    ShowDecodeInfo(settings, *this);
    std::vector<std::string> sources;
    std::vector<std::size_t> at; // the list index of each
    for (std::size_t i = 0; i < items.size(); ++i)
        if (WavToMake(items[i])) {
            sources.push_back(items[i]);
            at.push_back(i);
        }
    const int count = static_cast<int>(sources.size());
    lbl_msg->SetCaption("Now Decoding to WAV");
    int number = 0;
    // RunJobItems gives true only when no item stopped the run; a failed decode stops it after
    // that item.
    const bool whole = RunJobItems(sources, kDecodeFailed, *this, [&](std::size_t k) {
        const std::string& source = sources[k];
        // Each item is checked again when its turn comes, so a WAV that appeared in the meantime
        // is skipped rather than decoded over.
        const std::optional<std::string> wav = WavToMake(source);
        if (!wav) return ItemEnd::Next;
        // number counts the items shown so far against count, the number planned at the start.
        ShowItem(++number, count, PathFileName(source));
        PumpMessages();
        // No write with a track missing.
        if (DecodeItem(decoder, source, *wav, settings, *this) != DecodeOutcome::Done)
            return ItemEnd::StopAfter;
        made.push_back(*wav);
        WriteLog(source + "デコード成功");
        PumpMessages();
        SetProgress(static_cast<int>((at[k] * 100 + 100) / static_cast<std::size_t>(count)));
        return ItemEnd::Next;
    });
    decoder.ShutDown();
    HideInfo();
    return whole;
}

bool TFmMP3_CD::StartWriter(const std::vector<std::string>& items,
                            const std::vector<std::string>& made) {
    // made is passed as the created files, so the hand-over knows which WAVs the decode made.
    return HandOverWrite(Choice(), items, made, settings::kModeMp3Cd, *this);
}

} // namespace sv::app
