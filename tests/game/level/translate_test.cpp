// Message translation: the pairs of messages.txt, the pattern match and what
// the print wrappers hand the engine.
#include <cstring>
#include <random>
#include <string>

#include "game/items/items.h"
#include "game/level/translate.h"
#include "game/level/level_testing.h"
#include "support/game_fixture.h"
#include "support/text_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs translation from the text file to the printed line. Load writes the files into a directory
// of the test's own, restarts the game with that directory as basedir and spawns a world; after
// that Translate, or a print through g_engine, works with the loaded pairs. Load therefore has to
// come before either. The TranslateMatch tests need no world: they call the pattern matcher
// directly and compare it with a simple backtracking version, then check its wildcard limit and
// its behaviour on long repetitive text.
class TranslateTest : public GameTest {
protected:
    void SetUp() override {
        base = TextFixture_NewBase("translate");
        GameTest::SetUp();
    }
    // googletest destroys the fixture after TearDown, so the directory outlives both the test body
    // and the teardown.
    ~TranslateTest() override { fs::remove_all(base); }

    // Writes messages.txt (and items.txt when given) and spawns a world.
    void Load(const std::string& messages, const std::string& items = "") {
        TextFixture_WriteFile(base / "main/messages.txt", messages);
        if (!items.empty()) {
            TextFixture_WriteFile(base / "main/items.txt", items);
        }
        // The named string keeps the pointer passed to Restart valid for the whole call.
        const std::string dir = base.string();
        Restart({{"basedir", dir.c_str()}});
        SpawnWorld();
        // Prints made during the restart and the spawn are dropped, so tests can expect exact
        // counts.
        Fake().broadcasts.clear();
        Fake().client_prints.clear();
        Fake().center_prints.clear();
        Fake().dev_prints.clear();
    }
    std::string Translate(const std::string& text) {
        char out[MAX_GAME_PRINT];
        // The result becomes a std::string before the local buffer goes out of scope.
        return Trans_Translate(text.c_str(), out, sizeof(out));
    }

    fs::path base;
};

TEST_F(TranslateTest, FileLines) {
    Load("\xEF\xBB\xBF"
         "# comment lines and others are ignored\n"
         "EN: first\n"
         "EN: Hello\n"                     // replaces the pending source
         "something between\n"
         "  es:  Hola \r\n"
         "EN: dropped\n"
         "ES:\n"                           // empty: no pair, source dropped
         "ES: orphan\n"
         "EN: %s has %i%% health\n"
         "ES: %s tiene %-3.1f%% de salud\\n\n"
         "EN: back\\\\slash \\t %q\n"
         "ES: barra\n");
    // The three pairs are Hello, the health line and the backslash line. An unrelated line does
    // not discard a pending source, but an empty ES line does, which leaves the orphan without
    // one.
    EXPECT_EQ(Trans_PairCount(), 3);
    // The tag was indented and in lower case, and the blanks and carriage return around the
    // translation are trimmed.
    EXPECT_EQ(Translate("Hello"), "Hola");
    EXPECT_EQ(Translate("first"), "first");
    EXPECT_EQ(Translate("dropped"), "dropped");
    // The captures are "Ann" and "50". They are inserted as text, so %-3.1f does not reformat the
    // number; %% stands for one percent sign and the written \n becomes a line break.
    EXPECT_EQ(Translate("Ann has 50% health"), "Ann tiene 50% de salud\n");
    // In the file a doubled backslash means one, while \t stays two characters and does not become
    // a tab.
    EXPECT_EQ(Translate("back\\slash \\t %q"), "barra");
}

TEST_F(TranslateTest, PairsBeyond2048AreIgnored) {
    std::string text;
    // The loop writes one pair more than the limit: m2047 is the last one kept, and m2048 comes
    // back untranslated.
    for (int i = 0; i < 2049; ++i) {
        text += "EN: m" + std::to_string(i) + "\nES: t" + std::to_string(i) + "\n";
    }
    Load(text);
    EXPECT_EQ(Trans_PairCount(), 2048);
    EXPECT_EQ(Translate("m2047"), "t2047");
    EXPECT_EQ(Translate("m2048"), "m2048");
}

