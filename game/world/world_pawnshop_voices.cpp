// The pawn shop vendor's lines: each has its recording under
// world/pawnomatic/ and the talk hint it shows the shopping player.
#include "game/world/world_pawnshop.h"

namespace {

// Fills a VoiceLine by position, so the order of the arguments has to follow the order of that
// struct's fields: a field added or moved there shifts these values, and neighbours of compatible
// types would still compile. The one text pointer goes into two fields, and everything except
// text, sound and kind starts as null or zero. Being constexpr, it lets the tables below be built
// from constants before any start-up code runs. Among those tables kind 2 goes with the refusals,
// 4 with the sales pitches, the coil demands and the "Nah?" replies, and 1 with the remaining
// lines, such as sales, greetings and farewells.
constexpr VoiceLine Line(const char* text, const char* sound, int kind) {
    return VoiceLine{nullptr, text, text, sound, 0, {}, 0.0f, 0, kind, 0, 0};
}

}  // namespace

// The position of a line is its number in SHOP_LINE_A, so inserting, removing or reordering one
// means renumbering that enum too. Three sold lines (0..2) and three replies to a refusal (3..5)
// come first, then eleven ammo pairs, each starting at an even index: SA_AMMO_FRAG1 is 12, so 12
// and 13 both pitch grenades. The acid, concussion, high velocity, napalm and tracer pairs have no
// enum name but still hold their places. The size must equal SHOP_LINES_A; one line too many fails
// to compile, while one too few compiles and leaves an empty entry at the end.
VoiceLine SHOP_VOICE_A[28] = {
    Line("It's all yours", "world/pawnomatic/sold1.wav", 1),
    Line("Here ya go", "world/pawnomatic/sold2.wav", 1),
    Line("Sold", "world/pawnomatic/sold3.wav", 1),
    Line("Nah?  How bout somethin else?", "world/pawnomatic/nothanks1.wav", 4),
    Line("Okay, find somethin else you like", "world/pawnomatic/nothanks2.wav", 4),
    Line("Nah?", "world/pawnomatic/nothanks3.wav", 4),
    Line("Acid rounds, they eat right through", "world/pawnomatic/ammo_acid1.wav", 4),
    Line("Acid ammo, nasty stuff", "world/pawnomatic/ammo_acid2.wav", 4),
    Line("Bullets, ten to a box", "world/pawnomatic/ammo_bullets1.wav", 4),
    Line("A box of bullets, always handy", "world/pawnomatic/ammo_bullets2.wav", 4),
    Line("Concussion rounds, they knock 'em flat", "world/pawnomatic/ammo_concus1.wav", 4),
    Line("Concussion ammo, real loud", "world/pawnomatic/ammo_concus2.wav", 4),
    Line("Grenades, three of 'em", "world/pawnomatic/ammo_frag1.wav", 4),
    Line("Frag grenades, watch your fingers", "world/pawnomatic/ammo_frag2.wav", 4),
    Line("High velocity rounds", "world/pawnomatic/ammo_hv1.wav", 4),
    Line("HV ammo, goes through walls", "world/pawnomatic/ammo_hv2.wav", 4),
    Line("Napalm, it sticks and it burns", "world/pawnomatic/ammo_napalm1.wav", 4),
    Line("Napalm rounds, hot stuff", "world/pawnomatic/ammo_napalm2.wav", 4),
    Line("Shotgun shells, five to a pack", "world/pawnomatic/ammo_shotgun1.wav", 4),
    Line("Shells for your scattergun", "world/pawnomatic/ammo_shotgun2.wav", 4),
    Line("Tracer rounds, see where you shoot", "world/pawnomatic/ammo_tracer1.wav", 4),
    Line("Tracers, they light up the night", "world/pawnomatic/ammo_tracer2.wav", 4),
    Line("Rockets, five of 'em", "world/pawnomatic/ammo_rockets1.wav", 4),
    Line("Rockets for the bazooka", "world/pawnomatic/ammo_rockets2.wav", 4),
    Line("Gas for the flamethrower", "world/pawnomatic/ammo_gas1.wav", 4),
    Line("A full can of gas", "world/pawnomatic/ammo_gas2.wav", 4),
    Line("308 cal, for the big gun", "world/pawnomatic/ammo_3081.wav", 4),
    Line("308 rounds, thirty of 'em", "world/pawnomatic/ammo_3082.wav", 4),
};

