// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Where "Farklı kaydet…" offers to save, and the dialog that asks.

#include <optional>

#include <QDate>
#include <QString>

class QWidget;

/// The path the save dialog starts with: in the folder saved into last time, while it still
/// exists, otherwise in the user's documents folder; named for the bulletin's day
/// (csvFileName), with the suffix of the format saved in last time (CSV at first).
QString suggestedSavePath(std::optional<QDate> bulletinDate);

/// Remembers the folder and the format of a file just saved at `path`, for suggestedSavePath.
/// They are kept in the user's settings (QSettings, under the user's configuration folder).
void rememberSave(const QString &path);

/// The save dialog: CSV and Excel workbook filters, starting at `suggested` with the filter of
/// its suffix. Choosing the other filter changes the suffix of the name in the dialog, so that the
/// name the dialog confirms before overwriting is the name saved under. Empty when cancelled.
QString askSavePath(QWidget *parent, const QString &suggested);
