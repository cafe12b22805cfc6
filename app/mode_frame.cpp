/*
 * Shared pieces of the mode pages: builders for their common controls, a time-stamped log, list
 * editing, audio preview and the frame that runs a job and the disc hand-over. Preview state is
 * kept in the controls themselves, held together in a ModeFrameControls bundle: an enabled
 * btn_teisi means the player has a file open, and pop_saisei's caption tells a fresh play from a
 * resume. RunModeJob locks the main window and the form, runs the job inside a JobRunningScope,
 * restores everything even when the job throws, then shows the gathered failures before
 * rethrowing. HandOverWrite checks, writes the hand-over to the ini file, starts the writer
 * program and marks the job as ending the program.
 */
#include "app/mode_frame.h"

#include "app/forms.h"
#include "app/job_frame.h"
#include "app/log_form.h"
#include "app/main_form.h"
#include "app/mode_forms.h"
#include "app/modes.h"
#include "app/program_paths.h"
#include "controls/control_hook.h"
#include "controls/grad_box.h"
#include "controls/shine_button.h"
#include "controls/vorsa_button.h"
#include "framework/canvas.h"
#include "framework/comctrls.h"
#include "framework/dialogs.h"
#include "framework/extctrls.h"
#include "framework/ini_file.h"
#include "framework/media_player.h"
#include "framework/menus.h"
#include "framework/messages.h"
#include "platform/file_ops.h"

#include <ctime>
#include <exception>

namespace sv::app {

// The line is added to the log form only when that form and its memo exist, but it is returned in
// every case so callers such as WriteModeFailureLog can pass it on.
std::string WriteModeLog(const std::string& modeTag, const std::string& message) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    // The format gives month/day and time followed by two spaces, well under the 32 bytes of the
    // buffer.
    std::strftime(stamp, sizeof stamp, "%m/%d  %H:%M:%S  ", &local);
    std::string line = stamp + modeTag + " " + message;
    if (FmLogMsg && FmLogMsg->Log) FmLogMsg->Log->Lines()->Add(line);
    return line;
}

// The same text the log shows is handed to RecordJobFailure, so the failure list shown after the
// job matches the log line word for word.
void WriteModeFailureLog(const std::string& modeTag, const std::string& message) {
    RecordJobFailure(WriteModeLog(modeTag, message));
}

// A selected row is white text on kSelectedRowColor; other rows alternate, so indexes 1, 3, 5 take
// oddColor and 0, 2, 4 white, all with black text.
void DrawModeListRow(TCustomListBox* list, int index, const TRect& rect, TOwnerDrawState state,
                     TColor oddColor) {
    TCanvas* canvas = list->Canvas();
    if (state.Contains(odSelected)) {
        canvas->Brush()->SetColor(kSelectedRowColor);
        canvas->Font()->SetColor(clWhite);
    } else {
        canvas->Brush()->SetColor(index % 2 == 1 ? oddColor : clWhite);
        canvas->Font()->SetColor(clBlack);
    }
    canvas->FillRect(rect);
    canvas->TextOut(rect.Left, rect.Top, list->Items()->Get(index));
}

TLabel* MakeLabel(TComponent* owner, TWinControl* parent, const char* name, const char* caption,
                  int left, int top) {
    // Every label starts at 60 by 12; callers that need another size set it afterwards.
    auto* label = MakeControl<TLabel>(owner, parent, name, left, top, 60, 12);
    label->SetCaption(caption);
    return label;
}

TVorsaButton* MakePushButton(TModeForm* form, TWinControl* parent, const char* name,
                             const char* caption, int left, int top, int width, int height,
                             TNotifyEvent click) {
    auto* b = MakeControl<TVorsaButton>(form, parent, name, left, top, width, height);
    b->SetCaption(caption);
    b->SetColor(kPushButtonColor);
    b->OnClick = std::move(click);
    // The hover handlers call back into the form, so they capture the form pointer rather than the
    // button.
    b->OnMouseEnter = [form](TObject* sender) { form->Btn_Ent(sender); };
    b->OnMouseLeave = [form](TObject* sender) { form->Btn_Lve(sender); };
    return b;
}

