// The HUD pictures (digits and crosshair) and the name of the player under
// the crosshair.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/client/client.h"
#include "engine/client/console/console.h"
#include "engine/client/screen/scr.h"
#include "engine/client/video/vid.h"
#include "engine/client/view/view.h"
#include "engine/foundation/cvar.h"
#include "engine/foundation/engine_patch_record.h"
#include "engine/client/entities/cl_predict.h"

// Loads the HUD digit and crosshair pictures, and labels the player the view points at.
// Registration tests the crosshair variable and leaves a picture name and size in the shared
// screen state, where an empty name means no crosshair. The label is worked out afresh on each
// call: the current frame's entities are filtered by range, view angle and line of sight, and the
// nearest one left is looked up in the player configstrings. The same info text supplies both the
// name and the team character that picks the tint.
const char* const scr_hud_digit_pics[HUD_DIGIT_ROWS][HUD_DIGIT_COLUMNS] = {
    {"/pics/hud_0.tga", "/pics/hud_1.tga", "/pics/hud_2.tga", "/pics/hud_3.tga", "/pics/hud_4.tga",
     "/pics/hud_5.tga", "/pics/hud_6.tga", "/pics/hud_7.tga", "/pics/hud_8.tga", "/pics/hud_9.tga",
     "/pics/hud_-.tga"},
    {"/pics/ghud_0.tga", "/pics/ghud_1.tga", "/pics/ghud_2.tga", "/pics/ghud_3.tga", "/pics/ghud_4.tga",
     "/pics/ghud_5.tga", "/pics/ghud_6.tga", "/pics/ghud_7.tga", "/pics/ghud_8.tga", "/pics/ghud_9.tga",
     "/pics/ghud_-.tga"},
    {"/pics/rhud_0.tga", "/pics/rhud_1.tga", "/pics/rhud_2.tga", "/pics/rhud_3.tga", "/pics/rhud_4.tga",
     "/pics/rhud_5.tga", "/pics/rhud_6.tga", "/pics/rhud_7.tga", "/pics/rhud_8.tga", "/pics/rhud_9.tga",
     "/pics/rhud_-.tga"},
    {"/pics/rrhud_0.tga", "/pics/rrhud_1.tga", "/pics/rrhud_2.tga", "/pics/rrhud_3.tga", "/pics/rrhud_4.tga",
     "/pics/rrhud_5.tga", "/pics/rrhud_6.tga", "/pics/rrhud_7.tga", "/pics/rrhud_8.tga", "/pics/rrhud_9.tga",
     "/pics/rrhud_-.tga"},
};

namespace {

constexpr float kStartDistance = 2048;
constexpr int kMaxNamedEntity = 256;
constexpr int kTeamOffset = 10;   // characters after the '/' that tell the team

// A player's info text (bounded by its row), or empty.
std::string_view PlayerInfo(int slot) {
    if (slot < 0 || slot >= MAX_PLAYERSKINS) return {};
    const char* row = cl.config_strings[CONFIG_PLAYERSKINS + slot];
    // The view points into the configstring table rather than at a copy, and it need not end in a
    // terminator, so readers must go by its size.
    return std::string_view(row, strnlen(row, CONFIGSTRING_SIZE));
}

// The team character of an info text: ten places after the '/' that follows
// its backslash; 0 when there is none.
char TeamCharacter(std::string_view info) {
    const size_t backslash = info.find('\\');
    if (backslash == std::string_view::npos) return 0;
    const size_t slash = info.find('/', backslash);
    // In "bob\male/abcdefghij" the slash is at 8, so index 18 gives 'j'. A shorter text after the
    // slash gives 0, which the caller takes as team unknown.
    if (slash == std::string_view::npos || slash + kTeamOffset >= info.size()) return 0;
    return info[slash + kTeamOffset];
}

// The status-bar program runs from configstring 7 over the following rows.
bool StatusBarHasTeams() {
    const char* program = cl.config_strings[CONFIG_STATUS_BAR];
    // The length limit spans all the status-bar rows, because a long program fills its first row
    // without a terminator and carries on in the next.
    const std::string_view text(program, strnlen(program, size_t(CONFIG_STATUS_BAR_ROWS) * CONFIGSTRING_SIZE));
    return text.find("teams ") != std::string_view::npos;
}

}  // namespace

