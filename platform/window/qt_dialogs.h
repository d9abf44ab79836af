#pragma once
// The default dialogs: QMessageBox and QFileDialog, run modally on the
// user-interface thread (their modal loops keep serving sends and posts).
// Called from another thread they show nothing and answer as if dismissed.

#include "platform/window/dialogs.h"

#include <string>
#include <vector>

namespace platform {

class QtDialogs : public Dialogs {
public:
    int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                   UINT type) override;
    std::vector<std::string> FileDialog(HWND owner, const FileDialogRequest& request) override;
    std::string BrowseForFolder(HWND owner, const std::string& title,
                                const std::string& initialFolder) override;

    // "Text (*.a; *.b)|*.a; *.b|All Files (*.*)|*.*||" as Qt name filters.
    static std::vector<std::string> NameFilters(const std::string& filter);
    // "*.m3u; *.pls" -> "m3u"; "txt" -> "txt".
    static std::string DefaultSuffix(const std::string& defaultExtension);
};

} // namespace platform
