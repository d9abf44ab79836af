/*
 * Checks a store of named numbers and strings that is kept in one INI-style file, from both sides:
 * through the registry calls, and by reading or planting the file's raw bytes. The store's folder
 * and its reporter are process-wide, so the fixture points them at a temporary folder and at a
 * list of messages for each test, and resets both afterwards. The later tests make the file
 * unusable or its folder impossible to create, and check what still reads back, what reaches the
 * file afterwards and how many messages were reported.
 */
#include "platform/registry/registry.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    // The folder has to be redirected before a test makes its first registry call; otherwise that
    // call would work on the real settings of whoever runs the tests.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        platform::SetRegistryFolder(m_root.path().toStdString());
        platform::SetRegistryReporter([this](const std::string& message) { m_reports.push_back(message); });
    }
    void TearDown() override
    {
        // The reporter holds this fixture's address and appends to m_reports, so it must be
        // replaced before the fixture is destroyed.
        platform::SetRegistryReporter({});
        platform::SetRegistryFolder("");
    }

    QString FilePath() const { return m_root.path() + "/Orvane/Tenvo.conf"; }
    // Goes round the registry calls to plant any bytes. The QFile closes when it goes out of
    // scope, so the text is in the file before the caller's next registry call.
    void WriteRawFile(const QByteArray& text)
    {
        QDir().mkpath(m_root.path() + "/Orvane");
        QFile file(FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // A file that cannot be opened gives an empty array, so a contains() check on it fails like
    // any other expectation.
    QByteArray RawFile() const
    {
        QFile file(FilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_root;
    std::vector<std::string> m_reports;
};

TEST_F(RegistryTest, NumbersAndStringsRoundTripAndKeepTheirKind)
{
    EXPECT_EQ(platform::RegistryFilePath(), FilePath().toStdString());
    EXPECT_FALSE(platform::RegistryValueExists("n"));
    EXPECT_FALSE(platform::RegistryReadNumber("n"));

    // The value has its top bit set, so it comes back intact only if all 32 bits are kept as
    // unsigned.
    EXPECT_TRUE(platform::RegistryWriteNumber("n", 0xBF800000u));
    EXPECT_TRUE(platform::RegistryWriteNumber("zero", 0));
    EXPECT_TRUE(platform::RegistryWriteString("five", "5"));
    EXPECT_TRUE(platform::RegistryWriteString("empty", ""));
    EXPECT_EQ(platform::RegistryReadNumber("n"), 0xBF800000u);
    EXPECT_EQ(platform::RegistryReadNumber("zero"), 0u);
    EXPECT_EQ(platform::RegistryReadString("five"), "5");
    EXPECT_EQ(platform::RegistryReadString("empty"), "");

    // A string never reads as a number, nor a number as a string.
    EXPECT_FALSE(platform::RegistryReadNumber("five"));
    EXPECT_FALSE(platform::RegistryReadString("n"));
    EXPECT_TRUE(platform::RegistryValueExists("five"));

    // Replacing a value may change its kind.
    EXPECT_TRUE(platform::RegistryWriteString("n", "now text"));
    EXPECT_FALSE(platform::RegistryReadNumber("n"));
    EXPECT_EQ(platform::RegistryReadString("n"), "now text");
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(RegistryTest, AwkwardTextsSurviveTheFile)
{
    // These texts collide with the file's own syntax: list commas, comment and assignment
    // characters, QSettings' @ forms, outer spaces, line breaks, quotes and backslashes. The first
    // is exactly how the number 42 is stored, so a string must be written in a way that tells it
    // apart.
    const std::vector<std::string> texts = {
        "dword:0000002a", "sz:x", "a, b", "x = y ; # z", "@Variant(x)", "@", " padded ", "line\nbreak",
        "Elapsed In Track:", "Gerät \xE2\x80\x94 Ausgang", "\\back\\slash\"quote\"",
    };
    const auto key = [](std::size_t i) {
        std::string name = "t";
        name += std::to_string(i);
        return name;
    };
    // All texts are written before any is read, so each one must also survive the writes that
    // follow it.
    for (std::size_t i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(platform::RegistryWriteString(key(i), texts[i]));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(platform::RegistryReadString(key(i)), texts[i]) << texts[i];
        EXPECT_FALSE(platform::RegistryReadNumber(key(i))) << texts[i];
    }
    // The stored text ends at the first zero byte.
    ASSERT_TRUE(platform::RegistryWriteString("z", std::string("ab\0cd", 5)));
    // The length 5 passed above puts the zero byte and "cd" into the std::string; the bare literal
    // would already have ended at "ab" and tested nothing.
    EXPECT_EQ(platform::RegistryReadString("z"), "ab");
}

TEST_F(RegistryTest, EveryWriteIsInTheFileWrittenWholeAndRenamedIntoPlace)
{
    ASSERT_TRUE(platform::RegistryWriteNumber("first", 42));
    EXPECT_TRUE(RawFile().contains("[Settings]"));
    // 42 is 0x2a, padded to eight lower-case hex digits.
    EXPECT_TRUE(RawFile().contains("first=dword:0000002a"));

    // A second name for the old file keeps the old contents: the new file
    // replaced it instead of being written over it.
    const QString oldLink = m_root.path() + "/old.conf";
    // A hard link shares the file's inode, so writing in place would change what both names show.
    // It lies outside the store's folder, which is listed at the end and must hold one file.
    ASSERT_EQ(::link(FilePath().toLocal8Bit().constData(), oldLink.toLocal8Bit().constData()), 0);
    const QByteArray before = RawFile();
    ASSERT_TRUE(platform::RegistryWriteString("second", "two"));
    QFile old(oldLink);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), before);
    EXPECT_TRUE(RawFile().contains("second=two"));
    struct stat a {}, b {};
    ASSERT_EQ(::stat(FilePath().toLocal8Bit().constData(), &a), 0);
    ASSERT_EQ(::stat(oldLink.toLocal8Bit().constData(), &b), 0);
    // Both files still exist here, so the old inode number cannot have been reused for the new
    // file.
    EXPECT_NE(a.st_ino, b.st_ino);
    // Nothing half-written is left beside it.
    EXPECT_EQ(QDir(m_root.path() + "/Orvane").entryList(QDir::Files), QStringList {"Tenvo.conf"});
}

TEST_F(RegistryTest, ChangesMadeToTheFileAreSeenAtOnce)
{
    ASSERT_TRUE(platform::RegistryWriteNumber("a", 1));
    // The value 1 was written by this same process, so reading 7 shows that the read does not
    // answer from a remembered copy.
    WriteRawFile("[Settings]\na=dword:00000007\nb=hand written\n");
    EXPECT_EQ(platform::RegistryReadNumber("a"), 7u);
    EXPECT_EQ(platform::RegistryReadString("b"), "hand written");
}

TEST_F(RegistryTest, DamagedOrForeignValuesReadAsMissing)
{
    WriteRawFile("[Settings]\n"
                 "badHex=dword:zz\n"
                 "tooLong=dword:123456789\n"
                 "noDigits=dword:\n"
                 "signed=dword:-1\n"
                 "list=a,b\n"
                 "variant=@Variant(\\0\\0\\0\\x3\\0\\0\\0\\x5)\n"
                 "upper=dword:BF800000\n"
                 "plain=7\n"
                 "[Other]\n"
                 "elsewhere=dword:00000001\n");
    // Existing and being readable are separate answers: a bad number does not fall back to being
    // text. For example, 123456789 has nine hex digits and would not fit in 32 bits.
    for (const char* name : {"badHex", "tooLong", "noDigits", "signed", "list", "variant"}) {
        EXPECT_TRUE(platform::RegistryValueExists(name)) << name;
        EXPECT_FALSE(platform::RegistryReadNumber(name)) << name;
        EXPECT_FALSE(platform::RegistryReadString(name)) << name;
    }
    // Upper-case digits are accepted, although numbers are written in lower case.
    EXPECT_EQ(platform::RegistryReadNumber("upper"), 0xBF800000u);
    // A bare number written by hand is text, not a number.
    EXPECT_FALSE(platform::RegistryReadNumber("plain"));
    EXPECT_EQ(platform::RegistryReadString("plain"), "7");
    // Only the "Settings" group is the store.
    EXPECT_FALSE(platform::RegistryValueExists("elsewhere"));
}

TEST_F(RegistryTest, CorruptFileReadsAsMissingAndIsReplacedByTheNextWrite)
{
    WriteRawFile(QByteArray("\x01\xff\xfe garbage [[[\n=\n[Settings\nabc\n\xc3\x28=1\n", 36));
    EXPECT_FALSE(platform::RegistryReadNumber("abc"));
    EXPECT_FALSE(platform::RegistryReadString("x"));
    EXPECT_TRUE(platform::RegistryWriteNumber("x", 3));
    EXPECT_EQ(platform::RegistryReadNumber("x"), 3u);
    EXPECT_TRUE(RawFile().contains("x=dword:00000003"));
    // Two reads met the damage before the write replaced the file, yet it is reported once.
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_NE(m_reports[0].find("damaged"), std::string::npos);
}

// A folder where the file should be: it can be neither read nor written,
// whoever runs the test.
TEST_F(RegistryTest, UnreadableStoreGoesOnWithValuesKeptInMemory)
{
    ASSERT_TRUE(QDir().mkpath(FilePath()));
    EXPECT_FALSE(platform::RegistryReadNumber("a"));
    EXPECT_FALSE(platform::RegistryValueExists("a"));
    // False means that the value did not reach the file; it is still held in memory, as the reads
    // below show.
    EXPECT_FALSE(platform::RegistryWriteNumber("a", 5));
    EXPECT_FALSE(platform::RegistryWriteString("b", "kept"));
    EXPECT_TRUE(platform::RegistryValueExists("a"));
    EXPECT_EQ(platform::RegistryReadNumber("a"), 5u);
    EXPECT_EQ(platform::RegistryReadString("b"), "kept");
    // Values held in memory keep their kind too.
    EXPECT_FALSE(platform::RegistryReadString("a"));
    EXPECT_FALSE(platform::RegistryWriteNumber("a", 6));
    EXPECT_EQ(platform::RegistryReadNumber("a"), 6u);

    // Said once for reading and once for writing, however often it fails.
    ASSERT_EQ(m_reports.size(), 2u);
    // The read message comes first because this test reads before it writes.
    EXPECT_NE(m_reports[0].find("cannot be read"), std::string::npos);
    EXPECT_NE(m_reports[1].find("cannot be written"), std::string::npos);
}

TEST_F(RegistryTest, UnwritableStoreKeepsValuesAndSavesThemWhenItCanAgain)
{
    // A file where the folder should be.
    QFile blocker(m_root.path() + "/Orvane");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_FALSE(platform::RegistryWriteNumber("early", 1));
    EXPECT_FALSE(platform::RegistryWriteString("device", "Speakers"));
    EXPECT_EQ(platform::RegistryReadNumber("early"), 1u);
    EXPECT_EQ(platform::RegistryReadString("device"), "Speakers");
    // Two writes failed but one message came, and the reads added none: here the file is merely
    // absent, not unreadable.
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_NE(m_reports[0].find("cannot be written"), std::string::npos);

    ASSERT_TRUE(blocker.remove());
    // Writing "late" must also carry out the two values that could not be saved earlier, without
    // their being written again.
    EXPECT_TRUE(platform::RegistryWriteNumber("late", 2));
    const QByteArray text = RawFile();
    EXPECT_TRUE(text.contains("early=dword:00000001"));
    EXPECT_TRUE(text.contains("device=Speakers"));
    EXPECT_TRUE(text.contains("late=dword:00000002"));
    EXPECT_EQ(m_reports.size(), 1u);
}

TEST_F(RegistryTest, DefaultFolderFollowsXdgConfigHome)
{
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied now because setenv may invalidate the pointer that getenv returned; afterwards the
    // pointer is only compared with null.
    const std::string saved = oldXdg != nullptr ? oldXdg : "";
    // The folder chosen in SetUp would otherwise decide the path, whatever the environment says.
    platform::SetRegistryFolder("");
    setenv("XDG_CONFIG_HOME", "/some/where", 1);
    // The path is worked out anew from the environment at each call. Only the path is asked for
    // here, so no real settings are read or written.
    EXPECT_EQ(platform::RegistryFilePath(), "/some/where/Orvane/Tenvo.conf");
    // A relative folder is not a valid base; the home folder's is used.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(platform::RegistryFilePath(), QDir::homePath().toStdString() + "/.config/Orvane/Tenvo.conf");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::RegistryFilePath(), QDir::homePath().toStdString() + "/.config/Orvane/Tenvo.conf");
    // If the variable was not set at the start, the unsetenv above has already left things as they
    // were.
    if (oldXdg != nullptr)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

} // namespace
