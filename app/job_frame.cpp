/*
 * Carries out the shared job steps: checks before a job, each showing its own message; the
 * overwrite question; deleting a source only while it is still the file the job read; failure
 * logging; and JobOutput, which reserves a random ".part" name beside the final file and later
 * renames it into place. A JobOutput goes Create, then the writer fills Path(), then Commit or
 * CommitWithoutReplacing, and the destructor discards anything not committed. One file-scope
 * pointer tracks the innermost JobRunningScope, and RecordJobFailure and MarkJobEndsProgram write
 * into whichever scope is current.
 */
#include "app/job_frame.h"

#include "framework/dialogs.h"
#include "framework/forms.h"
#include "framework/messages.h"
#include "platform/file_ops.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace sv::app {

namespace {
// Innermost live JobRunningScope, or null outside any job; each scope links to the one it hid
// through outer_.
JobRunningScope* runningJob = nullptr;
} // namespace

// Zero or negative counts get the "no data" message; kMaxJobItems itself passes, so 100 items run
// and 101 are refused.
bool CheckListJob(int count) {
    if (count <= 0) {
        ShowMessage("データがありません。中止します。");
        return false;
    }
    if (count > kMaxJobItems) {
        Application->MessageBox(std::to_string(kMaxJobItems) +
                                    "曲以上は対応していません。中止します。",
                                "error msg", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

bool CheckFileJob(int count, const std::string& saveFolder, bool sameFolder) {
    // An empty list goes straight to CheckListJob, so its "no data" message comes before any
    // complaint about a missing save folder.
    if (count <= 0) return CheckListJob(count);
    if (saveFolder.empty() && !sameFolder) {
        ShowMessage("保存先が未入力です");
        return false;
    }
    // The count limit is checked before any folder is made, so a refused job leaves no new folder
    // behind.
    if (!CheckListJob(count)) return false;
    auto& files = platform::Files();
    // With sameFolder set, saveFolder is not looked at; otherwise an existing folder passes and a
    // missing one must be created.
    if (!sameFolder && !files.DirectoryExists(saveFolder) && !files.CreateDirectory(saveFolder)) {
        Application->MessageBox(saveFolder + "を作成できませんでした。中止します。", "error msg",
                                MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

OverwriteAnswer AskOverwrite(const std::string& destination) {
    switch (Application->MessageBox(destination + " はすでに存在します。上書きしますか？", "確認",
                                    MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        return OverwriteAnswer::Convert;
    case IDNO:
        return OverwriteAnswer::Skip;
    // Any answer other than Yes or No, including closing the box, ends the job.
    default:
        return OverwriteAnswer::Stop;
    }
}

bool DeleteSourceStep(const std::string& source, const std::optional<platform::FileIdentity>& read,
                      BasicJobView& view) {
    view.PumpMessages();
    // errno is cleared so that an ESTALE read afterwards comes from this DeleteIfSame call, which
    // the code takes to mean the source was replaced or rewritten since it was read.
    errno = 0;
    // Without a recorded identity nothing is deleted and the step falls through to the failure
    // question.
    const bool deleted = read && platform::Files().DeleteIfSame(source, *read, /*unchanged=*/true);
    const bool replaced = !deleted && read && errno == ESTALE;
    view.PumpMessages();
    if (deleted) return true;
    if (replaced) {
        // What has the name now is not what the output was made from: it would be lost.
        LogItemFailure(view, source, "を削除しませんでした",
                       "処理中に置き換えられたか書き換えられたため");
        return true;
    }
    const int answer = Application->MessageBox(source + "削除失敗しました。処理を続けますか？",
                                               "Error Msg", MB_YESNO | MB_ICONEXCLAMATION);
    // The failure line is logged whichever answer is given; only Yes lets the job go on.
    view.WriteFailureLog("■■■■■" + source + "削除失敗");
    if (answer == IDYES) {
        view.WriteLog("処理続行");
        return true;
    }
    view.WriteLog("処理中断");
    return false;
}

void LogItemFailure(BasicJobView& view, const std::string& source, const std::string& what,
                    const std::string& why) {
    view.WriteFailureLog("■■■■■" + source + what + "(" + why + ")");
}

void LogNotReached(BasicJobView& view, std::span<const std::string> items,
                   const std::string& what) {
    // One failure line per item in `items`, all with the same reason text.
    for (const std::string& item : items) LogItemFailure(view, item, what, "処理を中止しました");
}

bool SameFile(const std::string& a, const std::string& b) {
    // Equal text counts as the same file even when the path does not exist; otherwise both must
    // stat and share device and inode, so a hard link or another spelling of the path matches.
    if (a == b) return true;
    struct stat sa {
    }, sb{};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

namespace {

// `name` cut to at most `bytes`, never inside a UTF-8 character.
std::string CutName(const std::string& name, std::size_t bytes) {
    if (name.size() <= bytes) return name;
    // Steps back over UTF-8 continuation bytes so the cut lands on a character's first byte: a
    // 3-byte character at bytes 244 to 246 with bytes 245 gives end 244, dropping the whole
    // character.
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

std::string RandomTag() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Seeded once from random_device on first use and shared by every later call.
    static std::mt19937_64 generator{std::random_device{}()};
    // sizeof counts the terminating null, so minus 2 is the last letter's index, 61 for the 62
    // letters.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string tag(6, ' ');
    for (char& c : tag) c = letters[pick(generator)];
    return tag;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // A path without a slash lies in the current folder; "/x" gives "/" rather than an empty
    // string.
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

JobOutput::JobOutput(std::string finalPath) : final_(std::move(finalPath)) {}

JobOutput::~JobOutput() {
    Discard();
}

bool JobOutput::Create() {
    // Create may be called again: an earlier temporary file that was not committed is removed
    // first.
    Discard();
    const auto slash = final_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : final_.substr(0, slash + 1);
    const std::string name = final_.substr(folder.size());
    constexpr std::string_view suffix = ".part";
    // Leaves room for the dot, the 6-character tag and ".part": 255 - 1 - 6 - 5 = 243 bytes of the
    // final name are kept.
    const std::string stem = CutName(name, kMaxFileNameBytes - 1 - 6 - suffix.size());
    // A name that is taken is tried again with other characters; other failures are final.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = folder + stem + "." + RandomTag() + std::string(suffix);
        errno = 0;
        const int fd = platform::Files().OpenForWrite(candidate, true);
        if (fd >= 0) {
            // The file is opened here only to reserve the name; the writer opens it again later
            // through Path().
            close(fd);
            temp_ = candidate;
            created_ = true;
            return true;
        }
        // Any error other than a name clash ends the attempts at once; after 100 clashes Create
        // also gives false.
        if (errno != EEXIST) break;
    }
    return false;
}

JobOutput::Result JobOutput::Commit() {
    return Place(true);
}

JobOutput::Result JobOutput::CommitWithoutReplacing() {
    return Place(false);
}

JobOutput::Result JobOutput::Place(bool replace) {
    if (!created_) return Result::NotWritten;
    auto& files = platform::Files();
    // Data is flushed before the rename so the final name never points at contents that were not
    // stored; a failed flush removes the temporary file.
    if (!files.SyncFile(temp_)) {
        Discard();
        return Result::NotWritten;
    }
    if (!(replace ? files.Rename(temp_, final_) : files.RenameNoReplace(temp_, final_))) {
        // When the no-replace rename failed because something now has the final name, the
        // temporary file stays so the caller can Discard or Keep it.
        if (!replace && FinalTaken()) return Result::OldKept;
        const bool old = files.FileExists(final_);
        Discard();
        return old ? Result::OldKept : Result::NotPlaced;
    }
    // Cleared before the folder flush so neither the destructor nor Discard deletes anything;
    // temp_ now names a file that was moved away.
    created_ = false;
    // Some file systems cannot flush a folder; the file itself is complete either way.
    files.SyncFolder(FolderOf(final_));
    return Result::Done;
}

void JobOutput::Discard() {
    // After the first call, further calls do nothing.
    if (!created_) return;
    created_ = false;
    platform::Files().DeleteFile(temp_);
}

bool JobOutput::FinalTaken() const {
    struct stat st {};
    // lstat, so a link at the final name counts as taken even when its target is gone.
    return lstat(final_.c_str(), &st) == 0;
}

void JobOutput::Keep() {
    // Only clears the flag; the ".part" file stays on disk and temp_ still names it.
    created_ = false;
}

CommitOutcome CommitJobOutput(JobOutput& output, const std::string& source, const std::string& what,
                              const std::string& kind, BasicJobView& view, bool replace) {
    switch (replace ? output.Commit() : output.CommitWithoutReplacing()) {
    case JobOutput::Result::Done:
        return CommitOutcome::Done;
    case JobOutput::Result::NotWritten:
        LogItemFailure(view, source, what, kind + "ファイルに書き込めません");
        return CommitOutcome::Failed;
    case JobOutput::Result::NotPlaced:
        LogItemFailure(view, source, what, kind + "ファイルを作成できません");
        return CommitOutcome::Failed;
    case JobOutput::Result::OldKept:
        // With replace, OldKept breaks out of the switch to the Stop message below; without it the
        // new output is dropped and only this item fails.
        if (replace) break;
        output.Discard();
        LogItemFailure(view, source, what,
                       output.FinalPath() + "が処理中に作られたため、そのまま残しました");
        return CommitOutcome::Failed;
    }
    // Reached only for OldKept with replace, since every other case returns.
    ShowMessage(output.FinalPath() + "を削除できませんでした。処理を中止します。");
    return CommitOutcome::Stop;
}

bool JobRunning() {
    return runningJob != nullptr;
}

JobRunningScope::JobRunningScope() : outer_(runningJob) {
    // Scopes stack: each remembers the one it hid and puts it back on destruction, so scopes must
    // end in reverse order of their start.
    runningJob = this;
}

JobRunningScope::~JobRunningScope() {
    runningJob = outer_;
}

void RecordJobFailure(const std::string& logLine) {
    if (runningJob) runningJob->failures_.push_back(logLine);
}

void MarkJobEndsProgram() {
    if (runningJob) runningJob->endsProgram_ = true;
}

void ShowJobFailures(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    // A box taller than the screen would hide its own OK button.
    const std::size_t shown = std::min(lines.size(), kMaxShownFailures);
    std::string text;
    for (std::size_t i = 0; i < shown; ++i) {
        if (!text.empty()) text += "\n";
        text += lines[i];
    }
    if (lines.size() > shown)
        text += "\nほか" + std::to_string(lines.size() - shown) + "件の処理に失敗しました。";
    Application->MessageBox(text, "Error Msg", MB_OK | MB_ICONERROR);
}

} // namespace sv::app
