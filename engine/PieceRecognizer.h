#pragma once
// Reads the pieces of the playing board from one image of the game area: the three selection
// slots, the 15 grid places, and whether the board is ready to be searched.
#include "engine/BoardSnapshot.h"
#include "engine/CExtBitmap.h"
#include "engine/TemplateScan.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class PieceRecognizer
{
  public:
    // Gives the template picture of a bitmap id.
    using TemplateSource = std::function<CExtBitmap(int id)>;

    // How the templates are searched: Fast tests whole rows of positions on a rare key pixel
    // first; Plain tests one position at a time. Both read every picture alike.
    enum class Scan { Fast, Plain };

    // Templates from the program's embedded bitmaps.
    PieceRecognizer();
    explicit PieceRecognizer(Scan scan);
    explicit PieceRecognizer(const TemplateSource& source, Scan scan = Scan::Fast);

    // Empties the snapshot's 18 places, reads the slots and the grid, and sets m_bReady.
    void ReadPieces(const CExtBitmap& image, BoardSnapshot& snapshot) const;

    // The three recognisers; each writes its attribute into `card`. ReadEyes and ReadStalks
    // read card.m_nShape, so ReadShapeAndColor runs first.
    bool ReadShapeAndColor(int x, int y, const CExtBitmap& image, Card& card, double tolerance) const;
    bool ReadEyes(int x, int y, const CExtBitmap& image, Card& card, double tolerance) const;
    bool ReadStalks(int x, int y, const CExtBitmap& image, Card& card, double tolerance) const;

    // Every bitmap id the recogniser loads.
    static std::vector<int> TemplateIds();

  private:
    // A tolerance with the squared distance limit that decides exactly as it does.
    struct Tolerance
    {
        explicit Tolerance(double tolerance);
        double value;
        std::int64_t squared;
    };

    // A template with its most telling pixel: the searches test that pixel first, and a
    // position where it fails cannot match, so most positions cost one pixel.
    struct Template
    {
        explicit Template(CExtBitmap picture);
        bool MatchAt(const CExtBitmap& image, int x, int y, const Tolerance& tolerance) const;

        CExtBitmap bmp;
        int keyX = 0, keyY = 0;
        COLORREF key = 0;
        bool hasKey = false;
    };
    using Templates = std::vector<Template>;

    static bool AnyAt(const Templates& templates, const CExtBitmap& image, int x, int y,
                      const Tolerance& tolerance);
    bool IsSlotEmpty(int slot, const CExtBitmap& image) const;
    bool IsBusy(const CExtBitmap& image) const;

    void PrepareFastScan();
    bool ReadShapeAndColorPlain(int x, int y, const CExtBitmap& image, Card& card, double tolerance) const;
    bool ReadEyesPlain(int x, int y, const CExtBitmap& image, Card& card, double tolerance) const;
    bool ReadStalksPlain(int x, int y, const CExtBitmap& image, Card& card, double tolerance) const;
    bool ReadShapeAndColorFast(int x, int y, const CExtBitmap& image, Card& card, double tolerance) const;
    bool ReadEyesFast(int x, int y, const CExtBitmap& image, Card& card, double tolerance) const;
    bool ReadStalksFast(int x, int y, const CExtBitmap& image, Card& card, double tolerance) const;

    // Where the key pixels of a list of templates lie, relative to their top-left corners.
    struct KeySpan
    {
        int left = 0, right = 0, top = 0, bottom = 0;
        void Add(const std::vector<ScanTemplate>& templates);
    };

    // The same templates prepared for the fast scan.
    struct ScanSet
    {
        KeySpan eyeKeys, stalkKeys, dropStalkKeys;
        std::array<std::array<ScanTemplate, 2>, 9> shape;
        std::vector<ScanTemplate> eyes;
        std::vector<ScanTemplate> threeStalksDrop, threeStalks, oneStalk, twoStalksDrop, twoStalks;
        std::array<ScanTemplate, 3> slotEmpty;
        std::vector<ScanTemplate> busy; // one
    };

    Scan m_scan = Scan::Fast;
    ScanSet m_fast;

    std::array<std::array<CExtBitmap, 2>, 9> m_bmpShape; // the pair of each shape-and-colour test
    Templates m_bmpEyes;
    Templates m_bmpThreeStalksDrop, m_bmpThreeStalks; // shape 1, shapes 2 and 3
    Templates m_bmpOneStalk;
    Templates m_bmpTwoStalksDrop, m_bmpTwoStalks;
    std::array<CExtBitmap, 3> m_bmpSlotEmpty;
    CExtBitmap m_bmpBusy;
};
