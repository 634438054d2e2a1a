#include "main/atomicfile.h"

#include <QSaveFile>

bool writeFileAtomically(const QString &path, QByteArrayView bytes)
{
    QSaveFile file(path);
    // No direct-write fallback: where no temporary file can be made, a write straight into the
    // file could leave it half-written.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // commit() flushes, renames into place and removes the temporary file when any step failed.
    return file.commit();
}
