#pragma once
// The Add Folder scan, done in slices so that the user-interface thread goes
// on serving the decks between them. Depth first: a sub-folder is scanned
// where its name comes up, before the rest of its folder. Names are taken in
// byte order within a folder. Directory symlinks are not followed (a link
// loop would never end); only regular files (also through a file symlink)
// whose extension passes the audio-pattern test are found.

#include <dirent.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class CDaxFolderScan {
public:
    // The audio-file pattern list: the dialog filter and the extension test.
    static constexpr const char* kAudioPatterns = "*.wav; *.mp3; *.wma; *.ogg";

    CDaxFolderScan();
    ~CDaxFolderScan();

    void Start(const std::string& folder);
    void Cancel();
    bool Done() const { return m_stack.empty(); }

    // Looks at up to maxNames names or until the time budget is spent,
    // whichever comes first, and appends the files found to found. Returns
    // Done().
    bool Step(std::vector<std::string>& found, int maxNames,
              std::chrono::microseconds budget = std::chrono::microseconds(2000));
    void RunToEnd(std::vector<std::string>& found);

    // Paths skipped because their names hold a line break (a list file could
    // not hold them).
    int SkippedLineBreakNames() const { return m_skippedLineBreaks; }

    // The extension test: the lower-cased extension (with its dot, "" when
    // there is none) occurs in the lower-cased pattern list.
    static bool ExtensionMatches(const std::string& name);

private:
    struct Folder {
        std::string path;
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    void Push(const std::string& path);

    std::vector<Folder> m_stack;
    int m_skippedLineBreaks = 0;
};
