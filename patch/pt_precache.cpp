// What the library adds to the precache sequence: the packs the server's
// image list names ("pak<d>.pak"), fetched when missing and loaded by
// setting the game folder again, and a fixed list of shared content that
// every level may use. Each step resumes where its last fetch stopped.
#include <cstring>

#include "patch/pt_net.h"
#include "patch/pt_net_local.h"

namespace {

constexpr int kImageStrings = 672;   // first image configstring
constexpr int kImageCount = 256;

// Shared content every client should hold, checked in this order.
constexpr const char* kFixedContent[] = {
    "pics/armor.tga", "pics/armor_bg.tga", "pics/armor_br.tga", "pics/armor_br2.tga", "pics/armor_by.tga",
    "pics/armor_hg.tga", "pics/armor_hr.tga", "pics/armor_hr2.tga", "pics/armor_hv_b.tga", "pics/armor_hv_h.tga",
    "pics/armor_hv_l.tga", "pics/armor_hy.tga", "pics/armor_lg.tga", "pics/armor_lr.tga", "pics/armor_lr2.tga",
    "pics/armor_lt_b.tga", "pics/armor_lt_h.tga", "pics/armor_lt_l.tga", "pics/armor_ly.tga", "pics/h_backpack.tga",
    "pics/h_bazooka.tga", "pics/h_chest_hvy.tga", "pics/h_chest_lt.tga", "pics/h_grenade_l.tga",
    "pics/h_heavymachinegun_cooling.tga", "pics/h_helmet_hvy.tga", "pics/h_helmet_lt.tga", "pics/h_hmg.tga",
    "pics/h_hmg_clip.tga", "pics/h_pants_hvy.tga", "pics/h_pants_lt.tga", "pics/net.tga", "pics/note.tga",
    "pics/team1_icon.tga", "pics/team2_icon.tga", "sound/actors/player/bodyfalls/jibs.wav",
    "sound/actors/player/lava_in.wav", "sound/actors/player/male/watr_in.wav", "sound/actors/player/male/watr_out.wav",
    "sound/actors/player/male/watr_un.wav", "sound/actors/player/step water/watr_in.wav", "sound/misc/talk.wav",
    "sound/misc/tele1.wav", "sound/weapons/bullethit_armor1.wav", "sound/weapons/bullethit_armor2.wav",
    "sound/weapons/bullethit_armor3.wav", "sound/weapons/bullethit_wood1.wav", "sound/weapons/bullethit_wood2.wav",
    "sound/weapons/bullethit_wood3.wav", "sound/weapons/grenade_launcher/gl_fire.wav",
    "sound/weapons/grenade_launcher/grenade bounce1.wav", "sound/weapons/grenade_launcher/grenade bounce2.wav",
    "sound/weapons/grenade_launcher/grenade bounce3.wav", "sound/weapons/grenade_launcher/reload.wav",
    "sound/weapons/hmg/hmg.wav", "sound/weapons/hmg/hmgcock.wav", "sound/weapons/hmg/single.wav",
    "sound/weapons/noammo.wav", "sound/weapons/rocket_launcher/reload.wav", "sound/weapons/rocket_launcher/rl_fire.wav",
    "sound/weapons/rocket_launcher/rl_rocket.wav", "sound/weapons/rocket_launcher/rocklf1a.wav",
    "sound/world/explosion2.wav", "sound/world/shock.wav", "models/weapons/grenade/grenade.tga",
    "models/weapons/grenade/tris.md2", "models/weapons/shella/tris.md2", "models/weapons/v_grenade_launcher/clip.mdx",
    "models/weapons/v_grenade_launcher/lhand.mdx", "models/weapons/v_hmg/clip.mdx", "models/weapons/v_hmg/lhand.mdx",
    "models/weapons/v_hmgcool/hmgcool.mdx", "models/weapons/v_rocket_launcher/clip.mdx",
    "models/weapons/v_rocket_launcher/hand.mdx", "models/weapons/v_rocket_launcher/shell_a.mdx",
    "models/weapons/v_tomgun/lhand.mdx", "models/weapons/v_tomgun/rhand.mdx",
};
static_assert(sizeof kFixedContent / sizeof kFixedContent[0] == PT_FIXED_CONTENT_COUNT);

struct PrecacheProgress {
    int pack_index;    // next image configstring to look at
    int fixed_index;   // next name of the fixed list
};
PrecacheProgress g_progress{};

bool EndsWithPak(const char* name) {
    const size_t n = strlen(name);
    return n > 4 && strcmp(name + n - 4, ".pak") == 0;
}

int PackStep(const PatchNetServices& e) {
    while (g_progress.pack_index < kImageCount) {
        const char* name = e.config_string(kImageStrings + g_progress.pack_index++);
        if (!name || !EndsWithPak(name)) continue;
        const int number = Pt_PackNumber(name);
        // Only a top-level "pak<d>.pak" is a pack of the server's; any other
        // name ending so is left alone.
        if (number < 0 || strchr(name, '/')) continue;
        Pt_DownloadMarks() |= 1 << number;
        if (e.require_file(name)) continue;
        Pt_FetchedPacks() |= 1 << number;
        Pt_DownloadMarks() |= PT_MARK_PACK_FETCHED;
        return 0;
    }
    if (Pt_DownloadMarks() & PT_MARK_PACK_FETCHED) {
        Pt_DownloadMarks() &= ~PT_MARK_PACK_FETCHED;
        if (e.reload_game_dir) e.reload_game_dir();
    }
    return 1;
}

int FixedStep(const PatchNetServices& e) {
    while (g_progress.fixed_index < PT_FIXED_CONTENT_COUNT)
        if (!e.require_file(kFixedContent[g_progress.fixed_index++])) return 0;
    return 1;
}

}  // namespace

const char* Pt_FixedContent(int index) {
    return index >= 0 && index < PT_FIXED_CONTENT_COUNT ? kFixedContent[index] : nullptr;
}

void Pt_PrecacheReset() { g_progress = PrecacheProgress{}; }

int Pt_PrecacheStep(int stage) {
    const PatchNetServices& e = Pt_Engine();
    if (!e.require_file || !e.config_string) return 1;
    if (stage == PATCH_PRECACHE_PACKS) return PackStep(e);
    if (stage == PATCH_PRECACHE_FIXED) return FixedStep(e);
    return 1;
}
