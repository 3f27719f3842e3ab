#include "tools/resgen/Resgen_Art.h"
#include "tools/resgen/Resgen_AttackShapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

namespace Resgen::Art
{

// ---- the hero -------------------------------------------------------------------------------

struct Pose
{
    double lift = 0;        // body raised above the ground
    double lean = 0;        // radians, positive leans forward (to the right)
    double frontLeg = 0.15; // leg angles from straight down, positive forward
    double backLeg = -0.15;
    double frontKnee = 0; // extra bend below the knee
    double backKnee = 0;
    double swordArm = 0.5; // arm angle from straight down, positive forward and up
    double sword = 1.6;    // blade angle relative to the arm
    bool grounded = true;  // the lower sole rests on y -70
    double tumble = 0;      // whole-body rotation about the feet (falling)
    double alpha = 1;
    Rgb tint{1, 1, 1};
};

constexpr double kFeet = -70;    // lowest ink of a standing hero
constexpr double kHip = -50;
constexpr double kShoulder = -33;
constexpr double kThigh = 9;
constexpr double kShin = 9;
constexpr double kBoot = 4;

Rgb Tinted(Rgb c, Rgb tint)
{
    return {c.r * tint.r, c.g * tint.g, c.b * tint.b};
}

// A limb from a joint: thigh then shin, both as thick strokes; answers the foot point.
std::pair<double, double> Leg(cairo_t* cr, double hipX, double hipY, double angle, double knee, Rgb colour,
                              double alpha)
{
    const double kx = hipX + kThigh * std::sin(angle);
    const double ky = hipY - kThigh * std::cos(angle);
    const double fx = kx + kShin * std::sin(angle - knee);
    const double fy = ky - kShin * std::cos(angle - knee);
    Colour(cr, colour, alpha);
    cairo_set_line_width(cr, 6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_move_to(cr, hipX, hipY);
    cairo_line_to(cr, kx, ky);
    cairo_line_to(cr, fx, fy);
    cairo_stroke(cr);
    return {fx, fy};
}

void Hero(cairo_t* cr, const Pose& pose)
{
    const Rgb cloth = Tinted({0.18, 0.32, 0.62}, pose.tint);
    const Rgb trousers = Tinted({0.25, 0.2, 0.16}, pose.tint);
    const Rgb skin = Tinted({0.95, 0.78, 0.6}, pose.tint);
    const Rgb hair = Tinted({0.45, 0.22, 0.08}, pose.tint);
    const Rgb boot = Tinted({0.12, 0.08, 0.06}, pose.tint);
    // Legs: the shin ends a boot's height above the sole, the boot's sole is the lowest ink.
    const double hipY = kHip + 2;
    double lift = pose.lift;
    if (pose.grounded)
    {
        auto soleOf = [&](double angle, double knee) {
            return hipY - kThigh * std::cos(angle) - kShin * std::cos(angle - knee) - kBoot;
        };
        lift = kFeet - std::min(soleOf(pose.frontLeg, pose.frontKnee), soleOf(pose.backLeg, pose.backKnee));
    }
    cairo_save(cr);
    cairo_translate(cr, 0, kFeet);
    cairo_rotate(cr, -pose.tumble);
    cairo_translate(cr, 0, -kFeet + lift);

    auto drawLeg = [&](double angle, double knee) {
        const auto [fx, fy] = Leg(cr, 0, hipY, angle, knee, trousers, pose.alpha);
        Colour(cr, boot, pose.alpha);
        cairo_rectangle(cr, fx - 3, fy - kBoot, 8, kBoot + 1);
        cairo_fill(cr);
    };
    drawLeg(pose.backLeg, pose.backKnee);

    // Torso, leaning from the hip.
    cairo_save(cr);
    cairo_translate(cr, 0, hipY);
    cairo_rotate(cr, -pose.lean);
    Colour(cr, cloth, pose.alpha);
    RoundRect(cr, -8, 0, 8, kShoulder - hipY + 3, 4);
    cairo_fill(cr);
    Colour(cr, {0.55, 0.4, 0.15}, pose.alpha); // belt
    cairo_rectangle(cr, -8, 2, 16, 3);
    cairo_fill(cr);
    // Head.
    const double neck = kShoulder - hipY + 3;
    Colour(cr, skin, pose.alpha);
    Disc(cr, 1, neck + 9, 7.5);
    cairo_fill(cr);
    Colour(cr, hair, pose.alpha);
    cairo_arc(cr, 0, neck + 10, 8, 0.1 * kPi, 1.05 * kPi);
    cairo_fill(cr);
    Colour(cr, {0.1, 0.1, 0.15}, pose.alpha);
    Disc(cr, 4.5, neck + 9.5, 1.2); // eye, looking right
    cairo_fill(cr);

    // Sword arm from the shoulder, the blade from the hand.
    const double shoulderY = neck - 2;
    const double handX = 13 * std::sin(pose.swordArm);
    const double handY = shoulderY - 13 * std::cos(pose.swordArm);
    Colour(cr, cloth, pose.alpha);
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 0, shoulderY);
    cairo_line_to(cr, handX, handY);
    cairo_stroke(cr);
    const double blade = pose.swordArm + pose.sword;
    const double dx = std::sin(blade), dy = -std::cos(blade);
    Colour(cr, {0.85, 0.88, 0.95}, pose.alpha);
    cairo_set_line_width(cr, 3.5);
    cairo_move_to(cr, handX + 3 * dx, handY + 3 * dy);
    cairo_line_to(cr, handX + 34 * dx, handY + 34 * dy);
    cairo_stroke(cr);
    Colour(cr, {0.6, 0.45, 0.1}, pose.alpha); // cross-guard
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, handX + 3 * dx - 5 * dy, handY + 3 * dy + 5 * dx);
    cairo_line_to(cr, handX + 3 * dx + 5 * dy, handY + 3 * dy - 5 * dx);
    cairo_stroke(cr);
    Colour(cr, skin, pose.alpha);
    Disc(cr, handX, handY, 3);
    cairo_fill(cr);
    cairo_restore(cr);

    drawLeg(pose.frontLeg, pose.frontKnee);
    cairo_restore(cr);
}

// ---- the blows ------------------------------------------------------------------------------
// Drawn over the attack shapes of the collision data, so what is seen is what hits: the slash's
// circles as one blade arc through them, the flurry's and smash's outlines as glowing crescents
// that fade out inside them, the combo's circles as bursts of fire.

using Point = std::pair<double, double>;

struct Palette
{
    Rgb edge;  // the soft outer light
    Rgb core;  // the bright inner light
};

