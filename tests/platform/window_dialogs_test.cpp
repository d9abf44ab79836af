// Message boxes, file dialogs, the folder browser and screen metrics.

#include "platform/window/dialogs.h"
#include "platform/window/qt_dialogs.h"
#include "platform/window/run_modal.h"
#include "platform/window/scripted_dialogs.h"
#include "platform/window/screen_metrics.h"
#include "platform/window/window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <functional>
#include <thread>

using namespace std::chrono_literals;
using platform::ScriptedDialogs;

namespace {

// Runs act on the modal widget once it is up (bounded: gives up after 10 s).
void WhenModal(std::function<void(QWidget*)> act)
{
    // WhenModal returns long before the first tick, so the count lives on the heap and the lambda
    // holds act by value. Whatever act captures by reference must outlive the dialog call that
    // follows.
    auto tries = std::make_shared<int>(0);
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        QWidget* modal = QApplication::activeModalWidget();
        // The count grows only on ticks without a modal widget: 2000 ticks at 5 ms are the 10 s
        // limit, and the next one gives up without calling act.
        if (modal || ++*tries > 2000) {
            // The timer stops before act runs, because act may close the widget or enter another
            // event loop, and a further tick would then run it twice. deleteLater is needed since
            // this code runs inside the timer's own signal.
            timer->stop();
            timer->deleteLater();
            if (modal)
                act(modal);
        }
    });
    // Ticks need a running event loop, so callers arm this first and then make the blocking dialog
    // call, whose loop delivers them.
    timer->start(5);
}

// Each case opens a real box whose MessageBox call blocks, while the hook armed beforehand reads
// the box and answers it from inside that loop.
TEST(WindowDialogs, QtMessageBoxMapsButtonSetsAndAnswers)
{
    struct Case {
        platform::UINT type;
        QMessageBox::StandardButton click;  // NoButton: closed without a choice
        int expected;
    };
    // A box closed without a choice gives IDOK if OK is its only button and IDCANCEL if it has a
    // Cancel button. The rows with an icon flag show that the flag does not disturb the choice of
    // buttons.
    const Case cases[] = {
        {platform::MB_OK, QMessageBox::Ok, platform::IDOK},
        {platform::MB_OK | platform::MB_ICONERROR, QMessageBox::NoButton, platform::IDOK},
        {platform::MB_OKCANCEL, QMessageBox::Ok, platform::IDOK},
        {platform::MB_OKCANCEL, QMessageBox::Cancel, platform::IDCANCEL},
        {platform::MB_OKCANCEL, QMessageBox::NoButton, platform::IDCANCEL},
        {platform::MB_YESNO | platform::MB_ICONQUESTION, QMessageBox::Yes, platform::IDYES},
        {platform::MB_YESNO, QMessageBox::No, platform::IDNO},
    };
    platform::QtDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " click " << c.click);
        QString text, caption;
        int buttons = 0;
        WhenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // An unexpected modal widget is closed rather than ignored, so the blocking call can
            // return; text and caption then stay empty and the checks below fail.
            if (!box)
                return w->close(), void();
            text = box->text();
            caption = box->windowTitle();
            buttons = static_cast<int>(box->standardButtons());
            // reject() ends the dialog with no button pressed, while click() takes the same path
            // as a user's choice.
            if (c.click == QMessageBox::NoButton)
                box->reject();
            else
                box->button(c.click)->click();
        });
        EXPECT_EQ(dialogs.MessageBox(nullptr, "Unknown File Type", "Tenvo", c.type), c.expected);
        EXPECT_EQ(text, "Unknown File Type");
        EXPECT_EQ(caption, "Tenvo");
        // The button set sits in the low four bits, so MB_YESNO | MB_ICONQUESTION has to be masked
        // before it compares equal to MB_YESNO.
        const int expectedButtons = (c.type & 0xF) == platform::MB_YESNO ? (QMessageBox::Yes | QMessageBox::No)
                                    : (c.type & 0xF) == platform::MB_OKCANCEL ? (QMessageBox::Ok | QMessageBox::Cancel)
                                                                              : int(QMessageBox::Ok);
        EXPECT_EQ(buttons, expectedButtons);
    }
}

