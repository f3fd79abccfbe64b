/*
 * Reads the board from a capture: the pieces in the two held slots and the fifteen grid places,
 * each as shape, colour, eye count and stalk count, and whether the board is ready. Every test is
 * a template match, and each template is kept plain and also prepared for a fast scan whose key
 * colours come from a census of the shape, eye and stalk templates. Each Read call dispatches on
 * the Scan mode fixed at construction, and the fast eye reader falls back to the plain one when
 * its row masks cannot serve the search. ReadPieces reads shape and colour first, since the eye
 * and stalk searches depend on the shape.
 */
#include "engine/PieceRecognizer.h"

#include "resources/ResourceIds.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <utility>

namespace {

// White pixels of a template are skipped by every match and are never chosen as a key.
constexpr COLORREF kTransparent = 0x00FFFFFF;

// Squared Euclidean distance over the red, green and blue bytes; it is at most 3 x 255 x 255 =
// 195075, so int arithmetic cannot overflow.
std::int64_t SquaredDistance(COLORREF a, COLORREF b)
{
    const int dr = int(a & 0xFF) - int(b & 0xFF), dg = int(a >> 8 & 0xFF) - int(b >> 8 & 0xFF),
              db = int(a >> 16 & 0xFF) - int(b >> 16 & 0xFF);
    return dr * dr + dg * dg + db * db;
}

// One shape-and-colour test: two templates at offsets from the place's test point.
struct ShapeTest
{
    // first and second are template ids placed firstDx and secondDx right of the test point and dy
    // below it; either one matching sets shape and color.
    int first, firstDx, second, secondDx, dy, shape, color;
};

// Round bodies first, then notched, then drops: each body's bottom edge fails every test
// before its own.
constexpr ShapeTest kShapeTests[9] = {
    {res::IDB_ROUND_BLUE, 0, res::IDB_ROUND_BLUE_PART, 12, 53, 2, 2},
    {res::IDB_ROUND_RED, 0, res::IDB_ROUND_RED_PART, 0, 52, 2, 1},
    {res::IDB_ROUND_YELLOW, 0, res::IDB_ROUND_YELLOW_PART, 10, 51, 2, 3},
    {res::IDB_NOTCHED_YELLOW, 0, res::IDB_NOTCHED_YELLOW_PART, 0, 49, 3, 3},
    {res::IDB_NOTCHED_RED, 0, res::IDB_NOTCHED_RED_PART, 0, 49, 3, 1},
    {res::IDB_NOTCHED_BLUE, 0, res::IDB_NOTCHED_BLUE_PART, 0, 48, 3, 2},
    {res::IDB_DROP_YELLOW, 1, res::IDB_DROP_YELLOW_PART, 8, 57, 1, 3},
    {res::IDB_DROP_RED, 8, res::IDB_DROP_RED_PART, 8, 57, 1, 1},
    {res::IDB_DROP_BLUE, 0, res::IDB_DROP_BLUE_PART, 0, 57, 1, 2},
};

// Each list in the order its templates are tried.
constexpr std::initializer_list<int> kEyes = {res::IDB_EYE_A, res::IDB_EYE_B, res::IDB_EYE_C, res::IDB_EYE_D};
constexpr std::initializer_list<int> kThreeStalksDrop = {
    res::IDB_DROP_STALKS3_YELLOW, res::IDB_DROP_STALKS3_RED, res::IDB_DROP_STALKS3_PINK,
    res::IDB_DROP_STALKS3_YELLOW_PART, res::IDB_DROP_STALKS3_BLUE};
constexpr std::initializer_list<int> kThreeStalks = {res::IDB_STALKS3_YELLOW, res::IDB_STALKS3_RED,
                                                     res::IDB_STALKS3_BLUE};
constexpr std::initializer_list<int> kOneStalk = {res::IDB_STALK1_YELLOW, res::IDB_STALK1_RED,
                                                  res::IDB_STALK1_BLUE};
constexpr std::initializer_list<int> kTwoStalksDrop = {
    res::IDB_DROP_STALKS2_YELLOW, res::IDB_DROP_STALKS2_RED, res::IDB_DROP_STALKS2_GREYBLUE,
    res::IDB_DROP_STALKS2_BLUE};
constexpr std::initializer_list<int> kTwoStalks = {
    res::IDB_STALKS2_YELLOW,        res::IDB_STALKS2_RED,        res::IDB_STALKS2_BLUE,
    res::IDB_STALKS2_YELLOW_NARROW, res::IDB_STALKS2_RED_NARROW, res::IDB_STALKS2_BLUE_NARROW};
constexpr int kSlotEmpty[3] = {res::IDB_SLOT0_EMPTY, res::IDB_SLOT1_EMPTY, res::IDB_SLOT2_EMPTY};

// Grid geometry, capture coordinates.
constexpr int kRowTop[3] = {169, 244, 319};
// Per-column downward offset added to each row top: column 2 of row 0 starts at 169 + 10 = 179.
constexpr int kColumnDrop[5] = {0, 7, 10, 7, 0};

// The two slots that are read: where the empty colour is tested, where each recogniser looks,
// the stalk tolerance for drops and for the other shapes, and the stored reference point.
struct Slot
{
    int emptyX, emptyY;
    int shapeX, shapeY, eyesX, eyesY, stalksX, stalksY;
    double dropStalkTolerance, stalkTolerance;
    int refX, refY;
};
// Only slots 0 and 1 are read as pieces; slot 2 has just an empty test point, below.
constexpr Slot kSlots[2] = {
    {209, 87, 197, 57, 209, 56, 217, 62, 60, 105, 206, 86},
    {300, 94, 282, 62, 294, 62, 302, 62, 65, 105, 291, 86},
};
constexpr int kSlot2EmptyX = 386, kSlot2EmptyY = 86;

// Limits on Euclidean RGB distance, as CExtBitmap::MatchAt takes them; held slots and grid places
// are tuned separately.
constexpr double kSlotShapeTolerance = 90, kSlotEyeTolerance = 90;
constexpr double kGridShapeTolerance = 65, kGridEyeTolerance = 110, kGridStalkTolerance = 70;
constexpr double kMarkerTolerance = 28;
// The distance within which template colours count as alike when keys are chosen.
constexpr int kCensusRadius = 70;

// The busy marker may sit anywhere in this window.
constexpr int kBusyLeft = 474, kBusyRight = 481, kBusyTop = 111, kBusyBottom = 117;

} // namespace

