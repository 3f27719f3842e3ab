/*
 * Names the game's nineteen levels, each name's position in the array being its level index, and
 * looks an index up from a name.
 */
#pragma once
// The game's nineteen levels by index.

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr std::array<std::string_view, 19> kLevelNames = {
    "Tutorial_Level_0",       "Campaign_PartI_Level_1",   "Survival_Level_2",       "Start_Menu_Level_3",
    "Game_Mode_Level_4",      "Controls_Level_5",         "Highscore_Level_6",      "Credits_Level_7",
    "Game_Over_Level_8",      "Victory_Level_9",          "Load_CampaignI_Level10", "Stage_Clear_Level_11",
    "Campaign_PartII_Level_12", "Enter_Name_Level_13",    "Option_Menu_Level_14",   "Start_Screen_Level_15",
    "Load_CampaignII_Level_16", "Load_Survival_Level_17", "Load_Tutorial_Level_18"};

// True, with the index, for a level name (compared exactly).
inline bool FindLevelIndexByName(std::string_view name, std::uint32_t& index)
{
    // A linear search over all nineteen names. On a miss the index argument is left untouched, so
    // callers must check the result.
    for (std::size_t i = 0; i < kLevelNames.size(); ++i)
    {
        if (kLevelNames[i] == name)
        {
            index = static_cast<std::uint32_t>(i);
            return true;
        }
    }
    return false;
}
