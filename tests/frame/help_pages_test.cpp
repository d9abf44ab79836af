// The help pages: the fixed pages byte for byte, a window page from a layout,
// the image size read from the PNG header, and the written set's links.

#include "frame/help_pages.h"
#include "frame/help_sources.h"
#include "mixers/graph_3d.h"
#include "platform/registry/registry.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An absent or unopenable file reads as the empty string rather than as an error, so the golden
// test asserts that each writer succeeded before it compares. Binary mode keeps line ends and
// code-page bytes exactly as they are on disk.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, so it is closed at the end of the statement and the bytes are on disk
// when the function returns. It makes no folders: the tests create images first.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A PNG signature and header chunk giving width and height (big-endian).
std::string PngHeader(std::uint32_t width, std::uint32_t height)
{
    // The length is given because the literal holds null bytes, at which the string would
    // otherwise end. 8 signature bytes, 4 for the chunk length 13 and 4 for the chunk name make
    // 16, so the width starts at offset 16 and the height at 20.
    std::string h("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Highest byte first: 420 is 0x1A4 and goes out as 00 00 01 A4.
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            h.push_back(static_cast<char>((v >> shift) & 0xFF));
    // The rest of the 13-byte chunk, for 29 bytes in all. No checksum or pixels follow, so this
    // suits a reader of the size, not an image decoder.
    return h + std::string("\x08\x06\0\0\0", 5);
}

std::string Golden(const std::string& name)
{
    return std::string(TENVO_SOURCE_DIR) + "/tests/data/help/" + name;
}

// A window with a group of two, a collapsed third member, a control sharing
// the title before it, and an empty-celled one.
HelpPageLayout FixtureLayout()
{
    HelpPageLayout layout;
    layout.captionHeight = 17;
    layout.components = {
        {"Play Button:", "Starts the deck.", 0.0, 0.0, 0.5, 0.25},
        {"Play Button:", "Starts the deck.", 0.5, 0.0, 0.5, 0.25},
        {"Hidden Member:", "Never shown.", 0.0, 0.25, 0.0, 0.0},
        {"Pitch Slide:", "Changes the tempo.", 0.1, 0.25, 0.333, 0.75},
        {"Status", "No cell.", 0.0, 0.0, 0.0, 0.3},
    };
    return layout;
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder, deleted
// again with the fixture.
class HelpPagesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string Path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    QTemporaryDir dir;
};

} // namespace