constexpr Palette kBladeLight{{0.45, 0.7, 1.0}, {0.92, 0.97, 1.0}};
constexpr Palette kSmashLight{{1.0, 0.5, 0.12}, {1.0, 0.93, 0.7}};

// A Catmull-Rom curve through the points, sampled densely (the points themselves included).
std::vector<Point> SmoothThrough(const std::vector<Point>& points, int steps)
{
    if (points.size() < 3)
    {
        return points;
    }
    std::vector<Point> curve;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
    {
        const Point& p0 = points[i == 0 ? 0 : i - 1];
        const Point& p1 = points[i];
        const Point& p2 = points[i + 1];
        const Point& p3 = points[std::min(points.size() - 1, i + 2)];
        for (int s = 0; s < steps; ++s)
        {
            const double t = static_cast<double>(s) / steps, t2 = t * t, t3 = t2 * t;
            auto at = [&](double a0, double a1, double a2, double a3) {
                return 0.5 * (2 * a1 + (-a0 + a2) * t + (2 * a0 - 5 * a1 + 4 * a2 - a3) * t2 +
                              (-a0 + 3 * a1 - 3 * a2 + a3) * t3);
            };
            curve.emplace_back(at(p0.first, p1.first, p2.first, p3.first),
                               at(p0.second, p1.second, p2.second, p3.second));
        }
    }
    curve.push_back(points.back());
    return curve;
}

// A crescent along the curve: half-width `width(t)` on either side, t from 0 (tail) to 1 (tip).
void CrescentPath(cairo_t* cr, const std::vector<Point>& curve, const std::function<double(double)>& width)
{
    const std::size_t n = curve.size();
    std::vector<Point> left, right;
    for (std::size_t i = 0; i < n; ++i)
    {
        const Point& a = curve[i == 0 ? 0 : i - 1];
        const Point& b = curve[std::min(n - 1, i + 1)];
        double dx = b.first - a.first, dy = b.second - a.second;
        const double length = std::max(1e-6, std::hypot(dx, dy));
        dx /= length;
        dy /= length;
        const double w = width(n > 1 ? static_cast<double>(i) / (n - 1) : 1.0);
        left.emplace_back(curve[i].first - dy * w, curve[i].second + dx * w);
        right.emplace_back(curve[i].first + dy * w, curve[i].second - dx * w);
    }
    cairo_new_sub_path(cr);
    cairo_move_to(cr, left[0].first, left[0].second);
    for (const Point& p : left)
    {
        cairo_line_to(cr, p.first, p.second);
    }
    for (auto p = right.rbegin(); p != right.rend(); ++p)
    {
        cairo_line_to(cr, p->first, p->second);
    }
    cairo_close_path(cr);
}

// The slash: a blade arc through the chain of circles, thin at the tail, full at the leading
// circle, in three layers of light from a soft wide edge to a white core.
void BladeArc(cairo_t* cr, const std::vector<AttackCircle>& chain)
{
    std::vector<Point> centres;
    double radius = 0;
    for (const AttackCircle& c : chain)
    {
        centres.emplace_back(c.x, c.y);
        radius = std::max(radius, static_cast<double>(c.radius));
    }
    const std::vector<Point> curve = SmoothThrough(centres, 8);
    // Narrowing layers, each a little brighter: the light thickens smoothly toward the edge of
    // the blade.
    constexpr int kLayers = 8;
    cairo_push_group(cr);
    for (int layer = 0; layer < kLayers; ++layer)
    {
        const double k = static_cast<double>(layer) / (kLayers - 1);
        const double scale = 1.15 - 1.0 * k;
        const Rgb colour = k < 0.5 ? Rgb{kBladeLight.edge.r + (kBladeLight.core.r - kBladeLight.edge.r) * 2 * k,
                                         kBladeLight.edge.g + (kBladeLight.core.g - kBladeLight.edge.g) * 2 * k,
                                         kBladeLight.edge.b + (kBladeLight.core.b - kBladeLight.edge.b) * 2 * k}
                                   : Rgb{kBladeLight.core.r + (1 - kBladeLight.core.r) * (2 * k - 1),
                                         kBladeLight.core.g + (1 - kBladeLight.core.g) * (2 * k - 1),
                                         kBladeLight.core.b + (1 - kBladeLight.core.b) * (2 * k - 1)};
        Colour(cr, colour, 0.12 + 0.3 * k);
        CrescentPath(cr, curve, [&](double t) { return radius * scale * (0.3 + 0.7 * std::sin(kPi * (0.1 + 0.8 * t))); });
        cairo_fill(cr);
        // Round ends, so each end circle's centre carries light.
        Disc(cr, curve.front().first, curve.front().second, radius * scale * 0.35);
        Disc(cr, curve.back().first, curve.back().second, radius * scale * 0.35);
        cairo_fill(cr);
    }
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
}

// The combo: a burst of fire on each circle, flame licks around a white-hot heart, turning from
// frame to frame.
void FireBurst(cairo_t* cr, const AttackCircle& c, int frame)
{
    const double r = c.radius;
    constexpr int kLicks = 9;
    cairo_pattern_t* heat = cairo_pattern_create_radial(c.x, c.y, 0, c.x, c.y, r * 1.25);
    cairo_pattern_add_color_stop_rgba(heat, 0, 1, 0.98, 0.8, 0.95);
    cairo_pattern_add_color_stop_rgba(heat, 0.35, 1, 0.75, 0.25, 0.85);
    cairo_pattern_add_color_stop_rgba(heat, 0.75, 0.95, 0.35, 0.05, 0.5);
    cairo_pattern_add_color_stop_rgba(heat, 1, 0.7, 0.1, 0.0, 0.0);
    cairo_set_source(cr, heat);
    const double turn = 0.45 * frame + 0.07 * (c.x + c.y);
    cairo_new_sub_path(cr);
    for (int i = 0; i <= 2 * kLicks; ++i)
    {
        const double a = turn + kPi * i / kLicks;
        const double reach = (i % 2 == 0 ? 1.22 : 0.72) * r * (1 + 0.08 * std::sin(3.0 * i + frame));
        const double x = c.x + reach * std::cos(a), y = c.y + reach * std::sin(a);
        if (i == 0)
        {
            cairo_move_to(cr, x, y);
        }
        else
        {
            // Curving in to each notch, out to each tip: licks, not spikes.
            const double mid = turn + kPi * (i - 0.5) / kLicks;
            const double bend = 0.95 * r;
            cairo_curve_to(cr, c.x + bend * std::cos(mid - 0.05), c.y + bend * std::sin(mid - 0.05),
                           c.x + bend * std::cos(mid + 0.05), c.y + bend * std::sin(mid + 0.05), x, y);
        }
    }
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(heat);
}

