/*
 * Sets the highlight colour from a mode and appends cards to a set, returning each copy's index.
 */
#include "engine/Card.h"

void Card::SetHighlightMode(std::uint32_t mode)
{
    m_nHighlightMode = mode;
    if (mode == 0)
        m_crHighlight = 0x00DDBDAD;
    else if (mode == 1)
        m_crHighlight = 0x0000FF00;
}

std::int32_t CardSet::Add(const Card& card)
{
    m_cards.push_back(card);
    return static_cast<std::int32_t>(m_cards.size() - 1);
}
