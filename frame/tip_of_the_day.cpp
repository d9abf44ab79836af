/*
 * Shows a small tip window that steps through a fixed table, one tip per call to ShowNextTip. The
 * caption, text and tick live in members, and UpdateView copies them to the Qt dialog once it
 * exists, so they can be set before the first ShowCentredOn builds it. The position in the table
 * and the start-up choice are kept in the settings store, which carries them from one run to the
 * next.
 */
#include "frame/tip_of_the_day.h"

#include "core/settings.h"
#include "platform/controls/control_view.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The array's size is fixed by kTipCount, so change both together: an extra text does not compile,
// and a missing one leaves a null pointer that ShowNextTip would assign to a string.
const std::array<const char*, CDaxTipOfTheDay::kTipCount> CDaxTipOfTheDay::kTips = {
    "You can right click any graph or meter to turn it off in order to save CPU time.",
    "You can right click any control to reset it back to the zero position.",
    "You can double click any graph or meter to view just that meter.",
    "Usually you will want to turn off the meters for the track you are currently playing.  This allows you to use "
    "more CPU time for visualizing the track you are bringing in.",
    "Questions and suggestions are welcome: write to the Tenvo developers at feedback@tenvo.example.",
    "Press the \"home\" key to move all open windows back to their original positions.",
    "Press the \"end\" key for full screen.",
    "To delete all of the items in the list hold shift and click the delete item button.",
};

namespace {
constexpr const char* kCaption = "Tip Of The Day";
constexpr const char* kShowAtStartupText = "Show Tips At Startup";
} // namespace

CDaxTipOfTheDay::CDaxTipOfTheDay()
{
    nextTip.SetStateTexts("Next Tip");
    nextTip.MouseDown.Connect([this](int button, int shift, int x, int y) { OnNextTipMouseDown(button, shift, x, y); });
}

// Defined here because the header only forward-declares QWidget, and the unique_ptr needs the
// complete type to delete it.
CDaxTipOfTheDay::~CDaxTipOfTheDay() = default;

void CDaxTipOfTheDay::SetUpWindow()
{
    m_showAtStartup = true;
    m_caption = kCaption;
    UpdateView();
}

void CDaxTipOfTheDay::ShowNextTip()
{
    CDaxSettings settings;
    // Stored 7 shows the last tip and stores 0; stored 12 is clamped to 7 and does the same;
    // stored -3 shows the first tip and stores 1.
    std::int32_t index = settings.GetTipOfTheDayIndex();
    if (index < 0)
        index = 0;
    if (index >= kTipCount)
        index = kTipCount - 1;
    m_tipText = kTips[static_cast<std::size_t>(index)];
    settings.SetTipOfTheDayIndex((index + 1) % kTipCount);
    UpdateView();
}

void CDaxTipOfTheDay::OnNextTipMouseDown(int button, int, int, int)
{
    if (button == 1)
        ShowNextTip();
}

void CDaxTipOfTheDay::OnShowAtStartupClicked(bool checked)
{
    m_showAtStartup = checked;
    CDaxSettings().SetShowTipOfTheDay(checked);
}

void CDaxTipOfTheDay::ShowCentredOn(int x, int y, int width, int height)
{
    if (!m_view) {
        auto* dialog = new QDialog;
        dialog->setObjectName(QStringLiteral("tipOfTheDay"));
        auto* layout = new QVBoxLayout(dialog);
        auto* text = new QLabel(dialog);
        text->setObjectName(QStringLiteral("tipText"));
        text->setWordWrap(true);
        text->setMinimumSize(300, 80);
        text->setFrameShape(QFrame::Box);
        layout->addWidget(text);
        auto* next = platform::CreateControlView(nextTip, dialog);
        next->setMinimumSize(90, 24);
        layout->addWidget(next);
        auto* check = new QCheckBox(QString::fromLatin1(kShowAtStartupText), dialog);
        check->setObjectName(QStringLiteral("showAtStartup"));
        // Connected to clicked, which setChecked does not emit, so UpdateView can set the tick
        // without writing to the store.
        QObject::connect(check, &QCheckBox::clicked, [this](bool on) { OnShowAtStartupClicked(on); });
        layout->addWidget(check);
        auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
        ok->setObjectName(QStringLiteral("ok"));
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::hide);
        layout->addWidget(ok);
        // m_view has to be set before UpdateView, which returns at once while it is null.
        m_view.reset(dialog);
        UpdateView();
    }
    // Sized to the current text first, as the centring uses the result: a 320 wide dialog over x
    // 100, width 800 lands at 100 + 240 = 340.
    m_view->adjustSize();
    const QSize size = m_view->size();
    m_view->move(x + (width - size.width()) / 2, y + (height - size.height()) / 2);
    m_view->show();
    m_view->raise();
}

void CDaxTipOfTheDay::Close()
{
    if (m_view)
        m_view->hide();
}

// The children are found by object name, so these names must match the ones given in
// ShowCentredOn.
void CDaxTipOfTheDay::UpdateView()
{
    if (!m_view)
        return;
    m_view->setWindowTitle(QString::fromStdString(m_caption));
    if (auto* text = m_view->findChild<QLabel*>(QStringLiteral("tipText")))
        text->setText(QString::fromStdString(m_tipText));
    if (auto* check = m_view->findChild<QCheckBox*>(QStringLiteral("showAtStartup")))
        check->setChecked(m_showAtStartup);
}