// Numbered by SHOP_LINE_B, but neighbours here are not always variants of each other. SB_COIL3
// sits at 18, away from the other coil lines, so SB_COIL1 + 2 gives the "Still no coil?" refusal
// instead. SB_STOCK_CASH2 names the second line of its pair, and the next index, 12, is already
// the out-of-stock line. The two full-up lines differ in meaning as well: 16 is about carrying
// more, 17 about health. The weapon pitches close the table, from SB_WEAPON1 at 42 through 42 +
// SHOP_WEAPON_LINES - 1 = 50; a tenth needs both that constant and SHOP_LINES_B raised.
VoiceLine SHOP_VOICE_B[51] = {
    Line("You want a piece? Bring me a coil condenser and we'll talk", "world/pawnomatic/coil1.wav", 4),
    Line("You got money, but I want a coil condenser for that piece", "world/pawnomatic/coil2.wav", 4),
    Line("Still no coil? No coil, no piece", "world/pawnomatic/coilno1.wav", 2),
    Line("Come back when you got that coil", "world/pawnomatic/coilno2.wav", 2),
    Line("You got the coil! Here, the piece is yours", "world/pawnomatic/coilyes1.wav", 1),
    Line("That's the coil, a deal's a deal", "world/pawnomatic/coilyes2.wav", 1),
    Line("come back anytime... thanks for shopping pawn-o-matic", "world/pawnomatic/leave1.wav", 1),
    Line("See ya around", "world/pawnomatic/leave2.wav", 1),
    Line("You can't use that", "world/pawnomatic/stock_cantuse1.wav", 2),
    Line("That ain't no good to you", "world/pawnomatic/stock_cantuse2.wav", 2),
    Line("Come back when you got the cash", "world/pawnomatic/stock_cash1.wav", 2),
    Line("you ain't got enough money", "world/pawnomatic/stock_cash2.wav", 2),
    Line("I'm outta that", "world/pawnomatic/stock_out1.wav", 2),
    Line("sorry, we ain't got any", "world/pawnomatic/stock_out2.wav", 2),
    Line("you already got that", "world/pawnomatic/alreadyhave1.wav", 2),
    Line("hey, you don't need two... you already got one", "world/pawnomatic/alreadyhave2.wav", 2),
    Line("you're all full up... you can't hold any more", "world/pawnomatic/fullup1.wav", 2),
    Line("you don't need any more health... you're full up", "world/pawnomatic/fullup2.wav", 2),
    Line("The coil! Here's your piece, and some bullets", "world/pawnomatic/coil3.wav", 1),
    Line("Tell Louie I said hello", "world/pawnomatic/louie1.wav", 1),
    Line("Louie sends his regards", "world/pawnomatic/louie2.wav", 1),
    Line("Welcome to pawn-o-matic", "world/pawnomatic/welcome.wav", 1),
    Line("A med kit, patches you right up", "world/pawnomatic/medkit1.wav", 4),
    Line("The big med kit, good as new", "world/pawnomatic/medkit2.wav", 4),
    Line("A launcher mod", "world/pawnomatic/mod_launcher1.wav", 4),
    Line("This mod fits your launcher", "world/pawnomatic/mod_launcher2.wav", 4),
    Line("Magnum rounds, more punch for your pistol", "world/pawnomatic/mod_magnum1.wav", 4),
    Line("The magnum mod, hits like a truck", "world/pawnomatic/mod_magnum2.wav", 4),
    Line("That mod won't work without the gun", "world/pawnomatic/mod_nowork1.wav", 2),
    Line("You need the gun for that mod", "world/pawnomatic/mod_nowork2.wav", 2),
    Line("A speed loader, reload quicker", "world/pawnomatic/mod_reload1.wav", 4),
    Line("The reload mod, no more fumbling", "world/pawnomatic/mod_reload2.wav", 4),
    Line("Fires faster, this one", "world/pawnomatic/mod_rof1.wav", 4),
    Line("The rate of fire mod", "world/pawnomatic/mod_rof2.wav", 4),
    Line("A shotgun mod", "world/pawnomatic/mod_shotgun1.wav", 4),
    Line("This one's for your shotgun", "world/pawnomatic/mod_shotgun2.wav", 4),
    Line("A silencer, nice and quiet", "world/pawnomatic/mod_silence1.wav", 4),
    Line("The silenced pistol, nobody hears a thing", "world/pawnomatic/mod_silence2.wav", 4),
    Line("A tracer mod", "world/pawnomatic/mod_tracer1.wav", 4),
    Line("Tracers for your gun", "world/pawnomatic/mod_tracer2.wav", 4),
    Line("A cooling jacket for the heavy gun", "world/pawnomatic/mod_hmg1.wav", 4),
    Line("Keeps your machine gun cool", "world/pawnomatic/mod_hmg2.wav", 4),
    Line("A fine piece, this one", "world/pawnomatic/weapon1.wav", 4),
    Line("That's a real beauty", "world/pawnomatic/weapon2.wav", 4),
    Line("Quality merchandise", "world/pawnomatic/weapon3.wav", 4),
    Line("You'll like this one", "world/pawnomatic/weapon4.wav", 4),
    Line("Best in the shop", "world/pawnomatic/weapon5.wav", 4),
    Line("This'll do the job", "world/pawnomatic/weapon6.wav", 4),
    Line("Hardly used, honest", "world/pawnomatic/weapon7.wav", 4),
    Line("A classic", "world/pawnomatic/weapon8.wav", 4),
    Line("Now that's a weapon", "world/pawnomatic/weapon9.wav", 4),
};

