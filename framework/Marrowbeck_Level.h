#pragma once
// One playable or menu screen: an ordered list of layers holding the game objects, the
// viewports that show them, a clear colour and a name. The Game holds the current one, starts it
// once, drives it through five passes every frame while it is current and ends it once.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"
#include "framework/Marrowbeck_JukeBox.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Viewport.h"
#include "math/Math_Color.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace Marrowbeck
{

class Level : public Core::Object
{
    CORE_DECLARE_CLASS(Level)

public:
    Level() = default;
    // The same empty level: nothing is copied.
    Level(const Level&) : Core::Object() {}
    ~Level() override;

    LuaScript* GetScript() override { return script; }
    void PushToScript(lua_State* state) override;
    // Layers, viewports, clear colour, name, juke-box, ended and clear flags, script name.
    void Save(Core::File& file) override;
    // Into a fresh level: the layers are appended again (index, scene graph).
    void Load(Core::File& file) override;

    // Runs once when the level becomes current: its script's "OnStart".
    virtual void OnStart();
    // Runs once per frame at the start of pass 1 (dt in seconds): its script's "Update".
    virtual void Update(float dt);
    // Creates the script when there is none, binds "self", runs the file named by the script name
    // (its last component, below "\Resources\Scripts\") and calls "Constructor". A refused
    // name, or no script host, starts nothing.
    void StartScript();

    void SetNameValue(const Core::String& value) { name = value; }
    const Core::String& GetNameValue() const { return name; }

    // The layer gets the next index and its group becomes the scene graph's next child.
    void AppendLayer(Layer* layer);
    std::uint32_t GetLayersCountValue() const { return static_cast<std::uint32_t>(layers.size()); }
    Layer* GetLayerAt(std::uint32_t index) const;
    Layer* GetLayerByName(const Core::String& layerName) const;
    // Null and a viewport already listed are ignored.
    void AppendViewport(Viewport* viewport);
    void RemoveViewport(Viewport* viewport);
    std::uint32_t GetViewportsCountValue() const { return static_cast<std::uint32_t>(viewports.size()); }
    Viewport* GetViewportAt(std::uint32_t index) const;
    Viewport* GetViewportByName(const Core::String& viewportName) const;
    // The level's music: updated in the first pass, stopped when the level ends, saved by
    // reference.
    void AttachJukeBox(JukeBox* jukeBox_) { jukeBox = jukeBox_; }
    JukeBox* GetJukeBoxPtr() const { return jukeBox.Get(); }
    void SetClearBackBufferValue(bool value) { clearBackBuffer = value; }
    bool GetClearBackBufferValue() const { return clearBackBuffer; }
    void SetClearColorValue(const Color& color) { clearColor = color; }
    const Color& GetClearColorValue() const { return clearColor; }
    const Core::String& GetScriptName() const { return scriptName; }
    void SetScriptName(const Core::String& value) { scriptName = value; }
    void AddManagedObject(Core::Object* object, const Core::String& objectName);
    std::size_t GetManagedObjectsCount() const { return managedObjects.size(); }
    Core::Object* GetManagedObject(std::size_t index) const
    {
        return index < managedObjects.size() ? managedObjects[index] : nullptr;
    }

    // Empties the list, then every object of every layer, layer by layer (ascending id in each);
    // answers the layer count.
    std::uint32_t CollectGameObjects(GameObjectList& list) const;
    // The same with each layer's objects of that name, in filing order.
    std::uint32_t CollectGameObjectsByName(const Core::String& objectName, GameObjectList& list) const;

    // The five passes of the frame.
    // The level's update, every layer's queues and updates, then the sound listener at the
    // active camera (x, y, the z order of its layer; 0 without one), then the juke-box.
    void UpdateObjects(float dt);
    void UpdateObjectsStage2(float dt);
    void UpdateObjectsStage3(float dt);
    void UpdateTransforms();
    // The scene graph learns the number of viewports, then each draws in list order.
    void PrepareViewports(float dt);

    // Once: layers released, lists emptied, the scene graph's children let go, managed objects
    // deleted.
    void End();
    bool IsEnded() const { return ended; }

private:
    LuaScript* script = nullptr;
    std::vector<Core::Object*> managedObjects;
    Core::StringList managedObjectNames;
    Core::String scriptName;
    std::vector<LayerHandle> layers;
    std::vector<ViewportHandle> viewports;
    // The viewports listed, so a script appending n of them is refused a repeat in constant time.
    std::unordered_set<const Viewport*> viewportSet;
    Color clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    Core::String name;
    JukeBoxHandle jukeBox;
    bool ended = false;
    bool clearBackBuffer = false;
};

using LevelHandle = Core::ObjectHandle<Level>;

} // namespace Marrowbeck