// Lists every id the constructor requests from its source, in the same order: the shape pairs, the
// six eye and stalk lists, the three empty-slot markers, then the busy marker.
std::vector<int> PieceRecognizer::TemplateIds()
{
    std::vector<int> ids;
    for (const ShapeTest& test : kShapeTests) {
        ids.push_back(test.first);
        ids.push_back(test.second);
    }
    for (const auto& list : {kEyes, kThreeStalksDrop, kThreeStalks, kOneStalk, kTwoStalksDrop, kTwoStalks})
        ids.insert(ids.end(), list.begin(), list.end());
    ids.insert(ids.end(), std::begin(kSlotEmpty), std::end(kSlotEmpty));
    ids.push_back(res::IDB_BUSY_MARKER);
    return ids;
}

// Defaults to the fast scan over embedded resources.
PieceRecognizer::PieceRecognizer() : PieceRecognizer(Scan::Fast) {}

PieceRecognizer::PieceRecognizer(Scan scan)
    : PieceRecognizer(
          [](int id) {
              // A missing resource yields an empty picture, not an error.
              CExtBitmap picture;
              picture.LoadFromResource(id);
              return picture;
          },
          scan)
{
}

// Loads all templates first, since PrepareFastScan builds its census over them and prepares each
// one.
PieceRecognizer::PieceRecognizer(const TemplateSource& source, Scan scan) : m_scan(scan)
{
    for (int i = 0; i < 9; ++i) {
        m_bmpShape[i][0] = source(kShapeTests[i].first);
        m_bmpShape[i][1] = source(kShapeTests[i].second);
    }
    // Wrapping each picture in a Template chooses its key pixel on the spot.
    auto load = [&source](std::initializer_list<int> ids) {
        Templates templates;
        for (const int id : ids)
            templates.emplace_back(source(id));
        return templates;
    };
    m_bmpEyes = load(kEyes);
    m_bmpThreeStalksDrop = load(kThreeStalksDrop);
    m_bmpThreeStalks = load(kThreeStalks);
    m_bmpOneStalk = load(kOneStalk);
    m_bmpTwoStalksDrop = load(kTwoStalksDrop);
    m_bmpTwoStalks = load(kTwoStalks);
    for (int i = 0; i < 3; ++i)
        m_bmpSlotEmpty[i] = source(kSlotEmpty[i]);
    m_bmpBusy = source(res::IDB_BUSY_MARKER);
    PrepareFastScan();
}

