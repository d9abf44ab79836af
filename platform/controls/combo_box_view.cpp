#include "platform/controls/combo_box_view.h"

#include <QSignalBlocker>

namespace platform {

ComboBoxView::ComboBoxView(ComboBox& model, QWidget* parent) : QComboBox(parent), m_binding(this, &model)
{
    setMaxVisibleItems(20);
    m_binding.SetOnChange([this](ControlChange what) {
        if (what == ControlChange::Data || what == ControlChange::Value)
            Sync();
        if (what == ControlChange::Geometry || what == ControlChange::Font)
            FitHeight();
    });
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (ComboBox* m = Model())
            m->UserSelect(index);
        // The model may refuse (disabled) or a handler may change it again.
        Sync();
    });
    m_binding.ApplyAll();
    Sync();
    FitHeight();
}

void ComboBoxView::FitHeight()
{
    // A combo box's window rectangle, as Win32 gives it, holds its drop-down
    // list too: the field itself keeps its own height at the top.
    const ComboBox* m = Model();
    if (!m)
        return;
    const Rect& r = m->Geometry();
    const int natural = sizeHint().height();
    if (r.height > natural)
        setGeometry(r.x, r.y, r.width, natural);
}

void ComboBoxView::Sync()
{
    ComboBox* m = Model();
    if (!m)
        return;
    const QSignalBlocker block(this);
    const auto& items = m->Items();
    bool same = count() == static_cast<int>(items.size());
    for (int i = 0; same && i < count(); ++i)
        same = itemText(i) == QString::fromStdString(items[static_cast<std::size_t>(i)]);
    if (!same) {
        clear();
        for (const auto& text : items)
            addItem(QString::fromStdString(text));
    }
    setCurrentIndex(m->GetCurSel());
}

void ComboBoxView::mousePressEvent(QMouseEvent* e)
{
    if (ComboBox* m = Model())
        m->UserMouseDown(MouseButtonCode(e->button()), ModifierMask(e->modifiers()), e->x(), e->y());
    QComboBox::mousePressEvent(e);
}

} // namespace platform
