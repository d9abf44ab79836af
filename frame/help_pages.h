#pragma once
// The HTML user guide: four fixed pages and one page per window, written into
// a folder. A window's page comes from its layout: the cell of each control as
// fractions of the client area, its title and description. Other tools diff
// these pages, so their bytes stay exactly as they are.

#include <functional>
#include <string>
#include <vector>

// What a window page needs from a window's layout.
struct HelpPageComponent {
    std::string title;
    std::string description;
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
};

struct HelpPageLayout {
    int captionHeight = 0;
    std::vector<HelpPageComponent> components;
};

// Each writer creates or truncates its file; when the file cannot be opened
// it writes nothing and returns false.
bool WriteGettingStartedPage(const std::string& path);
bool WriteIndexPage(const std::string& path);
bool WriteOverviewPage(const std::string& path);
bool WriteKeyboardMapPage(const std::string& path);
bool WriteComponentPage(const HelpPageLayout& layout, const std::string& title, const std::string& path);

// Width and height from a PNG file's header; 0 and 0 for a file that is
// missing, shorter than the header or not a PNG.
struct HelpImageSize {
    int width = 0;
    int height = 0;
};
HelpImageSize ReadHelpImageSize(const std::string& path);

// The window pages in the order they are written: file name and title.
struct HelpWindowPage {
    const char* file;
    const char* title;
};
extern const HelpWindowPage kHelpWindowPages[7];

// One window page of the set: its layout, and how to save a picture of the
// live window as a PNG file (empty when the window cannot be grabbed).
struct HelpWindowSource {
    HelpPageLayout layout;
    std::function<bool(const std::string& pngPath)> saveScreenshot;
};

// Writes the whole guide into folder (which ends in "/"): first the
// screenshots each page names under images/ that are not there yet, then the
// four fixed pages and the seven window pages, in kHelpWindowPages' order.
void WriteHelpPageSet(const std::string& folder, const std::vector<HelpWindowSource>& windows);
// The folder of a chosen file path, with its trailing "/".
std::string HelpFolderOf(const std::string& chosenPath);