void PieceRecognizer::PrepareFastScan()
{
    // Colours common among the templates (the card's background, the bodies) are common on the
    // board too; each template's key is its pixel of the rarest colour.
    ColorCensus census;
    // Only shape, eye and stalk templates enter the census; the slot and busy markers are prepared
    // against it below without contributing to it.
    for (const auto& pair : m_bmpShape)
        for (const CExtBitmap& picture : pair)
            census.Add(picture);
    for (const Templates* list : {&m_bmpEyes, &m_bmpThreeStalksDrop, &m_bmpThreeStalks, &m_bmpOneStalk,
                                  &m_bmpTwoStalksDrop, &m_bmpTwoStalks})
        for (const Template& t : *list)
            census.Add(t.bmp);
    const auto prepare = [&census](const CExtBitmap& picture) {
        return ScanTemplate(picture, census, kCensusRadius);
    };
    const auto prepareList = [&prepare](const Templates& list) {
        std::vector<ScanTemplate> prepared;
        for (const Template& t : list)
            prepared.push_back(prepare(t.bmp));
        return prepared;
    };
    for (int i = 0; i < 9; ++i)
        for (int k = 0; k < 2; ++k)
            m_fast.shape[i][k] = prepare(m_bmpShape[i][k]);
    m_fast.eyes = prepareList(m_bmpEyes);
    m_fast.threeStalksDrop = prepareList(m_bmpThreeStalksDrop);
    m_fast.threeStalks = prepareList(m_bmpThreeStalks);
    m_fast.oneStalk = prepareList(m_bmpOneStalk);
    m_fast.twoStalksDrop = prepareList(m_bmpTwoStalksDrop);
    m_fast.twoStalks = prepareList(m_bmpTwoStalks);
    for (int i = 0; i < 3; ++i)
        m_fast.slotEmpty[i] = prepare(m_bmpSlotEmpty[i]);
    // Kept as a one-element list so IsBusy can pass it to AnyMatch.
    m_fast.busy = {prepare(m_bmpBusy)};
    // Key spans per search: the eye keys alone; for non-drop stalks the three-, one- and two-stalk
    // templates; for drops their own three- and two-stalk lists plus the one-stalk list, which
    // both stalk searches use.
    m_fast.eyeKeys.Add(m_fast.eyes);
    for (const auto* list : {&m_fast.threeStalks, &m_fast.oneStalk, &m_fast.twoStalks})
        m_fast.stalkKeys.Add(*list);
    for (const auto* list : {&m_fast.threeStalksDrop, &m_fast.oneStalk, &m_fast.twoStalksDrop})
        m_fast.dropStalkKeys.Add(*list);
}

// Widens the box to hold each matchable template's key offset; templates that cannot match leave
// it as it is.
void PieceRecognizer::KeySpan::Add(const std::vector<ScanTemplate>& templates)
{
    for (const ScanTemplate& t : templates) {
        if (!t.CanMatch()) continue;
        left = std::min(left, t.KeyX());
        right = std::max(right, t.KeyX());
        top = std::min(top, t.KeyY());
        bottom = std::max(bottom, t.KeyY());
    }
}

