#pragma once
// Message boxes, file open/save dialogs and the folder browser, behind one
// interface: the program calls the free functions below, which go to the
// installed Dialogs (by default QtDialogs; tests install ScriptedDialogs).

#include "platform/window/window.h"

#include <string>
#include <vector>

namespace platform {

// Message box button sets and icons, with the Win32 values.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;

// Message box results, with the Win32 values.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// File dialog options, with the Win32 values.
constexpr UINT OFN_OVERWRITEPROMPT = 0x2;
constexpr UINT OFN_HIDEREADONLY = 0x4;
constexpr UINT OFN_NOCHANGEDIR = 0x8;
constexpr UINT OFN_ALLOWMULTISELECT = 0x200;
constexpr UINT OFN_PATHMUSTEXIST = 0x800;
constexpr UINT OFN_FILEMUSTEXIST = 0x1000;

struct FileDialogRequest {
    bool save = false;             // a save dialog, else an open dialog
    std::string defaultExtension;  // e.g. "m3u" or "*.m3u; *.pls" (the first one counts)
    std::string fileName;          // proposed name, may be empty
    std::string filter;            // "Text (*.a; *.b)|*.a; *.b|All Files (*.*)|*.*||"
    UINT flags = 0;                // OFN_*
};

// The answer of a message box dismissed without a choice: IDOK for MB_OK,
// IDCANCEL for MB_OKCANCEL, IDNO for MB_YESNO.
int DefaultMessageBoxAnswer(UINT type);

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Returns IDOK, IDCANCEL, IDYES or IDNO.
    virtual int MessageBox(HWND owner, const std::string& text, const std::string& caption,
                           UINT type) = 0;
    // The chosen paths (several only with OFN_ALLOWMULTISELECT); empty when cancelled.
    virtual std::vector<std::string> FileDialog(HWND owner, const FileDialogRequest& request) = 0;
    // The chosen folder; empty when cancelled.
    virtual std::string BrowseForFolder(HWND owner, const std::string& title,
                                        const std::string& initialFolder) = 0;
};

// Installs dialogs (nullptr: the Qt dialogs again) and returns the one before.
Dialogs* SetDialogs(Dialogs* dialogs);
Dialogs& CurrentDialogs();

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type = MB_OK);
std::vector<std::string> FileDialog(HWND owner, const FileDialogRequest& request);
std::string BrowseForFolder(HWND owner, const std::string& title,
                            const std::string& initialFolder = {});

} // namespace platform
