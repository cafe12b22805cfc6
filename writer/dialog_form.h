#pragma once
// Trelvik's one window: asks for a blank disc, counts down or waits for OK, runs the writer
// command Sonvale left in main.ini, reports, removes the work files, clears the hand-over and
// starts Sonvale again.
#include "framework/forms.h"
#include "platform/file_ops.h"
#include "platform/instance_lock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace sv {
class TIniFile;
class TLabel;
class TPanel;
class TTimer;
class TVorsaButton;
} // namespace sv

namespace sv::writer {

// How long a restart waits for the old Sonvale to let go of its single-instance lock.
inline constexpr int kLockWaitMs = 5000;

class TFmDialog : public TForm {
public:
    // `programDir`: the folder of main.ini, the writer's log and Sonvale. `writeLock`: that
    // folder's lock, which keeps a second Trelvik from writing too; let go just before Sonvale
    // starts again, so that a Trelvik which it starts finds us gone.
    TFmDialog(TComponent* owner, std::string programDir,
              std::unique_ptr<platform::InstanceLock> writeLock = nullptr);
    ~TFmDialog() override;
    std::string ClassName() const override { return "TFmDialog"; }

    TLabel* lbl1 = nullptr;
    TLabel* lbl_sec = nullptr;
    TLabel* lbl3 = nullptr;
    TVorsaButton* btn_ok = nullptr;
    TVorsaButton* btn_cancel = nullptr;
    TPanel* Panel2 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* lbl_size = nullptr;
    TLabel* Label3 = nullptr;
    TTimer* Timer = nullptr;

    // Seconds left; 64 bits so no hand-edited WAIT can make the countdown wrap.
    std::int64_t CountDown = 0;

    void FormShow(TObject* sender);
    void TimerTimer(TObject* sender);
    void btn_okClick(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void btn_Ent(TObject* sender);
    void btn_Lve(TObject* sender);

    // Runs the writer with this window blocked, reports, cleans up, restarts Sonvale, ends.
    void RunWriteCommand(const std::string& commandLine);
    // Deletes the DELDIR files that WRITEDIR hands to the writer as WAV files and that are still
    // the files they were when the dialog was shown (asking on each failure), and empties the
    // four WORK keys; a main.ini that cannot be written is told once, and the dialog goes on.
    void CleanUpWork();

    std::string IniPath() const;
    // <folder>/cdrecord.log, the writer's output of the last write.
    std::string WriterLogPath() const;

private:
    class Ending;

    void CreateControls();
    void NoteWorkFiles(const TIniFile& ini);
    // Empty where TITLE names no program of our folder.
    std::string RestartPath() const;
    void RestartSonvale(const std::string& path);
    // The writer's exit code; nothing when it could not run or did not end by itself.
    std::optional<int> RunWriter(const std::string& commandLine);

    std::string programDir_;
    std::unique_ptr<platform::InstanceLock> writeLock_;
    // Set while the dialog cleans up and ends: clicks that pile up meanwhile (behind the message
    // boxes, or the restart's wait) reach it afterwards and must start nothing more.
    bool ending_ = false;
    // The full paths of DELDIR with the identity each had when the hand-over was read: a folder
    // swapped for a link since then must not lead the deletion to another file of that name.
    std::map<std::string, platform::FileIdentity> workFiles_;
    // What a clean-up cut short already deleted; a second one does not ask about it again.
    std::set<std::string> deleted_;
};

} // namespace sv::writer
