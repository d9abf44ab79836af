/*
 * Writes a set of linked HTML pages through stdio and reads pixel sizes back from PNG screenshots,
 * so that click areas can be laid over the pictures. Each page writer opens its own file, emits
 * its lines in order and leaves closing to the owning handle. WriteHelpPageSet drives them all: it
 * has absent screenshots saved first, because WriteComponentPage takes the picture size from the
 * PNG on disk. The file names in kHelpWindowPages tie page and picture together, since a picture's
 * name is derived from its page's.
 */
#include "frame/help_pages.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Opened for writing (created or truncated); null when it cannot be.
struct FileCloser {
    // unique_ptr does not call its deleter on a null pointer, so a failed open never reaches
    // fclose. Closing also flushes the text still buffered.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Binary mode keeps each "\n" a single byte on Windows instead of writing CR LF, so the bytes of a
// page do not depend on the platform.
File OpenPage(const std::string& path)
{
    // "x" would refuse an existing file; the pages are rewritten in place.
    return File(std::fopen(path.c_str(), "wb"));
}

// Adds no line end, so whatever is written next continues on the same line.
void Put(std::FILE* f, const std::string& text) { std::fwrite(text.data(), 1, text.size(), f); }
void Line(std::FILE* f, const std::string& text)
{
    Put(f, text);
    Put(f, "\n");
}

// Keeps the trailing slash so that callers can append a name directly: "guide/deck.htm" gives
// "guide/", and a bare "deck.htm" gives an empty string.
std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The folder is cut off before the dot is searched for, so a dot in a folder name is not taken for
// the extension. "guide/3d_graph.htm" gives "3d_graph"; of several dots only the last one counts.
std::string BaseNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

// Turns a title into a link name, "Play List" into "Play_List". The NAME attributes are written
// without quotes, where a space would end the value, and the links must go through the same change
// to match them.
std::string Anchor(std::string title)
{
    for (char& c : title)
        if (c == ' ')
            c = '_';
    return title;
}

std::string Num(long long v) { return std::to_string(v); }
// Drops the fraction toward zero: 104.7 gives 104.
long long Trunc(double v) { return static_cast<long long>(std::trunc(v)); }

// "<P>-If the button is disabled ..." with the curved quotes of code page 1252.
const std::string kStopLine =
    "<P>-If the button is disabled, then the deck is currently playing, you must stop the deck by clicking on the "
    "\x93stop\x94 button.";
// This line, kStopLine and kNeedleLine each appear in both the CD and the file section of the
// getting-started page, so an edit here changes both sections.
const std::string kModeLine = "<P>1. Look at the top left corner of the deck to see what state the mode button is in.";
const std::string kNeedleLine = "<P>5. Click the \"Needle Down\" button.";

} // namespace

// The position matters as well as the content: WriteHelpPageSet pairs entry i with windows[i].
// Renaming a file here also renames its picture and has to be repeated in the link tables of
// WriteIndexPage.
const HelpWindowPage kHelpWindowPages[7] = {
    {"deck.htm", "Deck"},
    {"equalizer.htm", "Equalizer"},
    {"play_list.htm", "Play List"},
    {"main_mixer.htm", "Main Mixer"},
    {"phones_mixer.htm", "Headphones Mixer"},
    {"3d_graph.htm", "3D Graph"},
    {"configuration_window.htm", "Configuration Window"},
};

// Each failed check returns the size as it was default-made, 0 by 0, so a caller never sees a
// half-filled result.
HelpImageSize ReadHelpImageSize(const std::string& path)
{
    HelpImageSize size;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return size;
    // 24 bytes reach just to the end of the height: 8 of signature, 4 of chunk length, 4 of chunk
    // type, 4 of width and 4 of height.
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    if (in.gcount() != static_cast<std::streamsize>(sizeof header))
        return size;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (int i = 0; i < 8; ++i)
        if (header[i] != kSignature[i])
            return size;
    // A PNG starts with its IHDR chunk, and the width and height are at these fixed offsets only
    // in that chunk.
    if (header[12] != 'I' || header[13] != 'H' || header[14] != 'D' || header[15] != 'R')
        return size;
    // The low 16 bits of the big-endian width and height.
    size.width = header[18] * 256 + header[19];
    // Bytes 2 and 88 give 2 * 256 + 88 = 600.
    size.height = header[22] * 256 + header[23];
    return size;
}

