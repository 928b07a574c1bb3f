// Radiocity's story: the Jokers' initiation (three Tunnel Freaks, no guns),
// the gang's hire rules, the scalper's sky-tram ticket and Lola's clue.
#include "game/episodes/episode_radiocity.h"

#include "game/base/ai_flags.h"
#include "game/base/game.h"
#include "game/base/utils.h"
#include "game/episodes/episode_common.h"
#include "game/episodes/episode_doormen.h"
#include "game/episodes/episode_flags.h"
#include "game/episodes/episode_scripting.h"
#include "game/episodes/episode_voices.h"
#include "game/services/character_services.h"
#include "game/services/episode_services.h"
#include "game/services/player_services.h"

using namespace radiocity;

namespace {

// --- voice lines ----------------------------------------------------------------

// A gang leader's lines, the same roles for both.
enum LEADER_LINE : int {
    SPECIAL1 = 0,
    SPECIAL2 = 1,
    // Where the trailing number is given, the name is the start of a run of that many lines: GUN
    // covers 2 and 3, BADASS 4 to 6, NICE 9 and 10. The callers repeat these lengths as plain
    // numbers when they pick a random line.
    GUN = 2,          // 2
    BADASS = 4,       // 3
    TUNNEL_1 = 7,
    TUNNEL_2 = 8,
    NICE = 9,         // 2
    NO_SHOOTING = 11,
    HEAR_SHOOTING = 12,
    LEADER_LINES = 13,
};

VoiceLine BUTCH[LEADER_LINES] = {
    EP_StoryLine("Three Freaks. Crowbar only. Then we talk.", "rc/actors/male/butch/special1.wav", 4),
    EP_StoryLine("Five hundred, and you're in.", "rc/actors/male/butch/special2.wav", 4),
    EP_StoryLine("We heard that gun. No guns, we said.", "rc/actors/male/butch/gun1.wav", 2),
    EP_StoryLine("You used a piece. That costs extra.", "rc/actors/male/butch/gun2.wav", 2),
    EP_StoryLine("You think you're bad enough for the Jokers?", "rc/actors/male/butch/badass1.wav", 4),
    EP_StoryLine("Jokers don't take just anybody.", "rc/actors/male/butch/badass2.wav", 4),
    EP_StoryLine("Prove yourself first.", "rc/actors/male/butch/badass3.wav", 4),
    EP_StoryLine("The Freaks live down in the tunnels.", "rc/actors/male/butch/tunnel1.wav", 4),
    EP_StoryLine("Three of them. Don't come back before.", "rc/actors/male/butch/tunnel2.wav", 4),
    EP_StoryLine("Nice work. You're a Joker now.", "rc/actors/male/butch/nice1.wav"),
    EP_StoryLine("Welcome to the Jokers.", "rc/actors/male/butch/nice2.wav"),
    EP_StoryLine("In there, no shooting. Crowbar only.", "rc/actors/male/butch/noshooting.wav", 4),
    EP_StoryLine("Hey! We heard that!", "rc/actors/male/butch/hearshooting.wav", 2),
};

// Must keep the same order and run lengths as BUTCH, because LeaderHire and the brush and observer
// code apply one set of LEADER_LINE offsets to whichever table they were given.
VoiceLine PATRICK[LEADER_LINES] = {
    EP_StoryLine("Kill three Freaks with a crowbar. That's the deal.", "rc/actors/male/patrick/special1.wav", 4),
    EP_StoryLine("Five hundred bucks. Then you're in.", "rc/actors/male/patrick/special2.wav", 4),
    EP_StoryLine("That was a gun we heard.", "rc/actors/male/patrick/gun1.wav", 2),
    EP_StoryLine("Guns weren't the deal.", "rc/actors/male/patrick/gun2.wav", 2),
    EP_StoryLine("You want in? Show us.", "rc/actors/male/patrick/badass1.wav", 4),
    EP_StoryLine("Talk is cheap.", "rc/actors/male/patrick/badass2.wav", 4),
    EP_StoryLine("Jokers earn their colours.", "rc/actors/male/patrick/badass3.wav", 4),
    EP_StoryLine("Down the tunnels, that's where the Freaks are.", "rc/actors/male/patrick/tunnel1.wav", 4),
    EP_StoryLine("Three. No less.", "rc/actors/male/patrick/tunnel2.wav", 4),
    EP_StoryLine("Not bad. You're one of us.", "rc/actors/male/patrick/nice1.wav"),
    EP_StoryLine("You're a Joker now.", "rc/actors/male/patrick/nice2.wav"),
    EP_StoryLine("Remember, no shooting in there.", "rc/actors/male/patrick/noshooting.wav", 4),
    EP_StoryLine("We heard that, you know.", "rc/actors/male/patrick/hearshooting.wav", 2),
};

// Each name starts a run that ends where the next begins: small talk 0 to 2, sale 3 and 4, offers
// 5 and 6, refusals 7 and 8, curses 9 to 12.
enum SCALPER_LINE : int { SC_AMB = 0, SC_YES = 3, SC_BUY = 5, SC_NO = 7, SC_CURSE = 9, SCALPER_LINES = 13 };
VoiceLine SCALPER[SCALPER_LINES] = {
    EP_StoryLine("The sky tram's the only way to Central Tower.", "actors/male/scalper/amb1.wav"),
    EP_StoryLine("Enjoy the ride.", "actors/male/scalper/amb2.wav"),
    EP_StoryLine("Tickets, tickets.", "actors/male/scalper/amb3.wav"),
    // At the sale one of the two; afterwards the second alternates with the
    // small talk, so it must not hand the ticket over again.
    EP_StoryLine("Here's your ticket.", "actors/male/scalper/yes1.wav"),
    EP_StoryLine("Pleasure doing business.", "actors/male/scalper/yes2.wav"),
    EP_StoryLine("Need a tram ticket? Fifty bucks.", "actors/male/scalper/buyticket1.wav", 4),
    EP_StoryLine("Fifty for a ticket. Yes or no?", "actors/male/scalper/buyticket2.wav", 4),
    EP_StoryLine("Your loss.", "actors/male/scalper/no1.wav", 2),
    EP_StoryLine("No cash, no ticket.", "actors/male/scalper/no2.wav", 2),
    EP_StoryLine("Scram.", "actors/male/scalper/curse1.wav", 3),
    EP_StoryLine("Beat it.", "actors/male/scalper/curse2.wav", 3),
    EP_StoryLine("Don't waste my time.", "actors/male/scalper/curse3.wav", 3),
    EP_StoryLine("Get lost, cheapskate.", "actors/male/scalper/curse4.wav", 3),
};

enum PLAYER_LINE : int { PLAYER_YES50 = 0, PLAYER_NO50 = 1 };
VoiceLine PLAYER_TICKET[2] = {
    EP_StoryLine("Here's fifty.", "actors/player/male/yes50.wav", 8),
    EP_StoryLine("I don't have fifty.", "actors/player/male/no50.wav", 7),
};

// The clue sits alone at 3, between three lines of small talk and three curses, so the random
// picks on either side do not reach it.
enum LOLA_LINE : int { LOLA_AMB = 0, LOLA_CLUE_LINE = 3, LOLA_CURSE = 4 };
VoiceLine LOLA[7] = {
    EP_StoryLine("Radio's playing our song.", "actors/female/lola/amb1.wav"),
    EP_StoryLine("You look lost, honey.", "actors/female/lola/amb2.wav"),
    EP_StoryLine("Nice night in Radiocity.", "actors/female/lola/amb3.wav"),
    EP_StoryLine("Weapons are hidden around here, if you look.", "actors/female/lola/clue.wav", 4),
    EP_StoryLine("Don't you touch me.", "actors/female/lola/curse1.wav", 3),
    EP_StoryLine("Creep.", "actors/female/lola/curse2.wav", 3),
    EP_StoryLine("Get out of my sight.", "actors/female/lola/curse3.wav", 3),
};

// A plain Joker: six refusals, two first refusals, four hire lines.
enum JOKER_LINE : int { JOKER_NOHIRE = 0, JOKER_FIRST_REFUSAL = 6, JOKER_HIRE = 8, JOKER_LINES = 12 };
VoiceLine JOKER[JOKER_LINES] = {
    EP_StoryLine("You ain't a Joker.", "rc/actors/male/joker/nohire1.wav", 2),
    EP_StoryLine("Talk to Butch.", "rc/actors/male/joker/nohire2.wav", 2),
    EP_StoryLine("I don't work for outsiders.", "rc/actors/male/joker/nohire3.wav", 2),
    EP_StoryLine("Not a chance.", "rc/actors/male/joker/nohire4.wav", 2),
    EP_StoryLine("Join up first.", "rc/actors/male/joker/nohire5.wav", 2),
    EP_StoryLine("Beat it, nobody.", "rc/actors/male/joker/nohire6.wav", 2),
    EP_StoryLine("Jokers only work for Jokers.", "rc/actors/male/joker/refuse1.wav", 4),
    EP_StoryLine("See Butch and Patrick if you want in.", "rc/actors/male/joker/refuse2.wav", 4),
    EP_StoryLine("Let's go.", "rc/actors/male/joker/hire1.wav"),
    EP_StoryLine("I got your back.", "rc/actors/male/joker/hire2.wav"),
    EP_StoryLine("Lead the way.", "rc/actors/male/joker/hire3.wav"),
    EP_StoryLine("Right behind you.", "rc/actors/male/joker/hire4.wav"),
};

// Spoken by a Joker in JokerHire when the player already has MAX_FOLLOWERS hired.
VoiceLine HIRED_SORRY[1] = {
    EP_StoryLine("Sorry, Louie has to say so first.", "actors/male/hiredguy/louiesorry.wav", 2),
};

// Set together, so that a record made in one go looks the same as one that went through asking,
// offer and hire. JokerHire tests just the last of them.
constexpr uint32_t HIRE_FLAGS = SIGHT_FLAG_HIRE_ASKED | SIGHT_FLAG_HIRE_OFFERED | SIGHT_FLAG_HIRED;
constexpr int32_t SPAWNFLAG_HIDDEN = 0x2;
constexpr int GENDER_MALE = 1;
// Checked in JokerHire alone. Join adds the leaders without asking, so with none hired before and
// both leaders alive the count goes from 0 to 2 and plain Jokers are refused.
constexpr int MAX_FOLLOWERS = 2;
constexpr float ANSWER_WINDOW = 5.0f;
constexpr float OBSERVER_STEP = 0.1f;
constexpr float OBSERVER_REST = 15.0f;

// The mask goes through unchanged. LeaderHire passes three bits at once, so how EP_HasEpisodeFlag
// treats a mask of several bits decides when the initiation counts as done.
bool Has(const Edict* p, uint32_t bits) {
    return EP_HasEpisodeFlag(p, bits);
}

bool FriendlyKey(const Edict* p) {
    return Player_LastTalkKey(p) == TALK_FRIENDLY;
}

// Anyone but Butch gets Patrick's lines, so call it just for the two leaders, as
// EP_Radiocity_HireRequest does.
VoiceLine* LinesOf(int leader) {
    return leader == RC_BUTCH ? BUTCH : PATRICK;
}

// --- joining the Jokers --------------------------------------------------------------

void Join(Edict* player, Edict* asked) {
    // The two leaders join as a pair: asking one also brings the other, if he is alive. The other
    // gets no hire request of his own, so his leader and order are set here by hand. For the asked
    // one this function changes just the record, the count and the spawn flag.
    Edict* other = EP_Living(asked->name_index == RC_BUTCH ? RC_PATRICK : RC_BUTCH);
    if (other) {
        // Without a record the flags are skipped, but he still follows and is still counted.
        if (SightingRecord* record = EP_RecordOf(other, player)) {
            record->flags |= HIRE_FLAGS;
        }
        other->leader = player;
        other->aiflags |= AIFLAG_STAND_GROUND;
        other->order = AI_ORDER_FOLLOW;
        other->order_timestamp = level.time;
        other->spawnflags &= ~SPAWNFLAG_HIDDEN;
        ++player->client->pers.hired;
    }
    if (SightingRecord* record = EP_RecordOf(asked, player)) {
        record->flags |= HIRE_FLAGS;
    }
    ++player->client->pers.hired;
    asked->spawnflags &= ~SPAWNFLAG_HIDDEN;
}

// One step of the talk per request: 0 refuses with a line, 1 lets the hire go on. The tests run
// from the latest stage back to the earliest, so the order matters. The progress bits are the
// player's, not the leader's, so a talk begun with Butch goes on with Patrick.
int LeaderHire(Edict* p, Edict* leader) {
    VoiceLine* lines = LinesOf(leader->name_index);
    // A member gets his yes without another Join, which would count both leaders a second time.
    if (Has(p, JOINED)) {
        return 1;
    }
    if (Has(p, PRICE_NAMED)) {
        // Too little cash changes nothing but repeats the price, so the player can come back with
        // the money.
        if (p->client->pers.cash < RC_JOIN_PRICE) {
            Voice_Specific(leader, p, lines, SPECIAL2);
            return 0;
        }
        p->client->pers.cash -= RC_JOIN_PRICE;
        EP_SetEpisodeFlag(p, JOINED);
        Join(p, leader);
        return 1;
    }
    if (Has(p, GUN_LINES)) {
        EP_SetEpisodeFlag(p, PRICE_NAMED);
        Voice_Specific(leader, p, lines, SPECIAL2);
        return 0;
    }
    // Tested before the kills: once a shot was heard, three dead Freaks no longer give free entry.
    // The first request then plays a gun line, the second names the price and the third takes the
    // money.
    if (Has(p, HEARD_SHOT)) {
        EP_SetEpisodeFlag(p, GUN_LINES);
        Voice_Random(leader, p, lines + GUN, 2);
        return 0;
    }
    // The three bits come from EP_Radiocity_CharacterKilled. Until they are there, successive
    // requests give a badass line, TUNNEL_1, TUNNEL_2, then SPECIAL1. SENT_AWAY stays set, so the
    // fifth request starts again at TUNNEL_1 and not at the badass lines.
    if (!Has(p, FREAK_89 | FREAK_90 | FREAK_91)) {
        if (!Has(p, SENT_AWAY)) {
            EP_SetEpisodeFlag(p, SENT_AWAY);
            Voice_Random(leader, p, lines + BADASS, 3);
        } else if (!Has(p, TUNNEL1)) {
            EP_SetEpisodeFlag(p, TUNNEL1);
            Voice_Specific(leader, p, lines, TUNNEL_1);
        } else if (!Has(p, TUNNEL2)) {
            EP_SetEpisodeFlag(p, TUNNEL2);
            Voice_Specific(leader, p, lines, TUNNEL_2);
        } else {
            Voice_Specific(leader, p, lines, SPECIAL1);
            EP_ClearEpisodeFlag(p, TUNNEL1 | TUNNEL2);   // the tunnel lines come again
        }
        return 0;
    }
    // Reached with the kills done and no shot heard, so nothing is paid.
    EP_SetEpisodeFlag(p, JOINED);
    Voice_Random(leader, p, lines + NICE, 2);
    Join(p, leader);
    return 1;
}

int JokerHire(Edict* p, Edict* joker) {
    // Membership comes before everything else. The first refusal tells the player whom to see;
    // JOKER_REFUSED is kept on the player, so the next Joker he asks already uses the ruder set.
    if (!Has(p, JOINED)) {
        // JOKER has male voices only, so any other gender is refused without a line.
        if (joker->gender != GENDER_MALE) {
            g_engine.debug_print("ERROR no female jokers\n");
            return 0;
        }
        if (Has(p, JOKER_REFUSED)) {
            Voice_Random(joker, p, JOKER + JOKER_NOHIRE, 6);
        } else {
            EP_SetEpisodeFlag(p, JOKER_REFUSED);
            Voice_Random(joker, p, JOKER + JOKER_FIRST_REFUSAL, 2);
        }
        return 0;
    }
    SightingRecord* record = AI_GetSighting(joker, p);
    // Someone already hired, or with no record to mark, is let through without raising the count
    // again.
    if (!record || (record->flags & SIGHT_FLAG_HIRED)) {
        return 1;
    }
    if (p->client->pers.hired >= MAX_FOLLOWERS) {
        Voice_Specific(joker, p, HIRED_SORRY, 0);
        return 0;
    }
    record->flags |= HIRE_FLAGS;
    Voice_Random(joker, p, JOKER + JOKER_HIRE, 4);
    ++p->client->pers.hired;
    joker->spawnflags &= ~SPAWNFLAG_HIDDEN;
    return 1;
}

// --- the scalper -------------------------------------------------------------------------

void Offer(Edict* s, Edict* p, SightingRecord* record) {
    // Plays the offer and arms the record, so that the player's next yes or no reaches
    // EP_Radiocity_TicketAnswer. Without a record the line is still heard, but no answer routine
    // is set.
    Voice_Random(s, p, SCALPER + SC_BUY, 2);
    if (record) {
        record->response = EP_Radiocity_TicketAnswer;
    }
}

// Talks one step further each time and returns 1 on every path, so the speech counts as handled
// even when he says nothing. Payment and delivery are separate: EP_Radiocity_TicketAnswer takes
// the money and notes a yes, and a later call here finds that answer and gives the ticket.
int ScalperTalk(Edict* s, Edict* p, int mode) {
    SightingRecord* record = AI_GetSighting(s, p);
    if (Has(p, TICKET)) {
        // After the sale the bit flips on each talk: small talk first, then the second sale line,
        // then small talk again.
        if (!Has(p, AFTER_SALE)) {
            EP_SetEpisodeFlag(p, AFTER_SALE);
            Voice_Random(s, p, SCALPER + SC_AMB, 3);
        } else {
            Voice_Specific(s, p, SCALPER, SC_YES + 1);
            EP_ClearEpisodeFlag(p, AFTER_SALE);
        }
        return 1;
    }
    // This mode ends here, before the sale, so it makes no offer and reads no answer. A friendly
    // word also clears the talked mark on his record.
    if (mode == 2) {
        if (!FriendlyKey(p)) {
            Voice_Random(s, p, SCALPER + SC_CURSE, 4);
        } else {
            if (record) {
                record->flags &= ~SIGHT_FLAG_TALKED;
            }
            Voice_Random(s, p, SCALPER + SC_AMB, 3);
        }
        return 1;
    }
    // The same bit means two things: on the scalper that the money was taken, on the player that
    // he has the ticket. A paid scalper skips the offer steps below and goes straight to the
    // answer.
    const bool paid = s->episode_flags & TICKET;
    if (!Has(p, SCALPER_MET)) {
        EP_SetEpisodeFlag(p, SCALPER_MET);
        // The first meeting plays an offer line without arming an answer; that starts with the
        // second talk, through Offer.
        Voice_Random(s, p, SCALPER + SC_BUY, 2);
    } else if (!Has(p, OFFER_MADE) && !paid) {
        EP_SetEpisodeFlag(p, OFFER_MADE);
        Offer(s, p, record);
    } else if (Has(p, OFFER_OPEN) || paid) {
        // 0 is yes, above 0 is no, and a negative value means no fresh answer within the window.
        const int answer = EP_FreshAnswer(p, s, ANSWER_WINDOW);
        if (answer == 0) {
            Voice_Random(s, p, SCALPER + SC_YES, 2);
            // No cash is touched here, because the price was taken when the player said yes.
            EP_GiveItem(p, "Ticket", 1);
            EP_SetEpisodeFlag(p, TICKET);
            EP_SetEpisodeFlag(p, SKY_TRAM);
        } else if (answer > 0) {
            Voice_Random(s, p, SCALPER + SC_NO, 2);   // the offer stays open
        }
        if (answer >= 0) {
            // A used answer is dropped, so the next talk cannot act on it again. The routine is
            // disarmed too, until another Offer sets it.
            EP_ClearAnswer(p);
            if (record) {
                record->response = nullptr;
            }
        } else if (EP_LineQuietFor(SCALPER[SC_BUY], 3.0f) && EP_LineQuietFor(SCALPER[SC_BUY + 1], 4.0f)) {
            // Repeats the offer when both offer lines have been quiet, the first for 3 and the
            // second for 4. Sooner than that he falls back to other talk below.
            Offer(s, p, record);
        } else if (!Has(p, SKY_TRAM)) {
            // Played once, as the line that tells about the sky tram. A sale sets the same bit, so
            // it is not forced on the player afterwards.
            EP_SetEpisodeFlag(p, SKY_TRAM);
            Voice_Specific(s, p, SCALPER, SC_AMB);
        } else {
            Voice_Random(s, p, SCALPER + SC_AMB, 3);
        }
    } else if (record) {
        // The offer was made but is not open, for instance after a sighting closed it, so it is
        // made again before any answer is read. With no record this branch is skipped and he stays
        // silent.
        EP_SetEpisodeFlag(p, OFFER_OPEN);
        EP_SetEpisodeFlag(p, OFFER_MADE);
        Offer(s, p, record);
    }
    return 1;
}

int LolaTalk(Edict* l, Edict* p, int mode) {
    if (mode == 2) {
        if (!FriendlyKey(p)) {
            Voice_Random(l, p, LOLA + LOLA_CURSE, 3);
            return 1;
        }
        if (SightingRecord* record = AI_GetSighting(l, p)) {
            // A friendly word does not end the talk here as it does with the scalper; it goes on
            // to the clue or the small talk.
            record->flags &= ~SIGHT_FLAG_TALKED;
        }
    }
    if (Has(p, LOLA_TOLD)) {
        Voice_Random(l, p, LOLA + LOLA_AMB, 3);
        EP_ClearEpisodeFlag(p, LOLA_TOLD);   // clue and small talk alternate
    } else {
        EP_SetEpisodeFlag(p, LOLA_TOLD);
        // LOLA_TOLD flips with each talk, while LOLA_CLUE stays set once the clue was heard.
        EP_SetEpisodeFlag(p, LOLA_CLUE);
        Voice_Specific(l, p, LOLA, LOLA_CLUE_LINE);
    }
    return 1;
}

// A leader who is alive, Butch first.
Edict* LivingLeader(VoiceLine** lines) {
    // Writes the lines pointer only when it returns a leader, so callers must test the result
    // before they use the lines.
    if (Edict* butch = EP_Living(RC_BUTCH)) {
        *lines = BUTCH;
        return butch;
    }
    if (Edict* patrick = EP_Living(RC_PATRICK)) {
        *lines = PATRICK;
        return patrick;
    }
    return nullptr;
}

// The first player fired a gun after the observer's last look, which saw
// `seen` of his shots. A pipe swing is no shot, though the noise of its
// blow is a gunshot's to the characters. Fewer shots than seen: he was put
// in the level again, and counts afresh.
bool ShotSince(const Edict* player, int seen) {
    // With 4 seen, a count of 5 is a new shot. After a fresh start the count is 0, which is not
    // above 4; the observer has stored that 0 by then, so the next shot counts.
    return player->client && player->client->gun_shots > seen;
}

}  // namespace

