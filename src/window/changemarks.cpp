// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window/changemarks.h"

#include <system_error>
#include <utility>

#include "bulletins/bulletinwalk.h"
#include "rates/ratechange.h"
#include "platform/ui/datasource.h"

using platform::ui::CellMark;
using platform::ui::CellNote;

ChangeMarks::ChangeMarks(platform::ui::DataSource &source, QObject *parent) : QObject(parent), m_source(source) {}

ChangeMarks::~ChangeMarks() = default;

void ChangeMarks::cancel()
{
    m_run.reset(); // cancels the walk and waits for its worker, which ends promptly
}

void ChangeMarks::follow(const RatesDocument &rates, QDate day, FetchSettings settings,
                         bool askArchive)
{
    cancel();
    m_shown = rates;
    if (!day.isValid())
        return;
    DayWalk walk{day.addDays(-1), WalkDirection::Back, QDate::currentDate(), settings.archiveBase};
    walk.keptOnly = !askArchive;
    if (walkDays(walk).empty())
        return;
    settings.keptStandIn = false;
    settings.priority = AskPriority::Background;
    auto run = std::make_unique<FetchRun>(walk, std::move(settings));
    connect(run.get(), &FetchRun::finished, this, [this](const FetchRun::Outcome &outcome) {
        // The run goes at the end of this call, its worker done.
        const std::unique_ptr<FetchRun> done = std::move(m_run);
        if (outcome.rates && outcome.foundDay.isValid())
            mark(outcome.foundDay, *outcome.rates);
    });
    try {
        run->start();
    } catch (const std::system_error &) {
        return; // no thread, no marks: the rows are what matters
    }
    m_run = std::move(run);
}

void ChangeMarks::mark(QDate previousDay, const RatesDocument &previous)
{
    QList<CellNote> notes;
    for (const RateChange &change : compareRates(m_shown, previous)) {
        const CellMark cellMark = change.move == RateMove::Up     ? CellMark::Up
                                  : change.move == RateMove::Down ? CellMark::Down
                                                                  : CellMark::None;
        notes.append(CellNote{change.row, change.column, cellMark, changeText(change, previousDay)});
    }
    m_source.setCellNotes(notes);
    emit marked(previousDay);
}