PieceRecognizer::Template::Template(CExtBitmap picture) : bmp(std::move(picture))
{
    // The key is the opaque pixel farthest in colour from the template's commonest colour
    // (usually the background around a stalk tip or an eye).
    std::map<COLORREF, int> counts;
    for (int y = 0; y < bmp.m_nHeight; ++y)
        for (int x = 0; x < bmp.m_nWidth; ++x)
            if (bmp.GetPixel(x, y) != kTransparent) ++counts[bmp.GetPixel(x, y)];
    // A fully transparent picture returns before any key is chosen.
    if (counts.empty()) return;
    // On a tie max_element keeps the first, which in the ordered map is the lowest packed value.
    const COLORREF common = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                return a.second < b.second;
                            })->first;
    std::int64_t farthest = -1;
    for (int y = 0; y < bmp.m_nHeight; ++y)
        for (int x = 0; x < bmp.m_nWidth; ++x) {
            const COLORREF c = bmp.GetPixel(x, y);
            if (c == kTransparent) continue;
            const std::int64_t d = SquaredDistance(c, common);
            // The strict comparison keeps the first pixel in scan order among equally far ones;
            // when every opaque pixel has the common colour, distance 0 still beats -1, so the
            // first opaque pixel becomes the key.
            if (d > farthest) {
                farthest = d;
                keyX = x;
                keyY = y;
                key = c;
                hasKey = true;
            }
        }
}

// Tests the single key pixel before the full comparison, so a placement whose key fails costs one
// pixel read.
bool PieceRecognizer::Template::MatchAt(const CExtBitmap& image, int x, int y,
                                        const Tolerance& tolerance) const
{
    // The distance rule of CExtBitmap::MatchAt on one pixel: where it fails, so does the match.
    if (hasKey && SquaredDistance(image.GetPixel(x + keyX, y + keyY), key) > tolerance.squared) return false;
    return bmp.MatchAt(image, x, y, kTransparent, tolerance.value);
}

// Holds the tolerance both as given, for CExtBitmap::MatchAt, and as an integer squared limit, for
// the key test.
PieceRecognizer::Tolerance::Tolerance(double tolerance)
    : value(tolerance), squared(CExtBitmap::SquaredLimit(tolerance))
{
}

// Stops at the first template that matches.
bool PieceRecognizer::AnyAt(const Templates& templates, const CExtBitmap& image, int x, int y,
                            const Tolerance& tolerance)
{
    return std::any_of(templates.begin(), templates.end(),
                       [&](const Template& t) { return t.MatchAt(image, x, y, tolerance); });
}

// These three pick the plain or fast reader by the Scan mode chosen at construction.
bool PieceRecognizer::ReadShapeAndColor(int x, int y, const CExtBitmap& image, Card& card,
                                        double tolerance) const
{
    return m_scan == Scan::Fast ? ReadShapeAndColorFast(x, y, image, card, tolerance)
                                : ReadShapeAndColorPlain(x, y, image, card, tolerance);
}

bool PieceRecognizer::ReadEyes(int x, int y, const CExtBitmap& image, Card& card, double tolerance) const
{
    return m_scan == Scan::Fast ? ReadEyesFast(x, y, image, card, tolerance)
                                : ReadEyesPlain(x, y, image, card, tolerance);
}

bool PieceRecognizer::ReadStalks(int x, int y, const CExtBitmap& image, Card& card, double tolerance) const
{
    return m_scan == Scan::Fast ? ReadStalksFast(x, y, image, card, tolerance)
                                : ReadStalksPlain(x, y, image, card, tolerance);
}

// Sets highlight mode 0 even when nothing matches. Tests run in kShapeTests order and the first
// hit wins: test 0 looks for the blue round body at (x, y + 53) and for its part at (x + 12, y +
// 53). On failure shape and colour keep their earlier values.
bool PieceRecognizer::ReadShapeAndColorPlain(int x, int y, const CExtBitmap& image, Card& card,
                                             double tolerance) const
{
    card.SetHighlightMode(0);
    for (int i = 0; i < 9; ++i) {
        const ShapeTest& test = kShapeTests[i];
        if (m_bmpShape[i][0].MatchAt(image, x + test.firstDx, y + test.dy, kTransparent, tolerance) ||
            m_bmpShape[i][1].MatchAt(image, x + test.secondDx, y + test.dy, kTransparent, tolerance)) {
            card.m_nShape = test.shape;
            card.m_nColor = test.color;
            return true;
        }
    }
    return false;
}

