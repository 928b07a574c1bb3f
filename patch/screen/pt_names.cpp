/*
 * Chooses one player near the crosshair, remembers the choice for a short time and paints the name
 * with the status bar. Search gathers candidates from the current frame, lets Patch_NamePick
 * choose where to look, and names whichever player the trace then hits. The outcome lives in
 * g_name, which searching, drawing and resetting share; player 0 there means no name. Search uses
 * the client level state unchecked, so both entry points test it first. The pick, team, cash and
 * layout functions work on their arguments alone.
 */
#include "patch/screen/pt_names.h"
#include "patch/screen/screen_testing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shared/client_state.h"
#include "shared/stat_slots.h"
#include "patch/core/patch_engine.h"
#include "patch/core/patch_variables.h"
#include "patch/client/pt_demo_control.h"
#include "patch/render/pt_renderer.h"
#include "patch/screen/pt_view.h"
#include "shared/trace_masks.h"

namespace {

constexpr int kNameAdvance = 10;           // pixels per character
constexpr int kNameCharacters = 13;
constexpr int kDrivenMoveType = 6;         // a player driving: names only, no team colours
constexpr int kTeamLetterAfterSlash = 10;
// The program runs across consecutive configstring rows, so it is searched as one block rather
// than row by row.
constexpr size_t kProgramSize = size_t(CONFIG_VERSION - CONFIG_STATUS_BAR) * CONFIGSTRING_SIZE;

PtNameState g_name{0, 0, false, 0};

const char* Find(const char* text, size_t size, const char* word) {
    const size_t length = std::strlen(word);
    // The bound keeps memcmp inside size even when the text has no terminator.
    for (size_t i = 0; i + length <= size && text[i]; ++i)
        if (!std::memcmp(text + i, word, length)) return text + i;
    return nullptr;
}

// Forward vector of pitch and yaw in degrees.
Vector3 Forward(const Vector3& angles) {
    constexpr double kRad = 3.14159265358979323846 / 180;
    const double sp = std::sin(angles[0] * kRad), cp = std::cos(angles[0] * kRad);
    const double sy = std::sin(angles[1] * kRad), cy = std::cos(angles[1] * kRad);
    return {float(cp * cy), float(cp * sy), float(-sp)};
}

const char* Row(const ClientLevelState& lv, int index) { return lv.config_strings[index]; }

// The client-info row of an entity number 1..256, or null.
const char* PlayerRow(const ClientLevelState& lv, int number) {
    return number >= 1 && number <= MAX_PLAYERSKINS ? Row(lv, CONFIG_PLAYERSKINS + number - 1) : nullptr;
}

void Forget() { g_name = PtNameState{0, 0, false, 0}; }

// Hold times are set and compared on this one clock; mixing in the level's time would make the
// differences meaningless.
int Now(const PatchRecord& r) { return r.state.cls ? r.state.cls->real_time : 0; }

bool NamesWanted(const PatchRecord& r) {
    const ConsoleVariable* setting = Patch_Var(PATCH_VAR_CROSSHAIRNAMES);
    if (!setting || !(setting->value != 0) || Patch_Demo().silent) return false;
    const PlayerState& ps = r.state.cl->frame.player_state;
    return Patch_Demo().free_look || ps.weapon_model != 0 || ps.move.move_type == kDrivenMoveType;
}

void Search(PatchRecord& r) {
    ClientLevelState& lv = *r.state.cl;
    const PatchViewServices& sv = r.view.services;
    if (!NamesWanted(r)) {
        Forget();
        return;
    }
    const int now = Now(r);
    // An expired name goes before the pick, so its player no longer gets the wider cone of a
    // remembered one.
    if (g_name.player && now - g_name.until >= 0) Forget();
    if (!sv.view || !sv.trace_world || !sv.clip_to_entities || !sv.trace_entity) return;

    const Vector3 eye = sv.view->view_origin;
    const Vector3 forward = Forward(sv.view->view_angles);
    const float distance = Patch_NameSearchDistance(Row(lv, CONFIG_SKY_MOTION));
    const DemoPlayback& demo = Patch_Demo();
    const int max_clients = Patch_MaxClients();

    PtNamePick pick{PT_NAME_NONE, 0, {}, false};
    if (demo.free_look && demo.speed == 0) {
        pick.mode = PT_NAME_AHEAD;
        for (int k = 0; k < 3; ++k) pick.point[k] = eye[k] + forward[k] * distance;
    } else {
        // The player whose eyes are used must not be named: the carrier if there is one, else the
        // own entity, whose number is player_number + 1.
        const int viewed = Patch_ViewState().carrier > 0 ? Patch_ViewState().carrier : lv.player_number + 1;
        PtNameCandidate list[MAX_PLAYERSKINS];
        int count = 0;
        const int size = r.limits.parse_ring_size;
        // Masking wraps correctly only for a power of two: a ring of 1024 gives mask 1023, and
        // index 1030 lands on 6.
        const int mask = (size > 0 && size <= MAX_PARSE_ENTITIES ? size : MAX_PARSE_ENTITIES) - 1;
        const int entities = std::clamp(lv.frame.entity_count, 0, MAX_PARSE_ENTITIES);
        for (int i = 0; i < entities && count < MAX_PLAYERSKINS; ++i) {
            const EntityState& s = lv.parse_ring[(lv.frame.first_entity + i) & mask];
            if (s.number < 1 || s.number > max_clients || s.number == viewed || s.solid == 0) continue;
            list[count++] = PtNameCandidate{s.number, {s.origin[0], s.origin[1], s.origin[2] + Patch_NameBoxMiddle(s.solid)}};
        }
        pick = Patch_NamePick(eye, forward, distance, list, count, g_name.player);
    }

    bool fresh = false;
    if (pick.mode == PT_NAME_AHEAD || pick.mode == PT_NAME_TARGET) {
        const TraceResult tr = Patch_TracePassEntities(eye, pick.point, nullptr, nullptr, MASK_NAME_SIGHT);
        // The entity actually hit is named, even if it is another player standing in front of the
        // picked one.
        const int hit = sv.trace_entity(&tr);
        if (hit >= 1 && hit <= max_clients) {
            fresh = true;
            g_name.player = hit;
            g_name.until = now + PT_NAME_HOLD_MS;
            // Team and cash are cleared first, so nothing from an earlier player or hit survives
            // when the tests below fail.
            g_name.team_mate = false;
            g_name.cash = 0;
            char* program = lv.config_strings[CONFIG_STATUS_BAR];
            const PlayerState& ps = lv.frame.player_state;
            if (Find(program, kProgramSize, "teams ") && ps.move.move_type != kDrivenMoveType) {
                const char* mine = PlayerRow(lv, lv.player_number + 1);
                const char* theirs = PlayerRow(lv, hit);
                g_name.team_mate = mine && theirs && Patch_NameSameTeam(mine, CONFIGSTRING_SIZE, theirs, CONFIGSTRING_SIZE);
            }
            // The rewrite must stay first in this condition, because it edits the program in place
            // and has to run whether or not the other tests hold. Repeating it is harmless, since
            // the "-" signs are already gone.
            if (Patch_NameCashRewrite(program, kProgramSize) && g_name.team_mate && pick.mode == PT_NAME_TARGET &&
                !demo.free_look && ps.stats[STAT_TALK_ALPHA] > 0)
                g_name.cash = ps.stats[STAT_TALK_ALPHA];
        }
    }
    // Taking the minimum stops repeated misses from extending the time: 400 ms left becomes 100,
    // and a miss 50 ms later leaves 50. A remembered player still in the wide cone keeps the
    // running deadline, neither renewed nor cut.
    if (g_name.player && !fresh && !pick.keep) g_name.until = std::min(g_name.until, now + PT_NAME_LEAVE_MS);
}

}  // namespace

