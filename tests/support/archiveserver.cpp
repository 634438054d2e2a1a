// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/archiveserver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <thread>

#include "support/certificates.h"

namespace testsupport {

namespace {

// Serves a test archive of daily rate bulletins over HTTPS, generating each day's XML on the fly
// from the currency table, so tests can fetch any date without fixture files. Each request for an
// `.xml` file under the folder gets its date from the file name. `answer` records that date and
// copies the day's settings under `m_mutex`, sleeps for the set delay, and waits while the server
// is held. Then it picks a 404, a 503, a twisted reply or the bulletin. The setters, `hold` and
// `release` take the same mutex, so a test can change the behaviour while server threads are
// answering.
struct Generated
{
    const char *code;
    int unit;
    const char *name;
    double base;
};

// Twenty currencies, as many as a real bulletin has, with their units and rough levels.
constexpr Generated kCurrencies[] = {
    {"USD", 1, "ABD DOLARI", 40.0},        {"AUD", 1, "AVUSTRALYA DOLARI", 26.0},
    {"DKK", 1, "DANİMARKA KRONU", 6.2},    {"EUR", 1, "EURO", 46.0},
    {"GBP", 1, "İNGİLİZ STERLİNİ", 53.0},  {"CHF", 1, "İSVİÇRE FRANGI", 49.0},
    {"SEK", 1, "İSVEÇ KRONU", 4.1},        {"CAD", 1, "KANADA DOLARI", 29.0},
    {"KWD", 1, "KUVEYT DİNARI", 130.0},    {"NOK", 1, "NORVEÇ KRONU", 3.9},
    {"SAR", 1, "SUUDİ ARABİSTAN RİYALİ", 10.6}, {"JPY", 100, "JAPON YENİ", 27.0},
    {"BGN", 1, "BULGAR LEVASI", 23.5},     {"RON", 1, "RUMEN LEYİ", 9.2},
    {"RUB", 1, "RUS RUBLESİ", 0.5},        {"CNY", 1, "ÇİN YUANI", 5.6},
    {"PKR", 1, "PAKİSTAN RUPİSİ", 0.14},   {"QAR", 1, "KATAR RİYALİ", 11.0},
    {"KRW", 1, "GÜNEY KORE WONU", 0.03},   {"AZN", 1, "AZERBAYCAN YENİ MANATI", 23.5},
};

// Formats to four decimals as the bulletin's rates are written, e.g. 40.08 becomes "40.0800".
std::string fixed4(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// Linear lookup by code; a code not in the table gives nullptr, which `rateOf` turns into 0.0.
const Generated *currency(const std::string &code)
{
    for (const Generated &c : kCurrencies) {
        if (code == c.code)
            return &c;
    }
    return nullptr;
}

} // namespace

ArchiveServer::ArchiveServer(std::chrono::milliseconds delay)
    : m_delay(delay), m_server(std::make_unique<HttpServer>(TestCertificates::get()))
{
    // A connection carries any number of requests, as the bank's does, so that the connections
    // counted are the client's doing.
    m_server->setKeepAliveMaxCount(100000);
    // The callback runs on the server's threads, so any state a test also sets is read under
    // `m_mutex`.
    m_server->setAnswer([this](const httplib::Request &request, httplib::Response &response) {
        answer(request, response);
    });
}

ArchiveServer::~ArchiveServer()
{
    // Clears the hold first, so an answer waiting in its hold loop can finish before the server is
    // torn down.
    release();
    m_server.reset();
}

QString ArchiveServer::base() const
{
    return QString::fromStdString(m_server->url(kFolder));
}

void ArchiveServer::setHolidays(std::set<QDate> days)
{
    std::lock_guard lock(m_mutex);
    m_holidays = std::move(days);
}

void ArchiveServer::setFailing(std::set<QDate> days)
{
    std::lock_guard lock(m_mutex);
    m_failing = std::move(days);
}

void ArchiveServer::setAllNotFound(bool notFound)
{
    std::lock_guard lock(m_mutex);
    m_allNotFound = notFound;
}

void ArchiveServer::setTwists(std::map<QDate, Twist> twists)
{
    std::lock_guard lock(m_mutex);
    m_twists = std::move(twists);
}

void ArchiveServer::setRedirectBase(std::string base)
{
    std::lock_guard lock(m_mutex);
    m_redirectBase = std::move(base);
}

void ArchiveServer::hold()
{
    std::lock_guard lock(m_mutex);
    m_held = true;
}

void ArchiveServer::release()
{
    std::lock_guard lock(m_mutex);
    m_held = false;
}

std::vector<QDate> ArchiveServer::daysAsked() const
{
    std::lock_guard lock(m_mutex);
    return m_asked;
}

std::size_t ArchiveServer::connections() const
{
    // Counts distinct remote ports over all recorded requests, so one kept-alive connection
    // carrying many requests counts once.
    std::set<int> ports;
    for (const HttpServer::Request &request : m_server->requests())
        ports.insert(request.remotePort);
    return ports.size();
}

bool ArchiveServer::publishes(const std::string &code, int kind)
{
    // Only RUB's kind 2, BanknoteBuying in `bulletinOf`'s tag order, is left unpublished and
    // written as an empty tag.
    return !(code == "RUB" && kind == 2);
}

double ArchiveServer::rateOf(QDate day, const std::string &code, int kind)
{
    const Generated *c = currency(code);
    if (!c)
        return 0.0;
    // A slow wave over the years and a small daily wobble, so that every day differs.
    const double t = static_cast<double>(day.toJulianDay() - QDate(1996, 1, 1).toJulianDay());
    const double level = c->base * (1.0 + 0.2 * std::sin(t / 700.0) + 0.01 * std::sin(t / 3.0));
    // kind must be 0 to 3; e.g. a level of 40.0 with kind 1 gives 40.0 × 1.002 = 40.08, rounded to
    // four decimals.
    const double spreads[] = {0.0, 0.002, -0.001, 0.004};
    return std::round(level * (1.0 + spreads[kind]) * 10000.0) / 10000.0;
}

std::string ArchiveServer::bulletinOf(QDate day)
{
    // Bulten_No is year/MMdd, so 25.09.2026 gets "2026/0925".
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tarih_Date Tarih=\""
                       + day.toString(u"dd.MM.yyyy").toStdString() + "\" Date=\""
                       + day.toString(u"MM/dd/yyyy").toStdString() + "\" Bulten_No=\""
                       + day.toString(u"yyyy/MMdd").toStdString() + "\">\n";
    for (const Generated &c : kCurrencies) {
        text += std::string("  <Currency CrossOrder=\"0\" Kod=\"") + c.code + "\" CurrencyCode=\"" + c.code + "\">\n"
                + "    <Unit>" + std::to_string(c.unit) + "</Unit>\n    <Isim>" + c.name + "</Isim>\n"
                + "    <CurrencyName>" + c.code + "</CurrencyName>\n";
        const char *tags[] = {"ForexBuying", "ForexSelling", "BanknoteBuying", "BanknoteSelling"};
        for (int kind = 0; kind < 4; ++kind)
            text += std::string("    <") + tags[kind] + ">" + (publishes(c.code, kind) ? fixed4(rateOf(day, c.code, kind)) : "")
                    + "</" + tags[kind] + ">\n";
        text += "    <CrossRateUSD/>\n    <CrossRateOther/>\n  </Currency>\n";
    }
    return text + "</Tarih_Date>\n";
}

void ArchiveServer::answer(const httplib::Request &request, httplib::Response &response)
{
    // Keeps `m_mostAtOnce` at the highest number of answers under way at once: a failed exchange
    // reloads `most`, and the loop ends once the stored peak is at least `now`.
    const int now = ++m_underWay;
    for (int most = m_mostAtOnce.load(); now > most && !m_mostAtOnce.compare_exchange_weak(most, now);) {
    }
    // /kurlar/YYYYMM/DDMMYYYY.xml
    QDate day;
    const QString path = QString::fromStdString(request.path);
    // Only the first eight characters of the last path segment are parsed as ddMMyyyy; any other
    // path leaves `day` invalid, so it is not recorded and gets a 404.
    if (path.startsWith(QLatin1String(kFolder)) && path.endsWith(u".xml"))
        day = QDate::fromString(path.section(u'/', -1).left(8), u"ddMMyyyy");
    bool holiday = false;
    bool failing = false;
    std::optional<Twist> twist;
    std::string redirectBase;
    // The day's settings are copied once here, so a setter called mid-request does not change this
    // answer; only the hold is read again later.
    if (day.isValid()) {
        std::lock_guard lock(m_mutex);
        m_asked.push_back(day);
        holiday = m_allNotFound || m_holidays.count(day) > 0;
        failing = m_failing.count(day) > 0;
        if (const auto found = m_twists.find(day); found != m_twists.end())
            twist = found->second;
        redirectBase = m_redirectBase;
    }
    std::this_thread::sleep_for(m_delay);
    // Polls every millisecond and stops after 60000 polls, about a minute, so a request that is
    // never released still gets answered.
    for (int i = 0; i < 60000; ++i) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_held)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Saturdays and Sundays are answered like holidays; because of this order, a 404 wins over a
    // failing day or a twist.
    if (!day.isValid() || day.dayOfWeek() > Qt::Friday || holiday) {
        response.status = 404;
        response.set_content("<html><body>Sayfa bulunamad\xc4\xb1</body></html>", "text/html");
    } else if (failing) {
        response.status = 503;
        response.set_content("<html><body>Bak\xc4\xb1mday\xc4\xb1z</body></html>", "text/html");
    } else if (twist == Twist::Page) {
        response.set_content("<html><body>Bak\xc4\xb1mday\xc4\xb1z</body></html>", "text/html");
    } else if (twist == Twist::Future) {
        // The bulletin is dated 2099 in the same month, with the day capped at 28 so the date
        // exists in every month.
        response.set_content(bulletinOf(QDate(2099, day.month(), std::min(day.day(), 28))), "text/xml; charset=UTF-8");
    } else if (twist == Twist::Redirect) {
        // The path after the folder prefix is kept and appended to `redirectBase`.
        response.set_redirect(redirectBase + request.path.substr(std::string_view(kFolder).size()));
    } else {
        response.set_content(bulletinOf(day), "text/xml; charset=UTF-8");
    }
    // Every branch falls through to here, so each increment above is matched.
    --m_underWay;
}

} // namespace testsupport