TEST_F(TranslateTest, Translations) {
    // The items text translates Shotgun, so a capture equal to that name is replaced before it is
    // inserted. Pistol has no entry and is inserted as captured.
    Load("EN: %s died.\nES: Ha muerto %s.\n"
         "EN: %s killed %s\nES: %s mato\n"
         "EN: %s got %s\nES: %s: %s %s!\n"
         "EN: You picked up %s\nES: Has cogido %s\n"
         "EN: a%sb%sc\nES: [%s|%s]\n",
         "Shotgun = Escopeta\n");
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Ann died.\n", "Ha muerto Ann.\n"},            // white space outside the core stays
        {"  \tAnn died.\r\n", "  \tHa muerto Ann.\r\n"},
        {"Ann killed Bob", "Ann mato"},                  // fewer wildcards: extra captures left out
        {"Ann got Bob", "Ann: Bob !"},                   // more wildcards: the extra ones empty
        {"You picked up Shotgun", "Has cogido Escopeta"},   // a captured pickup name
        {"You picked up Pistol", "Has cogido Pistol"},
        {"axbyc", "[x|y]"},
        {"abbc", "[|b]"},                                // shortest captures first
        {"Ann DIED.", "Ann DIED."},                      // case matters
        {"   ", "   "},
        {"", ""},
    };
    // For "abbc" against a%sb%sc the first wildcard tries the empty text, the first b matches at
    // once, and the second wildcard takes the remaining b before c.
    for (const auto& c : cases) {
        EXPECT_EQ(Translate(c.in), c.out) << c.in;
    }
}

TEST_F(TranslateTest, WrappersTranslateAllButChat) {
    Load("EN: %s entered the game\nES: %s ha entrado\n");
    Edict* player = Ent(1);
    // The wrapper expands the format first and translates the finished line, so the pair has to
    // match "Ann entered the game" and not the format itself.
    g_engine.broadcast_print(2, "%s entered the game\n", "Ann");
    // The same text at chat level reaches the engine untranslated, although a pair matches it.
    g_engine.broadcast_print(PRINT_LEVEL_CHAT, "%s entered the game\n", "Ann");
    g_engine.client_print(player, 2, "%s entered the game", "Bob");
    g_engine.client_print(player, PRINT_LEVEL_CHAT, "%s entered the game", "Bob");
    g_engine.center_print(player, "%s entered the game", "Cy");
    g_engine.debug_print("%s entered the game", "Di");
    // The finished text must be handed on as data. Used as a format again, its %s, %n and %x would
    // consume arguments that do not exist.
    g_engine.debug_print("%s", "%s %n %x");   // a format in the text stays text
    ASSERT_EQ(Fake().broadcasts.size(), 2u);
    EXPECT_EQ(Fake().broadcasts[0], "Ann ha entrado\n");
    EXPECT_EQ(Fake().broadcasts[1], "Ann entered the game\n");
    ASSERT_EQ(Fake().client_prints.size(), 2u);
    EXPECT_EQ(Fake().client_prints[0].second, "Bob ha entrado");
    EXPECT_EQ(Fake().client_prints[1].second, "Bob entered the game");
    ASSERT_EQ(Fake().center_prints.size(), 1u);
    EXPECT_EQ(Fake().center_prints[0].second, "Cy ha entrado");
    ASSERT_EQ(Fake().dev_prints.size(), 2u);
    EXPECT_EQ(Fake().dev_prints[0], "Di ha entrado");
    EXPECT_EQ(Fake().dev_prints[1], "%s %n %x");
}

TEST_F(TranslateTest, LongResultIsCut) {
    Load("EN: x%s\nES: %s" + std::string(1000, 'b') + "\n");
    const std::string capture(1500, 'a');
    char out[MAX_GAME_PRINT];
    const std::string result = Trans_Translate(("x" + capture).c_str(), out, sizeof(out));
    EXPECT_EQ(result.size(), 2047u);
    // The full translation would be 1500 + 1000 = 2500 characters. Cut to 2047, it keeps the whole
    // capture and 2047 - 1500 = 547 of the b's.
    EXPECT_EQ(result, capture + std::string(547, 'b'));
    const std::string core(2048, 'y');
    EXPECT_EQ(Translate("x" + core), "x" + core);   // a core of 2048 characters stays
}

