/*
 * Computes a disc's CDDB id from its table of contents, sends CDDB commands to a server as HTTP
 * requests through libcurl, and parses the text that comes back. CddbQuery and CddbRead follow the
 * same path: build a command, let Exchange fetch the body, hand the body to the matching parser. A
 * read needs the category and id that an earlier query put into its match. The parsers and the id
 * calculation need no network, and the one piece of shared state is the flag guarding libcurl's
 * global set-up.
 */
#include "platform/cd/cddb.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// CDDB counts sectors from the start of the disc, two seconds before LSN 0.
constexpr std::int32_t kLeadInFrames = 150;

int DigitSum(int n)
{
    // Takes digits from the right, so 127 gives 7 + 2 + 1 = 10; zero gives 0.
    int sum = 0;
    for (; n > 0; n /= 10)
        sum += n % 10;
    return sum;
}

// One line of an answer, without its "\n" and without a "\r" before it.
std::vector<std::string_view> Lines(std::string_view text)
{
    // The views point into the caller's text, which must outlive them. A final "\n" adds no empty
    // line, because the loop stops once nothing is left.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The status code that starts an answer: three digits, then a blank or the
// end of the line; -1 otherwise.
int StatusCode(std::string_view line)
{
    if (line.size() < 3)
        return -1;
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return -1;
        code = code * 10 + (line[i] - '0');
    }
    // A fourth digit would make this a different number, so "2100" is refused instead of being
    // read as 210.
    if (line.size() > 3 && line[3] != ' ')
        return -1;
    return code;
}

// At most kCddbFieldChars bytes, never ending inside a UTF-8 sequence.
std::string Bounded(std::string_view text)
{
    if (text.size() <= kCddbFieldChars)
        return std::string(text);
    std::size_t size = kCddbFieldChars;
    // text[size] is the first byte to be dropped. If it is a UTF-8 continuation byte, the cut
    // would split a character, so the cut moves back to that character's first byte. A three-byte
    // character at bytes 79 to 81 leaves 79 bytes.
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
        --size;
    return std::string(text.substr(0, size));
}

// "category discid title"
bool ParseMatch(std::string_view line, bool exact, CddbMatch& match)
{
    const auto first = line.find(' ');
    if (first == 0 || first == std::string_view::npos)
        return false;
    std::string_view rest = line.substr(first + 1);
    const auto second = rest.find(' ');
    const std::string_view id = rest.substr(0, second);
    // Eight hex digits fill 32 bits exactly, so the shift-and-add below cannot overflow.
    if (id.empty() || id.size() > 8)
        return false;
    std::uint32_t discId = 0;
    for (char c : id) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        discId = discId * 16 + static_cast<std::uint32_t>(digit);
    }
    // The match is written only after the category and id have passed, so a refused line leaves
    // the caller's match as it was.
    match = CddbMatch {};
    match.category = Bounded(line.substr(0, first));
    match.discId = discId;
    match.exact = exact;
    // The title is optional: a line that ends after the id still counts as a match, with an empty
    // title.
    match.title = Bounded(second == std::string_view::npos ? std::string_view() : rest.substr(second + 1));
    std::string_view artist = match.title;
    const auto slash = artist.find('/');
    // "Artist / Album" gives "Artist " here, and the loop below removes the blank. Without a slash
    // the artist stays empty. The search runs on the shortened title, so a slash beyond the limit
    // is not found.
    artist = slash == std::string_view::npos ? std::string_view() : artist.substr(0, slash);
    while (!artist.empty() && artist.back() == ' ')
        artist.remove_suffix(1);
    match.artist = std::string(artist);
    return true;
}

// libcurl's global set-up has to come before the first handle is used; call_once makes concurrent
// first callers wait for it.
std::once_flag g_curlInit;

struct Answer {
    std::string kept;
};

std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* answer = static_cast<Answer*>(user);
    const std::size_t bytes = size * count;
    // The inner minimum keeps this unsigned subtraction from wrapping round.
    const std::size_t room = kCddbAnswerBytes - std::min(answer->kept.size(), kCddbAnswerBytes);
    answer->kept.append(data, std::min(bytes, room));
    // Reports all the bytes as taken, even those dropped. libcurl treats a smaller count as a
    // write error and would abort the transfer.
    return bytes;
}