// Goes over the components twice, first for the click areas and then for the headings they jump
// to. Both passes must use the same visibility test and the same Anchor, or an area would point at
// a heading that is not on the page.
bool WriteComponentPage(const HelpPageLayout& layout, const std::string& title, const std::string& path)
{
    File f = OpenPage(path);
    if (!f)
        return false;
    const std::string name = BaseNameOf(path);
    // For "guide/deck.htm" this reads "guide/images/deck.png", so the picture has to be saved
    // before the page is written. Without a readable picture the page still comes out, with a size
    // of 0 by 0.
    const HelpImageSize image = ReadHelpImageSize(FolderOf(path) + "images/" + name + ".png");
    const double width = image.width, height = image.height;
    const long long caption = layout.captionHeight;
    // Zero is the untouched default that HelpLayoutOf leaves for a hidden control, not a computed
    // value, so the exact comparison is enough.
    auto shown = [](const HelpPageComponent& c) { return c.w != 0.0 && c.h != 0.0; };

    Line(f.get(), "<HTML><TITLE>Tenvo " + title + "</TITLE><BODY>");
    Line(f.get(), "<CENTER>");
    // The target of the "go to top" link that follows each description.
    Line(f.get(), "<A NAME=TOP><H1>The " + title + "</H1></A>");
    Line(f.get(), "<MAP NAME=\"indexMap\">");
    for (const HelpPageComponent& c : layout.components) {
        if (!shown(c))
            continue;
        // Coordinates run left, top, right, bottom in picture pixels, with the caption height
        // added to the vertical ones. The far edge is truncated from the sum: at width 210, x =
        // 0.25 and w = 0.25 give 52 and 105, where adding two truncated parts would give 104. At
        // height 300, y = 0.5, h = 0.25 and a caption of 20 give 170 and 245.
        Line(f.get(), "<AREA HREF=\"#" + Anchor(c.title) + "\" SHAPE=\"rect\" COORDS=\"" + Num(Trunc(width * c.x)) +
                          ", " + Num(Trunc(height * c.y) + caption) + ", " + Num(Trunc(width * (c.x + c.w))) + ", " +
                          Num(Trunc(height * (c.y + c.h)) + caption) + "\">");
    }
    Line(f.get(), "</MAP>");
    // The areas are in pixels of the file, so the image is shown at exactly that size; any scaling
    // would shift them off the controls.
    Line(f.get(), "<P><IMG SRC=\"./images/" + name + ".png\" BORDER=0 WIDTH=" + Num(image.width) +
                      " HEIGHT=" + Num(image.height) + " USEMAP=\"#indexMap\">");
    Line(f.get(), "<P>Click on any component to jump to its description.");
    Line(f.get(), "<P><A HREF=\"index.htm\">Table Of Contents</A>");
    Line(f.get(), "</CENTER>");
    // Only the last heading written is remembered, so controls that share a title must be
    // neighbours to be merged: titles A, A, B, A give headings A, B, A. The description shown is
    // that of the first in the group.
    std::string previous;
    bool first = true;
    for (const HelpPageComponent& c : layout.components) {
        if (!shown(c))
            continue;
        const std::string heading = "<A NAME=" + Anchor(c.title) + "><P><H3>" + c.title + "</H3>";
        // A group of controls sharing one title is described once.
        if (!first && heading == previous)
            continue;
        first = false;
        previous = heading;
        Line(f.get(), heading);
        Line(f.get(), "<P>" + c.description);
        Line(f.get(), "<P><A HREF=#TOP>go to top</A>");
    }
    // Put leaves the line open, so the file holds "#<P>End Of File" as one line.
    Put(f.get(), "#<P>");
    Line(f.get(), "End Of File");
    Line(f.get(), "</BODY>");
    Line(f.get(), "</HTML>");
    return true;
}