// The closed outlines among a frame's segments (ends joined within a few units), and the
// segments left over.
std::vector<std::vector<Point>> Outlines(std::vector<AttackSegment> segments, std::vector<AttackSegment>& loose)
{
    constexpr double kJoin = 6.0;
    auto near = [](Point a, Point b) { return std::hypot(a.first - b.first, a.second - b.second) <= kJoin; };
    std::vector<std::vector<Point>> outlines;
    while (!segments.empty())
    {
        const AttackSegment first = segments.front();
        segments.erase(segments.begin());
        std::vector<Point> chain = {{first.ax, first.ay}, {first.bx, first.by}};
        std::vector<AttackSegment> used = {first};
        bool grew = true;
        while (grew && !(chain.size() > 3 && near(chain.front(), chain.back())))
        {
            grew = false;
            for (auto s = segments.begin(); s != segments.end(); ++s)
            {
                const Point a{s->ax, s->ay}, b{s->bx, s->by};
                if (near(chain.back(), a) || near(chain.back(), b))
                {
                    chain.push_back(near(chain.back(), a) ? b : a);
                    used.push_back(*s);
                    segments.erase(s);
                    grew = true;
                    break;
                }
            }
        }
        if (chain.size() > 3 && near(chain.front(), chain.back()))
        {
            chain.pop_back();
            outlines.push_back(chain);
        }
        else
        {
            loose.insert(loose.end(), used.begin(), used.end());
        }
    }
    return outlines;
}

// Where the controls screen sets a figure of the hero's blows, in its own units: the figure's
// centre and scale, the half-transparent panel behind it and the key caps beside it. A blow of
// the figure is drawn only where the panel lies and clear of the caps, so the page that teaches
// the keys never shows light over a key or past its panel.
struct Stage
{
    double x, y, scale;
};
struct Box
{
    double left, bottom, right, top;
};
constexpr Box kControlsPanel{-8 - 320, 20 - 240, -8 + 320, 20 + 240};
// The 80-unit caps: A, S, D, C at x -253 and the three arrows at x 55.
constexpr std::array<Point, 7> kControlsCaps{{{-253, 200}, {-253, 93}, {-253, -22}, {-253, -139}, {55, 200}, {55, 93}, {55, -22}}};
constexpr double kCapHalf = 40;
// Light keeps this far inside the panel and from each cap's cell.
constexpr double kControlsMargin = 4;

const Stage* ControlsStage(int animation)
{
    static constexpr Stage kFlurry{-103, 12, 0.8}, kSmash{-103, 239, 0.8};
    return animation == 4 ? &kFlurry : animation == 5 ? &kSmash : nullptr;
}

