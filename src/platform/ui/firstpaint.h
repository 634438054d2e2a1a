// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>

class QWidget;

namespace platform::ui {

/// Runs work once, on the widget's thread, just after the widget's first paint has been drawn and
/// shown: for start-up work the window's first paint need not wait for. Nothing runs when the
/// widget is destroyed unpainted.
void afterFirstPaint(QWidget &widget, std::function<void()> work);

} // namespace platform::ui