std::string Escaped(CURL* curl, const std::string& word)
{
    // The returned string belongs to libcurl, so it is copied and then released with curl_free,
    // which accepts null.
    char* escaped = curl_easy_escape(curl, word.c_str(), static_cast<int>(word.size()));
    std::string text = escaped ? escaped : "";
    curl_free(escaped);
    return text;
}

// Words joined by "+", each escaped.
std::string Words(CURL* curl, std::string_view text)
{
    // Each word is escaped on its own so that the joining "+" stays a separator, while a "+"
    // inside a word is encoded. Runs of blanks collapse: "a  b" gives "a+b".
    std::string joined;
    while (!text.empty()) {
        const auto blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        if (!word.empty()) {
            if (!joined.empty())
                joined += '+';
            joined += Escaped(curl, std::string(word));
        }
        if (blank == std::string_view::npos)
            break;
        text.remove_prefix(blank + 1);
    }
    return joined;
}

// Sends one command and waits for the answer. On success the result is 0 and body holds the text;
// on failure body stays empty.
std::int32_t Exchange(const CddbOptions& options, const std::string& command, std::string& body)
{
    body.clear();
    if (options.server.empty())
        return kCddbFailed;
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return kCddbFailed;

    // Zero filling and the size less one keep the name terminated even if it is cut off.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        std::snprintf(host, sizeof host, "localhost");
    const std::string user = options.user.empty() ? "user" : options.user;
    const std::string url = "http://" + options.server + options.path + "?cmd=" + Words(curl.get(), command) +
                            "&hello=" + Words(curl.get(), user + " " + host + " " + options.agent) + "&proto=6";

    // libcurl writes into this through a raw pointer, so it must live until the transfer ends.
    Answer answer;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, options.timeoutMs);
    // This limit covers the whole transfer, connecting included, so the two time-outs do not add
    // up.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, options.timeoutMs);
    curl_easy_setopt(c, CURLOPT_USERAGENT, options.agent.c_str());
    // Servers on this machine are reached directly even when the environment names a proxy.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Receive);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    const CURLcode result = curl_easy_perform(c);
    if (result == CURLE_OPERATION_TIMEDOUT)
        return kCddbTimedOut;
    if (result != CURLE_OK)
        return kCddbFailed;
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // FAILONERROR covers codes from 400 up. Redirects are not followed, so a 302 arrives here and
    // fails.
    if (status != 200)
        return kCddbFailed;
    body = std::move(answer.kept);
    return 0;
}

} // namespace

// Packs three numbers: the digit sums of the track start seconds modulo 255 in the top byte, the
// playing time in seconds in the middle, and the track count at the bottom. Two tracks at LSN 0
// and 14850 with a last entry at 29850 start at seconds 2 and 200, so n = 2 + 2 = 4, t = 400 - 2 =
// 398 and the id is 04018e02.
std::uint32_t CddbDiscId(const CdToc& toc)
{
    if (!toc.Valid())
        return 0;
    const int tracks = toc.last - toc.first + 1;
    int n = 0;
    for (int i = 0; i < tracks; ++i)
        n += DigitSum((toc.entries[i].lsn + kLeadInFrames) / 75);
    // Each position is cut to whole seconds before subtracting; subtracting frames first could
    // give another second and so another id.
    const int t = (toc.entries.back().lsn + kLeadInFrames) / 75 - (toc.entries.front().lsn + kLeadInFrames) / 75;
    return (static_cast<std::uint32_t>(n % 0xff) << 24) | (static_cast<std::uint32_t>(t) << 8) |
           static_cast<std::uint32_t>(tracks);
}

// The disc used as an example for CddbDiscId gives "cddb query 04018e02 2 150 15000 400".
std::string CddbQueryCommand(const CdToc& toc)
{
    if (!toc.Valid())
        return "";
    char id[16];
    std::snprintf(id, sizeof id, "%08x", CddbDiscId(toc));
    const int tracks = toc.last - toc.first + 1;
    std::string command = "cddb query " + std::string(id) + " " + std::to_string(tracks);
    for (int i = 0; i < tracks; ++i) {
        command += ' ';
        command += std::to_string(toc.entries[i].lsn + kLeadInFrames);
    }
    command += ' ';
    // This is the end of the disc counted from its very start, 400 in the example, not the 398
    // seconds held in the id.
    command += std::to_string((toc.entries.back().lsn + kLeadInFrames) / 75);
    return command;
}

