#pragma once

#include <stop_token>
#include <string>
#include <string_view>

#include "NewsAddress.h"
#include "NewsError.h"
#include "NewsGroupSource.h"
#include "NntpConnection.h"
#include "NntpReply.h"

// A reader's session with a news server, up to a selected group: the
// greeting, CAPABILITIES, MODE READER, STARTTLS where the address allows it,
// AUTHINFO USER/PASS over TLS when the server offers or demands it, GROUP,
// and COMPRESS DEFLATE where offered. What is asked once the group is
// selected (the overview) is left to others, through Send, ReadStatus and
// ReadLine. Every reply that does not fit ends the session with NewsError.
class NntpSession {
public:
    // Nothing is sent before Open. settings must outlive the session.
    NntpSession(const NewsAddress& address, const NewsSettings& settings, std::stop_token stop);

    // Connects, reads the greeting and the capabilities, and makes the
    // connection as secure as the address asks and the server allows; logs
    // in where the server offers AUTHINFO and credentials are given.
    void Open();

    // Selects the group of the address, logging in first when the server
    // demands it; returns its numbers as the server gives them, an empty
    // group's as {0, 1, 0}, a low mark of 0 as 1.
    GroupStatus SelectGroup();

    // Starts compression where the server offers it; nothing otherwise.
    void CompressWhereOffered();

    // What the server said it can do; nothing (CapabilitiesKnown() false)
    // for a server older than RFC 3977.
    const NntpCapabilities& Capabilities() const noexcept { return capabilities_; }
    bool CapabilitiesKnown() const noexcept { return capabilitiesKnown_; }

    void Send(std::string_view commands) { connection_.Send(commands); }
    // The next status line; its text is valid until the next call.
    NntpStatus ReadStatus();
    std::string_view ReadLine() { return connection_.ReadLine(); }

    [[noreturn]] void Fail(const std::string& problem, NewsError::Hint hint = NewsError::Hint::None) const
    {
        connection_.Fail(problem, hint);
    }
    // Fails with the reply to a command that does not fit it: "answered
    // GROUP with 500 what?".
    [[noreturn]] void Unexpected(std::string_view command, const NntpStatus& status) const;

    // Says goodbye and closes the connection. Never throws.
    void Close() noexcept;

private:
    void AskCapabilities();
    void ModeReader();
    void StartTls();
    std::optional<NewsCredentials> Ask(bool demanded, bool rejected);
    void Authenticate(NewsCredentials credentials);
    // The server refuses to go on without credentials.
    void AuthenticateOnDemand();

    const NewsAddress& address_;
    const NewsSettings& settings_;
    std::stop_token stop_;  // the count's, which a wait for credentials hears too
    NntpConnection connection_;
    NntpCapabilities capabilities_;
    bool capabilitiesKnown_ = false;  // false: the server does not know CAPABILITIES
    bool demanded_ = false;           // the server has refused to go on without credentials
    std::string statusText_;          // the text of the last status line
};
