#pragma once
// CDaxSplashScreen: the picture shown while start-up builds the windows. It
// hides when its timer fires (start-up may pump messages long enough) and
// goes with the object, which start-up keeps until it ends.

#include "platform/window/window.h"

#include <memory>

class QWidget;

class CDaxSplashScreen : public platform::MessageTarget {
public:
    static constexpr int kBitmapId = 161;
    static constexpr int kWidth = 500;
    static constexpr int kHeight = 421;

    CDaxSplashScreen();
    ~CDaxSplashScreen() override;

    // Shows the picture centred on the full-screen area and starts timer 1
    // with the given period. False (no window) for an unknown picture.
    bool Create(unsigned milliseconds, int bitmapId, QWidget* parent);
    void OnTimer(platform::UINT id) override;

    bool Created() const { return m_created; }
    QWidget* View() const { return m_view.get(); }

private:
    bool m_created = false;
    std::unique_ptr<QWidget> m_view;
};
