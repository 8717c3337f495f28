/*
 * Puts blocking, line-wise calls over asio's asynchronous ones. Connecting, the TLS handshake,
 * reads and writes go through Await, which starts one operation, runs the connection's own
 * io_context until it is over, and turns the outcome into a return or an exception. Received bytes
 * pass from ReadSome through Fill, which inflates them once compression is on, into inbox_, where
 * ReadLine cuts them into lines. Connect has to come first; StartTls and StartCompression then
 * change the layers under Send and ReadLine. A stop request is posted to the same io_context, so
 * it closes the socket on the thread that waits.
 */
#include "NntpConnection.h"

#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/write.hpp>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstring>
#include <thread>

#include "DateLineScan.h"
#include "HandOff.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// What one read takes from the socket.
constexpr std::size_t kChunk = 64 * 1024;

// Gives "1 second" but "60 seconds", to end the messages about waits and limits.
std::string Seconds(std::chrono::seconds time)
{
    const auto count = time.count();
    return std::to_string(count) + (count == 1 ? " second" : " seconds");
}

asio::ssl::context MakeTlsContext(const std::string& extraCertificates, const std::string& server)
{
    asio::ssl::context context(asio::ssl::context::tls_client);
    context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_compression |
                        asio::ssl::context::no_sslv2 | asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                        asio::ssl::context::no_tlsv1_1);
    boost::system::error_code error;
    // A failure here is not reported: without the system's authorities, only those of
    // extraCertificates can vouch for the server, and with none at all the handshake's
    // verification fails.
    context.set_default_verify_paths(error);
    if (!extraCertificates.empty()) {
        context.load_verify_file(extraCertificates, error);
        if (error)
            throw NewsError(server, "cannot read the certificates of " + extraCertificates);
    }
    // This checks the chain of signatures alone; which host the certificate must name is set for
    // each stream in Handshake.
    context.set_verify_mode(asio::ssl::verify_peer);
    return context;
}

}  // namespace

// The inbox has 1 MiB + 128 KiB. ReadLine calls Fill with at most kMaxLine unread bytes, so after
// Fill has moved them to the front at least two chunks are free. MakeTlsContext reads options_ and
// server_, which are declared, and so initialized, before tlsContext_.
NntpConnection::NntpConnection(const NewsAddress& address, Options options)
    : address_(address), server_(address.Server()), options_(std::move(options)),
      tlsContext_(MakeTlsContext(options_.extraCertificates, server_)), inbox_(kMaxLine + 2 * kChunk)
{
    // The callback runs on the thread that requests the stop, so it only posts. The flag and the
    // socket are touched by whichever thread runs io_, and closing the socket makes the pending
    // operation complete with an error, which ends Await's run.
    onStop_.emplace(options_.stop, std::function<void()>([this] {
                        asio::post(io_, [this] {
                            cancelled_ = true;
                            CloseSocket();
                        });
                    }));
}

NntpConnection::ThreadStateRelease::~ThreadStateRelease()
{
    // OpenSSL makes the state anew on the thread's next use.
    OPENSSL_thread_stop();
}

NntpConnection::~NntpConnection()
{
    // Goes first: destroying a stop_callback waits for a call in progress on another thread, so
    // nothing can be posted to io_ once the rest is being taken down.
    onStop_.reset();
    Close();
    // Set once both zlib streams are initialized, so it tells whether there is anything to free.
    if (compressed_) {
        ::inflateEnd(&inflate_);
        ::deflateEnd(&deflate_);
    }
}

void NntpConnection::Fail(const std::string& problem, NewsError::Hint hint) const
{
    throw NewsError(server_, problem, hint);
}

// At most one of tls_ and socket_ is set, since Handshake moves the socket into the stream.
// Pending operations complete with an error, which Await relies on to end a wait early. No TLS
// closing message is sent.
void NntpConnection::CloseSocket() noexcept
{
    boost::system::error_code ignored;
    if (tls_)
        tls_->lowest_layer().close(ignored);
    else if (socket_)
        socket_->close(ignored);
}

void NntpConnection::Close() noexcept
{
    CloseSocket();
}

