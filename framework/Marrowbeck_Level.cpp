/*
 * Holds a level's ordered layers and viewports, with an optional script, a jukebox and objects it
 * deletes when it ends. Each frame pass calls the level's own hook where it has one and then hands
 * the work to every layer. Viewports are prepared one index at a time in the scene graph. End
 * tears all of this down once, and the destructor relies on that. Save writes fields in a fixed
 * order and Load reads them back in the same order, so the two must change together.
 */
#include "framework/Marrowbeck_Level.h"

#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_ManagedObjects.h"
#include "framework/Marrowbeck_Sprite.h"
#include "script/Script_LuaScript.h"
#include "script/Script_ScriptEngine.h"

#include <algorithm>
#include <unordered_set>

namespace Marrowbeck
{

CORE_IMPLEMENT_CLASS(Level, "Marrowbeck::Level")

namespace
{
// Null when there is no Game, so callers can run without a scene.
Engine::SceneGraph* SceneGraph()
{
    Game* game = Game::GetInstance();
    return game ? game->GetSceneGraph().Get() : nullptr;
}
} // namespace

// End returns at once when it has already run, so an explicit End followed by destruction tears
// down only once.
Level::~Level()
{
    End();
}

void Level::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "Level");
}

void Level::OnStart()
{
    if (script)
        script->CallHook("OnStart");
}

void Level::Update(float dt)
{
    if (script)
        script->CallHook("Update", dt);
}

// Does nothing without a script path or after End. An existing script is reused. "self" is set
// before the file loads so that the file's code and its Constructor hook can reach the level.
void Level::StartScript()
{
    const Core::String path = ScriptEngine::GetScriptPath(scriptName);
    if (path.empty() || ended)
        return;
    if (!script)
        script = ScriptEngine::CreateScript();
    if (!script)
        return;
    script->SetGlobalObject("self", this);
    script->LoadFile(path.c_str());
    script->CallHook("Constructor");
}

// The index is the layer's position at append time: the third layer appended gets index 2. Its
// group joins the scene graph only when a Game exists.
void Level::AppendLayer(Layer* layer)
{
    if (!layer)
        return;
    layer->SetIndexValue(static_cast<std::uint32_t>(layers.size()));
    layers.emplace_back(layer);
    if (Engine::SceneGraph* graph = SceneGraph())
        graph->AddChild(layer->GetSceneGroup());
}

// An out-of-range index gives null rather than failing.
Layer* Level::GetLayerAt(std::uint32_t index) const
{
    return index < layers.size() ? layers[index].Get() : nullptr;
}

// Answers the first layer in list order whose name matches; null entries are skipped.
Layer* Level::GetLayerByName(const Core::String& layerName) const
{
    for (const LayerHandle& layer : layers)
        if (layer && layer->GetNameValue() == layerName)
            return layer.Get();
    return nullptr;
}

// Null viewports and viewports already held are ignored, so the list holds each viewport once.
void Level::AppendViewport(Viewport* viewport)
{
    if (!viewport || std::any_of(viewports.begin(), viewports.end(),
                                 [viewport](const ViewportHandle& held) { return held.Get() == viewport; }))
        return;
    viewports.emplace_back(viewport);
}

void Level::RemoveViewport(Viewport* viewport)
{
    if (!viewport)
        return;
    // Erases only the first match; AppendViewport keeps entries unique, so there is at most one
    // match.
    const auto found = std::find_if(viewports.begin(), viewports.end(),
                                    [viewport](const ViewportHandle& held) { return held.Get() == viewport; });
    if (found != viewports.end())
        viewports.erase(found);
}

Viewport* Level::GetViewportAt(std::uint32_t index) const
{
    return index < viewports.size() ? viewports[index].Get() : nullptr;
}

Viewport* Level::GetViewportByName(const Core::String& viewportName) const
{
    for (const ViewportHandle& viewport : viewports)
        if (viewport && viewport->GetNameValue() == viewportName)
            return viewport.Get();
    return nullptr;
}

