// Stand-in for the common spawn steps of the character types (see the header).
#include "game/characters/cast_spawn_pending.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "game/base/game.h"

namespace {

// Gives a character its box, its skin number and its model parts. CastPending_SetBody has to run
// before parts are added, because a part without a usable code takes the skin number stored there.
// CastPending_ClearParts also comes first, since it wipes the slots and restarts the count that
// each added part raises.
constexpr int MAX_SKIN_BYTE = 255;

bool ThreeDigits(const char* p) {
    // The casts matter: isdigit is undefined for a negative char.
    return std::isdigit(static_cast<unsigned char>(p[0])) && std::isdigit(static_cast<unsigned char>(p[1])) &&
           std::isdigit(static_cast<unsigned char>(p[2]));
}

}  // namespace

CastPendingSkinCodes CastPending_ReadSkinCodes(const char* art_skins) {
    CastPendingSkinCodes codes{};
    if (!art_skins) {
        return codes;
    }
    const size_t length = std::strlen(art_skins);
    for (size_t i = 0; i < codes.size(); ++i) {
        const size_t at = i * 4;
        // Codes sit at offsets 0, 4 and 8, and the character between them is not checked. With a
        // length of 7 the second code still fits (4 + 3), while the third would need 11 and stays
        // empty.
        if (at + 3 <= length && ThreeDigits(art_skins + at)) {
            std::memcpy(codes[i].data(), art_skins + at, 3);
            codes[i][3] = '\0';
        }
    }
    return codes;
}

void CastPending_SetBody(Edict* ent, const Vector3& mins, const Vector3& maxs) {
    ent->mins = mins;
    ent->maxs = maxs;
    ent->movetype = MOVETYPE_STEP;
    ent->solid = SOLID_BBOX;
    const int skin = ent->skin < 1 ? 1 : ent->skin;
    // Skin 1 gives 0, skin 2 gives 3 and skin 85 gives 252; skin 86 would give 255 and is held at
    // 253.
    const int number = skin * 3 - 3;
    ent->s.skin = number > MAX_SKIN_BYTE - 2 ? MAX_SKIN_BYTE - 2 : number;
}

void CastPending_ClearParts(Edict* ent) {
    std::memset(static_cast<void*>(ent->s.parts), 0, sizeof(ent->s.parts));
    ent->s.part_count = 0;
    ent->s.model_index = 0;   // drawn from its parts
}

void CastPending_AddPart(Edict* ent, int slot, const char* model, const char* code, uint8_t flags,
                  const char* bounds_file) {
    ModelPart& part = ent->s.parts[slot];
    part.model_index = g_engine.register_model(model);
    part.flags = flags;
    int skin = 0;
    if (slot <= PENDING_PART_BODY) {
        // Only slots 0 to 2 use a code. The codes are ordered head, body, legs but the slots head,
        // legs, body, so the caller must pair them by meaning, not by index.
        skin = code && code[0] ? g_engine.register_skin(part.model_index, code) : ent->s.skin;
        // A failed or too high registration falls back to the state's number, which keeps the
        // value within a byte.
        if (skin < 0 || skin > MAX_SKIN_BYTE - 2) {
            skin = ent->s.skin;
        }
    }
    for (uint8_t& s : part.skins) {
        s = static_cast<uint8_t>(skin);
    }
    part.base_skin = skin;
    g_engine.get_object_bounds(bounds_file ? bounds_file : model, &part);
    ++ent->s.part_count;
}

void CastPending_AddExtras(Edict* ent, const char* folder, const char* cigar_bounds) {
    char model[64];
    if (ent->count & 1) {
        std::snprintf(model, sizeof(model), "models/actors/%s/cigar.mdx", folder);
        CastPending_AddPart(ent, PENDING_PART_CIGAR, model, nullptr, 0, cigar_bounds);
    }
    static constexpr struct {
        int bit;
        const char* name;
    } HATS[] = {{2, "fedora"}, {4, "stetson"}, {8, "cap"}};
    for (const auto& hat : HATS) {
        if (ent->count & hat.bit) {
            std::snprintf(model, sizeof(model), "models/actors/%s/%s.mdx", folder, hat.name);
            CastPending_AddPart(ent, PENDING_PART_HAT, model, nullptr, 0);
            // The hats share one slot, so only the first match is added: a count of 5 gives cigar
            // and stetson, 14 just the fedora.
            break;
        }
    }
}