// Closes each one-second slot that has ended by now. With lowSpeedTime at 3 s and slots 0, 1 and 2
// all short of bytes, slowSince_ becomes 0 at the first; after the third slotStart_ is 3, and 3 -
// 0 reaches the limit. One slot with enough bytes starts the count over.
void NntpConnection::Meter(std::chrono::steady_clock::duration now)
{
    constexpr auto kSlot = std::chrono::seconds(1);
    while (now >= slotStart_ + kSlot) {
        if (slotBytes_ >= options_.lowSpeedBytes)
            slowSince_.reset();
        else if (!slowSince_)
            slowSince_ = slotStart_;
        // A long silence closes several slots in one call: the first keeps the bytes counted so
        // far, the others count as empty.
        slotStart_ += kSlot;
        slotBytes_ = 0;
        if (slowSince_ && slotStart_ - *slowSince_ >= options_.lowSpeedTime)
            tooSlow_ = true;
    }
}

// Both the operation's handler and the timer's refer to locals of this function. That works
// because run() returns only when neither is outstanding.
std::size_t NntpConnection::Await(const std::function<void(Completion)>& start, std::string_view stalled,
                                  bool metered, bool received)
{
    using Clock = std::chrono::steady_clock;
    // A stop requested between two waits has only queued its handler, as nothing was running io_;
    // checking the token keeps a new operation from starting.
    if (cancelled_ || options_.stop.stop_requested())
        throw ScanCancelled();
    metered = metered && options_.lowSpeedBytes > 0;
    boost::system::error_code result;
    std::size_t transferred = 0;
    timedOut_ = false;
    const Clock::time_point began = Clock::now();
    const Clock::time_point deadline = began + options_.timeout;
    // The timer's handler computes the metered clock from this start value; waited_ itself is
    // moved on once, when the operation has ended.
    const Clock::duration waitedBefore = waited_;
    // The timer ends the wait at its deadline, and while the wait is
    // metered wakes at the end of each second of it to see that the server
    // keeps up.
    bool completed = false;
    std::function<void(const boost::system::error_code&)> onTimer = [&](const boost::system::error_code& error) {
        // The wait may end while this is already on its way.
        if (error || completed)
            return;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            timedOut_ = true;
            // Closing makes the operation complete with an error; its handler then runs and leaves
            // run() with no more work.
            CloseSocket();
            return;
        }
        Meter(waitedBefore + (now - began));
        if (tooSlow_) {
            CloseSocket();
            return;
        }
        // Meter has just moved slotStart_ on, so this is the end of the second now running.
        timer_.expires_at(std::min(deadline, began + (slotStart_ + std::chrono::seconds(1) - waitedBefore)));
        timer_.async_wait(onTimer);
    };
    // Translates the end of the slot from the metered clock to real time: with 2.3 s waited before
    // and slotStart_ at 2 s, the first wake comes 0.7 s after began.
    timer_.expires_at(metered ? std::min(deadline, began + (slotStart_ + std::chrono::seconds(1) - waitedBefore))
                              : deadline);
    timer_.async_wait(onTimer);
    start([&](const boost::system::error_code& error, std::size_t n) {
        completed = true;
        result = error;
        transferred = n;
        // Without this, run() would go on until the timer expired, long after the operation was
        // done.
        timer_.cancel();
    });
    // The previous run() left io_ stopped when it ran out of work, and a stopped context would
    // return from run() at once.
    io_.restart();
    io_.run();
    // Cancellation, timeout and the low-speed limit each close the socket, which also leaves an
    // error in result. They are looked at before it, so that the message tells the cause and not
    // the aborted operation.
    if (cancelled_)
        throw ScanCancelled();
    if (timedOut_)
        Fail(std::string(stalled) + " " + Seconds(options_.timeout));
    if (metered && !tooSlow_) {
        waited_ = waitedBefore + (Clock::now() - began);
        // Ended seconds are closed before the new bytes are added, so the bytes count for the
        // second in which they arrived.
        Meter(waited_);
        if (received)
            slotBytes_ += transferred;
    }
    if (tooSlow_)
        Fail("the server sent fewer than " + std::to_string(options_.lowSpeedBytes) + " bytes a second for " +
             Seconds(options_.lowSpeedTime));
    // Connect and Handshake report no error here: they pass an empty one to done and keep their
    // own, to word it themselves.
    if (result)
        FailOn(result);
    return transferred;
}

