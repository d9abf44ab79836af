#pragma once
// CDDB disc look-up over HTTP (the "cddb query" and "cddb read" commands of
// the CDDB protocol, level 6), with a time-out on the connection and on the
// whole answer. Answers are parsed within the bytes received; every field is
// bounded.

#include "platform/cd/cd_device.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Results: 0 or one of these.
constexpr std::int32_t kCddbFailed = static_cast<std::int32_t>(0x80004005);     // no connection, HTTP error
constexpr std::int32_t kCddbTimedOut = static_cast<std::int32_t>(0x800705B4);   // no whole answer in time
constexpr std::int32_t kCddbBadAnswer = static_cast<std::int32_t>(0x8000FFFF);  // not a CDDB answer

// Longest text kept of a category, an artist or a title (a C field of 81).
constexpr std::size_t kCddbFieldChars = 80;
// Longest text kept of a disc's entry (a buffer of 3000 bytes).
constexpr std::size_t kCddbEntryBytes = 2999;
// Most of an HTTP answer that is kept; the rest is read and dropped.
constexpr std::size_t kCddbAnswerBytes = 64 * 1024;

struct CddbOptions {
    std::string server;  // host, or host:port
    std::string path = "/~cddb/cddb.cgi";
    std::string user;    // sent in the hello with this machine's name
    std::string agent = "program 1.0";
    long timeoutMs = 3000;
};

struct CddbMatch {
    std::string category;
    std::uint32_t discId = 0;
    bool exact = false;
    std::string artist;  // what comes before the first "/" of the title
    std::string title;   // the whole disc title ("artist / album")
};

std::uint32_t CddbDiscId(const CdToc& toc);
// "cddb query <id> <tracks> <offsets...> <seconds>"; empty for an unreadable toc.
std::string CddbQueryCommand(const CdToc& toc);

// A query answer: 0 with count 0 for no match, 0 with count >= 1 and the
// first match, or kCddbBadAnswer.
std::int32_t ParseCddbQueryAnswer(std::string_view answer, int& count, CddbMatch& first);
// A read answer: 0 with the entry's lines ("\n"-ended as received, at most
// kCddbEntryBytes), or kCddbBadAnswer.
std::int32_t ParseCddbReadAnswer(std::string_view answer, std::string& entry);

// The title after "TTITLE<index>=" in an entry, up to the end of its line,
// without the line's "\r"; "" when the key is missing. Only a title's first
// line is taken.
std::string CddbTrackTitle(std::string_view entry, int index);

// Both run the whole exchange on the calling thread, bounded by the time-out.
std::int32_t CddbQuery(const CddbOptions& options, const CdToc& toc, int& count, CddbMatch& first);
std::int32_t CddbRead(const CddbOptions& options, const CddbMatch& match, std::string& entry);

} // namespace platform