// For example "0.002" gives 1648, while "0.01" would give 48 and is raised to 512.
float Patch_NameSearchDistance(const char* text) {
    double n = 0;
    if (text) {
        char buffer[CONFIGSTRING_SIZE + 1];
        // A full row may lack a terminator, which strtod needs, hence the bounded copy.
        std::snprintf(buffer, sizeof buffer, "%.*s", CONFIGSTRING_SIZE, text);
        n = std::strtod(buffer, nullptr);
    }
    // strtod accepts "nan", which would pass through std::max and become the distance.
    if (!std::isfinite(n)) n = 0;
    return float(std::max(2048.0 - 200000.0 * n, 512.0));
}

// Bits 5 to 9 hold the depth below the origin in steps of 8, bits 10 to 15 the height above it in
// steps of 8 plus 32. For 8290 these are 24 and 32, so the middle is 4.
float Patch_NameBoxMiddle(int solid) {
    if (solid == 0) return 0;
    const float down = float((solid >> 5) & 31) * 8;
    const float up = float((solid >> 10) & 63) * 8 - 32;
    return (up - down) * 0.5f;
}

// At d = 400 a target needs a cosine above 0.99, a remembered player only 0.9. Among those inside
// the narrow cone the nearest wins, not the best centred.
PtNamePick Patch_NamePick(const Vector3& eye, const Vector3& forward, float distance, const PtNameCandidate* list,
                       int count, int remembered) {
    PtNamePick pick{PT_NAME_NONE, 0, {}, false};
    float best = distance;
    for (int i = 0; i < count; ++i) {
        const PtNameCandidate& c = list[i];
        const Vector3 to{c.centre[0] - eye[0], c.centre[1] - eye[1], c.centre[2] - eye[2]};
        const float length = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
        const float d = length - 20;
        // Skipping centres within 20 units also keeps the divisions by d and length away from
        // zero.
        if (!(d > 0)) continue;
        const float cosine = (forward[0] * to[0] + forward[1] * to[1] + forward[2] * to[2]) / length;
        if (d < best && cosine > 1 - 4 / d) {
            best = d;
            pick.mode = PT_NAME_TARGET;
            pick.target = c.number;
            pick.point = c.centre;
        }
        // This test ignores the search distance, so a remembered player may be kept from farther
        // away than a new one can be found.
        if (remembered && c.number == remembered && cosine > 1 - 40 / d) pick.keep = true;
    }
    if (pick.mode == PT_NAME_NONE && pick.keep) pick.mode = PT_NAME_KEEP;
    return pick;
}