// A 25-pixel strip docked at the top with a black-to-white gradient filling it; the title label
// starts empty and each form sets its caption on show.
std::tuple<TPanel*, TGradBox*, TLabel*> MakeModeTitle(TModeForm* form) {
    auto* panel = MakeControl<TPanel>(form, form, "Panel1", 0, 0, 732, 25);
    panel->SetAlign(alTop);
    panel->SetCaption("");
    auto* grad = MakeControl<TGradBox>(form, panel, "GradBox1", 0, 0, 732, 25);
    grad->SetAlign(alClient);
    grad->SetStartColor(clBlack);
    grad->SetEndColor(clWhite);
    grad->SetGradStep(128);
    grad->SetDirection(gdHorizontal);
    TLabel* label = MakeLabel(form, panel, "lstr1", "", 8, 6);
    label->Font()->SetColor(clAqua);
    label->Font()->SetHeight(-13);
    label->SetTransparent(true);
    return {panel, grad, label};
}

// All four items share one click handler, which PreviewMenuClick tells apart by tag: 1 play, 2
// pause, 3 stop, 4 delete. Pause and stop start disabled because nothing is playing yet.
std::tuple<TPopupMenu*, TMenuItem*, TMenuItem*, TMenuItem*, TMenuItem*>
MakePreviewMenu(TModeForm* form, TCustomListBox* list, const TNotifyEvent& click) {
    auto* pop = new TPopupMenu(form);
    pop->SetName("Pop");
    auto item = [&](const char* name, const char* caption, int tag, bool enabled) {
        auto* i = new TMenuItem(form);
        i->SetName(name);
        i->SetCaption(caption);
        i->SetTag(tag);
        i->SetEnabled(enabled);
        i->OnClick = click;
        pop->Items()->Add(i);
        return i;
    };
    TMenuItem* play = item("pop_saisei", kPlayCaption, 1, true);
    TMenuItem* pause = item("pop_ichiji", "一時停止(&R)", 2, false);
    TMenuItem* stop = item("pop_teisi", "停止(&C)", 3, false);
    TMenuItem* remove = item("pop_del", "削除(&D)", 4, true);
    list->SetPopupMenu(pop);
    return {pop, play, pause, stop, remove};
}

// The bar runs from 0 to 100, so callers give it percentages, as ShowEncodeProgress does.
TProgressBar* MakeProgressBar(TModeForm* form, TWinControl* parent, int left, int top, int width) {
    auto* bar = MakeControl<TProgressBar>(form, parent, "prog_main", left, top, width, 18);
    bar->SetMin(0);
    bar->SetMax(100);
    bar->SetSmooth(true);
    return bar;
}

// Three rows of name and value labels, at top, top + step and top + 2 * step; with top 90 and step
// 20 they sit at 90, 110 and 130. The first names of rows two and three come from setting1 and
// setting2.
std::tuple<TLabel*, TLabel*, TLabel*, TLabel*, TLabel*, TLabel*>
MakeInfoLabels(TModeForm* form, TWinControl* parent, const char* setting1, const char* setting2,
               int left, int valueLeft, int top, int step) {
    const std::tuple<TLabel*, TLabel*, TLabel*, TLabel*, TLabel*, TLabel*> labels{
        MakeLabel(form, parent, "lbl_filename1", "FileName:", left, top),
        MakeLabel(form, parent, "lbl_filename2", "aFileName", valueLeft, top),
        MakeLabel(form, parent, "lbl_bitrate1", setting1, left, top + step),
        MakeLabel(form, parent, "lbl_bitrate2", "iBitRate", valueLeft, top + step),
        MakeLabel(form, parent, "lbl_enctype1", setting2, left, top + 2 * step),
        MakeLabel(form, parent, "lbl_enctype2", "iEncType", valueLeft, top + 2 * step)};
    // Every label starts hidden; the job shows them when it has something to put in them.
    std::apply([](auto*... label) { (label->SetVisible(false), ...); }, labels);
    return labels;
}

