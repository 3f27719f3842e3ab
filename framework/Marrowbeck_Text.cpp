/*
 * Ties the game object to one engine text node. The constructor or InitText makes the node and
 * hangs it under the object's scene group, and every accessor checks the handle first, because
 * texts made by a script start without one. Save and Load keep the content, the font name and the
 * overlay flag in that order. The network calls carry the content, and the per-frame sync carries
 * the overlay flag as well; reads are checked before anything is applied.
 */
#include "framework/Marrowbeck_Text.h"

#include "framework/Marrowbeck_Game.h"
#include "scene/Engine_Sprite.h"

namespace Marrowbeck
{

CORE_IMPLEMENT_CLASS(Text, "Marrowbeck::Text")

Text::Text(const Core::String& content, const Core::String& fontPath)
{
    InitText(content, fontPath);
}

Text::Text(lua_State* state) : GameObject(state)
{
}

Text::Text(const Text& other) : GameObject(other)
{
    if (other.engineText)
    {
        // The copy gets a node of its own, made from the other's node and hung under this object's
        // group rather than the other's.
        engineText = other.engineText->Create();
        GetSceneGroup()->AddChild(engineText);
    }
    // The script's clone handler runs last, once this copy's node is already in place.
    if (IsScriptCopied())
        CallOnClone(const_cast<Text*>(&other));
}

Text::~Text()
{
    engineText = nullptr;
}

void Text::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "Text");
}

Text* Text::Create()
{
    return CORE_NEW Text(*this);
}

Engine::BitmapFontHandle Text::FontOf(const Core::String& fontPath)
{
    // Without a rendering application (tools, files read alone) there is no cache: no font.
    Engine::FontCache* cache = Engine::FontCache::GetInstance();
    return cache ? cache->GetFont(fontPath) : Engine::BitmapFontHandle();
}

void Text::InitText(const Core::String& content, const Core::String& fontPath)
{
    engineText = CORE_NEW Engine::Text(content, false);
    engineText->SetFont(FontOf(fontPath));
    GetSceneGroup()->AddChild(engineText);
}

void Text::SetTextValue(const Core::String& value)
{
    if (engineText)
        engineText->SetText(value);
}

Core::String Text::GetTextValue() const
{
    return engineText ? engineText->GetText() : Core::String();
}

void Text::SetDrawableOverlay(bool overlay)
{
    if (engineText)
        engineText->SetOverlay(overlay);
}

bool Text::IsDrawableOverlay() const
{
    return engineText && engineText->IsOverlay();
}

void Text::UpdateKind(float)
{
    if (!engineText)
        return;
    // Each update copies the object's current colour and opacity onto the node, so changes to them
    // show from the next update.
    engineText->SetModulationColor(GetModulationColorValue());
    engineText->SetOpacity(GetOpacityValue());
}

void Text::Save(Core::File& file)
{
    GameObject::Save(file);
    file << GetTextValue();
    Core::String fontName;
    // With no node or no font, an empty name is written.
    if (engineText && engineText->GetFont())
    {
        const Core::String& path = engineText->GetFont()->GetPath();
        const std::size_t cut = path.find_last_of('\\');
        // Only the part after the last backslash is kept, so a font at
        // <program>\Resources\Fonts\Mono\Mono is saved as Mono, which Load turns back into the
        // same folder-and-file form.
        fontName = cut == Core::String::npos ? path : path.SubstringFrom(static_cast<std::uint32_t>(cut + 1));
    }
    file << fontName;
    file.Write8(IsDrawableOverlay() ? 1 : 0);
}

void Text::Load(Core::File& file)
{
    GameObject::Load(file);
    Core::String content;
    Core::String fontName;
    file >> content;
    file >> fontName;
    // A text made by a script may still have no node, so an empty one is made here to hold the
    // content and font set below.
    if (!engineText)
        InitText(Core::String(), Core::String());
    SetTextValue(content);
    // A stored name is only ever a folder and file name below the fonts folder: anything
    // before a separator, and "..", is not followed.
    const Core::String safe = Engine::SafeResourceName(fontName);
    // A name Mono becomes <program>\Resources\Fonts\Mono\Mono. An empty or refused name gives an
    // empty path, the same value the constructor's default passes.
    const Core::String path =
        safe.empty() ? Core::String() : Game::GetProgramDirectory() + "\\Resources\\Fonts\\" + safe + "\\" + safe;
    engineText->SetFont(FontOf(path));
    SetVisibleValue(GetVisibleValue());
    std::uint8_t overlay = 0;
    // Read last, matching the order in Save.
    file.Read8(overlay);
    SetDrawableOverlay(overlay != 0);
}

void Text::NetworkSave(Core::File& file)
{
    GameObject::NetworkSave(file);
    Core::WriteString(file, GetTextValue());
}

void Text::NetworkLoad(Core::File& file)
{
    GameObject::NetworkLoad(file);
    Core::String content;
    Core::ReadString(file, content);
    // A truncated payload leaves the current content unchanged.
    if (!file.HasFailed())
        SetTextValue(content);
}

void Text::NetworkSyncSend(Core::File& file)
{
    GameObject::NetworkSyncSend(file);
    Core::WriteString(file, GetTextValue());
    file.Write8(IsDrawableOverlay() ? 1 : 0);
}

void Text::NetworkSyncReceive(Core::File& file)
{
    GameObject::NetworkSyncReceive(file);
    Core::String content;
    Core::ReadString(file, content);
    std::uint8_t overlay = 0;
    file.Read8(overlay);
    // Both values are read before the single failure check, so a short payload changes neither;
    // the order matches NetworkSyncSend.
    if (file.HasFailed())
        return;
    SetTextValue(content);
    SetDrawableOverlay(overlay != 0);
}

} // namespace Marrowbeck
