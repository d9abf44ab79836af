/*
 * Draws a picture in code and shows it in a frameless, topmost window centred on the full-screen
 * area. Create builds the picture and the window, paints it before returning and then starts timer
 * 1; OnTimer hides the window but keeps it, so View() stays valid until the object is destroyed.
 */
#include "frame/splash_screen.h"

#include "platform/window/screen_metrics.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

// The program's splash picture, drawn once.
QPixmap SplashPicture()
{
    QPixmap picture(CDaxSplashScreen::kWidth, CDaxSplashScreen::kHeight);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 0, CDaxSplashScreen::kHeight);
    sky.setColorAt(0.0, QColor(10, 20, 60));
    sky.setColorAt(1.0, QColor(0, 0, 0));
    p.fillRect(picture.rect(), sky);
    // Two platters and a fader between them.
    p.setRenderHint(QPainter::Antialiasing);
    // The platters are centred at x = 125 and x = 375, leaving room for the fader, which is
    // centred at x = 250.
    for (int deck = 0; deck < 2; ++deck) {
        const QPointF centre(125 + deck * 250, 230);
        // Eight rings, with radii 100, 88 and so on down to 16; a smaller radius also gives a
        // darker pen, from 170 down to 86 in red and green.
        for (int r = 100; r > 10; r -= 12) {
            p.setPen(QPen(QColor(70 + r, 70 + r, 90 + r), 2));
            p.drawEllipse(centre, r, r);
        }
    }
    p.fillRect(QRect(235, 150, 30, 160), QColor(60, 60, 80));
    p.fillRect(QRect(228, 215, 44, 18), QColor(200, 200, 220));
    p.setPen(QColor(255, 255, 255));
    QFont font(QStringLiteral("Arial"), 40, QFont::Bold);
    p.setFont(font);
    p.drawText(QRect(0, 20, CDaxSplashScreen::kWidth, 70), Qt::AlignCenter, QStringLiteral("Tenvo 1.2"));
    font.setPointSize(12);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRect(0, 360, CDaxSplashScreen::kWidth, 40), Qt::AlignCenter, QStringLiteral("Loading..."));
    return picture;
}

class SplashView : public QWidget {
public:
    SplashView(QPixmap picture, QWidget* parent)
        : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          m_picture(std::move(picture))
    {
        setObjectName(QStringLiteral("splash"));
        setCursor(Qt::ArrowCursor);
        // The size comes from the member because the parameter has already been moved from.
        setFixedSize(m_picture.size());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
};

} // namespace

CDaxSplashScreen::CDaxSplashScreen() = default;

CDaxSplashScreen::~CDaxSplashScreen()
{
    // Runs even when Create was never called or returned false.
    KillTimer(1);
}

bool CDaxSplashScreen::Create(unsigned milliseconds, int bitmapId, QWidget* parent)
{
    // Tested before anything is built, so a refused picture leaves Created() false and View()
    // null.
    if (bitmapId != kBitmapId)
        return false;
    auto view = std::make_unique<SplashView>(SplashPicture(), parent);
    // A 1920 pixel wide area gives x = (1920 - 500) / 2 = 710.
    const int x = (platform::GetSystemMetrics(platform::SM_CXFULLSCREEN) - kWidth) / 2;
    const int y = (platform::GetSystemMetrics(platform::SM_CYFULLSCREEN) - kHeight) / 2;
    view->move(x, y);
    view->show();
    view->raise();
    // Painted at once: start-up keeps the loop busy until it ends.
    view->repaint();
    // Window events are handled here, but clicks and keys are held back so that none reaches a
    // half-built program.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_view = std::move(view);
    SetTimer(1, milliseconds);
    m_created = true;
    return true;
}

void CDaxSplashScreen::OnTimer(platform::UINT id)
{
    // The timer keeps running; hiding again does nothing.
    if (id == 1 && m_view)
        m_view->hide();
}