std::tuple<TDropDst*, TOpenDialog*> MakeFileInputs(TModeForm* form, TCustomListBox* list,
                                                   TFileDropEvent onDrop) {
    auto* drop = new TDropDst(form);
    drop->SetName("drop");
    // Files are dropped onto the list control itself, and the form's handler decides which of them
    // to keep.
    drop->SetControl(list);
    drop->SetTarget(htControl);
    drop->OnFileDrop = std::move(onDrop);
    auto* dialog = new TOpenDialog(form);
    dialog->SetName("open_dlg");
    dialog->Options = {ofHideReadOnly, ofAllowMultiSelect};
    return {drop, dialog};
}

void PushButtonEnter(TObject* sender) {
    // A sender that is no control is ignored; the same holds for PushButtonLeave.
    if (auto* control = dynamic_cast<TControl*>(sender)) control->SetColor(kPushButtonHoverColor);
}

void PushButtonLeave(TObject* sender) {
    if (auto* control = dynamic_cast<TControl*>(sender)) control->SetColor(kPushButtonColor);
}

namespace {

// The stop button and the menu's pause and stop follow the playing state together; btn_saisei and
// pop_saisei are left as they are.
void SetPreviewControls(const ModeFrameControls& c, bool playing) {
    c.btn_teisi->SetEnabled(playing);
    c.pop_ichiji->SetEnabled(playing);
    c.pop_teisi->SetEnabled(playing);
}

} // namespace

void PreviewPlay(const ModeFrameControls& c) {
    // An empty list plays nothing and only tells the user so.
    if (c.list->Count() == 0) {
        ShowMessage("サウンドデータが選択されていません");
        return;
    }
    // A file still open is stopped and closed first, and pending messages run before the next file
    // is opened.
    if (c.btn_teisi->Enabled()) {
        c.media_play->Stop();
        c.media_play->Close();
        Application->ProcessMessages();
    }
    // A list whose caret was never placed has it on the first item.
    const int index = c.list->ItemIndex() < 0 ? 0 : c.list->ItemIndex();
    // If opening or playing throws, the controls are reset to the stopped state and the exception
    // goes on to the caller.
    try {
        c.media_play->SetFileName(c.list->Items()->Get(index));
        c.media_play->Open();
        c.media_play->Play();
    } catch (...) {
        // Nothing plays, so nothing may look as if it did; the application shows the message.
        PreviewStop(c);
        throw;
    }
    // Only reached once Play returned, so the stop controls never show for a file that failed.
    SetPreviewControls(c, true);
}

void PreviewStop(const ModeFrameControls& c) {
    c.media_play->Stop();
    c.media_play->Close();
    // The play item's caption goes back to the play text, so the next menu play starts afresh
    // instead of resuming.
    c.pop_saisei->SetCaption(kPlayCaption);
    SetPreviewControls(c, false);
}

// After a pause the play item reads as resume; btn_teisi keeps the enabled state it had from
// playing, so stop still works from the button and the menu.
void PreviewPause(const ModeFrameControls& c) {
    c.media_play->Pause();
    c.pop_saisei->SetCaption(kResumeCaption);
    c.pop_ichiji->SetEnabled(false);
    c.pop_teisi->SetEnabled(true);
}

// A caption that is neither the play nor the resume text does nothing.
void PreviewPlayOrResume(const ModeFrameControls& c) {
    const std::string& caption = c.pop_saisei->Caption();
    if (caption == kPlayCaption) {
        PreviewPlay(c);
    } else if (caption == kResumeCaption) {
        c.media_play->Resume();
        c.pop_saisei->SetCaption(kPlayCaption);
        SetPreviewControls(c, true);
    }
}

void EndPreviewForShow(const ModeFrameControls& c) {
    if (c.btn_teisi->Enabled()) PreviewStop(c);
}

namespace {
// A sender that is no component gives 0, which PreviewButtonClick treats as its last case and
// PreviewMenuClick ignores.
int TagOf(TObject* sender) {
    auto* component = dynamic_cast<TComponent*>(sender);
    return component ? static_cast<int>(component->Tag()) : 0;
}
} // namespace

// Tag 1 plays through the form's callback, tag 2 stops and resets the controls, and any other tag
// only closes the player, leaving the controls as they were.
void PreviewButtonClick(const ModeFrameControls& c, TObject* sender,
                        const std::function<void()>& play) {
    const int tag = TagOf(sender);
    if (tag == 1)
        play();
    else if (tag == 2)
        PreviewStop(c);
    else
        c.media_play->Close();
}

