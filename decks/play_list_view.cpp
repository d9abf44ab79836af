// The play list window's view: each control's view placed where the model's
// layout puts it, following the window's size.

#include "decks/play_list.h"

#include "platform/controls/button_view.h"
#include "platform/controls/list_view_widget.h"
#include "platform/controls/slide_view.h"

#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QWidget>

namespace {

class PlayListWidget : public QWidget {
public:
    PlayListWidget(CDaxPlayList& list, QWidget* parent) : QWidget(parent), m_list(list) {}

    QLineEdit* search = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        m_list.OnSize(e->size().width(), e->size().height());
        const platform::Rect r = m_list.GetControls().search.Geometry();
        if (search) {
            search->setGeometry(r.x, r.y, r.width, r.height);
            search->setVisible(m_list.GetControls().search.IsVisible());
        }
    }
    void closeEvent(QCloseEvent* e) override
    {
        m_list.OnCancel();
        QWidget::closeEvent(e);
    }

private:
    CDaxPlayList& m_list;
};

} // namespace

QWidget* CDaxPlayList::CreateView(QWidget* parent)
{
    auto* w = new PlayListWidget(*this, parent);
    w->setWindowTitle(QString::fromStdString(m_title));
    w->setWindowFlags(w->windowFlags() | Qt::Tool);
    Controls& c = *m_controls;
    new platform::ListViewWidget(c.list, w);
    for (CNiButton* b : {&c.openList, &c.addFile, &c.addFolder, &c.addList, &c.saveListAs, &c.saveList, &c.moveUp,
                         &c.moveDown, &c.searchButton, &c.deleteButton, &c.selectNone, &c.textMode})
        new platform::ButtonView(*b, w);
    new platform::SlideView(c.progress, w);
    w->search = new QLineEdit(w);
    w->search->setObjectName("search");
    QObject::connect(w->search, &QLineEdit::textChanged,
                     [this](const QString& text) { m_controls->search.SetText(text.toStdString()); });
    QObject::connect(w->search, &QLineEdit::returnPressed, [this] { m_controls->search.OnKeyDown(13); });
    QPointer<QWidget> view(w);
    m_titleChanged = [view](const std::string& title) {
        if (view)
            view->setWindowTitle(QString::fromStdString(title));
    };
    w->resize(m_width, m_height);
    return w;
}
