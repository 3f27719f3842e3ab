// Generated from the collision actor catalogue by a one-off transcription; edit the data, not
// the layout. Each animation, shape list and frame list is held once and shared by every actor
// that has the same data; the builder makes each actor's objects afresh.

#include "game/levels/Levels_CollisionActors.h"

namespace Levels
{
namespace
{
// clang-format off
constexpr ActorFrame kActor0Animation0[] = {
    {{50, -400, 400, -50}, {}, {}}};
// Holds the collision shapes for 101 actors as compile-time tables and hands them out through
// GetCollisionActorData. Each actor is an array of animations, each animation is an array of
// frames, and each frame pairs a four-number box with an optional segment list and an optional
// circle list; a {} in either list slot gives that frame none of that shape. An array must be
// declared above every actor that reuses it, so shared arrays sit at their first owner and later
// actors point back at them. Nothing is computed at run time: the one function returns a span over
// kActors, whose position N holds kActorN.
constexpr ActorAnimation kActor0[] = {kActor0Animation0};
// Besides kActor1, the actors kActor91, kActor92 and kActor93 point at this same frame array. An
// edit here changes all four of them, so to change only one actor, give it its own array first and
// point that actor at the copy.
constexpr ActorFrame kActor1Animation0[] = {
    {{100, -100, 100, -100}, {}, {}}};
constexpr ActorAnimation kActor1[] = {kActor1Animation0};
// kActor81 also points at this frame array, so any change to its box reaches both kActor2 and
// kActor81.
constexpr ActorFrame kActor2Animation0[] = {
    {{32, -32, 32, -32}, {}, {}}};
constexpr ActorAnimation kActor2[] = {kActor2Animation0};
// This is the most widely shared single-frame array after kActor10Animation0. kActor3, kActor28 to
// kActor33 and kActor74 all use it, which makes eight actors that change together.
constexpr ActorFrame kActor3Animation0[] = {
    {{40, -40, 40, -40}, {}, {}}};
constexpr ActorAnimation kActor3[] = {kActor3Animation0};
// kActor9 reuses this array instead of declaring its own, so kActor4 and kActor9 always have the
// same box.
constexpr ActorFrame kActor4Animation0[] = {
    {{47, -160, 160, -47}, {}, {}}};
constexpr ActorAnimation kActor4[] = {kActor4Animation0};
// Both frames hold the same box and no shapes. Frames are written out one by one even when they
// are identical, so the array length stays equal to the animation's frame count, here 2.
constexpr ActorFrame kActor5Animation0[] = {
    {{7, -7, 7, -7}, {}, {}},
    {{7, -7, 7, -7}, {}, {}}};
constexpr ActorAnimation kActor5[] = {kActor5Animation0};
constexpr ActorFrame kActor6Animation0[] = {
    {{31, -54, 54, -31}, {}, {}}};
constexpr ActorAnimation kActor6[] = {kActor6Animation0};
// The box matches the one frame of kActor8Animation0 below, but the two arrays cannot be merged
// because this one has six frames and that one has one. The length of a frame array is part of the
// data, not only its contents.
constexpr ActorFrame kActor7Animation0[] = {
    {{7, -47, 47, -7}, {}, {}},
    {{7, -47, 47, -7}, {}, {}},
    {{7, -47, 47, -7}, {}, {}},
    {{7, -47, 47, -7}, {}, {}},
    {{7, -47, 47, -7}, {}, {}},
    {{7, -47, 47, -7}, {}, {}}};
constexpr ActorAnimation kActor7[] = {kActor7Animation0};
constexpr ActorFrame kActor8Animation0[] = {
    {{7, -47, 47, -7}, {}, {}}};
constexpr ActorAnimation kActor8[] = {kActor8Animation0};
// No new frames are declared here; kActor9 points back at kActor4Animation0, which keeps the
// declare-before-use order described in the overview.
constexpr ActorAnimation kActor9[] = {kActor4Animation0};
// This single frame is shared by more actors than any other array: kActor10 to kActor17, kActor35
// to kActor46, kActor54, kActor55, kActor57, kActor68 (twice), kActor70 and kActor82 to kActor86.
// Changing this box changes every one of them at once.
constexpr ActorFrame kActor10Animation0[] = {
    {{300, -400, 400, -300}, {}, {}}};
constexpr ActorAnimation kActor10[] = {kActor10Animation0};
constexpr ActorAnimation kActor11[] = {kActor10Animation0};
constexpr ActorAnimation kActor12[] = {kActor10Animation0};
constexpr ActorAnimation kActor13[] = {kActor10Animation0};
constexpr ActorAnimation kActor14[] = {kActor10Animation0};
constexpr ActorAnimation kActor15[] = {kActor10Animation0};
constexpr ActorAnimation kActor16[] = {kActor10Animation0};
constexpr ActorAnimation kActor17[] = {kActor10Animation0};
// This one circle appears in every frame of every kActor18 animation. Frames that use it alone
// point at this array, and every other kActor18 circle list repeats the same entry as its first
// element. An edit to this entry must therefore also be made at the head of each of those
// per-frame lists, or the lists will drift apart.
constexpr ActorCircle kActor18Animation0Frame0Circles[] = {{{0, -50}, 20, 0}};
constexpr ActorFrame kActor18Animation0[] = {
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles}};
// The six frames differ from Animation0 only in the middle pair of the box, 110 instead of 150.
// They keep the shared circle list, so only the box changes between these animations.
constexpr ActorFrame kActor18Animation1[] = {
    {{150, -110, 110, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -110, 110, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -110, 110, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -110, 110, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -110, 110, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -110, 110, -150}, {}, kActor18Animation0Frame0Circles}};
constexpr ActorFrame kActor18Animation2[] = {
    {{150, -120, 120, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -120, 120, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -120, 120, -150}, {}, kActor18Animation0Frame0Circles}};
// Each list is named after the first frame of Animation3 that uses it. The circles added after the
// shared first entry all carry 11 in their last slot, while the shared entry carries 0. Frame2
// holds 8 circles and Frame3 holds 5, so list lengths vary from frame to frame.
constexpr ActorCircle kActor18Animation3Frame2Circles[] = {{{0, -50}, 20, 0}, {{67, 37}, 20, 11}, {{87, 29}, 20, 11}, {{101, 18}, 20, 11}, {{121, -2}, 20, 11}, {{123, -22}, 20, 11}, {{117, -38}, 20, 11}, {{93, -45}, 20, 11}};
constexpr ActorCircle kActor18Animation3Frame3Circles[] = {{{0, -50}, 20, 0}, {{125, -16}, 23, 11}, {{115, -31}, 23, 11}, {{92, -38}, 25, 11}, {{68, -43}, 25, 11}};
constexpr ActorCircle kActor18Animation3Frame6Circles[] = {{{0, -50}, 20, 0}, {{66, -9}, 20, 11}, {{51, -25}, 20, 11}, {{26, -35}, 20, 11}, {{-1, -41}, 20, 11}, {{-24, -44}, 20, 11}, {{-48, -46}, 20, 11}};
constexpr ActorCircle kActor18Animation3Frame7Circles[] = {{{0, -50}, 20, 0}, {{70, -8}, 20, 11}, {{55, -24}, 20, 11}, {{33, -35}, 20, 11}, {{8, -44}, 20, 11}, {{-22, -45}, 20, 11}, {{-48, -46}, 20, 11}};
constexpr ActorCircle kActor18Animation3Frame11Circles[] = {{{0, -50}, 20, 0}, {{74, -31}, 20, 11}, {{80, -10}, 20, 11}, {{57, 2}, 20, 11}, {{31, 7}, 20, 11}, {{3, 11}, 20, 11}};
constexpr ActorCircle kActor18Animation3Frame12Circles[] = {{{0, -50}, 20, 0}, {{72, -32}, 20, 11}, {{78, -11}, 20, 11}, {{54, 2}, 20, 11}, {{26, 9}, 20, 11}, {{-3, 12}, 20, 11}};
// This animation has 18 frames. Only frames 2, 3, 6, 7, 11 and 12 point at their own lists; the
// other twelve point at the shared single-circle list. Moving a frame within this array means
// moving the matching named list too, or the names will no longer match the frame positions.
constexpr ActorFrame kActor18Animation3[] = {
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation3Frame2Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation3Frame3Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation3Frame6Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation3Frame7Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation3Frame11Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation3Frame12Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles}};
// These segment lists feed frames 0 to 10 of Animation4 in order. The last slot is 14 throughout,
// except for the second triangle of Frame6 and of Frame9, whose three segments carry 0. Most
// groups close on themselves; for example, the first three segments of Frame0 join (30, -4), (-20,
// -66) and (-138, 48).
constexpr ActorSegment kActor18Animation4Frame0Segments[] = {{{30, -4}, {-20, -66}, 14}, {{-138, 48}, {30, -4}, 14}, {{-20, -66}, {-138, 48}, 14}, {{-96, 22}, {-27, -46}, 14}, {{-27, -46}, {0, -10}, 14}, {{0, -10}, {-96, 22}, 14}, {{-9, -69}, {34, -7}, 14}, {{34, -7}, {66, 12}, 14}, {{66, 12}, {90, -63}, 14}, {{90, -63}, {-9, -69}, 14}};
constexpr ActorSegment kActor18Animation4Frame1Segments[] = {{{28, -2}, {52, -63}, 14}, {{-20, -59}, {52, -63}, 14}, {{28, -2}, {-20, -59}, 14}, {{34, 3}, {49, 31}, 14}, {{49, 31}, {119, -21}, 14}, {{119, -21}, {66, -58}, 14}, {{66, -58}, {34, 3}, 14}};
constexpr ActorSegment kActor18Animation4Frame2Segments[] = {{{4, 29}, {82, -13}, 14}, {{82, -13}, {-46, -69}, 14}, {{4, 29}, {-46, -69}, 14}};
constexpr ActorSegment kActor18Animation4Frame3Segments[] = {{{-22, 14}, {57, 107}, 14}, {{57, 107}, {88, -65}, 14}, {{-22, 14}, {88, -65}, 14}, {{9, 11}, {69, -38}, 14}, {{69, -38}, {53, 76}, 14}, {{53, 76}, {9, 11}, 14}, {{-24, 17}, {53, 109}, 14}, {{-39, 142}, {53, 109}, 14}, {{-118, 140}, {-39, 142}, 14}, {{-24, 17}, {-118, 140}, 14}, {{-24, 37}, {31, 96}, 14}, {{-32, 127}, {31, 96}, 14}, {{-87, 124}, {-32, 127}, 14}, {{-24, 37}, {-87, 124}, 14}};
constexpr ActorSegment kActor18Animation4Frame4Segments[] = {{{-13, 26}, {139, 72}, 14}, {{-27, 143}, {139, 72}, 14}, {{-112, 136}, {-27, 143}, 14}, {{-13, 26}, {-112, 136}, 14}, {{-80, 120}, {-4, 41}, 14}, {{-4, 41}, {88, 72}, 14}, {{88, 72}, {-22, 129}, 14}, {{-22, 129}, {-80, 120}, 14}};
constexpr ActorSegment kActor18Animation4Frame5Segments[] = {{{-10, 22}, {-107, 16}, 14}, {{-107, 16}, {-4, 69}, 14}, {{-4, 69}, {-10, 22}, 14}};
constexpr ActorSegment kActor18Animation4Frame6Segments[] = {{{30, -4}, {-22, -64}, 14}, {{-138, 48}, {30, -4}, 14}, {{-22, -64}, {-138, 48}, 14}, {{-34, -41}, {-1, -9}, 0}, {{-1, -9}, {-87, 18}, 0}, {{-87, 18}, {-34, -41}, 0}, {{36, -8}, {73, 7}, 14}, {{73, 7}, {81, -62}, 14}, {{81, -62}, {-5, -68}, 14}, {{-5, -68}, {36, -8}, 14}};
constexpr ActorSegment kActor18Animation4Frame7Segments[] = {{{28, -2}, {52, -63}, 14}, {{-20, -59}, {52, -63}, 14}, {{28, -2}, {-20, -59}, 14}, {{32, 1}, {48, 26}, 14}, {{48, 26}, {114, -33}, 14}, {{111, -34}, {61, -63}, 14}, {{61, -63}, {32, 1}, 14}};
constexpr ActorSegment kActor18Animation4Frame8Segments[] = {{{4, 29}, {82, -13}, 14}, {{82, -13}, {-44, -67}, 14}, {{4, 29}, {-44, -67}, 14}};
constexpr ActorSegment kActor18Animation4Frame9Segments[] = {{{-22, 14}, {57, 107}, 14}, {{57, 107}, {87, -61}, 14}, {{-22, 14}, {87, -61}, 14}, {{10, 10}, {64, -36}, 0}, {{64, -36}, {53, 66}, 0}, {{53, 66}, {10, 10}, 0}, {{-25, 18}, {51, 108}, 14}, {{-44, 139}, {51, 108}, 14}, {{-119, 138}, {-44, 139}, 14}, {{-25, 18}, {-119, 138}, 14}, {{-25, 41}, {24, 97}, 14}, {{-39, 124}, {24, 97}, 14}, {{-88, 120}, {-39, 124}, 14}, {{-25, 41}, {-88, 120}, 14}};
constexpr ActorSegment kActor18Animation4Frame10Segments[] = {{{139, 72}, {-13, 26}, 14}, {{-27, 143}, {139, 72}, 14}, {{-112, 136}, {-27, 143}, 14}, {{-13, 26}, {-112, 136}, 14}, {{-72, 115}, {-2, 50}, 14}, {{-2, 50}, {63, 76}, 14}, {{63, 76}, {-6, 120}, 14}, {{-6, 120}, {-72, 115}, 14}};
// This animation has 14 frames. The first 11 take Frame0 to Frame10 segments in order, the last
// three carry only the shared circle, and every frame also keeps that circle alongside its
// segments. kActor72 points at this same array.
constexpr ActorFrame kActor18Animation4[] = {
    {{150, -150, 150, -150}, kActor18Animation4Frame0Segments, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, kActor18Animation4Frame1Segments, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, kActor18Animation4Frame2Segments, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, kActor18Animation4Frame3Segments, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, kActor18Animation4Frame4Segments, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, kActor18Animation4Frame5Segments, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, kActor18Animation4Frame6Segments, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, kActor18Animation4Frame7Segments, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, kActor18Animation4Frame8Segments, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, kActor18Animation4Frame9Segments, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, kActor18Animation4Frame10Segments, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles}};