bool WriteIndexPage(const std::string& path)
{
    File f = OpenPage(path);
    if (!f)
        return false;
    for (const char* s : {"<HTML>", "<TITLE>", "Tenvo 1.2 User Guide", "</TITLE>", "<BODY>", "<CENTER>", "<H1>",
                          "Tenvo 1.2 User Guide", "</H1>"})
        Line(f.get(), s);
    Line(f.get(), "<MAP NAME=\"indexMap\">");
    // Fixed pixel rectangles on the 600 by 451 picture, independent of the live layouts. Three
    // pages are linked from both the left and the right side. Some rectangles overlap by a few
    // pixels, and there a browser takes the earlier area, so the order has an effect.
    static const struct {
        const char* target;
        const char* coords;
    } kAreas[] = {
        {"deck.htm", "0, 0, 210, 179"},         {"play_list.htm", "0, 179, 210, 318"},
        {"equalizer.htm", "0, 317, 210, 450"},  {"main_mixer.htm", "211, 0, 389, 188"},
        {"phones_mixer.htm", "211, 184, 389, 293"}, {"3d_graph.htm", "211, 294, 389, 450"},
        {"deck.htm", "390, 0, 599, 179"},       {"equalizer.htm", "390, 179, 599, 318"},
        {"play_list.htm", "390, 317, 599, 450"},
    };
    for (const auto& a : kAreas)
        Line(f.get(), std::string("<AREA HREF=\"") + a.target + "\" SHAPE=\"rect\" COORDS=\"" + a.coords + "\">");
    Line(f.get(), "</MAP>");
    // WriteHelpPageSet requests screenshots only for the pages in kHelpWindowPages, so this
    // picture, like those of the overview and keyboard pages, has to get into images/ another way.
    Line(f.get(), "<IMG SRC=\"images/fullscreen600x451.png\" USEMAP=\"#indexMap\" BORDER=0 ALT=\"screenshot index\" >");
    Put(f.get(), "<P>Click on any part of this picture to jump to the section describing that component.");
    Line(f.get(), "</CENTER>");
    Line(f.get(), "<H3>Table Of Contents:</H3>");
    // The link texts are separate from the page titles and can differ: phones_mixer.htm is "Phones
    // Mixer" here and "Headphones Mixer" in kHelpWindowPages.
    static const struct {
        const char* file;
        const char* text;
    } kContents[] = {
        {"overview.htm", "Overview"},     {"getting_started.htm", "Getting Started"},
        {"keyboard_map.htm", "Keyboard Map"}, {"deck.htm", "Deck"},
        {"main_mixer.htm", "Main Mixer"}, {"play_list.htm", "Play List"},
        {"equalizer.htm", "Equalizer"},   {"phones_mixer.htm", "Phones Mixer"},
        {"3d_graph.htm", "3D Graph"},     {"configuration_window.htm", "The Configuration Window"},
    };
    // The page ends with its list, without closing tags.
    for (const auto& c : kContents)
        Line(f.get(), std::string("<P><A HREF=\"") + c.file + "\">" + c.text + "</A>");
    return true;
}

bool WriteKeyboardMapPage(const std::string& path)
{
    File f = OpenPage(path);
    if (!f)
        return false;
    for (const char* s : {"<HTML>", "<TITLE>", "Tenvo Keyboard Map", "</TITLE>", "<BODY>", "<CENTER>", "<H1>",
                          "Keyboard Map", "</H1>", "<P><IMG SRC=\"images/keyboard_map1.png\">",
                          "<P><IMG SRC=\"images/keyboard_map2.png\">", "</CENTER>", "</BODY>", "</HTML>"})
        Line(f.get(), s);
    return true;
}

bool WriteGettingStartedPage(const std::string& path)
{
    File f = OpenPage(path);
    if (!f)
        return false;
    // Elements are std::string rather than const char* because the shared lines are std::string
    // objects.
    const std::string lines[] = {
        "<HTML><TITLE>Getting Started With Tenvo</TITLE><BODY>",
        "<CENTER>",
        "<H1>Getting Started</H1>",
        "</CENTER>",
        "The Decks in Tenvo have two different modes, CD and File.  The playlist in CD mode just lists the tracks on "
        "the CD, while in file mode any file can be added or removed.",
        "<P><H3>Playing a CD:</H3>",
        kModeLine,
        "<P>2. If it is in file mode, click the mode button once.",
        kStopLine,
        "<P>3. Select a CD Drive From the CD Drive Chooser.",
        // The steps run 3 then 5: kept as the page has always read.
        kNeedleLine,
        "<P>-To stop the CD press either the \"stop\" or \"needle up\" button",
        "<P><H3>Playing a File: </H3>",
        kModeLine,
        "<P>2. If it is in CD mode, click the mode button once.",
        kStopLine,
        "<P>3.  Click on the eject button to display the open file dialog.",
        "<P>4. Select the file or files you would like to play.",
        kNeedleLine,
        "<P>-To stop the file press either the \"stop\" or \"needle up\" button",
        "</BODY>",
        "</HTML>",
    };
    for (const std::string& s : lines)
        Line(f.get(), s);
    return true;
}

