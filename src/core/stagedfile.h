#pragma once

#include <QIODevice>
#include <QString>
#include <memory>
#include <stdexcept>

// A file the program could not write or read, with the system's own words
// for the cause ("设备上没有空间", "权限不够", ...).
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message)
        : std::runtime_error(message.toStdString()), text_(message) {}
    QString text() const { return text_; }

private:
    QString text_;
};

// A file written beside its target ("<target>.part") that takes the target's
// name only when it is complete: a failed or interrupted write leaves an older
// file of that name as it was. Every file the program writes goes through it.
//
// The work file is held (flock) while it is written, so a second writer of
// the same target is refused, and a work file that nobody holds was left by
// a process that was killed: the next writer of that target takes it over,
// and clearStale removes it.
class StagedFile {
public:
    enum class Access {
        Ordinary,   // a document: the rights of the file it replaces, else the usual ones
        OwnerOnly,  // a database or a backup: read and written by its owner only
    };

    // Creates the work file, empty. Throws FileError.
    explicit StagedFile(const QString& target, Access access = Access::Ordinary);
    // Removes the work file unless it was committed.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const QString& target() const { return target_; }
    // For a writer that needs a file name (a database engine, a client
    // program): it writes the work file itself, then commit() follows.
    const QString& workPath() const { return workPath_; }
    // For a writer that takes a device (the PDF writer); its errors surface at commit().
    QIODevice& device();

    // Throws FileError.
    void write(const QByteArray& bytes);
    // The work file holds all of source when it returns (one that is read
    // before commit, such as a database to check).
    void copyFrom(const QString& source);
    // The work file becomes another name of source (a hard link), so that
    // source's present content stays under the target's name when source is
    // replaced afterwards; a copy where the file system has no such links.
    // Nothing may have been written yet.
    void linkFrom(const QString& source);
    // Writes out what is buffered, forces it to the disk and gives the work
    // file the target's name. Throws FileError; the target is then unchanged.
    void commit();

    // Removes the work file of target when no writer holds it. Returns
    // whether there was one to remove.
    static bool clearStale(const QString& target);
    static QString workPathOf(const QString& target);

    class Device;

private:
    [[noreturn]] void fail(const QString& cause) const;
    void discard();

    QString target_;
    QString workPath_;
    int fd_ = -1;
    std::unique_ptr<Device> device_;
    bool committed_ = false;
};