// Every segment in Animation5 carries 13 in its last slot. Frames 0 to 2 each hold just two
// vertical segments, with the same x at both ends; for example, Frame0 has one at x = -73 and one
// at x = 22. Later frames switch to larger closed outlines.
constexpr ActorSegment kActor18Animation5Frame0Segments[] = {{{-73, -69}, {-73, 0}, 13}, {{22, -1}, {22, -70}, 13}};
constexpr ActorSegment kActor18Animation5Frame1Segments[] = {{{-67, -69}, {-67, 0}, 13}, {{22, 2}, {22, -67}, 13}};
constexpr ActorSegment kActor18Animation5Frame2Segments[] = {{{-85, -68}, {-85, 9}, 13}, {{23, 10}, {23, -67}, 13}};
constexpr ActorSegment kActor18Animation5Frame3Segments[] = {{{-105, 0}, {-10, -6}, 13}, {{-250, -72}, {-105, 0}, 13}, {{-150, -78}, {-250, -72}, 13}, {{-10, -6}, {-150, -78}, 13}, {{-105, -14}, {-70, -25}, 13}, {{-197, -57}, {-105, -14}, 13}, {{-151, -65}, {-197, -57}, 13}, {{-70, -25}, {-151, -64}, 13}, {{-158, -49}, {-112, -26}, 13}, {{-112, -26}, {-112, -39}, 13}, {{-112, -39}, {-151, -54}, 13}, {{-151, -54}, {-158, -49}, 13}};
constexpr ActorSegment kActor18Animation5Frame4Segments[] = {{{-59, 75}, {5, -1}, 13}, {{-205, 125}, {-59, 75}, 13}, {{-93, -20}, {-205, 125}, 13}, {{5, -1}, {-93, -20}, 13}, {{-83, 4}, {-150, 85}, 13}, {{-41, 24}, {-83, 4}, 13}, {{-78, 62}, {-41, 24}, 13}, {{-150, 85}, {-78, 62}, 13}};
constexpr ActorSegment kActor18Animation5Frame5Segments[] = {{{95, 54}, {44, -28}, 13}, {{83, 95}, {95, 54}, 13}, {{-46, 150}, {83, 95}, 13}, {{44, -28}, {-46, 150}, 13}, {{44, 21}, {-6, 105}, 13}, {{73, 75}, {45, 22}, 13}, {{-6, 105}, {73, 75}, 13}, {{19, 79}, {41, 49}, 13}, {{51, 67}, {19, 79}, 13}, {{39, 49}, {51, 67}, 13}};
constexpr ActorSegment kActor18Animation5Frame6Segments[] = {{{37, -72}, {133, -68}, 13}, {{153, -45}, {133, -68}, 13}, {{78, 147}, {153, -45}, 13}, {{37, -72}, {78, 147}, 13}, {{126, -45}, {59, -48}, 13}, {{89, 82}, {126, -45}, 13}, {{59, -48}, {89, 82}, 13}, {{78, -19}, {86, 23}, 13}, {{86, 23}, {102, -29}, 13}, {{102, -29}, {76, -20}, 13}};
constexpr ActorSegment kActor18Animation5Frame7Segments[] = {{{38, -74}, {151, -65}, 13}, {{274, 91}, {151, -65}, 13}, {{86, 2}, {274, 91}, 13}, {{38, -74}, {86, 2}, 13}, {{145, -45}, {79, -57}, 13}, {{221, 43}, {145, -45}, 13}, {{104, -8}, {221, 43}, 13}, {{79, -57}, {104, -8}, 13}, {{111, -17}, {167, 6}, 13}, {{167, 6}, {136, -37}, 13}, {{136, -37}, {109, -19}, 13}};
// The box's middle pair widens to 280, and Frame7's segments reach x = 274. The first eight frames
// take Frame0 to Frame7 segments in order, and the ninth frame has the shared circle only.
// kActor73 points at this array.
constexpr ActorFrame kActor18Animation5[] = {
    {{150, -280, 280, -150}, kActor18Animation5Frame0Segments, kActor18Animation0Frame0Circles},
    {{150, -280, 280, -150}, kActor18Animation5Frame1Segments, kActor18Animation0Frame0Circles},
    {{150, -280, 280, -150}, kActor18Animation5Frame2Segments, kActor18Animation0Frame0Circles},
    {{150, -280, 280, -150}, kActor18Animation5Frame3Segments, kActor18Animation0Frame0Circles},
    {{150, -280, 280, -150}, kActor18Animation5Frame4Segments, kActor18Animation0Frame0Circles},
    {{150, -280, 280, -150}, kActor18Animation5Frame5Segments, kActor18Animation0Frame0Circles},
    {{150, -280, 280, -150}, kActor18Animation5Frame6Segments, kActor18Animation0Frame0Circles},
    {{150, -280, 280, -150}, kActor18Animation5Frame7Segments, kActor18Animation0Frame0Circles},
    {{150, -280, 280, -150}, {}, kActor18Animation0Frame0Circles}};