void NntpConnection::FailOn(const boost::system::error_code& error)
{
    // These are the ways a peer's going away shows itself; stream_truncated is a TCP end without
    // TLS's own closing message.
    if (error == asio::error::eof || error == asio::ssl::error::stream_truncated ||
        error == asio::error::connection_reset || error == asio::error::broken_pipe)
        Fail("closed the connection before it finished its reply");
    Fail(error.message());
}

tcp::resolver::results_type NntpConnection::Lookup()
{
    // getaddrinfo cannot be interrupted, and asio's own lookup waits for it
    // even when cancelled: the lookup runs on a thread of its own, which is
    // left to finish alone when the count gives up on it.
    struct Outcome {
        int error = 0;
        addrinfo* found = nullptr;
    };
    // Shared with the thread, so it outlives whichever of the two is done first.
    auto lookup = std::make_shared<HandOff<Outcome>>();
    // Host and port are copied into the thread and this is not captured, because the connection
    // may be gone before getaddrinfo returns.
    std::thread([lookup, host = address_.host, port = std::to_string(address_.port)] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_ADDRCONFIG;
        Outcome outcome;
        outcome.error = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &outcome.found);
        // Where Give returns false the list is freed here; otherwise it belongs to the waiting
        // side, which frees it through found.
        if (!lookup->Give(outcome) && outcome.found)
            ::freeaddrinfo(outcome.found);
    }).detach();

    const std::optional<Outcome> outcome = lookup->Wait(options_.stop, options_.timeout);
    if (!outcome) {
        if (options_.stop.stop_requested())
            throw ScanCancelled();
        Fail("the name was not looked up within " + Seconds(options_.timeout));
    }
    // A unique_ptr that holds null does not call its deleter, so a failed lookup without a list is
    // fine.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> found(outcome->found, ::freeaddrinfo);
    if (outcome->error == EAI_NONAME || outcome->error == EAI_NODATA || outcome->error == EAI_FAIL)
        Fail("the name does not resolve");
    if (outcome->error != 0)
        Fail(std::string("the name could not be looked up (") + ::gai_strerror(outcome->error) + ")");
    std::vector<tcp::endpoint> endpoints;
    for (const addrinfo* entry = found.get(); entry; entry = entry->ai_next) {
        // A tcp::endpoint has room for an IPv4 or an IPv6 address; the test keeps the copy of
        // ai_addrlen bytes within it.
        if (entry->ai_family == AF_INET || entry->ai_family == AF_INET6) {
            tcp::endpoint endpoint;
            std::memcpy(endpoint.data(), entry->ai_addr, entry->ai_addrlen);
            endpoints.push_back(endpoint);
        }
    }
    if (endpoints.empty())
        Fail("the name does not resolve");
    return tcp::resolver::results_type::create(endpoints.begin(), endpoints.end(), address_.host,
                                                std::to_string(address_.port));
}

void NntpConnection::Connect()
{
    const tcp::resolver::results_type endpoints = Lookup();
    socket_.emplace(io_);
    boost::system::error_code connected;
    // async_connect tries the endpoints in turn until one accepts, all within a single timeout; if
    // none does, the error is that of the last one tried.
    Await(
        [&](Completion done) {
            asio::async_connect(*socket_, endpoints,
                                [&, done](const boost::system::error_code& error, const tcp::endpoint&) {
                                    connected = error;
                                    done({}, 0);
                                });
        },
        "the server did not accept the connection within");
    if (connected == asio::error::connection_refused)
        Fail("the connection was refused");
    if (connected == asio::error::host_unreachable || connected == asio::error::network_unreachable)
        Fail("the server cannot be reached (" + connected.message() + ")");
    if (connected)
        Fail("could not connect (" + connected.message() + ")");
    // Commands are short, and Nagle's algorithm could hold one back until the server acknowledged
    // the one before.
    socket_->set_option(tcp::no_delay(true));
    if (address_.security == NewsAddress::Security::Tls)
        Handshake();
}

