#pragma once
// CDaxTipOfTheDay: the tip window start-up opens while "Show Tips At Startup"
// is on. Every opening shows the next of its eight tips, cycling through all
// of them across starts.

#include "platform/controls/ni_controls.h"

#include <array>
#include <memory>
#include <string>

class QWidget;

class CDaxTipOfTheDay {
public:
    static constexpr int kDialogId = 146;
    static constexpr int kTipCount = 8;
    static const std::array<const char*, kTipCount> kTips;

    CDaxTipOfTheDay();
    ~CDaxTipOfTheDay();

    // Ticks "Show Tips At Startup" and sets the caption.
    void SetUpWindow();
    // Shows the stored tip (clamped to the table) and stores the next index.
    void ShowNextTip();
    void OnNextTipMouseDown(int button, int shift, int x, int y);
    // The check box was clicked: its state is stored at once.
    void OnShowAtStartupClicked(bool checked);

    // Shows the window centred on the rectangle (x, y, width, height).
    void ShowCentredOn(int x, int y, int width, int height);
    void Close();

    const std::string& Caption() const { return m_caption; }
    const std::string& TipText() const { return m_tipText; }
    bool ShowAtStartupChecked() const { return m_showAtStartup; }
    QWidget* View() const { return m_view.get(); }

    CNiButton nextTip{1021};
    CNiButton frame{1066};

private:
    void UpdateView();

    std::string m_caption;
    std::string m_tipText;
    bool m_showAtStartup = false;
    std::unique_ptr<QWidget> m_view;
};
