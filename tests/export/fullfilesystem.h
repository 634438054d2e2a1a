// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A real file system that is full: a small tmpfs mounted on a temporary folder for the guard's
// lifetime, so a write fails there as on a full disk (ENOSPC from write(), not a simulated
// error). Mounting needs root (the tests run as root in CI); elsewhere, or where mounting is not
// allowed, mounted() is false and skipReason() says why, for the test to skip with.
class FullFileSystem
{
public:
    explicit FullFileSystem(int kib = 256)
    {
        if (::geteuid() != 0) {
            m_skipReason = "mounting a small file system needs root";
            return;
        }
        if (!m_folder.isValid()) {
            m_skipReason = "no temporary folder";
            return;
        }
        const std::string options = "size=" + std::to_string(kib) + "k,mode=0755";
        if (::mount("selvoran-test", QFile::encodeName(m_folder.path()).constData(), "tmpfs",
                    MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) != 0) {
            m_skipReason = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~FullFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem &) = delete;
    FullFileSystem &operator=(const FullFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    const std::string &skipReason() const { return m_skipReason; }
    /// The mounted folder.
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }
    /// The file that fills the file system (fill()).
    QString fillerPath() const { return filePath(QStringLiteral(".filler")); }

    /// Writes a filler file until not one byte more fits. Returns whether the file system is full.
    bool fill() const
    {
        const int fd = ::open(QFile::encodeName(fillerPath()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        bool full = false;
        // Whole blocks while they fit, then single bytes into what is left of the last page.
        for (const qsizetype size : {block.size(), qsizetype{1}}) {
            while (true) {
                if (::write(fd, block.constData(), static_cast<std::size_t>(size)) < 0) {
                    full = errno == ENOSPC;
                    break;
                }
            }
        }
        ::close(fd);
        return full;
    }
    /// Frees the room the filler took.
    bool drain() const { return QFile::remove(fillerPath()); }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
    std::string m_skipReason;
};