// In Animation6, every circle after the shared first entry carries 15 in its last slot. The lists
// grow from 3 entries in Frame0 to 14 in Frame18 and Frame19, so frame data here is far from
// uniform in size.
constexpr ActorCircle kActor18Animation6Frame0Circles[] = {{{0, -50}, 20, 0}, {{-76, -48}, 24, 15}, {{36, -51}, 14, 15}};
constexpr ActorCircle kActor18Animation6Frame1Circles[] = {{{0, -50}, 20, 0}, {{-106, -26}, 17, 15}, {{-61, -15}, 27, 15}, {{37, -47}, 15, 15}, {{-42, -50}, 13, 15}};
constexpr ActorCircle kActor18Animation6Frame2Circles[] = {{{0, -50}, 20, 0}, {{-108, -25}, 21, 15}, {{-55, -13}, 32, 15}, {{36, -46}, 14, 15}, {{-36, -55}, 13, 15}};
constexpr ActorCircle kActor18Animation6Frame3Circles[] = {{{0, -50}, 20, 0}, {{-105, -22}, 20, 15}, {{-59, -16}, 25, 15}, {{33, -46}, 12, 15}, {{-38, -52}, 15, 15}};
constexpr ActorCircle kActor18Animation6Frame4Circles[] = {{{0, -50}, 20, 0}, {{-45, -11}, 24, 15}, {{-92, -4}, 15, 15}, {{37, -48}, 15, 15}, {{-37, -53}, 14, 15}};
constexpr ActorCircle kActor18Animation6Frame5Circles[] = {{{0, -50}, 20, 0}, {{41, -5}, 24, 15}, {{71, 35}, 24, 15}, {{38, -50}, 16, 15}, {{-39, -52}, 17, 15}};
constexpr ActorCircle kActor18Animation6Frame6Circles[] = {{{0, -50}, 20, 0}, {{38, -52}, 15, 15}, {{-37, -52}, 14, 15}};
constexpr ActorCircle kActor18Animation6Frame7Circles[] = {{{0, -50}, 20, 0}, {{-46, -16}, 55, 15}, {{37, -55}, 14, 15}};
constexpr ActorCircle kActor18Animation6Frame8Circles[] = {{{0, -50}, 20, 0}, {{-55, -22}, 50, 15}, {{-79, 62}, 45, 15}, {{38, -54}, 15, 15}};
constexpr ActorCircle kActor18Animation6Frame9Circles[] = {{{0, -50}, 20, 0}, {{-51, -16}, 55, 15}, {{-58, 76}, 45, 15}, {{37, -57}, 15, 15}};
constexpr ActorCircle kActor18Animation6Frame10Circles[] = {{{0, -50}, 20, 0}, {{-58, -17}, 55, 15}, {{-62, 71}, 50, 15}, {{36, -54}, 13, 15}};
constexpr ActorCircle kActor18Animation6Frame11Circles[] = {{{0, -50}, 20, 0}, {{-57, -21}, 45, 15}, {{-69, 57}, 45, 15}, {{-20, 104}, 45, 15}, {{37, -55}, 15, 15}};
constexpr ActorCircle kActor18Animation6Frame12Circles[] = {{{0, -50}, 20, 0}, {{-56, -15}, 45, 15}, {{-63, 63}, 45, 15}, {{-23, 91}, 45, 15}, {{38, -53}, 14, 15}};
constexpr ActorCircle kActor18Animation6Frame13Circles[] = {{{0, -50}, 20, 0}, {{-56, -8}, 45, 15}, {{-58, 69}, 45, 15}, {{-21, 99}, 45, 15}, {{24, 67}, 45, 15}, {{38, -53}, 14, 15}};
constexpr ActorCircle kActor18Animation6Frame14Circles[] = {{{0, -50}, 20, 0}, {{-67, -5}, 45, 15}, {{-57, 79}, 45, 15}, {{20, 66}, 45, 15}, {{57, 21}, 45, 15}, {{-14, 118}, 19, 15}, {{38, -57}, 16, 15}};
constexpr ActorCircle kActor18Animation6Frame15Circles[] = {{{0, -50}, 20, 0}, {{-58, -10}, 50, 15}, {{-61, 66}, 45, 15}, {{11, 64}, 45, 15}, {{65, 20}, 45, 15}, {{144, 18}, 45, 15}, {{150, -22}, 50, 15}, {{-27, 107}, 17, 15}, {{80, -34}, 17, 15}};
constexpr ActorCircle kActor18Animation6Frame16Circles[] = {{{0, -50}, 20, 0}, {{-53, -20}, 35, 15}, {{-75, 35}, 35, 15}, {{-56, 92}, 35, 15}, {{6, 80}, 35, 15}, {{51, 37}, 35, 15}, {{82, -21}, 35, 15}, {{156, -22}, 45, 15}, {{118, 35}, 35, 15}, {{189, 31}, 35, 15}, {{267, 28}, 45, 15}, {{-22, 115}, 14, 15}};
constexpr ActorCircle kActor18Animation6Frame17Circles[] = {{{0, -50}, 20, 0}, {{-57, -33}, 35, 15}, {{-77, 28}, 35, 15}, {{-61, 90}, 35, 15}, {{-2, 81}, 35, 15}, {{46, 41}, 35, 15}, {{114, 30}, 35, 15}, {{181, 20}, 35, 15}, {{72, -17}, 35, 15}, {{138, -34}, 35, 15}, {{265, 30}, 45, 15}, {{207, -42}, 45, 15}, {{-29, 116}, 12, 15}};
constexpr ActorCircle kActor18Animation6Frame18Circles[] = {{{0, -50}, 20, 0}, {{-56, -34}, 35, 15}, {{-80, 26}, 35, 15}, {{-65, 87}, 35, 15}, {{-10, 87}, 35, 15}, {{36, 46}, 35, 15}, {{95, 36}, 35, 15}, {{155, 27}, 35, 15}, {{219, 24}, 35, 15}, {{275, 32}, 45, 15}, {{60, -8}, 35, 15}, {{118, -31}, 35, 15}, {{169, -31}, 35, 15}, {{217, -24}, 45, 15}};
constexpr ActorCircle kActor18Animation6Frame19Circles[] = {{{0, -50}, 20, 0}, {{-54, -38}, 35, 15}, {{-81, 25}, 35, 15}, {{-71, 84}, 35, 15}, {{-9, 89}, 35, 15}, {{32, 49}, 35, 15}, {{93, 32}, 35, 15}, {{158, 26}, 35, 15}, {{224, 24}, 35, 15}, {{275, 34}, 45, 15}, {{51, -1}, 35, 15}, {{105, -33}, 35, 15}, {{164, -29}, 35, 15}, {{219, -22}, 45, 15}};
// This animation has 21 frames. Frames 0 to 19 take the per-frame lists in order, and frame 20
// falls back to the shared single circle. The box's middle pair is 320, and circle centres reach x
// = 275 in Frame18 and Frame19. kActor76 points at this array.
constexpr ActorFrame kActor18Animation6[] = {
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame0Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame1Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame2Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame3Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame4Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame5Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame6Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame7Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame8Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame9Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame10Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame11Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame12Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame13Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame14Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame15Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame16Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame17Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame18Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation6Frame19Circles},
    {{150, -320, 320, -150}, {}, kActor18Animation0Frame0Circles}};
