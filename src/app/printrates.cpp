// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/printrates.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QEventLoop>
#include <QScopeGuard>

#include "internet/internet.h"
#include "store/bulletinkeeper.h"
#include "bulletins/bulletinsource.h"
#include "store/bulletinstore.h"
#include "window/fetchentry.h"
#include "bulletins/fetchrun.h"
#include "store/legacycache.h"
#include "export/rateexport.h"
#include "export/rateprint.h"
#include "rates/ratesaddress.h"
#include "rates/ratetable.h"
#include "platform/core/exception.h"
#include "platform/data/spreadsheettext.h"
#include "platform/data/table.h"
#include "platform/net/net.h"
#include "platform/text/controls.h"
#include "platform/text/formatsettings.h"

#if !defined(SELVORAN_VERSION) || !defined(SELVORAN_APP_NAME)
#error "SELVORAN_VERSION and SELVORAN_APP_NAME must come from the build"
#endif

namespace {

// "selvoran: <message>" as one line on standard error. The message may quote the argument or the
// bulletin's texts: nothing in it that a terminal would obey is written.
void complain(const QString &program, const QString &message)
{
    const QString line = platform::data::oneLine(platform::text::withoutControls(message));
    std::fputs(QStringLiteral("%1: %2\n").arg(programName(program), line).toUtf8().constData(), stderr);
}

std::string printable(const std::string &text)
{
    return platform::text::withoutControls(QString::fromStdString(text)).toStdString();
}

// `rates` with the control characters and bidirectional controls dropped from every text: the
// aligned table and the CSV have no way to escape them, and a terminal showing the output would
// obey them. The JSON escapes them instead.
RatesDocument printableRates(RatesDocument rates)
{
    rates.bulletin.tarih = printable(rates.bulletin.tarih);
    rates.bulletin.bultenNo = printable(rates.bulletin.bultenNo);
    for (auto &row : rates.rows) {
        for (platform::data::Value &value : row) {
            if (auto *text = std::get_if<std::string>(&value))
                *text = printable(*text);
        }
    }
    return rates;
}

// Whether standard output is a regular file (a redirection to one), not a pipe or a terminal.
bool stdoutIsFile()
{
    struct stat status{};
    return fstat(STDOUT_FILENO, &status) == 0 && S_ISREG(status.st_mode);
}

// Writes `bytes` whole to standard output; false when a write or the flush fails (a full disk, a
// closed descriptor).
bool writeOut(const QByteArray &bytes)
{
    const auto size = static_cast<std::size_t>(bytes.size());
    return std::fwrite(bytes.constData(), 1, size, stdout) == size && std::fflush(stdout) == 0;
}

// One fetch of `run`, on its worker, while this thread waits in an event loop for its end. As for
// the window's runs, the run goes (its worker joined) within its finished() call, before Qt lets
// go of the call the worker handed over.
FetchRun::Outcome fetch(std::unique_ptr<FetchRun> run)
{
    QEventLoop loop;
    FetchRun::Outcome outcome;
    FetchRun &running = *run;
    QObject::connect(&running, &FetchRun::finished, &loop, [&](const FetchRun::Outcome &done) {
        outcome = done;
        run.reset();
        loop.quit();
    });
    running.start();
    loop.exec(); // finished() is queued, so it cannot come before the loop runs
    return outcome;
}

// The rest of a print run, once the command line is known to be good; raises platform::Exception
// with the reason there are no rates, and what readRates raises besides (running out of memory).
int fetchAndPrint(const CommandLine &line, const QString &program)
{
    const QDate today = QDate::currentDate();
    // The argument is read before anything else: one that is refused sends nothing and reads
    // nothing kept.
    FetchEntry entry;
    try {
        entry = readArgumentEntry(line.start.value_or(QString::fromLatin1(kInitialURL)), today);
    } catch (const platform::Exception &refused) {
        // Nothing could be asked for: an empty text, a day that does not exist or is still to
        // come, a text that is neither a day nor a web address.
        complain(program, QString::fromStdString(refused.message()));
        return kBadUsage;
    }
    const platform::text::FormatSettings format = platform::text::feedFormat();
    // Nothing is shown before the run: as for the window's empty grid, a run that fails on the
    // connection brings the newest kept bulletin along.
    // What goes wrong with the store is said once, on standard error; the rates are printed
    // without it. The keeper writes what it was handed before it goes.
    auto keeper = std::make_shared<BulletinKeeper>(BulletinStore::defaultPath(), LegacyCache::defaultFolder(),
                                                   [program](const QString &problem) { complain(program, problem); });
    FetchSettings settings{InternetSession, format, keeper};
    settings.keptStandIn = true;
    std::unique_ptr<FetchRun> run = runFor(entry, today, settings);
    const std::optional<DayWalk> walk = run->walk();
    FetchRun::Outcome outcome = fetch(std::move(run));
    const std::optional<FetchFailure> failure = failureOf(outcome, walk);
    RatesDocument rates;
    ShownBulletin shown;
    if (failure) {
        // The window's rule for an empty grid: when the network cannot be reached, the last rates kept.
        if (!failure->connection || !outcome.keptStandIn)
            throw platform::Exception(failure->message);
        rates = std::move(outcome.keptStandIn->rates);
        shown = ShownBulletin{rates.bulletin, {}, true};
        complain(program, QStringLiteral("%1 %2").arg(QString::fromUtf8(failure->message), bulletinText(shown)));
    } else {
        shown = shownAsked(outcome, walk, QDateTime::currentDateTimeUtc());
        rates = std::move(*outcome.rates);
    }
    if (rates.rows.empty())
        throw platform::Exception("Belgede hiç kur yok!");
    if (!writeOut(printedRates(rates, shown, line.format, stdoutIsFile())))
        throw platform::Exception("Kurlar standart çıktıya yazılamadı!");
    return kPrinted;
}

} // namespace

