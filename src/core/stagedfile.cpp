/*
 * Writes a file safely by building its new content in a work file next to the target and then
 * renaming it over the target. While the work file is held, an exclusive flock shuts out other
 * writers. Bytes pass through a buffered Device, the work file is synced to disk, and only then
 * does the rename happen, followed by a sync of the folder. Every failure throws FileError, whose
 * message names the target. If a StagedFile is destroyed without commit, its work file is removed.
 */
#include "core/stagedfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <optional>

namespace {

QString systemWords(int error) {
    return qt_error_string(error);
}

// Opens path for writing and holds it; -1 with errno when that fails
// (EWOULDBLOCK: another writer holds it).
int openHeld(const QByteArray& path) {
    for (;;) {
        // O_NOFOLLOW refuses a symbolic link at the work path. The mode 0666 is reduced by the
        // umask and only applies when the file is newly made.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) return -1;
        // The lock is non-blocking: a file held by another writer fails at once with EWOULDBLOCK.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        // The writer that held it before may have renamed it into place or
        // removed it meanwhile: then this is no longer the work file.
        struct stat held {};
        // The held descriptor is only kept when the path still names the same inode. Otherwise the
        // loop opens the path again.
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
}

}  // namespace

// Writes straight to the work file's descriptor, buffered, keeping the
// system's error code of the first write that failed. (A QFile loses it when
// a write stops part-way, as it does when the disk fills.)
class StagedFile::Device : public QIODevice {
public:
    // The device does not own fd_; the StagedFile closes it.
    explicit Device(int fd) : fd_(fd) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }
    int failure() const { return failure_; }

    // Sends the whole buffer, retrying short writes and writes interrupted by EINTR. The buffer is
    // emptied even after a failure.
    bool writeBuffered() {
        const char* data = buffer_.constData();
        qsizetype left = buffer_.size();
        while (left > 0 && failure_ == 0) {
            const ssize_t written = ::write(fd_, data, size_t(left));
            if (written < 0) {
                // The first error sticks: after it, every later write fails and the code is kept
                // for the message.
                if (errno != EINTR) failure_ = errno;
            } else {
                data += written;
                left -= written;
            }
        }
        buffer_.clear();
        return failure_ == 0;
    }

protected:
    // The device is write-only.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (failure_ != 0) return -1;
        buffer_.append(data, qsizetype(size));
        // Bytes are written once at least 256 KiB have collected; smaller amounts wait for commit
        // or copyFrom.
        if (buffer_.size() >= kBufferSize && !writeBuffered()) return -1;
        return size;
    }

private:
    static constexpr qsizetype kBufferSize = 256 * 1024;
    int fd_;
    int failure_ = 0;
    QByteArray buffer_;
};

StagedFile::StagedFile(const QString& target, Access access)
    : target_(QFileInfo(target).absoluteFilePath()), workPath_(workPathOf(target_)) {
    // If the open fails, fail throws, so the rest of the constructor never runs with a bad
    // descriptor.
    fd_ = openHeld(QFile::encodeName(workPath_));
    if (fd_ < 0) {
        const int error = errno;
        fail(error == EWOULDBLOCK ? QStringLiteral("另一个程序正在写入这个文件")
                                  : systemWords(error));
    }
    std::optional<mode_t> mode;
    struct stat replaced {};
    // OwnerOnly forces 0600. Otherwise an existing target's rights, including its special bits,
    // carry over. A new target keeps the rights the file was created with.
    if (access == Access::OwnerOnly)
        mode = S_IRUSR | S_IWUSR;
    else if (::stat(QFile::encodeName(target_).constData(), &replaced) == 0)
        mode = replaced.st_mode & 07777;
    // A work file taken over from a killed writer starts again from nothing.
    if (::ftruncate(fd_, 0) != 0 || (mode && ::fchmod(fd_, *mode) != 0)) {
        const int error = errno;
        // The work file is removed before the exception leaves the constructor, because the
        // destructor does not run then.
        discard();
        fail(systemWords(error));
    }
    device_ = std::make_unique<Device>(fd_);
}

StagedFile::~StagedFile() {
    discard();
}