// Every frame here repeats Animation0's only frame, but this animation needs its own array because
// it has 8 frames, not 1.
constexpr ActorFrame kActor18Animation7[] = {
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles}};
// Like Animation7, this repeats Animation0's frame, here 14 times. It is kept separate from
// Animation7 because the two lengths differ.
constexpr ActorFrame kActor18Animation8[] = {
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles},
    {{150, -150, 150, -150}, {}, kActor18Animation0Frame0Circles}};
// Index order matters: the animation at position i of kActor18 is kActor18Animation<i>, from 0 to
// 8. kActor71 to kActor77 each reuse one of these: 71 uses 3, 72 uses 4, 73 uses 5, 75 uses 1, 76
// uses 6 and 77 uses 2. kActor74 instead uses kActor3Animation0.
constexpr ActorAnimation kActor18[] = {kActor18Animation0, kActor18Animation1, kActor18Animation2, kActor18Animation3, kActor18Animation4, kActor18Animation5, kActor18Animation6, kActor18Animation7, kActor18Animation8};
// Frame1's list repeats Frame0's circle and adds a second one at (-15, 30). Because a frame points
// at a whole list, frame 1 needs its own copy and cannot extend Frame0's list.
constexpr ActorCircle kActor19Animation0Frame0Circles[] = {{{-12, -2}, 21, 0}};
constexpr ActorCircle kActor19Animation0Frame1Circles[] = {{{-12, -2}, 21, 0}, {{-15, 30}, 10, 0}};
constexpr ActorFrame kActor19Animation0[] = {
    {{42, -42, 42, -42}, {}, kActor19Animation0Frame0Circles},
    {{42, -42, 42, -42}, {}, kActor19Animation0Frame1Circles}};