std::span<const VoiceTable> EP_RadiocityVoiceTables() {
    // Static, because the returned span points at this array after the function has ended.
    static constexpr VoiceTable TABLES[] = {
        EP_VoiceTable("RC_STORY_BUTCH", BUTCH),
        EP_VoiceTable("RC_STORY_PATRICK", PATRICK),
        EP_VoiceTable("RC_STORY_SCALPER", SCALPER),
        EP_VoiceTable("RC_STORY_PLAYER_TICKET", PLAYER_TICKET),
        EP_VoiceTable("RC_STORY_LOLA", LOLA),
        EP_VoiceTable("RC_STORY_JOKER", JOKER),
        EP_VoiceTable("RC_STORY_HIRED_SORRY", HIRED_SORRY),
    };
    return TABLES;
}

// --- hook bodies -----------------------------------------------------------------------------

void EP_Radiocity_Spawn(Edict* character) {
    EP_DoorManSpawn(character);
}

int EP_Radiocity_Sighting(Edict* observer, Edict* seen, SightingRecord* record) {
    if (!observer || !record || !EP_IsPlayer(seen)) {
        return 0;
    }
    // Door men come first, and a handled sighting ends here.
    if (EP_DoorManSighting(observer, seen, record)) {
        return 1;
    }
    if (observer->name_index == RC_SCALPER) {
        // Seeing the player again closes the open offer, so the next talk has to repeat it before
        // a yes or no is taken. Clearing the talked mark goes with that.
        EP_ClearEpisodeFlagCopy(seen, OFFER_OPEN);
        record->flags &= ~SIGHT_FLAG_TALKED;
        return 1;
    }
    if (observer->name_index == RC_LOLA) {
        const bool hostile = record->relation == SIGHT_ENEMY || (record->flags & SIGHT_FLAG_HOSTILE);
        // She calms down only towards a player with no weapon in hand. The result is 0 whether she
        // was calmed or not.
        if (hostile && !seen->client->pers.weapon) {
            EP_CalmDown(observer, record);
        }
    }
    return 0;
}

