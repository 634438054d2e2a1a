// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/shownerrors.h"

namespace testsupport {

ShownErrors::ShownErrors()
    : m_scope([this](const QString &caption, const QString &text) { append({caption, text}); })
{
}

QStringList ShownErrors::texts() const
{
    QStringList list;
    for (const Shown &shown : *this)
        list << shown.text;
    return list;
}

} // namespace testsupport