// These eight frames carry the box alone, with no segments or circles.
constexpr ActorFrame kActor19Animation1[] = {
    {{42, -42, 42, -42}, {}, {}},
    {{42, -42, 42, -42}, {}, {}},
    {{42, -42, 42, -42}, {}, {}},
    {{42, -42, 42, -42}, {}, {}},
    {{42, -42, 42, -42}, {}, {}},
    {{42, -42, 42, -42}, {}, {}},
    {{42, -42, 42, -42}, {}, {}},
    {{42, -42, 42, -42}, {}, {}}};
// kActor69 reuses only Animation0, so it has one animation, while kActor19 has two.
constexpr ActorAnimation kActor19[] = {kActor19Animation0, kActor19Animation1};
// This list holds two horizontal segments, at y = 59 and y = 55. The list for Animation1 below
// differs in its second segment (y = 56, x from -210 to 196), which is why the two are declared
// apart.
constexpr ActorSegment kActor20Animation0Frame0Segments[] = {{{-211, 59}, {199, 59}, 0}, {{-211, 55}, {198, 55}, 0}};
constexpr ActorFrame kActor20Animation0[] = {
    {{70, -215, 215, -70}, kActor20Animation0Frame0Segments, {}},
    {{70, -215, 215, -70}, kActor20Animation0Frame0Segments, {}}};
constexpr ActorSegment kActor20Animation1Frame0Segments[] = {{{-211, 59}, {199, 59}, 0}, {{-210, 56}, {196, 56}, 0}};
constexpr ActorFrame kActor20Animation1[] = {
    {{70, -215, 215, -70}, kActor20Animation1Frame0Segments, {}},
    {{70, -215, 215, -70}, kActor20Animation1Frame0Segments, {}},
    {{70, -215, 215, -70}, kActor20Animation1Frame0Segments, {}},
    {{70, -215, 215, -70}, kActor20Animation1Frame0Segments, {}},
    {{70, -215, 215, -70}, kActor20Animation1Frame0Segments, {}},
    {{70, -215, 215, -70}, kActor20Animation1Frame0Segments, {}}};
// This one-frame animation shares Animation1's segment list rather than declaring its own.
constexpr ActorFrame kActor20Animation2[] = {
    {{70, -215, 215, -70}, kActor20Animation1Frame0Segments, {}}};
constexpr ActorAnimation kActor20[] = {kActor20Animation0, kActor20Animation1, kActor20Animation2};
// The box equals the one in kActor22Animation0, but this array has two frames, so it cannot be
// shared with that one-frame array.
constexpr ActorFrame kActor21Animation0[] = {
    {{64, -64, 64, -64}, {}, {}},
    {{64, -64, 64, -64}, {}, {}}};
constexpr ActorAnimation kActor21[] = {kActor21Animation0};
// kActor52 points at this array too.
constexpr ActorFrame kActor22Animation0[] = {
    {{64, -64, 64, -64}, {}, {}}};
constexpr ActorAnimation kActor22[] = {kActor22Animation0};
// kActor78 reuses Animation0 of kActor23, so it gets these three circle frames and not the five
// empty frames of Animation1.
constexpr ActorCircle kActor23Animation0Frame0Circles[] = {{{-2, 2}, 21, 0}};
constexpr ActorFrame kActor23Animation0[] = {
    {{32, -32, 32, -32}, {}, kActor23Animation0Frame0Circles},
    {{32, -32, 32, -32}, {}, kActor23Animation0Frame0Circles},
    {{32, -32, 32, -32}, {}, kActor23Animation0Frame0Circles}};
constexpr ActorFrame kActor23Animation1[] = {
    {{32, -32, 32, -32}, {}, {}},
    {{32, -32, 32, -32}, {}, {}},
    {{32, -32, 32, -32}, {}, {}},
    {{32, -32, 32, -32}, {}, {}},
    {{32, -32, 32, -32}, {}, {}}};
constexpr ActorAnimation kActor23[] = {kActor23Animation0, kActor23Animation1};
// All eight frames hold the same box and no shapes. kActor87 uses the same box but declares its
// own frames, because its first frame carries segments.
constexpr ActorFrame kActor24Animation0[] = {
    {{130, -90, 90, -130}, {}, {}},
    {{130, -90, 90, -130}, {}, {}},
    {{130, -90, 90, -130}, {}, {}},
    {{130, -90, 90, -130}, {}, {}},
    {{130, -90, 90, -130}, {}, {}},
    {{130, -90, 90, -130}, {}, {}},
    {{130, -90, 90, -130}, {}, {}},
    {{130, -90, 90, -130}, {}, {}}};
constexpr ActorAnimation kActor24[] = {kActor24Animation0};
// kActor80 reuses only Animation0, the three frames that carry this circle.
constexpr ActorCircle kActor25Animation0Frame0Circles[] = {{{1, -1}, 29, 0}};
constexpr ActorFrame kActor25Animation0[] = {
    {{45, -45, 45, -45}, {}, kActor25Animation0Frame0Circles},
    {{45, -45, 45, -45}, {}, kActor25Animation0Frame0Circles},
    {{45, -45, 45, -45}, {}, kActor25Animation0Frame0Circles}};