TEST(WindowDialogs, QtFileDialogsReturnTheChosenPathsOrNothing)
{
    // The directory and its files are removed when dir goes out of scope. The files have to exist
    // because the request below sets OFN_FILEMUSTEXIST.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"a.wav", "b.mp3"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    platform::QtDialogs dialogs;
    platform::FileDialogRequest open;
    // The filter alternates descriptions and pattern lists between bars, with a double bar at the
    // end; these two pairs should become two Qt name filters.
    open.filter = "Files (*.wav; *.mp3)|*.wav; *.mp3|All Files (*.*)|*.*||";
    open.flags = platform::OFN_ALLOWMULTISELECT | platform::OFN_FILEMUSTEXIST | platform::OFN_PATHMUSTEXIST;
    QStringList filters;
    WhenModal([&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        if (!fd)
            return w->close(), void();
        filters = fd->nameFilters();
        fd->setDirectory(dir.path());
        // Several names go in as one string, each in quotes, and should come back as two separate
        // full paths.
        fd->selectFile("\"a.wav\" \"b.mp3\"");
        // QFileDialog declares accept() protected, so the call goes through the public one of
        // QDialog; being virtual, it still runs the file dialog's own version.
        static_cast<QDialog*>(fd)->accept();
    });
    auto paths = dialogs.FileDialog(nullptr, open);
    EXPECT_EQ(filters, (QStringList{"Files (*.wav; *.mp3) (*.wav *.mp3)", "All Files (*.*) (*.*)"}));
    // The order of the returned paths is not part of what is tested, so they are sorted before the
    // comparison.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{dir.filePath("a.wav").toStdString(),
                                               dir.filePath("b.mp3").toStdString()}));

    WhenModal([](QWidget* w) { w->close(); });
    EXPECT_TRUE(dialogs.FileDialog(nullptr, open).empty()) << "a cancelled dialog chooses nothing";

    platform::FileDialogRequest save;
    // The name has no extension, so the default one must be added: "index" with "htm" gives
    // "index.htm". The file does not exist, which a save dialog has to accept.
    save.save = true;
    save.fileName = "index";
    save.defaultExtension = "htm";
    WhenModal([&](QWidget* w) {
        if (auto* fd = qobject_cast<QFileDialog*>(w)) {
            fd->setDirectory(dir.path());
            fd->selectFile("index");
            static_cast<QDialog*>(fd)->accept();
        } else {
            w->close();
        }
    });
    EXPECT_EQ(dialogs.FileDialog(nullptr, save), (std::vector<std::string>{dir.filePath("index.htm").toStdString()}));

    WhenModal([&](QWidget* w) {
        if (auto* fd = qobject_cast<QFileDialog*>(w)) {
            fd->selectFile(dir.path());
            static_cast<QDialog*>(fd)->accept();
        } else {
            w->close();
        }
    });
    // Browsing starts in the temporary path but the hook picks dir, so returning the start folder
    // unchanged would fail.
    EXPECT_EQ(dialogs.BrowseForFolder(nullptr, "Select a folder of tracks.", QDir::tempPath().toStdString()),
              dir.path().toStdString());
}

// A close from outside while dialogs and a popup menu are up, one inside
// another: every loop returns as cancelled and none is left counted.
TEST(WindowDialogs, CancelledModalLoopsAllReturn)
{
    // Should the cancel not reach them, the test fails instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        // An open popup lies above the modal dialogs, so it is closed first. Four rounds cover the
        // menu, the box and the file dialog, with one to spare.
        for (int i = 0; i < 4; ++i)
            if (QWidget* w = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                                : QApplication::activeModalWidget())
                w->close();
    });
    guard.start(10s);
    platform::QtDialogs dialogs;
    int runningInFileDialog = 0, runningInBox = 0, runningInMenu = 0, answer = 0;
    QAction* chosen = nullptr;
    QMenu menu;
    menu.addAction("Always on Top");
    // Each timer fires inside the loop opened right after it.
    QTimer::singleShot(0, [&] {
        // Each level notes the loop count, queues the next step and only then blocks in its own
        // dialog, which gives counts of 1, 2 and 3.
        runningInFileDialog = platform::ModalLoopsRunning();
        QTimer::singleShot(0, [&] {
            runningInBox = platform::ModalLoopsRunning();
            QTimer::singleShot(0, [&] {
                runningInMenu = platform::ModalLoopsRunning();
                // One call from the innermost loop has to unwind all three. The calls are nested
                // on the stack, so RunPopup returns first, then MessageBox, then FileDialog.
                platform::CancelModalLoops();
            });
            chosen = platform::RunPopup(menu, QPoint(20, 20));
        });
        answer = dialogs.MessageBox(nullptr, "Unknown File Type", "Tenvo", platform::MB_OKCANCEL);
    });
    // This outermost call returns only after the inner ones have, so every value checked below has
    // been written by then.
    EXPECT_TRUE(dialogs.FileDialog(nullptr, platform::FileDialogRequest{}).empty());
    // A single-shot timer is inactive once it has fired, so an active guard shows that the cancel
    // ended the loops and not the fallback.
    EXPECT_TRUE(guard.isActive()) << "the cancel did not end the loops";
    EXPECT_EQ(runningInFileDialog, 1);
    EXPECT_EQ(runningInBox, 2);
    EXPECT_EQ(runningInMenu, 3);
    EXPECT_EQ(chosen, nullptr);
    EXPECT_EQ(answer, platform::IDCANCEL);
    EXPECT_EQ(platform::ModalLoopsRunning(), 0);
}