QByteArray printedRates(const RatesDocument &rates, const ShownBulletin &shown, PrintFormat format, bool toFile)
{
    if (format == PrintFormat::Json)
        return ratesJson(rates, shown.keptCopy);
    const RatesDocument printed = printableRates(rates);
    platform::data::Table table(kRateTableName);
    defineRateTable(table);
    storeRates(printed, table);
    if (format == PrintFormat::Text) {
        ShownBulletin printedShown = shown;
        printedShown.bulletin = printed.bulletin;
        return rateTableAligned(table, bulletinText(printedShown)).toUtf8();
    }
    QByteArray csv = rateTableCsv(table);
    if (!toFile && csv.startsWith("\xEF\xBB\xBF"))
        csv.remove(0, 3);
    return csv;
}

int printRates(int argc, char *argv[])
{
    platform::net::GlobalInit internetLayer; // before any internet call, gone after the last
    const auto asksEnded = qScopeGuard([] { waitForAsks(); });
    // No display is asked for: the core application object has none.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral(SELVORAN_APP_NAME)); // the kept bulletins' folder
    QCoreApplication::setApplicationVersion(QStringLiteral(SELVORAN_VERSION));
    const QStringList arguments = QCoreApplication::arguments();
    const QString program = arguments.value(0);
    const CommandLine line = readCommandLine(arguments);
    if (const std::optional<int> refused = refuseBadCommandLine(line, program))
        return *refused;
    // Without a session the run ends in the connection message, and the kept rates may stand in.
    OpenInternetSession();
    const auto closeSession = qScopeGuard([] { CloseInternetSession(); });
    try {
        return fetchAndPrint(line, program);
    } catch (const platform::Exception &e) {
        complain(program, QString::fromStdString(e.message()));
    } catch (const std::exception &e) {
        complain(program, QString::fromLocal8Bit(e.what()));
    }
    return kNoRates;
}