constexpr ActorFrame kActor25Animation1[] = {
    {{45, -45, 45, -45}, {}, {}},
    {{45, -45, 45, -45}, {}, {}},
    {{45, -45, 45, -45}, {}, {}},
    {{45, -45, 45, -45}, {}, {}},
    {{45, -45, 45, -45}, {}, {}},
    {{45, -45, 45, -45}, {}, {}},
    {{45, -45, 45, -45}, {}, {}},
    {{45, -45, 45, -45}, {}, {}},
    {{45, -45, 45, -45}, {}, {}},
    {{45, -45, 45, -45}, {}, {}},
    {{45, -45, 45, -45}, {}, {}}};
constexpr ActorAnimation kActor25[] = {kActor25Animation0, kActor25Animation1};
// The four segments outline a rectangle: each corner, such as (53, 164), is an endpoint of exactly
// two segments. The Animation1 list below uses 52 and 164 where this one uses 53 and -165, so the
// two lists are not interchangeable.
constexpr ActorSegment kActor26Animation0Frame0Segments[] = {{{-52, 164}, {53, 164}, 0}, {{-52, -165}, {-52, 164}, 0}, {{53, 164}, {53, -165}, 0}, {{53, -165}, {-52, -165}, 0}};
constexpr ActorFrame kActor26Animation0[] = {
    {{168, -80, 80, -168}, kActor26Animation0Frame0Segments, {}}};
constexpr ActorSegment kActor26Animation1Frame0Segments[] = {{{-52, 164}, {52, 164}, 0}, {{-52, -164}, {-52, 164}, 0}, {{52, 164}, {52, -164}, 0}, {{52, -164}, {-52, -164}, 0}};
// This animation has 13 frames. The first five carry the rectangle outline, and the last eight
// carry the box alone.
constexpr ActorFrame kActor26Animation1[] = {
    {{168, -80, 80, -168}, kActor26Animation1Frame0Segments, {}},
    {{168, -80, 80, -168}, kActor26Animation1Frame0Segments, {}},
    {{168, -80, 80, -168}, kActor26Animation1Frame0Segments, {}},
    {{168, -80, 80, -168}, kActor26Animation1Frame0Segments, {}},
    {{168, -80, 80, -168}, kActor26Animation1Frame0Segments, {}},
    {{168, -80, 80, -168}, {}, {}},
    {{168, -80, 80, -168}, {}, {}},
    {{168, -80, 80, -168}, {}, {}},
    {{168, -80, 80, -168}, {}, {}},
    {{168, -80, 80, -168}, {}, {}},
    {{168, -80, 80, -168}, {}, {}},
    {{168, -80, 80, -168}, {}, {}},
    {{168, -80, 80, -168}, {}, {}}};
constexpr ActorAnimation kActor26[] = {kActor26Animation0, kActor26Animation1};
// This circle carries 70 in its last slot, unlike the 0, 11 and 15 used by the other circles in
// this table. All five frames of kActor27 share it.
constexpr ActorCircle kActor27Animation0Frame0Circles[] = {{{-4, -8}, 16, 70}};
constexpr ActorFrame kActor27Animation0[] = {
    {{32, -32, 32, -32}, {}, kActor27Animation0Frame0Circles},
    {{32, -32, 32, -32}, {}, kActor27Animation0Frame0Circles},
    {{32, -32, 32, -32}, {}, kActor27Animation0Frame0Circles},
    {{32, -32, 32, -32}, {}, kActor27Animation0Frame0Circles},
    {{32, -32, 32, -32}, {}, kActor27Animation0Frame0Circles}};
constexpr ActorAnimation kActor27[] = {kActor27Animation0};
// kActor28 to kActor33 all point at kActor3Animation0, so they share its single box with kActor3
// and kActor74.
constexpr ActorAnimation kActor28[] = {kActor3Animation0};
constexpr ActorAnimation kActor29[] = {kActor3Animation0};
constexpr ActorAnimation kActor30[] = {kActor3Animation0};
constexpr ActorAnimation kActor31[] = {kActor3Animation0};
constexpr ActorAnimation kActor32[] = {kActor3Animation0};
constexpr ActorAnimation kActor33[] = {kActor3Animation0};
// This is a single horizontal segment at y = 41. kActor56 uses the same box, {60, -75, 75, -60},
// but declares its own frame because it has no segment.
constexpr ActorSegment kActor34Animation0Frame0Segments[] = {{{-67, 41}, {61, 41}, 0}};
constexpr ActorFrame kActor34Animation0[] = {
    {{60, -75, 75, -60}, kActor34Animation0Frame0Segments, {}}};
constexpr ActorAnimation kActor34[] = {kActor34Animation0};
// kActor35 to kActor46 add twelve more users of kActor10Animation0.
constexpr ActorAnimation kActor35[] = {kActor10Animation0};
constexpr ActorAnimation kActor36[] = {kActor10Animation0};
constexpr ActorAnimation kActor37[] = {kActor10Animation0};
constexpr ActorAnimation kActor38[] = {kActor10Animation0};
constexpr ActorAnimation kActor39[] = {kActor10Animation0};
constexpr ActorAnimation kActor40[] = {kActor10Animation0};
constexpr ActorAnimation kActor41[] = {kActor10Animation0};
constexpr ActorAnimation kActor42[] = {kActor10Animation0};
constexpr ActorAnimation kActor43[] = {kActor10Animation0};
constexpr ActorAnimation kActor44[] = {kActor10Animation0};
constexpr ActorAnimation kActor45[] = {kActor10Animation0};
constexpr ActorAnimation kActor46[] = {kActor10Animation0};
// This is one segment running from (-100, 55) to (100, 54).
constexpr ActorSegment kActor47Animation0Frame0Segments[] = {{{-100, 55}, {100, 54}, 0}};
constexpr ActorFrame kActor47Animation0[] = {
    {{67, -107, 107, -67}, kActor47Animation0Frame0Segments, {}}};
constexpr ActorAnimation kActor47[] = {kActor47Animation0};
// Two identical shape-free frames; the count of two is what sets this array apart.
constexpr ActorFrame kActor48Animation0[] = {
    {{33, -26, 26, -33}, {}, {}},
    {{33, -26, 26, -33}, {}, {}}};
constexpr ActorAnimation kActor48[] = {kActor48Animation0};
// Animation0 of kActor49 has three frames carrying this circle. Both kActor49 animations also
// appear as positions 1 and 2 of kActor50, so edits here reach kActor50 as well.
constexpr ActorCircle kActor49Animation0Frame0Circles[] = {{{5, -9}, 41, 0}};
constexpr ActorFrame kActor49Animation0[] = {
    {{65, -65, 65, -65}, {}, kActor49Animation0Frame0Circles},
    {{65, -65, 65, -65}, {}, kActor49Animation0Frame0Circles},
    {{65, -65, 65, -65}, {}, kActor49Animation0Frame0Circles}};
