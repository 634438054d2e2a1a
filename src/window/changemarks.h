// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <vector>

#include <QDate>
#include <QObject>
#include <QString>

#include "bulletins/fetchrun.h"
#include "rates/ratechange.h"
#include "rates/ratereader.h"

namespace platform::ui {
class DataSource;
} // namespace platform::ui

/// The marks on the grid's rate cells that say how each rate moved since the previous bulletin
/// day: a ▲ or ▼ where it changed, and the change in words as the cell's tooltip and accessible
/// text and description (ratechange), and for one cell at a time on a line of its own (lineFor). The rows come first: the previous bulletin is looked for afterwards,
/// in the background, in the store and, for a bulletin of the bank's, in its archive (a dated
/// walk back over weekdays, FetchRun); the marks follow when it is found. None found (offline,
/// nothing kept): no marks, and no message.
///
/// Lives on the window's thread; one look at a time: new rows, cancel() or the object's end stop
/// the one under way.
class ChangeMarks : public QObject
{
    Q_OBJECT
public:
    /// Marks the cells of `source` (not owned; it must outlive this object).
    ChangeMarks(platform::ui::DataSource &source, QObject *parent);
    ~ChangeMarks() override;
    ChangeMarks(const ChangeMarks &) = delete;
    ChangeMarks &operator=(const ChangeMarks &) = delete;

    /// The grid now shows `rates`, the bulletin of `day` (null: no marks): starts looking for the
    /// bulletin day before it, in the kept bulletins and, when `askArchive`, in the archive, over
    /// `settings`.
    void follow(const RatesDocument &rates, QDate day, FetchSettings settings, bool askArchive);
    /// Stops the look under way; the marks shown stay.
    void cancel();
    /// Whether a look is under way.
    bool lookingUp() const { return m_run != nullptr; }
    /// How the rate at `row`, `column` of the rows shown moved, on one line (changeLine); empty
    /// until the marks are set, and for a cell nothing could be compared for.
    QString lineFor(int row, RateColumn column) const;

signals:
    /// The marks of the rows shown are set (none when no rate could be compared).
    void marked(QDate previousDay);

private:
    void mark(QDate previousDay, const RatesDocument &previous);

    platform::ui::DataSource &m_source;
    RatesDocument m_shown;
    // The marks set on the rows shown: the day compared with, and each rate's change.
    QDate m_previousDay;
    std::vector<RateChange> m_changes;
    std::unique_ptr<FetchRun> m_run;
};
