// The sample game carries a recording for every voice line and a caption
// entry for every line's words. A missing one fails with the line.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "game/base/voice_tables.h"
#include "support/game_fixture.h"
#include "tests/support/pack_names.h"

namespace {

constexpr const char* PACK = BV_OUT_DIR "/main/pak0.pak";

// The registry as the started game holds it (the story tables come from the
// episodes at game start).
class VoiceContent : public GameTest {};

TEST_F(VoiceContent, EveryLineHasItsRecordingInThePackAndACaption) {
    const std::set<std::string> pack = PackNames(PACK);
    ASSERT_FALSE(pack.empty()) << PACK << " is missing or not a pack";

    std::ifstream in(BV_CONTENT_DIR "/main/captions.txt");
    ASSERT_TRUE(in) << "no captions file";
    std::set<std::string> captioned;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("EN: ", 0) == 0) {
            captioned.insert(line.substr(4));
        }
    }

    for (const VoiceTable& table : Voice_Tables()) {
        for (int i = 0; i < table.count; ++i) {
            const VoiceLine& line = table.lines[i];
            const std::string at = std::string(table.name) + "[" + std::to_string(i) + "]";
            ASSERT_NE(line.sound, nullptr) << at;
            for (const std::string& path : SoundPackPaths(line.sound)) {
                EXPECT_TRUE(pack.count(path)) << at << " names " << path << ", which the pack lacks";
            }
            EXPECT_TRUE(captioned.count(line.text)) << at << " \"" << line.text << "\" has no caption entry";
        }
    }
}

}  // namespace