int EP_Radiocity_Speech(Edict* speaker, Edict* listener, int mode) {
    if (!speaker || !EP_IsPlayer(listener)) {
        return 0;
    }
    // Door men are asked before the mode is checked, so they get every mode, while the scalper and
    // Lola see just 0 and 2.
    if (EP_DoorManSpeech(speaker, listener, mode)) {
        return 1;
    }
    if (mode != 0 && mode != 2) {
        return 0;
    }
    switch (speaker->name_index) {
    case RC_SCALPER:
        return ScalperTalk(speaker, listener, mode);
    case RC_LOLA:
        return LolaTalk(speaker, listener, mode);
    default:
        return 0;
    }
}

int EP_Radiocity_HireRequest(Edict* player, Edict* character) {
    if (!player || !player->client || !character) {
        // With a missing player or character the request is not refused, since 0 is the refusal.
        return 1;
    }
    if (character->name_index == RC_BUTCH || character->name_index == RC_PATRICK) {
        return LeaderHire(player, character);
    }
    // Everyone who is not a leader is handled as a plain Joker, whatever his name slot.
    return JokerHire(player, character);
}

void EP_Radiocity_CharacterKilled(Edict* character) {
    if (!character || character->name_index < RC_FREAK_FIRST || character->name_index > RC_FREAK_LAST) {
        return;
    }
    // Turns the name slot into a bit: the first Freak gives FREAK_89 shifted by 0, the next by 1.
    // The three flags must therefore be neighbouring bits in slot order. The kill goes to the
    // first player, whoever made it.
    EP_SetEpisodeFlag(EP_FirstPlayer(), FREAK_89 << (character->name_index - RC_FREAK_FIRST));
}