// The region a swoosh may light, traced in the current user space: its outline, and, for a figure
// on the controls screen, only the part of it inside the panel and off the caps.
void TraceAllowed(cairo_t* cr, const std::vector<Point>& outline, const Stage* stage)
{
    cairo_new_path(cr);
    for (const Point& p : outline)
    {
        cairo_line_to(cr, p.first, p.second);
    }
    cairo_close_path(cr);
    if (stage == nullptr)
    {
        return;
    }
    cairo_save(cr);
    cairo_clip(cr);
    const auto toFigure = [stage](double x, double y) { return Point{(x - stage->x) / stage->scale, (y - stage->y) / stage->scale}; };
    const Point low = toFigure(kControlsPanel.left + kControlsMargin, kControlsPanel.bottom + kControlsMargin);
    const Point high = toFigure(kControlsPanel.right - kControlsMargin, kControlsPanel.top - kControlsMargin);
    cairo_rectangle(cr, low.first, low.second, high.first - low.first, high.second - low.second);
    cairo_clip(cr);
    // Everything in the panel but the caps: a large rectangle with the caps cut out.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, low.first, low.second, high.first - low.first, high.second - low.second);
    for (const Point& cap : kControlsCaps)
    {
        const double half = kCapHalf + kControlsMargin;
        const Point a = toFigure(cap.first - half, cap.second - half);
        const Point b = toFigure(cap.first + half, cap.second + half);
        cairo_rectangle(cr, a.first, a.second, b.first - a.first, b.second - a.second);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Box blur of an 8-bit mask along one axis, `count` values `step` apart, radius r.
void BlurLine(unsigned char* line, int count, std::ptrdiff_t step, int r, std::vector<int>& scratch)
{
    scratch.assign(static_cast<std::size_t>(count) + 1, 0);
    for (int i = 0; i < count; ++i)
    {
        scratch[i + 1] = scratch[i] + line[i * step];
    }
    for (int i = 0; i < count; ++i)
    {
        const int lo = std::max(0, i - r), hi = std::min(count, i + r + 1);
        // Cells beyond the edge count as empty, so the box keeps its size there.
        line[i * step] = static_cast<unsigned char>((scratch[hi] - scratch[lo]) / (2 * r + 1));
    }
}

// Paints what the group holds through a mask of the allowed region that is clear at its border
// and full `feather` pixels inside it: the light fades out softly where it must stop.
void PaintFeathered(cairo_t* cr, cairo_pattern_t* light, const std::vector<Point>& outline, const Stage* stage,
                    int feather)
{
    cairo_surface_t* target = cairo_get_group_target(cr);
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_matrix_t toDevice;
    cairo_get_matrix(cr, &toDevice);
    cairo_matrix_t toMask = toDevice;
    toMask.x0 += offsetX;
    toMask.y0 += offsetY;
    {
        cairo_t* m = cairo_create(mask);
        cairo_set_matrix(m, &toMask);
        TraceAllowed(m, outline, stage);
        cairo_set_source_rgba(m, 0, 0, 0, 1);
        cairo_fill(m);
        cairo_destroy(m);
    }
    cairo_surface_flush(mask);
    unsigned char* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    const std::vector<unsigned char> hard(data, data + static_cast<std::ptrdiff_t>(stride) * height);
    std::vector<int> scratch;
    for (int y = 0; y < height; ++y)
    {
        BlurLine(data + static_cast<std::ptrdiff_t>(y) * stride, width, 1, feather, scratch);
    }
    for (int x = 0; x < width; ++x)
    {
        BlurLine(data + x, height, stride, feather, scratch);
    }
    // Half cover lies on the border: from there the mask rises to full a blur radius inside, and
    // it is never wider than the region itself.
    for (std::size_t i = 0; i < hard.size(); ++i)
    {
        const int rise = std::clamp(2 * static_cast<int>(data[i]) - 255, 0, 255);
        data[i] = static_cast<unsigned char>(std::min<int>(rise, hard[i]));
    }
    cairo_surface_mark_dirty(mask);
    cairo_pattern_t* maskPattern = cairo_pattern_create_for_surface(mask);
    cairo_matrix_t fromUser = toMask;
    cairo_pattern_set_matrix(maskPattern, &fromUser);
    cairo_pattern_set_filter(maskPattern, CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, light);
    cairo_mask(cr, maskPattern);
    cairo_pattern_destroy(maskPattern);
    cairo_surface_destroy(mask);
}

// A closed outline as a swoosh: a glowing crescent sweeping between the ends of its longest edge
// and bowing into the shape, brightest along its leading curve and fading to nothing at its
// rim, under a mask that feathers it out before the outline (and, on the controls screen, before
// the panel's edge and the key caps): what is seen of the blow is where it hits.
void Swoosh(cairo_t* cr, const std::vector<Point>& outline, const Palette& palette, const Stage* stage)
{
    std::size_t longest = 0;
    double longestLength = 0;
    for (std::size_t i = 0; i < outline.size(); ++i)
    {
        const Point& a = outline[i];
        const Point& b = outline[(i + 1) % outline.size()];
        const double length = std::hypot(b.first - a.first, b.second - a.second);
        if (length > longestLength)
        {
            longestLength = length;
            longest = i;
        }
    }
    const Point a = outline[longest];
    const Point b = outline[(longest + 1) % outline.size()];
    const double mx = (a.first + b.first) / 2, my = (a.second + b.second) / 2;
    // The corner deepest into the shape from the chord is where the arc bows toward.
    const double nx = -(b.second - a.second) / std::max(1e-9, longestLength), ny = (b.first - a.first) / std::max(1e-9, longestLength);
    double depth = 0;
    Point deep{mx, my};
    for (const Point& p : outline)
    {
        const double d = (p.first - mx) * nx + (p.second - my) * ny;
        if (std::abs(d) > std::abs(depth))
        {
            depth = d;
            deep = p;
        }
    }
    // A point on the way from the chord's middle toward the deepest corner, as a fraction of it.
    const auto toward = [&](double t) { return Point{mx + (deep.first - mx) * t, my + (deep.second - my) * t}; };
    // The curves run between the chord's ends drawn in by `trim` of its length, so the brighter
    // layers stop short of the tips and each tip fades out.
    const auto end = [&](double trim, bool first) {
        const double t = first ? trim : 1 - trim;
        return Point{a.first + (b.first - a.first) * t, a.second + (b.second - a.second) * t};
    };
    const auto quadratic = [&](Point from, Point q, Point to) {
        cairo_curve_to(cr, from.first + 2.0 / 3 * (q.first - from.first), from.second + 2.0 / 3 * (q.second - from.second),
                       to.first + 2.0 / 3 * (q.first - to.first), to.second + 2.0 / 3 * (q.second - to.second), to.first, to.second);
    };
    // A crescent between two quadratic curves bowed `inner` and `outer` of the way.
    const auto crescent = [&](double inner, double outer, double trim) {
        const Point from = end(trim, true), to = end(trim, false);
        cairo_new_path(cr);
        cairo_move_to(cr, from.first, from.second);
        quadratic(from, toward(outer), to);
        quadratic(to, toward(inner), from);
        cairo_close_path(cr);
    };
    cairo_save(cr);
    cairo_push_group(cr);
    // From a faint wide glow to the bright heart near the leading curve.
    for (const auto& [inner, outer, trim, colour, alpha] :
         {std::tuple{0.05, 1.25, 0.0, palette.edge, 0.18}, std::tuple{0.2, 1.15, 0.04, palette.edge, 0.22},
          std::tuple{0.35, 1.08, 0.08, palette.edge, 0.3}, std::tuple{0.5, 1.02, 0.12, palette.edge, 0.35},
          std::tuple{0.65, 0.97, 0.16, palette.core, 0.45}, std::tuple{0.78, 0.93, 0.2, palette.core, 0.55}})
    {
        Colour(cr, colour, alpha);
        crescent(inner, outer, trim);
        cairo_fill(cr);
    }
    // The cutting edge: a thin white curve just inside the leading one.
    Colour(cr, {1, 1, 1}, 0.8);
    cairo_set_line_width(cr, 2.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_new_path(cr);
    cairo_move_to(cr, end(0.14, true).first, end(0.14, true).second);
    quadratic(end(0.14, true), toward(0.9), end(0.14, false));
    cairo_stroke(cr);
    cairo_pattern_t* light = cairo_pop_group(cr);
    PaintFeathered(cr, light, outline, stage, 7);
    cairo_pattern_destroy(light);
    cairo_restore(cr);
}

// A lone segment as a streak of light: a lens, widest at its middle, over a soft glow.
void Streak(cairo_t* cr, const AttackSegment& s, const Palette& palette)
{
    std::vector<Point> curve;
    for (int i = 0; i <= 16; ++i)
    {
        const double t = i / 16.0;
        curve.emplace_back(s.ax + (s.bx - s.ax) * t, s.ay + (s.by - s.ay) * t);
    }
    cairo_push_group(cr);
    for (const auto& [half, colour, alpha] :
         {std::tuple{11.0, palette.edge, 0.3}, std::tuple{6.0, palette.edge, 0.6}, std::tuple{2.5, palette.core, 0.95}})
    {
        Colour(cr, colour, alpha);
        CrescentPath(cr, curve, [h = half](double t) { return h * (0.3 + 0.7 * std::sin(kPi * t)); });
        cairo_fill(cr);
    }
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
}

void Blows(cairo_t* cr, int animation, int frame)
{
    std::vector<AttackCircle> circles;
    for (const AttackCircle& c : GetAttackCircles())
    {
        if (c.animation == animation && c.frame == frame)
        {
            circles.push_back(c);
        }
    }
    if (animation == 6)
    {
        for (const AttackCircle& c : circles)
        {
            FireBurst(cr, c, frame);
        }
    }
    else if (!circles.empty())
    {
        BladeArc(cr, circles);
    }
    std::vector<AttackSegment> segments;
    for (const AttackSegment& s : GetAttackSegments())
    {
        if (s.animation == animation && s.frame == frame)
        {
            segments.push_back(s);
        }
    }
    const Palette& palette = animation == 5 ? kSmashLight : kBladeLight;
    std::vector<AttackSegment> loose;
    for (const std::vector<Point>& outline : Outlines(segments, loose))
    {
        Swoosh(cr, outline, palette, ControlsStage(animation));
    }
    for (const AttackSegment& s : loose)
    {
        Streak(cr, s, palette);
    }
}

void HeroFrame(const Frame& f)
{
    cairo_t* cr = f.cr;
    const int i = f.index;
    const double p = f.Phase();
    Pose pose;
    // The hero's animation index is the first number in the sheet's name.
    const int animation = f.name[f.name.find_first_of("0123456789")] - '0';
    switch (animation)
    {
    case 0: // standing
        break;
    case 1: // running: legs swing in opposition, one foot always on the ground
    {
        const double swing = 0.55 * std::sin(2 * kPi * p + 0.5);
        pose.frontLeg = swing;
        pose.backLeg = -swing;
        pose.frontKnee = swing < 0 ? 0.8 * -swing : 0;
        pose.backKnee = swing > 0 ? 0.8 * swing : 0;
        pose.lean = 0.18;
        pose.swordArm = -0.9 + 0.3 * std::cos(2 * kPi * p);
        pose.sword = 2.6;
        break;
    }
    case 2: // jumping
        pose.grounded = false;
        pose.lift = std::array{8.0, 18.0, 10.0}[static_cast<std::size_t>(i % 3)];
        pose.frontLeg = 0.7;
        pose.frontKnee = 1.3;
        pose.backLeg = -0.2;
        pose.backKnee = 1.0;
        pose.swordArm = 2.2;
        break;
    case 3: // slash: the blade sweeps over and down in front
        pose.swordArm = 2.6 - 3.2 * p;
        pose.sword = 0.2;
        pose.lean = 0.1 + 0.15 * std::sin(kPi * p);
        pose.frontLeg = 0.35;
        pose.backLeg = -0.35;
        break;
    case 4: // anti-air flurry: quick cuts upward
        pose.swordArm = 1.6 + 0.9 * std::sin(4 * kPi * p);
        pose.sword = -0.2;
        pose.lean = -0.1;
        pose.frontLeg = 0.3;
        pose.backLeg = -0.3;
        break;
    case 5: // smash: raise, then drive down into the ground
        pose.swordArm = p < 0.35 ? 2.8 : 2.8 - 2.4 * (p - 0.35) / 0.65;
        pose.sword = 0.5;
        pose.lean = p < 0.35 ? -0.15 : 0.3;
        pose.frontLeg = 0.45;
        pose.backLeg = -0.45;
        pose.frontKnee = 0.4;
        break;
    case 6: // ranged combo: a spin and then a thrust
        pose.swordArm = 1.2 + 2 * kPi * p;
        pose.sword = 0.1;
        pose.lean = 0.2 * std::sin(2 * kPi * p);
        pose.frontLeg = 0.4;
        pose.backLeg = -0.4;
        break;
    case 7: // taking damage: knocked back, flashing red
        pose.lean = -0.2 - 0.3 * p;
        pose.swordArm = -1.2;
        pose.tint = i % 2 == 0 ? Rgb{1.3, 0.45, 0.45} : Rgb{1, 0.8, 0.8};
        break;
    case 8: // dying: falls backwards, then fades
        pose.grounded = false;
        pose.tumble = -std::min(1.0, p * 1.6) * kPi / 2;
        pose.swordArm = -1.5 - p;
        pose.alpha = i < 10 ? 1.0 : 1.0 - 0.2 * (i - 9);
        pose.tint = {1, 1 - 0.4 * p, 1 - 0.4 * p};
        break;
    default: break;
    }
    Hero(cr, pose);
    Blows(cr, animation, i);
}

// ---- enemies ---------------------------------------------------------------------------------

void Eye(cairo_t* cr, double x, double y, double r, bool closed)
{
    if (closed)
    {
        cairo_set_source_rgb(cr, 0.1, 0.05, 0.05);
        cairo_set_line_width(cr, std::max(1.0, r / 2));
        cairo_move_to(cr, x - r, y);
        cairo_line_to(cr, x + r, y);
        cairo_stroke(cr);
        return;
    }
    cairo_set_source_rgb(cr, 1, 1, 0.9);
    Disc(cr, x, y, r);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.05, 0.02, 0.02);
    Disc(cr, x - r * 0.35, y, r * 0.5); // looking left, the way enemies start
    cairo_fill(cr);
}

// Death: the body sinks, shrinks and fades into a puff of smoke, and the puff fades away. The
// last frame is the one the game holds for long after the enemy is beaten: it is left empty,
// so nothing of the enemy lingers on the floor.
void Dying(const Frame& f, double cx, double cy, double r, const std::function<void()>& body)
{
    if (f.index >= f.count - 1)
    {
        return;
    }
    cairo_t* cr = f.cr;
    const double p = static_cast<double>(f.index) / std::max(1, f.count - 2);
    cairo_push_group(cr);
    cairo_translate(cr, cx, cy - r * 0.3 * p);
    cairo_scale(cr, 1 + 0.3 * p, 1 - 0.6 * p);
    cairo_translate(cr, -cx, -cy);
    body();
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, 1 - 0.9 * std::min(1.0, p * 1.4));
    // The smoke thickens while the body goes, then thins out as it spreads.
    const double smoke = p < 0.35 ? 0.3 + p : 1.06 - p;
    for (int puff = 0; puff < 5; ++puff)
    {
        const double a = 2 * kPi * puff / 5 + p;
        cairo_set_source_rgba(cr, 0.7, 0.7, 0.72, smoke);
        Disc(cr, cx + r * (0.4 + 0.5 * p) * std::cos(a), cy + r * (0.3 + 0.5 * p) * std::sin(a), r * (0.15 + 0.25 * p));
        cairo_fill(cr);
    }
}

void ImpBody(cairo_t* cr, int frame)
{
    const double cx = -12, cy = -2, r = 21; // the body circle
    const double hop = frame == 1 ? 3 : 0;
    cairo_set_source_rgb(cr, 0.75, 0.15, 0.12);
    Disc(cr, cx, cy + hop, r);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.35, 0.05, 0.05); // horns
    Polygon(cr, {{cx - 14, cy + 14 + hop}, {cx - 20, cy + 32 + hop}, {cx - 6, cy + 18 + hop}});
    cairo_fill(cr);
    Polygon(cr, {{cx + 6, cy + 18 + hop}, {cx + 14, cy + 34 + hop}, {cx + 14, cy + 14 + hop}});
    cairo_fill(cr);
    if (frame == 1) // the raised claw of the second frame
    {
        cairo_set_source_rgb(cr, 0.8, 0.2, 0.15);
        Disc(cr, -15, 30, 9);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0.5, 0.08, 0.06); // tail
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, cx + r - 2, cy - 8);
    cairo_curve_to(cr, cx + r + 14, cy - 10, cx + r + 12, cy + 12, cx + r + 20, cy + 8);
    cairo_stroke(cr);
    Eye(cr, cx - 8, cy + 5 + hop, 4.5, false);
    Eye(cr, cx + 3, cy + 5 + hop, 4.5, false);
    cairo_set_source_rgb(cr, 0.2, 0.0, 0.0); // grin
    cairo_set_line_width(cr, 2);
    cairo_arc_negative(cr, cx - 3, cy - 2 + hop, 8, -0.2 * kPi, -0.8 * kPi);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.35, 0.05, 0.05); // feet
    cairo_rectangle(cr, cx - 12, cy - r - 3 + hop, 8, 4);
    cairo_rectangle(cr, cx + 4, cy - r - 3 + hop, 8, 4);
    cairo_fill(cr);
}