bool PieceRecognizer::ReadEyesPlain(int x, int y, const CExtBitmap& image, Card& card,
                                    double toleranceValue) const
{
    const Tolerance tolerance(toleranceValue);
    card.m_nEyes = 0;
    // Scanning starts 17 rows below the test point; limit caps the row counter and is shorter for
    // notched bodies (37) and drops (48).
    const int limit = card.m_nShape == 3 ? 37 : card.m_nShape == 1 ? 48 : 64;
    int referenceRow = 0;
    bool haveReference = false, skip = false;
    for (int dy = 17;;) {
        // Once two eyes are counted, the scan ends 13 rows after the row of the first one's
        // last sighting.
        if (haveReference && dy - referenceRow > 12) break;
        if (skip) {
            dy += 8;
            skip = false;
        }
        // Columns -5 to 18 are tried. A hit advances dx by 13 plus the loop step, so the next look
        // in that row is 14 columns on, and the next row scanned is 9 further down: a hit at dy 20
        // moves on to row 29.
        for (int dx = -5; dx <= 18; ++dx) {
            for (const Template& eye : m_bmpEyes) {
                if (!eye.MatchAt(image, x + dx, y + dy, tolerance)) continue;
                ++card.m_nEyes;
                dx += 13;
                skip = true;
                // On notched bodies only the three-eyed kind has an eye this high.
                if (card.m_nShape == 3 && dy <= 21) {
                    card.m_nEyes = 3;
                    return true;
                }
                break;
            }
            // While exactly one eye is counted, each column rewrites referenceRow, so it follows
            // the row being scanned; once set, haveReference stays set.
            if (card.m_nEyes == 1) {
                referenceRow = dy;
                haveReference = true;
            }
            // A third eye ends the search at once.
            if (card.m_nEyes == 3) return true;
        }
        if (++dy >= limit) break;
    }
    card.m_nEyes = std::min(card.m_nEyes, 3);
    // m_nEyes is reset to 0 at the start, so a failed search leaves 0.
    return card.m_nEyes > 0;
}

// Searches three, then one, then two stalks, and the first hit wins. Three is sought over columns
// x - 24 to x + 24, one only over x - 10 to x - 4, and two over x - 25 to x + 25, with its rows
// shifted 4 down for drops. Drops use their own three- and two-stalk templates.
bool PieceRecognizer::ReadStalksPlain(int x, int y, const CExtBitmap& image, Card& card,
                                      double toleranceValue) const
{
    const Tolerance tolerance(toleranceValue);
    const bool drop = card.m_nShape == 1;
    const Templates& three = drop ? m_bmpThreeStalksDrop : m_bmpThreeStalks;
    for (int row = y - 2; row <= y + 15; ++row)
        for (int column = x - 24; column <= x + 24; ++column)
            if (AnyAt(three, image, column, row, tolerance)) {
                card.m_nStalks = 3;
                return true;
            }
    for (int row = y - 2; row <= y + 15; ++row)
        for (int column = x - 10; column <= x - 4; ++column)
            if (AnyAt(m_bmpOneStalk, image, column, row, tolerance)) {
                card.m_nStalks = 1;
                return true;
            }
    const Templates& two = drop ? m_bmpTwoStalksDrop : m_bmpTwoStalks;
    const int rowOffset = drop ? 4 : 0;
    for (int r = 0; r <= 15; ++r)
        for (int column = x - 25; column <= x + 25; ++column)
            if (AnyAt(two, image, column, y + r + rowOffset, tolerance)) {
                card.m_nStalks = 2;
                return true;
            }
    card.m_nStalks = 0;
    return false;
}

