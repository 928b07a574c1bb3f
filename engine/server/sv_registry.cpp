// The configstring registries: model, sound and image names become indexes
// into their configstring ranges, skin names become character offsets into a
// model's skin-list row. New entries made while a level runs go to every
// client at once; entries made while it loads reach clients at sign-on.
#include <cstring>

#include "engine/foundation/common.h"
#include "engine/server/server.h"

namespace {

constexpr int kRowText = CONFIGSTRING_SIZE - 1;   // characters a row holds

// Lower-cased copy of a registry name, cut to what one row holds (longer
// names would never match their stored copy).
void RegistryName(const char* name, char (&out)[CONFIGSTRING_SIZE]) {
    Str_Copy(out, name, sizeof(out));
    Str_ToLower(out);
}

// The message in `mc` to the clients in the level only; `mc` is emptied.
void AppendToPlayers(SizeBuffer& mc) {
    for (int i = 0; i < svs.max_clients; ++i) {
        ClientSlot* slot = &svs.clients[i];
        if (slot->state == SLOT_SPAWNED) SZ_Append(&slot->channel.message, mc.data, mc.cur_size);
    }
    SZ_Reset(&mc);
}

}  // namespace

void SV_SendConfigString(int index, const char* text, int extra) {
    SizeBuffer& mc = sv.multicast;
    SZ_Reset(&mc);
    Msg_WriteByte(&mc, svc_configstring);
    Msg_WriteShort(&mc, index);
    Msg_WriteString(&mc, text);
    if (extra < 0) {
        SV_Multicast(Vector3{0, 0, 0}, MC_ALL_RELIABLE);
        return;
    }
    // A skin-list update carries one more byte that a client reads only once
    // its level is prepared; a client still signing on would take that byte
    // for a message kind. It gets the whole row with the configstrings of its
    // sign-on instead, so only clients in the level are sent the update.
    Msg_WriteByte(&mc, extra);
    AppendToPlayers(mc);
}

void SV_SendConfigStringToPlayers(int index, const char* text) {
    SizeBuffer& mc = sv.multicast;
    SZ_Reset(&mc);
    Msg_WriteByte(&mc, svc_configstring);
    Msg_WriteShort(&mc, index);
    Msg_WriteString(&mc, text);
    AppendToPlayers(mc);
}

int SV_RegisterConfigString(const char* name, int first, int count, int create) {
    if (!name || !name[0]) return 0;
    char wanted[CONFIGSTRING_SIZE];
    Str_Copy(wanted, name, sizeof(wanted));

    int i = 1;
    for (; i < count && sv.config_strings[first + i][0]; ++i) {
        if (strcmp(sv.config_strings[first + i], wanted) == 0) return i;
    }
    if (!create) return 0;
    if (i == count) Com_RaiseError(ERROR_ABORT_GAME, "*Index: overflow [%i]", first);

    // Rows are 64 bytes; the copy never runs into the next row.
    Str_Copy(sv.config_strings[first + i], wanted, CONFIGSTRING_SIZE);
    if (sv.state != SERVER_LOADING) SV_SendConfigString(first + i, sv.config_strings[first + i], -1);
    return i;
}

int SV_RegisterModel(const char* name) {
    if (!name) return 0;
    char lower[CONFIGSTRING_SIZE];
    RegistryName(name, lower);
    return SV_RegisterConfigString(lower, CONFIG_MODELS, MAX_MODELS, 1);
}

int SV_RegisterSound(const char* name) {
    if (!name) return 0;
    char lower[CONFIGSTRING_SIZE];
    RegistryName(name, lower);
    return SV_RegisterConfigString(lower, CONFIG_SOUNDS, MAX_SOUNDS, 1);
}

int SV_RegisterImage(const char* name) {
    if (!name) return 0;
    char lower[CONFIGSTRING_SIZE];
    RegistryName(name, lower);
    return SV_RegisterConfigString(lower, CONFIG_IMAGES, MAX_IMAGES, 1);
}

int SV_RegisterSkin(int model_index, const char* skin_name) {
    if (!skin_name || !skin_name[0]) return 0;
    if (model_index < 0 || model_index >= MAX_STRINGPOOLS) return 0;
    char lower[CONFIGSTRING_SIZE];
    RegistryName(skin_name, lower);
    const int length = static_cast<int>(strlen(lower));

    const int index = CONFIG_STRINGPOOLS + model_index;
    char* row = sv.config_strings[index];
    const int row_length = static_cast<int>(strnlen(row, kRowText));
    for (int offset = 0; offset + length <= row_length; offset += length) {
        if (strncmp(row + offset, lower, static_cast<size_t>(length)) == 0) return offset;
    }
    // A name that would not fit the row's 63 characters is refused; the game
    // reads the answer as offset 0.
    if (row_length + length > kRowText) {
        Com_DevPrint("SV_RegisterSkin: no room for \"%s\" on model %i\n", lower, model_index);
        return 0;
    }
    memcpy(row + row_length, lower, static_cast<size_t>(length));
    row[row_length + length] = 0;
    if (sv.state != SERVER_LOADING) SV_SendConfigString(index, row, length);
    return row_length;
}