TEST(WindowDialogs, FilterAndDefaultExtensionConversion)
{
    EXPECT_EQ(platform::QtDialogs::NameFilters("Files (*.m3u; *.pls)|*.m3u; *.pls|All Files (*.*)|*.*||"),
              (std::vector<std::string>{"Files (*.m3u; *.pls) (*.m3u *.pls)", "All Files (*.*) (*.*)"}));
    // A single closing bar is accepted as well as a double one, and adds no empty filter.
    EXPECT_EQ(platform::QtDialogs::NameFilters("All Files (*.*)|*.*|"),
              (std::vector<std::string>{"All Files (*.*) (*.*)"}));
    EXPECT_TRUE(platform::QtDialogs::NameFilters("").empty());
    // Of several patterns the first one counts, without its leading "*." or dot. "*.*" names no
    // particular extension and gives an empty suffix.
    const std::pair<const char*, const char*> suffixes[] = {
        {"*.m3u; *.pls", "m3u"}, {"htm", "htm"}, {".txt", "txt"}, {"", ""}, {"*.*", ""}};
    for (const auto& [in, out] : suffixes)
        EXPECT_EQ(platform::QtDialogs::DefaultSuffix(in), out) << in;
}

TEST(WindowDialogs, ScriptedDialogsRecordAnswerAndRestore)
{
    // Constructing ScriptedDialogs makes it the current instance and its destructor puts back the
    // previous one, which is why the script lives in an inner block.
    platform::Dialogs* before = &platform::CurrentDialogs();
    {
        ScriptedDialogs dialogs;
        EXPECT_EQ(&platform::CurrentDialogs(), &dialogs);
        dialogs.messageBoxAnswers = {platform::IDYES};
        // The outer list holds one entry per call and the inner list holds that call's paths, so
        // this is a single answer with two files.
        dialogs.fileAnswers = {{"/music/a.wav", "/music/b.wav"}};
        dialogs.folderAnswers = {"/music"};
        EXPECT_EQ(platform::MessageBox(nullptr, "Sure?", "Tenvo", platform::MB_YESNO), platform::IDYES);
        // Scripts used up: answered as dismissed.
        EXPECT_EQ(platform::MessageBox(nullptr, "Sure?", "Tenvo", platform::MB_YESNO), platform::IDNO);
        EXPECT_EQ(platform::MessageBox(nullptr, "Sure?", "Tenvo", platform::MB_OKCANCEL), platform::IDCANCEL);
        EXPECT_EQ(platform::MessageBox(nullptr, "Note", "Tenvo"), platform::IDOK);
        platform::FileDialogRequest request;
        request.flags = platform::OFN_ALLOWMULTISELECT;
        EXPECT_EQ(platform::FileDialog(nullptr, request).size(), 2u);
        EXPECT_TRUE(platform::FileDialog(nullptr, request).empty());
        EXPECT_EQ(platform::BrowseForFolder(nullptr, "Select a folder of tracks."), "/music");
        EXPECT_EQ(platform::BrowseForFolder(nullptr, "again"), "");
        // The indexes below rely on this count: 0 to 3 are message boxes, 4 and 5 file dialogs, 6
        // and 7 folder dialogs. Calls answered as dismissed are recorded too.
        ASSERT_EQ(dialogs.shown.size(), 8u);
        EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::MessageBox);
        EXPECT_EQ(dialogs.shown[0].text, "Sure?");
        EXPECT_EQ(dialogs.shown[0].caption, "Tenvo");
        EXPECT_EQ(dialogs.shown[0].type, platform::MB_YESNO);
        EXPECT_EQ(dialogs.shown[4].kind, ScriptedDialogs::Kind::OpenFile);
        EXPECT_EQ(dialogs.shown[4].file.flags, platform::OFN_ALLOWMULTISELECT);
        EXPECT_EQ(dialogs.shown[6].kind, ScriptedDialogs::Kind::Folder);
        EXPECT_EQ(dialogs.shown[6].text, "Select a folder of tracks.");
    }
    EXPECT_EQ(&platform::CurrentDialogs(), before);
}

