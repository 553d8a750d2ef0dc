#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "shell/flow/player_selection_start_up_data.h"
#include "shell/flow/scene.h"

namespace {

TEST(SceneNames, EverySceneTurnsIntoItsNameAndBack) {
    const struct {
        Scene scene;
        const char* name;
        int value;
    } cases[] = {{Scene::Splash, "Splash", 0},
                 {Scene::AuthScene, "AuthScene", 1},
                 {Scene::MainMenu, "MainMenu", 2},
                 {Scene::RoomSelectionScene, "RoomSelectionScene", 3},
                 {Scene::PlayerSelection, "PlayerSelection", 4},
                 {Scene::MainScene, "MainScene", 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(ToString(c.scene), c.name);
        EXPECT_EQ(ParseScene(c.name), c.scene);
        EXPECT_EQ(static_cast<int>(c.scene), c.value);
    }
}

TEST(SceneNames, ANameOutsideTheListIsAnArgumentError) {
    for (const char* bad : {"", "mainmenu", "MainMenu ", "DialogDemo", "6"})
        EXPECT_THROW(ParseScene(bad), std::invalid_argument) << '"' << bad << '"';
}

TEST(PlayerSelectionStartUpData, JoinsAnExistingRoomOnlyWhenARoomIsNamed) {
    const struct {
        const char* roomName;
        bool joins;
    } cases[] = {{"", false}, {"   ", false}, {"\t\n ", false}, {"room-7", true}, {"  a ", true}};
    for (const auto& c : cases) {
        PlayerSelectionStartUpData data;
        data.SelectedRoomName = c.roomName;
        EXPECT_EQ(data.IsJoinToExistingRoom(), c.joins) << '"' << c.roomName << '"';
    }
}

}  // namespace
