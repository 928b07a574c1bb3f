/*
 * Each new name is appended to a list, and its handle is the address of the byte at the same index
 * in a fixed array, so a handle's distance from the array's start finds the name again.
 */
#include "support/ref_handles.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {
std::array<char, 1024> g_store;
std::vector<std::string> g_names;
}  // namespace

RefModel* FakeModelHandle(const std::string& name) {
    for (size_t i = 0; i < g_names.size(); ++i)
        if (g_names[i] == name) return reinterpret_cast<RefModel*>(&g_store[i]);
    EXPECT_LT(g_names.size(), g_store.size()) << "too many fake renderer handles";
    g_names.push_back(name);
    return reinterpret_cast<RefModel*>(&g_store[(g_names.size() - 1) % g_store.size()]);
}

std::string FakeHandleName(const void* handle) {
    if (!handle) return "none";
    return g_names[static_cast<size_t>(static_cast<const char*>(handle) - g_store.data())];
}
