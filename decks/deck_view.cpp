// The deck window's view: one widget per control at the control's own
// geometry, which the window's CDaxLayout sets (its rectangle counted as
// ui/layout_view.h counts it); and the window events the deck handles
// (activation, size, keys, the close box).

#include "decks/deck.h"

#include "platform/controls/control_view.h"
#include "platform/input/keyboard_state.h"
#include "ui/layout_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

struct CDaxDeck::ViewLink {
    QPointer<QWidget> widget;
};

namespace {

class DeckWindow : public QWidget {
public:
    DeckWindow(CDaxDeck& deck, QWidget* parent) : QWidget(parent), m_deck(deck) {}

protected:
    bool event(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::WindowActivate:
            // A window system that activates every window it shows would
            // take the keyboard from where start-up put it: only later
            // activations count.
            if (!m_showing)
                m_deck.OnActivate(true);
            break;
        case QEvent::WindowDeactivate:
            m_deck.OnActivate(false);
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->isAutoRepeat() && e->type() == QEvent::KeyRelease)
                return true;
            if (m_deck.PreTranslateKey(e->type() == QEvent::KeyPress, k->nativeVirtualKey(), k->nativeScanCode()))
                return true;
            break;
        }
        default:
            break;
        }
        return QWidget::event(e);
    }
    void showEvent(QShowEvent* e) override
    {
        QWidget::showEvent(e);
        m_showing = true;
        QTimer::singleShot(0, this, [this] { m_showing = false; });
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        m_deck.OnSize();
    }
    void closeEvent(QCloseEvent* e) override
    {
        // The deck window is never destroyed before shutdown: the close box hides it.
        e->ignore();
        m_deck.OnCancel();
    }

private:
    CDaxDeck& m_deck;
    bool m_showing = false;
};

} // namespace

QWidget* CDaxDeck::CreateView(QWidget* parent)
{
    auto* w = new DeckWindow(*this, parent);
    w->setWindowTitle(QString::fromStdString(m_windowTitle));
    w->setFocusPolicy(Qt::StrongFocus);
    // Shown at start-up it leaves the keyboard where it is; a click activates it.
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    for (platform::Control* c : m_controls->All())
        platform::CreateControlView(*c, w);
    m_view = std::make_shared<ViewLink>();
    m_view->widget = w;
    platform::KeyboardState::Instance().RegisterWindow(Handle(), w);
    SetWindowRect(DefaultDeckWindowRect());
    return w;
}

QWidget* CDaxDeck::View() const { return m_view ? m_view->widget.data() : nullptr; }

void CDaxDeck::ShowDeckWindow(bool on)
{
    if (QWidget* w = View())
        w->setVisible(on);
}

void CDaxDeck::ShowFrame(bool on)
{
    // The window keeps its rectangle: without the title bar the client area
    // takes the caption's height too.
    const LayoutRect r = GetWindowRect();
    m_frameShown = on;
    m_layout.SetHasCaption(on);
    if (QWidget* w = View()) {
        ui::SetViewFrame(w, on);
        ui::SetViewWindowRect(w, m_layout, r);
    }
    Relayout();
}

bool CDaxDeck::IsForeground() const
{
    const QWidget* active = QApplication::activeWindow();
    return active && active->windowTitle().left(50).toStdString() == m_windowTitle;
}
