// CDDB titles fetched from a small HTTP server on 127.0.0.1 that the test
// runs, with the answers and the misbehaviours of a real one.

#include "engine/cd_audio.h"

#include "platform/registry/registry.h"
#include "tests/engine/cd_fixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// Runs the reader's title look-up against a loopback server whose reply each test chooses, with a
// written disc image supplying the table of contents. The fixture stores the image path and the
// server's address as settings in a temporary folder before it builds the reader. A test calls
// Set, then QueryCddb on its own thread while the server's thread takes one connection at a time,
// and afterwards checks the titles, the flag or the recorded requests. Manner alters only how the
// reply goes out: whole, not at all, cut halfway, or under status 500.
enum class Manner { Answer, Silent, CloseMidAnswer, ServerError };

// Answers "cddb query" with query and "cddb read" with read, in the manner
// set; keeps the request lines it was sent.
class CddbServer {
public:
    CddbServer()
    {
        // Port 0 lets the system pick a free port, which getsockname reads back below, so test
        // runs side by side do not collide.
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, 8);
        socklen_t size = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        // Started last, once the socket listens and the port is known. Starting it in the body
        // also means that m_lock and the answers, declared after m_thread, are already constructed
        // when Serve uses them.
        m_thread = std::thread([this] { Serve(); });
    }

    ~CddbServer()
    {
        // The order matters: Wait sees the flag within about 20 ms, so the join ends, and only
        // then is the listening socket closed, as the thread may still be polling it.
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }

    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

    // Replaces manner and both bodies under one lock, so a request never gets a mixture of old and
    // new settings.
    void Set(Manner manner, std::string query, std::string read)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_manner = manner;
        m_query = std::move(query);
        m_read = std::move(read);
    }

    // Returns a copy, as the server thread may still append. A request is recorded before its
    // reply is sent, so a client that has its answer finds its request here.
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }

private:
    // Waits in slices of 20 ms so that m_stop is noticed. True may also mean a hang-up or an error
    // on the socket; the accept or recv that follows tells which.
    bool Wait(int fd)
    {
        pollfd p {fd, POLLIN, 0};
        while (!m_stop) {
            if (::poll(&p, 1, 20) > 0)
                return true;
        }
        return false;
    }

    void Serve()
    {
        while (Wait(m_listen)) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0)
                continue;
            std::string request;
            char buffer[4096];
            // TCP may deliver the request in pieces, so reading goes on to the blank line that
            // ends the headers. If the client closes first, what came is still recorded and
            // answered.
            while (request.find("\r\n\r\n") == std::string::npos && Wait(client)) {
                const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            Manner manner;
            std::string body;
            {
                // Held only while the settings are copied: a silent connection can last for
                // seconds, and Set and Requests must not block on it.
                std::lock_guard<std::mutex> guard(m_lock);
                m_requests.push_back(request);
                manner = m_manner;
                body = request.find("cmd=cddb+read") != std::string::npos ? m_read : m_query;
            }
            if (manner == Manner::Silent) {
                // Holds the connection without a byte until the client gives up.
                while (!m_stop) {
                    pollfd p {client, POLLIN, 0};
                    // Further bytes are discarded; a result of 0 or less means that the client has
                    // closed, which frees the server for the next connection.
                    if (::poll(&p, 1, 20) > 0 && ::recv(client, buffer, sizeof buffer, 0) <= 0)
                        break;
                }
            } else {
                std::string status = manner == Manner::ServerError ? "500 Internal Server Error" : "200 OK";
                // Taken before the body is cut, so the header promises more than is sent: a
                // 42-byte answer is announced as 42, and 21 bytes follow before the close.
                std::size_t length = body.size();
                if (manner == Manner::CloseMidAnswer) {
                    body.resize(body.size() / 2);
                }
                const std::string head = "HTTP/1.0 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                                         std::to_string(length) + "\r\n\r\n";
                SendAll(client, head + body);
            }
            ::close(client);
        }
    }

    // Loops because send may take only part of a large body. MSG_NOSIGNAL turns a client that has
    // already hung up into an error return, where SIGPIPE would end the test process.
    static void SendAll(int fd, const std::string& data)
    {
        std::size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<std::size_t>(n);
        }
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
    // Guards the manner, both bodies and the request list, which the test's thread and the
    // server's thread share.
    std::mutex m_lock;
    Manner m_manner = Manner::Answer;
    std::string m_query;
    std::string m_read;
    std::vector<std::string> m_requests;
};