void Imp(const Frame& f)
{
    if (f.name == "IMP_DEATH")
    {
        Dying(f, -12, -2, 21, [&] { ImpBody(f.cr, 0); });
        return;
    }
    ImpBody(f.cr, f.index);
}

void GhostBody(cairo_t* cr, double cx, double cy, double r, double sway, bool angry)
{
    cairo_pattern_t* shade = cairo_pattern_create_radial(cx, cy + r * 0.3, r * 0.1, cx, cy, r * 1.2);
    cairo_pattern_add_color_stop_rgba(shade, 0, 0.85, 0.95, 1, 0.95);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0.45, 0.55, 0.85, 0.85);
    cairo_set_source(cr, shade);
    cairo_move_to(cr, cx - r, cy);
    cairo_arc_negative(cr, cx, cy, r, kPi, 0); // the hood, over the top
    for (int wave = 0; wave <= 4; ++wave)
    {
        const double x = cx + r - wave * (2 * r / 4);
        const double y = cy - r * 1.25 + (wave % 2 == 0 ? 0 : r * 0.25) + sway * (wave % 2 == 0 ? 1 : -1);
        cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
    cairo_set_source_rgb(cr, angry ? 0.6 : 0.1, 0.0, angry ? 0.1 : 0.2);
    Disc(cr, cx - r * 0.38, cy + r * 0.15, r * 0.17);
    Disc(cr, cx + r * 0.12, cy + r * 0.15, r * 0.17);
    cairo_fill(cr);
    Disc(cr, cx - r * 0.12, cy - r * 0.3, r * 0.14); // mouth
    cairo_fill(cr);
}