void NntpConnection::StartTls()
{
    // Whatever came before the handshake came in the clear and may have been
    // put there by someone else: it must not be read as the server's.
    if (begin_ != end_)
        Fail("sent more after agreeing to start TLS");
    Handshake();
}

void NntpConnection::Handshake()
{
    // The stream takes over the socket. socket_ is emptied at once, since the other methods choose
    // the layer by whether tls_ is set.
    tls_.emplace(std::move(*socket_), tlsContext_);
    socket_.reset();
    SSL* ssl = tls_->native_handle();
    boost::system::error_code notAnAddress;
    asio::ip::make_address(address_.host, notAnAddress);
    // A host that does not parse as an IP address is a name: it is sent as SNI, which carries
    // names only, and the certificate must match it. For a literal address the certificate must
    // list that address instead.
    if (notAnAddress) {
        SSL_set_tlsext_host_name(ssl, address_.host.c_str());
        // A wildcard must be the whole label: "*" counts, "n*" does not.
        SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        SSL_set1_host(ssl, address_.host.c_str());
    } else {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), address_.host.c_str());
    }
    boost::system::error_code shaken;
    Await(
        [&](Completion done) {
            tls_->async_handshake(asio::ssl::stream_base::client, [&, done](const boost::system::error_code& error) {
                shaken = error;
                done({}, 0);
            });
        },
        "the TLS handshake did not end within");
    // Asked before shaken, because a rejected certificate also fails the handshake, with a vaguer
    // message. A handshake that broke off before verification leaves X509_V_OK here and falls
    // through to the tests below.
    const long verified = SSL_get_verify_result(ssl);
    if (verified != X509_V_OK)
        Fail(std::string("the server's certificate is not trusted (") + X509_verify_cert_error_string(verified) + ")");
    if (shaken == asio::error::eof || shaken == asio::ssl::error::stream_truncated ||
        shaken == asio::error::connection_reset)
        Fail("closed the connection during the TLS handshake");
    if (shaken)
        Fail("the TLS handshake failed (" + shaken.message() + ")");
}