// Answer routine armed by Offer. It settles the money and notes the answer, and ScalperTalk acts
// on it at the next talk. The two characters can come in either order; EP_SortResponders tells the
// player from the scalper.
void EP_Radiocity_TicketAnswer(Edict* a, Edict* b, int answer) {
    Edict* p = nullptr;
    Edict* s = nullptr;
    if (!EP_SortResponders(a, b, &p, &s) || !s || !s->in_use) {
        return;
    }
    if (answer == 0) {
        Voice_MarkTalk(p, TALK_AGREE);
        // He holds this player's fifty until he hands the ticket over: a yes
        // said again meanwhile keeps the answer fresh and pays nothing more.
        const bool paid = (s->episode_flags & TICKET) && p->response_ent == s && p->last_response == 0;
        // Renews the noted yes and leaves before the cash test, so a player who spent his last
        // money on the ticket is not turned down.
        if (!Has(p, TICKET) && paid) {
            s->talk_ent = p;
            EP_NoteAnswer(p, s, 0);
            return;
        }
        if (!Has(p, TICKET) && p->client->pers.cash >= RC_TICKET_PRICE) {
            p->client->pers.cash -= RC_TICKET_PRICE;   // nobody receives it
            Voice_Specific(p, s, PLAYER_TICKET, PLAYER_YES50);
            s->episode_flags |= TICKET;
        } else {
            // A yes without enough cash, or with the ticket already in hand, becomes a no, so the
            // scalper answers it as a refusal.
            Voice_Specific(p, s, PLAYER_TICKET, PLAYER_NO50);
            answer = 1;
        }
    } else {
        Voice_Specific(p, s, PLAYER_TICKET, PLAYER_NO50);
        Voice_MarkTalk(p, TALK_REFUSE);
        answer = 1;
    }
    s->talk_ent = p;
    // Must come last, since the answer may have been changed from 0 to 1 above.
    EP_NoteAnswer(p, s, answer);
}

