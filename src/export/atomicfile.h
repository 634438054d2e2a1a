// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <system_error>

#include <QByteArrayView>
#include <QString>

/// Writes `bytes` to the file `path` whole or not at all: they go to a temporary file in the same
/// folder, which then takes the file's place in one rename. The write is done only when every
/// write(), the fsync() and the close() of the temporary file and the rename have each succeeded.
/// On any failure (no such folder, no permission, a directory in the way, a full disk, the file
/// size limit) the temporary file is removed, a file that was at `path` before is left as it was,
/// and the first failure's error is returned (errno's value, as std::generic_category); a false
/// (zero) error_code means the file is in place. A symbolic link at `path` is written through, to
/// its target. A file replaced keeps its permission bits; a new one gets 0666 less the umask.
/// A file that is there but not writable is not replaced (EACCES).
/// Where SIGXFSZ is not ignored, a write beyond the file size limit ends the process instead:
/// the program ignores it from the start of main.
std::error_code writeFileAtomically(const QString &path, QByteArrayView bytes);