void PreviewMenuClick(const ModeFrameControls& c, TObject* sender,
                      const std::function<void()>& play, const std::function<void()>& remove) {
    switch (TagOf(sender)) {
    case 1:
        if (c.pop_saisei->Caption() == kPlayCaption)
            play();
        else
            PreviewPlayOrResume(c);
        break;
    case 2:
        PreviewPause(c);
        break;
    case 3:
        PreviewStop(c);
        break;
    case 4:
        remove();
        break;
    default:
        break;
    }
}

// The index moves on only past a kept item, since deleting shifts the next one into the same
// place: with a, b, c, d and b and c selected, b goes at 1, then c, now at 1, goes too, leaving a,
// d.
void DeleteSelectedItems(TCustomListBox* list) {
    int i = 0;
    while (i < list->Count()) {
        if (list->Selected(i))
            list->Items()->Delete(i);
        else
            ++i;
    }
}

// The form's font is copied to its canvas first so the measured widths match the list's text; the
// widest item plus 10 becomes the scroll extent, and an empty list gets 10.
void FitListExtent(TCustomListBox* list, TForm* form) {
    int width = 0;
    form->Canvas()->Font()->Assign(form->Font());
    for (int i = 0; i < list->Count(); ++i)
        width = std::max(width, form->Canvas()->TextWidth(list->Items()->Get(i)));
    list->SetHorizontalExtent(width + 10);
}

// Moving up walks from the top and down from the bottom, so a selected block moves one place as a
// whole: up with b and c selected turns a, b, c into b, c, a. The first item never moves up and
// the last never moves down.
void MoveSelectedItems(TCustomListBox* list, bool up) {
    const int count = list->Count();
    if (up) {
        for (int i = 1; i < count; ++i) {
            if (!list->Selected(i)) continue;
            list->Items()->Exchange(i - 1, i);
            list->SetSelected(i - 1, true);
        }
    } else {
        for (int i = count - 2; i >= 0; --i) {
            if (!list->Selected(i)) continue;
            list->Items()->Exchange(i, i + 1);
            list->SetSelected(i + 1, true);
        }
    }
}

// Minutes are not folded into hours: 4500 seconds reads 75:00. An empty list gives an empty
// caption instead of 00:00.
std::string TotalTimeCaption(unsigned seconds, int count) {
    if (count <= 0) return {};
    return Format("%02u:%02u", seconds / 60, seconds % 60);
}

void ShowEncodeProgress(TProgressBar* bar, int nowFrames, int allFrames) {
    // The product is taken in 64 bits so large frame counts do not overflow: 150 of 600 frames
    // gives 25. A total of zero leaves the bar as it is.
    if (allFrames > 0) bar->SetPosition(static_cast<int>(int64_t{nowFrames} * 100 / allFrames));
}

namespace {

// The main window's mode buttons and top-level menus.
void SetMainWindowEnabled(bool enabled) {
    // Without the main window there is nothing to switch; enabling goes menus first then buttons,
    // disabling the other way round.
    if (!FmMain) return;
    if (enabled) {
        for (TMenuItem* menu : {FmMain->File1, FmMain->E1, FmMain->D1, FmMain->B1, FmMain->V1})
            if (menu) menu->SetEnabled(true);
        for (int i = 1; i <= kModeButtonCount; ++i)
            if (TShineSpeedButton* b = FmMain->ModeButton(i)) b->SetEnabled(true);
        return;
    }
    for (int i = 1; i <= kModeButtonCount; ++i)
        if (TShineSpeedButton* b = FmMain->ModeButton(i)) b->SetEnabled(false);
    for (TMenuItem* menu : {FmMain->File1, FmMain->E1, FmMain->D1, FmMain->B1, FmMain->V1})
        if (menu) menu->SetEnabled(false);
}

// A playing preview is stopped first; the execute button is hidden and the progress label, bar and
// message take its place.
void DisableForJob(const ModeFrameControls& c) {
    if (c.btn_teisi->Enabled()) {
        c.media_play->Stop();
        c.media_play->Close();
    }
    SetMainWindowEnabled(false);
    c.form->SetEnabled(false);
    c.btn_saisei->SetEnabled(false);
    c.btn_teisi->SetEnabled(false);
    c.btn_execute->SetVisible(false);
    c.lbl_track->SetVisible(true);
    c.prog_main->SetVisible(true);
    c.lbl_msg->SetVisible(true);
}

// btn_teisi stays disabled because DisableForJob stopped the preview. With clearListAfterJob set
// the list is emptied and its scroll extent reset.
void RestoreAfterJob(const ModeFrameControls& c) {
    c.lbl_msg->SetVisible(false);
    c.lbl_track->SetVisible(false);
    c.prog_main->SetVisible(false);
    c.btn_execute->SetVisible(true);
    c.btn_saisei->SetEnabled(true);
    c.form->SetEnabled(true);
    SetMainWindowEnabled(true);
    if (c.clearListAfterJob) {
        c.list->Clear();
        FitListExtent(c.list, c.form);
    }
}

} // namespace

