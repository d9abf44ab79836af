// The CD reader on disc images written by the tests, and on a scripted
// device for the faults a drive can have.

#include "engine/cd_audio.h"

#include "core/deck_globals.h"
#include "core/messages.h"
#include "platform/registry/registry.h"
#include "tests/engine/cd_fixtures.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using namespace cdfixture;

CDaxCDAudio::Backend ImageBackend(std::vector<std::string> images)
{
    CDaxCDAudio::Backend backend;
    backend.listDrives = [images](int capacity) { return platform::ListCdDrives(images, capacity); };
    backend.openDevice = [](const std::string& device) { return platform::OpenCdDevice(device); };
    return backend;
}

// True when the block holds sectors first and first + 1 of the disc seed.
::testing::AssertionResult BlockIs(const std::uint8_t* block, int seed, int first)
{
    for (int s = 0; s < 2; ++s) {
        const std::vector<std::uint8_t> expected = SectorBytes(seed, first + s);
        if (std::memcmp(block + s * kSectorBytes, expected.data(), kSectorBytes) != 0)
            return ::testing::AssertionFailure() << "sector " << first + s << " differs";
    }
    return ::testing::AssertionSuccess();
}

class CdImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_cue = WriteDiscImage(m_folder.path().toStdString(), "disc", 1);
        m_audio = std::make_unique<CDaxCDAudio>(ImageBackend({m_cue}));
        ASSERT_EQ(m_audio->GetDriveCount(), 1);
    }

    std::filesystem::path Folder() const { return m_folder.path().toStdString(); }

    QTemporaryDir m_folder;
    std::string m_cue;
    std::unique_ptr<CDaxCDAudio> m_audio;
    alignas(16) std::uint8_t m_block[4704 + 64] = {};
};

TEST_F(CdImageTest, TableOfContentsGivesTracksLengthsAndKinds)
{
    EXPECT_EQ(m_audio->GetDriveName(0), "disc.cue");
    EXPECT_EQ(m_audio->GetDriveRoot(0), "unknown");
    m_audio->OpenDrive(0);
    EXPECT_EQ(m_audio->GetDriveRoot(0), m_cue);
    ASSERT_TRUE(m_audio->ReadToc(0));
    ASSERT_EQ(m_audio->GetTrackCount(0), 3);

    struct Row {
        int track;
        std::int32_t start;
        double seconds;
        bool audio;
    };
    const Row rows[] = {
        {1, 0, 1000 / 75.0, true},
        {2, kTrack2Start, 999 / 75.0, true},
        {3, kDataStart, 300 / 75.0, false},
        // Outside first..last: ignored.
        {0, 0, 0.0, false},
        {4, 0, 0.0, false},
        {-1, 0, 0.0, false},
        {204, 0, 0.0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.track);
        EXPECT_EQ(m_audio->GetTrackStart(0, row.track), row.start);
        EXPECT_NEAR(m_audio->GetTrackSeconds(0, row.track), row.seconds, 1e-9);
        EXPECT_EQ(m_audio->IsAudioTrack(0, row.track), row.audio);
        EXPECT_EQ(m_audio->SetTrack(0, row.track), row.start != 0 || row.track == 1);
    }
    EXPECT_NEAR(m_audio->GetTrackSeconds(0, 1), 13.3333333, 1e-6);
    EXPECT_EQ(static_cast<int>(m_audio->GetTrackSeconds(0, 1)), 13);
}

