/*
 * Sends message boxes, file dialogs and folder browsing to one exchangeable Dialogs object. The
 * installed pointer is not owned here, so its object must stay alive until another is installed
 * and calls under way have returned.
 */
#include "platform/window/dialogs.h"

#include "platform/thread/realtime_guard.h"
#include "platform/window/qt_dialogs.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<Dialogs*> g_dialogs{nullptr};

Dialogs& QtDefault()
{
    // Built on first use, so it is not constructed while another Dialogs is installed.
    static QtDialogs dialogs;
    return dialogs;
}

} // namespace

int DefaultMessageBoxAnswer(UINT type)
{
    // The mask drops the icon bits: MB_YESNO with MB_ICONQUESTION is 0x24, which leaves 0x4 and
    // answers IDNO.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

Dialogs* SetDialogs(Dialogs* dialogs) { return g_dialogs.exchange(dialogs); }

Dialogs& CurrentDialogs()
{
    Dialogs* dialogs = g_dialogs.load();
    return dialogs ? *dialogs : QtDefault();
}

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    AssertNotRealtime("MessageBox");
    return CurrentDialogs().MessageBox(owner, text, caption, type);
}

std::vector<std::string> FileDialog(HWND owner, const FileDialogRequest& request)
{
    AssertNotRealtime("FileDialog");
    return CurrentDialogs().FileDialog(owner, request);
}

std::string BrowseForFolder(HWND owner, const std::string& title, const std::string& initialFolder)
{
    AssertNotRealtime("BrowseForFolder");
    return CurrentDialogs().BrowseForFolder(owner, title, initialFolder);
}

} // namespace platform
