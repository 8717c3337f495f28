#pragma once

#include <optional>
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

    // Selects group, logging in first when the server demands it; returns
    // its numbers as the server gives them, an empty group's as {0, 1, 0}, a
    // low mark of 0 as 1. listed: the server listed the group, so that its
    // saying there is none is a fault of its own.
    GroupStatus SelectGroup(std::string_view group, bool listed = false);

    // SelectGroup in two steps, so that other commands can follow GROUP
    // before its reply is read (RFC 3977 allows GROUP in a pipeline): sends
    // GROUP, then reads its reply. That gives nothing where the server
    // demands a login first: once the replies to the commands that followed
    // are read, AuthenticateOnDemand logs in, and GROUP is sent again.
    // GROUP is held until the next Send or read, so that the commands that
    // follow it go out with it, in one write.
    void SendGroup(std::string_view group);
    std::optional<GroupStatus> ReadGroupReply(std::string_view group, bool listed);
    // The server refuses to go on without credentials: asks for them and
    // logs in, or fails.
    void AuthenticateOnDemand();

    // Asks for the groups that wildmat matches (LIST ACTIVE wildmat), logging
    // in first when the server demands it; where the server refuses the
    // argument, for all its groups (LIST ACTIVE, or LIST from a server older
    // than RFC 3977), which the caller is to match itself. Returns once the
    // server has agreed: the lines of the list ("group high low status")
    // follow, to be read by ReadLine up to the line ".".
    void StartListing(std::string_view wildmat);

    // Starts compression where the server offers it; nothing otherwise.
    void CompressWhereOffered();

    // What the server said it can do; nothing (CapabilitiesKnown() false)
    // for a server older than RFC 3977.
    const NntpCapabilities& Capabilities() const noexcept { return capabilities_; }
    bool CapabilitiesKnown() const noexcept { return capabilitiesKnown_; }

    // Sends commands, with those held before them.
    void Send(std::string_view commands);
    // The next status line; its text is valid until the next call.
    NntpStatus ReadStatus();
    std::string_view ReadLine();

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
    // Sends command (a line with its CRLF) and reads the status of its
    // reply, logging in and sending it again where the server demands a
    // login first.
    NntpStatus Request(const std::string& command);

    const NewsAddress& address_;
    const NewsSettings& settings_;
    std::stop_token stop_;  // the count's, which a wait for credentials hears too
    NntpConnection connection_;
    NntpCapabilities capabilities_;
    bool capabilitiesKnown_ = false;  // false: the server does not know CAPABILITIES
    bool demanded_ = false;           // the server has refused to go on without credentials
    std::string statusText_;          // the text of the last status line
    std::string held_;                // commands not yet sent, to go out with the next ones
};
