/*
 * Shows message boxes, file dialogs and folder choosers as Qt widgets for callers that use Win32
 * flags and answers. Each dialog call first checks that widgets can be used here and otherwise
 * returns the dismissed answer at once. It then turns the flags into Qt settings, runs the dialog
 * through RunModal, which lets CancelModalLoops end it, and turns the outcome back. The owner
 * handle is not used: the parent comes from Qt's own active windows.
 */
#include "platform/window/qt_dialogs.h"

#include "platform/window/run_modal.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace platform {
namespace {

// Widgets need a QApplication and the user-interface thread.
bool CanShow() { return qobject_cast<QApplication*>(QCoreApplication::instance()) && IsUiThread(); }

QWidget* Parent()
{
    // A modal dialog already up comes first, so that a nested one belongs to it and not to the
    // window it blocks.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

std::string LocalPath(const QString& path)
{
    // Encoded as Qt encodes file names for the system, so the result can be used to open the file.
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Strips spaces and tabs at both ends; text made of nothing else comes back empty.
std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

int QtDialogs::MessageBox(HWND, const std::string& text, const std::string& caption, UINT type)
{
    if (!CanShow())
        return DefaultMessageBoxAnswer(type);
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // The button set is a field of values, not separate bits, so it is masked and compared whole.
    // A set not listed here shows a lone OK.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case MB_YESNO:
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    default:
        break;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        icon = QMessageBox::Critical;
        break;
    case MB_ICONQUESTION:
        icon = QMessageBox::Question;
        break;
    case MB_ICONWARNING:
        icon = QMessageBox::Warning;
        break;
    case MB_ICONINFORMATION:
        icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    QMessageBox box(icon, FromUtf8(caption), FromUtf8(text), buttons, Parent());
    RunModal(box);
    // Null when the box ended without a button, as after a cancel from outside; the default answer
    // for the type then applies.
    QAbstractButton* clicked = box.clickedButton();
    switch (clicked ? box.standardButton(clicked) : QMessageBox::NoButton) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return DefaultMessageBoxAnswer(type);
    }
}

std::vector<std::string> QtDialogs::FileDialog(HWND, const FileDialogRequest& request)
{
    if (!CanShow())
        return {};
    QFileDialog dialog(Parent());
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a name that does not exist yet; choosing several files accepts existing ones
    // only.
    if (request.save)
        dialog.setFileMode(QFileDialog::AnyFile);
    else if (request.flags & OFN_ALLOWMULTISELECT)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else
        dialog.setFileMode((request.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                               : QFileDialog::AnyFile);
    // Qt asks before overwriting unless told not to, so a missing flag has to switch the question
    // off.
    if (request.save && !(request.flags & OFN_OVERWRITEPROMPT))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The descriptions already name their patterns.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList filters;
    for (const std::string& f : NameFilters(request.filter))
        filters << FromUtf8(f);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    const std::string suffix = DefaultSuffix(request.defaultExtension);
    if (!suffix.empty())
        dialog.setDefaultSuffix(FromUtf8(suffix));
    if (!request.fileName.empty())
        dialog.selectFile(FromUtf8(request.fileName));
    // A cancelled dialog gives an empty list, the same as one that could not be shown.
    if (RunModal(dialog) != QDialog::Accepted)
        return {};
    std::vector<std::string> paths;
    for (const QString& path : dialog.selectedFiles())
        paths.push_back(LocalPath(path));
    return paths;
}

std::string QtDialogs::BrowseForFolder(HWND, const std::string& title, const std::string& initialFolder)
{
    if (!CanShow())
        return {};
    QFileDialog dialog(Parent(), FromUtf8(title), FromUtf8(initialFolder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return LocalPath(dialog.selectedFiles().front());
}

// Splits at the bars, then pairs each description with the pattern list after it. "Text|*.a;
// *.b||" splits into "Text", "*.a; *.b" and two empty parts, and gives "Text (*.a *.b)".
std::vector<std::string> QtDialogs::NameFilters(const std::string& filter)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::vector<std::string> filters;
    // The bound i + 1 drops a last description that has no pattern list.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty())
            break;  // "||" ends the list
        std::string patterns;
        std::size_t from = 0;
        const std::string& list = parts[i + 1];
        for (;;) {
            const auto semi = list.find(';', from);
            const std::string one = Trimmed(list.substr(from, semi == std::string::npos ? std::string::npos : semi - from));
            // Blank pieces are skipped, so a trailing semicolon adds nothing.
            if (!one.empty())
                patterns += (patterns.empty() ? "" : " ") + one;
            if (semi == std::string::npos)
                break;
            from = semi + 1;
        }
        // A description that already names its patterns gets a second group, which is the one Qt
        // filters by: "Text (*.a; *.b)" becomes "Text (*.a; *.b) (*.a *.b)".
        filters.push_back(parts[i] + " (" + patterns + ")");
    }
    return filters;
}

std::string QtDialogs::DefaultSuffix(const std::string& defaultExtension)
{
    // Only the first entry counts: "*.m3u; *.pls" is cut to "*.m3u", and the branches below take
    // off "*." or a leading dot.
    std::string first = Trimmed(defaultExtension.substr(0, defaultExtension.find(';')));
    if (first.rfind("*.", 0) == 0)
        first.erase(0, 2);
    else if (first.rfind('.', 0) == 0)
        first.erase(0, 1);
    // "*.*" has become "*" by now, which is no extension to append.
    if (first.find_first_of("*?") != std::string::npos)
        return {};
    return first;
}

} // namespace platform
