/*
 * Each class logs first and then calls the framework base, so real behaviour still runs while the
 * log gains one entry per call. The onStart and onUpdate hooks let a test change an object in the
 * middle of a frame. Calls filters the shared log by name prefix so an assertion can look at one
 * kind of entry at a time.
 */
#pragma once
// Game objects, layers and levels that write their calls to the call log ("obj.<name>.Update",
// "layer.<name>.ReleaseAll", "level.<name>.OnStart" ...) so tests see the order of a frame.

#include "framework/Marrowbeck_GameObject.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/testing/Marrowbeck_CallLog.h"

#include <functional>
#include <string>
#include <vector>

namespace FrameworkTest
{

using Marrowbeck::Testing::CallLog;

class LoggedObject : public Marrowbeck::GameObject
{
public:
    explicit LoggedObject(const char* name_) { SetNameValue(name_); }
    std::size_t GetSize() const override { return sizeof(LoggedObject); }

    void OnStart() override
    {
        Log("OnStart");
        if (onStart)
            onStart(*this);
    }
    void Update(float dt) override
    {
        Log("Update");
        if (onUpdate)
            onUpdate(*this);
        // The entry and the hook come before the base Update, so a hook's effects are in place
        // when the base runs.
        GameObject::Update(dt);
    }
    void UpdateStage2(float) override { Log("Stage2"); }
    void UpdateStage3(float) override { Log("Stage3"); }
    void Release() override
    {
        // Only the first release is logged; a repeated Release still reaches the base but adds no
        // entry.
        if (!IsReleasedValue())
            Log("Release");
        GameObject::Release();
    }

    std::function<void(LoggedObject&)> onStart;
    std::function<void(LoggedObject&)> onUpdate;

private:
    void Log(const char* what) { CallLog::Get().Add("obj." + std::string(GetNameValue().c_str()) + "." + what); }
};

class LoggedLayer : public Marrowbeck::Layer
{
public:
    LoggedLayer(const char* name_, float z) : Marrowbeck::Layer(z) { SetNameValue(name_); }
    std::size_t GetSize() const override { return sizeof(LoggedLayer); }
    void OnUpdate(float) override { CallLog::Get().Add("layer." + std::string(GetNameValue().c_str()) + ".OnUpdate"); }
    void ReleaseAll() override
    {
        // The same guard as for objects: a layer already released is not logged again.
        if (!IsReleased())
            CallLog::Get().Add("layer." + std::string(GetNameValue().c_str()) + ".ReleaseAll");
        Layer::ReleaseAll();
    }
};

class LoggedLevel : public Marrowbeck::Level
{
public:
    explicit LoggedLevel(const char* name_) { SetNameValue(name_); }
    std::size_t GetSize() const override { return sizeof(LoggedLevel); }
    void OnStart() override { CallLog::Get().Add("level." + std::string(GetNameValue().c_str()) + ".OnStart"); }
    void Update(float dt) override
    {
        CallLog::Get().Add("level." + std::string(GetNameValue().c_str()) + ".Update", {std::to_string(dt)});
    }
};

// Names of the log's calls that start with any of the prefixes, in order.
inline std::vector<std::string> Calls(const std::vector<std::string>& prefixes)
{
    std::vector<std::string> out;
    for (const auto& call : CallLog::Get().Calls())
        for (const auto& prefix : prefixes)
            if (call.name.rfind(prefix, 0) == 0)
            {
                out.push_back(call.name);
                break;
            }
    return out;
}

} // namespace FrameworkTest
