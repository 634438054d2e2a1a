// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Characters a text may carry that nobody sees but that act on where it is shown: control
// characters a terminal obeys, and the marks that turn the direction of what follows.

#include <QString>
#include <QStringView>

namespace platform::text {

/// Whether `c` is a bidirectional mark, embedding, override or isolate (U+200E, U+200F, U+061C,
/// U+202A–U+202E, U+2066–U+2069): invisible, put around and between numbers by right-to-left
/// text and by copies from it, and able to show a text's characters in another order.
bool isBidiControl(char16_t c) noexcept;

/// `text` without its bidirectional controls (isBidiControl).
QString withoutBidiControls(QStringView text);

/// `text` without what would act on a terminal or turn its direction: C0 control characters
/// other than tab, line feed and carriage return (which each way out writes in its own way),
/// DEL, C1 control characters, and the bidirectional controls.
QString withoutControls(QStringView text);

} // namespace platform::text
