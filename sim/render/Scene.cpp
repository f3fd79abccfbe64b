/*
 * Converts scenes to and from JSON. Writing maps each empty place to null and each screen kind to
 * its name. Reading fills a fresh Scene from defaults, checks the type and range of every value
 * present, and copies it into the caller's scene only when all of it read. Each helper stops at
 * the first bad value and leaves a single reason in error.
 */
#include "sim/render/Scene.h"

#include <utility>

namespace sim {

namespace {

// Serves lookups in both directions, by kind when writing and by name when reading.
constexpr std::pair<ScreenKind, const char*> kKindNames[] = {
    {ScreenKind::Playing, "playing"},       {ScreenKind::GameEnd, "game_end"}, {ScreenKind::Final, "final"},
    {ScreenKind::Transition, "transition"}, {ScreenKind::Message, "message"},  {ScreenKind::Dialog, "dialog"},
};

nlohmann::json PieceToJson(const std::optional<Piece>& piece)
{
    if (!piece) return nullptr;
    return {
        {"shape", piece->shape}, {"color", piece->color}, {"eyes", piece->eyes}, {"stalks", piece->stalks}};
}

// Unlike the screen numbers, each piece attribute is required. It must be an integer from 1 to 3,
// so 0, 4, 2.5 or "2" are all rejected.
bool ReadAttribute(const nlohmann::json& json, const char* key, int& value, std::string& error)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer() || *it < 1 || *it > 3) {
        error = std::string("piece \"") + key + "\" must be 1, 2 or 3";
        return false;
    }
    value = it->get<int>();
    return true;
}

bool PieceFromJson(const nlohmann::json& json, std::optional<Piece>& piece, std::string& error)
{
    // A null piece means an empty place.
    if (json.is_null()) {
        piece.reset();
        return true;
    }
    if (!json.is_object()) {
        error = "a piece must be an object or null";
        return false;
    }
    Piece p;
    // The || chain stops at the first bad attribute, so error names that one.
    if (!ReadAttribute(json, "shape", p.shape, error) || !ReadAttribute(json, "color", p.color, error) ||
        !ReadAttribute(json, "eyes", p.eyes, error) || !ReadAttribute(json, "stalks", p.stalks, error))
        return false;
    piece = p;
    return true;
}

template <std::size_t N>
bool PiecesFromJson(const nlohmann::json& json, const char* key, std::array<std::optional<Piece>, N>& pieces,
                    std::string& error)
{
    const auto it = json.find(key);
    // A missing list leaves every place empty. A present list must have exactly N entries: 15 for
    // the grid and 3 for the slots.
    if (it == json.end()) return true;
    if (!it->is_array() || it->size() != N) {
        error = std::string("\"") + key + "\" must be an array of " + std::to_string(N) + " pieces";
        return false;
    }
    for (std::size_t i = 0; i < N; ++i)
        if (!PieceFromJson((*it)[i], pieces[i], error)) return false;
    return true;
}

bool IntFromJson(const nlohmann::json& json, const char* key, int low, int high, int& value,
                 std::string& error)
{
    const auto it = json.find(key);
    // A missing key leaves the value at its default.
    if (it == json.end()) return true;
    if (!it->is_number_integer() || *it < low || *it > high) {
        error = std::string("screen \"") + key + "\" must be a whole number from " + std::to_string(low) +
                " to " + std::to_string(high);
        return false;
    }
    value = it->get<int>();
    return true;
}

bool ScreenFromJson(const nlohmann::json& json, ScreenScene& screen, std::string& error)
{
    if (!json.is_object()) {
        error = "\"screen\" must be an object";
        return false;
    }
    if (const auto it = json.find("kind"); it != json.end()) {
        bool known = false;
        // The kind must be a string equal to one of the table's names; any other value, including
        // a number, fails.
        for (const auto& [kind, name] : kKindNames)
            if (it->is_string() && *it == name) {
                screen.kind = kind;
                known = true;
            }
        if (!known) {
            error = "unknown screen kind (playing, game_end, final, transition, message or dialog)";
            return false;
        }
    }
    // Ranges checked here: number 0 to 99999, button 0 to 4, variant 0 or 1. The && chain stops at
    // the first failure.
    return IntFromJson(json, "number", 0, 99999, screen.number, error) &&
           IntFromJson(json, "button", 0, 4, screen.dialogButton, error) &&
           IntFromJson(json, "variant", 0, 1, screen.variant, error);
}

} // namespace

nlohmann::json SceneToJson(const Scene& scene)
{
    nlohmann::json grid = nlohmann::json::array(), held = nlohmann::json::array();
    for (const auto& piece : scene.grid)
        grid.push_back(PieceToJson(piece));
    for (const auto& piece : scene.held)
        held.push_back(PieceToJson(piece));
    // Falls back to "playing" for a kind the table lacks.
    const char* kind = "playing";
    for (const auto& [k, name] : kKindNames)
        if (k == scene.screen.kind) kind = name;
    return {{"grid", grid},
            {"held", held},
            {"busy", scene.busy},
            {"screen",
             {{"kind", kind},
              {"number", scene.screen.number},
              {"button", scene.screen.dialogButton},
              {"variant", scene.screen.variant}}}};
}

bool SceneFromJson(const nlohmann::json& json, Scene& scene, std::string& error)
{
    if (!json.is_object()) {
        error = "a scene must be a JSON object";
        return false;
    }
    // Reading into a fresh scene means screen fields missing from the JSON take ScreenScene's
    // defaults, not the caller's current values.
    Scene read;
    if (!PiecesFromJson(json, "grid", read.grid, error) || !PiecesFromJson(json, "held", read.held, error))
        return false;
    if (const auto it = json.find("busy"); it != json.end()) {
        if (!it->is_boolean()) {
            error = "\"busy\" must be true or false";
            return false;
        }
        read.busy = it->get<bool>();
    }
    // A missing screen keeps the default screen.
    if (const auto it = json.find("screen"); it != json.end() && !ScreenFromJson(*it, read.screen, error))
        return false;
    scene = read;
    return true;
}

} // namespace sim
