# Sources compiled on their own in a unity build: they define file-local helpers or constants
# under the same names as a neighbour in their target, include system headers whose macros
# would reach their neighbours (X11's None and Status), or (the program entry) must stay out of
# the objects a program links from its library unless it asks for it.
set(emberhold_unity_alone
    app/Engine_Main.cpp
    collision/tests/Collision_PairEdgeTests.cpp
    collision/tests/Collision_SegmentCirclePairTests.cpp
    collision/tests/Collision_SegmentPairTests.cpp
    collision/tests/Collision_StaticContactTests.cpp
    framework/Marrowbeck_Layer.cpp
    framework/testing/Marrowbeck_RecordingNetworkLayer.cpp
    framework/tests/Marrowbeck_LevelSoundTests.cpp
    game/Platforms.cpp
    game/levels/Levels_ControlsOptionsAndScoreScreens.cpp
    game/levels/Levels_CreditsScreen.cpp
    game/levels/Levels_LoadingScreens.cpp
    game/levels/Levels_ResultScreens.cpp
    game/levels/Levels_StartAndMenuScreens.cpp
    game/levels/Levels_SurvivalLevel.cpp
    game/levels/Levels_TutorialLevel.cpp
    game/levels/testing/Levels_ScreenChecks.cpp
    game/tests/Game_HeroTests.cpp
    game/tests/Game_PlatformsTests.cpp
    game/tests/Game_PotionTests.cpp
    gui/Gui_Form.cpp
    gui/Gui_HUD.cpp
    gui/Gui_Label.cpp
    gui/tests/Gui_HUDGLTests.cpp
    gui/tests/Gui_TextBoxGLTests.cpp
    gui/tests/Gui_WidgetGLTests.cpp
    input/tests/Input_MouseTests.cpp
    math/tests/Math_MatrixTests.cpp
    multiplayer/tests/Marrowbeck_NetObjectTests.cpp
    network/Network_Session.cpp
    pal/PAL_NativeWindow.cpp
    pal/testing/PAL_WindowSystem.cpp
    physics/Physics_Contact.cpp
    physics/Physics_Joint.cpp
    physics/Physics_RigidBody.cpp
    renderer/tests/Renderer_StateTests.cpp
    scene/Engine_Camera.cpp
    sound/Sound_SoundSource.cpp
    sound/Sound_WavWriter.cpp
    tools/resgen/Resgen_Music.cpp
    tools/resgen/Resgen_Sounds.cpp
)
foreach(file IN LISTS emberhold_unity_alone)
    get_filename_component(folder ${PROJECT_SOURCE_DIR}/${file} DIRECTORY)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${file} DIRECTORY ${folder}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()
