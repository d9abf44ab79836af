// The play list window's view: the layout view of its controls. Tool tips
// show only while the program's tool tips are switched on.

#include "decks/play_list.h"

#include "core/app_globals.h"
#include "ui/layout_view.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace {

// Swallows tool-tip requests while the program's tool tips are off.
class ToolTipGate : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip && g_toolTipsOn.load() == 0)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QWidget* CDaxPlayList::View()
{
    if (!m_view) {
        const std::vector<platform::Control*> controls = m_controls->All();
        // The first place: where the window was put before it had a view.
        const LayoutRect place = GetWindowRect();
        m_view = ui::CreateLayoutView(
            m_title, controls, m_layout,
            ui::LayoutViewEvents{[this] { OnCancel(); }, [this](int sizeType) { OnSize(sizeType); }});
        m_view->setWindowFlag(Qt::Tool);
        auto* gate = new ToolTipGate(m_view.get());
        for (QWidget* child : m_view->findChildren<QWidget*>())
            child->installEventFilter(gate);
        ui::SetViewWindowRect(m_view.get(), m_layout, place);
        OnSize(ui::kSizeRestored);
    }
    return m_view.get();
}

void CDaxPlayList::ApplyTitleToView()
{
    if (m_view)
        m_view->setWindowTitle(QString::fromStdString(m_title));
}
