// What the library adds to the precache sequence: the packs the server's
// image list names ("pak<d>.pak"), fetched when missing and loaded by
// setting the game folder again, a fixed list of shared content that every
// level may use, the sky's pictures, the skins a model names and the extra
// parts a player wears. Each step resumes where its last fetch stopped.
// Names that come from the server or from fetched files are checked before
// they become paths.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "patch/net/pt_net.h"
#include "patch/net/net_testing.h"
#include "patch/net/pt_net_local.h"
#include "shared/names.h"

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

constexpr int kSkyString = 6;
constexpr const char* kSkySides[] = {"rt", "bk", "lf", "ft", "up", "dn"};
// Skies whose levels also show the window reflection picture.
constexpr const char* kReflectingSkies[] = {"cp", "hl", "pv", "rc", "sr", "st", "ty"};
constexpr int kSkyNameSize = 32;

// Model headers: the project's two model formats, their version, and where
// the skin count and the offset of the skin names are.
struct ModelFormat {
    const char* magic;
    int version;
    int count_at;
    int offset_at;
};
constexpr ModelFormat kModelFormats[] = {{"BVM2", 8, 20, 44}, {"BVMX", 1, 20, 40}};
constexpr int kModelHeaderBytes = 92;
constexpr int kSkinNameSize = 64;
constexpr int kMaxSkins = 32;
constexpr int kModelReadLimit = kModelHeaderBytes + kMaxSkins * kSkinNameSize + 64 * 1024;

constexpr int kExtrasTextSize = 4096;
constexpr int kExtraNameSize = 15;

struct PrecacheProgress {
    int pack_index;    // next image configstring to look at
    int fixed_index;   // next name of the fixed list
    int sky_index;     // next sky picture
};
PrecacheProgress g_progress{};

// The skins of one model, checked one by one.
struct ModelSkins {
    char model[kSkinNameSize * 2];
    bool read;
    int count;
    int next;
    char names[kMaxSkins][kSkinNameSize];
};
ModelSkins g_skins{};

// The extra parts of one player's model folder.
struct PlayerExtras {
    char folder[kSkinNameSize];
    int stage;                       // 0 list file not checked, 1 not read, 2 walking its words
    int position;                    // in text
    char text[kExtrasTextSize];
    char part[kSkinNameSize * 2];    // the part being checked ("" none)
    bool part_present;
};
PlayerExtras g_extras{};

bool EndsWithPak(const char* name) {
    const size_t n = strlen(name);
    return n > 4 && strcmp(name + n - 4, ".pak") == 0;
}

int PackStep(const PatchNetServices& e) {
    while (g_progress.pack_index < kImageCount) {
        const char* name = e.config_string(kImageStrings + g_progress.pack_index++);
        if (!name || !EndsWithPak(name)) continue;
        const int number = Patch_PackNumber(name);
        // Only a top-level "pak<d>.pak" is a pack of the server's; any other
        // name ending so is left alone.
        if (number < 0 || strchr(name, '/')) continue;
        Patch_DownloadMarks() |= 1 << number;
        if (e.require_file(name)) continue;
        Patch_FetchedPacks() |= 1 << number;
        Patch_DownloadMarks() |= PT_MARK_PACK_FETCHED;
        return 0;
    }
    if (Patch_DownloadMarks() & PT_MARK_PACK_FETCHED) {
        Patch_DownloadMarks() &= ~PT_MARK_PACK_FETCHED;
        if (e.reload_game_dir) e.reload_game_dir();
    }
    return 1;
}

int FixedStep(const PatchNetServices& e) {
    while (g_progress.fixed_index < PT_FIXED_CONTENT_COUNT)
        if (!e.require_file(kFixedContent[g_progress.fixed_index++])) return 0;
    return 1;
}

int SkyStep(const PatchNetServices& e) {
    const char* sky = e.config_string(kSkyString);
    // A name that is not one plain word is no picture of ours to fetch.
    if (!sky || sky[0] == '.' || !Name_IsPlain(sky, kSkyNameSize)) return 1;
    bool reflecting = false;
    for (const char* name : kReflectingSkies) reflecting = reflecting || strcmp(sky, name) == 0;
    const int count = 6 + (reflecting ? 1 : 0);
    while (g_progress.sky_index < count) {
        const int i = g_progress.sky_index++;
        char name[64];
        // The renderer's sky pictures: "env/<sky><side>.tga".
        snprintf(name, sizeof name, "env/%s%s.tga", sky, i < 6 ? kSkySides[i] : "winrefl");
        if (!e.require_file(name)) return 0;
    }
    return 1;
}

bool EndsWith(const char* name, const char* tail) {
    const size_t n = strlen(name), t = strlen(tail);
    return n >= t && strcmp(name + n - t, tail) == 0;
}

