// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

/// The bytes of the file at `path`; "(unreadable)" when it cannot be read, which no test writes.
QByteArray readFile(const QString &path);

/// Writes `bytes` to the file at `path`, made or replaced; whether all of them were written.
bool writeFile(const QString &path, const QByteArray &bytes);

} // namespace testsupport