constexpr ActorFrame kActor49Animation1[] = {
    {{65, -65, 65, -65}, {}, {}},
    {{65, -65, 65, -65}, {}, {}},
    {{65, -65, 65, -65}, {}, {}},
    {{65, -65, 65, -65}, {}, {}},
    {{65, -65, 65, -65}, {}, {}},
    {{65, -65, 65, -65}, {}, {}},
    {{65, -65, 65, -65}, {}, {}},
    {{65, -65, 65, -65}, {}, {}},
    {{65, -65, 65, -65}, {}, {}},
    {{65, -65, 65, -65}, {}, {}},
    {{65, -65, 65, -65}, {}, {}}};
constexpr ActorAnimation kActor49[] = {kActor49Animation0, kActor49Animation1};
// These six frames reuse kActor49's circle list. kActor79 points at this animation.
constexpr ActorFrame kActor50Animation0[] = {
    {{65, -65, 65, -65}, {}, kActor49Animation0Frame0Circles},
    {{65, -65, 65, -65}, {}, kActor49Animation0Frame0Circles},
    {{65, -65, 65, -65}, {}, kActor49Animation0Frame0Circles},
    {{65, -65, 65, -65}, {}, kActor49Animation0Frame0Circles},
    {{65, -65, 65, -65}, {}, kActor49Animation0Frame0Circles},
    {{65, -65, 65, -65}, {}, kActor49Animation0Frame0Circles}};
// kActor50's animation 0 is its own array, animation 1 is kActor49Animation0 and animation 2 is
// kActor49Animation1. Reordering kActor49's arrays does not affect this, but editing their
// contents does.
constexpr ActorAnimation kActor50[] = {kActor50Animation0, kActor49Animation0, kActor49Animation1};
constexpr ActorCircle kActor51Animation0Frame0Circles[] = {{{-2, 11}, 40, 0}};
constexpr ActorFrame kActor51Animation0[] = {
    {{62, -62, 62, -62}, {}, kActor51Animation0Frame0Circles},
    {{62, -62, 62, -62}, {}, kActor51Animation0Frame0Circles},
    {{62, -62, 62, -62}, {}, kActor51Animation0Frame0Circles},
    {{62, -62, 62, -62}, {}, kActor51Animation0Frame0Circles},
    {{62, -62, 62, -62}, {}, kActor51Animation0Frame0Circles},
    {{62, -62, 62, -62}, {}, kActor51Animation0Frame0Circles}};
// Frames 1 and 2 use 63 in the last two box slots where frames 0, 3 and 4 use 62. For this reason,
// code that reads boxes should not assume every box takes the form {a, -b, b, -a}.
constexpr ActorFrame kActor51Animation1[] = {
    {{62, -62, 62, -62}, {}, {}},
    {{62, -62, 63, -63}, {}, {}},
    {{62, -62, 63, -63}, {}, {}},
    {{62, -62, 62, -62}, {}, {}},
    {{62, -62, 62, -62}, {}, {}}};
constexpr ActorAnimation kActor51[] = {kActor51Animation0, kActor51Animation1};
constexpr ActorAnimation kActor52[] = {kActor22Animation0};
constexpr ActorFrame kActor53Animation0[] = {
    {{144, -100, 100, -144}, {}, {}},
    {{144, -100, 100, -144}, {}, {}},
    {{144, -100, 100, -144}, {}, {}},
    {{144, -100, 100, -144}, {}, {}},
    {{144, -100, 100, -144}, {}, {}},
    {{144, -100, 100, -144}, {}, {}},
    {{144, -100, 100, -144}, {}, {}},
    {{144, -100, 100, -144}, {}, {}},
    {{144, -100, 100, -144}, {}, {}},
    {{144, -100, 100, -144}, {}, {}}};
constexpr ActorAnimation kActor53[] = {kActor53Animation0};
constexpr ActorAnimation kActor54[] = {kActor10Animation0};
constexpr ActorAnimation kActor55[] = {kActor10Animation0};
// This box has no shapes. Its values match kActor34's box, but the frames are kept apart because
// kActor34 carries a segment.
constexpr ActorFrame kActor56Animation0[] = {
    {{60, -75, 75, -60}, {}, {}}};
constexpr ActorAnimation kActor56[] = {kActor56Animation0};
constexpr ActorAnimation kActor57[] = {kActor10Animation0};
// kActor58 to kActor63 each have one frame with a box of its own, and no other actor shares them.
constexpr ActorFrame kActor58Animation0[] = {
    {{20, -29, 29, -20}, {}, {}}};
constexpr ActorAnimation kActor58[] = {kActor58Animation0};
constexpr ActorFrame kActor59Animation0[] = {
    {{17, -55, 55, -17}, {}, {}}};
constexpr ActorAnimation kActor59[] = {kActor59Animation0};
constexpr ActorFrame kActor60Animation0[] = {
    {{21, -61, 61, -21}, {}, {}}};
constexpr ActorAnimation kActor60[] = {kActor60Animation0};
constexpr ActorFrame kActor61Animation0[] = {
    {{19, -90, 90, -19}, {}, {}}};
constexpr ActorAnimation kActor61[] = {kActor61Animation0};
constexpr ActorFrame kActor62Animation0[] = {
    {{21, -42, 42, -21}, {}, {}}};
constexpr ActorAnimation kActor62[] = {kActor62Animation0};
constexpr ActorFrame kActor63Animation0[] = {
    {{17, -59, 59, -17}, {}, {}}};
constexpr ActorAnimation kActor63[] = {kActor63Animation0};
// Five identical frames; the box's outer and middle values differ by one, 76 and 75.
constexpr ActorFrame kActor64Animation0[] = {
    {{76, -75, 75, -76}, {}, {}},
    {{76, -75, 75, -76}, {}, {}},
    {{76, -75, 75, -76}, {}, {}},
    {{76, -75, 75, -76}, {}, {}},
    {{76, -75, 75, -76}, {}, {}}};
constexpr ActorAnimation kActor64[] = {kActor64Animation0};
// kActor66 shares this one-frame array.
constexpr ActorFrame kActor65Animation0[] = {
    {{168, -280, 280, -168}, {}, {}}};
constexpr ActorAnimation kActor65[] = {kActor65Animation0};
constexpr ActorAnimation kActor66[] = {kActor65Animation0};
// The box here is {286, -476, 477, -286}, so its second and third entries are not negatives of
// each other.
constexpr ActorFrame kActor67Animation0[] = {
    {{286, -476, 477, -286}, {}, {}}};