// --- map entities ------------------------------------------------------------------------------

void Spawn_rc_initiation_brush(Edict* ent) {
    G_SetUpTriggerBrush(ent, EP_Radiocity_BrushTouch);
}

void EP_Radiocity_BrushTouch(Edict* self, Edict* other, MapPlane*, SurfaceInfo*) {
    if (!EP_IsPlayer(other)) {
        return;
    }
    Vector3 facing;
    Ang_ToVectors(self->s.angles, &facing, nullptr, nullptr);
    // Measured from the middle of the trigger's box: with edges at 0 and 64 the middle is 32, and
    // a player at 40 gives 8. Height is left out on both vectors, so just the ground direction
    // counts.
    Vector3 to_player = {other->s.origin[0] - (self->abs_min[0] + self->abs_max[0]) * 0.5f,
                         other->s.origin[1] - (self->abs_min[1] + self->abs_max[1]) * 0.5f, 0.0f};
    facing[2] = 0.0f;
    // With the brush facing along x, that 8 is in front and -8 is behind; exactly 0 counts as
    // behind. Each side clears the other's bit, so the last touch decides where the player is.
    if (Vec_Dot(facing, to_player) <= 0.0f) {
        EP_SetEpisodeFlag(other, BRUSH_BACK);
        EP_ClearEpisodeFlag(other, BRUSH_FRONT);
    } else {
        EP_SetEpisodeFlag(other, BRUSH_FRONT);
        EP_ClearEpisodeFlag(other, BRUSH_BACK);
        if (!Has(other, NO_SHOOTING_TOLD)) {
            // Set before a leader is looked for, so if both are dead the warning is used up
            // without a sound.
            EP_SetEpisodeFlag(other, NO_SHOOTING_TOLD);
            VoiceLine* lines = nullptr;
            if (LivingLeader(&lines)) {
                EP_PlayOnPlayer(other, lines[NO_SHOOTING].sound);
            }
        }
    }
    other->territory_time = level.time;
}

