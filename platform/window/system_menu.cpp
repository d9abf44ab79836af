/*
 * Keeps a list of menu entries and opens it as a context menu on an attached widget. An event
 * filter on that widget builds a popup from the list, runs it modally and hands the chosen id to
 * Choose, which sends it to the target window as WM_SYSCOMMAND.
 */
#include "platform/window/system_menu.h"

#include "platform/window/run_modal.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace platform {

class SystemMenu::Filter : public QObject {
public:
    Filter(SystemMenu& menu, QWidget* view) : m_menu(menu), m_view(view) { view->installEventFilter(this); }
    ~Filter() override
    {
        // The widget may have been destroyed first; the QPointer is null then.
        if (m_view)
            m_view->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Context menu events a control leaves alone come up to the window.
        if (watched != m_view || event->type() != QEvent::ContextMenu || m_menu.Items().empty())
            return false;
        auto* e = static_cast<QContextMenuEvent*>(event);
        QMenu popup(m_view);
        // Built anew for each event, so entries appended after Attach show up too.
        for (const Item& item : m_menu.Items()) {
            if (item.id == 0) {
                popup.addSeparator();
            } else {
                // "&" marks the mnemonic in Qt as on Win32.
                QAction* action = popup.addAction(QString::fromStdString(item.text));
                action->setData(item.id);
            }
        }
        QAction* chosen = RunPopup(popup, e->globalPos());
        if (chosen)
            m_menu.Choose(chosen->data().toUInt());
        // Consumes the event, even when nothing was chosen.
        return true;
    }

private:
    SystemMenu& m_menu;
    QPointer<QWidget> m_view;
};

SystemMenu::SystemMenu(HWND target) : m_target(target) {}

SystemMenu::~SystemMenu() = default;

void SystemMenu::AppendSeparator() { m_items.push_back(Item{}); }

void SystemMenu::AppendItem(UINT id, const std::string& text)
{
    // Id 0 marks a separator in the list, so an entry with that id is dropped.
    if (id != 0)
        m_items.push_back(Item{id, text});
}

void SystemMenu::Attach(QWidget* view)
{
    m_filter.reset();
    if (view)
        m_filter = std::make_unique<Filter>(*this, view);
}

void SystemMenu::Choose(UINT id) const
{
    // The target may have gone since the menu was set up.
    if (id != 0 && IsWindow(m_target))
        SendMessage(m_target, WM_SYSCOMMAND, id, 0);
}

} // namespace platform
