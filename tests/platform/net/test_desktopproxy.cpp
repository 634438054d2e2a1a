// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/net/desktopproxy.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/net.h"
#include "support/rawserver.h"

// The proxy the desktop's settings name, read through libproxy. The desktop here is a GNOME
// session as libproxy recognises one (DESKTOP_SESSION=gnome), whose proxy settings GSettings
// reads from a keyfile in a temporary configuration folder: libproxy's GNOME module starts its
// settings helper, which reads them as it would on a user's desktop.
using namespace std::chrono_literals;
using namespace std::string_literals;
using testsupport::answer;
using testsupport::RawConnection;
using testsupport::RawServer;
using testsupport::response;
namespace fs = std::filesystem;
namespace net = platform::net;

namespace {

// Sets and unsets environment variables, and puts back what they held when it goes.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

    void set(const std::string &name, const std::optional<std::string> &value)
    {
        const char *old = std::getenv(name.c_str());
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// A GNOME session whose proxy settings are the keyfile text given, for as long as it lives: the
// configuration folder is removed when it goes. libproxy reads the environment when a session
// sets it up, so this must exist before the session's first request.
class GnomeProxySettings
{
public:
    explicit GnomeProxySettings(const std::string &keyfile)
    {
        std::string pattern = (fs::temp_directory_path() / "selvoran-desktop-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        m_folder = pattern;
        fs::create_directories(m_folder / "glib-2.0" / "settings");
        std::ofstream(m_folder / "glib-2.0" / "settings" / "keyfile") << keyfile;
        m_environment.set("DESKTOP_SESSION", "gnome");
        m_environment.set("GSETTINGS_BACKEND", "keyfile");
        m_environment.set("XDG_CONFIG_HOME", m_folder.string());
        // libproxy's own folder of modules, instead of the empty one the test main sets.
        m_environment.set("PX_MODULE_PATH", std::nullopt);
    }
    ~GnomeProxySettings()
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    GnomeProxySettings(const GnomeProxySettings &) = delete;
    GnomeProxySettings &operator=(const GnomeProxySettings &) = delete;

    const fs::path &folder() const { return m_folder; }

private:
    fs::path m_folder;
    ScopedEnvironment m_environment;
};

// The keyfile text of GNOME's proxy settings: mode 'manual' with a proxy of the given kind
// ("http", "https", "socks") on 127.0.0.1, hosts in ignore (a GVariant array) going direct.
std::string manualProxy(const std::string &kind, std::uint16_t port,
                        const std::string &ignore = "@as []")
{
    return "[system/proxy]\nmode='manual'\nignore-hosts=" + ignore + "\n\n[system/proxy/" + kind +
           "]\nhost='127.0.0.1'\nport=" + std::to_string(port) + "\n";
}

const std::string noProxy = "[system/proxy]\nmode='none'\n";

// How many processes run libproxy's settings helper for the configuration folder given.
int runningSettingsHelpers(const fs::path &configFolder)
{
    const std::string marker = "XDG_CONFIG_HOME=" + configFolder.string();
    int live = 0;
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator("/proc", error)) {
        if (entry.path().filename().string().find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process may end between the listing and the read, whose failure (ESRCH) the stream
        // raises: it then reads as nothing, and does not count.
        auto read = [&entry](const char *name) {
            try {
                std::ifstream in(entry.path() / name, std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), {});
            } catch (const std::exception &) {
                return std::string();
            }
        };
        // A zombie has no command line any more; only a process that runs counts.
        if (read("cmdline").find("pxgsettings") != std::string::npos &&
            read("environ").find(marker) != std::string::npos)
            ++live;
    }
    return live;
}

// Waits up to 2 s for the processes running libproxy's settings helper for the configuration
// folder given to end; true when none is left. libproxy starts the helper through a shell and,
// when its factory is freed, stops and reaps that shell; the helper then sees its input close
// and ends by itself.
bool settingsHelpersEnd(const fs::path &configFolder)
{
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (runningSettingsHelpers(configFolder) > 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// GET of url through a session of its own, closed before returning. The body, or "<failed>".
std::string fetch(const std::string &url)
{
    net::UrlParts parts;
    if (!net::crackUrl(url, parts))
        return "<bad url>";
    const net::UniqueHandle session(net::openSession());
    const net::UniqueHandle connection(net::connect(session.get(), parts.host, parts.port, 0));
    const net::UniqueHandle request(
        net::openRequest(connection.get(), "GET", parts.path + parts.extra, "HTTP/1.1", 0, 0));
    if (!net::sendRequest(request.get(), "", ""))
        return "<failed>";
    std::string body;
    char buffer[4096];
    std::size_t count = 0;
    while (net::readFile(request.get(), buffer, sizeof buffer, count) && count > 0)
        body.append(buffer, count);
    return body;
}

// A SOCKS5 proxy that connects every client to its own HTTP answer, keeping what it was asked.
void socksAnswer(RawConnection &connection)
{
    if (connection.readSome(2s).empty() || !connection.send(std::string("\x05\x00", 2)) ||
        connection.readSome(2s).empty() ||
        !connection.send(std::string("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10)))
        return;
    if (connection.readRequest())
        connection.send(response("200 OK", "", "socks proxy"));
}

class DesktopProxyTest : public testing::Test
{
protected:
    void SetUp() override { net::setTimeoutsForTesting(2000ms, 2000ms); }
    void TearDown() override { net::setTimeoutsForTesting(0ms, 0ms); }
};

// Who answers a request, by the desktop's settings and the proxy variables. The proxies answer
// every request themselves, so the body names the way the request took; a proxy is sent the whole
// URL as its target.
TEST_F(DesktopProxyTest, RequestsTakeTheWayTheDesktopOrTheVariablesName)
{
    RawServer origin([](RawConnection &connection) {
        while (auto request = connection.readRequest()) {
            if (request->starts_with("GET /moved "))
                connection.send(response("302 Found", "Location: http://rates.invalid/new\r\n", ""));
            else
                connection.send(response("200 OK", "", "origin"));
        }
    });
    RawServer desktopProxy(answer(response("200 OK", "", "desktop proxy")));
    RawServer variableProxy(answer(response("200 OK", "", "variable proxy")));
    RawServer socksProxy(socksAnswer);
    // A name nobody resolves: only a proxy can reach it.
    const std::string byName = "http://rates.invalid/today.xml";
    const std::string direct = origin.url() + "/today.xml";
    using Variables = std::vector<std::pair<std::string, std::string>>;
    struct Case
    {
        const char *name;
        std::string settings;
        Variables variables;
        std::string url;
        std::string body;
        std::size_t originRequests;
        RawServer *proxy;        // the proxy that answers, if any
        std::string proxyTarget; // what that proxy must have been asked
    } const cases[] = {
        {"desktop proxy", manualProxy("http", desktopProxy.port()), {}, byName, "desktop proxy", 0,
         &desktopProxy, "GET http://rates.invalid/today.xml HTTP/1.1\r\n"},
        {"desktop SOCKS proxy, names resolved by the proxy", manualProxy("socks", socksProxy.port()),
         {}, byName, "socks proxy", 0, &socksProxy,
         // SOCKS5 CONNECT to the name itself, port 80.
         "\x05\x01\x00\x03\x0drates.invalid\x00\x50"s},
        {"desktop says direct", noProxy, {}, direct, "origin", 1, nullptr, ""},
        {"http_proxy wins over the desktop", manualProxy("http", desktopProxy.port()),
         {{"http_proxy", variableProxy.url()}}, byName, "variable proxy", 0, &variableProxy,
         "GET http://rates.invalid/today.xml HTTP/1.1\r\n"},
        {"a variable for https alone keeps the desktop out of http too",
         manualProxy("http", desktopProxy.port()), {{"https_proxy", variableProxy.url()}}, direct,
         "origin", 1, nullptr, ""},
        {"no_proxy exempts its hosts from the desktop's proxy",
         manualProxy("http", desktopProxy.port()), {{"no_proxy", "127.0.0.1"}}, direct, "origin",
         1, nullptr, ""},
        // The desktop sends 127.0.0.1 direct: the origin answers the first hop, and its redirect
        // to the name goes through the proxy.
        {"each hop of a redirect takes its own way",
         manualProxy("http", desktopProxy.port(), "['127.0.0.1']"), {}, origin.url() + "/moved",
         "desktop proxy", 1, &desktopProxy, "GET http://rates.invalid/new HTTP/1.1\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t originBefore = origin.requests().size();
        std::vector<std::size_t> proxiesBefore;
        for (const RawServer *proxy : {&desktopProxy, &variableProxy, &socksProxy})
            proxiesBefore.push_back(proxy->requests().size());
        fs::path folder;
        {
            const GnomeProxySettings desktop(c.settings);
            folder = desktop.folder();
            ScopedEnvironment variables;
            for (const auto &[name, value] : c.variables)
                variables.set(name, value);
            EXPECT_EQ(fetch(c.url), c.body);
            // The session is closed: nothing libproxy started may still run.
            EXPECT_TRUE(settingsHelpersEnd(folder));
        }

        std::size_t index = 0;
        for (RawServer *proxy : {&desktopProxy, &variableProxy, &socksProxy}) {
            const auto requests = proxy->requests();
            const std::size_t before = proxiesBefore[index++];
            if (proxy != c.proxy) {
                EXPECT_EQ(requests.size(), before) << "a request reached another proxy";
                continue;
            }
            std::string received;
            for (std::size_t i = before; i < requests.size(); ++i)
                received += requests[i];
            EXPECT_NE(received.find(c.proxyTarget), std::string::npos)
                << testing::PrintToString(received);
        }
        EXPECT_EQ(origin.requests().size() - originBefore, c.originRequests);
    }
}

// Requests of one session sent from several threads at once share its libproxy set-up: the first
// lookup makes it while the others wait for it.
TEST_F(DesktopProxyTest, ThreadsOfOneSessionShareItsSettings)
{
    RawServer proxy([](RawConnection &connection) {
        while (connection.readRequest())
            connection.send(response("200 OK", "", "desktop proxy"));
    });
    fs::path folder;
    {
        const GnomeProxySettings desktop(manualProxy("http", proxy.port()));
        folder = desktop.folder();
        const net::UniqueHandle session(net::openSession());
        std::vector<std::string> bodies(4);
        {
            std::vector<std::jthread> threads;
            for (std::string &body : bodies) {
                threads.emplace_back([&session, &body] {
                    const net::UniqueHandle connection(
                        net::connect(session.get(), "rates.invalid", 0, 0));
                    const net::UniqueHandle request(
                        net::openRequest(connection.get(), "GET", "/", "HTTP/1.1", 0, 0));
                    char buffer[64];
                    std::size_t count = 0;
                    if (net::sendRequest(request.get(), "", "") &&
                        net::readFile(request.get(), buffer, sizeof buffer, count))
                        body.assign(buffer, count);
                });
            }
        }
        for (const std::string &body : bodies)
            EXPECT_EQ(body, "desktop proxy");
    }
    EXPECT_EQ(proxy.requests().size(), 4u);
    EXPECT_TRUE(settingsHelpersEnd(folder));
}

// libproxy set up ahead of the first lookup, as the internet helper does while the program waits
// for its start-up timer: the settings helper runs before anything is asked, the first session's
// lookup takes that set-up instead of starting a second one, and it goes when that session goes.
// With a proxy variable set, nothing is set up ahead. Each case runs in a process of its own,
// where no session has set libproxy up yet.
TEST_F(DesktopProxyTest, SetUpAheadServesTheFirstSession)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RawServer proxy(answer(response("200 OK", "", "desktop proxy")));
    for (const bool variableSet : {false, true}) {
        SCOPED_TRACE(variableSet ? "proxy variable set" : "no proxy variable");
        const std::string url = variableSet ? proxy.url() + "/today.xml" : "http://rates.invalid/today.xml";
        EXPECT_EXIT(
            {
                const GnomeProxySettings desktop(manualProxy("http", proxy.port()));
                ScopedEnvironment variables;
                if (variableSet)
                    variables.set("http_proxy", proxy.url());
                net::prepareDesktopProxy();
                const int ahead = runningSettingsHelpers(desktop.folder());
                const bool nothingAsked = proxy.requests().empty();
                int whileOpen = -1;
                std::string body;
                {
                    const net::UniqueHandle session(net::openSession());
                    const net::UniqueHandle connection(net::connect(session.get(), "rates.invalid", 0, 0));
                    const net::UniqueHandle request(net::openRequest(
                        connection.get(), "GET", variableSet ? url : "/today.xml", "HTTP/1.1", 0, 0));
                    char buffer[64];
                    std::size_t count = 0;
                    if (net::sendRequest(request.get(), "", "") &&
                        net::readFile(request.get(), buffer, sizeof buffer, count))
                        body.assign(buffer, count);
                    whileOpen = runningSettingsHelpers(desktop.folder());
                }
                const bool ended = settingsHelpersEnd(desktop.folder());
                std::fprintf(stderr, "ahead %d, nothing asked %d, body %s, while open %d, ended %d\n", ahead,
                             nothingAsked, body.c_str(), whileOpen, ended);
                // libproxy runs its settings helper through a shell: a set-up may count two.
                const bool setUpAhead = variableSet ? ahead == 0 : ahead > 0;
                std::exit(setUpAhead && nothingAsked && body == "desktop proxy" && whileOpen == ahead && ended ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

// What of libproxy's answer reaches libcurl: the first entry libcurl can use, "direct://" and
// anything unusable meaning no proxy.
TEST(DesktopProxy, FirstUsableEntryOfLibproxysAnswerIsTaken)
{
    struct Case
    {
        std::vector<const char *> answer;
        std::string proxy;
    } const cases[] = {
        {{"direct://"}, ""},
        {{"http://proxy.example:3128"}, "http://proxy.example:3128"},
        {{"HTTP://user:secret@proxy.example:3128"}, "http://user:secret@proxy.example:3128"},
        {{"https://proxy.example:443"}, "https://proxy.example:443"},
        {{"socks://proxy.example:1080"}, "socks5h://proxy.example:1080"},
        {{"socks5://proxy.example:1080"}, "socks5h://proxy.example:1080"},
        {{"socks4://proxy.example:1080"}, "socks4://proxy.example:1080"},
        {{"direct://", "http://proxy.example:3128"}, ""},
        {{"ftp://proxy.example:21", "http://proxy.example:3128"}, "http://proxy.example:3128"},
        {{"rtsp://proxy.example:554"}, ""},
        {{"http://"}, ""},
        {{"no scheme at all"}, ""},
        {{}, ""},
    };
    for (const Case &c : cases) {
        std::vector<const char *> list = c.answer;
        list.push_back(nullptr);
        EXPECT_EQ(net::curlProxyOf(list.data()), c.proxy) << (c.answer.empty() ? "" : c.answer[0]);
    }
    EXPECT_EQ(net::curlProxyOf(nullptr), "");
}

} // namespace
