// Saved games and peers' payloads through the game object's readers: the saved form (game
// objects, lines, circles, texts and cameras by class name, with mounts), the network form
// inside a network file, the per-frame network state, and saved viewports (with their
// cameras), levels and layers.
// The first byte chooses the reader. Whatever is read must move, save and release without a
// fault; nothing may leak.

#include "framework/Marrowbeck_GameObject.h"
#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_LineCircle.h"
#include "framework/Marrowbeck_Text.h"
#include "framework/Marrowbeck_Viewport.h"
#include "network/Marrowbeck_NetworkFile.h"

#include <cstdint>
#include <vector>

namespace
{

void Exercise(Marrowbeck::GameObject& object)
{
    object.SetPositionXY(1.0f, 2.0f);
    object.SetRotationAngleValue(30.0f);
    object.Update(0.5f);
    Core::MemoryFile saved;
    object.Save(saved);
    Marrowbeck::NetworkFile network;
    network.WriteNetworkObject(&object);
    if (auto* camera = dynamic_cast<Marrowbeck::Camera*>(&object))
        camera->FlyFromKeyboard();
}

// Saved viewports, levels and layers (the level's and layer's readers with their objects).
void FuzzContainers(const std::uint8_t* data, std::size_t size)
{
    Core::MemoryFile file(data, size);
    std::vector<Core::ObjectHandle<Core::Object>> read;
    for (int i = 0; i < 4 && !file.HasFailed() && file.GetBytesLeft() > 0; ++i)
    {
        Core::ObjectHandle<Core::Object> object(file.ReadObjectAs<Core::Object>());
        if (!object)
            break;
        if (auto* viewport = dynamic_cast<Marrowbeck::Viewport*>(object.Get()))
        {
            viewport->SetPositionXY(-1.5f, 2.5f);
            viewport->PrepareRender(0.0f);
        }
        else if (auto* layer = dynamic_cast<Marrowbeck::Layer*>(object.Get()))
        {
            layer->UpdateObjects(0.5f);
            layer->UpdateObjectsStage2(0.5f);
            layer->UpdateTransforms();
            layer->SetVisibleLayerPartitionValue(true);
        }
        else if (auto* level = dynamic_cast<Marrowbeck::Level*>(object.Get()))
        {
            Marrowbeck::GameObjectList objects;
            level->CollectGameObjects(objects);
            level->UpdateObjects(0.5f);
            level->UpdateTransforms();
            level->PrepareViewports(0.5f);
        }
        Core::MemoryFile saved;
        object->Save(saved);
        read.push_back(object);
    }
    for (const auto& object : read)
        if (auto* level = dynamic_cast<Marrowbeck::Level*>(object.Get()))
            level->End();
}

void FuzzSaved(const std::uint8_t* data, std::size_t size)
{
    Core::MemoryFile file(data, size);
    std::vector<Marrowbeck::GameObjectHandle> read;
    for (int i = 0; i < 8 && !file.HasFailed() && file.GetBytesLeft() > 0; ++i)
    {
        Marrowbeck::GameObjectHandle object(file.ReadObjectAs<Marrowbeck::GameObject>());
        if (!object)
            break;
        Exercise(*object);
        read.push_back(object);
    }
}

void FuzzNetwork(const std::uint8_t* data, std::size_t size)
{
    Marrowbeck::NetworkFile file(data, size);
    Marrowbeck::GameObjectHandle object(file.ReadObjectAs<Marrowbeck::GameObject>());
    if (object)
        Exercise(*object);
}

void FuzzState(const std::uint8_t* data, std::size_t size)
{
    Core::MemoryFile file(data, size);
    Marrowbeck::GameObjectHandle object(new Marrowbeck::GameObject());
    object->NetworkSyncReceive(file);
    Exercise(*object);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The kinds are made by class name only: keep their registrations in the program.
    static Core::Object* (*const kinds[])() = {&Marrowbeck::Line::CreateInstance, &Marrowbeck::Circle::CreateInstance,
                                               &Marrowbeck::Text::CreateInstance, &Marrowbeck::Camera::CreateInstance,
                                               &Marrowbeck::Viewport::CreateInstance, &Marrowbeck::Level::CreateInstance,
                                               &Marrowbeck::Layer::CreateInstance};
    (void)kinds;
    if (size == 0)
        return 0;
    switch (data[0] % 4)
    {
    case 0:
        FuzzSaved(data + 1, size - 1);
        break;
    case 1:
        FuzzNetwork(data + 1, size - 1);
        break;
    case 2:
        FuzzState(data + 1, size - 1);
        break;
    default:
        FuzzContainers(data + 1, size - 1);
        break;
    }
    return 0;
}