TEST_F(CdImageTest, DrivesOutsideTheListAreIgnored)
{
    for (int drive : {-1, 1, 24, 25, 1000}) {
        SCOPED_TRACE(drive);
        m_audio->OpenDrive(drive);
        m_audio->CloseDrive(drive);
        EXPECT_FALSE(m_audio->ReadToc(drive));
        EXPECT_EQ(m_audio->GetTrackCount(drive), 0);
        EXPECT_FALSE(m_audio->SetTrack(drive, 1));
        m_audio->SeekFraction(drive, 0.5f);
        m_audio->TrackFromPosition(drive);
        m_audio->SetJitterCorrection(drive, 1);
        EXPECT_EQ(m_audio->GetPositionSeconds(drive), 0.0);
        EXPECT_EQ(m_audio->GetDriveName(drive), "");
        EXPECT_EQ(m_audio->GetDriveRoot(drive), "unknown");
        EXPECT_EQ(m_audio->GetTrackTitle(drive, 0), "");
        bool end = true;
        EXPECT_EQ(m_audio->ReadBlock(0, drive, m_block, end), kCdReadFailed);
        EXPECT_FALSE(end);
    }
    // A drive never opened closes quietly; a deck index outside 0..1 reads nothing.
    m_audio->CloseDrive(0);
    m_audio->OpenDrive(0);
    ASSERT_TRUE(m_audio->SetTrack(0, 1));
    bool end = false;
    EXPECT_EQ(m_audio->ReadBlock(2, 0, m_block, end), kCdReadFailed);
    EXPECT_EQ(m_audio->ReadBlock(-1, 0, m_block, end), kCdReadFailed);
}

TEST_F(CdImageTest, SeekFractionAndPosition)
{
    m_audio->OpenDrive(0);
    struct Row {
        int track;
        float fraction;
        double seconds;  // position after the seek
    };
    const Row rows[] = {
        {1, 0.5f, 500 / 75.0}, {1, 0.0f, 0.0}, {1, 1.0f, 1000 / 75.0}, {2, 0.5f, 499 / 75.0},
        {1, 7.0f, 1000 / 75.0}, {1, -1.0f, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fraction);
        ASSERT_TRUE(m_audio->SetTrack(0, row.track));
        m_audio->SeekFraction(0, row.fraction);
        EXPECT_NEAR(m_audio->GetPositionSeconds(0), row.seconds, 1e-9);
    }
    // The block read after a seek to the middle starts at sector 500.
    ASSERT_TRUE(m_audio->SetTrack(0, 1));
    m_audio->SeekFraction(0, 0.5f);
    bool end = false;
    ASSERT_EQ(m_audio->ReadBlock(0, 0, m_block, end), 0);
    EXPECT_TRUE(BlockIs(m_block, 1, 500));
}

// Reads from a track's start until the end is announced: the announcing
// block starts at the end (even length) or one sector before it (odd), it
// still holds the disc's data, and reading goes on into the next track.
TEST_F(CdImageTest, EndIsAnnouncedAtTheEndOrOneSectorBeforeAndReadingGoesOn)
{
    int announced = 0;
    TestWindow deck([&](platform::UINT msg, platform::WPARAM, platform::LPARAM) {
        if (msg == WM_APP_END_OF_SOURCE)
            ++announced;
        return platform::LRESULT {0};
    });
    const platform::HWND saved = g_hDeck[1];
    g_hDeck[1] = deck.Handle();
    m_audio->OpenDrive(0);

    struct Row {
        int track;
        std::int32_t announcingBlock;
    };
    for (const Row& row : {Row {1, kTrack2Start}, Row {2, kDataStart - 1}}) {
        SCOPED_TRACE(row.track);
        announced = 0;
        ASSERT_TRUE(m_audio->SetTrack(0, row.track));
        std::int32_t at = m_audio->GetTrackStart(0, row.track);
        bool end = false;
        for (; at <= kLeadOut; at += 2) {
            ASSERT_EQ(m_audio->ReadBlock(1, 0, m_block, end), 0) << at;
            ASSERT_TRUE(BlockIs(m_block, 1, at));
            if (end)
                break;
        }
        ASSERT_TRUE(end);
        EXPECT_EQ(at, row.announcingBlock);
        EXPECT_EQ(announced, 1);
        // The next block follows on.
        ASSERT_EQ(m_audio->ReadBlock(1, 0, m_block, end), 0);
        EXPECT_FALSE(end);
        EXPECT_TRUE(BlockIs(m_block, 1, at + 2));
    }
    // Once the deck moves on to the next track, the position names it.
    m_audio->TrackFromPosition(0);
    EXPECT_NEAR(m_audio->GetPositionSeconds(0), 3 / 75.0, 1e-9);
    g_hDeck[1] = saved;
}

