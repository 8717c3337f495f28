// What a window relies on when it counts a group off its own thread: progress
// in articles, a stop that ends any wait at once, and credentials asked for
// through a callback. Against a small server on a thread of the test.

#include "NewsGroupSource.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <istream>
#include <string>
#include <thread>
#include <vector>

#include "NewsError.h"
#include "PeriodCounts.h"
#include "PeriodTally.h"
#include "TempDir.h"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// One connection as a script sees it: lines in, text out.
class Peer {
public:
    virtual ~Peer() = default;
    // Blocks until a whole line has come and returns it without its line end. It throws when the
    // client has gone, which is how a script in an endless loop comes to an end.
    virtual std::string ReadLine() = 0;
    virtual void Send(const std::string& text) = 0;
};

template <class Stream>
class StreamPeer final : public Peer {
public:
    // Holds a reference only, so the stream must outlive the peer.
    explicit StreamPeer(Stream& stream) : stream_(stream) {}
    std::string ReadLine() override
    {
        // May read beyond the line end when several commands arrive together. The surplus stays in
        // buffer_ for the next call, which is why the buffer is a member and not a local.
        asio::read_until(stream_, buffer_, "\r\n");
        std::istream in(&buffer_);
        std::string line;
        std::getline(in, line);
        // getline stops at the '\n' and drops it, which leaves the '\r' before it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }
    void Send(const std::string& text) override { asio::write(stream_, asio::buffer(text)); }

private:
    Stream& stream_;
    asio::streambuf buffer_;
};

// Serves one connection on loopback with script, over TLS with the test's
// certificate when tls; the connection ends when the script returns or the
// client goes.
class ScriptedServer {
public:
    // Port 0 lets the system choose a free one, so tests do not collide. The acceptor listens from
    // here on, so a client may connect before the thread has reached accept.
    ScriptedServer(std::function<void(Peer&)> script, const TempDir* tls = nullptr)
        : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
    {
        port_ = acceptor_.local_endpoint().port();
        // The script is copied into the thread, but tls is a bare pointer: its folder must outlive
        // this object.
        thread_ = std::thread([this, script, tls] {
            // An exception that left the thread's function would end the whole process, so the
            // read error of a departed client is caught here.
            try {
                tcp::socket socket = acceptor_.accept();
                accepted_ = true;
                if (tls) {
                    asio::ssl::context context(asio::ssl::context::tls_server);
                    context.use_certificate_chain_file((tls->path() / "cert.pem").string());
                    context.use_private_key_file((tls->path() / "key.pem").string(), asio::ssl::context::pem);
                    asio::ssl::stream<tcp::socket&> stream(socket, context);
                    stream.handshake(asio::ssl::stream_base::server);
                    StreamPeer<asio::ssl::stream<tcp::socket&>> peer(stream);
                    script(peer);
                } else {
                    StreamPeer<tcp::socket> peer(socket);
                    script(peer);
                }
            } catch (const std::exception&) {
                // The client went away: the script is over.
            }
        });
    }
    // When no client came, comes itself, so that the server's accept ends.
    ~ScriptedServer()
    {
        // Without a connection the thread would sit in accept and the join below would never
        // return. The error is taken as a code because a destructor must not throw.
        if (!accepted_) {
            boost::system::error_code ignored;
            asio::io_context io;
            tcp::socket client(io);
            client.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ignored);
        }
        // Waits for the script to finish, so a script that is held up must be released before the
        // server is destroyed.
        thread_.join();
    }

    std::uint16_t port() const { return port_; }

private:
    // Declared before the acceptor, which is built on it and has to be destroyed first.
    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
    // Written by the server's thread and read by the destructor on the test's thread, hence
    // atomic.
    std::atomic<bool> accepted_{false};
    std::thread thread_;
};

// A certificate for localhost, and the authority that signed it, made with
// openssl as a user would make them.
void MakeCertificate(const TempDir& dir)
{
    // Each command runs in a shell of its own, so the change of folder has to be repeated in front
    // of every one. The quotes keep a path with spaces whole.
    const std::string at = "cd '" + dir.path().string() + "' && ";
    // "-nodes" leaves the keys without a passphrase, so openssl does not stop to ask for one.
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // The order matters: the last command signs the request with the authority's key and reads the
    // extension file, all made by the commands before it. The certificate is for "localhost", the
    // host that Address puts into its addresses.
    const std::string commands[] = {
        "openssl req -x509" + ec + " -keyout ca.key -out ca.pem -days 2 -subj /CN=test-authority",
        "openssl req -new" + ec + " -keyout key.pem -out server.csr -subj /CN=localhost",
        "printf 'subjectAltName=DNS:localhost\\n' > server.ext",
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out cert.pem -days 2 "
        "-extfile server.ext",
    };
    for (const std::string& command : commands)
        ASSERT_EQ(std::system((at + command + " > /dev/null 2>&1").c_str()), 0) << command;
}