void Scr_RegisterHudPics() {
    if (!scr_state.initialized) return;
    for (const auto& row : scr_hud_digit_pics)
        for (const char* name : row) ref.LoadPic(name);

    if (scr_vars.crosshair->value == 0) return;
    // The highest picture number is the patch record's limit (3 pictures on
    // their own, 30 with the library), so a choice it offers is kept.
    const int highest = std::clamp(int(engine_patch_record.screen.crosshair_pictures), 1, PATCH_CROSSHAIR_CAPACITY);
    // Written as a negated comparison so that a NaN is replaced too. With a limit of 3, both 7 and
    // -1 become 3.
    if (!(scr_vars.crosshair->value <= float(highest)) || scr_vars.crosshair->value < 0)
        Cvar_SetNumber("crosshair", float(highest));
    snprintf(scr_state.crosshair_pic, sizeof(scr_state.crosshair_pic), "ch%i", int(scr_vars.crosshair->value));
    ref.GetPicSize(&scr_state.crosshair_width, &scr_state.crosshair_height, scr_state.crosshair_pic);
    if (scr_state.crosshair_width == 0) scr_state.crosshair_pic[0] = 0;
}

void Scr_DrawCrosshairName() {
    // Serves as the range limit first and then as the distance of the nearest match so far.
    float best = kStartDistance;
    int candidate = -1;
    const int count = std::clamp(cl.frame.entity_count, 0, MAX_PARSE_ENTITIES);
    static const Vector3 zero{};
    for (int i = 0; i < count; ++i) {
        const EntityState& s = cl.parse_ring[size_t((cl.frame.first_entity + i) & CL_ParseRingMask())];
        if (s.number > kMaxNamedEntity || s.number < 1 || s.solid == 0) continue;
        if (s.number == cl.player_number + 1) continue;
        if (PlayerInfo(s.number - 1).empty()) continue;
        Vector3 dir{s.origin[0] - cl.predicted_origin[0], s.origin[1] - cl.predicted_origin[1],
                    s.origin[2] - cl.predicted_origin[2]};
        // Returns the length and leaves dir a unit vector, which the angle test below depends on.
        const float dist = Vec_Normalize(dir);
        if (dist > best) continue;
        const float f = dist > 512 ? 512 : dist;
        // The cone narrows with distance: the cosine must exceed 0.9 close up, 0.93 at 256 units,
        // and 0.96 from 512 on.
        if (!(Vec_Dot(cl_view.forward, dir) > 0.9f + f * 0.0001171875f)) continue;
        const TraceResult tr = CL_PredictTrace(cl.predicted_origin, zero, zero, s.origin);
        // The trace may stop up to 64 units short of the target's origin. At distance 500 a
        // fraction of 0.9 reaches 450, which passes the 436 needed; 0.85 reaches 425 and fails.
        if (tr.fraction * dist > dist - 64) {
            best = dist;
            candidate = s.number;
        }
    }
    if (candidate < 0) return;

    const std::string_view info = PlayerInfo(candidate - 1);
    const size_t backslash = info.find('\\');
    if (backslash == std::string_view::npos) return;
    char label[CONFIGSTRING_SIZE + 8];
    // The name is the part before the backslash; the precision stops the copy there.
    snprintf(label, sizeof(label), "( %.*s )", int(backslash), info.data());

    // Stays grey unless the status bar uses teams and both team characters are known; then
    // teammates are green and others red.
    float colour[3] = {0.5f, 0.5f, 0.5f};
    if (StatusBarHasTeams()) {
        const char theirs = TeamCharacter(info);
        const char ours = TeamCharacter(PlayerInfo(cl.player_number));
        if (theirs && ours) {
            const bool same = theirs == ours;
            colour[0] = same ? 0.3f : 0.8f;
            colour[1] = same ? 0.8f : 0.3f;
            colour[2] = 0.3f;
        }
    }
    const int length = int(strlen(label));
    // Centres the label at ten pixels a character: "( bob )" has 7, so it starts 35 pixels left of
    // the middle.
    Con_PutStringTinted(video.width / 2 - 5 * length, video.height - 32, label, colour);
}