std::int32_t ParseCddbQueryAnswer(std::string_view answer, int& count, CddbMatch& first)
{
    count = 0;
    first = CddbMatch {};
    const std::vector<std::string_view> lines = Lines(answer);
    if (lines.empty())
        return kCddbBadAnswer;
    const int code = StatusCode(lines[0]);
    if (code == 202)
        return 0;
    // Code 200 carries its single match on the status line itself; 210 and 211 put theirs on the
    // lines that follow, 210 for exact matches and 211 for close ones.
    if (code == 200) {
        const std::string_view rest = lines[0].size() > 4 ? lines[0].substr(4) : std::string_view();
        if (!ParseMatch(rest, true, first))
            return kCddbBadAnswer;
        count = 1;
        return 0;
    }
    if (code == 210 || code == 211) {
        for (std::size_t i = 1; i < lines.size() && lines[i] != "."; ++i) {
            CddbMatch match;
            // A malformed line ends the list. Matches before it still count; with none the answer
            // is bad.
            if (!ParseMatch(lines[i], code == 210, match))
                return count > 0 ? 0 : kCddbBadAnswer;
            if (count++ == 0)
                first = std::move(match);
        }
        return count > 0 ? 0 : kCddbBadAnswer;
    }
    return kCddbBadAnswer;
}

std::int32_t ParseCddbReadAnswer(std::string_view answer, std::string& entry)
{
    entry.clear();
    const auto firstEnd = answer.find('\n');
    std::string_view status = answer.substr(0, firstEnd);
    if (!status.empty() && status.back() == '\r')
        status.remove_suffix(1);
    if (StatusCode(status) != 210)
        return kCddbBadAnswer;
    // A status line with nothing after it is accepted and gives an empty entry.
    if (firstEnd == std::string_view::npos)
        return 0;
    // Works on the raw text rather than on Lines, because the entry keeps its line ends.
    std::string_view rest = answer.substr(firstEnd + 1);
    // The entry as received, up to the line that holds only ".".
    std::size_t end = 0;
    while (end < rest.size()) {
        const auto lineEnd = rest.find('\n', end);
        std::string_view line = rest.substr(end, lineEnd == std::string_view::npos ? std::string_view::npos
                                                                                    : lineEnd - end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line == ".")
            break;
        end = lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1;
    }
    // end is where the "." line starts, or the end of the text when there is none, so the marker
    // never gets into the entry.
    entry.assign(rest.substr(0, std::min(end, kCddbEntryBytes)));
    return 0;
}

std::string CddbTrackTitle(std::string_view entry, int index)
{
    // The "=" belongs to the key, so index 1 does not find "TTITLE10=".
    const std::string key = "TTITLE" + std::to_string(index) + "=";
    const auto at = entry.find(key);
    if (at == std::string_view::npos)
        return "";
    std::string_view title = entry.substr(at + key.size());
    title = title.substr(0, title.find('\n'));
    if (!title.empty() && title.back() == '\r')
        title.remove_suffix(1);
    return std::string(title);
}

std::int32_t CddbQuery(const CddbOptions& options, const CdToc& toc, int& count, CddbMatch& first)
{
    // Cleared first, so the caller never sees an earlier result after a failure.
    count = 0;
    first = CddbMatch {};
    const std::string command = CddbQueryCommand(toc);
    // An invalid table of contents fails here, before any network use.
    if (command.empty())
        return kCddbFailed;
    std::string body;
    if (const std::int32_t result = Exchange(options, command, body))
        return result;
    return ParseCddbQueryAnswer(body, count, first);
}

std::int32_t CddbRead(const CddbOptions& options, const CddbMatch& match, std::string& entry)
{
    entry.clear();
    char id[16];
    std::snprintf(id, sizeof id, "%08x", match.discId);
    // A default match, as left by a query that found nothing, has no category and is refused
    // without contacting the server.
    if (match.category.empty())
        return kCddbBadAnswer;
    std::string body;
    if (const std::int32_t result = Exchange(options, "cddb read " + match.category + " " + id, body))
        return result;
    return ParseCddbReadAnswer(body, entry);
}

} // namespace platform
