#!/usr/bin/env bash
# Checks that another project can take this one in with add_subdirectory as README.md tells: a
# host project in build/subproject made of the README's own CMakeLists.txt and host.cpp (taken
# out of README.md, so the two cannot drift), configured where neither GoogleTest nor Google
# Benchmark may be found, built with gcc file by file and optimised as ./run.sh builds (the one build
# that compiles the engine and the game a file at a time, and with gcc; a compiler warning in the
# engine's own sources fails it), then run under Xvfb: the host's window, the game's
# application through every level beside the game's program, and the game's program itself.
# Any refused file or stand-in picture on the error stream fails the check.
#
#     scripts/subproject-check.sh [picture.png]
#
# The picture (default build/subproject/game.png) is stage one of the campaign as the game built
# inside the host draws it, read back from its window.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
host=$root/build/subproject
picture=$(realpath -m "${1:-$host/game.png}")
mkdir -p "$host/source" "$(dirname "$picture")"

# The fenced block after the README's line "<!-- host: <file> -->".
snippet() {
    awk -v mark="<!-- host: $1 -->" '
        $0 == mark { state = 1; next }
        state == 1 && /^```/ { state = 2; next }
        state == 2 && /^```/ { exit }
        state == 2 { print }' README.md
}
snippet CMakeLists.txt > "$host/source/CMakeLists.txt"
snippet host.cpp > "$host/source/host.cpp"
grep -q '^add_subdirectory(path/to/emberhold emberhold)$' "$host/source/CMakeLists.txt" ||
    { echo "README.md holds no host CMakeLists.txt taking path/to/emberhold in" >&2; exit 1; }
grep -q 'Engine::RunProgram' "$host/source/host.cpp" ||
    { echo "README.md holds no host.cpp running the engine's main loop" >&2; exit 1; }
sed -i "s|path/to/emberhold|$root|" "$host/source/CMakeLists.txt"

# The check's own program: the game's application, built inside the host and placed beside the
# game's program, where the game finds its files.
cat >> "$host/source/CMakeLists.txt" <<'CMAKE'

# Added by scripts/subproject-check.sh.
add_executable(game_frames game_frames.cpp)
target_link_libraries(game_frames PRIVATE eh_app eh_levels eh_game_program)
set_target_properties(game_frames PROPERTIES RUNTIME_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:emberhold>)
add_dependencies(game_frames emberhold)
CMAKE
cat > "$host/source/game_frames.cpp" <<'CPP'
// The game's application as its program makes it, run from the game's folder for a few frames
// on each level in turn; the last frame on stage one of the campaign is saved as a picture,
// read back before it is presented.
//
//     game_frames <picture.png>

#include "app/Engine_Main.h"
#include "app/GameProgram.h"
#include "game/MyGame.h"
#include "game/levels/MyLevelFactory.h"
#include "pal/PAL_Paths.h"
#include "tools/demo/Tools_DemoSupport.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace
{

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kFramesEachLevel = 45;
std::string g_picture;

class FramesGame : public MyGame
{
public:
    FramesGame(Marrowbeck::LevelFactory* factory, const Engine::RenderingSettings& settings)
        : MyGame(factory, settings, 0)
    {
    }
    std::size_t GetSize() const override { return sizeof(FramesGame); }

    void EndFrame() override
    {
        if (!GetRenderer())
            throw std::runtime_error("no window (is there a display?)");
        if (++frame == kFramesEachLevel)
        {
            if (level == MyGame::kCampaignPartILevel)
            {
                if (GetCurrentLevelIndexValue() != level)
                    throw std::runtime_error("stage one of the campaign did not start");
                Tools::SaveBackBuffer(GetRenderer().Get(), kWidth, kHeight, g_picture);
            }
            frame = 0;
            if (++level < MyGame::kLevelCount)
                GoToLevelByIndex(level);
            else
                Exit();
        }
        MyGame::EndFrame();
    }

private:
    int frame = 0;
    std::uint32_t level = 0;
};

} // namespace

