#pragma once

#include <zlib.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "NewsAddress.h"
#include "NewsError.h"

// One connection to a news server: its bytes, as lines, through TLS and
// compression once they are started. Knows nothing of NNTP's commands.
//
// Every wait (for the name, the connection, the handshake, a read or a
// write) ends after the timeout with a NewsError that says how long it
// waited; and reads and writes end once the server has sent too few bytes
// for too long (Options' low-speed limit), the time spent waiting for them
// alone counted. A stop requested through the stop token ends the wait at once with
// ScanCancelled. Memory stays within kMaxLine and a few blocks, whatever the
// server sends. Not copyable; used by one thread at a time, while the stop
// token may be triggered from any.
class NntpConnection {
public:
    static constexpr std::size_t kMaxLine = std::size_t{1} << 20;

    struct Options {
        std::chrono::seconds timeout{60};
        std::string extraCertificates;  // a PEM file of authorities trusted besides the system's; may be empty
        std::stop_token stop;
        // The low-speed limit: fewer than lowSpeedBytes received a second,
        // each second of lowSpeedTime spent waiting to read or write, fails.
        // 0 bytes: no limit.
        std::uint64_t lowSpeedBytes = 0;
        std::chrono::seconds lowSpeedTime{60};
    };

    NntpConnection(const NewsAddress& address, Options options);
    ~NntpConnection();
    NntpConnection(const NntpConnection&) = delete;
    NntpConnection& operator=(const NntpConnection&) = delete;

    // Looks up the name, connects, and for NewsAddress::Security::Tls makes
    // the TLS handshake. Throws NewsError, ScanCancelled.
    void Connect();

    // TLS on the connection as it stands, after the server agreed to STARTTLS.
    // The server's certificate must be valid for the host and signed by an
    // authority the system trusts (or one of extraCertificates).
    void StartTls();

    // Compression from here on both ways (RFC 8054), after the server agreed.
    void StartCompression();

    bool Encrypted() const noexcept { return tls_.has_value(); }

    // The next line the server sent, without its CRLF (or lone LF); valid until
    // the next call. Throws NewsError when the connection ends or stalls first,
    // or for a line longer than kMaxLine.
    std::string_view ReadLine();

    // Sends text: whole command lines, each ending in CRLF.
    void Send(std::string_view text);

    // "host:port", as messages name the server.
    const std::string& Server() const noexcept { return server_; }

    [[noreturn]] void Fail(const std::string& problem, NewsError::Hint hint = NewsError::Hint::None) const;

    // Closes the connection; waits no more. Never throws.
    void Close() noexcept;

private:
    using Completion = std::function<void(const boost::system::error_code&, std::size_t)>;

    boost::asio::ip::tcp::resolver::results_type Lookup();
    // Runs the operation that start begins, which calls its argument when it
    // completes, until then or the timeout; stalled says what did not happen,
    // followed by how long it waited ("the server sent nothing for"). A
    // metered wait (a read or a write) is held to the low-speed limit, and
    // bytes that it received are counted toward it.
    std::size_t Await(const std::function<void(Completion)>& start, std::string_view stalled, bool metered = false,
                      bool received = false);
    // Moves the low-speed limit's slots on to now, on the clock of metered
    // waits; sets tooSlow_ once the limit is crossed.
    void Meter(std::chrono::steady_clock::duration now);
    void Handshake();
    std::size_t ReadSome(char* into, std::size_t size);
    // Adds what the server sends next to the inbox.
    void Fill();
    void CloseSocket() noexcept;
    [[noreturn]] void FailOn(const boost::system::error_code& error);

    // Frees OpenSSL's state of the thread the connection ends on (its error
    // queue, its random generator) once everything below is gone: counts run
    // on pooled threads that outlive them and may end after OpenSSL's own
    // clean-up at exit, which then no longer frees it. Declared first, so it
    // goes last.
    struct ThreadStateRelease {
        ~ThreadStateRelease();
    } threadStateRelease_;
    NewsAddress address_;
    std::string server_;
    Options options_;
    boost::asio::io_context io_;
    boost::asio::steady_timer timer_{io_};
    boost::asio::ssl::context tlsContext_;
    std::optional<boost::asio::ip::tcp::socket> socket_;  // set while there is no TLS
    std::optional<boost::asio::ssl::stream<boost::asio::ip::tcp::socket>> tls_;
    bool timedOut_ = false;   // the last wait ran out of time
    bool tooSlow_ = false;    // the server stayed below the low-speed limit for its time
    bool cancelled_ = false;  // a stop was requested; every wait ends
    // The low-speed limit, on a clock that runs only during metered waits:
    // the time waited so far, the second being counted, the bytes received
    // in it, and since when every second has brought too few (none: the
    // last was fast enough).
    std::chrono::steady_clock::duration waited_{};
    std::chrono::steady_clock::duration slotStart_{};
    std::uint64_t slotBytes_ = 0;
    std::optional<std::chrono::steady_clock::duration> slowSince_;
    // The bytes received and not yet taken as lines: [begin_, end_) of inbox_,
    // of which [begin_, scanned_) holds no LF.
    std::vector<char> inbox_;
    std::size_t begin_ = 0;
    std::size_t scanned_ = 0;
    std::size_t end_ = 0;
    // Compression: the compressed bytes received and not yet inflated.
    bool compressed_ = false;
    bool inflateEnded_ = false;
    std::vector<char> raw_;
    z_stream inflate_{};
    z_stream deflate_{};
    std::optional<std::stop_callback<std::function<void()>>> onStop_;  // last: goes first
};