// Large enough that the progress test can expect a first report from before the end.
constexpr int kArticles = 12000;

// Greets, lists HDR, selects a group of kArticles articles and answers HDR
// Date ranges; waitBeforeHeaders is called before each HDR reply.
void ServeGroup(Peer& peer, const std::function<void()>& waitBeforeHeaders = [] {})
{
    peer.Send("200 ready\r\n");
    for (;;) {
        // A command not listed below, such as QUIT, ends the script and with it the connection.
        const std::string command = peer.ReadLine();
        if (command == "CAPABILITIES") {
            peer.Send("101 caps\r\nVERSION 2\r\nREADER\r\nHDR\r\n.\r\n");
        } else if (command.rfind("GROUP ", 0) == 0) {
            peer.Send("211 " + std::to_string(kArticles) + " 1 " + std::to_string(kArticles) + " test.group\r\n");
        } else if (command.rfind("HDR Date ", 0) == 0) {
            waitBeforeHeaders();
            // "HDR Date " is nine characters long, so "HDR Date 1-5000" leaves "1-5000".
            const std::string range = command.substr(9);
            const int first = std::stoi(range.substr(0, range.find('-')));
            // The end is capped at the last article: "10001-15000" is answered up to 12000. A lone
            // number works too, since npos + 1 wraps round to 0 and the whole text is read again:
            // "7" gives 7 for both ends.
            const int last = std::min(kArticles, std::stoi(range.substr(range.find('-') + 1)));
            std::string reply = "225 follows\r\n";
            for (int n = first; n <= last; ++n)
                reply += std::to_string(n) + " Fri, 06 Apr 2001 10:00:00 +0100\r\n";
            peer.Send(reply + ".\r\n");
        } else {
            return;
        }
    }
}

NewsAddress Address(std::uint16_t port, const char* scheme = "news")
{
    return ParseNewsAddress(std::string(scheme) + "://localhost:" + std::to_string(port) + "/test.group");
}

TEST(NewsGroupSource, ReportsProgressInArticles)
{
    ScriptedServer server([](Peer& peer) { ServeGroup(peer); });
    std::vector<ScanProgress> seen;
    ScanControl control;
    control.progress = [&](const ScanProgress& progress) { seen.push_back(progress); };
    PeriodTally count(MakeDateKeys("Fri, 06 Apr 2001"));
    NewsGroupSource group(Address(server.port()), NewsSettings{});
    const SourceNotes notes = group.Scan(count, control);
    // Asked for after Scan, which is what fills the tally.
    const NewsGroupSource::Tally tally = group.Counted();
    EXPECT_EQ(notes.withoutDate, 0);
    // All articles carry the same date, which is the day being counted, so the total is the whole
    // group.
    EXPECT_EQ(count.total, kArticles);
    EXPECT_EQ(tally.articles, kArticles);
    ASSERT_GE(seen.size(), 2u);
    for (const ScanProgress& progress : seen) {
        EXPECT_EQ(progress.total, kArticles);
        EXPECT_LE(progress.done, kArticles);
        EXPECT_EQ(progress.unit, ScanProgress::Unit::Articles);
    }
    // A report must come while articles are still outstanding, not just once at the end.
    EXPECT_LT(seen.front().done, kArticles);
}

TEST(NewsGroupSource, AStopEndsTheCountFromTheProgressReport)
{
    ScriptedServer server([](Peer& peer) { ServeGroup(peer); });
    std::stop_source stop;
    ScanControl control;
    control.stop = stop.get_token();
    // The stop comes from inside the callback, on the counting side itself, and must still surface
    // as ScanCancelled.
    control.progress = [&](const ScanProgress&) { stop.request_stop(); };
    PeriodTally count(MakeDateKeys("Fri, 06 Apr 2001"));
    EXPECT_THROW(NewsGroupSource(Address(server.port()), NewsSettings{}).Scan(count, control), ScanCancelled);
}

