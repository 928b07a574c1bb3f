#include "game/base/voice_tables.h"

// No sound files are recorded for these lines yet: saying one shows its
// caption and gives the developer note of a missing recording.
namespace {

constexpr VoiceLine Pleased(const char* text) {
    return {text, nullptr, VOICE_MOOD_PLEASED};
}
constexpr VoiceLine Annoyed(const char* text) {
    return {text, nullptr, VOICE_MOOD_ANNOYED};
}
constexpr VoiceLine Angry(const char* text) {
    return {text, nullptr, VOICE_MOOD_ANGRY};
}
constexpr VoiceLine Asking(const char* text) {
    return {text, nullptr, VOICE_MOOD_ASKING};
}

const VoiceLine MALE_PRICE[VOICE_PRICE_PAIRS * 2] = {
    Asking("I'll tag along for nothing, if you want."),   Asking("No charge. Want me along?"),
    Asking("Twenty-five bucks and I'm with you."),        Asking("Pay me twenty-five and I'm yours."),
    Asking("Fifty bucks gets you a partner."),            Asking("I'll need fifty up front."),
    Asking("Seventy-five and we're in business."),        Asking("It'll cost you seventy-five."),
    Asking("A hundred bucks. Take it or leave it."),      Asking("I don't work for less than a hundred."),
    Asking("Hundred and a quarter, friend."),             Asking("One twenty-five and I watch your back."),
    Asking("A hundred and fifty. I'm worth it."),         Asking("One fifty, cash."),
    Asking("Good help ain't cheap. Real money, pal."),    Asking("You want the best? You pay the best."),
};
const VoiceLine FEMALE_PRICE[VOICE_PRICE_PAIRS * 2] = {
    Asking("I'll come along for free, honey."),           Asking("You don't have to pay me. Want company?"),
    Asking("Twenty-five and I'm all yours."),             Asking("It's twenty-five, sugar."),
    Asking("Fifty bucks, and I bring my own gun."),       Asking("Fifty, up front."),
    Asking("Seventy-five, and that's a bargain."),        Asking("I'll do it for seventy-five."),
    Asking("A hundred, and I don't haggle."),             Asking("One hundred. Cash."),
    Asking("A hundred and twenty-five, darling."),        Asking("One twenty-five and I'm yours."),
    Asking("A hundred and fifty. Don't look at me like that."), Asking("One fifty, baby."),
    Asking("Quality costs, sweetheart."),                 Asking("You can't afford me. Or can you?"),
};

const VoiceLine MALE_AGREE[VOICE_MALE_AGREE_COUNT] = {
    Pleased("Sounds good to me."),        Pleased("You got yourself a deal."),  Pleased("All right, I'm in."),
    Pleased("Yeah, why not."),            Pleased("Deal."),                     Pleased("Count me in."),
    Pleased("Okay, let's do it."),        Pleased("Fair enough."),              Pleased("Lead the way, boss."),
    Pleased("You're the boss."),          Pleased("I got your back."),
};
const VoiceLine FEMALE_AGREE[5] = {
    Pleased("You've got a deal, honey."), Pleased("Okay, I'm in."),   Pleased("Sounds fine to me."),
    Pleased("Why not."),                  Pleased("Deal, sugar."),
};

const VoiceLine MALE_DECLINE[VOICE_DECLINE_COUNT] = {
    Annoyed("Then quit wasting my time."), Annoyed("Suit yourself."), Annoyed("Your loss."),
};
const VoiceLine FEMALE_DECLINE[VOICE_DECLINE_COUNT] = {
    Annoyed("Fine, be that way."), Annoyed("Your loss, honey."), Annoyed("Whatever."),
};

const VoiceLine MALE_NO_MONEY[VOICE_NO_MONEY_COUNT] = {
    Annoyed("Come back when you've got the cash."), Annoyed("You ain't got that kind of money."),
};
const VoiceLine FEMALE_NO_MONEY[VOICE_NO_MONEY_COUNT] = {
    Annoyed("You can't afford me, sugar."), Annoyed("Come back with some money."),
};

const VoiceLine MALE_WITHDRAW[VOICE_WITHDRAW_COUNT] = {
    Annoyed("Changed your mind, huh?"), Annoyed("Forget it then."),
};
const VoiceLine FEMALE_WITHDRAW[VOICE_WITHDRAW_COUNT] = {
    Annoyed("Make up your mind."), Annoyed("Forget it, then."),
};

const VoiceLine MALE_REFUSE[VOICE_REFUSE_COUNT] = {
    Annoyed("No way. Not for you."), Annoyed("Forget it, I'm not interested."),
};
const VoiceLine FEMALE_REFUSE[VOICE_REFUSE_COUNT] = {
    Annoyed("Not a chance."), Annoyed("I don't think so."),
};

}  // namespace

const VoiceLine VOICE_PLAYER_GREETING[5] = {
    Pleased("Hey."), Pleased("How's it going?"), Pleased("What's up?"), Pleased("Hey, pal."),
    Pleased("Got a minute?"),
};