// Same order, offsets and highlight reset as the plain reader, using the prepared forms.
bool PieceRecognizer::ReadShapeAndColorFast(int x, int y, const CExtBitmap& image, Card& card,
                                            double toleranceValue) const
{
    const ScanTolerance tolerance(toleranceValue);
    card.SetHighlightMode(0);
    for (int i = 0; i < 9; ++i) {
        const ShapeTest& test = kShapeTests[i];
        if (m_fast.shape[i][0].MatchAt(image, x + test.firstDx, y + test.dy, tolerance) ||
            m_fast.shape[i][1].MatchAt(image, x + test.secondDx, y + test.dy, tolerance)) {
            card.m_nShape = test.shape;
            card.m_nColor = test.color;
            return true;
        }
    }
    return false;
}

// The plain scan's loop, step for step; only the template tests differ: a row's key pixels
// are tested for all 24 columns at once, and a template whose key fails is not compared.
bool PieceRecognizer::ReadEyesFast(int x, int y, const CExtBitmap& image, Card& card,
                                   double toleranceValue) const
{
    // kMaxEyes bounds the per-template arrays below; a longer list falls back to the plain reader.
    const std::vector<ScanTemplate>& eyes = m_fast.eyes;
    constexpr std::size_t kMaxEyes = 8;
    // 24 columns from -5 give the same -5 to 18 range as the plain loop, so one 24-bit row mask
    // covers them.
    constexpr int kLeft = -5, kColumns = 24;
    const int limit = card.m_nShape == 3 ? 37 : card.m_nShape == 1 ? 48 : 64;
    // A skip may carry the last row 8 past the limit.
    const ScanImage view(image);
    // Falls back to the plain reader unless, for every matchable template, Covers accepts the
    // whole area the loop may place it in, down to row limit + 8.
    bool inside = eyes.size() <= kMaxEyes;
    for (const ScanTemplate& eye : eyes)
        inside = inside &&
                 (!eye.CanMatch() ||
                  view.Covers(std::int64_t(x) + kLeft, std::int64_t(x) + kLeft + kColumns - 1,
                              std::int64_t(y) + 17, std::int64_t(y) + limit + 8, eye.Width(), eye.Height()));
    if (!inside) return ReadEyesPlain(x, y, image, card, toleranceValue);

    const ScanTolerance tolerance(toleranceValue);
    // Image row length in bytes, 4 per pixel, which MatchInside steps by.
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(view.width) * 4;
    // Every eye template's key has the eye colour: one mask per image row serves them all.
    const KeySpan& keys = m_fast.eyeKeys;
    // The band spans every column and row that any eye key can land on: with key offsets from
    // column 2 to 5 it is 24 + 3 = 27 columns wide, starting at x - 3.
    KeyRows rows(image, tolerance.channel, x + kLeft + keys.left, kColumns + keys.right - keys.left,
                 y + 17 + keys.top, y + limit + 8 + keys.bottom);
    // Where each template's key masks come from: its plane of the band and its shift in it.
    int planes[kMaxEyes] = {}, shifts[kMaxEyes] = {};
    // For each matchable template the band must hold its key pixels and have a plane for its key
    // colour; otherwise the plain reader runs instead.
    for (std::size_t j = 0; j < eyes.size(); ++j) {
        if (!eyes[j].CanMatch()) continue;
        if (!rows.Holds(x + kLeft + eyes[j].KeyX(), kColumns, y + 17 + eyes[j].KeyY(),
                        y + limit + 8 + eyes[j].KeyY()))
            return ReadEyesPlain(x, y, image, card, toleranceValue);
        planes[j] = rows.Plane(eyes[j].KeyColor());
        // Shifting the band's row mask right by this aligns bit 0 with column dx = -5 for that
        // template.
        shifts[j] = eyes[j].KeyX() - keys.left;
        if (planes[j] < 0) return ReadEyesPlain(x, y, image, card, toleranceValue);
    }
    card.m_nEyes = 0;
    int referenceRow = 0;
    bool haveReference = false, skip = false;
    for (int dy = 17;;) {
        if (haveReference && dy - referenceRow > 12) break;
        if (skip) {
            dy += 8;
            skip = false;
        }
        // Bit i of candidates[j] is set when template j's key pixel passes with the template's
        // top-left at column -5 + i; any merges them.
        std::uint64_t candidates[kMaxEyes] = {};
        std::uint64_t any = 0;
        // A negative squared limit means no distance passes, so every mask stays empty and the
        // rows only do bookkeeping.
        if (tolerance.squared >= 0)
            for (std::size_t j = 0; j < eyes.size(); ++j)
                if (eyes[j].CanMatch())
                    any |= candidates[j] =
                        rows.Row(planes[j], eyes[j].KeyColor(), y + dy + eyes[j].KeyY()) >> shifts[j] &
                        ((std::uint64_t(1) << kColumns) - 1);
        if (any == 0) {
            // No template can match in this row: each column only repeats the bookkeeping.
            if (card.m_nEyes == 1) {
                referenceRow = dy;
                haveReference = true;
            }
        } else {
            for (int dx = kLeft; dx < kLeft + kColumns; ++dx) {
                for (std::size_t j = 0; j < eyes.size(); ++j) {
                    // The full comparison runs only where the key has already passed.
                    if (!(candidates[j] >> (dx - kLeft) & 1) ||
                        !eyes[j].MatchInside(view.At(x + dx, y + dy), rowBytes, tolerance.squared))
                        continue;
                    ++card.m_nEyes;
                    dx += 13;
                    skip = true;
                    if (card.m_nShape == 3 && dy <= 21) {
                        card.m_nEyes = 3;
                        return true;
                    }
                    break;
                }
                if (card.m_nEyes == 1) {
                    referenceRow = dy;
                    haveReference = true;
                }
                if (card.m_nEyes == 3) return true;
            }
        }
        if (++dy >= limit) break;
    }
    card.m_nEyes = std::min(card.m_nEyes, 3);
    return card.m_nEyes > 0;
}