void Level::AddManagedObject(Core::Object* object, const Core::String& objectName)
{
    if (!object)
        return;
    managedObjects.push_back(object);
    managedObjectNames.push_back(objectName);
}

// Objects come layer by layer in list order, each layer's in ascending id. The return value is the
// layer count, not the number of objects collected.
std::uint32_t Level::CollectGameObjects(GameObjectList& list) const
{
    list.clear();
    GameObjectList layerObjects;
    for (const LayerHandle& layer : layers)
    {
        if (!layer)
            continue;
        layer->CollectGameObjects(layerObjects);
        list.insert(list.end(), layerObjects.begin(), layerObjects.end());
    }
    return GetLayersCountValue();
}

// Matches across layers follow layer order, then each layer's filing order. This also returns the
// layer count.
std::uint32_t Level::CollectGameObjectsByName(const Core::String& objectName, GameObjectList& list) const
{
    list.clear();
    GameObjectList layerObjects;
    for (const LayerHandle& layer : layers)
    {
        if (!layer)
            continue;
        layer->CollectGameObjectsByName(objectName, layerObjects);
        list.insert(list.end(), layerObjects.begin(), layerObjects.end());
    }
    return GetLayersCountValue();
}

// The passes. Each walks a copy of the layer list: an object's update may not change it, but
// nothing it holds then goes away mid-walk.

void Level::UpdateObjects(float dt)
{
    // The level's Update hook runs before any layer's pass 1.
    Update(dt);
    const std::vector<LayerHandle> walk = layers;
    for (const LayerHandle& layer : walk)
        if (layer)
            layer->UpdateObjects(dt);
    Game* game = Game::GetInstance();
    // The listener's third coordinate is the z order of its camera's layer, or 0 when the camera
    // has no layer.
    Camera* listener = Camera::GetActiveListener();
    if (listener && game && game->GetSoundEnginePtr())
    {
        Layer* layer = listener->GetLayerPtr();
        game->GetSoundEnginePtr()->SetListenerPosition(listener->GetPositionXValue(), listener->GetPositionYValue(),
                                                       layer ? layer->GetZOrderValue() : 0.0f);
    }
    if (jukeBox)
        jukeBox->Update(dt);
}

void Level::UpdateObjectsStage2(float dt)
{
    const std::vector<LayerHandle> walk = layers;
    for (const LayerHandle& layer : walk)
        if (layer)
            layer->UpdateObjectsStage2(dt);
}

void Level::UpdateObjectsStage3(float dt)
{
    const std::vector<LayerHandle> walk = layers;
    for (const LayerHandle& layer : walk)
        if (layer)
            layer->UpdateObjectsStage3(dt);
}

void Level::UpdateTransforms()
{
    const std::vector<LayerHandle> walk = layers;
    for (const LayerHandle& layer : walk)
        if (layer)
            layer->UpdateTransforms();
}

void Level::PrepareViewports(float dt)
{
    Engine::SceneGraph* graph = SceneGraph();
    if (!graph)
        return;
    const std::vector<ViewportHandle> walk = viewports;
    // Null entries still take an index, so viewport i in the list always matches scene-graph
    // viewport i.
    graph->SetViewportsCount(static_cast<std::int32_t>(walk.size()));
    for (std::size_t i = 0; i < walk.size(); ++i)
    {
        // The current index is set before PrepareRender so the graph knows which viewport is being
        // prepared.
        graph->SetCurrentViewportIndex(static_cast<std::int32_t>(i));
        if (walk[i])
            walk[i]->PrepareRender(dt);
    }
}