// The matcher as first written: shortest capture first at each wildcard,
// backtracking, at most 8 deep.
bool Backtrack(const char* pattern, const char* text, std::string* caps, int depth) {
    // Literal characters advance both strings together; a wildcard hands the remainder to a
    // recursive call.
    for (;; ++pattern, ++text) {
        if (*pattern == TRANS_WILDCARD) {
            if (depth >= TRANS_MAX_CAPTURES) {
                return false;
            }
            const size_t rest = std::strlen(text);
            // The bound is inclusive, so a wildcard may take nothing or all the remaining text.
            // Each try overwrites caps[depth], which leaves the winning split there on success.
            for (size_t n = 0; n <= rest; ++n) {
                caps[depth].assign(text, n);
                if (Backtrack(pattern + 1, text + n, caps, depth + 1)) {
                    return true;
                }
            }
            return false;
        }
        // The pattern has to end exactly where the text ends; a match of only the beginning does
        // not count.
        if (*pattern == 0) {
            return *text == 0;
        }
        // This also stops at the end of the text, since its terminating zero differs from any
        // remaining pattern character.
        if (*pattern != *text) {
            return false;
        }
    }
}

TEST(TranslateMatch, AgreesWithBacktrackingOnRandomPairs) {
    // The fixed seed yields the same sequence on every run, so the round number in a failure
    // identifies the same pair again.
    std::mt19937 random(22);
    auto make = [&](int length, const char* alphabet) {
        std::string s;
        for (int i = 0; i < length; ++i) {
            s += alphabet[random() % std::strlen(alphabet)];
        }
        return s;
    };
    int matches = 0;
    for (int round = 0; round < 20000; ++round) {
        // The wildcard byte appears twice in the alphabet, so about half of the pattern characters
        // are wildcards. Patterns have 0 to 9 characters and texts 0 to 8.
        const std::string pattern = make(static_cast<int>(random() % 10), "ab\1\1");
        const std::string text = make(static_cast<int>(random() % 9), "ab");
        int wildcards = 0;
        for (char c : pattern) {
            wildcards += c == TRANS_WILDCARD;
        }
        // Only a pattern of nine wildcards exceeds the limit, and that case has its own test
        // below.
        if (wildcards > TRANS_MAX_CAPTURES) {
            continue;
        }
        std::string expected[TRANS_MAX_CAPTURES];
        const bool want = Backtrack(pattern.c_str(), text.c_str(), expected, 0);
        const char* starts[TRANS_MAX_CAPTURES] = {};
        int lengths[TRANS_MAX_CAPTURES] = {};
        ASSERT_EQ(Trans_MatchPattern(pattern.c_str(), text.c_str(), starts, lengths, 0), want) << round;
        if (want) {
            ++matches;
            for (int i = 0; i < wildcards; ++i) {
                // Captures are a start and a length inside the text, without a terminator.
                // Comparing them checks that both matchers choose the same split, not just the
                // same verdict.
                EXPECT_EQ(std::string(starts[i], static_cast<size_t>(lengths[i])), expected[i]) << round;
            }
        }
    }
    // Captures are compared only on a match, so the test means little unless enough rounds match.
    EXPECT_GT(matches, 1000);
}

TEST(TranslateMatch, NineWildcardsNeverMatch) {
    const char* starts[TRANS_MAX_CAPTURES] = {};
    int lengths[TRANS_MAX_CAPTURES] = {};
    EXPECT_TRUE(Trans_MatchPattern("\1\1\1\1\1\1\1\1", "abc", starts, lengths, 0));
    EXPECT_FALSE(Trans_MatchPattern("\1\1\1\1\1\1\1\1\1", "abc", starts, lengths, 0));
    // The last argument is the number of captures already used: starting at 8, even a single
    // wildcard has no place left.
    EXPECT_FALSE(Trans_MatchPattern("\1", "abc", starts, lengths, 8));
}

TEST(TranslateMatch, HostilePatternStaysFast) {
    // Eight wildcards around "a" runs against 2047 "a" and a "c": the
    // backtracking form would try about 2047^7 splits.
    const std::string pattern = "\1a\1a\1a\1a\1a\1a\1a\1b";
    // The final c cannot match the pattern's b, so the matcher must rule out every split before it
    // returns false.
    const std::string text = std::string(2047, 'a') + "c";
    const char* starts[TRANS_MAX_CAPTURES] = {};
    int lengths[TRANS_MAX_CAPTURES] = {};
    EXPECT_FALSE(Trans_MatchPattern(pattern.c_str(), text.c_str(), starts, lengths, 0));
    const std::string ending = std::string(2047, 'a') + "b";
    EXPECT_TRUE(Trans_MatchPattern(pattern.c_str(), ending.c_str(), starts, lengths, 0));
    // The first seven wildcards stay empty and each following a uses up one character, so the
    // eighth takes the other 2040 before the b.
    EXPECT_EQ(lengths[7], 2047 - 7);
}

}  // namespace
