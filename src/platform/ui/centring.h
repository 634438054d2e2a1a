// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QWidget;

namespace platform::ui {

/// Centres `window`, frame included, on its screen's available area when it is first shown. The
/// window manager frames a window only once it is mapped: until then the frame counts as
/// nothing, and when its size becomes known the window is centred again, once, unless it has been
/// moved meanwhile. The watcher is a child of the window.
void centreWhenFirstShown(QWidget &window);

} // namespace platform::ui
