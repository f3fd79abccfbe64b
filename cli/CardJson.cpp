/*
 * Turns pieces, moves and a whole snapshot into the JSON form that the tools share. Empty places
 * become null, so the held and grid arrays keep every position.
 */
#include "cli/CardJson.h"

nlohmann::json CardToJson(const Card& card)
{
    // Only shape 0 becomes null; a taken held slot (shape 4) comes out as a full object.
    if (card.m_nShape == 0) return nullptr;
    return {{"shape", card.m_nShape}, {"color", card.m_nColor}, {"eyes", card.m_nEyes}, {"stalks", card.m_nStalks}};
}

nlohmann::json MoveToJson(const Move& move)
{
    return {{"index", move.m_nIndex},
            {"panel", {move.m_panelX, move.m_panelY}},
            {"click", {move.m_clickX, move.m_clickY}}};
}

nlohmann::json SnapshotToJson(const BoardSnapshot& snapshot)
{
    nlohmann::json held = nlohmann::json::array(), grid = nlohmann::json::array(),
                   moves = nlohmann::json::array();
    for (const Card& card : snapshot.m_held) held.push_back(CardToJson(card));
    for (const Card& card : snapshot.m_grid) grid.push_back(CardToJson(card));
    for (const Move& move : snapshot.m_moves) moves.push_back(MoveToJson(move));
    return {{"ready", snapshot.m_bReady}, {"held", held}, {"grid", grid}, {"moves", moves}};
}