// One KeyRows band serves all three searches: columns x - 25 to x + 25 (51 of them) and rows y - 2
// to y + 15, plus 4 more rows for drops, each widened by the key span. The windows and their order
// equal the plain reader's.
bool PieceRecognizer::ReadStalksFast(int x, int y, const CExtBitmap& image, Card& card,
                                     double toleranceValue) const
{
    const ScanTolerance tolerance(toleranceValue);
    const bool drop = card.m_nShape == 1;
    const int rowOffset = drop ? 4 : 0;
    // The three searches share the key masks of each tip colour over the band they all cover.
    const KeySpan& keys = drop ? m_fast.dropStalkKeys : m_fast.stalkKeys;
    KeyRows rows(image, tolerance.channel, x - 25 + keys.left, 51 + keys.right - keys.left, y - 2 + keys.top,
                 y + 15 + rowOffset + keys.bottom);
    if (AnyMatch(drop ? m_fast.threeStalksDrop : m_fast.threeStalks, image, x - 24, x + 24, y - 2, y + 15,
                 tolerance, &rows)) {
        card.m_nStalks = 3;
        return true;
    }
    if (AnyMatch(m_fast.oneStalk, image, x - 10, x - 4, y - 2, y + 15, tolerance, &rows)) {
        card.m_nStalks = 1;
        return true;
    }
    if (AnyMatch(drop ? m_fast.twoStalksDrop : m_fast.twoStalks, image, x - 25, x + 25, y + rowOffset,
                 y + rowOffset + 15, tolerance, &rows)) {
        card.m_nStalks = 2;
        return true;
    }
    card.m_nStalks = 0;
    return false;
}

// slot must be 0 to 2: slots 0 and 1 take their test point from kSlots, slot 2 from its own
// constants.
bool PieceRecognizer::IsSlotEmpty(int slot, const CExtBitmap& image) const
{
    const int x = slot < 2 ? kSlots[slot].emptyX : kSlot2EmptyX;
    const int y = slot < 2 ? kSlots[slot].emptyY : kSlot2EmptyY;
    if (m_scan == Scan::Fast)
        return m_fast.slotEmpty[slot].MatchAt(image, x, y, ScanTolerance(kMarkerTolerance));
    return m_bmpSlotEmpty[slot].MatchAt(image, x, y, kTransparent, kMarkerTolerance);
}