void StagedFile::discard() {
    // The device goes first because it writes to fd_.
    device_.reset();
    if (fd_ < 0) return;
    // After commit the work path no longer names this file, so it is not unlinked.
    if (!committed_) ::unlink(QFile::encodeName(workPath_).constData());
    ::close(fd_);
    fd_ = -1;
}

QIODevice& StagedFile::device() {
    return *device_;
}

void StagedFile::fail(const QString& cause) const {
    throw FileError(
        QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(target_), cause));
}

void StagedFile::write(const QByteArray& bytes) {
    // A failed write returns -1 and a partial one returns a different count; either way the first
    // system error is reported.
    if (device_->write(bytes) != bytes.size()) fail(systemWords(device_->failure()));
}

void StagedFile::copyFrom(const QString& source) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("无法读取文件“%1”：%2")
                            .arg(QDir::toNativeSeparators(source), in.errorString()));
    // Buffered bytes are flushed first, so the copied content follows them at the descriptor's
    // current offset.
    if (!device_->writeBuffered()) fail(systemWords(device_->failure()));
    // The kernel copies (sharing blocks where the file system can) without
    // the bytes passing through the program; where it cannot, they do.
    while (true) {
        const ssize_t copied =
            ::copy_file_range(in.handle(), nullptr, fd_, nullptr, 64 * 1024 * 1024, 0);
        if (copied == 0) return;
        if (copied > 0) continue;
        // These errors mean the kernel cannot copy between these files, so the plain
        // read-and-write loop below does the work instead. Any other error fails.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            fail(systemWords(errno));
        break;
    }
    // Copies in 1 MiB chunks until a read returns nothing. A read error also ends the loop and is
    // checked just after.
    for (QByteArray chunk; !(chunk = in.read(1024 * 1024)).isEmpty();) write(chunk);
    if (in.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("无法读取文件“%1”：%2")
                            .arg(QDir::toNativeSeparators(source), in.errorString()));
    if (!device_->writeBuffered()) fail(systemWords(device_->failure()));
}

void StagedFile::linkFrom(const QString& source) {
    const QByteArray from = QFile::encodeName(source);
    const QByteArray link = QFile::encodeName(workPath_ + QStringLiteral(".link"));
    const QByteArray work = QFile::encodeName(workPath_);
    ::unlink(link.constData());
    if (::link(from.constData(), link.constData()) == 0) {
        // The hard link takes the work file's name, so commit renames the source's own inode into
        // place. If linking fails, for example across file systems, the bytes are copied instead.
        if (::rename(link.constData(), work.constData()) == 0) return;
        ::unlink(link.constData());
    }
    copyFrom(source);
}

void StagedFile::commit() {
    if (!device_->writeBuffered()) fail(systemWords(device_->failure()));
    // The data is synced to disk before the rename, so the target never names content that is not
    // yet on disk.
    if (::fsync(fd_) != 0) fail(systemWords(errno));
    const QByteArray work = QFile::encodeName(workPath_);
    const QByteArray target = QFile::encodeName(target_);
    if (::rename(work.constData(), target.constData()) != 0) fail(systemWords(errno));
    committed_ = true;
    // Marking the file committed first keeps discard from unlinking the work path.
    discard();
    // The new name reaches the disk with its folder.
    const int folder = ::open(QFile::encodeName(QFileInfo(target_).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the folder cannot be opened or synced, this is not reported; the rename has already
    // happened.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

bool StagedFile::clearStale(const QString& target) {
    const QByteArray path = QFile::encodeName(workPathOf(QFileInfo(target).absoluteFilePath()));
    struct stat found {};
    // A missing work file is not stale; there is nothing to clear and the result is false.
    if (::lstat(path.constData(), &found) != 0) return false;
    // The hold only succeeds when no live writer holds the file. A held file is left alone and
    // false is returned.
    const int fd = openHeld(path);
    if (fd < 0) return false;
    // The file is removed while it is still held, so no writer can take it in between.
    const bool removed = ::unlink(path.constData()) == 0;
    ::close(fd);
    return removed;
}

// For example, /d/a.csv gives /d/a.csv.part, in the same folder, so the rename in commit stays on
// one file system.
QString StagedFile::workPathOf(const QString& target) {
    return target + QStringLiteral(".part");
}