// A scripted box can play the modal loop: a worker blocked in a send is
// answered while the box is "up".
TEST(WindowDialogs, ScriptedBoxCanServeSendsWhileShown)
{
    struct Target : platform::MessageTarget {
        platform::LRESULT OnMessage(platform::UINT, platform::WPARAM w, platform::LPARAM) override
        {
            return static_cast<platform::LRESULT>(w) + 1;
        }
    } target;
    std::atomic<platform::LRESULT> result{-1};
    // Nothing pumps on this thread yet, so the worker stays blocked in its send until the box is
    // shown.
    std::thread worker([&] { result = platform::SendMessage(target.Handle(), 0x8001, 41, 0); });
    ScriptedDialogs dialogs;
    // The hook runs within the MessageBox call and pumps until the handler's answer, 41 + 1 = 42,
    // has reached the worker, or 10 s have passed.
    dialogs.whileShown = [&](const ScriptedDialogs::Shown&) {
        platform::PumpUntil([&] { return result != -1; }, 10s);
    };
    platform::MessageBox(target.Handle(), "Busy", "Tenvo");
    // With no answer the worker would still be waiting and join() would never return; shutting
    // messages down releases it. They are turned on again after the join for the tests that
    // follow.
    if (result == -1)
        platform::ShutDownMessages(true);
    worker.join();
    platform::ShutDownMessages(false);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(dialogs.shown.at(0).owner, target.Handle());
}

TEST(WindowDialogs, ScreenMetricsComeFromTheScreenOrTheTestSeam)
{
    // Without an override the values follow the primary screen: an available area of 1920 by 1040
    // should give 1920 and 1040 - 19 = 1021. An unknown index gives 0.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(platform::GetSystemMetrics(platform::SM_CXFULLSCREEN), area.width());
    EXPECT_EQ(platform::GetSystemMetrics(platform::SM_CYFULLSCREEN), area.height() - 19);
    EXPECT_EQ(platform::GetSystemMetrics(platform::SM_CXFRAME), 4);
    EXPECT_EQ(platform::GetSystemMetrics(9999), 0);

    // Each field gets a different value, so two metrics mixed up in the lookup would show.
    platform::ScreenMetrics m;
    m.fullScreenWidth = 1280;
    m.fullScreenHeight = 994;
    m.frameWidth = 3;
    m.frameHeight = 5;
    m.captionHeight = 22;
    m.smallCaptionHeight = 17;
    m.iconWidth = 48;
    m.iconHeight = 40;
    platform::SetScreenMetrics(m);
    const std::pair<int, int> expected[] = {
        {platform::SM_CXFULLSCREEN, 1280}, {platform::SM_CYFULLSCREEN, 994}, {platform::SM_CXFRAME, 3},
        {platform::SM_CYFRAME, 5},         {platform::SM_CYSIZE, 22},        {platform::SM_CYSMSIZE, 17},
        {platform::SM_CXICON, 48},         {platform::SM_CYICON, 40},
    };
    std::atomic<int> fromWorker{0};
    // The override has to be visible from other threads too, not just the one that set it. The
    // temporary thread is joined at once, so the result is ready for the check.
    std::thread([&] { fromWorker = platform::GetSystemMetrics(platform::SM_CYFULLSCREEN); }).join();
    EXPECT_EQ(fromWorker, 994);
    for (const auto& [index, value] : expected)
        EXPECT_EQ(platform::GetSystemMetrics(index), value) << index;
    // The override outlives this test unless it is reset, and later readers would still get 1280.
    platform::ResetScreenMetrics();
    EXPECT_EQ(platform::GetSystemMetrics(platform::SM_CXFULLSCREEN), area.width());
}

} // namespace
