#pragma once
// Draws a LedStrip as one widget; a change repaints only the lights that
// changed.

#include "platform/controls/led_strip.h"
#include "platform/controls/view_support.h"

#include <QWidget>

namespace platform {

class LedStripView : public QWidget {
public:
    LedStripView(LedStrip& model, QWidget* parent);

    // The rectangle of light i.
    QRect LightRect(int index) const;
    // Lights drawn by the last paint (for the tests).
    int LightsPaintedLastTime() const { return m_painted; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    LedStrip* Model() const { return static_cast<LedStrip*>(m_binding.Model()); }

    ViewBinding m_binding;
    ScopedConnection m_lights;
    int m_painted = 0;
};

} // namespace platform
