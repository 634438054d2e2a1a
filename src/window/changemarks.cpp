// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "window/changemarks.h"

#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "bulletins/bulletinwalk.h"
#include "platform/ui/datasource.h"

using platform::ui::CellMark;
using platform::ui::CellNote;

// Marks each rate cell with how it moved since the previous bulletin day. follow() clears the old
// comparison and walks back in the background from the day before the shown bulletin. When the
// walk finds rates, its finished handler takes the run and calls mark(). mark() compares the
// rates, hands one note per change to the data source, and emits marked. lineFor() reads the same
// stored changes, and any new follow() drops the run under way first.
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
    // Cleared before any early return, so a null day or an empty walk leaves lineFor() returning
    // empty.
    m_previousDay = QDate();
    m_changes.clear();
    if (!day.isValid())
        return;
    // For a Monday bulletin, the walk starts on Sunday and goes back.
    DayWalk walk{day.addDays(-1), WalkDirection::Back, QDate::currentDate(), settings.archiveBase};
    walk.keptOnly = !askArchive;
    // A walk with no days to try starts no run.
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
        // If start() throws, m_run stays null, so lookingUp() reports false.
        return; // no thread, no marks: the rows are what matters
    }
    m_run = std::move(run);
}

void ChangeMarks::mark(QDate previousDay, const RatesDocument &previous)
{
    m_previousDay = previousDay;
    m_changes = compareRates(m_shown, previous);
    QList<CellNote> notes;
    for (const RateChange &change : m_changes) {
        // Any move other than Up or Down still gets a note and its text, with no arrow.
        const CellMark cellMark = change.move == RateMove::Up     ? CellMark::Up
                                  : change.move == RateMove::Down ? CellMark::Down
                                                                  : CellMark::None;
        notes.append(CellNote{change.row, change.column, cellMark, changeText(change, previousDay), moveText(change)});
    }
    m_source.setCellNotes(notes);
    emit marked(previousDay);
}

QString ChangeMarks::lineFor(int row, RateColumn column) const
{
    for (const RateChange &change : m_changes) {
        if (change.row != row || change.column != column)
            continue;
        // A code cell that does not hold a string gives an empty line.
        const auto *code = std::get_if<std::string>(&m_shown.rows[static_cast<std::size_t>(row)][DovizKodu]);
        return code ? changeLine(QString::fromStdString(*code), change, m_previousDay) : QString();
    }
    return {};
}
