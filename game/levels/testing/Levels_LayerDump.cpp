/*
 * Runs the layer builder over a table with recording steps in place of engine steps, then turns
 * the recorded steps into text that stays the same from run to run: one line per object, plus
 * "layer:" lines for steps made outside any object. DumpLayer fills a build context with freshly
 * built collision actors and named layers. It then replaces actor and joint addresses in the
 * arguments with stable names. CompareWithGolden can first rewrite the golden file from the dump,
 * then reads the file back and reports the first line that differs.
 */
#include "game/levels/testing/Levels_LayerDump.h"

#include "collision/Collision_CollisionActor.h"
#include "framework/Marrowbeck_Layer.h"
#include "game/levels/Levels_BuildContext.h"
#include "game/levels/Levels_CollisionActors.h"
#include "game/levels/Levels_Recipes.h"
#include "game/levels/testing/Levels_RecordingSteps.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

namespace Levels::Testing
{
namespace
{
// Blanks and quotes as they are, line breaks, tabs and backslashes escaped: one line per object.
std::string Escape(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        // A backslash is escaped too, so text holding a literal backslash followed by "n" cannot
        // be mistaken for an escaped line break.
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

// Owns every actor for one dump; copying is deleted so each actor tree is deleted exactly once.
struct OwnedActors
{
    OwnedActors()
    {
        for (std::uint32_t i = 0; i < kCollisionActorCount; ++i)
            actors[i] = BuildCollisionActor(i);
    }
    ~OwnedActors()
    {
        for (Collision2D::CollisionActor* actor : actors)
            Collision2D::DeleteCollisionActorTree(actor);
    }
    OwnedActors(const OwnedActors&) = delete;
    OwnedActors& operator=(const OwnedActors&) = delete;

    std::array<Collision2D::CollisionActor*, kCollisionActorCount> actors{};
};

// The steps that can open a new object's line.
bool StartsObject(const std::string& step)
{
    return step == "MakeText" || step == "MakeSound" || step == "MakeSprite" || step == "MakeAnimation";
}
} // namespace

std::vector<std::string> DumpLayer(const LayerTable& table, NetworkSide side)
{
    const OwnedActors owned;
    std::map<std::string, std::string> actorNames;
    BuildContext context;
    for (std::uint32_t i = 0; i < kCollisionActorCount; ++i)
    {
        context.actors[i] = owned.actors[i];
        // Any argument equal to this pointer text is printed as "actor<i>", so addresses never
        // reach the dump.
        actorNames[RecordingSteps::PointerText(owned.actors[i])] = "actor" + std::to_string(i);
    }
    // The handles keep the layers alive through the build; the context only gets their raw
    // pointers.
    Core::ObjectHandle<Marrowbeck::Layer> layers[BuildContext::kLayerSlots];
    for (std::uint32_t m = 0; m < BuildContext::kLayerSlots; ++m)
    {
        layers[m] = new Marrowbeck::Layer();
        layers[m]->SetNameValue(("layer" + std::to_string(m)).c_str());
        context.layers[m] = layers[m].Get();
    }

    RecordingSteps steps;
    steps.networkGame = side != NetworkSide::None;
    steps.server = side == NetworkSide::Server;
    steps.collisionLayerId = static_cast<std::uint8_t>(table.layer);
    BuildLayer(table, context, steps);

    std::vector<std::string> lines;
    std::string line;
    std::size_t row = 0;
    std::uint32_t joints = 0;
    std::string previous;
    for (const RecordedStep& step : steps.Steps())
    {
        // A joint is named by the order it was made in (a freed joint's address comes back).
        if (step.name == "MakeFixedJoint" && step.arguments.size() == 2)
            actorNames[step.arguments[1]] = "joint" + std::to_string(++joints);
        // A sprite's animations, then the sprite itself, belong to one object.
        const bool continues = (step.name == "MakeAnimation" || step.name == "MakeSprite") && previous == "NameAnimation";
        // For example, NameAnimation followed by MakeAnimation or MakeSprite stays on the current
        // line, while a MakeText always opens the next "k<n>:" line.
        if (StartsObject(step.name) && !continues)
        {
            // A row without a maker ends without its addition.
            if (!line.empty())
                lines.push_back(line);
            line = "k" + std::to_string(++row) + ":";
        }
        else if (line.empty())
        {
            // Steps before the first maker, or after an AddToLayer with no maker following, are
            // collected on a "layer:" line.
            line = "layer:";
        }
        line += " " + step.name + "(";
        for (std::size_t a = 0; a < step.arguments.size(); ++a)
        {
            std::string argument = step.arguments[a];
            if (const auto found = actorNames.find(argument); found != actorNames.end())
                argument = found->second;
            line += (a ? ", " : "") + Escape(argument);
        }
        line += ")";
        // AddToLayer closes an object's line, so the next step starts a fresh one.
        if (step.name == "AddToLayer")
        {
            lines.push_back(line);
            line.clear();
        }
        previous = step.name;
    }
    // Keeps a last line that never reached an AddToLayer.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::vector<std::string> ReadGolden(const std::string& path)
{
    std::vector<std::string> lines;
    // Binary mode keeps the line endings exactly as written; an unreadable file yields no lines.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool WriteGolden(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines)
        out << line << '\n';
    return static_cast<bool>(out);
}

std::string CompareWithGolden(const std::vector<std::string>& dump, const std::string& path)
{
    const char* update = std::getenv("EMBERHOLD_UPDATE_GOLDEN");
    // The file is rewritten only when the variable is exactly "1"; a failed write is reported
    // before any comparison.
    if (update && std::string(update) == "1" && !WriteGolden(path, dump))
        return "cannot write " + path;
    const std::vector<std::string> golden = ReadGolden(path);
    const std::size_t count = std::max(golden.size(), dump.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::string want = i < golden.size() ? golden[i] : "<no line>";
        const std::string got = i < dump.size() ? dump[i] : "<no line>";
        if (want != got)
            return path + " line " + std::to_string(i + 1) + ":\n  golden: " + want + "\n  dump:   " + got;
    }
    return {};
}

} // namespace Levels::Testing
