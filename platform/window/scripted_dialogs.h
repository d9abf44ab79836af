#pragma once
// Dialogs for tests: records every dialog the program shows and answers from
// scripts. While one exists it is the installed Dialogs; its destructor puts
// the previous one back.
//
//   platform::ScriptedDialogs dialogs;
//   dialogs.messageBoxAnswers = {platform::IDYES};
//   dialogs.fileAnswers = {{"/tmp/a.wav", "/tmp/b.wav"}};
//   ... run the code ...
//   EXPECT_EQ(dialogs.shown.at(0).text, "Unknown File Type");
//
// An empty script answers as if the dialog were dismissed: a message box
// with DefaultMessageBoxAnswer, a file dialog or folder browser as cancelled.

#include "platform/window/dialogs.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { MessageBox, OpenFile, SaveFile, Folder };
    struct Shown {
        Kind kind;
        HWND owner;
        std::string text;           // message box text or folder browser title
        std::string caption;        // message box caption
        UINT type = 0;              // message box MB_* type
        FileDialogRequest file;     // file dialogs
        std::string initialFolder;  // folder browser
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                   UINT type) override;
    std::vector<std::string> FileDialog(HWND owner, const FileDialogRequest& request) override;
    std::string BrowseForFolder(HWND owner, const std::string& title,
                                const std::string& initialFolder) override;

    // What was shown, in order.
    std::vector<Shown> shown;
    // Answers, taken from the front.
    std::deque<int> messageBoxAnswers;
    std::deque<std::vector<std::string>> fileAnswers;
    std::deque<std::string> folderAnswers;
    // Runs while a dialog is "up", before it answers: the place to pump
    // messages or to check state as a modal dialog would see it.
    std::function<void(const Shown&)> whileShown;

private:
    void Record(const Shown& entry);
    std::mutex m_mutex;
    Dialogs* m_previous;
};

} // namespace platform