TEST_F(CdImageTest, OverlapCorrectionGivesTheSameSamplesOnACleanImage)
{
    m_audio->OpenDrive(0);
    std::vector<std::uint8_t> plain;
    std::vector<std::uint8_t> corrected;
    for (int on : {0, 1}) {
        m_audio->SetJitterCorrection(0, on);
        std::vector<std::uint8_t>& out = on ? corrected : plain;
        ASSERT_TRUE(m_audio->SetTrack(0, 1));
        for (int block = 0; block < kDataStart / 2; ++block) {  // both audio tracks
            bool end = false;
            ASSERT_EQ(m_audio->ReadBlock(0, 0, m_block, end), 0) << block;
            out.insert(out.end(), m_block, m_block + 4704);
        }
        // A seek in the middle is followed too.
        m_audio->SeekFraction(0, 0.25f);
        bool end = false;
        ASSERT_EQ(m_audio->ReadBlock(0, 0, m_block, end), 0);
        EXPECT_TRUE(BlockIs(m_block, 1, 250));
    }
    ASSERT_EQ(plain.size(), corrected.size());
    EXPECT_TRUE(plain == corrected);
    EXPECT_TRUE(BlockIs(corrected.data() + 4704 * 100, 1, 200));
}

// The library corrects only the audio in its own table; a corrected read of
// sectors outside it (a data track, an audio track of no length before one,
// or a sector its table places in a track of no length) gives what a plain
// read gives, where it once never returned.
TEST_F(CdImageTest, OverlapCorrectionOutsideTheAudioReadsAsItStands)
{
    {
        std::ofstream sheet(Folder() / "short.cue");
        sheet << "FILE \"disc.bin\" BINARY\n"
                 "  TRACK 01 AUDIO\n    INDEX 01 " << Msf(kLeadOut - 1) << "\n"
                 "  TRACK 02 MODE2/2352\n    INDEX 01 " << Msf(kLeadOut - 1) << "\n";
    }
    {
        // Out of order: the library's table finds the last sector in the
        // data track of no length, not in the audio track after it.
        std::ofstream sheet(Folder() / "disorder.cue");
        sheet << "FILE \"disc.bin\" BINARY\n"
                 "  TRACK 01 AUDIO\n    INDEX 01 " << Msf(kLeadOut - 1) << "\n"
                 "  TRACK 02 MODE2/2352\n    INDEX 01 " << Msf(kLeadOut - 1) << "\n"
                 "  TRACK 01 AUDIO\n    INDEX 01 " << Msf(kLeadOut - 1) << "\n";
    }
    struct Row {
        std::string sheet;
        std::int32_t lsn;
        int sectors;  // expected from both reads
    };
    const Row rows[] = {
        {m_cue, kDataStart - 1, 2},   // the last audio sector and the first data sector
        {m_cue, kDataStart, 2},       // the data track's start
        {m_cue, kLeadOut - 2, 2},     // the disc's last sectors
        {(Folder() / "short.cue").string(), kLeadOut - 1, 1},
        {(Folder() / "disorder.cue").string(), kLeadOut - 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sheet + " at " + std::to_string(row.lsn));
        std::vector<std::uint8_t> blocks[2];
        for (int corrected : {0, 1}) {
            std::unique_ptr<platform::CdDevice> device = platform::OpenCdDevice(row.sheet);
            ASSERT_TRUE(device);
            blocks[corrected].assign(2 * kSectorBytes, 0xEE);
            EXPECT_EQ(device->ReadAudio(row.lsn, 2, blocks[corrected].data(), blocks[corrected].size(), corrected != 0),
                      row.sectors);
        }
        EXPECT_TRUE(blocks[0] == blocks[1]);
        EXPECT_EQ(std::memcmp(blocks[1].data(), SectorBytes(1, row.lsn).data(), kSectorBytes), 0);
    }
}

