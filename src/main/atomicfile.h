#pragma once

#include <QByteArrayView>
#include <QString>

/// Writes `bytes` to the file `path` whole or not at all: they go to a temporary file in the same
/// folder, which then takes the file's place in one rename. On any failure (no such folder, no
/// permission, a directory in the way, a full disk) the function returns false, the temporary file
/// is gone and a file that was at `path` before is left as it was. A symbolic link at `path` is
/// written through, to its target.
bool writeFileAtomically(const QString &path, QByteArrayView bytes);