void NntpConnection::StartCompression()
{
    // Negative window bits select raw deflate, without zlib's header and checksum, as RFC 8054
    // wants it.
    if (::inflateInit2(&inflate_, -MAX_WBITS) != Z_OK)
        Fail("cannot start decompressing");
    if (::deflateInit2(&deflate_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        ::inflateEnd(&inflate_);
        Fail("cannot start compressing");
    }
    compressed_ = true;
    // What the server sent after its agreement is compressed already.
    raw_.assign(inbox_.begin() + static_cast<std::ptrdiff_t>(begin_), inbox_.begin() + static_cast<std::ptrdiff_t>(end_));
    raw_.reserve(kChunk);
    begin_ = scanned_ = end_ = 0;
    // Taken after reserve, which may move the buffer. Fill first inflates these bytes and reads
    // from the socket when they are used up.
    inflate_.next_in = reinterpret_cast<Bytef*>(raw_.data());
    inflate_.avail_in = static_cast<uInt>(raw_.size());
}

// Returns at least one byte or throws, since the end of the stream comes as an error.
std::size_t NntpConnection::ReadSome(char* into, std::size_t size)
{
    // A server that writes a reply in pieces (a status line, then its lines)
    // with Nagle's algorithm waits for our ACK before the second piece, and
    // Linux delays that ACK by 40 ms while we have nothing to send: a
    // command of a few lines took 40 ms instead of 0.1 ms on loopback, each
    // of hundreds of groups' checks. The option lapses, so it is set anew.
    const int quickAck = 1;
    ::setsockopt((tls_ ? tls_->next_layer() : *socket_).native_handle(), IPPROTO_TCP, TCP_QUICKACK, &quickAck,
                 sizeof quickAck);
    return Await(
        [&](Completion done) {
            if (tls_)
                tls_->async_read_some(asio::buffer(into, size), done);
            else
                socket_->async_read_some(asio::buffer(into, size), done);
        },
        "the server sent nothing for", true, true);
}

void NntpConnection::Fill()
{
    // Moves the unread bytes to the front when less than a chunk is free at the end. This is why a
    // line from ReadLine is valid only until the next call.
    if (inbox_.size() - end_ < kChunk) {
        std::memmove(inbox_.data(), inbox_.data() + begin_, end_ - begin_);
        scanned_ -= begin_;
        end_ -= begin_;
        begin_ = 0;
    }
    char* const into = inbox_.data() + end_;
    const std::size_t room = inbox_.size() - end_;
    if (!compressed_) {
        end_ += ReadSome(into, room);
        return;
    }
    for (;;) {
        // Text that came out together with the end of the stream has been returned already; the
        // failure comes when more is asked for.
        if (inflateEnded_)
            Fail("closed the connection before it finished its reply");
        inflate_.next_out = reinterpret_cast<Bytef*>(into);
        inflate_.avail_out = static_cast<uInt>(room);
        const int status = inflate_.avail_in > 0 ? ::inflate(&inflate_, Z_NO_FLUSH) : Z_BUF_ERROR;
        const std::size_t produced = room - inflate_.avail_out;
        end_ += produced;
        if (status == Z_STREAM_END)
            inflateEnded_ = true;
        else if (status != Z_OK && status != Z_BUF_ERROR)
            Fail("sent damaged compressed data");
        if (produced > 0)
            return;
        if (inflate_.avail_in == 0) {
            // Refilled only once inflate has taken all of raw_, so no compressed byte is
            // overwritten before its use.
            raw_.resize(kChunk);
            const std::size_t got = ReadSome(raw_.data(), raw_.size());
            inflate_.next_in = reinterpret_cast<Bytef*>(raw_.data());
            inflate_.avail_in = static_cast<uInt>(got);
        }
    }
}

std::string_view NntpConnection::ReadLine()
{
    for (;;) {
        // Starts at scanned_, so a long line that arrives in many pieces is not searched again
        // from its beginning.
        if (const void* found = std::memchr(inbox_.data() + scanned_, '\n', end_ - scanned_)) {
            const std::size_t newline = static_cast<std::size_t>(static_cast<const char*>(found) - inbox_.data());
            std::size_t lineEnd = newline;
            // The first test keeps an empty line from looking at a byte of the line before. With
            // "\r\n" at 10, newline is 11, lineEnd drops to 10, the line is empty and begin_
            // becomes 12.
            if (lineEnd > begin_ && inbox_[lineEnd - 1] == '\r')
                --lineEnd;
            const std::string_view line(inbox_.data() + begin_, lineEnd - begin_);
            begin_ = scanned_ = newline + 1;
            return line;
        }
        scanned_ = end_;
        // Tested before each Fill, this bounds the unread bytes and so guarantees Fill its room.
        if (end_ - begin_ > kMaxLine)
            Fail("sent a line longer than " + std::to_string(kMaxLine >> 20) + " MiB");
        Fill();
    }
}

void NntpConnection::Send(std::string_view text)
{
    std::string deflated;
    if (compressed_) {
        // zlib declares next_in without const, but deflate only reads from it.
        deflate_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        deflate_.avail_in = static_cast<uInt>(text.size());
        do {
            char block[4096];
            deflate_.next_out = reinterpret_cast<Bytef*>(block);
            deflate_.avail_out = sizeof block;
            // Z_SYNC_FLUSH brings out all of the input, so the server can decode the command
            // without waiting for the next. A full block means that more may be pending: 5000
            // compressed bytes take one round of 4096 and one of 904.
            if (::deflate(&deflate_, Z_SYNC_FLUSH) == Z_STREAM_ERROR)
                Fail("cannot compress a command");
            deflated.append(block, sizeof block - deflate_.avail_out);
        } while (deflate_.avail_out == 0);
        // The view now refers to deflated, which lives until Await has finished the write.
        text = deflated;
    }
    Await(
        [&](Completion done) {
            if (tls_)
                asio::async_write(*tls_, asio::buffer(text.data(), text.size()), done);
            else
                asio::async_write(*socket_, asio::buffer(text.data(), text.size()), done);
        },
        "the server took no command for", true);
}