TEST(NewsGroupSource, AStopEndsAWaitForAStalledServerAtOnce)
{
    // stalling tells the window that the server has been asked for headers, and release lets the
    // script go on afterwards. Both are declared before the server, so they still exist while its
    // thread runs.
    std::promise<void> stalling;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    ScriptedServer server([&](Peer& peer) {
        ServeGroup(peer, [&] {
            // A promise can be fulfilled only once, and a second set_value would throw, so only
            // the first request signals.
            if (first.exchange(false))
                stalling.set_value();
            released.wait();
        });
    });
    std::stop_source stop;
    ScanControl control;
    control.stop = stop.get_token();
    NewsSettings settings;
    // Ten minutes, far beyond the 60 seconds allowed below, so an early end can come only from the
    // stop and not from the timeout.
    settings.timeout = std::chrono::seconds(600);
    // The window's Cancel, while the count waits for the server's reply.
    std::thread window([&] {
        stalling.get_future().wait();
        // Gives the client time to settle into its wait for the reply, the state this test is
        // about.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    PeriodTally count(MakeDateKeys("Fri, 06 Apr 2001"));
    EXPECT_THROW(NewsGroupSource(Address(server.port()), settings).Scan(count, control), ScanCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    window.join();
    // Has to come before the server is destroyed: its destructor joins the script's thread, which
    // would otherwise wait on released for ever.
    release.set_value();
}

TEST(NewsGroupSource, AsksForCredentialsAsTheServerNeedsThem)
{
    // Declared before the server, whose thread reads the certificate and key from this folder.
    TempDir tls;
    MakeCertificate(tls);
    ScriptedServer server(
        [](Peer& peer) {
            peer.Send("200 ready\r\n");
            bool authenticated = false;
            for (;;) {
                const std::string command = peer.ReadLine();
                if (command == "CAPABILITIES") {
                    peer.Send("101 caps\r\nVERSION 2\r\nREADER\r\nAUTHINFO USER\r\nOVER\r\n.\r\n");
                } else if (command == "AUTHINFO USER ann") {
                    peer.Send("381 password\r\n");
                } else if (command.rfind("AUTHINFO PASS ", 0) == 0) {
                    authenticated = command == "AUTHINFO PASS right";
                    peer.Send(authenticated ? "281 welcome\r\n" : "481 no\r\n");
                } else if (command.rfind("GROUP ", 0) == 0) {
                    // Answering 480 to GROUP is what makes the client ask for credentials. After a
                    // login it has to send GROUP again to get the 211.
                    peer.Send(authenticated ? "211 1 1 1 test.group\r\n" : "480 who are you?\r\n");
                } else if (command.rfind("OVER ", 0) == 0) {
                    // The fields are separated by tabs, with the date in fourth place after
                    // number, subject and sender.
                    peer.Send("224 follows\r\n1\ts\tf\tFri, 06 Apr 2001 10:00:00 +0100\t<1@x>\t\t1\t1\r\n.\r\n");
                } else {
                    return;
                }
            }
        },
        &tls);
    std::vector<NewsCredentialRequest> requests;
    NewsSettings settings;
    // The test's own authority is not among the system's, so without this the client could not
    // verify the server's certificate.
    settings.extraCertificates = (tls.path() / "ca.pem").string();
    settings.credentials = [&](const NewsCredentialRequest& request) -> std::optional<NewsCredentials> {
        requests.push_back(request);
        // An answer of nullopt here must not end the count: the client goes on without a login
        // until the server demands one.
        if (!request.demanded)
            return std::nullopt;  // nothing typed in advance
        // The first demanded answer is wrong on purpose. The 481 it earns must lead to another
        // request with rejected set, and that one gets the right password.
        return NewsCredentials{"ann", request.rejected ? "right" : "wrong"};
    };
    PeriodTally count(MakeDateKeys("Fri, 06 Apr 2001"));
    NewsGroupSource(Address(server.port(), "nntps"), settings).Scan(count, {});
    EXPECT_EQ(count.total, 1);
    // One request in advance, one after the 480 and one after the 481, in that order.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[0].demanded);
    EXPECT_TRUE(requests[1].demanded && !requests[1].rejected);
    EXPECT_TRUE(requests[2].demanded && requests[2].rejected);
    EXPECT_EQ(requests[2].host, "localhost");
    // The request carries the port along with the host, so credentials can be told apart for two
    // servers on one machine.
    EXPECT_EQ(requests[2].server, "localhost:" + std::to_string(server.port()));
}

}  // namespace
