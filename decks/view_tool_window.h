#pragma once
// A deck tool window whose view another object makes and owns (the play
// list's): the deck follows that view to show, place and stack it, and keeps
// the window's moved flag and stacking number here.

#include "decks/tool_window.h"
#include "decks/window_frame.h"

class QWidget;

class CDaxViewToolWindow : public CDaxToolWindow {
public:
    // The view to follow; nullptr forgets it. A view destroyed elsewhere is
    // simply gone: every operation then does nothing.
    void Follow(QWidget* view) { m_frame.Adopt(view); }
    QWidget* View() const { return m_frame.Widget(); }

    void ShowToolWindow(bool on) override { m_frame.Show(on); }
    WindowRect GetToolWindowRect() const override { return m_frame.Rect(); }
    void PlaceToolWindow(const WindowRect& r) override { m_frame.Place(r); }

private:
    CDaxWindowFrame m_frame;
};