Engine::ApplicationHandle CreateApplication(const char* commandLine)
{
    g_picture = commandLine;
    if (g_picture.empty())
        throw std::runtime_error("usage: game_frames <picture.png>");
    PrepareGameProgram();
    Engine::RenderingSettings settings(kWidth, kHeight);
    settings.fullScreen = false;
    settings.verticalSync = false;
    Marrowbeck::LevelFactoryHandle factory(new MyLevelFactory());
    return Engine::ApplicationHandle(new FramesGame(factory.Get(), settings));
}

int main(int argc, char** argv)
{
    // As the game's program does: its own folder is the working directory.
    if (!PAL::SetWorkingDirectory(PAL::GetExecutableDirectory()))
    {
        std::fprintf(stderr, "game_frames: cannot enter the program's folder\n");
        return 1;
    }
    return Engine::RunProgram(argc, argv);
}
CPP

# Configured as a host configures it, leaving the engine's test options alone, and built as
# ./run.sh builds the game (gcc, Release), where gcc's optimiser finds warnings the sanitizer
# builds do not: a warning in the engine's own sources fails the check.
# A REQUIRED find of either test package fails where it is disabled: neither is asked for.
rm -f "$host/build/CMakeCache.txt"
CC=gcc CXX=g++ cmake -S "$host/source" -B "$host/build" -G Ninja --no-warn-unused-cli \
    -DCMAKE_BUILD_TYPE=Release -DEMBERHOLD_WERROR=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
! grep -Eq '^EMBERHOLD_(TESTS|BENCHMARKS):BOOL=ON' "$host/build/CMakeCache.txt" ||
    { echo "a host gets the engine's tests or benchmarks" >&2; exit 1; }
# Every engine library (the test-support ones included, which the tools link), the game and the
# two host programs: nothing else, so the one file-by-file build stays short.
libraries=$(ninja -C "$host/build" -t targets all | sed -n 's/^\(eh_[a-z0-9_]*\): phony$/\1/p' | sort -u)
started=$SECONDS
cmake --build "$host/build" -j "$(nproc)" --target host emberhold game_frames $libraries >"$host/build.log" 2>&1 ||
    { tail -n 200 "$host/build.log" >&2; echo "Subproject check: the gcc Release build failed (above)" >&2; exit 1; }
echo "Subproject check: built in $((SECONDS - started)) s"
game_folder=$host/build/emberhold
[ -x "$game_folder/emberhold" ] || { echo "the game's program is not in the engine's binary folder" >&2; exit 1; }
[ -d "$game_folder/Resources" ] && [ -f "$game_folder/Saves/highscores.txt" ] ||
    { echo "Resources/ and Saves/ are not beside the game's program in $game_folder" >&2; exit 1; }

export ALSOFT_DRIVERS=null EMBERHOLD_NO_MESSAGE_BOXES=1
log=$host/run.log
# A refused file ("Refused picture ...: ...; the grey stand-in is used"), a message box, a
# script or level error: anything the engine reports there is a fault of the build's layout.
# run <name> <status it must end with> <command...>
run() {
    local name=$1 expected=$2 status=0
    shift 2
    "$root/scripts/with-display.sh" "$@" 2>"$log" || status=$?
    if [ "$status" -ne "$expected" ] || [ -s "$log" ]; then
        echo "Subproject check: $name ended with status $status, its error stream:" >&2
        head -n 40 "$log" >&2
        exit 1
    fi
}
run host 0 "$host/build/host"
rm -f "$picture"
run game_frames 0 "$game_folder/game_frames" "$picture"
[ -s "$picture" ] || { echo "game_frames saved no picture" >&2; exit 1; }
# The program itself, started from elsewhere as a player may: still running when timeout stops
# it (status 124; the engine leaves signals their default action), having reported nothing.
(cd / && run emberhold 124 timeout -k 10 20 "$game_folder/emberhold")
echo "Subproject check: the README's host built with gcc file by file and opened its window; the game" \
    "built inside it ran every level from its own folder with no refused file ($picture)"
