#pragma once
// A game object that shows one string in a bitmap font: one text node under the object's own
// scene group, the font shared through the application's font cache.

#include "framework/Marrowbeck_GameObject.h"
#include "scene/Engine_Text.h"

namespace Marrowbeck
{

class Text : public GameObject
{
    CORE_DECLARE_CLASS(Text)

public:
    // `fontPath` names the font without extension; empty gives the default font.
    explicit Text(const Core::String& content = Core::String(), const Core::String& fontPath = Core::String());
    // For texts made by a script: scripted, no node until InitText.
    explicit Text(lua_State* state);
    // The game object's clone with a copy of the node of its own (sharing the font).
    Text(const Text& other);
    ~Text() override;

    void PushToScript(lua_State* state) override;
    Text* Create() override;
    // After the game object's part: content, the font's name (its path's last component) and
    // the overlay flag.
    void Save(Core::File& file) override;
    // The font is found again by its name below the program's fonts folder.
    void Load(Core::File& file) override;

    using GameObject::NetworkLoad;
    using GameObject::NetworkSave;
    // The content travels, the font never does.
    void NetworkSave(Core::File& file) override;
    void NetworkLoad(Core::File& file) override;
    void NetworkSyncSend(Core::File& file) override;
    void NetworkSyncReceive(Core::File& file) override;
    void UpdateScript(float dt) override { GameObject::UpdateScript(dt); }
    // Opacity and colour reach the node.
    void UpdateKind(float dt) override;

    // A new node from the content in that font, hung under the object's group.
    void InitText(const Core::String& content, const Core::String& fontPath);
    // Without a node: ignored, and the content reads as empty.
    void SetTextValue(const Core::String& value);
    Core::String GetTextValue() const;
    // The overlay (HUD) flag of the node.
    void SetDrawableOverlay(bool overlay);
    bool IsDrawableOverlay() const;

    const Engine::TextHandle& GetEngineText() const { return engineText; }

private:
    static Engine::BitmapFontHandle FontOf(const Core::String& fontPath);

    Engine::TextHandle engineText;
};

} // namespace Marrowbeck
