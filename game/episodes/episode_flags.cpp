// Setting and reading the players' progress bits, and the help indicator
// that flashes when one unlocks a journal entry.
#include "game/episodes/episode_flags.h"

#include <cstring>

#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/episodes/episode_journal.h"

namespace {

constexpr const char* SHOWHELP_CLASS = "showhelp";
constexpr float HELP_THINK_TIME = 0.1f;

// The indicator is game-wide, as is the one entity that drives it.
int help_indicator = 0;

}  // namespace

void EP_SetEpisodeFlag(Edict* player, EpisodeFlags bit) {
    if (!player || !player->client) {
        return;
    }
    // Several bits in one call are set one after another, each with its own
    // journal mark: none is lost.
    for (EpisodeFlags rest = bit; rest != 0; rest &= rest - 1) {
        const EpisodeFlags one = rest & (~rest + 1);
        ClientPersistent& pers = player->client->pers;
        if (pers.episode_flags & one) {
            continue;
        }
        pers.episode_flags |= one;
        player->episode_flags = pers.episode_flags;
        EP_JournalFlagChanged(player, one);
    }
}

bool EP_HasEpisodeFlag(const Edict* player, EpisodeFlags bits) {
    return player && bits != 0 && (player->episode_flags & bits) == bits;
}

void EP_ClearEpisodeFlagCopy(Edict* player, EpisodeFlags bits) {
    if (player) {
        player->episode_flags &= ~bits;
    }
}

void EP_ClearEpisodeFlag(Edict* player, EpisodeFlags bits) {
    if (!player) {
        return;
    }
    if (player->client) {
        player->client->pers.episode_flags &= ~bits;
    }
    player->episode_flags &= ~bits;
}

void EP_JournalFlagChanged(Edict* /*player*/, EpisodeFlags bit) {
    if (EP_MarkJournal(level.episode, bit)) {
        EP_ShowHelp();
    }
}

void EP_ShowHelp() {
    if (Edict* old = G_FindByField(nullptr, &Edict::classname, SHOWHELP_CLASS)) {
        ED_Free(old);
    }
    Edict* ent = ED_Alloc();
    ent->classname = SHOWHELP_CLASS;
    ent->think = EP_ShowHelpThink;
    ent->count = HELP_TICKS;
    ent->next_think = level.time + HELP_THINK_TIME;
    ent->server_flags |= SERVER_FLAG_NOT_SENT;
    g_engine.link_entity(ent);
    help_indicator = HELP_INDICATOR_FULL;
}

void EP_ShowHelpThink(Edict* ent) {
    if (help_indicator == 0 || ent->count <= 0) {
        help_indicator = 0;
        ED_Free(ent);
        return;
    }
    if (ent->count <= HELP_FADE_STEPS) {
        help_indicator = HELP_FADE_STEP * ent->count;
    }
    --ent->count;
    ent->next_think = level.time + HELP_THINK_TIME;
}

int EP_HelpIndicator() {
    return help_indicator;
}

void EP_ClearHelpIndicator() {
    help_indicator = 0;
}

void EP_ResetHelpIndicator() {
    help_indicator = 0;
}