void Wraith(const Frame& f)
{
    const bool big = f.name.starts_with("WRAITH");
    const double cx = -2, cy = big ? 11 : 2, r = big ? 40 : 21;
    const double sway = (big ? 5 : 3) * std::sin(2 * kPi * f.Phase() + 0.7);
    if (f.name.ends_with("DEATH"))
    {
        Dying(f, cx, cy, r, [&] { GhostBody(f.cr, cx, cy, r, sway, false); });
        return;
    }
    GhostBody(f.cr, cx, cy + sway * 0.5, r, sway, big);
}

void PigBody(cairo_t* cr, double cx, double cy, double r, Rgb hide, double step, bool asleep, bool tusks)
{
    cairo_set_source_rgb(cr, hide.r * 0.7, hide.g * 0.7, hide.b * 0.7); // legs
    for (int leg = 0; leg < 4; ++leg)
    {
        const double x = cx - r * 0.6 + leg * r * 0.4;
        const double swing = (leg % 2 == 0 ? 1 : -1) * step * r * 0.15;
        cairo_rectangle(cr, x + swing - r * 0.08, cy - r, r * 0.16, r * 0.4);
    }
    cairo_fill(cr);
    cairo_set_source_rgb(cr, hide.r, hide.g, hide.b);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, 1.0, 0.78);
    Disc(cr, 0, 0, r);
    cairo_restore(cr);
    cairo_fill(cr);
    // Snout to the left, the way enemies start.
    cairo_set_source_rgb(cr, hide.r * 1.05, hide.g * 0.85, hide.b * 0.85);
    cairo_save(cr);
    cairo_translate(cr, cx - r * 0.85, cy + r * 0.05);
    cairo_scale(cr, 0.6, 0.8);
    Disc(cr, 0, 0, r * 0.3);
    cairo_restore(cr);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.3, 0.1, 0.1);
    Disc(cr, cx - r * 0.92, cy + r * 0.1, r * 0.05);
    Disc(cr, cx - r * 0.78, cy + r * 0.1, r * 0.05);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, hide.r * 0.8, hide.g * 0.6, hide.b * 0.6); // ear
    Polygon(cr, {{cx - r * 0.45, cy + r * 0.55}, {cx - r * 0.25, cy + r * 0.95}, {cx - r * 0.1, cy + r * 0.55}});
    cairo_fill(cr);
    Eye(cr, cx - r * 0.5, cy + r * 0.3, r * 0.11, asleep);
    if (tusks)
    {
        cairo_set_source_rgb(cr, 1, 1, 0.9);
        Polygon(cr, {{cx - r * 0.75, cy - r * 0.15}, {cx - r * 0.9, cy + r * 0.2}, {cx - r * 0.65, cy - r * 0.05}});
        cairo_fill(cr);
    }
}

void Pig(const Frame& f)
{
    const bool mini = f.name.starts_with("MINI");
    const double cx = mini ? 1 : 5, cy = mini ? -1 : -9, r = mini ? 29 : 41;
    const Rgb hide = mini ? Rgb{0.95, 0.6, 0.65} : Rgb{0.55, 0.35, 0.25};
    const double step = std::sin(2 * kPi * f.Phase());
    if (f.name.ends_with("DEATH"))
    {
        Dying(f, cx, cy, r, [&] { PigBody(f.cr, cx, cy, r, hide, 0, true, !mini); });
        return;
    }
    const bool asleep = f.name == "PIG_SLEEPING";
    PigBody(f.cr, cx, cy + (asleep ? 0.03 * r * step : 0), r, hide, asleep ? 0 : step, asleep, !mini);
    if (asleep) // a rising Z per breath
    {
        const double rise = f.Phase();
        Text(f.cr, "z", cx + r * 0.3 + 10 * rise, cy + r * 0.7 + 40 * rise, 12 + 10 * rise, {0.9, 0.9, 1.0}, true, 2);
    }
}

// ---- props -----------------------------------------------------------------------------------

