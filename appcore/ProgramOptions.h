#pragma once
// The user's options while the program runs; the field names are the keys in "OPTIONS".
#include <cstdint>
#include <string>

class CConfig;

class ProgramOptions
{
  public:
    static constexpr int kDefaultPlaySpeedMin = 500;

    void Load();
    void Load(const CConfig& config);
    // Writes the fourteen keys with one replacement of the file, so a crash or a full disk
    // leaves the old options or the new ones, never a mix. False when they were not all saved.
    bool Save() const;
    bool Save(const CConfig& config) const;

    // The "Play Speed" slider's step; only a hand-edited file sets it, and a step of 0 or
    // below (which would pin the speed at 0) reads as the default.
    static int LoadPlaySpeedMin();
    static int LoadPlaySpeedMin(const CConfig& config);

    std::int32_t nPredict = 0;
    std::int32_t bMeldImmediately = 0;
    std::int32_t bTreasureChests = 0;
    std::int32_t bSaveGoldCards = 0;
    std::int32_t AlwaysOnTop = 1;
    std::int32_t AlwaysHint = 1;
    std::int32_t MinimizeToTray = 0;
    std::int32_t AlwaysPlayAgain = 1;
    std::int32_t PlayTime = 0; // list index: 0 no limit, 1..6 = 1, 2, 4, 8, 16, 24 hours
    std::int32_t PlaySoundStartup2 = 0;
    std::string SoundFile = "Brindlecote.wav";
    std::int32_t PlaySpeed = 1000; // milliseconds
    std::int32_t NeverPickUpPile = 0;
    std::int32_t Use2AsWild = 1;
};