TEST_F(HelpPagesTest, FixedAndWindowPagesMatchTheirGoldenFilesByteForByte)
{
    ASSERT_TRUE(WriteGettingStartedPage(Path("getting_started.htm")));
    ASSERT_TRUE(WriteIndexPage(Path("index.htm")));
    ASSERT_TRUE(WriteOverviewPage(Path("overview.htm")));
    ASSERT_TRUE(WriteKeyboardMapPage(Path("keyboard_map.htm")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("images"));
    // The picture has to be there before the deck page is written, because its size goes into the
    // page; with no picture the page would carry a size of 0 by 0 and miss its golden file.
    WriteBytes(Path("images/deck.png"), PngHeader(420, 358));
    ASSERT_TRUE(WriteComponentPage(FixtureLayout(), "Deck", Path("deck.htm")));
    for (const char* page : {"getting_started.htm", "index.htm", "overview.htm", "keyboard_map.htm", "deck.htm"})
        EXPECT_EQ(ReadAll(Path(page)), ReadAll(Golden(page))) << page;
    // The curved quotes stay single code-page 1252 bytes.
    EXPECT_NE(ReadAll(Path("getting_started.htm")).find("\x93stop\x94"), std::string::npos);
}

TEST_F(HelpPagesTest, ImageSizeComesFromAPngHeaderOnly)
{
    const struct {
        const char* name;
        std::string bytes;
        int width, height;
    } cases[] = {
        {"good.png", PngHeader(420, 358), 420, 358},
        {"wide.png", PngHeader(0x12345, 0x10002), 0x2345, 2},  // the low 16 bits
        {"short.png", PngHeader(420, 358).substr(0, 23), 0, 0},
        {"empty.png", "", 0, 0},
        {"text.png", std::string(40, 'x'), 0, 0},
        {"jpeg.png", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(30, '\x01'), 0, 0},
    };
    // 0x12345 keeps 0x2345 and 0x10002 keeps 2. The short case stops at 23 bytes, one before the
    // end of the height. The text and JPEG cases are 40 and 34 bytes long, so they must be refused
    // for their content, not their length.
    for (const auto& c : cases) {
        WriteBytes(Path(c.name), c.bytes);
        const HelpImageSize size = ReadHelpImageSize(Path(c.name));
        EXPECT_EQ(size.width, c.width) << c.name;
        EXPECT_EQ(size.height, c.height) << c.name;
    }
    EXPECT_EQ(ReadHelpImageSize(Path("missing.png")).width, 0);
}

TEST_F(HelpPagesTest, WithoutImagesEveryAreaLiesAtTheCaptionHeight)
{
    ASSERT_TRUE(WriteComponentPage(FixtureLayout(), "Deck", Path("deck.htm")));
    const std::string page = ReadAll(Path("deck.htm"));
    EXPECT_NE(page.find("WIDTH=0 HEIGHT=0"), std::string::npos);
    const std::regex coords("COORDS=\"(\\d+), (\\d+), (\\d+), (\\d+)\"");
    int areas = 0;
    for (std::sregex_iterator it(page.begin(), page.end(), coords), end; it != end; ++it, ++areas) {
        EXPECT_EQ((*it)[1], "0");
        EXPECT_EQ((*it)[2], "17");
        EXPECT_EQ((*it)[4], "17");
    }
    // Two play buttons and the pitch slide; the collapsed member and the control without width get
    // no area. The count also keeps the loop from passing on a page where the pattern matched
    // nothing.
    EXPECT_EQ(areas, 3);
}

TEST_F(HelpPagesTest, AFileThatCannotBeOpenedWritesNothing)
{
    EXPECT_FALSE(WriteIndexPage(Path("no/such/folder/index.htm")));
    EXPECT_FALSE(WriteComponentPage(FixtureLayout(), "Deck", Path("no/such/deck.htm")));
    // Neither the pages nor the folders missing from their paths may have been created.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(HelpPagesTest, LiveLayoutGivesOneLinkedAreaPerVisibleControl)
{
    // A folder apart from the pages, for the graph's settings. It is deleted when the test ends,
    // so the registry is pointed elsewhere before that.
    QTemporaryDir settings;
    platform::SetRegistryFolder(settings.path().toStdString());
    CDax3DGraph graph;
    graph.SetUpWindow(nullptr);
    graph.SetMode("3D Plot");
    ASSERT_TRUE(QDir(dir.path()).mkdir("images"));
    WriteBytes(Path("images/3d_graph.png"), PngHeader(400, 320));
    ASSERT_TRUE(WriteComponentPage(HelpLayoutOf(graph), "3D Graph", Path("3d_graph.htm")));
    platform::SetRegistryFolder("");
    const std::string page = ReadAll(Path("3d_graph.htm"));

    std::set<std::string> anchors;
    const std::regex name("<A NAME=([^>]+)>");
    for (std::sregex_iterator it(page.begin(), page.end(), name), end; it != end; ++it)
        anchors.insert((*it)[1]);
    const std::regex area("<AREA HREF=\"#([^\"]+)\" SHAPE=\"rect\" COORDS=\"(\\d+), (\\d+), (\\d+), (\\d+)\">");
    // Kept as a list in page order, while the anchors form a set used only for lookup: each area
    // must lead to a name on the same page.
    std::vector<std::string> linked;
    for (std::sregex_iterator it(page.begin(), page.end(), area), end; it != end; ++it) {
        linked.push_back((*it)[1]);
        EXPECT_TRUE(anchors.count((*it)[1])) << (*it)[1];
    }
    // The three view buttons side by side and the 3D graph; the mode and
    // sound buttons take no room, the pad is hidden in "3D Plot".
    EXPECT_EQ(linked, (std::vector<std::string>{"Reset_3D_Plot:", "Split/Join_3D_Plot:", "Flatten_3D_Plot:",
                                                "3D_Graph:"}));
    // The middle one of three buttons side by side: about a third of the 400-pixel picture, from
    // 133 to 266.
    EXPECT_NE(page.find("COORDS=\"133, 0, 266, 25\""), std::string::npos) << page;
    EXPECT_EQ(page.find("3D_Sound"), std::string::npos);
    EXPECT_EQ(page.find("frames per second"), std::string::npos);
}

TEST_F(HelpPagesTest, PageSetHasNoBrokenLinkAndKeepsSuppliedPictures)
{
    const std::string folder = dir.path().toStdString() + "/";
    ASSERT_TRUE(QDir(dir.path()).mkpath("images"));
    // A picture the user supplied stays as it is.
    WriteBytes(Path("images/deck.png"), PngHeader(210, 179));
    // The fixed pages' own pictures are supplied beside the pages.
    for (const char* image : {"fullscreen600x451.png", "keyboard_map1.png", "keyboard_map2.png", "overview.png"})
        WriteBytes(Path(std::string("images/") + image), PngHeader(1, 1));
    std::vector<std::string> grabbed;
    std::vector<HelpWindowSource> windows(7);
    for (auto& w : windows) {
        w.layout = FixtureLayout();
        w.saveScreenshot = [&grabbed](const std::string& png) {
            grabbed.push_back(png);
            QImage image(300, 200, QImage::Format_RGB32);
            image.fill(Qt::darkGray);
            return image.save(QString::fromStdString(png), "PNG");
        };
    }
    WriteHelpPageSet(folder, windows);

    // Seven windows less the deck, whose picture was already supplied: 7 - 1 = 6.
    EXPECT_EQ(grabbed.size(), 6u);
    EXPECT_EQ(ReadAll(Path("images/deck.png")), PngHeader(210, 179));
    // The size comes from the 300 by 200 picture the callback saved, so the screenshot has to be
    // taken before its page is written.
    EXPECT_NE(ReadAll(Path("3d_graph.htm")).find("WIDTH=300 HEIGHT=200"), std::string::npos);
    for (const char* page : {"getting_started.htm", "index.htm", "overview.htm", "keyboard_map.htm", "deck.htm",
                             "equalizer.htm", "play_list.htm", "main_mixer.htm", "phones_mixer.htm", "3d_graph.htm",
                             "configuration_window.htm"})
        EXPECT_TRUE(QFile::exists(QString::fromStdString(Path(page)))) << page;
    const std::string check = std::string("python3 ") + TENVO_SOURCE_DIR + "/tests/frame/help_links_check.py '" +
                              dir.path().toStdString() + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
}