// A stone slab whose top edge is the surface the hero stands on.
void Slab(cairo_t* cr, double left, double right, double top, double depth, Rgb stone, double glow = 0)
{
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, top, 0, top - depth);
    cairo_pattern_add_color_stop_rgb(shade, 0, stone.r * 1.2, stone.g * 1.2, stone.b * 1.2);
    cairo_pattern_add_color_stop_rgb(shade, 1, stone.r * 0.6, stone.g * 0.6, stone.b * 0.6);
    cairo_set_source(cr, shade);
    RoundRect(cr, left, top - depth, right, top, 4);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
    cairo_set_source_rgba(cr, 0.15, 0.12, 0.1, 0.6);
    cairo_set_line_width(cr, 1.5);
    for (double x = left + 30; x < right - 10; x += 40)
    {
        cairo_move_to(cr, x, top - 2);
        cairo_line_to(cr, x, top - depth + 2);
    }
    cairo_stroke(cr);
    if (glow > 0)
    {
        cairo_set_source_rgba(cr, 0.6, 0.9, 1.0, glow);
        cairo_rectangle(cr, left + 6, top - depth - 4, right - left - 12, 4);
        cairo_fill(cr);
    }
}

void Platform(const Frame& f)
{
    cairo_t* cr = f.cr;
    if (f.name.starts_with("BASIC"))
    {
        // The lift: surfaces at y 59 and 55 across -211..199.
        const bool moving = f.name == "BASIC_MOVING";
        const double glow = f.name == "BASIC_END" ? 0.2 : (moving ? 0.3 + 0.6 * f.Phase() : 0.4 + 0.5 * f.index);
        Slab(cr, -211, 199, 59, 50, {0.45, 0.42, 0.5}, glow);
        // Gear wheels turning under the slab while it moves.
        for (double x : {-150.0, 140.0})
        {
            cairo_save(cr);
            cairo_translate(cr, x, -10);
            cairo_rotate(cr, (moving ? 2 * kPi * f.Phase() : 0) + (f.name == "BASIC_END" ? 0.3 : 0));
            cairo_set_source_rgb(cr, 0.35, 0.3, 0.25);
            for (int tooth = 0; tooth < 8; ++tooth)
            {
                cairo_rotate(cr, kPi / 4);
                cairo_rectangle(cr, -3, 12, 6, 8);
            }
            cairo_fill(cr);
            Disc(cr, 0, 0, 14);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        return;
    }
    if (f.name == "MINI_FLAT")
    {
        Slab(cr, -67, 61, 41, 40, {0.5, 0.45, 0.35});
    }
    else if (f.name == "S_MINI_FLAT") // top at y 20: the survival map's static surface lies there
    {
        Slab(cr, -67, 61, 20, 40, {0.35, 0.45, 0.55});
    }
    else if (f.name == "SMALL_CRUMBLY")
    {
        Slab(cr, -100, 100, 55, 45, {0.55, 0.42, 0.3});
        cairo_set_source_rgb(cr, 0.3, 0.22, 0.15); // cracks
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, -40, 55);
        cairo_line_to(cr, -30, 30);
        cairo_line_to(cr, -45, 15);
        cairo_move_to(cr, 50, 55);
        cairo_line_to(cr, 40, 25);
        cairo_stroke(cr);
    }
    else if (f.name == "FLAT") // the side wall: top at y 40 across -308..310
    {
        Slab(cr, -308, 310, 40, 40, {0.4, 0.38, 0.42});
    }
}

void Brick(cairo_t* cr, double x, double y, double w, double h, double shade)
{
    cairo_set_source_rgb(cr, 0.55 * shade, 0.3 * shade, 0.22 * shade);
    cairo_rectangle(cr, x + 1, y + 1, w - 2, h - 2);
    cairo_fill(cr);
}

void Wall(const Frame& f)
{
    cairo_t* cr = f.cr;
    // The outline: x -52..53, y -165..164.
    const bool crumbling = f.name == "WALL_CRUMBLES";
    const double p = crumbling ? static_cast<double>(f.index) / std::max(1, f.count - 1) : 0;
    int n = 0;
    for (double y = -165; y < 164; y += 22)
    {
        const int row = static_cast<int>((y + 165) / 22);
        for (double x = -52 + (row % 2 == 0 ? 0 : -17); x < 53; x += 35)
        {
            const double left = std::max(-52.0, x), right = std::min(53.0, x + 35);
            // Bricks fall in order from the top as the wall crumbles, turning as they go.
            const double fall = std::max(0.0, p * 2.2 - (164 - y) / 329.0 - (n % 3) * 0.1);
            cairo_save(cr);
            cairo_translate(cr, (n % 2 == 0 ? 1 : -1) * 40 * fall, -260 * fall * fall);
            cairo_rotate(cr, (n % 2 == 0 ? 1 : -1) * fall);
            Brick(cr, left, y, right - left, std::min(22.0, 164 - y), 1.0 - 0.25 * (n % 3) / 2);
            cairo_restore(cr);
            ++n;
        }
    }
    if (crumbling && f.index > 0) // dust
    {
        cairo_set_source_rgba(cr, 0.75, 0.7, 0.6, 0.5 * (1 - p));
        Disc(cr, 0, -150 + 80 * p, 40 + 30 * p);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.4, 0.25, 0.18); // rubble on the ground
        for (int stone = 0; stone < 3 + f.index; ++stone)
        {
            Disc(cr, -60 + (stone * 37) % 120, -160 + (stone % 3) * 3, 5 + stone % 4);
        }
        cairo_fill(cr);
    }
}

void Potion(const Frame& f)
{
    cairo_t* cr = f.cr;
    const double cx = -4, cy = -8, r = 15; // the potion's circle (r 16)
    cairo_set_source_rgb(cr, 0.85, 0.9, 0.95); // neck
    cairo_rectangle(cr, cx - 5, cy + r - 3, 10, 12);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.55, 0.35, 0.2); // cork
    cairo_rectangle(cr, cx - 4, cy + r + 9, 8, 6);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.85, 0.9, 0.95, 0.9);
    Disc(cr, cx, cy, r);
    cairo_fill(cr);
    cairo_save(cr); // the red draught fills the lower part of the flask
    Disc(cr, cx, cy, r - 2);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.85, 0.1, 0.2);
    cairo_rectangle(cr, cx - r, cy - r, 2 * r, r + 4);
    cairo_fill(cr);
    cairo_restore(cr);
    // A glint that travels over the glass frame by frame (the first frame rests).
    const double a = 0.6 * kPi + f.index * 0.35;
    cairo_set_source_rgba(cr, 1, 1, 1, f.index == 0 ? 0.6 : 0.9);
    Disc(cr, cx + 0.6 * r * std::cos(a), cy + 0.6 * r * std::sin(a), f.index == 0 ? 2.5 : 3.5);
    cairo_fill(cr);
}