// The id fits the fixture's disc. Its tracks start at seconds 2, 15 and 28, whose digits add up to
// 2 + 6 + 10 = 18 (hex 12); 32 - 2 = 30 seconds is hex 1e; and there are 3 tracks.
const char* const kSeedQuery = "200 misc 12001e03 Seed Artist / Seed Album\r\n";
const char* const kSeedRead = "210 misc 12001e03\r\nDTITLE=Seed Artist / Seed Album\r\nTTITLE0=Seed One\r\n"
                              "TTITLE1=Seed Two\r\nTTITLE2=Seed Data\r\n.\r\n";

class CddbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // Must come before the settings are written and the reader is built, so that both use the
        // temporary folder and not the user's own settings.
        platform::SetRegistryFolder(m_folder.path().toStdString());
        const std::string cue = cdfixture::WriteDiscImage(m_folder.path().toStdString(), "disc", 1);
        platform::RegistryWriteString("cdDiscImages", cue);
        platform::RegistryWriteString("cddbServer", m_server.Address());
        platform::RegistryWriteString("cddbUserId", "dj");
        m_audio = std::make_unique<CDaxCDAudio>();
        // At least one, since the machine's own drives may be listed too; images from the setting
        // come first, so drive 0 is the test's disc.
        ASSERT_GE(m_audio->GetDriveCount(), 1);
        m_audio->OpenDrive(0);
        ASSERT_TRUE(m_audio->ReadToc(0));
    }

    void TearDown() override
    {
        // The reader goes first, while its image and settings are still in place.
        m_audio.reset();
        platform::SetRegistryFolder("");
    }

    // Loads known titles, so that a test can tell titles kept after a failure from titles newly
    // taken.
    void Seed()
    {
        m_server.Set(Manner::Answer, kSeedQuery, kSeedRead);
        ASSERT_EQ(m_audio->QueryCddb(0), 0);
        ASSERT_EQ(m_audio->GetTrackTitle(0, 1), "Seed One");
    }

    QTemporaryDir m_folder;
    CddbServer m_server;
    std::unique_ptr<CDaxCDAudio> m_audio;
};

TEST_F(CddbTest, QueryAsksTheServerForThisDisc)
{
    Seed();
    const std::vector<std::string> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string& query = requests[0];
    // rfind from position 0 tests for a prefix. The offsets are the track starts 0, 1000 and 1999
    // plus 150 lead-in sectors, and 32 is the lead-out, (2299 + 150) / 75, in whole seconds.
    EXPECT_EQ(query.rfind("GET /~cddb/cddb.cgi?cmd=cddb+query+12001e03+3+150+1150+2149+32&hello=dj+", 0), 0u)
        << query;
    EXPECT_NE(query.find("+program+1.0&proto=6 HTTP/1.1\r\n"), std::string::npos) << query;
    EXPECT_NE(query.find("User-Agent: program 1.0\r\n"), std::string::npos) << query;
    EXPECT_EQ(requests[1].rfind("GET /~cddb/cddb.cgi?cmd=cddb+read+misc+12001e03&", 0), 0u) << requests[1];
}