constexpr ActorAnimation kActor67[] = {kActor67Animation0};
// The same frame array is listed twice, so kActor68 has two animations whose frames are identical,
// at indices 0 and 1.
constexpr ActorAnimation kActor68[] = {kActor10Animation0, kActor10Animation0};
constexpr ActorAnimation kActor69[] = {kActor19Animation0};
constexpr ActorAnimation kActor70[] = {kActor10Animation0};
// kActor71 to kActor77 (apart from kActor74) each take one animation of kActor18, as listed at
// kActor18 above. Their animation 0 is that kActor18 animation, so their indices do not line up
// with kActor18's.
constexpr ActorAnimation kActor71[] = {kActor18Animation3};
constexpr ActorAnimation kActor72[] = {kActor18Animation4};
constexpr ActorAnimation kActor73[] = {kActor18Animation5};
constexpr ActorAnimation kActor74[] = {kActor3Animation0};
constexpr ActorAnimation kActor75[] = {kActor18Animation1};
constexpr ActorAnimation kActor76[] = {kActor18Animation6};
constexpr ActorAnimation kActor77[] = {kActor18Animation2};
constexpr ActorAnimation kActor78[] = {kActor23Animation0};
constexpr ActorAnimation kActor79[] = {kActor50Animation0};
constexpr ActorAnimation kActor80[] = {kActor25Animation0};
constexpr ActorAnimation kActor81[] = {kActor2Animation0};
constexpr ActorAnimation kActor82[] = {kActor10Animation0};
constexpr ActorAnimation kActor83[] = {kActor10Animation0};
constexpr ActorAnimation kActor84[] = {kActor10Animation0};
constexpr ActorAnimation kActor85[] = {kActor10Animation0};
constexpr ActorAnimation kActor86[] = {kActor10Animation0};
// Only the first of the five frames carries segments. The other four hold the box alone.
constexpr ActorSegment kActor87Animation0Frame0Segments[] = {{{-47, 96}, {36, 96}, 0}, {{-90, -47}, {90, -47}, 0}, {{0, 0}, {45, 0}, 0}, {{0, 0}, {45, 0}, 0}};
constexpr ActorFrame kActor87Animation0[] = {
    {{130, -90, 90, -130}, kActor87Animation0Frame0Segments, {}},
    {{130, -90, 90, -130}, {}, {}},
    {{130, -90, 90, -130}, {}, {}},
    {{130, -90, 90, -130}, {}, {}},
    {{130, -90, 90, -130}, {}, {}}};
constexpr ActorAnimation kActor87[] = {kActor87Animation0};
// This list is one long segment near y = 40, plus two short near-vertical segments at x = -308 and
// x = 308 that meet its ends.
constexpr ActorSegment kActor88Animation0Frame0Segments[] = {{{-308, 39}, {310, 40}, 0}, {{-308, 0}, {-308, 43}, 0}, {{308, 44}, {308, 8}, 0}};
constexpr ActorFrame kActor88Animation0[] = {
    {{60, -310, 310, -60}, kActor88Animation0Frame0Segments, {}}};
constexpr ActorAnimation kActor88[] = {kActor88Animation0};
// kActor90 shares this single-frame array.
constexpr ActorFrame kActor89Animation0[] = {
    {{16, -16, 16, -16}, {}, {}}};
constexpr ActorAnimation kActor89[] = {kActor89Animation0};
constexpr ActorAnimation kActor90[] = {kActor89Animation0};
constexpr ActorAnimation kActor91[] = {kActor1Animation0};
constexpr ActorAnimation kActor92[] = {kActor1Animation0};
constexpr ActorAnimation kActor93[] = {kActor1Animation0};
constexpr ActorFrame kActor94Animation0[] = {
    {{16, -8, 8, -16}, {}, {}}};
constexpr ActorAnimation kActor94[] = {kActor94Animation0};
constexpr ActorFrame kActor95Animation0[] = {
    {{52, -52, 52, -52}, {}, {}}};
constexpr ActorAnimation kActor95[] = {kActor95Animation0};
// kActor97 shares this array.
constexpr ActorFrame kActor96Animation0[] = {
    {{16, -12, 13, -16}, {}, {}}};
constexpr ActorAnimation kActor96[] = {kActor96Animation0};
constexpr ActorAnimation kActor97[] = {kActor96Animation0};
constexpr ActorFrame kActor98Animation0[] = {
    {{41, -209, 209, -41}, {}, {}}};
constexpr ActorAnimation kActor98[] = {kActor98Animation0};
constexpr ActorFrame kActor99Animation0[] = {
    {{146, -87, 87, -146}, {}, {}}};
constexpr ActorAnimation kActor99[] = {kActor99Animation0};
constexpr ActorFrame kActor100Animation0[] = {
    {{85, -300, 300, -85}, {}, {}}};
constexpr ActorAnimation kActor100[] = {kActor100Animation0};
// Position N holds kActorN for N from 0 to 100, which is 101 entries. Inserting or removing an
// entry shifts every later actor's index, so new actors go at the end to keep existing indices
// stable.
constexpr ActorData kActors[] = {
    kActor0,
    kActor1,
    kActor2,
    kActor3,
    kActor4,
    kActor5,
    kActor6,
    kActor7,
    kActor8,
    kActor9,
    kActor10,
    kActor11,
    kActor12,
    kActor13,
    kActor14,
    kActor15,
    kActor16,
    kActor17,
    kActor18,
    kActor19,
    kActor20,
    kActor21,
    kActor22,
    kActor23,
    kActor24,
    kActor25,
    kActor26,
    kActor27,
    kActor28,
    kActor29,
    kActor30,
    kActor31,
    kActor32,
    kActor33,
    kActor34,
    kActor35,
    kActor36,
    kActor37,
    kActor38,
    kActor39,
    kActor40,
    kActor41,
    kActor42,
    kActor43,
    kActor44,
    kActor45,
    kActor46,
    kActor47,
    kActor48,
    kActor49,
    kActor50,
    kActor51,
    kActor52,
    kActor53,
    kActor54,
    kActor55,
    kActor56,
    kActor57,
    kActor58,
    kActor59,
    kActor60,
    kActor61,
    kActor62,
    kActor63,
    kActor64,
    kActor65,
    kActor66,
    kActor67,
    kActor68,
    kActor69,
    kActor70,
    kActor71,
    kActor72,
    kActor73,
    kActor74,
    kActor75,
    kActor76,
    kActor77,
    kActor78,
    kActor79,
    kActor80,
    kActor81,
    kActor82,
    kActor83,
    kActor84,
    kActor85,
    kActor86,
    kActor87,
    kActor88,
    kActor89,
    kActor90,
    kActor91,
    kActor92,
    kActor93,
    kActor94,
    kActor95,
    kActor96,
    kActor97,
    kActor98,
    kActor99,
    kActor100};
// clang-format on
} // namespace

// Returns a read-only view of the whole table, with no copying. All the arrays have static
// storage, so the span stays valid for as long as the program runs.
std::span<const ActorData> GetCollisionActorData()
{
    // The array converts to a span of all 101 actors, and its size comes from the array's length.
    return kActors;
}

} // namespace Levels
