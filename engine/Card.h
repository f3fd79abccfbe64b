#pragma once
// Records of one piece, a set of pieces, and one planned pick.
#include "engine/ColorRef.h"

#include <cstdint>
#include <vector>

class Card
{
public:
    Card() = default;
    Card(const Card&) = default;
    Card& operator=(const Card&) = default;
    virtual ~Card() = default;

    // Mode 0 sets the highlight colour 0x00DDBDAD, mode 1 green; any other mode keeps the colour.
    void SetHighlightMode(std::uint32_t mode);

    std::int32_t m_nShape = 0;  // 0 none, 1 drop, 2 round with tail, 3 notched, 4 occupied marker
    std::int32_t m_nColor = 0;  // 1 red, 2 blue, 3 yellow
    std::int32_t m_nEyes = 0;   // 1..3, 0 when none were found
    std::int32_t m_nStalks = 0; // 1..3, 0 when none were found
    COLORREF m_crHighlight = 0;
    std::uint32_t m_nHighlightMode = 0;
    std::uint32_t m_nReserved = 0;
    std::int32_t m_x = 0; // reference point, capture coordinates
    std::int32_t m_y = 0;
    bool m_bFlag = false;
};

class CardSet
{
public:
    virtual ~CardSet() = default;

    // Appends a copy and returns the index it received.
    std::int32_t Add(const Card& card);
    std::int32_t GetSize() const { return static_cast<std::int32_t>(m_cards.size()); }
    const Card& operator[](std::int32_t i) const { return m_cards[static_cast<std::size_t>(i)]; }

    std::vector<Card> m_cards;
};

struct Move
{
    std::int32_t m_panelX = 0; // hint arrow in the board panel
    std::int32_t m_panelY = 0;
    std::int32_t m_clickX = 0; // click point, game coordinates
    std::int32_t m_clickY = 0;
    std::int32_t m_nAux1 = 0;
    std::int32_t m_nAux2 = 0;
    bool m_bAux = false;
    std::int32_t m_nAux3 = 0;
    std::uint16_t m_wAux = 0;
    std::int32_t m_nIndex = 0; // grid place 0..14
};