TEST_F(CddbTest, AnswersAndFailures)
{
    // Placed between TTITLE0 and TTITLE1, this pushes the second key far beyond the 3000 bytes
    // that are kept, so only the first title is found.
    const std::string big(200000, 'x');
    const std::string longTitle(5000, 'L');
    struct Row {
        const char* name;
        Manner manner;
        std::string query;
        std::string read;
        // Separate from found, because "no match" succeeds with 0 yet brings no titles.
        platform::HRESULT result;
        bool found;  // titles taken from this answer (else the seed's stay)
        std::string artist;
        std::string disc;
        std::string one;
        std::string two;
        bool exact = true;
    };
    // The oversized title is cut to 80 characters as the disc's title, and to 2999 - 8 = 2991 as a
    // track's, the 8 being "TTITLE0="; the 210 line does not count towards the limit. The garbage
    // row gives its length explicitly because its first byte is zero, which would otherwise end
    // the string at once.
    const Row rows[] = {
        {"exact", Manner::Answer, "200 rock 12001e03 Some Artist / An Album\r\n",
         "210 rock 12001e03\r\nDTITLE=Some Artist / An Album\r\nTTITLE0=First\r\nTTITLE1=Second\r\n.\r\n", 0, true,
         "Some Artist", " An Album", "First", "Second"},
        {"lines ended by LF alone", Manner::Answer, "200 rock 12001e03 Some Artist / An Album\n",
         "210 rock 12001e03\nTTITLE0=First\nTTITLE1=Second\n.\n", 0, true, "Some Artist", " An Album", "First",
         "Second"},
        {"inexact, the first match taken", Manner::Answer,
         "211 Found inexact matches, list follows (until terminating `.')\r\njazz 12001e04 Band / Live\r\n"
         "rock 12001e05 Other / Thing\r\n.\r\n",
         "210 jazz 12001e04\r\nTTITLE0=Intro\r\nTTITLE1=Outro\r\n.\r\n", 0, true, "Band", " Live", "Intro", "Outro",
         false},
        {"title without a slash", Manner::Answer, "200 misc 12001e03 Untitled\r\n",
         "210 misc 12001e03\r\nTTITLE0=A\r\nTTITLE1=B\r\n.\r\n", 0, true, "", "Untitled", "A", "B"},
        {"missing key", Manner::Answer, "200 misc 12001e03 X / Y\r\n",
         "210 misc 12001e03\r\nTTITLE1=Only Two\r\nTTITLE10=Ten\r\n.\r\n", 0, true, "X", " Y", "", "Only Two"},
        {"last line without an end", Manner::Answer, "200 misc 12001e03 X / Y\r\n",
         "210 misc 12001e03\r\nTTITLE0=One\r\nTTITLE1=Cut", 0, true, "X", " Y", "One", "Cut"},
        {"oversized answer: only the first 3000 bytes of the entry", Manner::Answer,
         "200 misc 12001e03 X / Y\r\n", "210 misc 12001e03\r\nTTITLE0=One\r\n#" + big + "\r\nTTITLE1=Late\r\n.\r\n", 0,
         true, "X", " Y", "One", ""},
        {"oversized title", Manner::Answer, "200 misc 12001e03 " + longTitle + "\r\n",
         "210 misc 12001e03\r\nTTITLE0=" + longTitle + "\r\n.\r\n", 0, true, "", longTitle.substr(0, 80),
         longTitle.substr(0, 2999 - 8), ""},
        {"no match", Manner::Answer, "202 No match for disc ID 12001e03.\r\n", "", 0, false, "", "", "", ""},
        {"garbage", Manner::Answer, std::string("\x00\xff\x7f garbage\r\n", 12), "", platform::kCddbBadAnswer, false,
         "", "", "", ""},
        {"server refuses the read", Manner::Answer, "200 misc 12001e03 X / Y\r\n", "401 Specified CDDB entry not found.\r\n",
         platform::kCddbBadAnswer, false, "", "", "", ""},
        {"HTTP error", Manner::ServerError, "200 misc 12001e03 X / Y\r\n", "", platform::kCddbFailed, false, "", "", "",
         ""},
        {"closes mid-answer", Manner::CloseMidAnswer, "200 misc 12001e03 Some Artist / An Album\r\n", "",
         platform::kCddbFailed, false, "", "", "", ""},
        {"empty answer", Manner::Answer, "", "", platform::kCddbBadAnswer, false, "", "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Seeded afresh for each row, so a failing row is checked against the seed's titles and a
        // set flag, not against what the row before left.
        Seed();
        m_server.Set(row.manner, row.query, row.read);
        EXPECT_EQ(m_audio->QueryCddb(0), row.result);
        if (row.found) {
            EXPECT_TRUE(m_audio->HasCddbInfo(0));
            EXPECT_EQ(m_audio->GetArtist(0), row.artist);
            EXPECT_EQ(m_audio->GetDiscTitle(0), row.disc);
            // Index 0 holds the disc's title, so track n has its title from key TTITLE(n - 1).
            EXPECT_EQ(m_audio->GetTrackTitle(0, 0), row.disc);
            EXPECT_EQ(m_audio->GetTrackTitle(0, 1), row.one);
            EXPECT_EQ(m_audio->GetTrackTitle(0, 2), row.two);
            EXPECT_EQ(m_audio->GetQueryItem().exact, row.exact);
        } else {
            // A failure clears the flag; no match leaves it. The titles stay.
            EXPECT_EQ(m_audio->HasCddbInfo(0), row.result == 0);
            EXPECT_EQ(m_audio->GetDiscTitle(0), " Seed Album");
            EXPECT_EQ(m_audio->GetTrackTitle(0, 1), "Seed One");
            EXPECT_EQ(m_audio->GetTrackTitle(0, 3), "Seed Data");
        }
    }
}

// A server that never answers costs the time-out and no more, and the
// deck's reads go on meanwhile.
TEST_F(CddbTest, SilentServerTimesOutWhileReadsGoOn)
{
    Seed();
    m_server.Set(Manner::Silent, "", "");
    ASSERT_TRUE(m_audio->SetTrack(0, 1));
    std::atomic<bool> querying {true};
    std::atomic<int> blocks {0};
    std::thread reader([&] {
        alignas(16) std::uint8_t block[4704];
        while (querying) {
            bool end = false;
            // The loop may run past the disc's 2299 sectors before the time-out, so a failed read
            // is left uncounted and is no error here.
            if (m_audio->ReadBlock(0, 0, block, end) == 0)
                ++blocks;
            m_audio->TrackFromPosition(0);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    const platform::HRESULT result = m_audio->QueryCddb(0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Cleared only after the query returns, so the reads overlap the whole wait; the join would
    // never end without it.
    querying = false;
    reader.join();
    EXPECT_EQ(result, platform::kCddbTimedOut);
    // The lower bound shows that the query really waited; the upper one is loose, so a busy
    // machine still passes.
    EXPECT_GE(seconds, 2.9);
    EXPECT_LT(seconds, 60.0);
    EXPECT_GT(blocks.load(), 0);
    EXPECT_FALSE(m_audio->HasCddbInfo(0));
    EXPECT_EQ(m_audio->GetTrackTitle(0, 2), "Seed Two");
}

TEST_F(CddbTest, NoServer)
{
    Seed();
    for (const std::string& server : {std::string("127.0.0.1:1"), std::string("")}) {
        SCOPED_TRACE(server);
        // Written after the reader was built, so the failure expected below needs QueryCddb to
        // look the address up on each call; the seed's server is still running and would answer.
        platform::RegistryWriteString("cddbServer", server);
        EXPECT_EQ(m_audio->QueryCddb(0), platform::kCddbFailed);
        EXPECT_FALSE(m_audio->HasCddbInfo(0));
        EXPECT_EQ(m_audio->GetTrackTitle(0, 1), "Seed One");
    }
}

TEST(CddbTitle, KeyLookUpWithinTheEntry)
{
    struct Row {
        std::string entry;
        int index;
        std::string title;
    };
    // The key must match up to its "=", so TTITLE12 does not serve for index 1. Of a repeated key
    // the first line alone counts, and a carriage return is dropped at the line's end but kept
    // inside a title.
    const Row rows[] = {
        {"TTITLE0=A\r\nTTITLE1=B\r\n", 1, "B"},
        {"TTITLE0=A\nTTITLE1=B\n", 0, "A"},
        {"TTITLE0=A\r\nTTITLE0=continued\r\n", 0, "A"},
        {"TTITLE12=Twelve\r\n", 1, ""},
        {"TTITLE1=", 1, ""},
        {"TTITLE1=\r", 1, ""},
        {"TTITLE1=No end", 1, "No end"},
        {"TTITLE1=carriage\rinside\r\n", 1, "carriage\rinside"},
        {"", 0, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CDaxCDAudio::CddbTrackTitle(row.entry, row.index), row.title) << row.entry;
}

} // namespace
