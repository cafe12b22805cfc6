#pragma once
#include <ctime>
#include <optional>
#include <string>
#include <sys/types.h>

namespace sv::platform {

// What tells one file from another, and whether its content may have changed.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};

// Whether `a` and `b` are one file (device and inode), and where `unchanged`, also of one size and
// modification time.
bool SameFile(const FileIdentity& a, const FileIdentity& b, bool unchanged);

// The file operations the jobs use, behind one seam so tests can make any of them fail.
class FileOps {
public:
    virtual ~FileOps() = default;
    virtual bool FileExists(const std::string& path);      // a regular file
    virtual bool DirectoryExists(const std::string& path); // a folder
    virtual bool CreateDirectory(const std::string& path); // one level
    virtual bool DeleteFile(const std::string& path);
    // The identity of what `path` names itself: a link at its end is not followed.
    virtual std::optional<FileIdentity> Identify(const std::string& path);
    // Deletes what `path` names only while it is still the file `was` (see SameFile), never
    // through a link at its end; a folder on the way that has become a link leads to another
    // file, which stays. False otherwise, with errno ESTALE where another file has the name.
    virtual bool DeleteIfSame(const std::string& path, const FileIdentity& was, bool unchanged);
    // A file descriptor for writing, or -1. createNew fails when the file exists; otherwise an
    // existing file is truncated.
    virtual int OpenForWrite(const std::string& path, bool createNew);
    // Flushes a file's data to the disk; false when it could not be stored (a full disk shows
    // here on file systems that allocate late).
    virtual bool SyncFile(const std::string& path);
    // Flushes a folder's entries, so that a rename in it survives a crash.
    virtual bool SyncFolder(const std::string& path);
    // Renames within one file system, replacing a file of the new name in one step.
    virtual bool Rename(const std::string& from, const std::string& to);
    // The same, but never in place of anything that has the new name (errno EEXIST then), also
    // of something that appeared just before.
    virtual bool RenameNoReplace(const std::string& from, const std::string& to);
};

// The operations in force; tests put their own in and restore the default with nullptr.
FileOps& Files();
void SetFileOps(FileOps* ops);

} // namespace sv::platform
