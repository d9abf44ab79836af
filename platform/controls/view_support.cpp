/*
 * Converts Qt mouse and modifier values to the platform's codes and platform colours and pictures
 * to Qt's types, and binds a widget to its control. ViewBinding listens to the control's signals,
 * copies the property named by each change onto the widget and then calls the view's own callback.
 * Data flows only from model to widget here.
 */
#include "platform/controls/view_support.h"

#include <QFont>
#include <QWidget>

namespace platform {

int MouseButtonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return kMouseLeft;
    case Qt::RightButton: return kMouseRight;
    case Qt::MiddleButton: return kMouseMiddle;
    default: return 0;
    }
}

int ModifierMask(Qt::KeyboardModifiers modifiers)
{
    int mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= kShiftMask;
    if (modifiers & Qt::ControlModifier)
        mask |= kCtrlMask;
    if (modifiers & Qt::AltModifier)
        mask |= kAltMask;
    return mask;
}

QColor ToQColor(Color c)
{
    return QColor(c.r, c.g, c.b);
}

QImage ToQImage(const Picture& p)
{
    if (p.IsEmpty())
        return QImage();
    // This format takes each pixel as 0xAARRGGBB with alpha not premultiplied.
    QImage image(p.Width(), p.Height(), QImage::Format_ARGB32);
    const auto& px = p.Pixels();
    for (int y = 0; y < p.Height(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        // Source rows follow each other without gaps, so with width 10 row 2 starts at index 20;
        // scanLine finds the matching row in the image.
        std::copy(px.begin() + std::ptrdiff_t(y) * p.Width(), px.begin() + std::ptrdiff_t(y + 1) * p.Width(), line);
    }
    return image;
}

ViewBinding::ViewBinding(QWidget* widget, Control* model) : m_widget(widget), m_model(model)
{
    // The model must not be null here. Both lambdas capture this, and the scoped connections end
    // them if the binding goes first.
    m_changed = m_model->Changed.Connect([this](ControlChange what) { Apply(what); });
    m_destroyed = m_model->Destroyed.Connect([this] {
        m_model = nullptr;
        // No further change may reach Apply from a dying control; the repaint then runs with a
        // null model.
        m_changed.Disconnect();
        m_widget->update();
    });
}

// Visibility comes last so that the widget is shown with its geometry and font already in place.
void ViewBinding::ApplyAll()
{
    for (ControlChange c : {ControlChange::Geometry, ControlChange::Enabled, ControlChange::Font,
                            ControlChange::ToolTip, ControlChange::Visible})
        Apply(c);
}

void ViewBinding::Apply(ControlChange what)
{
    if (!m_model)
        return;
    switch (what) {
    case ControlChange::Geometry: {
        const Rect& r = m_model->Geometry();
        m_widget->setGeometry(r.x, r.y, r.width, r.height);
        break;
    }
    case ControlChange::Visible:
        m_widget->setVisible(m_model->IsVisible());
        break;
    case ControlChange::Enabled:
        m_widget->setEnabled(m_model->IsEnabled());
        break;
    case ControlChange::Font: {
        QFont f(QString::fromStdString(m_model->FontName()));
        f.setPointSize(m_model->FontSize() > 0 ? m_model->FontSize() : 8);
        m_widget->setFont(f);
        break;
    }
    case ControlChange::ToolTip:
        m_widget->setToolTip(QString::fromStdString(m_model->ToolTipText()));
        break;
    case ControlChange::Raise:
        m_widget->raise();
        break;
    // Changes without a widget property, such as Look, are only passed on to the callback below.
    default:
        break;
    }
    if (m_onChange)
        m_onChange(what);
}

} // namespace platform