// No enum names these lines, so they are reached by plain index, 0 to SHOP_LINES_FUNNY - 1. The
// first four remark on a battered customer, while the last is an ordinary welcome with its own
// recording, separate from SB_WELCOME in table B. Like the other tables it is not const, because
// Shop_Say takes a pointer to mutable lines.
VoiceLine SHOP_VOICE_FUNNY[5] = {
    Line("You look like you could use some patching up", "world/pawnomatic/funny1.wav", 1),
    Line("Man, you look terrible", "world/pawnomatic/funny2.wav", 1),
    Line("Rough day, huh?", "world/pawnomatic/funny3.wav", 1),
    Line("You're bleedin' all over my floor", "world/pawnomatic/funny4.wav", 1),
    Line("hey, welcome to pawn-o-matic", "world/pawnomatic/funny5.wav", 1),
};

// Six pairs in the order helmet, heavy helmet, vest, heavy vest, leg armour, heavy leg armour.
// Each pair starts at an even index, which fits the 0..10 that Shop_GiveArmor answers: 4 stands
// for the light vest, with its lines at 4 and 5, and 10 for the heavy leg guards, with the last
// line at 11. Its -1 for a refusal must be caught before indexing. Keep both lines of a pair
// together, since a single line inserted between pairs would make every later pair start at an odd
// index.
VoiceLine SHOP_VOICE_ARMOUR[12] = {
    Line("A helmet, keeps your head on", "world/pawnomatic/armor_head1.wav", 4),
    Line("Protect that skull", "world/pawnomatic/armor_head2.wav", 4),
    Line("The heavy helmet, real tough", "world/pawnomatic/armor_headh1.wav", 4),
    Line("Heavy helmet, nothing gets through", "world/pawnomatic/armor_headh2.wav", 4),
    Line("A vest, stops a few slugs", "world/pawnomatic/armor_body1.wav", 4),
    Line("Body armor, you'll need it", "world/pawnomatic/armor_body2.wav", 4),
    Line("The heavy vest, top quality", "world/pawnomatic/armor_bodyh1.wav", 4),
    Line("Heavy body armor, like a tank", "world/pawnomatic/armor_bodyh2.wav", 4),
    Line("Leg armor, protect them knees", "world/pawnomatic/armor_leg1.wav", 4),
    Line("Leg guards, keep you walkin'", "world/pawnomatic/armor_leg2.wav", 4),
    Line("Heavy leg armor", "world/pawnomatic/armor_legh1.wav", 4),
    Line("The heavy leg guards, the best", "world/pawnomatic/armor_legh2.wav", 4),
};
