#include "mixers/headphones_mixer.h"

#include "core/app_globals.h"
#include "core/settings.h"
#include "resources/dialog_template.h"
#include "ui/dialog_builder.h"

#include <QWidget>

CDaxHeadphonesMixerControls::CDaxHeadphonesMixerControls()
{
    ui::BuildControls(resources::DialogTemplateOf(resources::kHeadphonesMixerDialog), All());
}

std::vector<platform::Control*> CDaxHeadphonesMixerControls::All()
{
    return {&deckLevel[0], &volume, &deckLevel[1], &crossFader, &balance[0], &balance[1], &graphs[0], &graphs[1]};
}

CDaxHeadphonesMixer::CDaxHeadphonesMixer()
{
    volume.ValueChanged.Connect([this](int pointer, double v) {
        if (pointer != 1 || !m_engine)
            return;
        m_engine->SetVolumeA(static_cast<float>(v));
        m_engine->SetVolumeB(static_cast<float>(v));
    });
    for (int d = 0; d < 2; ++d) {
        deckLevel[d].ValueChanged.Connect([this, d](int pointer, double v) {
            if (pointer != 1)
                return;
            ApplyCrossFader();
            CDaxSettings().SetPhonesDeckLevel(d, static_cast<float>(v));
        });
        balance[d].ValueChanged.Connect([this, d](int pointer, double v) {
            if (pointer == 1 && (m_engine || m_output != &m_engineOutput))
                m_output->SetPan(d, static_cast<float>(v));
        });
    }
    crossFader.ValueChanged.Connect([this](int pointer, double) {
        if (pointer == 1)
            ApplyCrossFader();
    });
}

CDaxHeadphonesMixer::~CDaxHeadphonesMixer() = default;

void CDaxHeadphonesMixer::SetUpWindow(platform::HWND mainMixer)
{
    m_mainMixer = mainMixer;
    m_engine = std::make_unique<CDaxMixerEngine>(1, Handle());
    m_engineOutput = CDaxEngineOutput(m_engine.get());
    CDaxSettings settings;
    deckLevel[0].SetValue(settings.GetPhonesDeckLevel(0));
    deckLevel[1].SetValue(settings.GetPhonesDeckLevel(1));
    ApplyCrossFader();
}

void CDaxHeadphonesMixer::ApplyCrossFader()
{
    const float levels[2] = {static_cast<float>(deckLevel[0].Value()),
                             static_cast<float>(deckLevel[1].Value())};
    if (m_output == &m_engineOutput && !m_engine)
        return;
    m_output->SetCrossfader(static_cast<float>(crossFader.Value()), levels);
}

void CDaxHeadphonesMixer::SelectDevice(const std::string* deviceId, const std::string& deviceName)
{
    if (deviceName.empty() || !m_engine)
        return;
    m_engine->Init(deviceId ? *deviceId : std::string(), deviceName, false);
    volume.SetEnabled(true);
    volume.SetValue(m_engine->GetVolumeA());
    crossFader.SetValue(0.0);
    ApplyCrossFader();
}

void CDaxHeadphonesMixer::ResetPhonesVolume()
{
    if (m_engine)
        m_engine->Close();
    volume.SetValue(0.0);
    volume.SetEnabled(false);
}

void CDaxHeadphonesMixer::CorrectDeckDrift(int deck, int target, double, double deckRate)
{
    if (deck != 0 && deck != 1)
        return;
    if (m_output == &m_engineOutput && !m_engine)
        return;
    m_output->CorrectDrift(deck, target);
    g_phonesDriftFrequency[deck] = m_output->GetForwardFrequency(deck);
    g_phonesDriftRate[deck] = static_cast<std::int32_t>(deckRate);
    g_phonesDriftBytes[deck] = m_output->GetDrift(deck);
}

float CDaxHeadphonesMixer::GetDeckBalance(int deck) const
{
    return static_cast<float>(balance[deck != 0 ? 1 : 0].Value());
}

void CDaxHeadphonesMixer::ClearDeckGraph(int deck)
{
    if (deck == 0 || deck == 1)
        graphs[deck].ClearData();
}

void CDaxHeadphonesMixer::Show(bool on)
{
    if (!m_view)
        m_view = ui::BuildView(resources::DialogTemplateOf(kDialogId), All());
    ui::ShowView(m_view.get(), on);
}

void CDaxHeadphonesMixer::SetDeckColors(CNiColor a1, CNiColor a2, CNiColor b1, CNiColor b2)
{
    m_deckColours[0] = a2;
    m_deckColours[1] = b2;
    deckLevel[0].Pointer(1).SetColor(a2);
    deckLevel[1].Pointer(1).SetColor(b2);
    // The graph pair takes colour 1 of each deck once it exists.
    (void)a1;
    (void)b1;
}