void Teleporter(const Frame& f)
{
    cairo_t* cr = f.cr;
    // Drawn light: the game tints it. A base ring with a column of rising light.
    const bool arrival = f.name == "TP_END";
    const double base = arrival ? -47 : -110, top = arrival ? 96 : 110;
    const double p = f.Phase();
    cairo_pattern_t* beam = cairo_pattern_create_linear(0, base, 0, top);
    cairo_pattern_add_color_stop_rgba(beam, 0, 1, 1, 1, 0.85);
    cairo_pattern_add_color_stop_rgba(beam, 1, 1, 1, 1, 0.05);
    cairo_set_source(cr, beam);
    cairo_rectangle(cr, -50, base, 100, top - base);
    cairo_fill(cr);
    cairo_pattern_destroy(beam);
    cairo_set_line_width(cr, 4);
    for (int ring = 0; ring < 3; ++ring)
    {
        const double t = std::fmod(p + ring / 3.0, 1.0);
        cairo_set_source_rgba(cr, 1, 1, 1, 1 - t);
        cairo_save(cr);
        cairo_translate(cr, 0, base + t * (top - base));
        cairo_scale(cr, 1, 0.25);
        Disc(cr, 0, 0, 80 - 30 * t);
        cairo_restore(cr);
        cairo_stroke(cr);
    }
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.9);
    cairo_save(cr);
    cairo_translate(cr, 0, base);
    cairo_scale(cr, 1, 0.25);
    Disc(cr, 0, 0, 88);
    cairo_restore(cr);
    cairo_fill(cr);
}

void Arrow(const Frame& f)
{
    cairo_t* cr = f.cr;
    const bool up = f.name == "DIRECTION_UP";
    const double light = f.name == "BLINKING_ARROW" && f.index == 1 ? 0.35 : 1.0;
    cairo_save(cr);
    if (up)
    {
        cairo_rotate(cr, kPi / 2);
    }
    Polygon(cr, {{-50, 14}, {10, 14}, {10, 40}, {55, 0}, {10, -40}, {10, -14}, {-50, -14}});
    cairo_set_source_rgba(cr, 1.0, 0.85 * light + 0.1, 0.2, 0.35 + 0.65 * light);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0.3, 0.15, 0.0, 0.9);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void Flames(const Frame& f)
{
    cairo_t* cr = f.cr;
    // Drawn light (the game tints them). The fire stands a little below the cell's middle, where
    // the maps' floors meet it, and keeps to a narrow column of thin, see-through tongues: what
    // stands in the fire or behind it still shows through.
    constexpr double kBase = -15;
    const double p = f.Phase();
    // Embers glowing under the fire, fading away downward.
    cairo_save(cr);
    cairo_translate(cr, 0, kBase);
    cairo_scale(cr, 1, 0.45);
    cairo_pattern_t* embers = cairo_pattern_create_radial(0, 0, 0, 0, 0, 62);
    cairo_pattern_add_color_stop_rgba(embers, 0, 1, 1, 0.9, 0.22 + 0.06 * std::sin(2 * kPi * p));
    cairo_pattern_add_color_stop_rgba(embers, 1, 1, 0.9, 0.6, 0.0);
    cairo_set_source(cr, embers);
    Disc(cr, 0, 0, 62);
    cairo_fill(cr);
    cairo_pattern_destroy(embers);
    cairo_restore(cr);
    for (int tongue = 0; tongue < 4; ++tongue)
    {
        const double x = -36 + tongue * 24;
        const double reach = (tongue == 1 || tongue == 2 ? 120 : 85) +
                             40 * std::sin(2 * kPi * p + tongue * 1.7) * (tongue % 2 == 0 ? 1 : 0.7);
        const double lean = 10 * std::sin(2 * kPi * p * 2 + tongue);
        for (const auto& [half, alpha] : {std::pair{13.0, 0.28}, std::pair{5.5, 0.32}})
        {
            cairo_pattern_t* heat = cairo_pattern_create_linear(0, kBase - 12, 0, kBase + reach);
            cairo_pattern_add_color_stop_rgba(heat, 0, 1, 1, 0.95, 0.0);
            cairo_pattern_add_color_stop_rgba(heat, 0.15, 1, 1, 0.95, alpha);
            cairo_pattern_add_color_stop_rgba(heat, 0.55, 1, 0.92, 0.7, alpha * 0.7);
            cairo_pattern_add_color_stop_rgba(heat, 1, 1, 0.85, 0.6, 0.0);
            cairo_set_source(cr, heat);
            const double tipX = x + lean, tipY = kBase + reach * (half > 10 ? 1.0 : 0.8);
            cairo_move_to(cr, x - half, kBase - 6);
            cairo_curve_to(cr, x - half * 1.1, kBase + reach * 0.45, tipX - half * 0.3, kBase + reach * 0.75, tipX, tipY);
            cairo_curve_to(cr, tipX + half * 0.3, kBase + reach * 0.75, x + half * 1.1, kBase + reach * 0.45, x + half,
                           kBase - 6);
            // A rounded foot, fading into the embers.
            cairo_curve_to(cr, x + half * 0.6, kBase - 12, x - half * 0.6, kBase - 12, x - half, kBase - 6);
            cairo_close_path(cr);
            cairo_fill(cr);
            cairo_pattern_destroy(heat);
        }
    }
}

void Bat(const Frame& f)
{
    cairo_t* cr = f.cr;
    const double flap = f.index == 0 ? 1 : -0.6;
    cairo_set_source_rgb(cr, 0.2, 0.12, 0.25);
    for (int side : {-1, 1})
    {
        Polygon(cr, {{0, 0}, {side * 25.0, 18 * flap}, {side * 18.0, 4 * flap}, {side * 12.0, 8 * flap}, {side * 6.0, -4}});
        cairo_fill(cr);
    }
    Disc(cr, 0, -2, 8);
    cairo_fill(cr);
    Polygon(cr, {{-6, 4}, {-4, 12}, {-1, 5}});
    Polygon(cr, {{1, 5}, {4, 12}, {6, 4}});
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 0.85, 0.2);
    Disc(cr, -3, -1, 1.5);
    Disc(cr, 3, -1, 1.5);
    cairo_fill(cr);
}

} // namespace Resgen::Art
