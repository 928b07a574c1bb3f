// The sample game's pack holds every model and picture the item table names:
// each item's model lying in the world, each weapon's first-person model,
// each icon, and the models and pictures of the extra assets an item
// registers. A name missing from the pack fails with the name.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "game/items/items.h"
#include "tests/support/pack_names.h"

namespace {

constexpr const char* PACK = BV_OUT_DIR "/main/pak0.pak";

bool EndsWith(const std::string& s, const char* end) {
    const std::string e(end);
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// The pack path of an icon: "/pics/x.tga" is a path from the top, a bare
// name is a picture under pics/.
std::string IconPath(const std::string& icon) {
    if (!icon.empty() && icon[0] == '/') return icon.substr(1);
    return "pics/" + icon + ".pcx";
}

TEST(ContentModels, ThePackHoldsEveryModelAndIconOfTheItemTable) {
    const std::set<std::string> pack = PackNames(PACK);
    ASSERT_FALSE(pack.empty()) << "the sample game is not built";
    int checked = 0;
    auto expect = [&](const std::string& path, const char* item, const char* what) {
        ++checked;
        EXPECT_TRUE(pack.count(path)) << item << "'s " << what << " " << path << " is not in the pack";
    };
    for (const ItemDef& item : g_items) {
        if (!item.classname) continue;
        if (item.world_model && item.world_model[0]) expect(item.world_model, item.classname, "world model");
        if (item.view_model && item.view_model[0]) expect(item.view_model, item.classname, "view model");
        if (item.icon && item.icon[0]) expect(IconPath(item.icon), item.classname, "icon");
        std::istringstream words(item.precache ? item.precache : "");
        for (std::string word; words >> word;)
            if (EndsWith(word, ".md2") || EndsWith(word, ".mdx") || EndsWith(word, ".tga") || EndsWith(word, ".pcx"))
                expect(word, item.classname, "extra asset");
    }
    EXPECT_GT(checked, 60);
}

}  // namespace
