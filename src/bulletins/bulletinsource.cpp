// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bulletins/bulletinsource.h"

#include <algorithm>

#include <QCoreApplication>
#include <QThreadPool>

#include "internet/internet.h"
#include "rates/bulletindate.h"
#include "bulletins/bulletinkeeper.h"
#include "bulletins/fetchrun.h"
#include "bulletins/keptrates.h"
#include "rates/ratesaddress.h"
#include "platform/core/exception.h"

namespace {

// A pool whose idle threads end after a while, so that an idle window holds none of them.
struct BoundedPool : QThreadPool
{
    explicit BoundedPool(int threads)
    {
        setMaxThreadCount(threads);
        setExpiryTimeout(10000);
    }
};

// Both pools end their tasks as the application object goes, before the internet layer the
// program or a test set up around it goes: a cancelled ask ends promptly, but it does end later
// than the window that cancelled it.
struct ExchangePool : BoundedPool
{
    ExchangePool() : BoundedPool(kExchangeLanes) { qAddPostRoutine(waitForAsks); }
};

struct StoreReaderPool : BoundedPool
{
    StoreReaderPool() : BoundedPool(1) { qAddPostRoutine(waitForAsks); }
};

} // namespace

QThreadPool &exchangePool()
{
    static ExchangePool pool;
    return pool;
}

QThreadPool &storeReaderPool()
{
    static StoreReaderPool pool;
    return pool;
}

void waitForAsks()
{
    // The reader starts the exchanges' chains: it ends first.
    storeReaderPool().waitForDone();
    exchangePool().waitForDone();
}

void judgeArchiveAnswer(ArchiveAnswer &answer, std::optional<RatesDocument> rates, const QString &archiveBase,
                        QDate today)
{
    answer.outcome = DayOutcome::Failed;
    answer.rates.reset();
    const bool fromBank = isBankAddress(answer.url, archiveBase);
    // The bank's own "not found": the day has no bulletin. A 404 from anywhere else (a proxy, a
    // redirect away from the bank) says nothing about the day.
    if (answer.status == 404) {
        answer.failure = fromBank ? AskFailure::None : AskFailure::NotBank;
        if (fromBank)
            answer.outcome = DayOutcome::NoBulletin;
        return;
    }
    // A server's error page says nothing about the day, whatever it holds.
    if (!rates || !worthKeeping(*rates) || answer.status >= 500) {
        answer.failure = AskFailure::NotBulletin;
        return;
    }
    if (!fromBank || answer.status < 200 || answer.status > 299) {
        answer.failure = AskFailure::NotBank;
        return;
    }
    const std::optional<QDate> dated = bulletinDate(rates->bulletin.tarih);
    if (dated && *dated > latestKeptDay(today)) {
        answer.failure = AskFailure::FutureDay;
        return;
    }
    if (dated != answer.day) {
        answer.failure = AskFailure::OtherDay;
        return;
    }
    answer.outcome = DayOutcome::Bulletin;
    answer.failure = AskFailure::None;
    answer.rates = std::move(rates);
}

ArchiveAnswer askArchiveDay(TRequest &request, QDate day, const FetchSettings &settings)
{
    ArchiveAnswer answer;
    answer.day = day;
    request.ContentLimit = kMaxRatesBody;
    request.Prepare("GET", archiveURL(day, settings.archiveBase).toStdString());
    answer.executeResult = request.Execute(settings.session);
    answer.status = request.Response.StatusCode;
    answer.url = request.Response.URL;
    if (request.Cancelled()) {
        answer.failure = AskFailure::Cancelled;
        return answer;
    }
    answer.bodyTooLarge = request.Response.Content.size() > kMaxRatesBody;
    std::optional<RatesDocument> rates;
    const std::string body = answer.bodyTooLarge ? std::string() : request.Response.GetContentText();
    request.Response.Content.clear();
    if (!body.empty() && answer.status != 404) {
        try {
            rates = readRates(body, settings.format);
        } catch (const platform::Exception &e) {
            answer.readError = e.message();
        }
    }
    // A body too large, or one cut short that does not read whole, is the connection's fault
    // whatever its status said; a whole document read before the exchange broke still counts.
    if (answer.bodyTooLarge || (answer.executeResult != 0 && !rates)) {
        answer.outcome = DayOutcome::Failed;
        answer.failure = AskFailure::Connection;
        return answer;
    }
    judgeArchiveAnswer(answer, std::move(rates), settings.archiveBase, QDate::currentDate());
    if (answer.outcome == DayOutcome::Bulletin && settings.keeper)
        settings.keeper->keep(day, *answer.rates);
    return answer;
}

std::vector<QDate> NoBulletinEvidence::backedDays(QDate today) const
{
    std::vector<QDate> days;
    if (!m_latestBulletin.isValid())
        return days;
    const QDate latestOld = today.addDays(-2);
    for (QDate day : m_notFound) {
        if (day.isValid() && isWeekday(day) && day <= latestOld && day < m_latestBulletin)
            days.push_back(day);
    }
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

void NoBulletinEvidence::recordTo(BulletinKeeper &keeper, QDate today) const
{
    for (QDate day : backedDays(today))
        keeper.keepNoBulletin(day);
}