int Le32(const uint8_t* p) { return int(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }

// The skin names of a model file worth fetching: those under models/,
// players/ or textures/ that keep to their folder tree. A file of neither
// format, or one whose skin table lies outside it, has none.
void ReadSkins(const PatchNetServices& e, ModelSkins* m) {
    m->count = 0;
    static uint8_t data[kModelReadLimit];
    const int length = e.read_file ? e.read_file(m->model, data, kModelReadLimit) : -1;
    const int have = length < kModelReadLimit ? length : kModelReadLimit;
    if (have < kModelHeaderBytes) return;
    for (const ModelFormat& f : kModelFormats) {
        if (memcmp(data, f.magic, 4) != 0 || Le32(data + 4) != f.version) continue;
        const int count = Le32(data + f.count_at);
        const int offset = Le32(data + f.offset_at);
        if (count <= 0 || count > kMaxSkins || offset < 0) return;
        if (int64_t(offset) + int64_t(count) * kSkinNameSize > have) return;
        for (int i = 0; i < count; ++i) {
            const char* raw = reinterpret_cast<const char*>(data + offset + i * kSkinNameSize);
            const size_t n = strnlen(raw, kSkinNameSize);
            if (n == kSkinNameSize) continue;   // not terminated
            const bool wanted = strncmp(raw, "models/", 7) == 0 || strncmp(raw, "players/", 8) == 0 ||
                                strncmp(raw, "textures/", 9) == 0;
            if (!wanted || !Patch_PathSafe(raw)) continue;
            memcpy(m->names[m->count++], raw, n + 1);
        }
        return;
    }
}

// 1 when every skin of the model is present (or asked for once), 0 while
// one is fetched.
int CheckSkins(const PatchNetServices& e, const char* model) {
    if (EndsWith(model, "head.mdx") || EndsWith(model, "body.mdx") || EndsWith(model, "legs.mdx")) return 1;
    if (strlen(model) >= sizeof g_skins.model) return 1;
    if (strcmp(g_skins.model, model) != 0) {
        g_skins = ModelSkins{};
        strcpy(g_skins.model, model);
    }
    if (!g_skins.read) {
        g_skins.read = true;
        ReadSkins(e, &g_skins);
    }
    while (g_skins.next < g_skins.count)
        if (!e.require_file(g_skins.names[g_skins.next++])) return 0;
    return 1;
}

bool AnyExtras(const char* code) {
    for (int i = 0; i < 4 && code[i]; ++i)
        if (code[i] > '0' && code[i] <= '9') return true;
    return false;
}

// The next word of the list file, or false at its end.
bool NextWord(PlayerExtras* x, char* out, size_t size) {
    const char* p = x->text + x->position;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    if (!*p) return false;
    size_t n = 0;
    while (p[n] && p[n] != ' ' && p[n] != '\t' && p[n] != '\r' && p[n] != '\n') ++n;
    snprintf(out, size, "%.*s", int(n < size ? n : size - 1), p);
    x->position = int(p + n - x->text);
    // A word longer than the buffer is no part name.
    if (n >= size) out[0] = 0;
    return true;
}

}  // namespace

const char* Patch_FixedContent(int index) {
    return index >= 0 && index < PT_FIXED_CONTENT_COUNT ? kFixedContent[index] : nullptr;
}

void Patch_PrecacheReset() {
    g_progress = PrecacheProgress{};
    g_skins = ModelSkins{};
    g_extras = PlayerExtras{};
}

int Patch_PrecacheModel(const char* model) {
    const PatchNetServices& e = Patch_NetEngine();
    if (!model || !e.require_file) return 1;
    return CheckSkins(e, model);
}

int Patch_PrecachePlayer(const char* folder, const char* extras) {
    const PatchNetServices& e = Patch_NetEngine();
    if (!folder || !extras || !e.require_file || !AnyExtras(extras)) return 1;
    // "<model>/": one plain word and its slash, nothing else.
    const size_t n = strlen(folder);
    if (n < 2 || n >= sizeof g_extras.folder || folder[n - 1] != '/' ||
        !Name_IsPlain(std::string_view(folder, n - 1), sizeof g_extras.folder))
        return 1;
    if (strcmp(g_extras.folder, folder) != 0) {
        g_extras = PlayerExtras{};
        strcpy(g_extras.folder, folder);
    }
    char name[sizeof g_extras.part];
    if (g_extras.stage == 0) {
        g_extras.stage = 1;
        snprintf(name, sizeof name, "players/%sextras.txt", folder);
        if (!e.require_file(name)) return 0;
    }
    if (g_extras.stage == 1) {
        g_extras.stage = 2;
        snprintf(name, sizeof name, "players/%sextras.txt", folder);
        const int length = e.read_file ? e.read_file(name, reinterpret_cast<uint8_t*>(g_extras.text),
                                                     kExtrasTextSize - 1)
                                       : -1;
        const int have = length < 0 ? 0 : length < kExtrasTextSize - 1 ? length : kExtrasTextSize - 1;
        g_extras.text[have] = 0;
        // A zero byte inside the file ends it there.
    }
    for (;;) {
        if (g_extras.part[0]) {
            if (!g_extras.part_present) {
                g_extras.part_present = true;
                if (!e.require_file(g_extras.part)) return 0;
            }
            if (!CheckSkins(e, g_extras.part)) return 0;
            g_extras.part[0] = 0;
        }
        char word[64];
        if (!NextWord(&g_extras, word, sizeof word)) return 1;
        if (word[0] != '+' || !Name_IsPlain(word + 1, kExtraNameSize)) continue;
        snprintf(g_extras.part, sizeof g_extras.part, "players/%s%s.mdx", folder, word + 1);
        g_extras.part_present = false;
    }
}

int Patch_PrecacheStep(int stage) {
    const PatchNetServices& e = Patch_NetEngine();
    if (!e.require_file || !e.config_string) return 1;
    if (stage == PATCH_PRECACHE_PACKS) return PackStep(e);
    if (stage == PATCH_PRECACHE_FIXED) return FixedStep(e);
    if (stage == PATCH_PRECACHE_SKY) return SkyStep(e);
    return 1;
}
