// The multisample count of a new window: the variable clamped to 2..32 before
// any try, then one sample fewer while the driver offers no format.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "renderer/gl/gl_samples.h"

namespace {

TEST(GlSamples, AskedCountIsClampedBeforeTrying) {
    const struct {
        float variable;
        int asked;
    } cases[] = {{1, 1}, {0, 1}, {-8, 1}, {1.9f, 1}, {NAN, 1}, {2, 2}, {8.7f, 8}, {32, 32}, {33, 32}, {1e30f, 32}};
    for (const auto& c : cases) EXPECT_EQ(Gl_ClampSamples(c.variable), c.asked) << c.variable;
}

TEST(GlSamples, FewerSamplesAreTriedUntilTheDriverOffersOne) {
    std::vector<int> tried;
    // A driver that offers at most 4 samples.
    auto upto4 = [&](int samples) {
        tried.push_back(samples);
        return samples <= 4;
    };
    EXPECT_EQ(Gl_FirstSamples(8, upto4), 4);
    EXPECT_EQ(tried, (std::vector<int>{8, 7, 6, 5, 4}));

    // None offered: every count down to 2, then none; off asks nothing.
    tried.clear();
    EXPECT_EQ(Gl_FirstSamples(3, [&](int samples) {
                  tried.push_back(samples);
                  return false;
              }),
              0);
    EXPECT_EQ(tried, (std::vector<int>{3, 2}));
    tried.clear();
    EXPECT_EQ(Gl_FirstSamples(1, upto4), 0);
    EXPECT_TRUE(tried.empty());
}

}  // namespace
