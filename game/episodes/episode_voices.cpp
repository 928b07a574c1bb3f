// The story characters' voice tables, in the order of the episodes.
#include "game/episodes/episode_voices.h"

#include <array>

#include "game/episodes/episode_poisonville.h"
#include "game/episodes/episode_shipyards.h"
#include "game/episodes/episode_skidrow_voices.h"

namespace {

// EP_VoiceTable takes the line count from the array's type, so each name here must be a real array
// with a known size, not a pointer.
constexpr VoiceTable SKIDROW_TABLES[] = {
    EP_VoiceTable("VOICE_SR_MAGICJ", VOICE_SR_MAGICJ),
    EP_VoiceTable("VOICE_SR_WEAPON_WARNING", VOICE_SR_WEAPON_WARNING),
    EP_VoiceTable("VOICE_SR_JESUS", VOICE_SR_JESUS),
    EP_VoiceTable("VOICE_SR_RUMMY", VOICE_SR_RUMMY),
    EP_VoiceTable("VOICE_SR_BETH", VOICE_SR_BETH),
    EP_VoiceTable("VOICE_SR_FEMALE_IN_FACE", VOICE_SR_FEMALE_IN_FACE),
    EP_VoiceTable("VOICE_SR_LISA", VOICE_SR_LISA),
    EP_VoiceTable("VOICE_SR_MONA", VOICE_SR_MONA),
    EP_VoiceTable("VOICE_SR_NICK", VOICE_SR_NICK),
    EP_VoiceTable("VOICE_SR_LENNY", VOICE_SR_LENNY),
    EP_VoiceTable("VOICE_SR_LEROY", VOICE_SR_LEROY),
    EP_VoiceTable("VOICE_SR_LAMONT", VOICE_SR_LAMONT),
    EP_VoiceTable("VOICE_SR_PLAYER", VOICE_SR_PLAYER),
    EP_VoiceTable("VOICE_SR_TAUNT", VOICE_SR_TAUNT),
};

// Skidrow's 14 tables come first in the joined list, so these start at index 14 and Shipyards' at
// 28.
constexpr VoiceTable POISONVILLE_TABLES[] = {
    EP_VoiceTable("PV_LOUIE_STEPS", PV_LOUIE_STEPS),
    EP_VoiceTable("PV_LOUIE_GETGOING", PV_LOUIE_GETGOING),
    EP_VoiceTable("PV_LOUIE_GETOUT", PV_LOUIE_GETOUT),
    EP_VoiceTable("PV_YOLANDA_BACKTHERE", PV_YOLANDA_BACKTHERE),
    EP_VoiceTable("PV_YOLANDA_ANGRY", PV_YOLANDA_ANGRY),
    EP_VoiceTable("PV_YOLANDA_WASSUP", PV_YOLANDA_WASSUP),
    EP_VoiceTable("PV_YOLANDA_DISTRACT", PV_YOLANDA_DISTRACT),
    EP_VoiceTable("PV_GUARD_CHAT", PV_GUARD_CHAT),
    EP_VoiceTable("PV_GUARD_CUE", PV_GUARD_CUE),
    EP_VoiceTable("PV_HIRE_MALE", PV_HIRE_MALE),
    EP_VoiceTable("PV_HIRE_FEMALE", PV_HIRE_FEMALE),
    EP_VoiceTable("PV_PLAYER_MONEY", PV_PLAYER_MONEY),
    EP_VoiceTable("PV_PLAYER_NO_MONEY", PV_PLAYER_NO_MONEY),
    EP_VoiceTable("PV_PLAYER_NO_DOLLAR", PV_PLAYER_NO_DOLLAR),
};

constexpr VoiceTable SHIPYARDS_TABLES[] = {
    EP_VoiceTable("SY_VOICE_DOCKHAND", SY_VOICE_DOCKHAND),
    EP_VoiceTable("SY_VOICE_SAILOR", SY_VOICE_SAILOR),
    EP_VoiceTable("SY_VOICE_WILLY", SY_VOICE_WILLY),
    EP_VoiceTable("SY_VOICE_DOGG", SY_VOICE_DOGG),
    EP_VoiceTable("SY_VOICE_SAL", SY_VOICE_SAL),
    EP_VoiceTable("SY_VOICE_LEFTY", SY_VOICE_LEFTY),
};

// The room left for story tables once the common ones have taken their share of the registry. The
// maximum must be the larger number, because a negative difference would turn into a huge size_t.
constexpr size_t STORY_TABLES_MAX = static_cast<size_t>(VOICE_TABLES_MAX - VOICE_COMMON_TABLES);

// Only the first count entries are filled; the rest of the array is spare room.
struct StoryTables {
    std::array<VoiceTable, STORY_TABLES_MAX> tables;
    size_t count;
};

// Copies the tables in their given order behind those already in the list. Once the list is full,
// further tables are dropped without a message, so adding tables may call for a higher
// VOICE_TABLES_MAX.
void Append(StoryTables& list, std::span<const VoiceTable> tables) {
    for (const VoiceTable& table : tables) {
        if (list.count < list.tables.size()) {
            list.tables[list.count++] = table;
        }
    }
}

}  // namespace

// Joins the lists on the first call and returns the same storage on later ones. The order of the
// Append calls fixes each table's index.
std::span<const VoiceTable> Voice_StoryTables() {
    static const StoryTables list = [] {
        // The empty braces set count to 0, which Append needs because it writes at that index.
        StoryTables l{};
        Append(l, SKIDROW_TABLES);
        Append(l, POISONVILLE_TABLES);
        Append(l, SHIPYARDS_TABLES);
        Append(l, EP_SteeltownVoiceTables());
        Append(l, EP_TrainyardVoiceTables());
        Append(l, EP_RadiocityVoiceTables());
        return l;
    }();
    // The span stops at count, so callers do not see the unfilled entries.
    return std::span<const VoiceTable>(list.tables.data(), list.count);
}
