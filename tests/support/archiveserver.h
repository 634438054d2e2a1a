// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <QDate>
#include <QString>

#include "support/httpserver.h"

namespace testsupport {

/// A stand-in for the bank's archive on a loopback https server (the test authority's
/// certificate): every weekday's path answers with a generated bulletin of that day, weekends and
/// the holidays given answer 404, the failing days 503, each answer after a fixed delay; a
/// connection carries any number of requests, and answers go out without waiting (TCP_NODELAY),
/// as a web server's do. It counts
/// the exchanges under way at once, and can hold every answer until released. For the history
/// window's tests and benchmark.
class ArchiveServer
{
public:
    /// The archive's folder on the server.
    static constexpr char kFolder[] = "/kurlar/";

    explicit ArchiveServer(std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    ~ArchiveServer();
    ArchiveServer(const ArchiveServer &) = delete;
    ArchiveServer &operator=(const ArchiveServer &) = delete;

    /// The archive's base URL, for the window's archive folder.
    QString base() const;

    /// Days answered 404 besides weekends, and days answered 503.
    void setHolidays(std::set<QDate> days);
    void setFailing(std::set<QDate> days);
    /// Every day answered 404, as an archive in trouble may answer for a while.
    void setAllNotFound(bool notFound);

    /// Hostile answers for a day in place of its bulletin.
    enum class Twist
    {
        Page,     ///< a maintenance page, with status 200
        Future,   ///< a well-formed bulletin dated in 2099
        Redirect, ///< a 302 to the same path under redirectBase()
    };
    void setTwists(std::map<QDate, Twist> twists);
    /// Where Twist::Redirect sends a request: another server's folder (its URL ends in '/').
    void setRedirectBase(std::string base);
    /// While held, answers wait (at most a minute) until released.
    void hold();
    void release();

    /// The days asked for, in the order asked (a day asked twice is there twice).
    std::vector<QDate> daysAsked() const;
    /// The most exchanges that were under way at once.
    int mostAtOnce() const { return m_mostAtOnce.load(); }
    /// How many exchanges are under way now.
    int underWay() const { return m_underWay.load(); }
    /// How many connections the requests came over.
    std::size_t connections() const;

    /// The generated bulletin of `day`.
    static std::string bulletinOf(QDate day);
    /// Whether the bulletins carry a rate of `code` of kind `kind` (numbered as for rateOf): every
    /// currency has all four but RUB, whose banknote buying rate is left empty, as the bank leaves
    /// the rates it does not give.
    static bool publishes(const std::string &code, int kind);
    /// The rate of `code` of kind `kind` (0 forex buying, 1 forex selling, 2 banknote buying, 3
    /// banknote selling) in the bulletin of `day`, as the document writes it.
    static double rateOf(QDate day, const std::string &code, int kind);

private:
    void answer(const httplib::Request &request, httplib::Response &response);

    const std::chrono::milliseconds m_delay;
    mutable std::mutex m_mutex;
    std::set<QDate> m_holidays;
    std::set<QDate> m_failing;
    std::map<QDate, Twist> m_twists;
    std::string m_redirectBase;
    bool m_allNotFound = false;
    std::vector<QDate> m_asked;
    bool m_held = false;
    std::atomic<int> m_underWay{0};
    std::atomic<int> m_mostAtOnce{0};
    std::unique_ptr<HttpServer> m_server;
};

} // namespace testsupport