// The form is restored inside the scope whether or not the job throws; the exception is kept so
// the held device changes and the failure list still come first, and it is rethrown only at the
// end.
void RunModeJob(const ModeFrameControls& c, const std::function<void()>& job) {
    std::exception_ptr raised;
    std::vector<std::string> failures;
    bool ending = false;
    {
        JobRunningScope running;
        DisableForJob(c);
        try {
            job();
        } catch (...) {
            raised = std::current_exception();
        }
        RestoreAfterJob(c);
        failures = running.Failures();
        ending = running.EndsProgram();
    }
    // A drive that came or went during the job changes the restored form, not the job. After a
    // hand-over the program is ending, and a show of the CD form would disarm the hand-over that
    // Trelvik is about to read.
    if (FmMain && !ending) FmMain->ApplyHeldDeviceChanges();
    ShowJobFailures(failures);
    if (raised) std::rethrow_exception(raised);
}

// Returns true when there is a reason to refuse, after showing it, so callers can stop with a
// single if.
bool RefuseWrite(const std::optional<std::string>& why) {
    if (!why) return false;
    Application->MessageBox(*why, "error msg", MB_OK | MB_ICONEXCLAMATION);
    return true;
}

// The hand-over is built here only to be checked; HandOverWrite builds it again with the same
// arguments before writing it.
bool RefuseLongHandOver(const WriterChoice& choice, const std::vector<std::string>& items,
                        const std::vector<std::string>& created, std::string_view mode) {
    return RefuseWrite(CheckHandOver(ProgramDir(), DiscWavs(items),
                                     BuildHandOver(ProgramDir(), choice, items, created, mode)));
}

bool RefuseWhileWriting() {
    return RefuseWrite(CheckNoWriteRunning(ProgramDir()));
}

bool HandOverWrite(const WriterChoice& choice, const std::vector<std::string>& items,
                   const std::vector<std::string>& created, std::string_view mode,
                   BasicJobView& view) {
    // Known now, not after the countdown: Trelvik would run a cut command, and the writer would
    // refuse the file only once the disc is in. A running Trelvik reads the section until it
    // has cleaned up, and another one would refuse to start.
    if (RefuseWhileWriting() || RefuseLongHandOver(choice, items, created, mode) ||
        RefuseWrite(CheckDiscWavs(DiscWavs(items))))
        return false;
    const HandOver handOver = BuildHandOver(ProgramDir(), choice, items, created, mode);
    {
        // The ini object's scope ends before the writer program is started.
        TIniFile ini(IniPath());
        WriteHandOver(ini, handOver);
    }
    // Lines the start reports go to the job view's log; if the start fails the job does not become
    // one that ends the program.
    if (!StartTrelvik(ProgramDir(), handOver,
                      [&view](const std::string& line) { view.WriteLog(line); }))
        return false;
    // RunModeJob reads this through EndsProgram and then skips the held device changes.
    MarkJobEndsProgram();
    return true;
}

// Unless HandedOver was called, every listed work file is deleted, so decoded WAVs left by a
// failed or raised job do not stay behind.
WriteWorkFiles::~WriteWorkFiles() {
    if (!handedOver_)
        for (const std::string& file : files) platform::Files().DeleteFile(file);
}

} // namespace sv::app