// Looks for the busy marker at every top-left in an 8 x 7 window, with the marker tolerance.
bool PieceRecognizer::IsBusy(const CExtBitmap& image) const
{
    if (m_scan == Scan::Fast)
        return AnyMatch(m_fast.busy, image, kBusyLeft, kBusyRight, kBusyTop, kBusyBottom,
                        ScanTolerance(kMarkerTolerance));
    for (int y = kBusyTop; y <= kBusyBottom; ++y)
        for (int x = kBusyLeft; x <= kBusyRight; ++x)
            if (m_bmpBusy.MatchAt(image, x, y, kTransparent, kMarkerTolerance)) return true;
    return false;
}

void PieceRecognizer::ReadPieces(const CExtBitmap& image, BoardSnapshot& snapshot) const
{
    // Slots and places that are not read below keep whatever ResetBoard leaves.
    snapshot.ResetBoard();

    for (int slot = 0; slot < 2; ++slot) {
        const Slot& s = kSlots[slot];
        // An empty slot, or one whose shape is not recognised, is left as reset.
        if (IsSlotEmpty(slot, image)) continue;
        Card card;
        if (!ReadShapeAndColor(s.shapeX, s.shapeY, image, card, kSlotShapeTolerance)) continue;
        // The results of the eye and stalk searches are ignored: the piece is kept with 0 eyes or
        // 0 stalks when none are found.
        ReadEyes(s.eyesX, s.eyesY, image, card, kSlotEyeTolerance);
        // Each slot has separate stalk tolerances for drops and for other shapes.
        ReadStalks(s.stalksX, s.stalksY, image, card,
                   card.m_nShape == 1 ? s.dropStalkTolerance : s.stalkTolerance);
        card.m_x = s.refX;
        card.m_y = s.refY;
        snapshot.m_held[slot] = card;
    }
    // Slot 2 is never read as a piece: it becomes a marker with shape 4 only when it is not empty
    // and both other slots hold pieces.
    if (!IsSlotEmpty(2, image) && snapshot.m_held[0].m_nShape > 0 && snapshot.m_held[1].m_nShape > 0) {
        Card marker;
        marker.m_nShape = 4;
        snapshot.m_held[2] = marker;
    }

    int pieces = 0;
    // Grid places step 76 columns apart: column 2 of row 1 has top 244 + 10 = 254, its shape test
    // at (285, 255), eyes at (297, 254), stalks at (305, 254), reference point (294, 284) and
    // index 1 * 5 + 2 = 7.
    for (int k = 0; k < 5; ++k)
        for (int r = 0; r < 3; ++r) {
            const int top = kRowTop[r] + kColumnDrop[k];
            Card card;
            if (!ReadShapeAndColor(k * 76 + 133, top + 1, image, card, kGridShapeTolerance)) continue;
            // A place counts once its shape is read, whatever the eye and stalk searches find.
            ++pieces;
            ReadEyes(k * 76 + 145, top, image, card, kGridEyeTolerance);
            ReadStalks(k * 76 + 153, top, image, card, kGridStalkTolerance);
            card.m_x = k * 76 + 142;
            card.m_y = top + 30;
            snapshot.m_grid[r * 5 + k] = card;
        }

    // held includes the slot 2 marker, so three means the marker is present and the board is not
    // ready. Otherwise a full grid or any held piece makes the board ready, and only with neither
    // is the busy marker consulted.
    const int held = int(std::count_if(snapshot.m_held.begin(), snapshot.m_held.end(),
                                       [](const Card& card) { return card.m_nShape > 0; }));
    if (held == 3)
        snapshot.m_bReady = false;
    else if (pieces == kGridPlaces)
        snapshot.m_bReady = true;
    else if (held > 0)
        snapshot.m_bReady = true;
    else
        snapshot.m_bReady = !IsBusy(image);
}
