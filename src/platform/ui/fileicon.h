// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>
#include <QList>
#include <QSize>
#include <QString>

namespace platform::ui {

/// One image file of an icon and the size it is drawn at.
struct IconFile
{
    QSize size;
    QString path;
};

/// An icon drawn from image files (resources included) that reads a file each time an image is
/// asked for and keeps none: for a window's icon, which the window system takes once in every size
/// and the program never draws itself, so that the decoded images (about 350 KB for sizes up to
/// 256 pixels) do not stay in memory for the life of the window. An image is the file of the size
/// asked for, or the smallest larger one scaled down; never larger than the largest file.
QIcon iconFromFiles(QList<IconFile> files);

} // namespace platform::ui
