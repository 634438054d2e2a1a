// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "export/atomicfile.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// At most this many links are followed to the file a path names; more is a loop.
constexpr int kMaxLinks = 40;
// One write() call takes at most this much; the kernel takes less than 2 GiB at once anyway.
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;

std::error_code lastErrno()
{
    return {errno, std::generic_category()};
}

// The temporary file while it is written: closed and removed on every way out, unless kept.
class TemporaryFile
{
public:
    TemporaryFile() = default;
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // Makes a new file of a name no other file has, in `folder`, starting with `prefix`. The
    // kernel gives it 0666 less the umask, as any new file gets.
    std::error_code create(const QByteArray &folder, const QByteArray &prefix)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray path = folder + '/' + prefix + '.'
                                    + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
            m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0) {
                m_path = path;
                return {};
            }
            if (errno != EEXIST)
                return lastErrno();
        }
        return std::make_error_code(std::errc::file_exists);
    }

    int fd() const { return m_fd; }
    const QByteArray &path() const { return m_path; }

    // Closes the file; any error close() reports (a network file system's late write error) fails it.
    std::error_code close()
    {
        const int fd = m_fd;
        m_fd = -1;
        // On Linux the descriptor is gone even when close() is interrupted; the data was synced.
        if (::close(fd) != 0 && errno != EINTR)
            return lastErrno();
        return {};
    }

    // The file is in place under another name: nothing to remove any more.
    void release() { m_path.clear(); }

private:
    int m_fd = -1;
    QByteArray m_path;
};

std::error_code writeAll(int fd, QByteArrayView bytes)
{
    const char *at = bytes.data();
    std::size_t left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, at, std::min(left, kMaxChunk));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return lastErrno();
        }
        if (written == 0) // a regular file never takes nothing without saying why
            return std::make_error_code(std::errc::io_error);
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    return {};
}

// The file `path` leads to through any symbolic links: the one to write, in place of the link.
std::optional<QFileInfo> resolvedTarget(const QString &path)
{
    QFileInfo info(path);
    for (int links = 0; info.isSymLink(); ++links) {
        if (links == kMaxLinks)
            return std::nullopt;
        info.setFile(info.symLinkTarget());
    }
    return info;
}

} // namespace

std::error_code writeFileAtomically(const QString &path, QByteArrayView bytes)
{
    if (path.isEmpty())
        return std::make_error_code(std::errc::no_such_file_or_directory);
    const std::optional<QFileInfo> target = resolvedTarget(path);
    if (!target)
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    const QByteArray targetPath = QFile::encodeName(target->absoluteFilePath());

    struct stat existing = {};
    const bool exists = ::stat(targetPath.constData(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            return std::make_error_code(std::errc::is_a_directory);
        if (::access(targetPath.constData(), W_OK) != 0)
            return lastErrno();
    }

    TemporaryFile temporary;
    if (const std::error_code failed =
            temporary.create(QFile::encodeName(target->absolutePath()), '.' + QFile::encodeName(target->fileName())))
        return failed;
    if (exists) {
        // The file replaced keeps its permissions: a private file must not become readable to all.
        struct stat made = {};
        if (::fstat(temporary.fd(), &made) != 0)
            return lastErrno();
        if ((made.st_mode & 07777) != (existing.st_mode & 07777) && ::fchmod(temporary.fd(), existing.st_mode & 07777) != 0)
            return lastErrno();
    }
    if (const std::error_code failed = writeAll(temporary.fd(), bytes))
        return failed;
    // A full disk or a failed device may show only here: the file is not done before it is on disk.
    if (::fsync(temporary.fd()) != 0)
        return lastErrno();
    if (const std::error_code failed = temporary.close())
        return failed;
    if (::rename(temporary.path().constData(), targetPath.constData()) != 0)
        return lastErrno();
    temporary.release();

    // The rename itself reaches the disk with the folder. Whatever happens now, the file there is
    // whole, the old one or the new, so a failure here is not the write's.
    const int folder = ::open(QFile::encodeName(target->absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}
