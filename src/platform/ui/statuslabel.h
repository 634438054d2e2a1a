// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLabel>

namespace platform::ui {

/// A label for texts that change while the window is open (the bulletin shown, a fetch's
/// progress): screen readers read it by what it shows. Its accessible name is its text, and each
/// change of the text reaches them as a change of that name (one accessibility event per change).
/// While it shows nothing, its name is its purpose, which is also its accessible description.
/// Set the text through this class (not through a QLabel pointer), or the name stays behind.
class StatusLabel : public QLabel
{
    Q_OBJECT
public:
    explicit StatusLabel(QWidget *parent = nullptr);

    /// Shows `text` and renames the label after it; nothing happens when the text is the same.
    void setText(const QString &text);

    /// What the label is for, in a few words: its accessible description, and its accessible name
    /// while it shows nothing.
    void setPurpose(const QString &purpose);
    QString purpose() const { return m_purpose; }

private:
    QString accessibleNameFor(const QString &text) const { return text.isEmpty() ? m_purpose : text; }

    QString m_purpose;
};

} // namespace platform::ui
