/*
 * Passes a script to the player set at start-up; without one, playScript returns nullptr, which
 * callers must check.
 */
#include "shell/ScriptPlay.h"

namespace bw {

namespace {
ScriptPlayer g_player;
}  // namespace

void setScriptPlayer(ScriptPlayer player) { g_player = std::move(player); }

std::unique_ptr<ScriptPlay> playScript(const std::string& text, const std::string& name) {
    return g_player ? g_player(text, name) : nullptr;
}

}  // namespace bw