bool WriteOverviewPage(const std::string& path)
{
    File f = OpenPage(path);
    if (!f)
        return false;
    for (const char* s : {"<HTML>", "<TITLE>", "Tenvo Overview", "</TITLE>", "<BODY>", "<CENTER>", "<H1>", "Overview",
                          "</H1>", "<P><IMG SRC=\"images/overview.png\" width=\"400\" height=\"145\">", "</CENTER>"})
        Line(f.get(), s);
    // The adjacent literals join into one string, so all these paragraphs form a single line of
    // the file. The space at the end of a piece is what separates its last word from the next
    // piece.
    Line(f.get(),
         "<P><P>A DJ mixes records so that the music never stops: while one track plays to the room, the next one is "
         "found, brought to the same tempo in the headphones and faded in on the beat. Club DJs such as Marlo Vent "
         "and Kessa Runn build whole nights this way, one long mix from the first record to the last."
         "<P>Tenvo works like two turntables connected to a mixer. The eject button drops a record on a deck, the "
         "start-stop button spins the table and dropping the needle plays it. Each deck has its tempo, its effects, "
         "its loop points and an equalizer, and the main mixer fades between the two decks while the headphones "
         "mixer lets you listen ahead."
         "<P>Tenvo also measures what you hear: each deck plots its spectrum over time and scopes three of its "
         "bands, and the 3D graph shows the recent spectrum of both decks as a surface."
         "<P>New versions of Tenvo appear from time to time with new features and fixes.");
    Line(f.get(), "<P>Happy mixing, the Tenvo developers");
    Line(f.get(), "</BODY>");
    Line(f.get(), "</HTML>");
    return true;
}

// A bare file name gives an empty folder, and the guide then goes into the working directory.
std::string HelpFolderOf(const std::string& chosenPath) { return FolderOf(chosenPath); }

// The writers' results are not used here, so a page that cannot be opened does not keep the others
// from being written.
void WriteHelpPageSet(const std::string& folder, const std::vector<HelpWindowSource>& windows)
{
    const std::string images = folder + "images";
    // With an error_code argument the filesystem calls report failure through it instead of
    // throwing, so the text pages are still attempted.
    std::error_code ignored;
    std::filesystem::create_directories(images, ignored);
    // Bounded by both lists: with fewer windows the remaining pages get no new picture, and
    // windows beyond the table are left out.
    for (std::size_t i = 0; i < windows.size() && i < std::size(kHelpWindowPages); ++i) {
        // Must be the same name that WriteComponentPage derives from the page's path. The check
        // below also skips an empty saveScreenshot, since calling an empty std::function throws.
        const std::string png = images + "/" + BaseNameOf(kHelpWindowPages[i].file) + ".png";
        // A picture the user supplied is kept.
        if (!std::filesystem::exists(png, ignored) && windows[i].saveScreenshot)
            windows[i].saveScreenshot(png);
    }
    WriteGettingStartedPage(folder + "getting_started.htm");
    WriteIndexPage(folder + "index.htm");
    WriteOverviewPage(folder + "overview.htm");
    WriteKeyboardMapPage(folder + "keyboard_map.htm");
    // Runs over the whole table, not just the windows supplied, because the index page links to
    // each of these files.
    for (std::size_t i = 0; i < std::size(kHelpWindowPages); ++i) {
        // Stands in for a window without a source, whose page then has its title and picture tag
        // but no areas or descriptions. Being const like windows[i].layout, it lets the
        // conditional pick one of the two without copying a layout.
        const HelpPageLayout empty;
        WriteComponentPage(i < windows.size() ? windows[i].layout : empty, kHelpWindowPages[i].title,
                           folder + kHelpWindowPages[i].file);
    }
}