void Spawn_rc_initiation_observer(Edict* ent) {
    EP_SetMarkerBox(ent);
    EP_SpawnAfraidMarker(ent);
    // This check has to stay ahead of the think setup, or a freed entity would be given a think.
    if (!ent->in_use) {
        return;   // freed in deathmatch
    }
    ent->aiflags &= ~AIFLAG_FAST_RUN;
    ent->count = 0;   // the first player's gun shots at the last look
    ent->think = EP_Radiocity_ObserverThink;
    ent->next_think = level.time + OBSERVER_STEP;
}

void EP_Radiocity_ObserverThink(Edict* self) {
    // Set first, so that the early return below still keeps the observer looking.
    self->next_think = level.time + OBSERVER_STEP;
    Edict* p = EP_FirstPlayer();
    // Read before the next line overwrites it. The new count is stored on every look, even when
    // nothing follows: shots fired behind the brush raise it from 3 to 5, and after stepping to
    // the front it takes a sixth shot to be heard.
    const int seen = self->count;
    self->count = p && p->client ? p->client->gun_shots : 0;
    VoiceLine* lines = nullptr;
    // LivingLeader stands last because it fills the lines used below. With both leaders dead
    // nobody hears the shot, and HEARD_SHOT is not set.
    if (!p || !Has(p, BRUSH_FRONT) || Has(p, JOINED) || !ShotSince(p, seen) || !LivingLeader(&lines)) {
        return;
    }
    g_engine.debug_print("Hey! We heard that\n");
    // From here on LeaderHire asks for money instead of the kills.
    EP_SetEpisodeFlag(p, HEARD_SHOT);
    EP_PlayOnPlayer(p, lines[HEAR_SHOOTING].sound);
    // Replaces the short step set above, so the shout is not repeated at once. The count is not
    // updated during the rest, so shots fired meanwhile are noticed at the next look if the player
    // is still in front and has not joined.
    self->next_think = level.time + OBSERVER_REST;
}
