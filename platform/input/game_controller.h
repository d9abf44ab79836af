#pragma once
// The first game controller, as DirectInput's joystick with its X and Y axes
// ranged -1000..1000. With none attached it reads as no device.

namespace platform {

class GameController {
public:
    GameController() = default;
    ~GameController();
    GameController(const GameController&) = delete;
    GameController& operator=(const GameController&) = delete;

    // Opens the first attached controller; false when there is none.
    bool Open();
    void Close();
    bool IsOpen() const { return m_controller != nullptr || m_joystick != nullptr; }
    // Number of controllers seen by the last Open.
    int Count() const { return m_count; }

    // Reads X and Y in -1000..1000; false (x, y untouched) without a device or
    // when the device was lost.
    bool Poll(int& x, int& y);

    // Raw axis value (-32768..32767) to -1000..1000. Exposed for tests.
    static int ScaleAxis(int raw);

private:
    void* m_controller = nullptr;  // SDL_GameController
    void* m_joystick = nullptr;    // SDL_Joystick when the device has no controller mapping
    bool m_sdlStarted = false;
    int m_count = 0;
};

} // namespace platform