TEST_F(CdImageTest, NoReadableDisc)
{
    struct Row {
        const char* name;
        std::function<void()> spoil;
    };
    const std::filesystem::path bin = Folder() / "disc.bin";
    const Row rows[] = {
        {"data file missing", [&] { std::filesystem::remove(bin); }},
        {"sheet without tracks", [&] { std::ofstream(m_cue) << "FILE \"disc.bin\" BINARY\n"; }},
        {"garbage sheet", [&] { std::ofstream(m_cue) << "\x01\x02 TRACK 99 AUDIO\nINDEX 01 99:99:99\n"; }},
        {"sheet removed", [&] { std::filesystem::remove(m_cue); }},
        // The tracks after the data's end start past the lead-out it gives.
        {"data file cut short", [&] { std::filesystem::resize_file(bin, 1501 * kSectorBytes); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_cue = WriteDiscImage(Folder(), "disc", 1);
        row.spoil();
        m_audio->OpenDrive(0);
        EXPECT_FALSE(m_audio->ReadToc(0));
        EXPECT_EQ(m_audio->GetTrackCount(0), 0);
        EXPECT_FALSE(m_audio->SetTrack(0, 1));
        EXPECT_FALSE(m_audio->IsAudioTrack(0, 1));
        bool end = true;
        EXPECT_EQ(m_audio->ReadBlock(0, 0, m_block, end), kCdReadFailed);
        EXPECT_FALSE(end);
        m_audio->CloseDrive(0);
    }
    // No drive at all.
    CDaxCDAudio none(ImageBackend({}));
    EXPECT_GE(none.GetDriveCount(), 0);
    CDaxCDAudio nothing(CDaxCDAudio::Backend {});
    EXPECT_EQ(nothing.GetDriveCount(), 0);
    EXPECT_FALSE(nothing.ReadToc(0));
}

// A disc holds at most 99 tracks; the image library overruns its table on a
// sheet with more (numbered 99 again, as it takes them out of order), so such
// a sheet is no disc.
TEST_F(CdImageTest, SheetWithMoreTracksThanADiscIsRefused)
{
    struct Row {
        const char* name;
        int tracks;
        bool opens;
    };
    const Row rows[] = {{"many.cue", 99, true}, {"many.cue", 101, false}, {"many.toc", 120, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " with " + std::to_string(row.tracks));
        const std::filesystem::path sheet = Folder() / row.name;
        {
            std::ofstream out(sheet);
            const bool cue = sheet.extension() == ".cue";
            out << (cue ? "FILE \"disc.bin\" BINARY\n" : "CD_DA\n");
            for (int t = 1; t <= row.tracks; ++t) {
                if (cue)
                    out << "  TRACK " << (t < 10 ? "0" : "") << std::min(t, 99) << " AUDIO\n    INDEX 01 " << Msf(t * 10)
                        << "\n";
                else
                    out << "TRACK AUDIO\nFILE \"" << (Folder() / "disc.bin").string() << "\" " << Msf(t * 10) << " 00:00:10\n";
            }
        }
        std::unique_ptr<platform::CdDevice> device = platform::OpenCdDevice(sheet.string());
        EXPECT_EQ(device != nullptr, row.opens);
        if (device && row.opens) {
            platform::CdToc toc;
            ASSERT_TRUE(device->ReadToc(toc));
            EXPECT_EQ(toc.last, row.tracks);
        }
    }
}

TEST_F(CdImageTest, TableIsReadFromADriveNotYetOpened)
{
    EXPECT_TRUE(m_audio->ReadToc(0));
    EXPECT_EQ(m_audio->GetTrackCount(0), 3);
    bool end = false;
    EXPECT_EQ(m_audio->ReadBlock(0, 0, m_block, end), kCdReadFailed);  // nothing opened to read from
}

// Taking the image away while a deck reads from it ends the reads as failed
// reads, whichever file goes and however.
TEST_F(CdImageTest, RemovingTheImageWhileReadingFailsTheReads)
{
    for (const char* what : {"bin", "cue", "truncated"}) {
        SCOPED_TRACE(what);
        m_cue = WriteDiscImage(Folder(), "disc", 1);
        for (int on : {0, 1}) {
            m_audio->OpenDrive(0);
            m_audio->SetJitterCorrection(0, on);
            ASSERT_TRUE(m_audio->SetTrack(0, 1));
            bool end = false;
            ASSERT_EQ(m_audio->ReadBlock(0, 0, m_block, end), 0);
            const std::filesystem::path bin = Folder() / "disc.bin";
            if (std::string(what) == "bin")
                std::filesystem::remove(bin);
            else if (std::string(what) == "cue")
                std::filesystem::remove(m_cue);
            else
                std::filesystem::resize_file(bin, 0);
            // Paranoia may hand out what it read ahead; a plain read fails at once.
            platform::HRESULT result = 0;
            for (int block = 0; block < 1000 && result == 0; ++block)
                result = m_audio->ReadBlock(0, 0, m_block, end);
            EXPECT_EQ(result, kCdReadFailed);
            m_audio->CloseDrive(0);
            m_cue = WriteDiscImage(Folder(), "disc", 1);
        }
    }
}

// Two decks reading two drives at the same time each get their own disc's
// data, while the user-interface thread re-reads the table of one of them.
TEST_F(CdImageTest, TwoDrivesReadAtOnceKeepTheirOwnData)
{
    const std::string second = WriteDiscImage(Folder(), "other", 2);
    CDaxCDAudio audio(ImageBackend({m_cue, second}));
    ASSERT_EQ(audio.GetDriveCount(), 2);
    std::atomic<int> failures {0};
    std::vector<std::thread> readers;
    for (int drive = 0; drive < 2; ++drive) {
        audio.OpenDrive(drive);
        audio.SetJitterCorrection(drive, drive);
        ASSERT_TRUE(audio.SetTrack(drive, 1));
    }
    for (int drive = 0; drive < 2; ++drive) {
        readers.emplace_back([&audio, &failures, drive] {
            alignas(16) std::uint8_t block[4704];
            for (int at = 0; at < 600; at += 2) {
                bool end = false;
                if (audio.ReadBlock(drive, drive, block, end) != 0 || !BlockIs(block, drive + 1, at))
                    ++failures;
            }
        });
    }
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(audio.ReadToc(0));
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(failures.load(), 0);
}

// Closing and re-opening a drive while its reader runs never crashes: reads
// fail while it is closed and succeed again afterwards.
TEST_F(CdImageTest, CloseWhileReadingIsSafe)
{
    m_audio->OpenDrive(0);
    ASSERT_TRUE(m_audio->SetTrack(0, 1));
    std::atomic<bool> run {true};
    std::atomic<int> done {0};
    std::thread reader([&] {
        alignas(16) std::uint8_t block[4704];
        while (run) {
            bool end = false;
            m_audio->ReadBlock(0, 0, block, end);
            ++done;
        }
    });
    for (int i = 0; i < 20; ++i) {
        const int before = done.load();
        m_audio->CloseDrive(0);
        m_audio->OpenDrive(0);
        m_audio->SetTrack(0, 1 + i % 2);
        while (done.load() == before)
            std::this_thread::yield();
    }
    run = false;
    reader.join();
    EXPECT_GT(done.load(), 0);
}

// The sheet's FILE line names the data file, also when it is not named like
// the sheet and another file is.
TEST_F(CdImageTest, DataFileIsTheOneTheSheetNames)
{
    const std::string data = WriteDiscImage(Folder(), "data", 3);
    const std::string sheet = WriteDiscImage(Folder(), "sheet", 4);  // sheet.bin: a decoy
    std::filesystem::copy_file(data, sheet, std::filesystem::copy_options::overwrite_existing);
    CDaxCDAudio audio(ImageBackend({sheet}));
    audio.OpenDrive(0);
    ASSERT_TRUE(audio.SetTrack(0, 2));
    bool end = false;
    ASSERT_EQ(audio.ReadBlock(0, 0, m_block, end), 0);
    EXPECT_TRUE(BlockIs(m_block, 3, kTrack2Start));
    std::filesystem::remove(Folder() / "data.bin");
    EXPECT_EQ(audio.ReadBlock(0, 0, m_block, end), kCdReadFailed);
    audio.CloseDrive(0);
    EXPECT_TRUE(std::filesystem::exists(Folder() / "sheet.bin"));
}

// Images named in the setting are listed first, in order; missing ones are left out.
TEST(CdImageSetting, ImagesComeFromTheSetting)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    platform::SetRegistryFolder(folder.path().toStdString());
    const std::filesystem::path root = folder.path().toStdString();
    const std::string a = WriteDiscImage(root, "a", 1);
    const std::string b = WriteDiscImage(root, "b", 2);
    platform::RegistryWriteString("cdDiscImages", a + ";" + (root / "missing.cue").string() + ";" + b);
    {
        CDaxCDAudio audio;
        ASSERT_GE(audio.GetDriveCount(), 2);
        EXPECT_EQ(audio.GetDriveName(0), "a.cue");
        EXPECT_EQ(audio.GetDriveName(1), "b.cue");
        audio.OpenDrive(1);
        ASSERT_TRUE(audio.SetTrack(1, 2));
        alignas(16) std::uint8_t block[4704];
        bool end = false;
        ASSERT_EQ(audio.ReadBlock(0, 1, block, end), 0);
        EXPECT_TRUE(BlockIs(block, 2, kTrack2Start));
    }
    platform::SetRegistryFolder("");
}

// A device that follows a script: each read claims the next count of
// sectors (-1 an error), storing a marker pattern into what fits.
class ScriptedDevice : public platform::CdDevice {
public:
    explicit ScriptedDevice(std::shared_ptr<std::vector<int>> script) : m_script(std::move(script)) {}

    bool ReadToc(platform::CdToc& toc) override
    {
        toc.first = 1;
        toc.last = 2;
        toc.entries = {{0, 1, 0}, {0, 2, 1000}, {0, 0xAA, 1999}};
        return true;
    }

    int ReadAudio(std::int32_t lsn, int, std::uint8_t* buffer, std::size_t capacity, bool) override
    {
        const int claim = m_calls < m_script->size() ? (*m_script)[m_calls] : 2;
        ++m_calls;
        const int fits = std::min<int>(std::max(claim, 0), static_cast<int>(capacity / kSectorBytes));
        std::memset(buffer, 0, capacity);  // what a failed read may leave
        for (int s = 0; s < fits; ++s)
            std::memset(buffer + s * kSectorBytes, 0x40 + (lsn + s) % 64, kSectorBytes);
        return claim;
    }

private:
    std::shared_ptr<std::vector<int>> m_script;
    std::size_t m_calls = 0;
};

TEST(CdReadFaults, AttemptsShortAndOversizedReads)
{
    struct Row {
        const char* name;
        std::vector<int> script;
        bool stored;
        int sectors;  // sectors of data in the block, the rest silence
    };
    const Row rows[] = {
        {"first read", {2}, true, 2},
        {"nine failures then a read", {-1, -1, -1, -1, -1, -1, -1, -1, -1, 2}, true, 2},
        {"ten failures", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2}, false, 0},
        {"zero sectors count as failures", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, false, 0},
        {"zero then one", {0, 1}, true, 1},
        {"short read", {1}, true, 1},
        {"oversized claim", {5}, true, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto script = std::make_shared<std::vector<int>>(row.script);
        CDaxCDAudio::Backend backend;
        backend.listDrives = [](int) { return std::vector<platform::CdDriveEntry> {{"Scripted", "scripted"}}; };
        backend.openDevice = [script](const std::string&) { return std::make_unique<ScriptedDevice>(script); };
        CDaxCDAudio audio(backend);
        audio.OpenDrive(0);
        ASSERT_TRUE(audio.SetTrack(0, 2));
        alignas(16) std::uint8_t block[4704 + 16];
        std::memset(block, 0x11, sizeof block);
        bool end = false;
        const platform::HRESULT result = audio.ReadBlock(0, 0, block, end);
        EXPECT_EQ(result, row.stored ? 0 : kCdReadFailed);
        EXPECT_NEAR(audio.GetPositionSeconds(0), row.sectors / 75.0, 1e-9);
        for (int s = 0; s < 2 && row.stored; ++s) {
            EXPECT_EQ(block[s * kSectorBytes + 100], s < row.sectors ? 0x40 + (1000 + s) % 64 : 0) << s;
        }
        if (!row.stored) {
            EXPECT_EQ(block[0], 0x11) << "nothing stored";
        }
        for (int i = 4704; i < 4704 + 16; ++i)
            ASSERT_EQ(block[i], 0x11) << "written past the block";
    }
}

} // namespace