const VoiceLine VOICE_PLAYER_INSULT_MILD[11] = {
    Angry("Get lost."),            Angry("Beat it."),               Angry("What are you looking at?"),
    Angry("Take a hike."),         Angry("You got a problem?"),     Angry("Move it."),
    Angry("Out of my way."),       Angry("Scram."),                 Angry("Get out of my face."),
    Angry("Buzz off."),            Angry("Go away."),
};

const VoiceLine VOICE_PLAYER_INSULT_HARD[17] = {
    Angry("You looking for trouble?"),        Angry("You're a waste of space."),
    Angry("Keep talking and see what happens."), Angry("You don't scare me."),
    Angry("Get out of here, loser."),         Angry("You want some of this?"),
    Angry("Walk away while you still can."),  Angry("I've seen tougher rats."),
    Angry("Nobody asked you."),               Angry("You talking to me?"),
    Angry("Don't push your luck."),           Angry("You're nothing."),
    Angry("Try it. Go on."),                  Angry("Bad day to get in my way."),
    Angry("Back off, punk."),                 Angry("Shut your mouth."),
    Angry("You'll regret that."),
};

const VoiceLine VOICE_PLAYER_INSULT_WORST[2] = {
    Angry("That's it. You're finished."), Angry("Last warning. Get lost or get hurt."),
};

const VoiceLine VOICE_PLAYER_MOVE_OUT[5] = {
    Pleased("Let's move."), Pleased("Go, go, go."), Pleased("Move out."), Pleased("Take them out."),
    Pleased("Get going."),
};

const VoiceLine VOICE_PLAYER_HOLD[5] = {
    Pleased("Stay here."), Pleased("Hold it right there."), Pleased("Wait here."), Pleased("Hold this spot."),
    Pleased("Don't move."),
};

const VoiceLine VOICE_PLAYER_FOLLOW[5] = {
    Pleased("Follow me."), Pleased("Come on."), Pleased("Stay close."), Pleased("This way."),
    Pleased("Keep up."),
};

const VoiceLine VOICE_FOLLOWER_ATTACK[5] = {
    Pleased("I'm on it."), Pleased("Consider it done."), Pleased("He's mine."), Pleased("Going in."),
    Pleased("Got him."),
};

const HireVoices VOICE_HIRE_MALE = {
    MALE_PRICE, MALE_AGREE, VOICE_MALE_AGREE_COUNT, MALE_DECLINE, MALE_NO_MONEY, MALE_WITHDRAW, MALE_REFUSE,
};
const HireVoices VOICE_HIRE_FEMALE = {
    FEMALE_PRICE, FEMALE_AGREE, 5, FEMALE_DECLINE, FEMALE_NO_MONEY, FEMALE_WITHDRAW, FEMALE_REFUSE,
};

const VoiceLine VOICE_FEMALE_NEW_HIRE[3] = {
    Pleased("Lead the way, honey."), Pleased("I'm right behind you."), Pleased("Let's go, boss."),
};

const VoiceLine VOICE_TAUNT_FEMALE_INSULT[4] = {
    Angry("Is that all you've got?"), Angry("Pathetic."), Angry("You shoot like a child."),
    Angry("Stay down this time."),
};
const VoiceLine VOICE_TAUNT_MALE_SHORT[2] = {
    Annoyed("Loser."), Annoyed("Get lost."),
};
const VoiceLine VOICE_TAUNT_FEMALE_SHORT[3] = {
    Annoyed("Please."), Annoyed("Whatever."), Annoyed("Dream on."),
};
const VoiceLine VOICE_TAUNT_FEMALE_HOLD[5] = {
    Pleased("Stay here."), Pleased("Hold on."), Pleased("Wait here."), Pleased("Hold this spot."),
    Pleased("Don't move."),
};
const VoiceLine VOICE_TAUNT_FEMALE_FOLLOW[7] = {
    Pleased("Follow me."), Pleased("Come on."), Pleased("Stay close."), Pleased("This way."),
    Pleased("Keep up."),   Pleased("With me."), Pleased("Let's go."),
};
const VoiceLine VOICE_TAUNT_MALE_TO_FEMALE[3] = {
    Pleased("Hey, gorgeous."), Pleased("Looking good."), Pleased("Hey there, beautiful."),
};
const VoiceLine VOICE_TAUNT_MALE_GREETING[10] = {
    Pleased("Hey."),         Pleased("What's up?"),     Pleased("How's it going?"), Pleased("Hey, pal."),
    Pleased("Yo."),          Pleased("Good to see you."), Pleased("Glad you made it."), Pleased("Nice work."),
    Pleased("Watch my back."), Pleased("Let's do this."),
};
const VoiceLine VOICE_TAUNT_FEMALE_GREETING[16] = {
    Pleased("Hey."),              Pleased("Hi there."),           Pleased("What's up?"),
    Pleased("How are you doing?"), Pleased("Hey, you."),          Pleased("Good to see you."),
    Pleased("Glad you're here."), Pleased("Nice shooting."),      Pleased("Watch my back."),
    Pleased("Let's do this."),    Pleased("Stay sharp."),         Pleased("Keep your head down."),
    Pleased("Ready?"),            Pleased("Together, then."),     Pleased("Don't fall behind."),
    Pleased("Hey, partner."),
};
