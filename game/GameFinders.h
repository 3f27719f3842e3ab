#pragma once
// The game code's typed lookups: over the current level's layers in index order, the first
// object filed under the name whose class is the wanted one (or derives from it); null when
// there is none or no level is current. Later game classes add theirs over the same template.

#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Sound.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Text.h"

template <class T> T* FindOfClass(const Core::String& name)
{
    return Marrowbeck::FindGameObjectByName<T>(name);
}

inline Marrowbeck::Text* FindText(const Core::String& name)
{
    return FindOfClass<Marrowbeck::Text>(name);
}

inline Marrowbeck::Sprite* FindSprite(const Core::String& name)
{
    return FindOfClass<Marrowbeck::Sprite>(name);
}

inline Marrowbeck::Sound* FindSound(const Core::String& name)
{
    return FindOfClass<Marrowbeck::Sound>(name);
}

// The same over one layer only; null for a null layer.
inline Marrowbeck::Text* FindTextInLayer(const Marrowbeck::Layer* layer, const Core::String& name)
{
    return layer ? layer->FindGameObjectOfClass<Marrowbeck::Text>(name) : nullptr;
}

inline Marrowbeck::Sprite* FindSpriteInLayer(const Marrowbeck::Layer* layer, const Core::String& name)
{
    return layer ? layer->FindGameObjectOfClass<Marrowbeck::Sprite>(name) : nullptr;
}
