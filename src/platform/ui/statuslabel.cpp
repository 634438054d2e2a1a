// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/statuslabel.h"

namespace platform::ui {

StatusLabel::StatusLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

// QWidget::setAccessibleName announces the new name. QLabel::setText announces one too, but
// only while the label has no accessible name of its own; the order below keeps a name in place
// whenever QLabel looks, so each change is announced once, by the name that already holds the
// new text.
void StatusLabel::setText(const QString &text)
{
    if (text == QLabel::text())
        return;
    const QString name = accessibleNameFor(text);
    if (name.isEmpty()) {
        QLabel::setText(text);
        setAccessibleName(name);
    } else {
        setAccessibleName(name);
        QLabel::setText(text);
    }
}

void StatusLabel::setPurpose(const QString &purpose)
{
    m_purpose = purpose;
    setAccessibleDescription(purpose);
    setAccessibleName(accessibleNameFor(text()));
}

} // namespace platform::ui