void Level::End()
{
    if (ended)
        return;
    // Set first, so a call made during teardown, such as the destructor, returns early.
    ended = true;
    Game* game = Game::GetInstance();
    Engine::SceneGraph* graph = SceneGraph();
    for (const LayerHandle& layer : layers)
        if (layer)
        {
            layer->ReleaseAll();
            // A level that is not the current one (a copy read from a file and dropped) takes
            // only its own groups out of the scene.
            if (graph && game->GetCurrentLevelPtr() != this)
                graph->RemoveChild(layer->GetSceneGroup());
        }
    layers.clear();
    viewports.clear();
    if (jukeBox)
    {
        jukeBox->StopTrack();
        jukeBox = nullptr;
    }
    // For the current level the whole scene is cleared, not just its layers' groups.
    if (graph && game->GetCurrentLevelPtr() == this)
        graph->DetachAllChildren();
    ScriptEngine::DestroyScript(script);
    script = nullptr;
    // The level owns its managed objects and deletes them here.
    for (Core::Object* object : managedObjects)
        delete object;
    managedObjects.clear();
    managedObjectNames.clear();
}

// Saved form.

void Level::Save(Core::File& file)
{
    // Load reads these fields in this exact order; a change on one side needs the same change on
    // the other.
    Core::WriteHandleVector(file, layers);
    Core::WriteHandleVector(file, viewports);
    for (float value : {clearColor.r, clearColor.g, clearColor.b, clearColor.a})
        Core::WriteFloat(file, value);
    file << name;
    Core::WriteObjectReference(file, jukeBox.Get());
    file.Write8(ended ? 1 : 0);
    file.Write8(clearBackBuffer ? 1 : 0);
    file << scriptName;
    // The partners of the sprites' collision results, by id (the collision state is saved before).
    GameObjectList objects;
    CollectGameObjects(objects);
    for (GameObject* object : objects)
        if (auto* sprite = dynamic_cast<Sprite*>(object))
            sprite->SaveCollisionResults(file);
    // Managed objects are written only when a script name is set, and Load checks the same
    // condition before reading them.
    if (scriptName.empty())
        return;
    SaveManagedObjects(file, script && !script->IsSuspended(), script, managedObjects);
}

void Level::Load(Core::File& file)
{
    std::vector<LayerHandle> read;
    Core::ReadHandleVector(file, read);
    // Going through AppendLayer renumbers each layer by position and puts its group into the scene
    // graph.
    for (const LayerHandle& layer : read)
        AppendLayer(layer.Get());
    if (file.HasFailed())
        return;
    Core::ReadHandleVector(file, viewports);
    // A file may name an entry twice or hold none: the list keeps each viewport once (a set, so a
    // long list costs linear time).
    std::vector<ViewportHandle> unique;
    std::unordered_set<const Viewport*> seen;
    for (const ViewportHandle& viewport : viewports)
        if (viewport && seen.insert(viewport.Get()).second)
            unique.push_back(viewport);
    viewports = unique;
    if (file.HasFailed())
        return;
    Core::ReadFloat(file, clearColor.r);
    Core::ReadFloat(file, clearColor.g);
    Core::ReadFloat(file, clearColor.b);
    Core::ReadFloat(file, clearColor.a);
    file >> name;
    jukeBox = file.ReadObjectAs<JukeBox>();
    std::uint8_t flag = 0;
    file.Read8(flag);
    ended = flag != 0;
    // The flag is preset to the current setting, which stays if Read8 leaves the flag unwritten.
    flag = clearBackBuffer ? 1 : 0;
    file.Read8(flag);
    clearBackBuffer = flag != 0;
    file >> scriptName;
    if (file.HasFailed())
        return;
    // No level is current during a load: partners are looked for in this one.
    GameObjectList objects;
    CollectGameObjects(objects);
    for (GameObject* object : objects)
        if (auto* sprite = dynamic_cast<Sprite*>(object))
            sprite->LoadCollisionResults(file, this);
    if (scriptName.empty() || file.HasFailed())
        return;
    // The script is created before the managed objects are read, because LoadManagedObjects is
    // given it. StartScript does nothing when the saved flag marked the level as ended.
    StartScript();
    LoadManagedObjects(file, script, managedObjects);
}

} // namespace Marrowbeck
