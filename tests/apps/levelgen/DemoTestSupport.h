#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "AssetRoots.h"
#include "TempFolder.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/Preferences.h"

namespace corvalis_test {

// A test that plays shipped levels: a preference store of its own in a fresh folder, the
// shipped asset folders, and the store taken away afterwards. BASE is testing::Test or a
// testing::TestWithParam.
template <class Base = testing::Test>
class ShippedLevelTest : public Base {
protected:
    void SetUp() override {
        platform::Preferences::install(std::make_unique<platform::PreferenceStore>(folder_.path()));
        corvalis_app::setUpAssetRoots();
    }
    void TearDown() override { platform::Preferences::install(nullptr); }

    TempFolder folder_{"levelgen-shipped"};
};

} // namespace corvalis_test
