/*
 * Reads and writes the user's options in the "OPTIONS" section through CConfig. Each overload
 * without a parameter passes a freshly made CConfig. Load starts from a default-constructed
 * ProgramOptions, so any key the file lacks keeps the value of the header's member initializer.
 * Save hands all fourteen keys to one WriteStrings call as text. LoadPlaySpeedMin reads
 * "PlaySpeedMin", a key that Save never writes.
 */
#include "appcore/ProgramOptions.h"

#include "appcore/CConfig.h"

namespace {
constexpr const char* kSection = "OPTIONS";
} // namespace

void ProgramOptions::Load()
{
    Load(CConfig());
}

bool ProgramOptions::Save() const
{
    return Save(CConfig());
}

// Missing keys take the defaults; fields are read in this order.
void ProgramOptions::Load(const CConfig& config)
{
    // A fresh object supplies the defaults, so the header's member initializers are the only place
    // the defaults are set.
    const ProgramOptions defaults;
    nPredict = config.GetInt(kSection, "nPredict", defaults.nPredict);
    bMeldImmediately = config.GetInt(kSection, "bMeldImmediately", defaults.bMeldImmediately);
    bSaveGoldCards = config.GetInt(kSection, "bSaveGoldCards", defaults.bSaveGoldCards);
    bTreasureChests = config.GetInt(kSection, "bTreasureChests", defaults.bTreasureChests);
    AlwaysOnTop = config.GetInt(kSection, "AlwaysOnTop", defaults.AlwaysOnTop);
    AlwaysHint = config.GetInt(kSection, "AlwaysHint", defaults.AlwaysHint);
    MinimizeToTray = config.GetInt(kSection, "MinimizeToTray", defaults.MinimizeToTray);
    AlwaysPlayAgain = config.GetInt(kSection, "AlwaysPlayAgain", defaults.AlwaysPlayAgain);
    PlayTime = config.GetInt(kSection, "PlayTime", defaults.PlayTime);
    PlaySoundStartup2 = config.GetInt(kSection, "PlaySoundStartup2", defaults.PlaySoundStartup2);
    SoundFile = config.GetString(kSection, "SoundFile", defaults.SoundFile);
    PlaySpeed = config.GetInt(kSection, "PlaySpeed", defaults.PlaySpeed);
    NeverPickUpPile = config.GetInt(kSection, "NeverPickUpPile", defaults.NeverPickUpPile);
    Use2AsWild = config.GetInt(kSection, "Use2AsWild", defaults.Use2AsWild);
}

// A file without the section gets the keys in this order.
bool ProgramOptions::Save(const CConfig& config) const
{
    // Every field but SoundFile is stored as its decimal text: PlaySpeed 1000 becomes "1000", and
    // a negative value keeps its "-".
    const auto number = [](std::int32_t value) { return std::to_string(value); };
    // The single result of WriteStrings, covering the whole list, is what Save returns.
    return config.WriteStrings(kSection, {
                                             {"nPredict", number(nPredict)},
                                             {"bTreasureChests", number(bTreasureChests)},
                                             {"bMeldImmediately", number(bMeldImmediately)},
                                             {"bSaveGoldCards", number(bSaveGoldCards)},
                                             {"AlwaysOnTop", number(AlwaysOnTop)},
                                             {"AlwaysHint", number(AlwaysHint)},
                                             {"MinimizeToTray", number(MinimizeToTray)},
                                             {"AlwaysPlayAgain", number(AlwaysPlayAgain)},
                                             {"PlayTime", number(PlayTime)},
                                             {"PlaySoundStartup2", number(PlaySoundStartup2)},
                                             {"SoundFile", SoundFile},
                                             {"PlaySpeed", number(PlaySpeed)},
                                             {"NeverPickUpPile", number(NeverPickUpPile)},
                                             {"Use2AsWild", number(Use2AsWild)},
                                         });
}

int ProgramOptions::LoadPlaySpeedMin()
{
    return LoadPlaySpeedMin(CConfig());
}

int ProgramOptions::LoadPlaySpeedMin(const CConfig& config)
{
    // Only a positive step is kept: 250 stays 250, while 0 or -100 both give 500.
    const int step = config.GetInt(kSection, "PlaySpeedMin", kDefaultPlaySpeedMin);
    return step > 0 ? step : kDefaultPlaySpeedMin;
}
