/*
 * Checks the two about commands by clearing the recorded dialog list, calling each command once
 * and reading the boxes back in call order. The plugin box must mention the import library and the
 * command that shows its licence. The second box must carry that licence text.
 */
#include <gtest/gtest.h>

#include "host/commands/core_commands.hpp"
#include "platform/dialog.hpp"

namespace tavro::host {
namespace {

TEST(AboutBoxes, ShowThePluginAndTheImportLibraryLicence) {
    // Cleared first so that boxes from earlier tests in the process do not shift the indexes
    // below.
    platform::clearShownDialogs();
    tavroAbout();
    tavroAboutAssimp();
    const auto& boxes = platform::shownDialogs();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "About TAVRO Plugin");
    EXPECT_EQ(boxes[0].icon, platform::DialogIcon::Information);
    EXPECT_NE(boxes[0].text.find("Open Asset Import Library (assimp)"), std::string::npos);
    EXPECT_NE(boxes[0].text.find("TAVRO ABOUT ASSIMP"), std::string::npos);
    EXPECT_EQ(boxes[1].caption, "Open Asset Import Library (assimp)");
    EXPECT_EQ(boxes[1].icon, platform::DialogIcon::Information);
    EXPECT_NE(boxes[1].text.find("Redistribution and use of this software in source and binary forms"),
              std::string::npos);
    EXPECT_NE(boxes[1].text.find("ASSIMP Development Team"), std::string::npos);
}

}  // namespace
}  // namespace tavro::host
