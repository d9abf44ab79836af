/*
 * Takes the place of the installed dialogs: a call notes what would be shown, runs the whileShown
 * hook, then takes the next scripted answer or gives the dismissed one. The constructor installs
 * the object and keeps the one before it, which the destructor puts back, so nested instances must
 * end in reverse order.
 */
#include "platform/window/scripted_dialogs.h"

namespace platform {

ScriptedDialogs::ScriptedDialogs() : m_previous(SetDialogs(this)) {}

ScriptedDialogs::~ScriptedDialogs() { SetDialogs(m_previous); }

void ScriptedDialogs::Record(const Shown& entry)
{
    {
        std::lock_guard lock(m_mutex);
        shown.push_back(entry);
    }
    // Called with the mutex free, so that the hook can bring up another dialog without a deadlock.
    if (whileShown)
        whileShown(entry);
}

int ScriptedDialogs::MessageBox(HWND owner, const std::string& text, const std::string& caption,
                                UINT type)
{
    Record(Shown{Kind::MessageBox, owner, text, caption, type, {}, {}});
    // Locked after the hook has run, so an answer the hook adds can serve this same dialog.
    std::lock_guard lock(m_mutex);
    if (messageBoxAnswers.empty())
        return DefaultMessageBoxAnswer(type);
    const int answer = messageBoxAnswers.front();
    messageBoxAnswers.pop_front();
    return answer;
}

std::vector<std::string> ScriptedDialogs::FileDialog(HWND owner, const FileDialogRequest& request)
{
    Record(Shown{request.save ? Kind::SaveFile : Kind::OpenFile, owner, {}, {}, 0, request, {}});
    std::lock_guard lock(m_mutex);
    if (fileAnswers.empty())
        return {};
    std::vector<std::string> answer = std::move(fileAnswers.front());
    fileAnswers.pop_front();
    return answer;
}

std::string ScriptedDialogs::BrowseForFolder(HWND owner, const std::string& title,
                                             const std::string& initialFolder)
{
    Record(Shown{Kind::Folder, owner, title, {}, 0, {}, initialFolder});
    std::lock_guard lock(m_mutex);
    if (folderAnswers.empty())
        return {};
    std::string answer = std::move(folderAnswers.front());
    folderAnswers.pop_front();
    return answer;
}

} // namespace platform