bool Patch_NameSameTeam(const char* a, size_t a_size, const char* b, size_t b_size) {
    auto letter = [](const char* row, size_t size) -> char {
        const size_t length = strnlen(row, size);
        const char* slash = static_cast<const char*>(std::memchr(row, '/', length));
        if (!slash) return 0;
        const size_t at = size_t(slash - row) + kTeamLetterAfterSlash;
        // A row without a slash or too short yields 0, and 0 never matches, so two such rows are
        // not team-mates.
        return at < length ? row[at] : 0;
    };
    const char la = letter(a, a_size), lb = letter(b, b_size);
    return la && la == lb;
}

bool Patch_NameCashRewrite(char* program, size_t size) {
    const size_t length = strnlen(program, size);
    const char* start = Find(program, length, "if 23");
    // Both markers must be present before a single character is changed.
    if (!start || !Find(program, length, "\"CA$H\"")) return false;
    for (size_t i = size_t(start - program) + 5; i < length; ++i) {
        if (length - i >= 5 && !std::memcmp(program + i, "endif", 5)) break;
        if (program[i] == '-') program[i] = '+';
    }
    return true;
}

// At height 600 the name row is 528 for setting 1, 336 for setting 2 and 245 otherwise. Setting 2
// puts the cash below the name, the others above. Alpha stays 1 until the last 100 ms, so 50 ms
// left gives 0.5.
PtNameLook Patch_NameLook(int setting, int height, int remaining_ms, bool team_mate) {
    PtNameLook look{};
    const float h = float(height);
    look.y = setting == 1 ? h * 0.88f : setting == 2 ? h * 0.56f : h * 0.44f - 19;
    look.cash_y = setting == 2 ? look.y + 20 : look.y - 20;
    look.alpha = std::clamp(float(remaining_ms) / 100.0f, 0.0f, 1.0f);
    look.rgb[0] = team_mate ? 0.5f : 1.0f;
    look.rgb[1] = team_mate ? 1.0f : 0.5f;
    look.rgb[2] = 0.5f;
    return look;
}

const PtNameState& Patch_Names_State() { return g_name; }

void Patch_Names_Reset() { Forget(); }

void Patch_Names_FrameParsed() {
    PatchRecord* r = Patch_Engine();
    if (r && r->state.cl && r->state.cls) Search(*r);
}

void Patch_Names_StatusBarDrawn() {
    PatchRecord* r = Patch_Engine();
    if (!r || !r->state.cl || !r->state.cls) return;
    const DemoPlayback& demo = Patch_Demo();
    // Searching before the checks below lets a name found now be drawn in this same call.
    if (demo.free_look || demo.speed == 0) Search(*r);
    const ClientLevelState& lv = *r->state.cl;
    // The setting or view may have changed since the last search, so the wish is tested again.
    if (!g_name.player || !NamesWanted(*r)) return;
    if (lv.frame.player_state.stats[STAT_NOTICE] != 0) return;
    const int remaining = g_name.until - Now(*r);
    if (remaining <= 0) return;

    const char* row = PlayerRow(lv, g_name.player);
    // The name is the part of the row before the first backslash; without one nothing is drawn.
    const char* slash = row ? static_cast<const char*>(std::memchr(row, '\\', strnlen(row, CONFIGSTRING_SIZE))) : nullptr;
    const auto* ref = r->state.ref;
    if (!slash || !ref || !ref->DrawCharScaled || !r->screen.video_width || !r->screen.video_height) return;
    const int length = std::min(int(slash - row), kNameCharacters);

    const ConsoleVariable* setting = Patch_Var(PATCH_VAR_CROSSHAIRNAMES);
    // The value is truncated, so 0.5 counts as on but takes the same layout as 0 or 3.
    const PtNameLook look = Patch_NameLook(setting ? int(setting->value) : 2, *r->screen.video_height, remaining,
                                        g_name.team_mate);
    const RefPatchRecord* renderer = Patch_Vid_Renderer();
    const float rgba[4] = {look.rgb[0], look.rgb[1], look.rgb[2], look.alpha};
    // DrawCharScaled receives no alpha, so the fade is passed here. No return may come between
    // this and the closing call with null.
    if (renderer) renderer->screen.pic_colour(rgba);
    const int centre = *r->screen.video_width / 2;
    auto draw = [&](const char* text, int count, float y) {
        // Five characters on a 640 wide screen start at 320 - 25 = 295.
        int x = centre - count * kNameAdvance / 2;
        for (int i = 0; i < count; ++i, x += kNameAdvance) ref->DrawCharScaled(x, int(y), uint8_t(text[i]), look.rgb, 1, 1);
    };
    draw(row, length, look.y);
    if (g_name.cash > 0) {
        char cash[16];
        const int n = std::snprintf(cash, sizeof cash, "$%d", g_name.cash);
        draw(cash, n, look.cash_y);
    }
    if (renderer) renderer->screen.pic_colour(nullptr);
}
