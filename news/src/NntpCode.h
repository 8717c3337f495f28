#pragma once

// The reply codes a count meets, by the names their standards give them:
// RFC 3977 (NNTP), RFC 2980 (XHDR), RFC 4642 (STARTTLS), RFC 4643
// (AUTHINFO) and RFC 8054 (COMPRESS).
namespace NntpCode {

inline constexpr int CapabilityListFollows = 101;
inline constexpr int PostingAllowed = 200;
inline constexpr int PostingProhibited = 201;
inline constexpr int ConnectionClosing = 205;
inline constexpr int CompressionActive = 206;
inline constexpr int GroupSelected = 211;
inline constexpr int InformationFollows = 215;
inline constexpr int XhdrFollows = 221;
inline constexpr int OverviewFollows = 224;
inline constexpr int HeadersFollow = 225;
inline constexpr int AuthenticationAccepted = 281;
inline constexpr int PasswordRequired = 381;
inline constexpr int ContinueWithTls = 382;
inline constexpr int ServiceNotAvailable = 400;
inline constexpr int InternalFault = 403;
inline constexpr int NoSuchGroup = 411;
inline constexpr int NoCurrentArticle = 420;
inline constexpr int NoArticlesInRange = 423;
inline constexpr int AuthenticationRequired = 480;
inline constexpr int AuthenticationFailed = 481;
inline constexpr int AuthenticationOutOfSequence = 482;
inline constexpr int EncryptionRequired = 483;
inline constexpr int UnknownCommand = 500;
inline constexpr int SyntaxError = 501;
inline constexpr int CommandUnavailable = 502;
inline constexpr int FeatureNotSupported = 503;
inline constexpr int TlsCannotStart = 580;

}  // namespace NntpCode
