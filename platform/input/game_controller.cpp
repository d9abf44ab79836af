/*
 * Opens the first usable game pad through SDL and reads its left stick or first two axes on
 * request. Open stores one handle, either a mapped controller or a plain joystick, and Poll reads
 * whichever is set; Close releases it. Open starts with Close, so it can be called again to pick
 * up a changed device.
 */
#include "platform/input/game_controller.h"

#include <SDL.h>

#include <algorithm>

namespace platform {

GameController::~GameController() { Close(); }

int GameController::ScaleAxis(int raw)
{
    // Full deflection to the negative side, -32768, truncates to -1000; 16384 gives 500.
    const int scaled = raw * 1000 / 32767;
    return std::clamp(scaled, -1000, 1000);
}

bool GameController::Open()
{
    Close();
    // The pad is read in the background too (DirectInput's background level).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0)
        return false;
    m_sdlStarted = true;
    m_count = SDL_NumJoysticks();
    for (int i = 0; i < m_count; ++i) {
        if (SDL_IsGameController(i)) {
            // A device that fails to open is passed over and the next index is tried.
            if ((m_controller = SDL_GameControllerOpen(i)))
                return true;
        } else if ((m_joystick = SDL_JoystickOpen(i))) {
            return true;
        }
    }
    return false;
}

void GameController::Close()
{
    // Devices are closed before the subsystems they belong to are shut down.
    if (m_controller)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(m_controller));
    if (m_joystick)
        SDL_JoystickClose(static_cast<SDL_Joystick*>(m_joystick));
    m_controller = nullptr;
    m_joystick = nullptr;
    if (m_sdlStarted)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    m_sdlStarted = false;
}

bool GameController::Poll(int& x, int& y)
{
    if (m_controller) {
        auto* pad = static_cast<SDL_GameController*>(m_controller);
        SDL_GameControllerUpdate();
        if (!SDL_GameControllerGetAttached(pad))
            return false;
        x = ScaleAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
        y = ScaleAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
        return true;
    }
    if (m_joystick) {
        auto* stick = static_cast<SDL_Joystick*>(m_joystick);
        SDL_JoystickUpdate();
        if (!SDL_JoystickGetAttached(stick) || SDL_JoystickNumAxes(stick) < 2)
            return false;
        x = ScaleAxis(SDL_JoystickGetAxis(stick, 0));
        y = ScaleAxis(SDL_JoystickGetAxis(stick, 1));
        return true;
    }
    return false;
}

} // namespace platform
