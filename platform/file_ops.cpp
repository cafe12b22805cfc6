/*
 * Wraps the POSIX file calls behind the virtual methods of FileOps, so a replacement set up with
 * SetFileOps takes over every call made through Files(). Identify and DeleteIfSame work as a pair:
 * Identify records a file's identity with lstat, and DeleteIfSame later removes that name only if
 * fstatat still reports the same identity under SameFile.
 */
#include "platform/file_ops.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sv::platform {

bool FileOps::FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileOps::DirectoryExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileOps::CreateDirectory(const std::string& path) {
    return mkdir(path.c_str(), 0777) == 0;
}

bool FileOps::DeleteFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

namespace {

FileIdentity IdentityOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

} // namespace

// Device and inode alone tell files apart; with `unchanged`, size and the modification time are
// compared too, down to nanoseconds.
bool SameFile(const FileIdentity& a, const FileIdentity& b, bool unchanged) {
    if (a.device != b.device || a.inode != b.inode) return false;
    return !unchanged || (a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
                          a.modified.tv_nsec == b.modified.tv_nsec);
}

std::optional<FileIdentity> FileOps::Identify(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return std::nullopt;
    return IdentityOf(st);
}

bool FileOps::DeleteIfSame(const std::string& path, const FileIdentity& was, bool unchanged) {
    // The path is split at its last slash: "/a" gives folder "/" and name "a", "d/x" gives "d" and
    // "x", and a bare "x" gives "." and "x".
    const auto slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The name is looked at and removed in the one folder held open, so a folder swapped for a
    // link in between cannot lead the removal elsewhere.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    struct stat st {};
    bool deleted = false;
    // AT_SYMLINK_NOFOLLOW makes a link at the end compare as itself, as Identify's lstat does; if
    // fstatat fails, its errno is returned.
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (SameFile(IdentityOf(st), was, unchanged))
            deleted = unlinkat(dir, name.c_str(), 0) == 0;
        else
            errno = ESTALE;
    }
    // close may overwrite errno, so ESTALE or the unlink or fstatat error is kept for the caller.
    const int saved = errno;
    close(dir);
    errno = saved;
    return deleted;
}

int FileOps::OpenForWrite(const std::string& path, bool createNew) {
    // O_EXCL makes createNew fail on an existing name, while O_TRUNC empties an existing file.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (createNew ? O_EXCL : O_TRUNC);
    int fd;
    // An open interrupted by a signal is simply retried.
    while ((fd = open(path.c_str(), flags, 0666)) < 0 && errno == EINTR) {
    }
    return fd;
}

namespace {

bool SyncPath(const std::string& path, int flags) {
    int fd;
    while ((fd = open(path.c_str(), flags | O_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

} // namespace

bool FileOps::SyncFile(const std::string& path) {
    return SyncPath(path, O_RDONLY);
}

bool FileOps::SyncFolder(const std::string& path) {
    return SyncPath(path, O_RDONLY | O_DIRECTORY);
}

bool FileOps::Rename(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

bool FileOps::RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // A file system that does not know the flag: a second link is made only under a free name.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // link fails with EEXIST when `to` exists, so nothing is replaced; only after that is the old
    // name removed.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
}

namespace {
FileOps defaultOps;
// current is never null, because SetFileOps(nullptr) points it back at defaultOps.
FileOps* current = &defaultOps;
} // namespace

FileOps& Files() {
    return *current;
}
void SetFileOps(FileOps* ops) {
    current = ops ? ops : &defaultOps;
}

} // namespace sv::platform
